#!/bin/sh
# MIXCHECK.EXE's screen in DOSBox, read from the text screen itself: after
# CLS, MIXCHECK STERIO.MIX (STEREO.MIX with the typo "sterio on"), then
# MIXCHECK /?, each followed by SCRDUMP (scrdump.s), which writes the
# screen's 80 by 25 cells at B800h to a file. Each screen's rows must be
# build/mixcheck's lines with MIXCHECK_DOS=1, one row each (no line wraps
# on the screen), with every row after them blank, and take 23 rows at
# most: the command line and the next prompt share the 25.
#
# usage: screen.sh DOSBOX MIXCHECK.EXE HOST_MIXCHECK EXAMPLES_DIR

set -u
. "$(dirname "$0")/../lib.sh"
dosbox=$1 exe=$2 host=$3 examples=$4

make_work
drive=$work/c
mkdir -p "$drive/SOUND" "$work/host"
assemble_com "$(dirname "$0")/scrdump.s" "$drive/SOUND/SCRDUMP.COM" ||
    fail_now "cannot assemble scrdump.s"
cp "$exe" "$drive/SOUND/MIXCHECK.EXE" || fail_now "no $exe"
sed '1s/^stereo on/sterio on/; s/$/\r/' "$examples/stereo.mix" >"$drive/SOUND/STERIO.MIX" ||
    fail_now "no stereo.mix"
cp "$drive/SOUND/STERIO.MIX" "$work/host/STERIO.MIX"

# COMMANDS: the arguments of each run, one a line.
COMMANDS='STERIO.MIX
/?'
{
    printf '@echo off\r\nC:\r\ncd \\SOUND\r\n'
    i=0
    printf '%s\n' "$COMMANDS" | while read -r args; do
        i=$((i + 1))
        printf 'cls\r\nMIXCHECK %s\r\nSCRDUMP\r\nren SCREEN.BIN SCREEN%d.BIN\r\n' "$args" "$i"
    done
    printf 'exit\r\n'
} >"$drive/TEST.BAT"
run_dosbox "$dosbox" "$work" "$drive/TEST.BAT" || exit 1

count=$(printf '%s\n' "$COMMANDS" | wc -l)
i=0
while [ "$i" -lt "$count" ]; do
    i=$((i + 1))
    args=$(printf '%s\n' "$COMMANDS" | sed -n "${i}p")
    dump=$drive/SOUND/SCREEN$i.BIN
    [ -f "$dump" ] || { fail "MIXCHECK $args: no screen dump"; continue; }
    [ "$(wc -c <"$dump")" -eq 4000 ] || fail "MIXCHECK $args: the dump is not 4000 bytes"
    # The characters of each row, blanks at its end left out.
    od -An -v -tu1 "$dump" | awk '
        { for (k = 1; k <= NF; k++) b[n++] = $k }
        END {
            for (r = 0; r < 25; r++) {
                row = ""
                for (c = 0; c < 80; c++) row = row sprintf("%c", b[2 * (80 * r + c)])
                sub(/ +$/, "", row)
                print row
            }
        }' >"$work/screen$i.txt"
    # shellcheck disable=SC2086 # the words of args
    (cd "$work/host" && set -f && MIXCHECK_DOS=1 "$host" $args >"$work/want$i.txt" 2>&1)
    n=$(wc -l <"$work/want$i.txt")
    [ "$n" -le 23 ] || fail "MIXCHECK $args: $n lines, more than 23"
    { cat "$work/want$i.txt"; row=$n; while [ "$row" -lt 25 ]; do echo; row=$((row + 1)); done; } \
        >"$work/want_rows$i.txt"
    if cmp -s "$work/want_rows$i.txt" "$work/screen$i.txt"; then
        echo "MIXCHECK $args: the screen holds its $n lines, one row each:"
        head -n "$n" "$work/screen$i.txt"
    else
        fail "MIXCHECK $args: the screen is not build/mixcheck's lines:
$(diff "$work/want_rows$i.txt" "$work/screen$i.txt")"
    fi
done
[ "$failures" -eq 0 ] || exit 1
