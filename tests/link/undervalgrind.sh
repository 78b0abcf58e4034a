#!/bin/sh
# undervalgrind.sh <expected exit status> <program> <arguments...>: runs the
# program under valgrind, whose finding ends it with 99; skipped (77)
# without valgrind.
expected=$1
shift
command -v valgrind >/dev/null || exit 77
valgrind -q --error-exitcode=99 "$@"
status=$?
[ "$status" -eq "$expected" ] || { echo "exit status $status, expected $expected"; exit 1; }
