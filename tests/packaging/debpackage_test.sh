#!/usr/bin/env bash
# The Debian packages, one check per call (see CMakeLists.txt):
#   debpackage_test.sh <check> <source folder> <work folder>
# "build" makes the packages into <work>/debs and unpacks both with dpkg -x
# into <work>/root, as an installation would put them; the other checks look
# at those. Nothing here reaches the network.
set -euo pipefail
CHECK=$1
SRC=$2
WORK=$3
DEBS=$WORK/debs
ROOT=$WORK/root

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it; run ./test.sh)"
  done
}

deb() {  # the one package file of that name
  local files=("$DEBS/$1"_*.deb)
  [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "expected one $1 package in $DEBS"
  echo "${files[0]}"
}

only_file() {  # the one file matching a pattern in the unpacked root
  local files=("$ROOT"/$1)
  [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "expected one file $1 in the package"
  echo "${files[0]}"
}

desktop_key() {
  sed -n "s/^$1=//p" "$(only_file 'usr/share/applications/*.desktop')"
}

case $CHECK in
build)
  need dpkg-buildflags dpkg-shlibdeps cpack
  rm -rf "$DEBS" "$ROOT"
  mkdir -p "$DEBS" "$ROOT"
  "$SRC/packaging/build-deb.sh" --from "$Z7_PACKAGE_BUILD" "$WORK/build"
  mv "$WORK/build"/*.deb "$DEBS/"
  for file in "$DEBS"/*.deb; do dpkg -x "$file" "$ROOT"; done
  deb z7config >/dev/null
  deb z7modemsim >/dev/null
  ;;

Contents)
  for package in z7config z7modemsim; do
    file=$(deb "$package")
    [ "$(dpkg-deb -f "$file" Package)" = "$package" ] || fail "$file is not named $package inside"
    [ "$(dpkg-deb -f "$file" Version)" = "$Z7_VERSION-1" ] || fail "$package is not version $Z7_VERSION-1"
    depends=$(dpkg-deb -f "$file" Depends)
    [[ $depends == *libc6* && $depends == *libqt6core6* && $depends == *libtelnet2* ]] ||
      fail "$package: the libraries it links are not all in Depends: $depends"
    [ -x "$ROOT/usr/bin/$package" ] || fail "$package has no usr/bin/$package"
    missing=$(ldd "$ROOT/usr/bin/$package" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$package needs libraries that are not installed: $missing"
  done
  [[ $(dpkg-deb -f "$(deb z7config)" Depends) == *libqt6widgets6* ]] || fail "z7config does not depend on Qt Widgets"
  [[ $(dpkg-deb -f "$(deb z7modemsim)" Depends) != *libqt6widgets6* ]] || fail "the simulator pulls in Qt Widgets"
  # Whole outputs first: grep -q leaving a pipe early would fail the pipeline under pipefail.
  description=$(dpkg-deb -f "$(deb z7config)" Description)
  grep -q 'dialout group' <<<"$description" || fail "z7config's description leaves out the dialout group"

  config_files=$(dpkg-deb -c "$(deb z7config)" | awk '{print $NF}')
  sim_files=$(dpkg-deb -c "$(deb z7modemsim)" | awk '{print $NF}')
  for path in ./usr/bin/z7config ./usr/share/man/man1/z7config.1.gz ./usr/share/doc/z7config/copyright \
    ./usr/bin/z7cli ./usr/share/man/man1/z7cli.1.gz; do
    grep -qxF "$path" <<<"$config_files" || fail "z7config lacks $path"
  done
  for path in ./usr/bin/z7modemsim ./usr/share/man/man1/z7modemsim.1.gz ./usr/share/doc/z7modemsim/copyright; do
    grep -qxF "$path" <<<"$sim_files" || fail "z7modemsim lacks $path"
  done
  ! grep -q z7modemsim <<<"$config_files" || fail "z7config carries the simulator"
  ! grep -q 'usr/bin/z7config\|usr/bin/z7cli\|usr/share/applications' <<<"$sim_files" || fail "z7modemsim carries the program"
  collection=./usr/share/ansible/collections/ansible_collections/z7config/modems
  for module in modem_info modem_settings modem_firmware modem_log; do
    grep -qxF "$collection/plugins/modules/$module.py" <<<"$config_files" || fail "z7config lacks the module $module"
  done
  # Where the package puts the collection, Ansible finds it.
  if command -v ansible-doc >/dev/null; then
    doc=$(ANSIBLE_COLLECTIONS_PATH="$ROOT/usr/share/ansible/collections" ANSIBLE_HOME="$WORK/ansible-home" \
      ansible-doc -t module z7config.modems.modem_settings 2>&1) || fail "ansible-doc does not find the collection: $doc"
    grep -q '^> Z7CONFIG.MODEMS.MODEM_SETTINGS' <<<"$doc" || fail "ansible-doc shows no modem_settings: $doc"
  fi
  # The command line program runs without a display: it links no widgets.
  cli_libraries=$(ldd "$ROOT/usr/bin/z7cli")
  ! grep -q 'libQt6Widgets\|libQt6Gui' <<<"$cli_libraries" || fail "z7cli links Qt Widgets or Qt Gui"
  missing=$(ldd "$ROOT/usr/bin/z7cli" | grep 'not found' || true)
  [ -z "$missing" ] || fail "z7cli needs libraries that are not installed: $missing"
  # Its manual page names every command and exit code.
  page=$(zcat "$ROOT/usr/share/man/man1/z7cli.1.gz" | sed 's/\\-/-/g')
  for word in identify read write diff log flash version aes-key convert discover terminal fleet; do
    grep -qF "$word" <<<"$page" || fail "the z7cli manual page does not name $word"
  done
  for code in 0 1 2 3 4 5 6; do
    grep -qx ".B $code" <<<"$page" || fail "the z7cli manual page does not list exit code $code"
  done
  ;;

DesktopEntry)
  need desktop-file-validate
  entry=$(only_file 'usr/share/applications/*.desktop')
  report=$(desktop-file-validate "$entry") || fail "desktop-file-validate: $report"
  ! grep -E ': (error|warning):' <<<"$report" || fail "desktop-file-validate complains"
  [ -x "$ROOT/usr/bin/$(desktop_key Exec | cut -d' ' -f1)" ] || fail "Exec names no program of the package"
  only_file "usr/share/icons/hicolor/scalable/apps/$(desktop_key Icon).svg" >/dev/null
  [[ $(desktop_key Categories) == *HamRadio* ]] || fail "the entry is not under HamRadio"
  ;;

Metainfo)
  need appstreamcli
  appstreamcli validate --no-net "$(only_file 'usr/share/metainfo/*.metainfo.xml')"
  # The tree as a whole: the metainfo's launchable names the desktop entry beside it.
  appstreamcli validate-tree --no-net "$ROOT"
  grep -qF "<release version=\"$Z7_VERSION\"" "$(only_file 'usr/share/metainfo/*.metainfo.xml')" ||
    fail "the metainfo does not name release $Z7_VERSION"
  ;;

Lintian)
  need lintian
  lintian --fail-on error,warning --info "$(deb z7config)" "$(deb z7modemsim)"
  ;;

StartsFromUnpackedRoot)
  need xvfb-run xdotool
  TMP=$(mktemp -d -t z7deb.XXXXXX)
  trap 'rm -rf "$TMP"' EXIT
  mkdir -m 0700 "$TMP/home" "$TMP/run"
  # A user of its own: what the program writes outside --app-dir would show here.
  # Its session bus is an address where no bus listens: with no address at all
  # D-Bus would start one itself (dbus-x11), and that one writes into the home
  # folder, not the program.
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$TMP/home" XDG_CACHE_HOME="$TMP/cache" \
    XDG_RUNTIME_DIR="$TMP/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$TMP/run/no-session-bus" QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1024x768x24' "$0" on-display "$SRC" "$WORK" "$TMP"
  [ -f "$TMP/app/settings.ini" ] || fail "closing did not save settings.ini in the --app-dir folder"
  [ -z "$(ls -A "$TMP/home")" ] || fail "the program wrote into the home folder: $(find "$TMP/home")"
  [ "$(ls "$ROOT/usr/bin" | tr '\n' ' ')" = "z7cli z7config z7modemsim " ] || fail "files appeared next to the program"

  # The command line program of the same package starts without a display and
  # writes nothing outside --app-dir.
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$TMP/home" "$ROOT/usr/bin/z7cli" --help >"$TMP/cli.out" 2>&1 ||
    fail "z7cli --help failed: $(cat "$TMP/cli.out")"
  grep -q '^Exit codes:' "$TMP/cli.out" || fail "z7cli --help lists no exit codes"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$TMP/home" "$ROOT/usr/bin/z7cli" --app-dir "$TMP/cliapp" \
    --host 127.0.0.1 --port 1 identify >"$TMP/cli.out" 2>&1 || status=$?
  [ "$status" -eq 3 ] || fail "z7cli on a closed port ended with $status instead of 3: $(cat "$TMP/cli.out")"
  ls "$TMP"/cliapp/log/z7cli-*.txt >/dev/null 2>&1 || fail "z7cli wrote no event log into its --app-dir"
  [ -z "$(ls -A "$TMP/home")" ] || fail "z7cli wrote into the home folder: $(find "$TMP/home")"

  # The simulator of its own package starts and says where it listens.
  "$ROOT/usr/bin/z7modemsim" --port 0 --udp-port -1 >"$TMP/sim.out" 2>&1 &
  sim=$!
  for _ in $(seq 100); do
    grep -q '^telnet 127.0.0.1 [1-9]' "$TMP/sim.out" && break
    sleep 0.1
  done
  kill "$sim"
  wait "$sim" || true
  grep -q '^telnet 127.0.0.1 [1-9]' "$TMP/sim.out" || fail "the simulator did not start: $(cat "$TMP/sim.out")"
  ;;

on-display)  # under xvfb-run: start, wait for the main window, close it with its "X"
  TMP=$4
  "$ROOT/usr/bin/z7config" --app-dir "$TMP/app" >"$TMP/z7config.out" 2>&1 &
  app=$!
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Z7config$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$app" 2>/dev/null || fail "z7config ended before its window showed: $(cat "$TMP/z7config.out")"
    sleep 0.1
  done
  if [ -z "$window" ]; then
    kill "$app"
    fail "no main window within 30 s: $(cat "$TMP/z7config.out")"
  fi
  for sub in log settings webupdate; do
    [ -d "$TMP/app/$sub" ] || fail "$sub/ was not created in the --app-dir folder"
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH - 16)) 17 click 1
  for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app" 2>/dev/null; then
    kill "$app"
    fail "the main window did not close on its close button"
  fi
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "z7config ended with status $status: $(cat "$TMP/z7config.out")"
  ;;

*)
  fail "unknown check $CHECK"
  ;;
esac
echo "PASS: $CHECK"
