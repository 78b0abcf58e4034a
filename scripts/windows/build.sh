#!/usr/bin/env bash
# Cross-builds Z7config for 64-bit Windows with MinGW-w64 on Debian 12:
# Qt's qtbase from Debian's source package, libtelnet, libzip (on Debian's
# zlib for MinGW), cpp-httplib and GoogleTest, then z7config.exe, z7cli.exe,
# z7modemsim.exe, the tests, and the installer Z7config-<version>-setup.exe.
#
#   scripts/windows/build.sh          everything; Qt and the libraries come
#                                     from the cache when they are there
#   scripts/windows/build.sh libs     only Qt and the libraries
#
# Qt and the libraries are cached in ~/.cache/z7config/mingw-... (Z7WIN_CACHE
# chooses another place); the first run builds Qt, about forty minutes on two
# cores. The programs land in build/windows/dist, the installer in
# build/windows.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$Z7_ROOT/scripts/deps.sh"
source "$Z7_ROOT/scripts/windows/common.sh"

STAGE=${1:-all}
WORK="$Z7WIN_CACHE/work"      # sources and build trees, removed after each install
SOURCES="$Z7WIN_CACHE/sources" # Debian's source packages, kept

# A deb-src entry beside the machine's own Debian archive, so that apt-get
# can fetch the sources of Qt and the libraries.
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then
    return 0
  fi
  local codename uri signed
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  # The first deb822 stanza, or else the first one-line entry, that serves
  # the release itself (not its security or updates suite).
  read -r uri signed < <(
    awk -v rel="$codename" '
      /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
      /^URIs:/ { u = $2 }
      /^Signed-By:/ { s = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == rel) ok = 1 }
      /^$/ { if (deb && ok && u) { print u, s; exit } deb = ok = 0; u = s = "" }
      END { if (deb && ok && u) print u, s }
    ' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "${uri:-}" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk -v rel="$codename" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($(i + 1) == rel) { print $i; exit } } }' /etc/apt/sources.list)
  fi
  if [ -z "${uri:-}" ]; then
    echo "No Debian archive for $codename found in the apt sources: add a deb-src entry by hand." >&2
    exit 1
  fi
  echo "Adding the source packages of $uri ($codename) to apt" >&2
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $codename"
    echo "Components: main"
    [ -n "${signed:-}" ] && echo "Signed-By: $signed"
  } >/etc/apt/sources.list.d/z7config-deb-src.sources
  apt-get update -qq >&2
}

# fetch_orig <source package> -> the path of its upstream tarball
fetch_orig() {
  local pkg=$1 tarball
  mkdir -p "$SOURCES"
  tarball=$(find "$SOURCES" -maxdepth 1 -name "${pkg}_*.orig.tar.*" ! -name '*.asc' | sort | tail -1)
  if [ -z "$tarball" ]; then
    ensure_deb_src
    (cd "$SOURCES" && apt-get source --download-only -qq "$pkg" >&2)
    tarball=$(find "$SOURCES" -maxdepth 1 -name "${pkg}_*.orig.tar.*" ! -name '*.asc' | sort | tail -1)
  fi
  [ -n "$tarball" ] || { echo "apt-get source $pkg gave no tarball" >&2; exit 1; }
  echo "$tarball"
}

# unpack <tarball> <folder>: the tarball's single top folder becomes <folder>
unpack() {
  rm -rf "$2" && mkdir -p "$2"
  tar -xf "$1" -C "$2" --strip-components=1
}

# is_current <prefix> <stamp text>: the prefix holds a finished install of
# exactly this configuration
is_current() {
  [ "$(cat "$1/.z7-stamp" 2>/dev/null)" = "$2" ]
}

TOOLCHAIN="$Z7WIN_CACHE/mingw.cmake"

QT_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_USE_CCACHE=ON
  # Only what the program uses: Core, Gui, Widgets, Network, Test and the
  # Windows platform plugin.
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DINPUT_openssl=no -DFEATURE_jpeg=OFF -DFEATURE_vulkan=OFF
  # Debian's source has no wintab.
  -DFEATURE_tabletevent=OFF
  # The 6.4 platform plugin needs dynamic OpenGL: leave OpenGL at its default.
  # Qt's own copies of zlib, libpng, freetype, harfbuzz, pcre2, double-conversion.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
)

