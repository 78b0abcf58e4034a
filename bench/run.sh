#!/usr/bin/env bash
# Builds the benchmarks in a release build of their own (build/bench; the
# test command does not build them) and runs the ones named, one after the
# other, each on an otherwise idle machine at its best:
#
#   bench/run.sh                              # builds them and lists them
#   bench/run.sh responsiveness firmware      # runs these two
#   bench/run.sh terminal -- --benchmark_filter=Flood   # flags after -- go to each
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$Z7_ROOT/scripts/deps.sh"

z7_install_deps
BUILD="$Z7_ROOT/build/bench"
z7_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZ7_BUILD_TESTS=OFF -DZ7_BUILD_BENCH=ON

names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
if [ ${#names[@]} -eq 0 ]; then
  echo "Benchmarks in $BUILD/bench:"
  (cd "$BUILD/bench" && ls -1 ./*_bench | sed 's|^\./\(.*\)_bench$|  \1|')
  echo "Scripts beside this one (they run the programs of $BUILD):"
  (cd "$Z7_ROOT/bench" && ls -1 ./*.sh | grep -v '^\./run\.sh$' | sed 's|^\./\(.*\)\.sh$|  \1|')
  exit 0
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for name in "${names[@]}"; do
  script="$Z7_ROOT/bench/$name.sh"
  if [ "$name" != run ] && [ -x "$script" ]; then
    echo "== $name"
    "$script" "$BUILD" "$@"
    continue
  fi
  program="$BUILD/bench/${name%_bench}_bench"
  [ -x "$program" ] || { echo "No benchmark $name (bench/run.sh lists them)" >&2; exit 2; }
  echo "== $name"
  "$program" "$@"
done
