#!/bin/sh
# mixcheck's tests.
#  0. The trap table: traps/MXnnn.mix for every code of the table (as
#     --explain knows them), each giving that code; its default output on
#     both routes, then its exit status, must equal traps/MXnnn.txt.
#  1. Golden runs: each case's stdout and stderr, then its exit status, must
#     equal golden/CASE.txt exactly.
#  2. --fix: each fix/CASE.mix, fixed in a folder of its own, must print
#     fix/CASE.txt exactly and leave fix/CASE.fixed (or, for a file it
#     refuses, the file as it was), with its permissions and no stray file.
#     A fixed file must then be clean on the register-port route, and
#     build/mixload on the register card must send the bytes it promises.
#     A file that cannot be written must stay as it was and give 73.
#  3. Byte lists: for every mix file here, on each route, the bytes that
#     mixcheck's lines show, in order, must equal the "out" lines of
#     build/mixload's port trace on the matching simulated card; and the
#     route's summary must count its warning: and error: lines as printed.
# Usage: run.sh MIXCHECK MIXLOAD TESTS_DIR EXAMPLES_DIR VERSION
# With UPDATE=1 the golden files are rewritten instead of compared.
set -u
mixcheck=$1
mixload=$2
tests=$3
examples=$4
version=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$tests"/fixtures/* "$examples"/*.mix "$tests"/traps/*.mix "$work"/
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

# 0. The trap table. A trap whose point is the file's name (traps/MXnnn.name)
# is checked under that name.
code=101
while "$mixcheck" --explain "MX$code" >/dev/null 2>&1; do
    if [ ! -f "$tests/traps/MX$code.mix" ]; then
        fail "trap MX$code: no fixture"
    else
        name=MX$code.mix
        [ ! -f "$tests/traps/MX$code.name" ] || name=$(cat "$tests/traps/MX$code.name")
        cp "$tests/traps/MX$code.mix" "$work/$name"
        (cd "$work" && "$mixcheck" "$name" >"MX$code.actual" 2>&1
         echo "exit $?" >>"MX$code.actual")
        if [ "${UPDATE:-}" = 1 ]; then
            cp "$work/MX$code.actual" "$tests/traps/MX$code.txt"
        elif ! diff -u "$tests/traps/MX$code.txt" "$work/MX$code.actual"; then
            fail "trap MX$code"
        fi
        grep -q "^$name\(:[0-9]*:[0-9]*\)\{0,1\}: [a-z]*: .*\[MX$code\]\$" \
            "$work/MX$code.actual" || fail "trap MX$code: the fixture does not give its code"
        [ "$name" = "MX$code.mix" ] || rm "$work/$name"
    fi
    code=$((code + 1))
done
[ "$code" -gt 101 ] || fail "--explain knows no code"

# Every explanation fits an 80-column screen (79 columns, as a DOS screen
# wraps an 80th) and shows a before and an after.
code=101
while "$mixcheck" --explain "MX$code" >"$work/explain.txt" 2>&1; do
    awk -v code="MX$code" 'length($0) > 79 { print code ": a line of " length($0) " columns"; bad = 1 }
        END { exit bad }' "$work/explain.txt" || fail "explain MX$code: too wide"
    grep -q '^  before: ' "$work/explain.txt" && grep -q '^  after: ' "$work/explain.txt" ||
        fail "explain MX$code: no before and after"
    code=$((code + 1))
done

golden stereo           stereo.mix
golden stereo_verbose   --verbose stereo.mix
golden stereo_register  --route register stereo.mix
golden mono             mono.mix
golden sterio           STERIO.MIX
golden sterio_register  --route register STERIO.MIX
golden masters_only     masters_only.mix
golden mono_carry       --verbose mono_carry.mix
golden dsp_layout       dsp_layout.mix
golden eof_guard        eof_guard.mix
golden ends_early       ends_early.mix
golden by_place         --route dsp by_place.mix
golden quiet            --quiet mono_carry.mix
golden unreadable       masters_only.mix missing.mix
golden bad_option       --route sideways stereo.mix
golden levels_stereo    --levels stereo.mix
golden levels_mono      --levels mono.mix
golden levels_quiet     --levels --quiet ends_early.mix masters_only.mix
# --explain prints the table's line and the explanation, its counts filled in;
# with no code, the list of codes.
golden explain          --explain mx108
golden explain_list     --explain
golden explain_unknown  --explain MX999
golden explain_extra    --explain MX105 extra
# The layout for a card without the chip: clean with --route dsp; with
# --route dsp the chip's layout is a warning, under both a remark.
golden dsp_layout_dsp   --route dsp dsp_layout.mix
golden stereo_dsp       --route dsp stereo.mix
# A name a typo away from the one expected gets it as a fix-it.
golden fix_it           FLM.mix
# An ignored code is neither printed nor counted, nor in the exit status:
# on the DSP route by_place.mix gives MX103, MX106 and MX107, so without
# MX107 it still warns and without all three it is clean; an ignored
# remark is not printed either.
golden ignore           --route dsp --ignore MX107 by_place.mix
golden ignore_all       --route dsp --ignore=MX103,MX106,MX107 by_place.mix
golden ignore_remark    --ignore MX120 stereo.mix
golden ignore_unknown   --ignore MX103,MX1 stereo.mix

