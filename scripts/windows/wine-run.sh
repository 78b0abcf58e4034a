#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own Wine
# prefix, with Qt's and the libraries' DLLs on its path. CMake uses it as
# the emulator for the tests (ctest, test discovery).
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$Z7_ROOT/scripts/windows/common.sh"
z7win_wine_env
export WINEPATH="$(winepath -w "$Z7WIN_QT/bin");$(winepath -w "$Z7WIN_DEPS/bin");$(winepath -w "/usr/lib/gcc/x86_64-w64-mingw32/$Z7WIN_GCC_VERSION-posix");$(winepath -w /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH="$(winepath -w "$Z7WIN_QT/plugins")"
exec wine "$@"
