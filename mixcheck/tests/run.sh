#!/bin/sh
# mixcheck's tests.
#  0. The trap table: traps/MXnnn.mix for every code of the table (as
#     --explain knows them), each giving that code; traps/MXnnn.txt, a case
#     (below), checks the lines of that code and the closing lines.
#  1. Golden runs: each golden/CASE.txt is a case (below) on the fixtures
#     or the examples. Those that show an output's layout check it whole:
#     each example by default, on one route, with --verbose and with
#     --levels, a warning, an error, --explain and bad command lines. The
#     others check the lines that make their point, which their comment
#     tells.
#  2. --fix: each fix/CASE.mix, fixed in a folder of its own by the command
#     of fix/CASE.txt, must print what that case says and leave
#     fix/CASE.fixed (or, for a file it refuses, the file as it was), with
#     its permissions and no stray file. A fixed file must then be clean on
#     the register-port route, and build/mixload on the register card must
#     send the bytes it promises. A file that cannot be written must stay
#     as it was and give 73.
#  3. Byte lists: for every mix file here, on each route, the bytes that
#     mixcheck's lines show, in order, must equal the "out" lines of
#     build/mixload's port trace on the matching simulated card (for the
#     SB16 mixer route, MIXLOAD /16 on the sb16 card, the traps left out); and the
#     route's summary must count its warning: and error: lines as printed,
#     with those a coded note says are past the caps.
#
# A case file carries its command and what the output must hold, as an
# LLVM lit test does. It opens with lines beginning with "#", the first
# one its command:
#   # RUN: mixcheck ARGS...  the command, run in the folder of the mix files
#                            (for --fix, a folder of the case's own); ARGS
#                            are split at blanks, with no quoting;
#   # CHECK: whole           the rest of the file is the whole of stdout and
#                            stderr, then "exit STATUS", byte for byte;
#   # CHECK: groups          the rest of the file is groups of lines, a blank
#                            line between two: each group must be consecutive
#                            lines of the output, each group after the one
#                            before it, other lines between them allowed,
#                            and the last group must end the output (so it
#                            ends in "exit STATUS"); a group holds no blank
#                            line, as mixcheck prints none but in --explain;
#   # CHECK-NOT: TEXT        no line of the output holds TEXT;
#   # anything else          a comment.
# In a trap, each group is one diagnostic with its source line, underline,
# fix-it and notes, or, last, the summaries, the closing line and the exit
# status. A trap checks the diagnostics of its own code (and those whose
# notes name it), and a diagnostic of another code only where no other case
# holds its lines. A golden that is not whole checks its point in the same
# way, keeps a group that holds a line no other case holds, and names in
# CHECK-NOT lines what its point says is absent.
# Usage: run.sh MIXCHECK MIXLOAD TESTS_DIR EXAMPLES_DIR VERSION
# With UPDATE=1 each case's expected lines are rewritten from its run: the
# whole rest of a "whole" case; in a "groups" case, each group is replaced
# by the output's block that begins as the group does (at a diagnostic: the
# next one with the same position, severity, route and code; at a summary:
# the next summary; at "exit N": the next exit line; at any other line: the
# next line equal to it) and holds as many diagnostics and summaries as the
# group, up to the next one or a closing line ("for more on a code", "exit
# N"); the last group runs to the end. A case with a group that has no such block is left as it was, and
# told, to be edited by hand. The comment and CHECK-NOT lines stay.
set -u
mixcheck=$1
mixload=$2
tests=$3
examples=$4
version=$5