# Standard input, read once: a pipe, and a FIFO, which opening twice would
# hang on.
(cd "$work" && cat stereo.mix | "$mixcheck" --route register - >stdin.actual 2>&1
 echo "exit $?" >>stdin.actual)
if ! printf '%s\n' "-: register-port route: 14 bytes sent (probe included), 0 echo lines, 0 warnings, 0 errors, 0 remarks" \
        "exit 0" | diff -u - "$work/stdin.actual"; then
    fail "standard input from a pipe"
fi
mkfifo "$work/fifo"
# The writer gives up after a while, should the checker never open the FIFO.
timeout 10 sh -c 'cat "$1" >"$2"' sh "$work/stereo.mix" "$work/fifo" &
(cd "$work" && timeout 10 "$mixcheck" --route register --quiet fifo >fifo.actual 2>&1
 echo "exit $?" >>fifo.actual)
if ! printf '%s\n' "fifo: warning: MIXLOAD opens another file for this name [MX113]" "exit 1" |
        diff -u - "$work/fifo.actual"; then
    fail "a FIFO"
fi
wait
rm "$work/fifo"

# A file larger than the checker takes is refused whole, with its own status.
head -c 16385 /dev/zero | tr '\0' ' ' >"$work/large.mix"
(cd "$work" && "$mixcheck" large.mix >large.out 2>large.err; echo "exit $?" >>large.out)
if ! printf '%s\n' "large.mix: not checked" "exit 65" | diff -u - "$work/large.out" ||
        ! grep -q "^large.mix: error: the file is larger than 16384 bytes" "$work/large.err"; then
    fail "a file too large"
fi
rm "$work/large.mix"

# --version is printed with the C library's printf, which mixcheck's own
# code calls as any program does: only the routes' objects are built with
# their printf taken by the capture, so this line must reach stdout.
(cd "$work" && "$mixcheck" --version >version.actual 2>&1; echo "exit $?" >>version.actual)
if ! printf 'mixcheck %s\nexit 0\n' "$version" | diff -u - "$work/version.actual"; then
    fail "version"
fi

# fix_case CASE: see 2. above.
fix_case() {
    name=$1
    dir="$work/fix/$name"
    mkdir -p "$dir"
    cp "$tests/fix/$name.mix" "$dir/"
    chmod 640 "$dir/$name.mix"
    (cd "$dir" && "$mixcheck" --fix "$name.mix" >"../$name.actual" 2>&1
     echo "exit $?" >>"../$name.actual")
    expected_file="$tests/fix/$name.fixed"
    [ -f "$expected_file" ] || expected_file="$tests/fix/$name.mix"
    if [ "${UPDATE:-}" = 1 ]; then
        cp "$work/fix/$name.actual" "$tests/fix/$name.txt"
        cmp -s "$dir/$name.mix" "$tests/fix/$name.mix" || cp "$dir/$name.mix" "$tests/fix/$name.fixed"
        return
    fi
    if ! diff -u "$tests/fix/$name.txt" "$work/fix/$name.actual"; then
        fail "fix $name: output"
    fi
    if ! diff -u "$expected_file" "$dir/$name.mix"; then
        fail "fix $name: result file"
    fi
    if [ "$(stat -c %a "$dir/$name.mix")" != 640 ]; then
        fail "fix $name: permissions not kept"
    fi
    if [ "$(ls -A "$dir")" != "$name.mix" ]; then
        fail "fix $name: files left in the folder: $(ls -A "$dir" | tr '\n' ' ')"
    fi
    if [ -f "$tests/fix/$name.fixed" ]; then
        cp "$dir/$name.mix" "$work/fixed_$name.mix"
        if ! (cd "$work" && "$mixcheck" --route register --quiet "fixed_$name.mix"); then
            fail "fix $name: the fixed file is not clean on the register-port route"
        fi
    fi
}

