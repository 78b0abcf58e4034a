#!/usr/bin/env bash
# Tests the Windows build under Wine (Debian's wine64, a Wine prefix of the
# build's own) against the Linux simulated modem on 127.0.0.1:
#  - z7cli identify, read, write, diff, log, flash and fleet over TCP, and
#    identify and read over a COM port that Wine maps to the simulated
#    modem's pseudo-terminal; Ctrl-C ends a job through its end path;
#  - z7config.exe on Xvfb: the window comes up and a read fills the table
#    (screenshot: build/windows/z7config-wine.png);
#  - the installer installs silently, the installed z7cli runs, the
#    uninstaller leaves only the user's data folder;
#  - the unit tests that need no Linux-only part, cross-built, under ctest.
# Runs scripts/windows/build.sh first (minutes once Qt is cached).
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$Z7_ROOT/scripts/deps.sh"
source "$Z7_ROOT/scripts/windows/common.sh"

if [ "${1:-}" = --if-cached ] && ! z7win_qt_cached; then
  echo "Windows tests skipped: Qt for MinGW is not built in $Z7WIN_CACHE;"
  echo "scripts/windows/build.sh builds it (about forty minutes on two cores), then this set runs."
  exit 0
fi

START=$(date +%s)
"$Z7_ROOT/scripts/windows/build.sh"

# The Linux side: the simulated modem and z7cli for comparison, from the
# test build's folder (the same options as ./test.sh).
LINUX="$Z7_ROOT/build/test"
export CCACHE_BASEDIR="$Z7_ROOT" CCACHE_NOHASHDIR=1
cmake -S "$Z7_ROOT" -B "$LINUX" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZ7_WERROR=ON -DZ7_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZ7_LINKER=mold >/dev/null
cmake --build "$LINUX" --target z7modemsim-bin z7cli
SIM="$LINUX/tools/modemsim/z7modemsim"
LINUX_CLI="$LINUX/src/cli/z7cli"
WINE_RUN="$Z7_ROOT/scripts/windows/wine-run.sh"
CLI="$Z7WIN_DIST/z7cli.exe"

WORK=$(mktemp -d -t z7wine.XXXXXX)
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  z7win_end_session
  rm -rf "$WORK"
}
trap cleanup EXIT