build_qt() {
  local stamp
  stamp="qtbase $Z7WIN_QT_VERSION ${QT_OPTIONS[*]}"
  if is_current "$Z7WIN_QT" "$stamp"; then
    echo "Qt $Z7WIN_QT_VERSION for MinGW: cached in $Z7WIN_QT"
    return 0
  fi
  local tarball
  tarball=$(fetch_orig qt6-base)
  case "$(basename "$tarball")" in
    qt6-base_"$Z7WIN_QT_VERSION"[+~-]*) ;;
    *) echo "$tarball is not Qt $Z7WIN_QT_VERSION, the host's Qt" >&2; exit 1 ;;
  esac
  echo "Building Qt $Z7WIN_QT_VERSION for MinGW (about forty minutes on two cores)"
  # A build that was cut short goes on where it stopped.
  if ! is_current "$WORK/qtbase-build" "$stamp"; then
    unpack "$tarball" "$WORK/qtbase"
    rm -rf "$WORK/qtbase-build"
    cmake -G Ninja -S "$WORK/qtbase" -B "$WORK/qtbase-build" \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_INSTALL_PREFIX="$Z7WIN_QT" "${QT_OPTIONS[@]}" >"$WORK/qtbase-configure.log" ||
      { tail -40 "$WORK/qtbase-configure.log" >&2; exit 1; }
    echo "$stamp" >"$WORK/qtbase-build/.z7-stamp"
  fi
  rm -rf "$Z7WIN_QT"
  cmake --build "$WORK/qtbase-build"
  cmake --install "$WORK/qtbase-build" >/dev/null
  rm -rf "$WORK/qtbase" "$WORK/qtbase-build"
  echo "$stamp" >"$Z7WIN_QT/.z7-stamp"
}

# libtelnet: from Debian's source when the archive serves it, else the
# project's own implementation of what Z7config uses (telnet/telnet.c),
# compiled against Debian's libtelnet.h. Either is a static library.
build_libtelnet() {
  local out="$WORK/libtelnet" tarball="" source
  mkdir -p "$out"
  if tarball=$(fetch_orig libtelnet 2>/dev/null); then
    unpack "$tarball" "$out/src"
    source="$out/src/libtelnet.c"
    cp "$out/src/libtelnet.h" "$Z7WIN_DEPS/include/"
    echo "libtelnet: Debian's source $(basename "$tarball")"
  else
    source="$Z7_ROOT/scripts/windows/telnet/telnet.c"
    cp /usr/include/libtelnet.h "$Z7WIN_DEPS/include/"
    echo "libtelnet: Debian's archive serves no source; using scripts/windows/telnet/telnet.c"
  fi
  x86_64-w64-mingw32-gcc-posix -std=gnu11 -O2 -I"$Z7WIN_DEPS/include" -c "$source" -o "$out/telnet.o"
  x86_64-w64-mingw32-ar rcs "$Z7WIN_DEPS/lib/libtelnet.a" "$out/telnet.o"
  cat >"$Z7WIN_DEPS/lib/pkgconfig/libtelnet.pc" <<PC
prefix=$Z7WIN_DEPS
Name: libtelnet
Description: Telnet protocol
Version: 0.21
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -ltelnet
PC
}

build_libzip() {
  local tarball
  tarball=$(fetch_orig libzip)
  unpack "$tarball" "$WORK/libzip"
  # Only deflate, on Debian's zlib for MinGW; no encryption, no tools.
  cmake -G Ninja -S "$WORK/libzip" -B "$WORK/libzip-build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$Z7WIN_DEPS" -DBUILD_SHARED_LIBS=ON \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >/dev/null
  cmake --build "$WORK/libzip-build"
  cmake --install "$WORK/libzip-build" >/dev/null
}

# cpp-httplib for the simulated modem's web server: Debian's source has the
# whole library in its header.
build_httplib() {
  local tarball
  tarball=$(fetch_orig cpp-httplib)
  unpack "$tarball" "$WORK/httplib"
  cp "$WORK/httplib/httplib.h" "$Z7WIN_DEPS/include/"
  cat >"$Z7WIN_DEPS/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=$Z7WIN_DEPS
Name: cpp-httplib
Description: HTTP server and client in one header
Version: 0.11.4
Cflags: -I\${prefix}/include
Libs: -lws2_32
PC
}

# GoogleTest from the source that Debian's googletest package ships.
build_gtest() {
  cmake -G Ninja -S /usr/src/googletest -B "$WORK/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$Z7WIN_DEPS" -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$WORK/gtest-build"
  cmake --install "$WORK/gtest-build" >/dev/null
}

DEPS_STAMP="libtelnet libzip cpp-httplib googletest $(sha256sum <"$Z7_ROOT/scripts/windows/telnet/telnet.c")"

