#!/bin/sh
# Every test of the suite has an entry in tests/README.md, and every entry
# names a test: an entry is a line "- `NAME`..." (more names may follow,
# each in backticks, before the first colon), a NAME ending in * stands for
# the tests that start so.
#
# usage: catalogue.sh README.md CTEST BUILD_DIR
set -u
. "$(dirname "$0")/lib.sh"
readme=$1 ctest=$2 build=$3
tests=$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$tests" ] || fail_now "ctest lists no test"
entries=$(grep '^- `' "$readme" | sed 's/:.*//' | grep -o '`[^`]*`' | tr -d '`')
[ -n "$entries" ] || fail_now "$readme has no entry"

# matches NAME ENTRY: NAME is ENTRY, or starts with ENTRY less its *.
matches() {
    case $2 in
    *\*) case $1 in "${2%\*}"*) return 0 ;; esac ;;
    *) [ "$1" = "$2" ] && return 0 ;;
    esac
    return 1
}

for test in $tests; do
    found=0
    for entry in $entries; do
        if matches "$test" "$entry"; then found=1; break; fi
    done
    [ $found -eq 1 ] || fail "$readme has no entry for the test $test"
done
for entry in $entries; do
    found=0
    for test in $tests; do
        if matches "$test" "$entry"; then found=1; break; fi
    done
    [ $found -eq 1 ] || fail "$readme names $entry, which is no test"
done
[ $failures -eq 0 ] || exit 1
echo "$readme: $(printf '%s\n' $tests | wc -l) tests, each with its entry"
