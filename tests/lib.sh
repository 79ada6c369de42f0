# Shared by the shell tests; sourced, not run, before the script changes
# folder: . "$(dirname "$0")/lib.sh", or ../lib.sh from a subfolder.

# The count of failed checks that fail adds to; a test ends with
# [ $failures -eq 0 ] || exit 1.
failures=0

# fail MESSAGE...: reports a failed check on stderr, counts it and goes on.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# fail_now MESSAGE...: reports a failed check on stderr and ends the test (status 1).
fail_now() {
    echo "FAIL: $*" >&2
    exit 1
}

# make_work [COMMAND]: $work, a fresh folder, removed at exit after COMMAND runs.
# shellcheck disable=SC2120 # COMMAND may be left out
make_work() {
    work=$(mktemp -d) || fail_now "no temp folder"
    trap "${1:+$1; }"'rm -rf "$work"' EXIT
}

# DOSBox's shell cannot print ERRORLEVEL, so errorlevel_to LABEL FILE
# writes batch lines that test it from 255 down and write the first value
# that holds into FILE. Labels are at most 8 characters.
errorlevel_to() {
    n=255
    while [ $n -ge 1 ]; do
        printf 'if errorlevel %d goto %s%d\r\n' $n "$1" $n
        n=$((n - 1))
    done
    printf 'echo 0>%s\r\ngoto %sEND\r\n' "$2" "$1"
    n=255
    while [ $n -ge 1 ]; do
        printf ':%s%d\r\necho %d>%s\r\ngoto %sEND\r\n' "$1" $n $n "$2" "$1"
        n=$((n - 1))
    done
    printf ':%sEND\r\n' "$1"
}

# run_dosbox DOSBOX WORK BATCH: runs BATCH headless with a private
# configuration in WORK (no sound, a fixed speed, the card at 220h); when
# DOSBox does not get to the end of it, a failed check and status 1.
# DOSBOX_SBTYPE=none takes the card out.
run_dosbox() {
    cat >"$2/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
[cpu]
core=normal
cputype=auto
cycles=fixed 50000
[mixer]
nosound=true
[sblaster]
sbtype=${DOSBOX_SBTYPE:-sb16}
sbbase=220
[speaker]
pcspeaker=false
CONF
    # timeout only guards against a hang; nothing here is timed.
    HOME=$2 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout 120 "$1" -conf "$2/dosbox.conf" "$3" -exit >"$2/dosbox.log" 2>&1
    status=$?
    if [ $status -ne 0 ]; then
        cat "$2/dosbox.log" >&2
        fail "dosbox did not run to the end (status $status)"
        return 1
    fi
}

# freedos_start BOOT_IMG: what each FreeDOS test does first. Without an
# image the test is skipped (status 77, which CTest reports as skipped);
# an image that is named but missing fails it. Then $work is made, and
# is mtools' home.
freedos_start() {
    if [ -z "$1" ]; then
        echo "SKIP: no FreeDOS boot floppy; configure with -DMIXLOAD_FREEDOS_IMAGE=PATH (scripts/test uses ../shared/freedos/FD144.IMG)"
        exit 77
    fi
    [ -f "$1" ] || fail_now "MIXLOAD_FREEDOS_IMAGE is $1, which does not exist"
    make_work
    export MTOOLS_SKIP_CHECK=1 HOME="$work"
}

# errorlevel_tree LEAF: batch lines that find the ERRORLEVEL (0 to 255) by
# halves, IF ERRORLEVEL N being true for N and above, so a run takes 8
# tests and no more than 8 jumps; then the lines that the shell function
# LEAF prints for that level N (LEAF is called as "LEAF N"). A LEAF's
# lines must end the batch or jump away. Labels are QX and the range's
# hex bounds, within the 8 letters DOS compares.
errorlevel_tree() {
    _errorlevel_range "$1" 0 255
}

