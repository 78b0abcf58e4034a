#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the program.
# Pass --no-demo to start it on your own settings instead of the simulated modem.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$Z7_ROOT/scripts/deps.sh"

z7_install_deps
z7_build "$Z7_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DZ7_BUILD_TESTS=OFF -DZ7_BUILD_BENCH=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Z7config is a desktop program."
  echo "Run it on a virtual display with:"
  echo "  xvfb-run -a -s '-screen 0 1024x768x24' $0 $*"
  exit 1
fi

exec "$Z7_ROOT/build/release/src/app/z7config" "$@"
