# Helpers shared by every folder of the project.

# Strict warnings for our own targets only; Qt and other libraries come in as
# system headers through their imported targets.
function(z7_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
  if(Z7_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# z7_library(name TYPE STATIC SOURCES ... LIBS ...)
function(z7_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  z7_warnings(${name})
endfunction()

# z7_test(name [HEADLESS] LABEL subsystem SOURCES ... LIBS ...)
# Each test binary is labelled with the folder it tests, so `ctest -L link`
# runs the link tests. A HEADLESS test runs under a QCoreApplication and
# links no widgets.
function(z7_test name)
  cmake_parse_arguments(ARG "HEADLESS" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_HEADLESS)
    target_link_libraries(${name} PRIVATE z7testcoremain ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE z7testsupport ${ARG_LIBS})
  endif()
  z7_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120)
endfunction()