# _errorlevel_range LEAF LO HI: errorlevel_tree's lines for LO to HI.
_errorlevel_range() {
    if [ "$2" -eq "$3" ]; then
        "$1" "$2"
        return
    fi
    # Positional parameters are the call's own, so mid is worked out again
    # after the first half's recursion has overwritten it.
    mid=$((($2 + $3 + 1) / 2))
    printf 'if errorlevel %d goto QX%02X%02X\r\n' $mid $mid "$3"
    _errorlevel_range "$1" "$2" $((mid - 1))
    mid=$((($2 + $3 + 1) / 2))
    printf ':QX%02X%02X\r\n' $mid "$3"
    _errorlevel_range "$1" $mid "$3"
}

# assemble_com SOURCE.s OUT.COM: a flat .COM, loaded at 0x100.
assemble_com() {
    "${AS:-as}" --32 -o "$2.o" "$1" &&
        "${LD:-ld}" -m elf_i386 -z noexecstack -Ttext=0x100 -e _start -o "$2.elf" "$2.o" &&
        "${OBJCOPY:-objcopy}" -O binary -j .text "$2.elf" "$2" &&
        rm -f "$2.o" "$2.elf"
}

# run_bochs BOCHS: boots Bochs on $work/A.IMG with $work/B.IMG as B:, its
# SB16 at 220h logging to $work/sb16.log, and waits for the batch's
# shutdown; a run that hangs, ends without the shutdown or leaves no SB16
# log fails the test. sound: driver=dummy keeps the SB16 from opening ALSA
# for recording when a byte starts an input DMA; wavemode=1 makes it log
# the DSP lines. Debian's Bochs starts in its debugger: continue, then quit.
run_bochs() {
    cat >"$work/bochsrc" <<CONF
megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
floppya: 1_44=$work/A.IMG, status=inserted
floppyb: 1_44=$work/B.IMG, status=inserted
boot: floppy
display_library: term
log: $work/bochs.log
sound: driver=dummy
sb16: enabled=1, wavemode=1, midimode=1, loglevel=5, log=$work/sb16.log, dmatimer=600000
clock: sync=none
CONF
    printf 'c\nquit\n' >"$work/debugger.rc"
    (cd "$work" && TERM=vt100 timeout 120 "$1" -q -f bochsrc -rc debugger.rc \
        </dev/null >term.out 2>&1)
    status=$?
    [ $status -ne 124 ] || fail_now "Bochs did not end within 120 s"
    grep -q 'Shutdown port: shutdown requested' "$work/term.out" "$work/bochs.log" || {
        tail -20 "$work/bochs.log" >&2
        fail_now "Bochs ended (status $status) without the batch's shutdown"
    }
    [ -s "$work/sb16.log" ] || fail_now "Bochs wrote no SB16 log"
}

# level_boot_floppy BOOT_IMG SHUTDOWN.s: $work/A.IMG, a copy of BOOT_IMG
# holding $work/AUTOEXEC.BAT (the caller's), EL.BAT and SHUTDOWN.COM (as
# assembled from SHUTDOWN.s). "call A:\EL.BAT FILE" writes the ERRORLEVEL
# into FILE; A:\SHUTDOWN ends the emulator.
level_boot_floppy() {
    cp "$1" "$work/A.IMG" && chmod u+w "$work/A.IMG" || fail_now "cannot copy $1"
    assemble_com "$2" "$work/SHUTDOWN.COM" || fail_now "cannot assemble $(basename "$2")"
    {
        printf '@echo off\r\n'
        errorlevel_tree _write_level_to_arg
        printf ':QXEND\r\n'
    } >"$work/EL.BAT"
    for f in AUTOEXEC.BAT EL.BAT SHUTDOWN.COM; do
        mcopy -o -i "$work/A.IMG" "$work/$f" "::/$f" || fail_now "cannot write $f onto A:"
    done
}

# data_floppy PATH...: $work/B.IMG, an empty 1.44 MB floppy with the
# PATHs copied onto it, folders whole.
data_floppy() {
    mformat -C -i "$work/B.IMG" -f 1440 -v MIXTEST -N 12345678 :: || fail_now "mformat failed"
    mcopy -s -i "$work/B.IMG" "$@" ::/ || fail_now "cannot fill B:"
}

# EL.BAT's leaf for level N: N into the file named by its argument.
_write_level_to_arg() {
    printf 'echo %d>%%1\r\ngoto QXEND\r\n' "$1"
}
