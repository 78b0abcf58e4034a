#!/usr/bin/env bash
# The Ansible collection against z7cli's own fleet over the same simulated
# modems (KR-330s on 127.0.0.1 answering 30 ms after each command): the
# playbook that keeps six settings on every modem, with forks 8, beside
# "z7cli fleet ... write --only-changed --store --jobs 8", each on fresh
# modems (everything to write) and once more (nothing to write), for 8 and 32
# modems. Run by bench/run.sh ansible_fleet, which builds the programs:
#   bench/ansible_fleet.sh <build folder> [modem counts...]
set -euo pipefail
Z7_ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "$1")
shift
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(8 32)
Z7CLI=$BUILD/src/cli/z7cli
SIM=$BUILD/tools/modemsim/z7modemsim
WORK=$(mktemp -d -t z7ansiblebench.XXXXXX)
SIMS=()
cleanup() {
  stop_modems
  rm -rf "$WORK"
}
trap cleanup EXIT

stop_modems() {
  local pid
  for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${SIMS[@]}"; do wait "$pid" 2>/dev/null || true; done
  SIMS=()
}

# start_modems N: N fresh modems, their ports in $WORK/ports.
start_modems() {
  stop_modems
  : >"$WORK/ports"
  local i out
  for i in $(seq "$1"); do
    out=$WORK/sim$i.out
    "$SIM" --port 0 --udp-port -1 --latency 30 >"$out" 2>&1 &
    SIMS+=($!)
  done
  for i in $(seq "$1"); do
    out=$WORK/sim$i.out
    for _ in $(seq 100); do grep -q '^telnet ' "$out" && break; sleep 0.05; done
    awk '/^telnet /{print $3}' "$out" >>"$WORK/ports"
  done
}

seconds() {  # seconds COMMAND...: runs it (its output into $WORK/last.out), prints the wall time
  local start end
  start=$(date +%s%N)
  "$@" >"$WORK/last.out" 2>&1 || { echo "FAILED: $*" >&2; tail -20 "$WORK/last.out" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e9 }'
}

# The collection as ansible-galaxy installs it.
ansible-galaxy collection build --output-path "$WORK" "$Z7_ROOT/ansible" >/dev/null
# (It warns that the folder is not on Ansible's path: ANSIBLE_COLLECTIONS_PATH puts it there below.)
ansible-galaxy collection install --offline -p "$WORK/collections" "$WORK"/z7config-modems-*.tar.gz \
  >"$WORK/install.out" 2>&1 || { cat "$WORK/install.out" >&2; exit 1; }
export ANSIBLE_COLLECTIONS_PATH=$WORK/collections ANSIBLE_FORKS=8 ANSIBLE_NOCOLOR=1 ANSIBLE_HOME=$WORK/home \
  ANSIBLE_LOCAL_TEMP=$WORK/tmp ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_RETRY_FILES_ENABLED=0

cat >"$WORK/settings.json" <<'JSON'
{"parameters": [
  {"submenu": ">", "command": "MYcall", "value": "DL1ABC"},
  {"submenu": "PACket", "command": "APRS COmment", "value": "Club network"},
  {"submenu": "ADECoder", "command": "Delay", "value": "60"},
  {"submenu": ">", "command": "BKchr", "value": "9"},
  {"submenu": ">", "command": "Listen", "value": "1"},
  {"submenu": ">", "command": "MYLevel", "value": "2"}
]}
JSON
cat >"$WORK/play.yml" <<EOF_PLAY
- hosts: modems
  gather_facts: false
  tasks:
    - z7config.modems.modem_settings:
        host: 127.0.0.1
        port: "{{ z7_port }}"
        app_dir: $WORK/app/{{ inventory_hostname }}
        executable: $Z7CLI
        src: $WORK/settings.json
EOF_PLAY

printf '%-7s %-28s %10s %10s\n' modems run "fresh (s)" "again (s)"
for count in "${COUNTS[@]}"; do
  start_modems "$count"
  {
    echo "[modems]"
    n=0
    while read -r port; do
      n=$((n + 1))
      echo "modem$n ansible_connection=local z7_port=$port"
    done <"$WORK/ports"
  } >"$WORK/inventory"
  fresh=$(seconds ansible-playbook -i "$WORK/inventory" "$WORK/play.yml")
  grep -q "changed=1" "$WORK/last.out" || { echo "the first playbook run changed nothing" >&2; exit 1; }
  again=$(seconds ansible-playbook -i "$WORK/inventory" "$WORK/play.yml")
  grep -q "changed=1" "$WORK/last.out" && { echo "the second playbook run changed something" >&2; exit 1; }
  printf '%-7s %-28s %10.1f %10.1f\n' "$count" "playbook (forks 8)" "$fresh" "$again"

  start_modems "$count"
  sed 's/^/127.0.0.1:/' "$WORK/ports" >"$WORK/station.txt"
  fleet=("$Z7CLI" --app-dir "$WORK/app/fleet" --quiet fleet "$WORK/station.txt" write "$WORK/settings.json"
    --only-changed --store --jobs 8)
  fresh=$(seconds "${fleet[@]}")
  again=$(seconds "${fleet[@]}")
  printf '%-7s %-28s %10.1f %10.1f\n' "$count" "z7cli fleet (--jobs 8)" "$fresh" "$again"
done
