#!/bin/sh
# Every case that tests/golden/MANUAL.md names must exist: a NAME.case in
# the golden folder, or a test CTest knows by that name. A table that
# points at a case that is gone no longer shows its statement.
#
# usage: manual_table.sh MANUAL.md GOLDEN_DIR CTEST BUILD_DIR
set -u
table=$1 golden=$2 ctest=$3 build=$4
tests=$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$tests" ] || { echo "FAIL: ctest lists no test" >&2; exit 1; }
rows=$(grep '^| .* | .* |$' "$table" | grep -vc '^| statement |')
named=$(grep '^| ' "$table" | grep -v '^| statement |' | sed 's/.* | //' |
        grep -o '`[^`]*`' | tr -d '`' | grep -E '^[a-z0-9_.-]+$' | sort -u)
failures=0
for name in $named; do
    case $name in
        *.case) [ -f "$golden/$name" ] || { echo "FAIL: no case $name" >&2; failures=$((failures + 1)); } ;;
        *) printf '%s\n' "$tests" | grep -qx "$name" ||
               { echo "FAIL: no test $name" >&2; failures=$((failures + 1)); } ;;
    esac
done
[ -n "$named" ] || { echo "FAIL: $table names no case" >&2; exit 1; }
[ $failures -eq 0 ] || exit 1
echo "$table: $rows rows, $(printf '%s\n' $named | wc -l) cases named, all of them there"
