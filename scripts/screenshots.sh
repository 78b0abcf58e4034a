#!/usr/bin/env bash
# Makes the README's pictures in docs/screenshots/: every page of Z7config and
# z7cli in a terminal, against the simulated modem on 127.0.0.1, on a virtual
# display of its own (your desktop is never clicked on). Run it again whenever
# the look changes:
#   scripts/screenshots.sh            pictures into docs/screenshots/
#   scripts/screenshots.sh --out DIR  pictures into DIR
# It installs what is missing, builds a release build as ./run.sh does, and
# drives the program with xdotool: clicks at places taken from the window's
# fixed layout, keys, and waits for markers (the conversation trace, files,
# windows, buttons coming back) rather than for the clock.
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$Z7_ROOT/scripts/deps.sh"

OUT="$Z7_ROOT/docs/screenshots"
if [ "${1:-}" = "--out" ] && [ -n "${2:-}" ]; then
  OUT=$(mkdir -p "$2" && cd "$2" && pwd)
elif [ $# -gt 0 ]; then
  sed -n '2,11s/^# \{0,1\}//p' "$0"
  [ "$1" = --help ] || [ "$1" = -h ]
  exit
fi

# Everything ./run.sh needs, and a terminal and PNG optimisers for the pictures.
if [ -z "${Z7_SHOTS_DISPLAY:-}" ]; then
  Z7_PACKAGES+=(xterm pngquant optipng)
  z7_install_deps
  BUILD="$Z7_ROOT/build/release"
  z7_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZ7_BUILD_TESTS=OFF -DZ7_BUILD_BENCH=OFF
  # Always a display of our own, 1024x768, reachable only through its socket.
  Z7_SHOTS_DISPLAY=1 exec xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' "$0" --out "$OUT"
fi
BUILD="$Z7_ROOT/build/release"

WORK=$(mktemp -d -t z7shots.XXXXXX)
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$WORK/runtime"
# The same words and dates in every picture, whatever the machine's language.
export LC_ALL=C.UTF-8 LANGUAGE=
mkdir -m 0700 "$XDG_RUNTIME_DIR"

step() { printf '== %s\n' "$*"; }
fail() {
  local screen="$Z7_ROOT/build/screenshots-failed.png"
  printf 'screenshots: %s\n' "$*" >&2
  import -window root "$screen" 2>/dev/null && printf 'screenshots: the screen as it was: %s\n' "$screen" >&2
  exit 1
}

# wait_until SECONDS WHAT COMMAND...: polls COMMAND until it succeeds.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "waited ${seconds}s for $what"
    sleep 0.2
  done
}

# --- The simulated modem -----------------------------------------------------

step "simulated modem"
"$BUILD/tools/modemsim/z7modemsim" --model H --port 0 --udp-port -1 --http-port 0 >"$WORK/sim.out" 2>&1 &
PIDS+=($!)
sim_ready() { grep -q '^telnet ' "$WORK/sim.out" && grep -q '^http ' "$WORK/sim.out"; }
wait_until 10 "the simulated modem" sim_ready
PORT=$(awk '/^telnet /{print $3}' "$WORK/sim.out")
WEB=$(awk '/^http /{print $2}' "$WORK/sim.out")

# --- z7cli in a terminal -----------------------------------------------------

# z7cli keeps its log next to its executable: a copy in the work folder keeps
# it out of the build.
mkdir -p "$WORK/bin" "$WORK/cli"
cp "$BUILD/src/cli/z7cli" "$WORK/bin/"
Z7CLI=("$WORK/bin/z7cli" --quiet --host 127.0.0.1 --port "$PORT")

# A set file that differs from the modem in a few settings: the modem's own,
# with another call sign, brightness and mark tone.
step "a set file that differs from the modem"
"${Z7CLI[@]}" read --format json --out "$WORK/modem.json"
SETTINGS=$(grep -c '"command":' "$WORK/modem.json")
sed -e '/"command": "MYcall"/,/"value"/ s/"value": ".*"/"value": "DL2XYZ"/' \
    -e '/"command": "BRightn"/,/"value"/ s/"value": ".*"/"value": "8"/' \
    -e '/"command": "MARk"/,/"value"/ s/"value": ".*"/"value": "1600"/' \
    "$WORK/modem.json" >"$WORK/club.json"
