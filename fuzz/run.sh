#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan
# in build/fuzz and runs each for the given seconds, one after the other, at
# the lowest priority:
#
#   fuzz/run.sh 600                 # every target, 10 minutes each
#   fuzz/run.sh 60 telnet jobs      # only these
#
# Each target starts from its seeds (fuzz/corpus/<target>/) and what earlier
# runs found (build/fuzz/corpus/<target>/). A finding (a crash, a failed
# check, a time-out, too much memory) is written to build/fuzz/findings/
# and the script ends with an error; fix it and keep the input as
# fuzz/corpus/<target>/<name> so the test suite replays it. The log of each
# run is build/fuzz/logs/<target>.log; the last lines give the runs and the
# executions per second.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$Z7_ROOT/scripts/deps.sh"

seconds=${1:-60}
shift || true
all_targets=(answers description setfile archive flashinfo catalogue netdetect telnet terminal jobs rowcheck)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

Z7_PACKAGES+=(clang-14 libclang-rt-14-dev)
z7_install_deps

build="$Z7_ROOT/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
export CCACHE_BASEDIR="$Z7_ROOT" CCACHE_NOHASHDIR=1
cmake -S "$Z7_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="$flags" -DZ7_FUZZ=ON -DZ7_PCH=OFF -DZ7_BUILD_TESTS=OFF -DZ7_BUILD_BENCH=OFF >/dev/null
nice -n 19 cmake --build "$build" --target fuzz_targets

# Per target: the longest input and the memory it may take.
declare -A max_len=([description]=16384 [setfile]=16384 [archive]=65536 [jobs]=8192 [rowcheck]=16384)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$Z7_ROOT/scripts/sanitize-lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/logs" "$build/findings"
failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings/$target"
  echo "== $target: $seconds s"
  if ! nice -n 19 "$build/fuzz/${target}_fuzz" "$corpus" "$Z7_ROOT/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      -max_len="${max_len[$target]:-4096}" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target/" >"$build/logs/$target.log" 2>&1; then
    failed+=("$target")
  fi
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' \
    "$build/logs/$target.log" | sed 's/^/   /' || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]} (see build/fuzz/findings/ and build/fuzz/logs/)"
  exit 1
fi
echo "No findings."
