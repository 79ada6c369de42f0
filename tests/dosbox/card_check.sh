#!/bin/sh
# MIXCHECK --card in DOSBox with sbtype=sb16, sbpro2 and none: its screen
# lines (CR LF) and ERRORLEVEL against the fixtures, with the read at which
# each wait ended taken out (DOSBox's DSP answers after a few reads): sb16
# gives the SB16 verdict for DSP 4.05, sbpro2 is the 3.02 DSP that the
# simulated dsp card is, none the no-card verdict. MIXLOAD.TXT's example
# under CHECKING THE CARD is the sb16 run's output, and its ERRORLEVEL
# table names each verdict's level.
#
# usage: card_check.sh DOSBOX MIXCHECK.EXE MANUAL FIXTURES

set -u
. "$(dirname "$0")/../lib.sh"
dosbox=$1 exe=$2 manual=$3 fixtures=$4

make_work
drive=$work/c
mkdir "$drive"
cp "$exe" "$drive/MIXCHECK.EXE" || fail_now "no $exe"
{
    printf '@echo off\r\n'
    printf 'MIXCHECK --card > OUT.TXT\r\n'
    errorlevel_to A RC.TXT
    printf 'exit\r\n'
} >"$drive/TEST.BAT"

# The output without its read counts, then "exit LEVEL".
counted_out() {
    sed 's/at read [0-9]* of/at read N of/' "$1"
}

for pair in sb16:sb16 sbpro2:dsp none:none; do
    sbtype=${pair%%:*} fixture=$fixtures/${pair#*:}.txt
    rm -f "$drive/OUT.TXT" "$drive/RC.TXT"
    DOSBOX_SBTYPE=$sbtype run_dosbox "$dosbox" "$work" "$drive/TEST.BAT" || continue
    [ -f "$drive/OUT.TXT" ] && [ -f "$drive/RC.TXT" ] || {
        fail "$sbtype: DOSBox left no OUT.TXT or RC.TXT"
        continue
    }
    cp "$drive/OUT.TXT" "$work/$sbtype.crlf"
    tr -d '\r' <"$drive/OUT.TXT" >"$work/$sbtype.out"
    [ "$(tr -cd '\r' <"$drive/OUT.TXT" | wc -c)" -eq "$(wc -l <"$work/$sbtype.out")" ] ||
        fail "$sbtype: not every line ends in CR LF"
    echo "exit $(tr -d '\r\n ' <"$drive/RC.TXT")" >>"$work/$sbtype.out"
    counted_out "$work/$sbtype.out" >"$work/$sbtype.got"
    counted_out "$fixture" >"$work/$sbtype.want"
    cmp -s "$work/$sbtype.want" "$work/$sbtype.got" || {
        fail "sbtype=$sbtype: MIXCHECK --card (+) against $(basename "$fixture") (-):"
        diff -u "$work/$sbtype.want" "$work/$sbtype.got" | tail -n +3 >&2
    }
done

# The manual's example: the block after "C:\SOUND>MIXCHECK --card", to the
# first empty line, is the sb16 run's output, read counts and all.
awk '$0 == "CHECKING THE CARD" { on = 1 } on && /^    C:\\SOUND>MIXCHECK --card$/ { block = 1; next }
     block && $0 == "" { exit } block { print substr($0, 5) }' "$manual" >"$work/manual.block"
[ -s "$work/manual.block" ] || fail "MIXLOAD.TXT has no MIXCHECK --card example"
sed '$d' "$work/sb16.out" | cmp -s "$work/manual.block" - || {
    fail "MIXLOAD.TXT's example (-) against DOSBox's sb16 run (+):"
    sed '$d' "$work/sb16.out" | diff -u "$work/manual.block" - | tail -n +3 >&2
}
# The ERRORLEVEL table: each level's first line is the verdict's first
# line, with the version as the table writes it.
for pair in 12:sb16 11:dsp 13:none; do
    verdict=$(grep -E '^(DSP|No card)' "$fixtures/${pair#*:}.txt" |
        sed 's/^DSP 4\.[0-9][0-9]/DSP 4.NN/; s/^DSP [0-9]\.[0-9][0-9]/DSP N.NN/' | head -1)
    grep -qxF "    ${pair%%:*}  $verdict" "$manual" ||
        fail "MIXLOAD.TXT's table has no line \"${pair%%:*}  $verdict\""
done
grep -qxF "    10  The chip answers: MIXLOAD sets this card through it." "$manual" ||
    fail "MIXLOAD.TXT's table has no line for 10"

[ $failures -eq 0 ] || exit 1
