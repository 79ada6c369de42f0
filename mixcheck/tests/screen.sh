#!/bin/sh
# MIXCHECK.EXE's screen, as build/mixcheck gives it with MIXCHECK_DOS=1
# (MIXCHECK.EXE itself is held to that by differential.mixcheck_dos and
# fuzz.mixcheck_dos).
#  1. Each case of screen/*.txt, whole: its "# RUN: mixcheck ARGS" run in
#     a folder of the fixtures, examples and traps, its stdout and stderr,
#     then "exit STATUS" (run.sh's "# CHECK: whole"; UPDATE=1 rewrites
#     them).
#  2. MIXCHECK STERIO.MIX and MIXCHECK /? each fit the 23 lines between the
#     command and the next prompt.
#  3. Over every mix file of the tests and the examples, with --verbose
#     --levels (a screen of every line there is): no line is wider than 79 columns; each
#     diagnostic's first line and each note, their wrapped lines joined
#     again at one blank, is one the Linux text prints (less its route,
#     with ERRORLEVEL for "status"), so that no word was broken; the last
#     line is the file's verdict, on one line for an 8.3 name.
# Usage: screen.sh MIXCHECK_SANITIZED MIXCHECK TESTS_DIR EXAMPLES_DIR
set -u
sanitized=$1
plain=$2
tests=$3
examples=$4

. "$(dirname "$0")/../../tests/lib.sh"
make_work
mkdir "$work/files"
cp "$tests"/fixtures/* "$examples"/*.mix "$tests"/traps/*.mix "$tests"/screen/*.MIX "$work/files/"

for case in "$tests"/screen/*.txt; do
    args=$(head -n 1 "$case" | sed -n 's/^# RUN: mixcheck *//p')
    header_lines=$(awk '!/^#/ { print NR - 1; body = 1; exit } END { if (!body) print NR }' "$case")
    (cd "$work/files" && set -f && MIXCHECK_DOS=1 "$sanitized" $args >"$work/actual" 2>&1
     echo "exit $?" >>"$work/actual")
    if [ "${UPDATE:-}" = 1 ]; then
        head -n "$header_lines" "$case" >"$work/header"
        cat "$work/header" "$work/actual" >"$case"
        continue
    fi
    tail -n +"$((header_lines + 1))" "$case" >"$work/expected"
    diff -u "$work/expected" "$work/actual" || fail "$case: the screen differs"
done

# lines_of ARGS...: the lines the command prints, its status left out.
lines_of() {
    (cd "$work/files" && MIXCHECK_DOS=1 "$sanitized" "$@" 2>&1) | wc -l
}
for command in "STERIO.MIX" "/?"; do
    n=$(lines_of $command)
    [ "$n" -le 23 ] || fail "MIXCHECK $command: $n lines, more than the 23 a screen leaves"
done

# joined FILE: the screen with each wrapped line back on the one before it.
# A wrapped line is indented and is neither a source line nor an underline.
joined() {
    awk '
    /^    [^ ]/ && !/^ *[0-9]+ \| / && !/^ *\| / && n { last = last " " substr($0, 5); next }
    { if (n) print last; last = $0; n = 1 }
    END { if (n) print last }' "$1"
}

# The wider files of the fixtures: each --fix input too.
cp "$tests"/fix/*.mix "$work/files/"
checked=0
for file in "$work"/files/*.mix "$work"/files/*.MIX; do
    name=$(basename "$file")
    # --verbose --levels shows every line the default does, and more.
    for options in "--verbose --levels"; do
        (cd "$work/files" && MIXCHECK_DOS=1 "$plain" $options "$name" >"$work/dos" 2>&1)
        (cd "$work/files" && "$plain" $options "$name" >"$work/linux" 2>&1)
        what="MIXCHECK $options $name"
        awk -v what="$what" 'length($0) > 79 { print what ": line " NR " has " length($0) \
            " columns: " $0; bad = 1 } END { exit bad }' "$work/dos" || fail "$what: too wide"
        joined "$work/dos" >"$work/joined"
        # The first lines and notes on Linux, in the screen's words.
        sed -e 's/: \(warning\|error\|remark\): \(register-port\|DSP-command\) route: /: \1: /' \
            -e 's/^[^ ]*: note: /  note: /' -e 's/^\([^ ].*\): note: /  note: /' \
            -e 's/\bexit status\b/ERRORLEVEL/g' -e 's/\bstatus\b/ERRORLEVEL/g' \
            "$work/linux" | sort -u >"$work/linux_lines"
        grep -E ': (warning|error|remark): |^  note: ' "$work/joined" | sort -u >"$work/dos_lines"
        comm -23 "$work/dos_lines" "$work/linux_lines" >"$work/extra"
        [ ! -s "$work/extra" ] || {
            fail "$what: lines the Linux text does not hold (a word broken, or a text changed):"
            cat "$work/extra" >&2
        }
        last=$(tail -n 1 "$work/joined")
        # A name DOS can give (8.3, 12 characters at most) keeps it on one line.
        [ ${#name} -gt 12 ] || [ "$last" = "$(tail -n 1 "$work/dos")" ] ||
            fail "$what: the verdict is wrapped: $last"
        case $last in
        "$name: register-port route: "*"; DSP-command route: "*) ;;
        *) fail "$what: the last line is not the verdict: $last" ;;
        esac
        checked=$((checked + 1))
    done
done
echo "$checked runs over the corpus checked"
[ "$failures" -eq 0 ] || exit 1