. "$(dirname "$0")/../../tests/lib.sh"
make_work
cp "$tests"/fixtures/* "$examples"/*.mix "$tests"/traps/*.mix "$work"/

# run_case FILE DIR ACTUAL: runs the command of the case FILE in DIR, its
# stdout and stderr, then "exit STATUS", into ACTUAL, and checks them as
# FILE says (see the top); with UPDATE=1 rewrites FILE's expected lines
# from them instead. Prints what differs and returns 1 when they fail.
run_case() {
    rc_file=$1 rc_dir=$2 rc_actual=$3
    : >"$rc_actual"
    if ! head -n 1 "$rc_file" | grep -q '^# RUN: mixcheck\( .*\)\{0,1\}$'; then
        echo "$rc_file: the first line is not \"# RUN: mixcheck ARGS...\""
        return 1
    fi
    args=$(head -n 1 "$rc_file" | sed 's/^# RUN: mixcheck *//')
    header_lines=$(awk '!/^#/ { print NR - 1; body = 1; exit } END { if (!body) print NR }' \
        "$rc_file")
    head -n "$header_lines" "$rc_file" >"$work/case.header"
    tail -n +"$((header_lines + 1))" "$rc_file" >"$work/case.body"
    mode=$(sed -n 's/^# CHECK: //p' "$work/case.header")
    (cd "$rc_dir" && set -f && "$mixcheck" $args >"$rc_actual" 2>&1; echo "exit $?" >>"$rc_actual")
    case $mode in
    whole)
        if [ "${UPDATE:-}" = 1 ]; then
            cat "$work/case.header" "$rc_actual" >"$rc_file"
        else
            diff -u "$work/case.body" "$rc_actual"
        fi
        ;;
    groups)
        if [ "${UPDATE:-}" = 1 ]; then
            regroup "$work/case.body" "$rc_actual" >"$work/case.new" || return 1
            cat "$work/case.header" "$work/case.new" >"$rc_file"
            return 0
        fi
        check_groups "$work/case.body" "$rc_actual" "$header_lines" "$rc_file" || {
            echo "--- the output of $rc_file:"
            cat "$rc_actual"
            return 1
        }
        sed -n 's/^# CHECK-NOT: //p' "$work/case.header" >"$work/case.not"
        [ ! -s "$work/case.not" ] || ! grep -F -f "$work/case.not" "$rc_actual" || {
            echo "$rc_file: the output holds a CHECK-NOT text, in the line(s) above"
            return 1
        }
        ;;
    *)
        echo "$rc_file: no \"# CHECK: whole\" or \"# CHECK: groups\" line"
        return 1
        ;;
    esac
}

# check_groups BODY ACTUAL SKIP FILE: the groups of BODY, blank lines
# between them, are consecutive lines of ACTUAL in order, the last one
# ending it; BODY is FILE after its SKIP lines of header.
check_groups() {
    awk -v skip="$3" -v file="$4" '
    BEGIN { g = 0 }
    FNR == 1 { part++ }
    part == 1 {
        if ($0 == "") { if (n[g] > 0) g++; next }
        if (!n[g]) at[g] = FNR
        line[g, ++n[g]] = $0
        next
    }
    { out[++m] = $0 }
    END {
        if (!n[g]) g--
        if (g < 0) { print "no line to check"; exit 1 }
        p = 1
        for (k = 0; k <= g; k++) {
            from = k == g ? m - n[k] + 1 : p
            found = 0
            for (i = from; i >= p && i <= m - n[k] + 1 && !found; i++) {
                ok = 1
                for (j = 1; j <= n[k] && ok; j++) ok = out[i + j - 1] "" == line[k, j] ""
                if (ok) found = i
            }
            if (!found) {
                printf "%s:%d: this group is not %s:\n", file, at[k] + skip,
                    k == g ? "at the end of the output" : "in the output, after the one before"
                for (j = 1; j <= n[k]; j++) print "  " line[k, j]
                exit 1
            }
            p = found + n[k]
        }
    }' "$1" "$2"
}

# regroup BODY ACTUAL: BODY with each group replaced by the block of ACTUAL
# that begins as it does (see the top); fails when a group has none.
regroup() {
    awk '
    function key(s,    k) {
        if (s !~ /^[^ ]+: (warning|error|remark): .*\[MX[0-9]+\]$/) return ""
        match(s, /: (warning|error|remark): ((register-port|DSP-command) route: )?/)
        k = substr(s, 1, RSTART + RLENGTH - 1)
        match(s, /\[MX[0-9]+\]$/)
        return k substr(s, RSTART)
    }
    function summary(s) { return s ~ /^[^ ]+: (register-port|DSP-command) route: [0-9]+ bytes? sent/ }
    function head(s) { return key(s) != "" || summary(s) }
    function status(s) { return s ~ /^exit [0-9]+$/ }
    function ends(s) { return head(s) || s ~ /^for more on a code, / || status(s) }
    function begins(s, first) {
        if (key(first) != "") return key(s) == key(first)
        if (summary(first)) return summary(s)
        return status(first) ? status(s) : s == first
    }
    BEGIN { g = 0 }
    FNR == 1 { part++ }
    part == 1 {
        if ($0 == "") { if (n[g] > 0) g++; next }
        line[g, ++n[g]] = $0
        if (head($0)) heads[g]++
        next
    }
    { out[++m] = $0 }
    END {
        if (!n[g]) g--
        p = 1
        for (k = 0; k <= g; k++) {
            for (i = p; i <= m && !begins(out[i], line[k, 1]); i++)
                ;
            if (i > m) {
                print "UPDATE: no block of the output begins as this group does; edit it by hand: " line[k, 1] > "/dev/stderr"
                exit 1
            }
            if (k > 0) print ""
            seen = 0
            do {
                if (head(out[i])) seen++
                print out[i++]
            } while (i <= m && (k == g || !ends(out[i]) || (head(out[i]) && seen < heads[k])))
            p = i
        }
    }' "$1" "$2"
}

