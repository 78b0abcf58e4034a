#!/usr/bin/env bash
# Installs what is missing, builds the program, the simulator and the tests
# with warnings as errors and runs every test with ctest (widgets on Qt's
# offscreen platform). The benchmarks build with bench/run.sh.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$Z7_ROOT/scripts/deps.sh"

z7_install_deps
# Line tables only (a failing test's backtrace still names its lines) and
# mold keep the link short.
z7_build "$Z7_ROOT/build/test" -DCMAKE_BUILD_TYPE=Debug -DZ7_WERROR=ON -DZ7_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZ7_LINKER=mold

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
# Most tests run the modem's timing on a hand-driven clock and need the CPU
# only briefly; the end-to-end ones over TCP and the pty mostly wait on the
# line, so four at a time per core keep both busy.
ctest --test-dir "$Z7_ROOT/build/test" --output-on-failure -j "$(( $(nproc) * 4 ))" "$@"
