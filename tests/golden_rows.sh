#!/bin/sh
# Every row of every golden table is a test of the golden runner. The rows
# are found here from the tables' text, apart from the runner's own
# reading, so a runner that drops a row or a table fails this.
#   golden_rows.sh GOLDEN_DIR golden_test GOLDEN_TEST_OPTIONS...
set -u
golden=$1
shift
listed=$("$@" --gtest_list_tests) || { echo "FAIL: the runner does not list its tests"; exit 1; }
rows=$(for table in "$golden"/*.table; do
    [ -f "$table" ] || continue
    awk -v name="${table##*/}" 'rows && !/^#/ && /[^ ]/ { print name "." NR }
                                /^--- rows$/ { rows = 1 }' "$table"
done)
[ -n "$rows" ] || { echo "FAIL: no table row in $golden"; exit 1; }
missing=$(printf '%s\n' "$rows" | while read -r row; do
    printf '%s\n' "$listed" | grep -qxF "  $row" || echo "$row"
done)
if [ -n "$missing" ]; then
    echo "FAIL: rows that the runner does not run:"
    printf '%s\n' "$missing"
    exit 1
fi
echo "$(printf '%s\n' "$rows" | wc -l) table rows, each a test"