PASSED=0
FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "ok - $1"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL - $1"; }
check() {  # check <name> <command...>: passes when the command succeeds
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# start_sim <name> <options...>: a simulated modem whose lines are in $WORK/<name>.out
start_sim() {
  local name=$1
  shift
  "$SIM" --port 0 --udp-port -1 "$@" >"$WORK/$name.out" 2>&1 &
  PIDS+=($!)
  local _
  for _ in $(seq 100); do
    grep -q '^telnet ' "$WORK/$name.out" && return 0
    sleep 0.1
  done
  cat "$WORK/$name.out" >&2
  return 1
}
sim_port() { awk '/^telnet /{print $3}' "$WORK/$1.out"; }
sim_pty() { awk '/^pty /{print $2}' "$WORK/$1.out"; }

# The Windows programs keep their files in a folder of the test's own.
APPDIR="$WORK/app"
mkdir -p "$APPDIR"
wcli() { "$WINE_RUN" "$CLI" --app-dir "$(winepath -w "$APPDIR")" "$@"; }
winpath() { winepath -w "$1"; }

z7win_wine_env
z7win_end_session

# --- z7cli over TCP ----------------------------------------------------------
start_sim modem --flashed-image "$WORK/flashed.bin"
PORT=$(sim_port modem)
TCP=(--host 127.0.0.1 --port "$PORT")

wcli "${TCP[@]}" identify >"$WORK/identify.txt" 2>"$WORK/identify.err" || true
check "z7cli identify over TCP names the KR-330" grep -q '^model *KR-330' "$WORK/identify.txt"

wcli "${TCP[@]}" read --format set --out "$(winpath "$WORK/wine.set")" 2>"$WORK/read.err" || true
"$LINUX_CLI" --app-dir "$APPDIR" "${TCP[@]}" read --format set --out "$WORK/linux.set" 2>/dev/null || true
# as_rows <set file>: its settings as CSV rows, read by the Linux z7cli; the
# modem's clock (TIme) moves between two reads and is left out.
as_rows() {
  "$LINUX_CLI" convert "$1" "$1.csv" >/dev/null 2>&1 && grep -v '^>,TIme,' "$1.csv" | tail -n +2
}
same_values() {  # same_values <set file> <set file>: both hold the same 99 values
  local a b
  a=$(as_rows "$1") && b=$(as_rows "$2") && [ "$a" = "$b" ] && [ "$(grep -c . <<<"$a")" -eq 98 ]
}
check "z7cli read over TCP gives the 99 values Linux reads" same_values "$WORK/wine.set" "$WORK/linux.set"

# A set file with one value changed: write sends it and stores it.
"$LINUX_CLI" --app-dir "$APPDIR" "${TCP[@]}" read --out "$WORK/club.setk330" 2>/dev/null
"$LINUX_CLI" convert "$WORK/club.setk330" "$WORK/club.json" 2>/dev/null
python3 - "$WORK/club.json" <<'PY'
import json, sys
path = sys.argv[1]
data = json.load(open(path))
for row in data["parameters"]:
    if row["submenu"] == ">" and row["command"].upper() == "MYCALL":
        row["value"] = "DL0WIN"
        break
else:
    sys.exit("no MYcall row")
json.dump(data, open(path, "w"), indent=1)
PY
"$LINUX_CLI" convert "$WORK/club.json" "$WORK/club.setk330" 2>/dev/null
check "z7cli write --only-changed --store" \
  wcli "${TCP[@]}" write "$(winpath "$WORK/club.setk330")" --only-changed --store
check "z7cli diff finds the modem holding the written file" \
  wcli "${TCP[@]}" diff "$(winpath "$WORK/club.setk330")"
check "the modem holds the value written from Windows" \
  bash -c "'$LINUX_CLI' --app-dir '$APPDIR' ${TCP[*]} read --format csv 2>/dev/null | grep -q '^>,MYcall,opt,DL0WIN'"

wcli "${TCP[@]}" log --out "$(winpath "$WORK/modem.log")" >/dev/null 2>"$WORK/log.err" || true
check "z7cli log saves the modem's log" test -s "$WORK/modem.log"

# A firmware image newer than the modem's: 48 KiB with its date stamp.
python3 - "$WORK/new.kr3" <<'PY'
import sys
size = 48 * 1024
image = bytearray(((i * 7 + i // 256) & 0xFF) for i in range(size))
word = 1 | 6 << 5 | (2030 - 1980) << 9
image[14], image[15] = word & 0xFF, word >> 8
open(sys.argv[1], "wb").write(image)
PY
check "z7cli flash" wcli "${TCP[@]}" flash "$(winpath "$WORK/new.kr3")"
check "the flash holds the image byte for byte" bash -c "
  [ -s '$WORK/flashed.bin' ] && cmp -n $((48 * 1024)) '$WORK/new.kr3' '$WORK/flashed.bin' &&
  [ -z \"\$(tail -c +$((48 * 1024 + 1)) '$WORK/flashed.bin' | tr -d '\\0')\" ]"

# Three modems at once.
start_sim fleet1 --serial KR33000001
start_sim fleet2 --serial KR33000002
start_sim fleet3 --serial KR33000003
{
  echo "127.0.0.1:$(sim_port fleet1) one"
  echo "127.0.0.1:$(sim_port fleet2) two"
  echo "127.0.0.1:$(sim_port fleet3) three"
} >"$WORK/station.txt"
mkdir -p "$WORK/fleet"
check "z7cli fleet of three modems" \
  wcli fleet "$(winpath "$WORK/station.txt")" read --format set --out-dir "$(winpath "$WORK/fleet")"
check "fleet: one set file per modem, each with the 99 values" bash -c "
  for n in one_KR33000001 two_KR33000002 three_KR33000003; do
    f=\$(ls '$WORK/fleet'/\${n}_* 2>/dev/null | head -1) && [ -n \"\$f\" ] &&
    [ \"\$('$LINUX_CLI' convert \"\$f\" \"\$f.csv\" >/dev/null 2>&1 && tail -n +2 \"\$f.csv\" | grep -c .)\" -eq 99 ] || exit 1
  done"

# Ctrl-C: Wine turns SIGINT into the console's Ctrl-C event.
start_sim slow --answer-time 150
"$WINE_RUN" "$CLI" --app-dir "$(winpath "$APPDIR")" --host 127.0.0.1 --port "$(sim_port slow)" read \
  >/dev/null 2>"$WORK/interrupt.err" &
CLI_PID=$!
for _ in $(seq 200); do
  grep -q '%' "$WORK/interrupt.err" 2>/dev/null && break
  sleep 0.1
done
pkill -INT -f 'z7cli.exe.*read' || true
CODE=0
wait "$CLI_PID" || CODE=$?
check "Ctrl-C ends a read through its end path (exit code 6)" test "$CODE" -eq 6

# --- z7cli over a COM port ---------------------------------------------------
start_sim serial --pty
PTY=$(sim_pty serial)
# Wine reads its port map when a session starts.
z7win_end_session
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$PTY" /f >/dev/null 2>&1
z7win_end_session
wcli --serial COM5 identify >"$WORK/com-identify.txt" 2>"$WORK/com-identify.err" || true
check "z7cli identify over COM5" grep -q '^model *KR-330' "$WORK/com-identify.txt"
wcli --serial COM5 read --format set --out "$(winpath "$WORK/com.set")" 2>"$WORK/com-read.err" || true
check "z7cli read over COM5 gives the 99 values of TCP" same_values "$WORK/com.set" "$WORK/linux.set"
[ -s "$WORK/com.set" ] || sed 's/^/   /' "$WORK/com-identify.err" "$WORK/com-read.err"

# --- the unit tests ----------------------------------------------------------
export Z7_TEST_SERIAL_PORT=COM5
# Two test programs run at once, in a session that is up. Each test program
# is one ctest test under Wine; all they print stays beside the build.
z7win_fresh_session
CTEST_LOG="$Z7WIN_BUILD/ctest-wine.txt"
count_cases() {  # count_cases PASSED|SKIPPED: the cases of every program together
  grep -o "$1 *\] [0-9]*" "$CTEST_LOG" | awk '{n += $3} END {print n + 0}'
}
if ctest --test-dir "$Z7WIN_BUILD" -V -j 2 >"$CTEST_LOG" 2>&1; then
  pass "unit tests under Wine ($(grep -o '[0-9]*% tests passed.*' "$CTEST_LOG" | head -1): $(count_cases PASSED) cases passed, $(count_cases SKIPPED) skipped)"
else
  fail "unit tests under Wine (output: $CTEST_LOG)"
  grep -B3 -A3 '\[  FAILED  \]\|Failure\|tests failed out of' "$CTEST_LOG" | head -60 | sed 's/^/   /'
fi
unset Z7_TEST_SERIAL_PORT
z7win_end_session

# --- z7config.exe on Xvfb ----------------------------------------------------
# A modem of its own; the window's files stay in build/windows/gui-test.
start_sim window
rm -rf "$Z7WIN_BUILD/gui-test"
check "z7config.exe: a read fills the table (screenshot $Z7WIN_BUILD/z7config-wine.png)" \
  "$Z7_ROOT/scripts/windows/gui-test.sh" "$(sim_port window)" "$Z7WIN_BUILD/z7config-wine.png" "$Z7WIN_BUILD/gui-test"

# --- the installer -----------------------------------------------------------
SETUP=$(ls "$Z7WIN_BUILD"/Z7config-*-setup.exe | head -1)
# The prefix outlives a run: what an earlier one left must not pass for this one's.
rm -rf "$(winepath -u 'C:\users')"/*/AppData/Local/Z7config
wine "$SETUP" /S >/dev/null 2>&1
wineserver --wait
PROGRAM_FILES=$(winepath -u 'C:\Program Files')
INSTALLED="$PROGRAM_FILES/Z7config"
check "the installer puts z7config.exe and z7cli.exe into Program Files" \
  test -f "$INSTALLED/z7config.exe" -a -f "$INSTALLED/z7cli.exe" -a -f "$INSTALLED/platforms/qwindows.dll"
check "the installer adds a Start-menu entry" \
  bash -c "find '$WINEPREFIX/drive_c' -path '*Start Menu*' -name 'Z7config.lnk' | grep -q ."
check "the installer puts z7cli on PATH" bash -c "
  wine reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v Path 2>/dev/null |
  grep -qi 'Program Files.Z7config'"
INSTALLED_CLI=$(wine "C:\\Program Files\\Z7config\\z7cli.exe" --host 127.0.0.1 --port "$PORT" identify 2>/dev/null || true)
check "the installed z7cli runs and keeps its files in %LOCALAPPDATA%\\Z7config" bash -c "
  grep -q '^model *KR-330' <<<'$INSTALLED_CLI' &&
  ls \"\$(winepath -u 'C:\\users')\"/*/AppData/Local/Z7config/log/z7cli-*.txt >/dev/null 2>&1 &&
  ! [ -d '$INSTALLED/log' ]"
# The uninstaller copies itself to the temporary folder and runs from there;
# the wait ends when every program of the prefix has ended.
wine "C:\\Program Files\\Z7config\\uninstall.exe" /S >/dev/null 2>&1
wineserver --wait
check "the uninstaller removes the program, its menu entry, its uninstall entry and PATH entry" bash -c "
  ! [ -e '$INSTALLED' ] &&
  ! wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Z7config' >/dev/null 2>&1 &&
  ! find '$WINEPREFIX/drive_c' -path '*Start Menu*' -name 'Z7config*' | grep -q . &&
  ! wine reg query 'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment' /v Path 2>/dev/null |
    grep -qi 'Z7config'"
check "the user's data folder stays" \
  bash -c "ls \"\$(winepath -u 'C:\\users')\"/*/AppData/Local/Z7config/log >/dev/null 2>&1"

echo "Windows test run: $(($(date +%s) - START)) s"
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
