#!/bin/sh
# The release floppy's boot sector. Its BPB (bytes 0 to 3Dh), the partition
# entry and the signature (1BEh to 1FFh) must be those mformat writes for
# the same label and serial; only the code area between them is the
# project's. Then the image is booted alone under QEMU (SeaBIOS, no hard
# disk), and the screen, read from the VGA text memory at B8000h through
# QEMU's monitor, must show "Not a boot disk: remove it and press a key"
# once and stay so (the code waits for a key); after a key it must show
# it a second time (the BIOS booted the floppy again).
#
# usage: boot_sector.sh IMG EPOCH_FILE MFORMAT QEMU

set -u
. "$(dirname "$0")/../lib.sh"
img=$1 epoch_file=$2 mformat=$3 qemu=$4
MESSAGE='Not a boot disk: remove it and press a key'

qemu_pid=
# shellcheck disable=SC2016 # run at exit, by the trap
make_work '[ -z "$qemu_pid" ] || kill "$qemu_pid" 2>/dev/null'
export MTOOLS_SKIP_CHECK=1 HOME="$work"
epoch=$(cat "$epoch_file") || exit 1

# bytes FILE OFFSET COUNT: those bytes in hex.
bytes() {
    od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'
}

serial=$(printf '%08x' "$epoch")
SOURCE_DATE_EPOCH=$epoch "$mformat" -C -i "$work/plain.img" -f 1440 -v MIXLOAD -N "$serial" :: ||
    fail_now "mformat"
[ "$(bytes "$img" 0 62)" = "$(bytes "$work/plain.img" 0 62)" ] ||
    fail "the BPB (0 to 3Dh) is not mformat's: $(bytes "$img" 0 62)"
[ "$(bytes "$img" 446 66)" = "$(bytes "$work/plain.img" 446 66)" ] ||
    fail "1BEh to 1FFh are not mformat's: $(bytes "$img" 446 66)"
[ "$(bytes "$img" 510 2)" = 55aa ] || fail "no 55AAh signature"

# QEMU with nothing but the floppy, its monitor on a named pipe. This
# script opens the pipe for reading too, so that neither the open nor a
# write waits on QEMU or fails when it has gone (screen looks for that).
cp "$img" "$work/A.IMG" || exit 1
mkfifo "$work/monitor" || exit 1
timeout 120 "$qemu" -nodefaults -vga std -display none -m 4 -boot a \
    -drive "file=$work/A.IMG,format=raw,if=floppy,index=0" \
    -monitor stdio <"$work/monitor" >"$work/qemu.out" 2>&1 &
qemu_pid=$!
exec 3<>"$work/monitor"

# screen: the 25 rows of 80 characters of the text screen into
# $work/screen, from a dump of its 4000 bytes of character and colour.
# Fails when QEMU has gone or writes no dump within 5 s.
dumps=0
screen() {
    dumps=$((dumps + 1))
    dump=$work/dump$dumps
    kill -0 "$qemu_pid" 2>/dev/null && echo "pmemsave 0xb8000 4000 \"$dump\"" >&3 || return 1
    waited=0
    until [ -f "$dump" ] && [ "$(wc -c <"$dump")" -ge 4000 ]; do
        waited=$((waited + 1))
        [ $waited -le 50 ] || return 1
        sleep 0.1
    done
    od -An -v -tu1 "$dump" | awk '{
        for (i = 1; i <= NF; i++) {
            if (n % 2 == 0) row = row sprintf("%c", $i >= 32 && $i < 127 ? $i : 32)
            if (++n % 160 == 0) { sub(/ +$/, "", row); print row; row = "" }
        }
    }' >"$work/screen"
}

# until_shown COUNT: waits up to 20 s for the message to be on COUNT rows.
until_shown() {
    deadline=$(($(date +%s) + 20))
    while screen; do
        [ "$(grep -cxF "$MESSAGE" "$work/screen")" -ge "$1" ] && return 0
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.5
    done
    echo "FAIL: QEMU ended or wrote no screen dump:" >&2
    cat "$work/qemu.out" >&2
    return 1
}

if ! until_shown 1; then
    fail "no \"$MESSAGE\" on the screen within 20 s; it shows:"
    cat "$work/screen" >&2 2>/dev/null
else
    # A second later, the same screen: the code waits instead of booting on.
    sleep 1
    screen || fail "no screen dump"
    shown=$(grep -cxF "$MESSAGE" "$work/screen")
    boots=$(grep -cxF 'Booting from Floppy...' "$work/screen")
    [ "$shown" -eq 1 ] && [ "$boots" -eq 1 ] ||
        { fail "before a key: the message $shown times, 'Booting from Floppy...' $boots times:"; cat "$work/screen" >&2 2>/dev/null; }
    echo 'sendkey spc' >&3
    if until_shown 2; then
        boots=$(grep -cxF 'Booting from Floppy...' "$work/screen")
        [ "$boots" -eq 2 ] || { fail "after a key: 'Booting from Floppy...' $boots times:"; cat "$work/screen" >&2 2>/dev/null; }
    else
        fail "after a key the message did not come again within 20 s; the screen:"
        cat "$work/screen" >&2 2>/dev/null
    fi
fi
echo quit >&3
exec 3>&-
wait "$qemu_pid"
qemu_pid=

[ $failures -eq 0 ] || exit 1
sed -n '/./p' "$work/screen"
echo "the floppy's boot sector: mformat's BPB; under QEMU it says it is not a boot disk, waits for a key, boots again"