"$WORK/bin/z7cli" convert "$WORK/club.json" "$WORK/cli/club.setk330"
cmp -s "$WORK/modem.json" "$WORK/club.json" && fail "the set file does not differ from the modem"

step "z7cli in a terminal"
cat >"$WORK/cli-demo.sh" <<EOF
export PATH="$WORK/bin:\$PATH"
cd "$WORK/cli"
run() {
  printf '\033[1;34m\$\033[0m \033[1m%s\033[0m\n' "\$*"
  eval "\$@"
}
run z7cli --host 127.0.0.1 --port $PORT identify
run z7cli --host 127.0.0.1 --port $PORT read --out backup.setk330
run 'z7cli --host 127.0.0.1 --port $PORT diff club.setk330; echo "exit code \$?"'
printf '\033[1;34m\$\033[0m '
touch "$WORK/cli.done"
exec sleep 3600
EOF
xterm -geometry 92x21+0+0 -fa 'DejaVu Sans Mono' -fs 10 -bg white -fg black -bw 0 -title 'z7cli' \
  -xrm 'XTerm*scrollBar: false' -e bash "$WORK/cli-demo.sh" &
PIDS+=($!)
XTERM_PID=$!
wait_until 60 "the z7cli commands in the terminal" test -e "$WORK/cli.done"
XTERM=$(xdotool search --sync --onlyvisible --name '^z7cli$' | head -1)

# --- Pictures -----------------------------------------------------------------

# The mouse leaves the window, so no button is drawn as hovered.
park_mouse() { xdotool mousemove 1023 767; }

capture() { import -window "$1" rgb:- 2>/dev/null | md5sum; }
# settled WINDOW: two captures a moment apart are the same.
settled() {
  local before
  before=$(capture "$1")
  sleep 0.4
  [ "$before" = "$(capture "$1")" ]
}

# shot WINDOW NAME: the window as a small PNG in the output folder.
shot() {
  park_mouse
  wait_until 20 "the window to settle before $2.png" settled "$1"
  import -window "$1" "$WORK/$2.png"
  # A palette of at most 256 colours where that keeps the look (pngquant
  # leaves the picture alone otherwise), then the smallest encoding.
  if pngquant --force --skip-if-larger --speed 1 --quality 80-100 --output "$WORK/$2.q.png" "$WORK/$2.png"; then
    mv "$WORK/$2.q.png" "$WORK/$2.png"
  fi
  optipng -quiet -o2 -strip all "$WORK/$2.png"
  mkdir -p "$OUT"
  cp "$WORK/$2.png" "$OUT/$2.png"
  printf '   %s.png (%s bytes)\n' "$2" "$(stat -c %s "$OUT/$2.png")"
}

shot "$XTERM" z7cli
kill "$XTERM_PID" 2>/dev/null || true

# --- The window ----------------------------------------------------------------

APP="$WORK/Z7config"
mkdir -p "$APP/settings"
cp "$WORK/cli/club.setk330" "$APP/settings/"
printf '[MDM]\r\nComLan=1\r\nLanHost=127.0.0.1\r\nLanPort=%s\r\nFirmwareServer=%s\r\n' "$PORT" "$WEB" >"$APP/settings.ini"

step "Z7config"
"$BUILD/src/app/z7config" --app-dir "$APP" >"$WORK/app.out" 2>&1 &
PIDS+=($!)
MAIN=$(xdotool search --sync --onlyvisible --name '^Z7config$' | head -1)
splash_gone() { [ -z "$(xdotool search --onlyvisible --name '^About Z7config$' 2>/dev/null)" ]; }
wait_until 20 "the splash to close" splash_gone

