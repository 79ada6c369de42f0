#!/bin/sh
# Runs MIXLOAD.COM under DOSBox and checks what it printed and the
# ERRORLEVEL it left. DOSBox's card has no register-port chip, so the tool
# takes the DSP-command route; the host build run on its simulated DSP card
# says what that route prints.
#
# usage: run_dosbox.sh DOSBOX MIXLOAD.COM HOST_MIXLOAD EXAMPLES_DIR

set -u
. "$(dirname "$0")/../lib.sh"
dosbox=$1
com=$2
host=$3
examples=$4

make_work
drive=$work/c
mkdir "$drive"

cp "$com" "$drive/MIXLOAD.COM" || fail_now "no $com"
cp "$examples/stereo.mix" "$drive/STEREO.MIX" || fail_now "no stereo.mix"
cp "$examples/dsp.mix" "$drive/DSP.MIX" || fail_now "no dsp.mix"
mkdir "$drive/ADIR.MIX"

# Over 256 bytes, so the 128-byte input buffer is refilled several times
# and "FMR" straddles a refill. CR LF line ends, a tab, a negative number,
# and a final 0x1A that must be read as an ordinary byte, not as an end.
{
    printf 'stereo on\r\nFML\t18\r\n'
    printf '%234s\r\n' ''
    printf 'FMR -5\r\nDACL 20 DACR 20 MICL 0 MICR 0 SPK 0 AUXL 12 AUXR 12\r\n'
    printf 'CDROML 16 CDROMR 16 MASTERL 300 MASTERR 7\r\n\032'
} > "$drive/BIG.MIX"
[ "$(dd if="$drive/BIG.MIX" bs=1 skip=255 count=3 2>/dev/null)" = FMR ] ||
    fail_now "BIG.MIX is not laid out as meant"

{
    printf '@echo off\r\n'
    printf 'MIXLOAD STEREO > OUT1.TXT\r\n'
    errorlevel_to A RC1.TXT
    printf 'MIXLOAD NOSUCH > OUT2.TXT\r\n'
    errorlevel_to B RC2.TXT
    # Several blanks, a tab, and a second argument that is ignored.
    printf 'MIXLOAD   BIG\tEXTRA > OUT3.TXT\r\n'
    errorlevel_to C RC3.TXT
    # No argument: the name is ".mix", which cannot be opened.
    printf 'MIXLOAD > OUT4.TXT\r\n'
    errorlevel_to D RC4.TXT
    # The help; then "/?" after the name, an ignored further argument.
    printf 'MIXLOAD /? > OUT5.TXT\r\n'
    errorlevel_to E RC5.TXT
    printf 'MIXLOAD STEREO /? > OUT6.TXT\r\n'
    errorlevel_to F RC6.TXT
    # A folder that the name rule names: DOS refuses to open it.
    printf 'MIXLOAD ADIR > OUT7.TXT\r\n'
    errorlevel_to G RC7.TXT
    # The example for a card without the chip: each of its 14 entries once.
    printf 'MIXLOAD DSP > OUT8.TXT\r\n'
    errorlevel_to H RC8.TXT
    printf 'exit\r\n'
} > "$drive/TEST.BAT"

run_dosbox "$dosbox" "$work" "$drive/TEST.BAT" || exit 1

check_file() {  # NAME EXPECTED-FILE
    if [ ! -f "$drive/$1" ]; then
        fail "DOSBox left no $1"
    elif ! cmp -s "$2" "$drive/$1"; then
        fail "$1 differs from what was expected:"
        od -c "$drive/$1" | head -20 >&2
        echo "expected:" >&2
        od -c "$2" | head -20 >&2
    fi
}
check_status() {  # NAME EXPECTED
    if [ ! -f "$drive/$1" ]; then
        fail "DOSBox left no $1"
        return
    fi
    got=$(tr -d '\r\n ' < "$drive/$1")
    if [ "$got" != "$2" ]; then
        fail "$1: ERRORLEVEL $got, expected $2"
    fi
}

printf '%s\r\n' 'FML 18' 'FMR 18' 'DACL 20' 'DACR 20' 'MICL 0' 'MICR 0' \
    'SPK 0' 'AUXL 12' 'AUXR 12' 'CDROML 16' 'CDROMR 16' 'MASTERL 200' \
    'MASTERR 200' 'MASTERR 200' > "$work/out1.expected"
# A failed open names the file tried, with the ".mix" the rule added.
open_failed() {  # NAME-TRIED
    printf 'fopen failed.\r\ncannot open %s; MIXLOAD /? for help\r\n' "$1"
}
open_failed NOSUCH.mix > "$work/out2.expected"
open_failed .mix > "$work/out4.expected"
open_failed ADIR.mix > "$work/out7.expected"

mkdir "$work/host"
cp "$drive/BIG.MIX" "$work/host/big.mix"
(cd "$work/host" && MIXLOAD_CARD=dsp "$host" big > out.lf)
[ $? -eq 0 ] || fail_now "the host build failed on big.mix"
sed 's/$/\r/' "$work/host/out.lf" > "$work/out3.expected"
grep -q "$(printf '\032') 7" "$work/out3.expected" ||
    fail_now "the host build did not read 0x1A as a byte"

check_file OUT1.TXT "$work/out1.expected"
check_status RC1.TXT 0
check_file OUT2.TXT "$work/out2.expected"
check_status RC2.TXT 1
check_file OUT3.TXT "$work/out3.expected"
check_status RC3.TXT 0
check_file OUT4.TXT "$work/out4.expected"
check_status RC4.TXT 1
# The help as the host build prints it (its text is a golden case), in CR LF.
"$host" '/?' | sed 's/$/\r/' > "$work/out5.expected"
[ "$(wc -l < "$work/out5.expected")" -eq 4 ] && head -n 1 "$work/out5.expected" | grep -q '^MIXLOAD [0-9]' ||
    fail_now "the host build's help is not 4 lines starting with MIXLOAD and the version"
check_file OUT5.TXT "$work/out5.expected"
check_status RC5.TXT 0
check_file OUT6.TXT "$work/out1.expected"
check_status RC6.TXT 0
check_file OUT7.TXT "$work/out7.expected"
check_status RC7.TXT 1
(cd "$work/host" && cp "$examples/dsp.mix" . && MIXLOAD_CARD=dsp "$host" dsp) | sed 's/$/\r/' \
    >"$work/out8.expected"
[ "$(wc -l <"$work/out8.expected")" -eq 14 ] && grep -q '^CH12 24' "$work/out8.expected" ||
    fail_now "the host build did not echo dsp.mix's 14 entries"
check_file OUT8.TXT "$work/out8.expected"
check_status RC8.TXT 0

[ $failures -eq 0 ] || exit 1
echo "DOSBox: MIXLOAD.COM printed and exited as expected"
