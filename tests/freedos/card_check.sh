#!/bin/sh
# MIXCHECK --card on FreeDOS: under QEMU with its SB16 and with none, and
# under Bochs with its SB16. The lines (CR LF) and ERRORLEVEL must be the
# fixtures', with the read at which each wait ended taken out: the SB16
# verdict for DSP 4.05 (12), and with no card the no-card verdict (13).
# Under Bochs the SB16's log of the run must hold every byte --card
# writes, and no other: 80h to 22Fh, 1 and 0 to the reset port, E1h to
# the DSP; and no mixer register written.
#
# usage: card_check.sh qemu|bochs BOOT_IMG MIXCHECK.EXE FIXTURES [BOCHS]

set -u
mode=$1 boot=$2 exe=$3 fixtures=$4 bochs=${5:-bochs}
here=$(dirname "$0")
. "$here/../lib.sh"
freedos_start "$boot"

# The output without its read counts, CR LF read as LF, then "exit LEVEL".
expect() {  # NAME OUT.TXT LEVEL FIXTURE
    [ "$(tr -cd '\r' <"$2" | wc -c)" -eq "$(tr -cd '\n' <"$2" | wc -c)" ] ||
        fail "$1: not every line ends in CR LF"
    { tr -d '\r' <"$2"; echo "exit $3"; } | sed 's/at read [0-9]* of/at read N of/' >"$work/$1.got"
    sed 's/at read [0-9]* of/at read N of/' "$4" >"$work/$1.want"
    cmp -s "$work/$1.want" "$work/$1.got" || {
        fail "$1: MIXCHECK --card (+) against $(basename "$4") (-):"
        diff -u "$work/$1.want" "$work/$1.got" | tail -n +3 >&2
    }
}

mkdir "$work/b"
cp "$exe" "$work/b/MIXCHECK.EXE" || fail_now "no $exe"

case $mode in
qemu)
    for pair in --sb16:sb16 --no-sb16:none; do
        card=${pair#*:}
        level=$(sh "$here/qemu_run.sh" "${pair%%:*}" "$boot" "$work/b" "$work/$card.img" \
            'B:\MIXCHECK --card > B:\OUT.TXT') || {
            fail "QEMU $card: the run did not finish"
            continue
        }
        mcopy -n -i "$work/$card.img" ::/OUT.TXT "$work/$card.out" 2>/dev/null ||
            { fail "QEMU $card: no B:\\OUT.TXT"; continue; }
        expect "qemu_$card" "$work/$card.out" "$level" "$fixtures/$card.txt"
    done
    ;;
bochs)
    printf '@echo off\r\nB:\\MIXCHECK --card > B:\\OUT.TXT\r\ncall A:\\EL.BAT B:\\EL.TXT\r\nA:\\SHUTDOWN\r\n' \
        >"$work/AUTOEXEC.BAT"
    level_boot_floppy "$boot" "$here/shutdown.s"
    data_floppy "$work/b/MIXCHECK.EXE"
    run_bochs "$bochs"
    mcopy -n -i "$work/B.IMG" ::/OUT.TXT "$work/out.txt" 2>/dev/null || fail_now "no B:\\OUT.TXT"
    mcopy -n -i "$work/B.IMG" ::/EL.TXT "$work/el.txt" 2>/dev/null || fail_now "no B:\\EL.TXT"
    expect bochs "$work/out.txt" "$(tr -d '\r\n ' <"$work/el.txt")" "$fixtures/sb16.txt"

    # The writes from the probe on, in the trace's form; the power-on
    # reset before it is the emulator's own.
    awk '/Write access to 0x022f/ { run = 1 } !run { next }
    /Write access to 0x[0-9a-f]+ \(value = 0x[0-9a-f]+\)/ {
        match($0, /0x[0-9a-f]+ \(/); port = substr($0, RSTART + 2, RLENGTH - 4)
        sub(/^0+/, "", port)
        match($0, /value = 0x[0-9a-f]+/); print "out " port " " substr($0, RSTART + 10, RLENGTH - 10)
    }
    /DSP Reset port write value [0-9a-f]+$/ { print "out 226 " $NF }
    /DSP Data port write, value [0-9a-f]+$/ { print "out 22c " $NF }
    /mixer register [0-9a-f]+ set to/ { print "mixer " $0 }' "$work/sb16.log" >"$work/writes"
    printf 'out 22f 80\nout 226 1\nout 226 0\nout 22c e1\n' >"$work/writes.want"
    cmp -s "$work/writes.want" "$work/writes" || {
        fail "Bochs's SB16 log of the writes (+) against --card's own (-):"
        diff -u "$work/writes.want" "$work/writes" | tail -n +3 >&2
    }
    ;;
*)
    fail_now "card_check.sh: no mode $mode"
    ;;
esac

[ $failures -eq 0 ] || exit 1