# Places in the main window (its layout is fixed: 697x637, title bar 34,
# page buttons 25, link panel 40, then the page).
click() { xdotool mousemove --window "$1" "$2" "$3" click --repeat "${4:-1}" --delay 80 1; }
PAGE_Y=47
PARAMETERS_X=144 FIRMWARE_X=240 LOG_X=336
CON_MODEM=(526 79)
TERMINAL_INPUT=(340 150)
# The PARAMETERS page: its buttons in a row of 105 + 4 pixels from x 4.
PARA_BUTTON_Y=115
READ_X=56 COMPARE_X=601
TABLE_FIRST_ROW_Y=186
# The FIRMWARE page (from y 99): its buttons and the list.
GET_LIST=(126 127)
DOWNLOAD=(591 163)
UPDATE_FIRMWARE=(591 239)
IMAGE_FIELD=(20 195 200 14)
UPDATE_RESULT=(16 379 665 90)
# The parameter editor (440x319): its OK button.
EDITOR_OK=(392 298)

trace() { cat "$APP"/log/trace-*.txt 2>/dev/null; }
trace_has() { trace | grep -q -- "$1"; }
trace_size() { trace | wc -c; }
trace_from() { trace | tail -c +"$(($1 + 1))"; }
trace_has_since() { trace_from "$1" | grep -q -- "$2"; }

# button_enabled WINDOW X Y: the owner-drawn button there draws its caption
# in black (a disabled one draws it in a shade of its face).
button_enabled() {
  local darkest
  darkest=$(import -window "$1" png:- 2>/dev/null | convert - -crop 60x11+$(($2 - 30))+$(($3 - 5)) +repage \
    -colorspace Gray -format '%[fx:minima]' info:) || return 1
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.1) }'
}

# shows_colour WINDOW X Y WIDTH HEIGHT COLOUR: that area holds the colour.
shows_colour() {
  local rest
  rest=$(import -window "$1" png:- 2>/dev/null | convert - -crop "$4x$5+$2+$3" +repage \
    -fuzz 12% -fill white +opaque "$6" -format '%[fx:mean]' info:) || return 1
  awk -v m="$rest" 'BEGIN { exit !(m < 1) }'
}

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
window_shown() { [ -n "$(window_named "$1")" ]; }
# press_in WINDOW KEYS...: keys to that window.
press_in() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window" key --delay 60 "$@"
}
type_in() { xdotool windowfocus --sync "$1" type --delay 40 "$2"; }

step "TERMINAL"
click "$MAIN" "${CON_MODEM[@]}"
wait_until 60 "the identification after con modem" trace_has 'RX Bluetooth passkey'
click "$MAIN" "${TERMINAL_INPUT[@]}"
# Each line waits for the modem's answer to the one before.
for command in 'SYS SERN|Serial number: ' 'MYcall|MYcall: ' 'MOde|MOde: ' 'MARk|MARk: '; do
  mark=$(trace_size)
  type_in "$MAIN" "${command%%|*}"$'\r'
  wait_until 30 "the answer to ${command%%|*} on the terminal" trace_has_since "$mark" "RX .*${command#*|}"
done
shot "$MAIN" terminal

# The page reads the parameters as it opens. A modem that has not answered
# the preamble in time stops the read; then "read parameters" reads again.
step "PARAMETERS"
read_ended() {
  trace_from "$1" | grep -q 'TX .*PAC S 0' && button_enabled "$MAIN" "$READ_X" "$PARA_BUTTON_Y"
}
# Every setting is asked for on a line of its own after the preamble.
values_read() {
  [ "$(trace_from "$1" | awk '/ TX .*PAC S 0/ { n = 0; next } / TX / { n++ } END { print n + 0 }')" -ge "$SETTINGS" ]
}
mark=$(trace_size)
click "$MAIN" "$PARAMETERS_X" "$PAGE_Y"
for attempt in 1 2 3 4 5; do
  wait_until 120 "the read of the parameters" read_ended "$mark"
  values_read "$mark" && break
  [ "$attempt" -lt 5 ] || fail "the window read no parameters (see the LOG page)"
  mark=$(trace_size)
  click "$MAIN" "$READ_X" "$PARA_BUTTON_Y"
