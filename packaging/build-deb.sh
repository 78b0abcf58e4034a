#!/usr/bin/env bash
# Builds the Debian packages z7config and z7modemsim with Debian's build flags
# (hardening on, no debug information) in a release build folder of their own.
#   packaging/build-deb.sh [build folder]     (default: build/deb)
# Prints the paths of the two packages.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$Z7_ROOT/build/deb}")

cd "$Z7_ROOT"
# Paths below the source folder count as relative for ccache, so another
# checkout of the same sources reuses the compiled objects.
export CCACHE_BASEDIR=$Z7_ROOT
export DEB_CXXFLAGS_MAINT_STRIP=-g DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$Z7_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZ7_BUILD_TESTS=OFF -DZ7_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$BUILD"
rm -f "$BUILD"/*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
ls "$BUILD"/*.deb
