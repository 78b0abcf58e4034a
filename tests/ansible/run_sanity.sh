#!/usr/bin/env bash
# ansible-test sanity on the collection, with the Python of the machine and
# Debian's tools, nothing downloaded (sanity.py says how):
#   run_sanity.sh <collection source> <work folder>
# ansible-test wants the collection at ansible_collections/<ns>/<name> and
# writes its results there, so it runs on a copy in the work folder.
set -euo pipefail
SRC=$(realpath "$1")
WORK=$(realpath -m "$2")
PYTHON=/usr/bin/python3
command -v ansible-test >/dev/null || { echo "FAIL: ansible-test is missing (scripts/deps.sh installs ansible-core)" >&2; exit 1; }

rm -rf "$WORK"
COLLECTION=$WORK/ansible_collections/z7config/modems
mkdir -p "$(dirname "$COLLECTION")" "$WORK/home"
cp -r "$SRC" "$COLLECTION"
rm -rf "$COLLECTION/tests/output"
cd "$COLLECTION"
# ansible-test takes its files from git when the folder is in a repository,
# and the build folder is one that the project's git ignores: the copy is a
# repository of its own.
git init -q .
version=$("$PYTHON" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
# HOME: the test environments stay in the work folder (see sanity.py).
status=0
HOME=$WORK/home "$PYTHON" "$(dirname "$0")/sanity.py" sanity --color no \
  --python "$version" --python-interpreter "$PYTHON" "${@:3}" 2>&1 | tee "$WORK/sanity.log" || status=$?
# A run that found nothing to check passes too: that is no pass here.
if grep -q 'All targets skipped' "$WORK/sanity.log"; then
  echo "FAIL: ansible-test found none of the collection's files" >&2
  exit 1
fi
exit "$status"
