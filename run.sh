#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Z7config talking
# to a simulated KR-330 on this machine (its own program folder in a temporary
# place, so your settings.ini is never touched).
#   ./run.sh --own       start Z7config on your own settings instead
#   ./run.sh --model I   simulate another model (I KR-320, K KR-310, F KVT-M6, ...)
#   ./run.sh --real-line the modem as on a real line: 115200 baud, 30 ms latency
#                        and status lines while idle (type "ST 1" to see them again)
#   ./run.sh --slow-modem the same with a slow modem: it takes 150 ms for each
#                        command line, one after the other
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$Z7_ROOT/scripts/deps.sh"

z7_install_deps
BUILD="$Z7_ROOT/build/release"
z7_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZ7_BUILD_TESTS=OFF -DZ7_BUILD_BENCH=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Z7config is a desktop program."
  echo "Run it on a virtual display with:"
  echo "  xvfb-run -a -s '-screen 0 1024x768x24' $0 $*"
  exit 1
fi

if [ "${1:-}" = "--own" ]; then
  shift
  exec "$BUILD/src/app/z7config" "$@"
fi

MODEL=H
LINE=()
while [ $# -gt 0 ]; do
  case "$1" in
    --model) [ -n "${2:-}" ] || break; MODEL=$2; shift 2 ;;
    --real-line) LINE=(--telnet-baud 115200 --latency 30 --chatter 2000); shift ;;
    --slow-modem) LINE=(--telnet-baud 115200 --latency 30 --chatter 2000 --answer-time 150); shift ;;
    *) break ;;
  esac
done

DEMO=$(mktemp -d -t z7demo.XXXXXX)
SIM_PID=
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
  rm -rf "$DEMO"
}
trap cleanup EXIT

"$BUILD/tools/modemsim/z7modemsim" --model "$MODEL" --port 0 --pty --udp-port 0 --http-port 0 "${LINE[@]}" >"$DEMO/sim.out" 2>&1 &
SIM_PID=$!
for _ in $(seq 50); do
  grep -q '^telnet ' "$DEMO/sim.out" && grep -q '^udp ' "$DEMO/sim.out" && grep -q '^http ' "$DEMO/sim.out" && break
  sleep 0.1
done
PORT=$(awk '/^telnet /{print $3}' "$DEMO/sim.out")
UDP_PORT=$(awk '/^udp /{print $2}' "$DEMO/sim.out")
WEB=$(awk '/^http /{print $2}' "$DEMO/sim.out")
if [ -z "$PORT" ] || [ -z "$UDP_PORT" ] || [ -z "$WEB" ]; then
  cat "$DEMO/sim.out" >&2
  echo "The simulated modem did not start." >&2
  exit 1
fi
echo "Simulated modem (model $MODEL${LINE[*]:+, on a real line: ${LINE[*]}}):"
sed 's/^/  /' "$DEMO/sim.out"

mkdir -p "$DEMO/app"
# "D" finds the simulated modem: the discovery request goes to its responder
# on loopback only, never onto the network. The firmware list and its
# downloads come from the simulator's web server on loopback too.
printf '[MDM]\r\nComLan=1\r\nLanHost=127.0.0.1\r\nLanPort=%s\r\nNetDetectTo=127.0.0.1:%s\r\nFirmwareServer=%s\r\n' \
  "$PORT" "$UDP_PORT" "$WEB" >"$DEMO/app/settings.ini"
"$BUILD/src/app/z7config" --app-dir "$DEMO/app" "$@"
