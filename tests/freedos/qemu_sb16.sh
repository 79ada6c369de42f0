#!/bin/sh
# MIXLOAD /16 on FreeDOS under QEMU, read back: with QEMU's SB16 (DSP
# 4.05), MIXREAD.COM dumps the mixer before the runs and after each of
# STEREO.MIX, MONO.MIX and LEVELS.MIX; each register the file names holds
# what the host build writes on the simulated SB16, the others what they
# held. With -device sb16,version=0x0302 and with no card, MIXLOAD /16
# refuses with ERRORLEVEL 6 and its line, and the mixer reads as before.
#
# usage: qemu_sb16.sh BOOT_IMG MIXLOAD.COM HOST_MIXLOAD EXAMPLES_DIR SB16_DIR
# An empty BOOT_IMG skips the test (status 77).

set -u
boot=$1 com=$2 host=$3 examples=$4 sb16=$5
here=$(dirname "$0")
. "$here/../lib.sh"
. "$here/../sb16/readback.sh"
freedos_start "$boot"

mkdir "$work/b"
cp "$com" "$work/b/MIXLOAD.COM" || fail_now "no $com"
assemble_com "$sb16/mixread.s" "$work/b/MIXREAD.COM" || fail_now "cannot assemble mixread.s"
cp "$examples/stereo.mix" "$work/b/STEREO.MIX" &&
    cp "$examples/mono.mix" "$work/b/MONO.MIX" &&
    cp "$sb16/levels.mix" "$work/b/LEVELS.MIX" || fail_now "no mix files"

# The batch lines of run N of MIXLOAD /16 FILE: its output in B:\ON.TXT,
# 0, 6 or "other" in B:\RCN.TXT, then the mixer in B:\DN.TXT.
run_lines() {
    printf 'B:\\MIXLOAD /16 B:\\%s > B:\\O%s.TXT\n' "$2" "$1"
    printf 'if errorlevel 7 goto R%sX\nif errorlevel 6 goto R%s6\nif errorlevel 1 goto R%sX\n' "$1" "$1" "$1"
    printf 'echo 0>B:\\RC%s.TXT\ngoto R%sE\n:R%s6\necho 6>B:\\RC%s.TXT\ngoto R%sE\n' "$1" "$1" "$1" "$1" "$1"
    printf ':R%sX\necho other>B:\\RC%s.TXT\n:R%sE\n' "$1" "$1" "$1"
    printf 'B:\\MIXREAD > B:\\D%s.TXT\n' "$1"
}
lines() {
    printf 'B:\\MIXREAD > B:\\D0.TXT\n'
    n=1
    for f in "$@"; do run_lines $n "$f"; n=$((n + 1)); done
}

# boot NAME QEMU-OPTIONS FILE...: one boot; B: is left in $work/NAME.
boot_runs() {
    name=$1 options=$2
    shift 2
    mkdir "$work/$name"
    old_ifs=$IFS
    IFS='
'
    # shellcheck disable=SC2046 # one batch line per output line
    set -- $(lines "$@")
    IFS=$old_ifs
    # shellcheck disable=SC2086 # options are words
    sh "$here/qemu_run.sh" $options "$boot" "$work/b" "$work/$name/B.IMG" "$@" \
        >/dev/null || fail_now "$name: the QEMU run did not finish"
    for f in $(mdir -b -i "$work/$name/B.IMG" :: | grep -E '/(D|O|RC)[0-9]+\.TXT$'); do
        mcopy -n -i "$work/$name/B.IMG" "$f" "$work/$name/" || fail_now "cannot copy $f"
    done
}

export MTOOLS_SKIP_CHECK=1
boot_runs sb16 "" STEREO.MIX MONO.MIX LEVELS.MIX
boot_runs v302 "--sb16-version 0x0302" STEREO.MIX
boot_runs none "--no-sb16" STEREO.MIX

check_loads "$host" "$work/sb16" "$examples/stereo.mix" "$examples/mono.mix" "$sb16/levels.mix"
[ "$(wc -l <"$work/sb16/W1")" -eq 12 ] || fail "the host build wrote no 12 registers for stereo.mix"

check_refused "$work/v302" "version 3.02" "no SB16: DSP version 3.xx"
check_refused "$work/none" "no card" "no SB16: no DSP at 220h"

show_dumps "$work" sb16/D0 sb16/D1 sb16/D2 sb16/D3 v302/D0 v302/D1 none/D1
[ $failures -eq 0 ] || exit 1
echo "QEMU: MIXLOAD /16 set the SB16's mixer as the host build did, and refused the others"
