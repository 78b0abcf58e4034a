#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan (g++) in build/asan and
# runs the whole test suite there; arguments go to ctest:
#
#   scripts/sanitize.sh                 # every test
#   scripts/sanitize.sh -L link         # only the link tests
#
# A sanitizer finding fails the test it happens in (the report is in its
# output). Reports from system libraries are suppressed by name, each with
# its reason, in the sanitizer's own format: scripts/sanitize-asan.supp
# (AddressSanitizer) and scripts/sanitize-lsan.supp (LeakSanitizer). UBSan
# checks only code built with it, ours, so it has none.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$Z7_ROOT/scripts/deps.sh"

z7_install_deps
start=$(date +%s)
# Line tables only and mold, as the test build: a report still names its lines.
z7_build "$Z7_ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DZ7_WERROR=ON -DZ7_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZ7_LINKER=mold \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$Z7_ROOT/scripts/sanitize-asan.supp"
export LSAN_OPTIONS="suppressions=$Z7_ROOT/scripts/sanitize-lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir "$Z7_ROOT/build/asan" --output-on-failure -j "$(nproc)" --timeout 600 "$@" || status=$?
end=$(date +%s)
echo "Sanitizer suite: build $((built - start)) s, tests $((end - built)) s."
exit $status
