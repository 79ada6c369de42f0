#!/bin/sh
# The exit statuses of MIXLOAD must be the same, in the same order, in the
# README's table, the man page's EXIT STATUS and the DOS manual's EXIT
# STATUS. The example mix file must appear whole, line for line, in the
# README and in the DOS manual.
#
# usage: docs_in_step.sh README.md MIXLOAD.1 MANUAL EXAMPLE.MIX

set -u
readme=$1 man=$2 manual=$3 example=$4

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

readme_statuses=$(awk '/^## / { in_table = ($0 == "## Exit status") }
                       in_table && /^\| [0-9]+ \|/ { print $2 }' "$readme" | tr '\n' ' ')
man_statuses=$(awk '/^\.Sh / { in_section = ($0 == ".Sh EXIT STATUS") }
                    in_section && /^\.It [0-9]+$/ { print $2 }' "$man" | tr '\n' ' ')
manual_statuses=$(awk '/^[A-Z][A-Z ."]*$/ { in_section = ($0 == "EXIT STATUS") }
                       in_section && /^  [0-9]+  / { print $1 }' "$manual" | tr '\n' ' ')

[ -n "$readme_statuses" ] || fail "no exit status table found in $readme"
[ "$man_statuses" = "$readme_statuses" ] ||
    fail "$man lists the exit statuses '$man_statuses', $readme '$readme_statuses'"
[ "$manual_statuses" = "$readme_statuses" ] ||
    fail "$manual lists the exit statuses '$manual_statuses', $readme '$readme_statuses'"

# contains_block FILE PREFIX: the example's lines, each after PREFIX, one
# after the other somewhere in FILE.
contains_block() {
    awk -v prefix="$2" 'NR == FNR { want[n++] = prefix $0; next }
        { if ($0 == want[got]) got++; else got = ($0 == want[0]); if (got == n) found = 1 }
        END { exit !found }' "$example" "$1"
}
contains_block "$readme" "" || fail "$readme does not hold $example whole"
contains_block "$manual" "    " || fail "$manual does not hold $example whole, indented by 4"

[ $failures -eq 0 ] || exit 1
echo "exit statuses in step: $readme_statuses; the example in both README and manual"
