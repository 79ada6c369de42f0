#!/bin/sh
# The sample case in tests/golden/README.md must be a case that passes:
# it is cut out of the README and run like any golden case.
#   readme_sample.sh README.md golden_test GOLDEN_TEST_OPTIONS...
set -eu
. "$(dirname "$0")/lib.sh"
readme=$1
shift
make_work
awk '/^```/ { if (inside) exit; inside = 1; next } inside' "$readme" >"$work/sample.case"
grep -q '^--- trace' "$work/sample.case" || { echo "no sample case in $readme"; exit 1; }
"$@" --cases="$work"
