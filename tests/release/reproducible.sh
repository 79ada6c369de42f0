#!/bin/sh
# Runs the packaging step alone twice, into two fresh folders a few seconds
# apart, and checks that both give the build's packages byte for byte: the
# ZIP, the IMG and the FreeDOS ZIP, named by their paths in DIST_DIR.
# Prints the SHA-256 of each.
#
# usage: reproducible.sh DIST_DIR "NAME..." CMAKE PACKAGE_SCRIPT PACKAGE_ARGS...

set -u
. "$(dirname "$0")/../lib.sh"
dist=$1 names=$2 cmake=$3 script=$4
shift 4

make_work

for run in first second; do
    # ZIP and FAT times have two-second steps: a later run must not be
    # able to hide a clock reading inside one step.
    [ $run = second ] && sleep 3
    "$cmake" "$@" -DOUT_DIR="$work/$run/dist" -DWORK_DIR="$work/$run/work" -P "$script" \
        >"$work/$run.log" 2>&1 || { cat "$work/$run.log" >&2; fail_now "the $run run"; }
done

for name in $names; do
    made=$dist/$name
    for run in first second; do
        if ! cmp "$made" "$work/$run/dist/$name"; then
            fail "the $run run's $name differs from $made"
        fi
    done
    sha256sum "$made" "$work"/first/dist/"$name" "$work"/second/dist/"$name" | sed "s|$work/||"
done
[ $failures -eq 0 ] || exit 1
echo "packaging twice: both runs byte-identical to the build's package"
