#!/bin/sh
# The sample case in tests/golden/README.md must be a case that passes:
# it is cut out of the README and run like any golden case.
#   readme_sample.sh README.md golden_test GOLDEN_TEST_OPTIONS...
set -eu
readme=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
awk '/^```/ { if (inside) exit; inside = 1; next } inside' "$readme" >"$dir/sample.case"
grep -q '^--- trace' "$dir/sample.case" || { echo "no sample case in $readme"; exit 1; }
"$@" --cases="$dir"