mkdir "$work/fix"
for case in case_crlf layout order clamp final_line_end end_mark split_value bom comments \
            mono_short refuse_name refuse_header refuse_mode refuse_extra refuse_wrap \
            refuse_unit refuse_mono; do
    fix_case "$case"
done

# A file that cannot be written: the file size limit stops the temporary
# file's first byte, for root too (SIGXFSZ ignored, so write fails with
# EFBIG). The output goes through a pipe, which the limit does not reach.
mkdir "$work/fix/unwritable"
cp "$tests/fix/order.mix" "$work/fix/unwritable/"
(cd "$work/fix/unwritable" && (trap '' XFSZ; ulimit -f 0; "$mixcheck" --fix order.mix 2>&1
  echo "exit $?") | cat >../unwritable.actual)
if ! printf '%s\n' "order.mix: error: cannot write the file, left as it was: File too large" \
        "exit 73" | diff -u - "$work/fix/unwritable.actual"; then
    fail "fix unwritable: output"
fi
if ! cmp "$tests/fix/order.mix" "$work/fix/unwritable/order.mix" ||
        [ "$(ls -A "$work/fix/unwritable")" != order.mix ]; then
    fail "fix unwritable: the folder changed"
fi

# A file the user may not write is refused even in a writable folder (as
# root too: it has no write permission at all), and stays as it was.
mkdir "$work/fix/readonly"
cp "$tests/fix/order.mix" "$work/fix/readonly/"
chmod 444 "$work/fix/readonly/order.mix"
(cd "$work/fix/readonly" && "$mixcheck" --fix order.mix >../readonly.actual 2>&1
 echo "exit $?" >>../readonly.actual)
if ! printf '%s\n' "order.mix: error: cannot write the file, left as it was: Permission denied" \
        "exit 73" | diff -u - "$work/fix/readonly.actual"; then
    fail "fix readonly: output"
fi
if ! cmp "$tests/fix/order.mix" "$work/fix/readonly/order.mix" ||
        [ "$(ls -A "$work/fix/readonly")" != order.mix ]; then
    fail "fix readonly: the folder changed"
fi

# Through a symbolic link, the file it names is rewritten and the link stays.
mkdir -p "$work/fix/link/real"
cp "$tests/fix/order.mix" "$work/fix/link/real/"
ln -s real/order.mix "$work/fix/link/order.mix"
(cd "$work/fix/link" && "$mixcheck" --fix order.mix >/dev/null)
if [ ! -L "$work/fix/link/order.mix" ] ||
        ! cmp "$tests/fix/order.fixed" "$work/fix/link/real/order.mix"; then
    fail "fix link: the link or the file it names is wrong"
fi

# The bracketed byte lists of mixcheck's lines, [22c: 43 81 41], as trace lines.
shown_bytes() {
    grep -o '\[[0-9a-f]\{3\}:\( [0-9a-f]\{2\}\)*\]' |
        tr -d '[]:' |
        awk '{ for (i = 2; i <= NF; i++) print "out " $1 " " $i }'
}

for mix in "$work"/*.mix "$work"/*.MIX; do
    file=$(basename "$mix")
    [ "$file" != as_run.mix ] || continue
    for card in register dsp; do
        # build/mixload adds .mix to a name without it in small letters.
        cp "$mix" "$work/as_run.mix"
        (cd "$work" && MIXLOAD_CARD=$card MIXLOAD_TRACE=trace "$mixload" as_run.mix >/dev/null)
        grep '^out ' "$work/trace" >"$work/expected"
        (cd "$work" && "$mixcheck" --route "$card" --verbose "$file" >"$work/verbose" \
            2>"$work/stderr")
        (cd "$work" && "$mixcheck" --route "$card" "$file" >"$work/out" 2>>"$work/stderr")
        shown_bytes <"$work/verbose" >"$work/shown"
        counted=$(printf '%d warnings, %d errors, %d remarks' \
            "$(grep -c '^[^ ]*: warning: .* \[MX[0-9]*\]$' "$work/out")" \
            "$(grep -c '^[^ ]*: error: .* \[MX[0-9]*\]$' "$work/out")" \
            "$(grep -c '^[^ ]*: remark: .* \[MX[0-9]*\]$' "$work/out")")
        summary=$(grep ' sent (probe included), ' "$work/out" | tail -n 1 |
            grep -o '[0-9]* warnings\{0,1\}, [0-9]* errors\{0,1\}, [0-9]* remarks\{0,1\}' |
            sed 's/warning,/warnings,/; s/error,/errors,/; s/remark$/remarks/')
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
