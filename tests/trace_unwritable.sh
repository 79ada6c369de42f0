#!/bin/sh
# A MIXLOAD_TRACE file that cannot be created stops the host program before
# it opens the mix file or touches a card: a message on stderr naming the
# setting, nothing on stdout, status 64.
#
# usage: trace_unwritable.sh MIXLOAD EXAMPLES_DIR
set -u
mixload=$1 examples=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$examples" || exit 1
MIXLOAD_CARD=dsp MIXLOAD_TRACE="$work/no/such/folder/trace" "$mixload" stereo \
    >"$work/out" 2>"$work/err"
status=$?
failures=0
[ $status -eq 64 ] || { echo "FAIL: status $status, expected 64" >&2; failures=1; }
[ ! -s "$work/out" ] || { echo "FAIL: stdout: $(cat "$work/out")" >&2; failures=1; }
grep -q "MIXLOAD_TRACE=.*cannot create the trace file" "$work/err" ||
    { echo "FAIL: stderr: $(cat "$work/err")" >&2; failures=1; }
[ $failures -eq 0 ] && echo "an unwritable trace: status 64, a message, nothing run"