build_deps() {
  if is_current "$Z7WIN_DEPS" "$DEPS_STAMP"; then
    echo "Libraries for MinGW: cached in $Z7WIN_DEPS"
    return 0
  fi
  echo "Building libtelnet, libzip, cpp-httplib and GoogleTest for MinGW"
  rm -rf "$Z7WIN_DEPS" "$WORK"/libtelnet "$WORK"/libzip* "$WORK"/httplib "$WORK"/gtest-build
  mkdir -p "$Z7WIN_DEPS/include" "$Z7WIN_DEPS/lib/pkgconfig"
  build_libtelnet
  build_libzip
  build_httplib
  build_gtest
  rm -rf "$WORK"/libtelnet "$WORK"/libzip* "$WORK"/httplib "$WORK"/gtest-build
  echo "$DEPS_STAMP" >"$Z7WIN_DEPS/.z7-stamp"
}

# The project itself: the three programs and the tests that run under Wine.
build_project() {
  echo "Building Z7config for Windows in $Z7WIN_BUILD"
  export CCACHE_BASEDIR="$Z7_ROOT" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  # pkg-config finds only the libraries built for MinGW.
  export PKG_CONFIG_LIBDIR="$Z7WIN_DEPS/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig"
  export PKG_CONFIG_PATH=
  cmake -S "$Z7_ROOT" -B "$Z7WIN_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$Z7WIN_QT/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$Z7WIN_DEPS" -DCMAKE_PREFIX_PATH="$Z7WIN_DEPS" \
    -DCMAKE_BUILD_TYPE=Release -DZ7_WERROR=ON -DZ7_BUILD_BENCH=OFF -DZ7_BUILD_TESTS=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$Z7_ROOT/scripts/windows/wine-run.sh" >/dev/null
  cmake --build "$Z7WIN_BUILD"
}

# Every DLL a program needs, found by reading the import tables: Qt's, the
# libraries', MinGW's runtime; the system's own are left out.
copy_dlls() {
  local dest=$1 pending=() name found dir
  local search=("$Z7WIN_QT/bin" "$Z7WIN_DEPS/bin" "/usr/lib/gcc/x86_64-w64-mingw32/$Z7WIN_GCC_VERSION-posix"
                /usr/x86_64-w64-mingw32/lib)
  mapfile -t pending < <(find "$dest" -maxdepth 3 -iname '*.exe' -o -maxdepth 3 -iname '*.dll')
  while [ ${#pending[@]} -gt 0 ]; do
    local file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r name; do
      [ -e "$dest/$name" ] && continue
      found=
      for dir in "${search[@]}"; do
        if [ -f "$dir/$name" ]; then found="$dir/$name"; break; fi
      done
      [ -n "$found" ] || continue   # a system DLL
      cp "$found" "$dest/"
      pending+=("$dest/$name")
    done < <(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ {print $3}')
  done
}

# build/windows/dist: the programs with what they need beside them, as
# the installer puts them on a Windows machine.
make_dist() {
  rm -rf "$Z7WIN_DIST"
  mkdir -p "$Z7WIN_DIST/platforms" "$Z7WIN_DIST/styles" "$Z7WIN_DIST/imageformats"
  cp "$Z7WIN_BUILD/src/app/z7config.exe" "$Z7WIN_BUILD/src/cli/z7cli.exe" \
     "$Z7WIN_BUILD/tools/modemsim/z7modemsim.exe" "$Z7WIN_DIST/"
  cp "$Z7WIN_QT/plugins/platforms/qwindows.dll" "$Z7WIN_DIST/platforms/"
  cp "$Z7WIN_QT"/plugins/styles/*.dll "$Z7WIN_DIST/styles/" 2>/dev/null || true
  cp "$Z7WIN_QT"/plugins/imageformats/q{ico,gif}.dll "$Z7WIN_DIST/imageformats/" 2>/dev/null || true
  copy_dlls "$Z7WIN_DIST"
}

make_installer() {
  local version
  version=$(sed -n 's/^project(Z7config VERSION \([0-9.]*\).*/\1/p' "$Z7_ROOT/CMakeLists.txt")
  makensis -V2 -DVERSION="$version" -DDIST="$Z7WIN_DIST" \
    -DOUTFILE="$Z7WIN_BUILD/Z7config-$version-setup.exe" "$Z7_ROOT/packaging/windows/z7config.nsi"
  echo "Installer: $Z7WIN_BUILD/Z7config-$version-setup.exe"
}

mkdir -p "$Z7WIN_CACHE" "$WORK"
z7_install_deps
z7win_install_deps
if ! cmp -s "$Z7_ROOT/scripts/windows/mingw.cmake" "$TOOLCHAIN"; then
  # Qt's installed toolchain file names this one: it lives with the cache,
  # not in a checkout that may move.
  cp "$Z7_ROOT/scripts/windows/mingw.cmake" "$TOOLCHAIN"
fi
build_qt
build_deps
[ "$STAGE" = libs ] && exit 0
build_project
make_dist
make_installer
