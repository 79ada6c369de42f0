#!/bin/sh
# Every test of the suite has an entry in tests/README.md, under the
# heading of its suite, and every entry names a test; every test is in the
# suite "all", and has its row in tests/costs.txt.
#
# An entry is a line "- `NAME`..." under a suite's heading (more names
# may follow, each in backticks, up to the first colon, on that line or the
# indented lines after it); a NAME ending in * stands for the tests that
# start so, and a test takes its longest matching entry. The entries under
# a "## " heading that holds "everyday" are the everyday suite's (label
# everyday); those under one that holds "--all" are the tests only
# `scripts/test --all` runs.
#
# usage: catalogue.sh README.md COSTS_TXT CTEST BUILD_DIR
set -u
. "$(dirname "$0")/lib.sh"
readme=$1 costs=$2 ctest=$3 build=$4
listed() {
    "$ctest" --test-dir "$build" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p'
}
tests=$(listed)
[ -n "$tests" ] || fail_now "ctest lists no test"
everyday=$(listed -L '^everyday$')
all=$(listed -L '^all$')

# "SUITE NAME" for each entry, SUITE everyday, all or none.
entries=$(awk '
    function names(text) {
        sub(/:.*/, "", text)
        while (match(text, /`[^`]*`/)) {
            print suite, substr(text, RSTART + 1, RLENGTH - 2)
            text = substr(text, RSTART + RLENGTH)
        }
    }
    /^## / { suite = /everyday/ ? "everyday" : /--all/ ? "all" : ""; next }
    open && /^  / { head = head " " $0; if (head ~ /:/) { names(head); open = 0 }; next }
    open { names(head); open = 0 }
    suite && /^- `/ { head = $0; if (head ~ /:/) names(head); else open = 1 }
    END { if (open) names(head) }' "$readme")
[ -n "$entries" ] || fail_now "$readme has no entry"

# matches NAME ENTRY: NAME is ENTRY, or starts with ENTRY less its *.
matches() {
    case $2 in
    *\*) case $1 in "${2%\*}"*) return 0 ;; esac ;;
    *) [ "$1" = "$2" ] && return 0 ;;
    esac
    return 1
}

in_list() {
    printf '%s\n' "$2" | grep -qxF "$1"
}

for test in $tests; do
    best="" best_suite=""
    while read -r suite entry; do
        if matches "$test" "$entry" && [ ${#entry} -gt ${#best} ]; then
            best=$entry best_suite=$suite
        fi
    done <<EOF
$entries
EOF
    if [ -z "$best" ]; then
        fail "$readme has no entry for the test $test"
        continue
    fi
    in_list "$test" "$all" || fail "the test $test is in no suite: its folder's CMakeLists.txt lacks label_suites()"
    want=all
    in_list "$test" "$everyday" && want=everyday
    [ "$best_suite" = "$want" ] ||
        fail "$readme has the test $test ($want suite) under the heading of the $best_suite one"
done
while read -r suite entry; do
    found=0
    for test in $tests; do
        if matches "$test" "$entry"; then found=1; break; fi
    done
    [ $found -eq 1 ] || fail "$readme names $entry, which is no test"
done <<EOF
$entries
EOF
printf '%s\n' $tests >"$build/catalogue-tests.txt"
"$(dirname "$0")/costs.sh" check "$costs" "$build/catalogue-tests.txt" |
    while read -r line; do echo "$costs: $line"; done | grep . && fail "$costs is not in step with the suite"
[ $failures -eq 0 ] || exit 1
echo "$readme: $(printf '%s\n' $tests | wc -l) tests, each with its entry under its suite and its cost"