# 0. The trap table. A trap whose point is the file's name (traps/MXnnn.name)
# is checked under that name.
code=101
while "$mixcheck" --explain "MX$code" >/dev/null 2>&1; do
    if [ ! -f "$tests/traps/MX$code.mix" ] || [ ! -f "$tests/traps/MX$code.txt" ]; then
        fail "trap MX$code: no fixture or no case"
    else
        name=MX$code.mix
        [ ! -f "$tests/traps/MX$code.name" ] || name=$(cat "$tests/traps/MX$code.name")
        cp "$tests/traps/MX$code.mix" "$work/$name"
        # Each trap is its fixture's default output on both routes.
        [ "$(head -n 1 "$tests/traps/MX$code.txt")" = "# RUN: mixcheck $name" ] ||
            fail "trap MX$code: the case does not run mixcheck $name"
        run_case "$tests/traps/MX$code.txt" "$work" "$work/MX$code.actual" || fail "trap MX$code"
        grep -q "^$name\(:[0-9]*:[0-9]*\)\{0,1\}: [a-z]*: .*\[MX$code\]\$" \
            "$work/MX$code.actual" || fail "trap MX$code: the fixture does not give its code"
        [ "$name" = "MX$code.mix" ] || rm "$work/$name"
    fi
    code=$((code + 1))
