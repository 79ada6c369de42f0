#!/bin/sh
# mixcheck's tests.
#  1. Golden runs: each case's stdout and stderr, then its exit status, must
#     equal golden/CASE.txt exactly.
#  2. Byte lists: for every mix file here, on each route, the bytes that
#     mixcheck's lines show, in order, must equal the "out" lines of
#     build/mixload's port trace on the matching simulated card; and the
#     route's summary must count its warning: and error: lines as printed.
# Usage: run.sh MIXCHECK MIXLOAD TESTS_DIR EXAMPLES_DIR
# With UPDATE=1 the golden files are rewritten instead of compared.
set -u
mixcheck=$1
mixload=$2
tests=$3
examples=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$tests"/fixtures/*.mix "$examples"/*.mix "$work"/
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# golden CASE ARGS...: runs mixcheck in the folder of the mix files.
golden() {
    name=$1
    shift
    (cd "$work" && "$mixcheck" "$@" >"$name.actual" 2>&1; echo "exit $?" >>"$name.actual")
    expected="$tests/golden/$name.txt"
    if [ "${UPDATE:-}" = 1 ]; then
        cp "$work/$name.actual" "$expected"
    elif ! diff -u "$expected" "$work/$name.actual"; then
        fail "golden $name"
    fi
}

golden stereo           stereo.mix
golden stereo_register  --route register stereo.mix
golden mono             mono.mix
golden masters_only     masters_only.mix
golden mono_carry       mono_carry.mix
golden dsp_layout       dsp_layout.mix
golden eof_guard        eof_guard.mix
golden ends_early       ends_early.mix
golden quiet            --quiet mono_carry.mix
golden unreadable       masters_only.mix missing.mix
golden bad_option       --route sideways stereo.mix
golden version          --version
golden levels_stereo    --levels stereo.mix
golden levels_mono      --levels mono.mix
golden levels_quiet     --levels --quiet ends_early.mix masters_only.mix

# The bracketed byte lists of mixcheck's lines, [22c: 43 81 41], as trace lines.
shown_bytes() {
    grep -o '\[[0-9a-f]\{3\}:\( [0-9a-f]\{2\}\)*\]' |
        tr -d '[]:' |
        awk '{ for (i = 2; i <= NF; i++) print "out " $1 " " $i }'
}

for mix in "$work"/*.mix; do
    file=$(basename "$mix")
    for card in register dsp; do
        (cd "$work" && MIXLOAD_CARD=$card MIXLOAD_TRACE=trace "$mixload" "$file" >/dev/null)
        grep '^out ' "$work/trace" >"$work/expected"
        (cd "$work" && "$mixcheck" --route "$card" "$file" >"$work/out" 2>"$work/stderr")
        shown_bytes <"$work/out" >"$work/shown"
        counted=$(printf '%d warnings, %d errors' "$(grep -c '^[^ ]*: warning: ' "$work/out")" \
            "$(grep -c '^[^ ]*: error: ' "$work/out")")
        summary=$(tail -n 1 "$work/out" | grep -o '[0-9]* warnings\{0,1\}, [0-9]* errors\{0,1\}' |
            sed 's/warning,/warnings,/; s/error$/errors/')
        if [ "$counted" != "$summary" ]; then
            fail "counts $file $card: the lines give $counted, the summary $summary"
        fi
        if [ ! -s "$work/expected" ]; then
            fail "bytes $file $card: build/mixload traced no port write"
        elif [ -s "$work/stderr" ]; then
            cat "$work/stderr"
            fail "bytes $file $card: mixcheck wrote to stderr"
        elif ! diff -u "$work/expected" "$work/shown"; then
            fail "bytes $file $card: mixcheck's bytes differ from build/mixload's trace"
        fi
    done
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all mixcheck tests passed"
