#!/bin/sh
# The README samples must run as written.
#   readme_sample.sh README.md golden_test GOLDEN_TEST_OPTIONS...
# The sample case in tests/golden/README.md must be a case that passes:
# it is cut out of the README and run like any golden case.
#   readme_sample.sh --runs README.md SOURCE_DIR BUILD_DIR
# Each block of the top README that opens with a "$ " line is a session
# from the repository's root: in a folder that holds the root's examples/
# and the build as build/, its "$ " lines run in turn, and what they print
# (stdout and stderr) must be the block's other lines.
set -eu
. "$(dirname "$0")/lib.sh"
make_work
if [ "$1" = --runs ]; then
    readme=$2 source=$3 build=$4
    root=$work/root
    mkdir "$root"
    cp -R "$source/examples" "$root/examples"
    ln -s "$build" "$root/build"
    # The blocks, each to a file of its own: block.N.
    awk -v dir="$work" '
        /^```/ { if (inside) { inside = 0; close(out) } else { inside = 1; first = 1 }; next }
        inside && first { first = 0; if ($0 !~ /^\$ /) { inside = 0; next }; out = dir "/block." ++n }
        inside { print > out }' "$readme"
    blocks=0
    for block in "$work"/block.*; do
        [ -f "$block" ] || continue
        blocks=$((blocks + 1))
        grep -v '^\$ ' "$block" >"$work/expected" || true
        : >"$work/got"
        sed -n 's/^\$ //p' "$block" >"$work/commands"
        while IFS= read -r command; do
            (cd "$root" && sh -c "$command") >>"$work/got" 2>&1 </dev/null || true
        done <"$work/commands"
        cmp -s "$work/expected" "$work/got" ||
            fail "the session of $(head -n 1 "$work/commands") does not print what $readme shows:
$(diff "$work/expected" "$work/got")"
    done
    [ $blocks -gt 0 ] || fail_now "no session in $readme"
    [ $failures -eq 0 ] || exit 1
    echo "$readme: $blocks session(s) print what it shows"
    exit 0
fi
readme=$1
shift
awk '/^```/ { if (inside) exit; inside = 1; next } inside' "$readme" >"$work/sample.case"
grep -q '^--- trace' "$work/sample.case" || { echo "no sample case in $readme"; exit 1; }
"$@" --cases="$work"