done
[ "$code" -gt 101 ] || fail "--explain knows no code"
for case_file in "$tests"/traps/*.txt; do
    trap_code=$(basename "$case_file" .txt)
    "$mixcheck" --explain "$trap_code" >/dev/null 2>&1 || fail "trap $trap_code: not a code of the table"
done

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

# 1. The goldens.
for case_file in "$tests"/golden/*.txt; do
    name=$(basename "$case_file" .txt)
    run_case "$case_file" "$work" "$work/$name.actual" || fail "golden $name"
done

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

# The name MIXLOAD takes (app/mix_name.cpp), in a folder of its own: each
# command, then its whole output (stdout and stderr) and status, "|"
# between two lines. setup checks setup.mix, though a file named setup is
# there too, and its first line names setup.mix; --fix takes the rule as
# well; a missing setup.mix-like name is told under the name MIXLOAD
# tries; ONLY.CFG, with no ONLY.CFG.mix, is checked itself, with MX113; a
# name that holds ".mix" in a folder's name is opened as it is, so no
# MX113 (the whole name counts, not the file's own); a folder that the
# rule names is not a file to read; a wildcard the shell left as it was
# gets no ".mix".
names=$work/names
mkdir -p "$names/my.mix" "$names/adir.mix"
cp "$work/stereo.mix" "$names/setup.mix"
cp "$work/stereo.mix" "$names/ONLY.CFG"
cp "$work/stereo.mix" "$names/my.mix/setup"
sed '1s/^stereo/sterio/' "$work/stereo.mix" >"$names/setup"
cp "$names/setup" "$names/sterio.mix"
{ echo '; my levels'; cat "$work/stereo.mix"; } >"$names/comment.mix"
summary="register-port route: 14 bytes sent (probe included), 0 echo lines"
while IFS=' ' read -r args; do
    IFS= read -r expected
    (cd "$names" && set -f && "$mixcheck" $args >../names.actual 2>&1; echo "exit $?" >>../names.actual)
    printf '%s\n' "$expected" | tr '|' '\n' >"$work/names.expected"
    diff -u "$work/names.expected" "$work/names.actual" || fail "names: mixcheck $args"
done <<EOF_NAMES
--route register setup
setup.mix: the file that MIXLOAD setup opens|setup.mix: $summary, 0 warnings, 0 errors, 0 remarks|exit 0
--quiet --route register setup nosuch
nosuch.mix: error: cannot read the file: No such file or directory|exit 66
nosuch
nosuch.mix: the file that MIXLOAD nosuch opens|nosuch.mix: error: cannot read the file: No such file or directory|nosuch.mix: not checked|exit 66
--fix comment
comment.mix: the file that MIXLOAD comment opens|comment.mix:1:1: fixed: the comment dropped: mix files have none|comment.mix: rewritten with 1 fix|exit 0
--fix --quiet sterio
sterio.mix:1:1: error: sterio: first header word is not "stereo" [MX101]|exit 2
--route register --quiet ONLY.CFG
ONLY.CFG: warning: MIXLOAD opens another file for this name [MX113]|exit 1
--route register my.mix/setup
my.mix/setup: $summary, 0 warnings, 0 errors, 0 remarks|exit 0
adir
adir.mix: the file that MIXLOAD adir opens|adir.mix: error: cannot read the file: Is a directory|adir.mix: not checked|exit 66
--quiet set?p
set?p: error: cannot read the file: No such file or directory|exit 66
EOF_NAMES
cmp -s "$names/sterio.mix" "$names/setup" || fail "names: the refused --fix changed sterio.mix"
[ "$(head -n 1 "$names/comment.mix")" = "" ] || fail "names: --fix comment did not mend comment.mix"

# DSP.MIX gives a card without the chip the bytes that STEREO.MIX gives it,
# but each entry is read where it stands: 14 echo lines, each name once,
# where STEREO.MIX's right master is read past the end of the file and
# echoes MASTERR twice. On the register card it stops at CH12.
for example in dsp stereo; do
    (cd "$work" && MIXLOAD_CARD=dsp MIXLOAD_TRACE="$work/$example.trace" "$mixload" $example \
        >"$work/$example.echo")
done
cmp -s "$work/dsp.trace" "$work/stereo.trace" ||
    fail "dsp.mix: build/mixload's trace on the DSP card is not stereo.mix's"
[ "$(wc -l <"$work/dsp.echo")" -eq 14 ] && [ -z "$(cut -d' ' -f1 "$work/dsp.echo" | sort | uniq -d)" ] ||
    fail "dsp.mix: the echo is not 14 lines with each name once"
[ "$(tail -n 2 "$work/stereo.echo" | uniq)" = "MASTERR 200" ] ||
    fail "stereo.mix: the echo does not end in MASTERR 200 twice"
(cd "$work" && MIXLOAD_CARD=register "$mixload" dsp >"$work/dsp.register"; echo "exit $?" >>"$work/dsp.register")
printf 'syntax error\nexit 2\n' | diff -u - "$work/dsp.register" || fail "dsp.mix on the register card"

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
    [ "$(head -n 1 "$tests/fix/$name.txt")" = "# RUN: mixcheck --fix $name.mix" ] ||
        fail "fix $name: the case does not run mixcheck --fix $name.mix"
    if ! run_case "$tests/fix/$name.txt" "$dir" "$work/fix/$name.actual"; then
        fail "fix $name: output"
    fi
    expected_file="$tests/fix/$name.fixed"
    [ -f "$expected_file" ] || expected_file="$tests/fix/$name.mix"
    if [ "${UPDATE:-}" = 1 ]; then
        cmp -s "$dir/$name.mix" "$tests/fix/$name.mix" || cp "$dir/$name.mix" "$tests/fix/$name.fixed"
        return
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
for case_file in "$tests"/fix/*.txt; do
    fix_case "$(basename "$case_file" .txt)"
done
for mix in "$tests"/fix/*.mix; do
    [ -f "${mix%.mix}.txt" ] || fail "fix $(basename "$mix" .mix): no case"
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

# At the size limit, on the sanitized build (dos_check_test has both front
# ends' rows): the file without its last line end, brought to 16383 bytes
# by blanks before its header, is fixed to 16384 bytes, the largest file
# the checker takes, and checks clean; at 16384 bytes its fixed text would
# be too large to check, so it stays as it was, with status 65.
mkdir "$work/fix/limit"
for size in 16383 16384; do
    blanks=$((size - $(wc -c <"$tests/fix/final_line_end.mix")))
    head -c "$blanks" /dev/zero | tr '\0' ' ' >"$work/fix/blanks"
    cat "$work/fix/blanks" "$tests/fix/final_line_end.mix" >"$work/fix/limit/L$size.mix"
    cp "$work/fix/limit/L$size.mix" "$work/fix/L$size.old"
    (cd "$work/fix/limit" && "$mixcheck" --fix "L$size.mix" >../limit.actual 2>&1
     echo "exit $?" >>../limit.actual)
    if [ "$size" = 16383 ]; then
        cat "$work/fix/blanks" "$tests/fix/final_line_end.fixed" >"$work/fix/L$size.expected"
        printf '%s\n' "L$size.mix:14:12: fixed: a line end added after the last entry" \
            "L$size.mix: rewritten with 1 fix" "exit 0" >"$work/fix/limit.expected"
        (cd "$work/fix/limit" && "$mixcheck" --route register --quiet "L$size.mix") ||
            fail "fix limit $size: the fixed file does not check clean"
    else
        cp "$work/fix/L$size.old" "$work/fix/L$size.expected"
        printf '%s\n' "L$size.mix: error: the fixed file would be larger than 16384 bytes, too large for a mix file; left as it was" \
            "exit 65" >"$work/fix/limit.expected"
    fi
    diff -u "$work/fix/limit.expected" "$work/fix/limit.actual" || fail "fix limit $size: output"
    cmp "$work/fix/L$size.expected" "$work/fix/limit/L$size.mix" || fail "fix limit $size: result file"
    [ "$(ls -A "$work/fix/limit")" = "L$size.mix" ] ||
        fail "fix limit $size: files left in the folder: $(ls -A "$work/fix/limit" | tr '\n' ' ')"
    rm "$work/fix/limit/L$size.mix"
done

# The bracketed byte lists of mixcheck's lines, [22c: 43 81 41], as trace lines.
shown_bytes() {
    grep -o '\[[0-9a-f]\{3\}:\( [0-9a-f]\{2\}\)*\]' |
        tr -d '[]:' |
        awk '{ for (i = 2; i <= NF; i++) print "out " $1 " " $i }'
}

for mix in "$work"/*.mix "$work"/*.MIX; do
    file=$(basename "$mix")
    [ "$file" != as_run.mix ] || continue
    for card in register dsp sb16; do
        # build/mixload adds .mix to a name without it in small letters;
        # the SB16 mixer route is MIXLOAD /16 on the sb16 card, whose
        # walks are the register-port route's: the traps' files, each one
        # trap of the reader or the walks, add nothing there but time.
        option=
        if [ "$card" = sb16 ]; then
            case $file in MX[0-9]*) continue ;; esac
            option=/16
        fi
        cp "$mix" "$work/as_run.mix"
        (cd "$work" && MIXLOAD_CARD=$card MIXLOAD_TRACE=trace "$mixload" $option as_run.mix >/dev/null)
        grep '^out ' "$work/trace" >"$work/expected"
        (cd "$work" && "$mixcheck" --route "$card" --verbose "$file" >"$work/verbose" \
            2>"$work/stderr")
        (cd "$work" && "$mixcheck" --route "$card" "$file" >"$work/out" 2>>"$work/stderr")
        shown_bytes <"$work/verbose" >"$work/shown"
        # Past the caps a finding is counted, not shown: a coded note says
        # how many, of a code whose severity --explain gives.
        past=$(sed -n 's/^[^ ]*: note: \([A-Za-z -]*route: \)\{0,1\}\([0-9]*\) more diagnostics\{0,1\} \[\(MX[0-9]*\)\] past what mixcheck keeps of one file.*/\2 \3/p' \
            "$work/out" | while read -r n past_code; do
                echo "$n $("$mixcheck" --explain "$past_code" | sed -n '1s/^MX[0-9]* (\([a-z]*\)).*/\1/p')"
            done)
        not_shown() { echo "$past" | awk -v s="$1" '$2 == s { n += $1 } END { print n + 0 }'; }
        counted=$(printf '%d warnings, %d errors, %d remarks' \
            "$(($(grep -c '^[^ ]*: warning: .* \[MX[0-9]*\]$' "$work/out") + $(not_shown warning)))" \
            "$(($(grep -c '^[^ ]*: error: .* \[MX[0-9]*\]$' "$work/out") + $(not_shown error)))" \
            "$(($(grep -c '^[^ ]*: remark: .* \[MX[0-9]*\]$' "$work/out") + $(not_shown remark)))")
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
