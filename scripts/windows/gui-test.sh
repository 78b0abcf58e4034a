#!/usr/bin/env bash
# z7config.exe under Wine on a virtual display: the window comes up, the
# PARAMETERS page reads the simulated modem on 127.0.0.1:<port>, and a
# screenshot of the filled table is kept.
#   scripts/windows/gui-test.sh <telnet port> <screenshot.png> <work folder>
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$Z7_ROOT/scripts/windows/common.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' "$0" "$@"
fi
PORT=$1
SHOT=$2
WORK=$3
mkdir -p "$WORK/app"
printf '[MDM]\r\nComLan=1\r\nLanHost=127.0.0.1\r\nLanPort=%s\r\n' "$PORT" >"$WORK/app/settings.ini"

z7win_wine_env
# A Wine session started without a display (z7cli, the unit tests) keeps its
# desktop off screen: the window needs a session of its own.
z7win_end_session
"$Z7_ROOT/scripts/windows/wine-run.sh" "$Z7WIN_DIST/z7config.exe" --app-dir "$(winepath -w "$WORK/app")" \
  >"$WORK/z7config.out" 2>&1 &
APP=$!
trap 'kill $APP 2>/dev/null || true; wait $APP 2>/dev/null || true' EXIT

WID=$(timeout 120 xdotool search --sync --onlyvisible --name '^Z7config$' | head -1 || true)
if [ -z "$WID" ]; then
  echo "z7config.exe showed no window" >&2
  cat "$WORK/z7config.out" >&2
  exit 1
fi
# The PARAMETERS page button, the second of the page buttons (97 wide, from
# x 96) on the 25 high row below the 34 high title bar.
read -r X Y < <(xdotool getwindowgeometry --shell "$WID" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')

# The read is done when the trace has the answer to the last query. A click
# that comes before the window takes input is lost: it is repeated until
# the trace shows the conversation has begun.
read_done() {
  awk '/ TX .*TXD/ {sent = 1} sent && / RX .*cmd: / {found = 1} END {exit !found}' "$1"
}
TRACE=
for attempt in $(seq 600); do
  TRACE=$(ls "$WORK"/app/log/trace-*.txt 2>/dev/null | head -1 || true)
  if [ $((attempt % 25)) -eq 1 ] && ! { [ -n "$TRACE" ] && grep -q ' TX ' "$TRACE"; }; then
    xdotool mousemove $((X + 144)) $((Y + 46)) click 1
  fi
  if [ -n "$TRACE" ] && read_done "$TRACE"; then
    break
  fi
  sleep 0.2
done
sleep 1   # the table is shown once the last answer has been handled: no marker outside the window
import -window root "$SHOT"
if [ -z "$TRACE" ] || ! read_done "$TRACE"; then
  echo "the read did not finish; screenshot: $SHOT" >&2
  exit 1
fi
echo "screenshot: $SHOT"
