#!/bin/sh
# MIXLOAD /16 under DOSBox, read back: with sbtype=sb16, MIXREAD.COM dumps
# the mixer before the runs and after each of STEREO.MIX, MONO.MIX and
# LEVELS.MIX; each register the file names holds what the host build
# writes on the simulated SB16, the others what they held. With sbtype
# sbpro2 and with no card, MIXLOAD /16 refuses with ERRORLEVEL 6 and its
# line, and the mixer reads as before.
#
# usage: sb16_mixer.sh DOSBOX MIXLOAD.COM HOST_MIXLOAD EXAMPLES_DIR SB16_DIR

set -u
here=$(dirname "$0")
. "$here/../lib.sh"
. "$here/../sb16/readback.sh"
dosbox=$1 com=$2 host=$3 examples=$4 sb16=$5

make_work

# session SBTYPE BODY-LINES...: a fresh C: with the programs and the files,
# the body run under DOSBox with that card; the drive is $work/SBTYPE.
session() {
    drive=$work/$1
    mkdir "$drive"
    cp "$com" "$drive/MIXLOAD.COM" || fail_now "no $com"
    assemble_com "$sb16/mixread.s" "$drive/MIXREAD.COM" || fail_now "cannot assemble mixread.s"
    cp "$examples/stereo.mix" "$drive/STEREO.MIX" &&
        cp "$examples/mono.mix" "$drive/MONO.MIX" &&
        cp "$sb16/levels.mix" "$drive/LEVELS.MIX" || fail_now "no mix files"
    sbtype=$1
    shift
    { printf '@echo off\r\n'; for line in "$@"; do printf '%s\r\n' "$line"; done; printf 'exit\r\n'; } \
        >"$drive/TEST.BAT"
    DOSBOX_SBTYPE=$sbtype run_dosbox "$dosbox" "$drive" "$drive/TEST.BAT" || exit 1
}

# run_line N FILE: MIXLOAD /16 FILE, its output in ON.TXT, its ERRORLEVEL
# in RCN.TXT, then the mixer in DN.TXT.
run_lines() {
    printf 'MIXLOAD /16 %s > O%s.TXT\n' "$2" "$1"
    errorlevel_to "L$1" "RC$1.TXT" | tr -d '\r'
    printf 'MIXREAD > D%s.TXT\n' "$1"
}

lines() {
    printf 'MIXREAD > D0.TXT\n'
    n=1
    for f in "$@"; do run_lines $n "$f"; n=$((n + 1)); done
}

old_ifs=$IFS
IFS='
'
# shellcheck disable=SC2046 # one batch line per output line
session sb16 $(lines STEREO.MIX MONO.MIX LEVELS.MIX)
session sbpro2 $(lines STEREO.MIX)
session none $(lines STEREO.MIX)
IFS=$old_ifs

check_loads "$host" "$work/sb16" "$examples/stereo.mix" "$examples/mono.mix" "$sb16/levels.mix"
[ "$(wc -l <"$work/sb16/W1")" -eq 12 ] || fail "the host build wrote no 12 registers for stereo.mix"

check_refused "$work/sbpro2" "sbpro2" "no SB16: DSP version 3.xx"
check_refused "$work/none" "no card" "no SB16: no DSP at 220h"

show_dumps "$work" sb16/D0 sb16/D1 sb16/D2 sb16/D3 sbpro2/D0 sbpro2/D1 none/D1
[ $failures -eq 0 ] || exit 1
echo "DOSBox: MIXLOAD /16 set the SB16's mixer as the host build did, and refused the others"
