#!/bin/sh
# Boots FreeDOS once under QEMU, runs a batch body from its AUTOEXEC.BAT
# and ends QEMU with the ERRORLEVEL the body left.
#
# usage: qemu_run.sh [OPTIONS] BOOT_IMG B_SOURCE B_OUT [LINE...]
#
#   BOOT_IMG  a FreeDOS boot floppy. Only a copy is booted; AUTOEXEC.BAT is
#             replaced in the copy, and QEXIT.COM is put beside it.
#   B_SOURCE  what drive B: holds: a folder, whose files and subfolders are
#             copied onto a fresh 1.44 MB FAT12 image (mtools), or a floppy
#             image, which is copied.
#   B_OUT     where the B: image is left after the run, with whatever the
#             body wrote to it (read it back with mtype or mcopy).
#   LINE...   the batch body, one argument a line, without line ends; it
#             runs after "@echo off". Labels starting QX are the runner's.
#
#   --sb16 | --no-sb16  with or without QEMU's SB16 at 0x220 (default: with)
#   --sb16-version V    the SB16's DSP version, such as 0x0302 (default: QEMU's, 4.05)
#   --cpu MODEL         QEMU's -cpu model, e.g. 486 or pentium (default: QEMU's)
#   --timeout SECONDS   bound on the whole QEMU run (default: 60)
#
# On stdout: the ERRORLEVEL (0 to 255), one line. Exit status 0 when the
# batch got to its end and QEMU left through QEXIT; 1 otherwise (timeout,
# QEMU error, the body never finished), with QEMU's output on stderr.
#
# How the level gets out: after the body, IF ERRORLEVEL tests
# (tests/lib.sh) write the level to A:\ERRLEVEL.TXT and run A:\QEXIT
# with it, which writes it to QEMU's isa-debug-exit port; QEMU then exits
# with status 2N+1. That status is 8 bits, so it carries N's low 7 bits
# and the file on A: the rest; the two must agree.
#
# Environment: QEMU (default qemu-system-i386), MCOPY, MFORMAT, AS, LD
# and OBJCOPY name the tools.

set -eu

sb16=1
sb16_version=
cpu=
bound=60
while [ $# -gt 0 ]; do
    case $1 in
    --sb16) sb16=1 ;;
    --no-sb16) sb16=0 ;;
    --sb16-version) sb16_version=",version=$2"; shift ;;
    --cpu) cpu=$2; shift ;;
    --timeout) bound=$2; shift ;;
    --) shift; break ;;
    -*) echo "qemu_run.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
if [ $# -lt 3 ]; then
    echo "usage: qemu_run.sh [--sb16|--no-sb16] [--cpu MODEL] [--timeout S] BOOT_IMG B_SOURCE B_OUT [LINE...]" >&2
    exit 2
fi
boot=$1 b_source=$2 b_out=$3
shift 3

QEMU=${QEMU:-qemu-system-i386}
MCOPY=${MCOPY:-mcopy}
MFORMAT=${MFORMAT:-mformat}

die() {
    echo "qemu_run.sh: $*" >&2
    exit 1
}

here=$(dirname "$0")
. "$here/../lib.sh"
make_work
# mtools reads no configuration of the user's, and checks no geometry.
export MTOOLS_SKIP_CHECK=1 HOME="$work"
assemble_com "$here/qexit.s" "$work/QEXIT.COM" || die "cannot assemble qexit.s"

[ -f "$boot" ] || die "no boot floppy $boot"
cp "$boot" "$work/A.IMG" && chmod u+w "$work/A.IMG" || die "cannot copy $boot"

if [ -d "$b_source" ]; then
    rm -f "$b_out"
    "$MFORMAT" -C -i "$b_out" -f 1440 -v MIXTEST -N 12345678 :: || die "mformat failed"
    if [ -n "$(ls -A "$b_source")" ]; then
        "$MCOPY" -s -m -i "$b_out" "$b_source"/* ::/ || die "cannot copy $b_source onto B:"
    fi
elif [ -f "$b_source" ]; then
    cp "$b_source" "$b_out" && chmod u+w "$b_out" || die "cannot copy $b_source"
else
    die "no folder or image $b_source"
fi

# The level is written to A:\ERRLEVEL.TXT and passed to QEXIT.
exit_with() {
    printf 'echo %d>A:\\ERRLEVEL.TXT\r\nA:\\QEXIT %d\r\n' "$1" "$1"
}

{
    printf '@echo off\r\n'
    for line in "$@"; do
        printf '%s\r\n' "$line"
    done
    errorlevel_tree exit_with
} >"$work/AUTOEXEC.BAT"
"$MCOPY" -o -i "$work/A.IMG" "$work/AUTOEXEC.BAT" ::/AUTOEXEC.BAT || die "cannot write AUTOEXEC.BAT"
"$MCOPY" -o -i "$work/A.IMG" "$work/QEXIT.COM" ::/QEXIT.COM || die "cannot write QEXIT.COM"

set -- -display none -m 4 -no-reboot -boot a \
    -drive "file=$work/A.IMG,format=raw,if=floppy,index=0,cache=writethrough" \
    -drive "file=$b_out,format=raw,if=floppy,index=1,cache=writethrough" \
    -device isa-debug-exit,iobase=0xf4,iosize=1
if [ $sb16 -eq 1 ]; then
    set -- "$@" -audiodev none,id=snd -device "sb16,audiodev=snd$sb16_version"
fi
if [ -n "$cpu" ]; then
    set -- "$@" -cpu "$cpu"
fi

status=0
timeout "$bound" "$QEMU" "$@" >"$work/qemu.out" 2>&1 </dev/null || status=$?

fail_run() {
    echo "qemu_run.sh: $*" >&2
    cat "$work/qemu.out" >&2
    exit 1
}
[ $status -ne 124 ] || fail_run "QEMU did not end within ${bound} s; the batch never reached QEXIT"
[ $((status % 2)) -eq 1 ] || fail_run "QEMU exited with status $status, not through QEXIT"
"$MCOPY" -n -i "$work/A.IMG" ::/ERRLEVEL.TXT "$work/errlevel.txt" 2>/dev/null ||
    fail_run "QEMU exited with status $status, but the batch wrote no ERRLEVEL.TXT"
level=$(tr -d '\r\n ' <"$work/errlevel.txt")
case $level in
'' | *[!0-9]*) fail_run "ERRLEVEL.TXT holds '$level'" ;;
esac
[ $(((2 * level + 1) % 256)) -eq $status ] ||
    fail_run "QEMU's status $status does not carry ERRORLEVEL $level from ERRLEVEL.TXT"
echo "$level"
