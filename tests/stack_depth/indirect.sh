#!/bin/sh
# stack_depth on a small call graph (calls.ci): start calls run, which calls
# write_out or write_err through a pointer. With both named by --indirect,
# the deepest chain takes write_out's frame: 16+4 + 40+4 + 300+4 = 368
# bytes. A name that matches no function (write_err renamed write_error)
# fails the check and is named, though the stack is large enough.
#   indirect.sh STACK_DEPTH DIR
tool=$1 dir=$2
. "$dir/../lib.sh"

out=$("$tool" start 1024 0 --indirect write_out,write_err "$dir/calls.ci" 2>&1)
status=$?
[ $status -eq 0 ] || fail "both names: status $status: $out"
case $out in
*"deepest chain: 368 bytes"*) ;;
*) fail "both names: not the 368-byte chain through write_out: $out" ;;
esac

out=$("$tool" start 1024 0 --indirect write_out,write_error "$dir/calls.ci" 2>&1)
status=$?
[ $status -eq 1 ] || fail "a name of no function: status $status, not 1: $out"
case $out in
*"--indirect write_error matches no function"*) ;;
*) fail "a name of no function: not named: $out" ;;
esac

[ $failures -eq 0 ] || exit 1
