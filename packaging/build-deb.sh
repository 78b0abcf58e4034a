#!/usr/bin/env bash
# Builds the Debian packages z7config and z7modemsim with Debian's build flags
# (hardening on, no debug information) in a release build folder of their own:
#   packaging/build-deb.sh [build folder]              (default: build/deb)
# or packages a build that is already there, as it was built (the package
# check of the test suite packages the test build this way, stripped):
#   packaging/build-deb.sh --from <build> <folder for the packages>
# Prints the paths of the two packages.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--from" ]; then
  FROM=$(realpath "$2")
  OUT=$(realpath -m "$3")
  mkdir -p "$OUT"
  rm -f "$OUT"/*.deb
  (cd "$OUT" && cpack -G DEB --config "$FROM/CPackConfig.cmake" -B "$OUT" >/dev/null)
  ls "$OUT"/*.deb
  exit 0
fi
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