done

# edit_setting COMMAND VALUE [SHOT]: finds the row with the search field,
# opens the editor on it with a double click, types the value and presses OK.
edit_setting() {
  press_in "$MAIN" ctrl+f
  type_in "$MAIN" "$1"
  park_mouse
  wait_until 10 "the search for $1" settled "$MAIN"
  click "$MAIN" 200 "$TABLE_FIRST_ROW_Y" 2
  wait_until 10 "the editor on $1" window_shown '^Z7config - parameter editor$'
  local editor
  editor=$(window_named '^Z7config - parameter editor$')
  press_in "$editor" ctrl+a
  type_in "$editor" "$2"
  [ -z "${3:-}" ] || shot "$editor" "$3"
  click "$editor" "${EDITOR_OK[@]}"
  wait_until 10 "the editor to close" eval '! window_shown "^Z7config - parameter editor$"'
  press_in "$MAIN" ctrl+f Escape
}
edit_setting BRightn 7
edit_setting MARk 1500
edit_setting MYcall DL2XYZ editor
# A row that was not changed takes the selection, so every mark shows.
click "$MAIN" 200 "$TABLE_FIRST_ROW_Y"
shot "$MAIN" parameters

# The set file beside the modem's settings as read in this link session.
step "compare"
click "$MAIN" "$COMPARE_X" "$PARA_BUTTON_Y"
wait_until 20 "the file dialog of compare" window_shown '^Open$'
type_in "$(window_named '^Open$')" "$APP/settings/club.setk330"$'\r'
wait_until 60 "the compare window" window_shown '^Z7config - compare$'
COMPARE=$(window_named '^Z7config - compare$')
shot "$COMPARE" compare
press_in "$COMPARE" Escape
wait_until 10 "the compare window to close" eval '! window_shown "^Z7config - compare$"'

# The firmware list and archive come from the simulated modem's web server;
# the update goes over the network link, which is not paced like the serial
# side, so the 100 kB image takes seconds (minutes on a busy machine).
step "FIRMWARE"
click "$MAIN" "$FIRMWARE_X" "$PAGE_Y"
click "$MAIN" "${GET_LIST[@]}"
wait_until 60 "the firmware list" button_enabled "$MAIN" "${DOWNLOAD[@]}"
click "$MAIN" "${DOWNLOAD[@]}"
unpacked_image() {
  [ -n "$(find "$APP/webupdate" -mindepth 2 -type f ! -name '*.zip' ! -name '*.txt' ! -name '*.pdf' \
    ! -name '*.part' 2>/dev/null)" ]
}
wait_until 120 "the firmware download" unpacked_image
wait_until 20 "the page to name the image" shows_colour "$MAIN" "${IMAGE_FIELD[@]}" '#000000'
wait_until 20 "the update button" button_enabled "$MAIN" "${UPDATE_FIRMWARE[@]}"
mark=$(trace_size)
click "$MAIN" "${UPDATE_FIRMWARE[@]}"
wait_until 60 "the firmware update to start" trace_has_since "$mark" 'TX UPDATE'
# Another page meanwhile: the FIRMWARE page drawing its bar and counts for
# every sector slows the transfer down a lot on a busy machine.
click "$MAIN" "$LOG_X" "$PAGE_Y"
park_mouse
# The update ends with a box saying how it ended; the page keeps that too.
update_ended() { window_shown '^(Info|Error)$'; }
wait_until 900 "the firmware update" update_ended
press_in "$(window_named '^(Info|Error)$')" Return
wait_until 10 "the box to close" eval '! update_ended'
click "$MAIN" "$FIRMWARE_X" "$PAGE_Y"
# The page says how the update ended, in green when it was done.
wait_until 10 "the page to say the update was done" shows_colour "$MAIN" "${UPDATE_RESULT[@]}" '#006400'
shot "$MAIN" firmware

step "LOG"
click "$MAIN" "$LOG_X" "$PAGE_Y"
shot "$MAIN" log

step "done: pictures in $OUT"
