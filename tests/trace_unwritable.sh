#!/bin/sh
# A MIXLOAD_TRACE file that cannot be created stops the host program before
# it opens the mix file or touches a card: a message on stderr naming the
# setting, nothing on stdout, status 64.
#
# usage: trace_unwritable.sh MIXLOAD EXAMPLES_DIR
set -u
. "$(dirname "$0")/lib.sh"
mixload=$1 examples=$2
make_work
cd "$examples" || exit 1
MIXLOAD_CARD=dsp MIXLOAD_TRACE="$work/no/such/folder/trace" "$mixload" stereo \
    >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 64 ] || fail "status $status, expected 64"
[ ! -s "$work/out" ] || fail "stdout: $(cat "$work/out")"
grep -q "MIXLOAD_TRACE=.*cannot create the trace file" "$work/err" ||
    fail "stderr: $(cat "$work/err")"
[ $failures -eq 0 ] && echo "an unwritable trace: status 64, a message, nothing run"
