#!/bin/sh
# The exit statuses of MIXLOAD must be the same, in the same order, in the
# man page's EXIT STATUS and the DOS manual's EXIT STATUS, which own them
# (the README points at the manual). The example mix file must appear
# whole, line for line, in the DOS manual.
#
# usage: docs_in_step.sh MIXLOAD.1 MANUAL EXAMPLE.MIX

set -u
. "$(dirname "$0")/../lib.sh"
man=$1 manual=$2 example=$3

man_statuses=$(awk '/^\.Sh / { in_section = ($0 == ".Sh EXIT STATUS") }
                    in_section && /^\.It [0-9]+$/ { print $2 }' "$man" | tr '\n' ' ')
manual_statuses=$(awk '/^[A-Z][A-Z ."]*$/ { in_section = ($0 == "EXIT STATUS") }
                       in_section && /^  [0-9]+  / { print $1 }' "$manual" | tr '\n' ' ')

[ -n "$man_statuses" ] || fail "no exit status list found in $man"
[ "$manual_statuses" = "$man_statuses" ] ||
    fail "$manual lists the exit statuses '$manual_statuses', $man '$man_statuses'"

# The example's lines, each indented by 4, one after the other in MANUAL.
awk 'NR == FNR { want[n++] = "    " $0; next }
    { if ($0 == want[got]) got++; else got = ($0 == want[0]); if (got == n) found = 1 }
    END { exit !found }' "$example" "$manual" ||
    fail "$manual does not hold $example whole, indented by 4"

[ $failures -eq 0 ] || exit 1
echo "exit statuses in step: $man_statuses; the example whole in the manual"
