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

# Precompiled headers: after expansion nearly all of a source file is Qt and
# GoogleTest headers. Three are built, each once, by a small holder library
# (cmake/pch/): one for the QtCore libraries, one for those with widgets and
# one for the tests; every other target reuses one of them.
option(Z7_PCH "Precompiled headers" ON)

# z7_pch_holder(name HEADER file LIBS ...)
function(z7_pch_holder name)
  cmake_parse_arguments(ARG "" "HEADER" "LIBS" ${ARGN})
  if(NOT Z7_PCH)
    return()
  endif()
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/holder.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${ARG_HEADER})
  z7_warnings(${name})
endfunction()

function(z7_use_pch target holder)
  if(Z7_PCH)
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endif()
endfunction()

z7_pch_holder(z7pch_core HEADER core.h LIBS Qt6::Core)
z7_pch_holder(z7pch_widgets HEADER widgets.h LIBS Qt6::Widgets)

# z7_library(name SOURCES ... LIBS ...)
# A library that links widgets (Qt Widgets, z7controls or a *_ui library)
# takes the widget header, any other the QtCore one.
function(z7_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  z7_warnings(${name})
  set(holder z7pch_core)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib STREQUAL "Qt6::Widgets" OR lib STREQUAL "z7controls" OR lib MATCHES "_ui$")
      set(holder z7pch_widgets)
    endif()
  endforeach()
  z7_use_pch(${name} ${holder})
endfunction()

# z7_test(name [HEADLESS] LABEL subsystem SOURCES ... LIBS ...)
# Each test binary is labelled with the folder it tests, so `ctest -L link`
# runs the link tests. A HEADLESS test runs under a QCoreApplication and
# links no widgets.
# COST: for a program that holds tests running seconds in real time, so
# that ctest starts them first also before it has measured them (a fresh
# checkout); it measures them afterwards.
function(z7_test name)
  cmake_parse_arguments(ARG "HEADLESS" "LABEL;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_HEADLESS)
    target_link_libraries(${name} PRIVATE z7testcoremain ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE z7testsupport ${ARG_LIBS})
  endif()
  z7_warnings(${name})
  z7_use_pch(${name} z7pch_tests)
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) a program takes a second or more to start:
    # the whole program is one test there.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL}
               COST ${ARG_COST}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120)
endfunction()
