#!/bin/sh
# MIXLOAD and MIXCHECK in DOSBox on the names a user types, in C:\SOUND
# with SETUP.MIX (a copy of STEREO.MIX) and SOUND.CFG (another copy):
#   SETUP      both take SETUP.MIX: MIXLOAD echoes its 14 levels and
#              MIXCHECK's first line names the file, "SETUP.mix: the file
#              that MIXLOAD SETUP opens";
#   SOUND.CFG  MIXLOAD tries SOUND.CFG.mix and names it after "fopen
#              failed."; MIXCHECK, with no SOUND.CFG.mix, checks SOUND.CFG
#              itself, with MX113;
#   NOSUCH     MIXLOAD names NOSUCH.mix, MIXCHECK tells it missing.
# Each stdout and ERRORLEVEL must be the host build's (build/mixload on
# the simulated DSP card, build/mixcheck) in a folder holding the same
# bytes under the names the rule makes (SETUP.mix), CR LF for LF; on the
# host MIXCHECK's message about the missing file goes to stderr, which
# DOSBox's shell cannot redirect, so only stdout is compared.
#
# usage: same_name.sh DOSBOX MIXLOAD.COM MIXCHECK.EXE HOST_MIXLOAD HOST_MIXCHECK EXAMPLES_DIR

set -u
. "$(dirname "$0")/../lib.sh"
dosbox=$1 com=$2 exe=$3 host=$4 host_check=$5 examples=$6

make_work
drive=$work/c
mkdir -p "$drive/SOUND" "$work/host"
cp "$com" "$drive/SOUND/MIXLOAD.COM" || fail_now "no $com"
cp "$exe" "$drive/SOUND/MIXCHECK.EXE" || fail_now "no $exe"
sed 's/$/\r/' "$examples/stereo.mix" >"$drive/SOUND/SETUP.MIX" || fail_now "no stereo.mix"
cp "$drive/SOUND/SETUP.MIX" "$drive/SOUND/SOUND.CFG"
cp "$drive/SOUND/SETUP.MIX" "$work/host/SETUP.mix"
cp "$drive/SOUND/SETUP.MIX" "$work/host/SOUND.CFG"

# RUNS: the program, its argument, the ERRORLEVEL it must leave.
RUNS='MIXLOAD SETUP 0
MIXCHECK SETUP 0
MIXLOAD SOUND.CFG 1
MIXCHECK SOUND.CFG 1
MIXLOAD NOSUCH 1
MIXCHECK NOSUCH 66'
{
    printf '@echo off\r\nC:\r\ncd \\SOUND\r\n'
    i=0
    printf '%s\n' "$RUNS" | while read -r program arg level; do
        i=$((i + 1))
        printf '%s %s > C:\\OUT%d.TXT\r\n' "$program" "$arg" "$i"
        errorlevel_to "R$i" "C:\\RC$i.TXT"
    done
    printf 'exit\r\n'
} >"$drive/TEST.BAT"
run_dosbox "$dosbox" "$work" "$drive/TEST.BAT" || exit 1

i=0
printf '%s\n' "$RUNS" >"$work/runs"
while read -r program arg level; do
    i=$((i + 1))
    what="$program $arg"
    status=0
    if [ "$program" = MIXLOAD ]; then
        (cd "$work/host" && MIXLOAD_CARD=dsp "$host" "$arg" >../host$i.lf) || status=$?
    else
        (cd "$work/host" && MIXCHECK_DOS=1 "$host_check" "$arg" >../host$i.lf 2>/dev/null) || status=$?
    fi
    sed 's/$/\r/' "$work/host$i.lf" >"$work/host$i.out"
    if [ ! -f "$drive/OUT$i.TXT" ]; then
        fail "$what: DOSBox left no OUT$i.TXT"
        continue
    fi
    cmp -s "$work/host$i.out" "$drive/OUT$i.TXT" ||
        fail "$what: DOSBox printed other than the host:
$(diff "$work/host$i.out" "$drive/OUT$i.TXT" | head -20)"
    got=$(tr -d '\r\n ' <"$drive/RC$i.TXT" 2>/dev/null)
    [ "$got" = "$level" ] || fail "$what: ERRORLEVEL ${got:-none}, expected $level"
    [ "$status" = "$level" ] || fail "$what: the host's status is $status, expected $level"
done <"$work/runs"

# What each run must say, beside agreeing with the host.
first() { head -n 1 "$drive/OUT$1.TXT" | tr -d '\r'; }
[ "$(wc -l <"$drive/OUT1.TXT")" -eq 14 ] || fail "MIXLOAD SETUP: not the 14 echo lines"
[ "$(first 2)" = "SETUP.mix: the file that MIXLOAD SETUP opens" ] ||
    fail "MIXCHECK SETUP: the first line is \"$(first 2)\""
printf 'fopen failed.\r\ncannot open SOUND.CFG.mix; MIXLOAD /? for help\r\n' >"$work/open3"
cmp -s "$work/open3" "$drive/OUT3.TXT" || fail "MIXLOAD SOUND.CFG: not the open failure naming SOUND.CFG.mix"
[ "$(first 4)" = "SOUND.CFG: warning: MIXLOAD opens another file for this name [MX113]" ] ||
    fail "MIXCHECK SOUND.CFG: the first line is \"$(first 4)\""
printf 'fopen failed.\r\ncannot open NOSUCH.mix; MIXLOAD /? for help\r\n' >"$work/open5"
cmp -s "$work/open5" "$drive/OUT5.TXT" || fail "MIXLOAD NOSUCH: not the open failure naming NOSUCH.mix"
[ "$(first 6)" = "NOSUCH.mix: the file that MIXLOAD NOSUCH opens" ] ||
    fail "MIXCHECK NOSUCH: the first line is \"$(first 6)\""

[ $failures -eq 0 ] || exit 1
echo "DOSBox: MIXLOAD and MIXCHECK take SETUP, SOUND.CFG and NOSUCH as the same names"
for n in 1 2; do
    echo "C:\\SOUND>$(sed -n ${n}p "$work/runs" | cut -d' ' -f1,2)"
    tr -d '\r' <"$drive/OUT$n.TXT"
done
