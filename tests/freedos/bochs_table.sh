#!/bin/sh
# MIXLOAD.COM on FreeDOS under Bochs, held against a record of its port
# writes that this project did not write: Bochs's SB16 logs every access
# to its ports. One boot runs the program once on each of a table of mix
# files (both examples and the mix files of the golden cases on a DSP
# card, as G01.MIX ...). The log is parsed into `out PORT BYTE` lines and
# cut into one run at each probe write to 0x22F; run N must equal, in
# order and to the byte, the `out` lines of build/mixload's trace on card
# `dsp` for file N. Each file's stdout (CR LF) and ERRORLEVEL must equal
# the host's too.
#
# usage: bochs_table.sh BOOT_IMG MIXLOAD.COM HOST_MIXLOAD CASE_MIXFILES GOLDEN_DIR EXAMPLES_DIR [BOCHS]
# An empty BOOT_IMG skips the test (status 77).
#
# The log lines the parser reads (after a time stamp and a level such as
# "(4) "), and what each becomes:
#   Write access to 0x022f (value = 0x80): unsupported port!   out 22f 80
#   DSP Reset port write value 1                               out 226 01
#   DSP Data port write, value 43                              out 22c 43
#   DSP Buffer status read, result 7f                          (counted)
# Each of the four must appear, or the test fails: a Bochs whose SB16 logs
# less (wavemode=0 drops the DSP lines) cannot pass on a short record.
# The lines before the first probe are Bochs's own power-on reset. For the
# first file, STEREO.MIX, the SB16's own reading of three bytes is checked
# too, as the manual describes it.

set -u
boot=$1 com=$2 host=$3 case_mixfiles=$4 golden=$5 examples=$6 bochs=${7:-bochs}
here=$(dirname "$0")
. "$here/../lib.sh"
freedos_start "$boot"

# The table: NAME and where the file comes from, one line each.
mkdir -p "$work/b/M" "$work/b/O" "$work/host"
cp "$com" "$work/b/MIXLOAD.COM" || fail_now "no $com"
cp "$examples/stereo.mix" "$work/b/M/STEREO.MIX" || fail_now "no stereo.mix"
cp "$examples/mono.mix" "$work/b/M/MONO.MIX" || fail_now "no mono.mix"
{
    echo "STEREO examples/stereo.mix"
    echo "MONO examples/mono.mix"
    "$case_mixfiles" "$golden" "$work/b/M"
} >"$work/table" || fail_now "cannot take the golden cases' mix files"
files=$(wc -l <"$work/table")

# A: the boot floppy's copy, with this batch, the level writer and the
# program that ends Bochs.
{
    printf '@echo off\r\n'
    while read -r name from; do
        printf 'B:\\MIXLOAD B:\\M\\%s > B:\\O\\%s.OUT\r\n' "$name" "$name"
        printf 'call A:\\EL.BAT B:\\O\\%s.EL\r\n' "$name"
    done <"$work/table"
    printf 'A:\\SHUTDOWN\r\n'
} >"$work/AUTOEXEC.BAT"
level_boot_floppy "$boot" "$here/shutdown.s"

data_floppy "$work/b/MIXLOAD.COM" "$work/b/M" "$work/b/O"

started=$(date +%s%N)
run_bochs "$bochs"
ms=$((($(date +%s%N) - started) / 1000000))

mcopy -s -n -i "$work/B.IMG" ::/O "$work/dos" || fail_now "cannot read B:\\O back"

# The record: out lines, cut at each probe into run1, run2, ...
mkdir "$work/runs"
awk -v dir="$work/runs" '
function hex2(v) { return length(v) == 1 ? "0" v : v }
/Write access to 0x[0-9a-f]+ \(value = 0x[0-9a-f]+\): unsupported port!/ {
    seen["port"]++
    match($0, /0x[0-9a-f]+ \(/); port = substr($0, RSTART + 2, RLENGTH - 4)
    sub(/^0+/, "", port)
    match($0, /value = 0x[0-9a-f]+/); value = substr($0, RSTART + 10, RLENGTH - 10)
    if (port == "22f") { run++; file = dir "/run" run }
    if (run) print "out " port " " hex2(value) > file
    next
}
/DSP Reset port write value [0-9a-f]+$/ {
    seen["reset"]++
    if (run) print "out 226 " hex2($NF) > file
    next
}
/DSP Data port write, value [0-9a-f]+$/ {
    seen["data"]++
    if (run) print "out 22c " hex2($NF) > file
    next
}
/DSP Buffer status read, result [0-9a-f]+$/ { seen["status"]++ }
END {
    printf "%d %d %d %d %d\n", run, seen["port"], seen["reset"], seen["data"], seen["status"]
}' "$work/sb16.log" >"$work/counts" || fail_now "cannot parse the SB16 log"
read -r runs n_port n_reset n_data n_status <"$work/counts"
for kind in "port:$n_port:Write access to 0x022f (value = ...): unsupported port!" \
    "reset:$n_reset:DSP Reset port write value N" \
    "data:$n_data:DSP Data port write, value N" \
    "status:$n_status:DSP Buffer status read, result N"; do
    count=${kind#*:}; count=${count%%:*}
    [ "$count" -gt 0 ] || fail_now "the SB16 log has no line \"${kind#*:*:}\"; Bochs's settings or log format changed"
done
[ "$runs" -eq "$files" ] || fail_now "the SB16 log holds $runs probes for $files files"

# What the SB16 made of STEREO.MIX, the first file, as the manual tells it:
# 43h ignored, 41h a command with two operand bytes, and B5h (the register
# byte of MICL 0) the start of a 16-bit DMA transfer.
awk '/Write access to 0x022f/ { run++ } run == 1' "$work/sb16.log" >"$work/stereo.log"
for line in 'unknown DSP command 43, ignored' 'DSP command 41 with 2 arg bytes' \
    'DMA initialized. Cmd b5'; do
    grep -qF "$line" "$work/stereo.log" || fail_now "the SB16 did not log \"$line\" for STEREO.MIX"
done

equal=0 i=0
printf '%-8s %-44s %6s %s\n' FILE FROM STDOUT ERRORLEVEL
while read -r name from; do
    i=$((i + 1))
    cp "$work/b/M/$name.MIX" "$work/host/$name.mix"
    host_status=0
    (cd "$work/host" && MIXLOAD_CARD=dsp MIXLOAD_TRACE="$name.trace" "$host" "$name" >"$name.lf") ||
        host_status=$?
    grep '^out ' "$work/host/$name.trace" >"$work/host/$name.out"
    sed 's/$/\r/' "$work/host/$name.lf" >"$work/host/$name.crlf"
    level=$(tr -d '\r\n ' <"$work/dos/$name.EL" 2>/dev/null)
    lines=$(tr -cd '\n' <"$work/dos/$name.OUT" 2>/dev/null | wc -c)
    bad=
    if cmp -s "$work/host/$name.out" "$work/runs/run$i"; then
        equal=$((equal + 1))
    else
        bad="port record"
        echo "FAIL: $name ($from): Bochs's record (+) against the host's trace (-):" >&2
        diff -u "$work/host/$name.out" "$work/runs/run$i" | tail -n +3 >&2
    fi
    if ! cmp -s "$work/host/$name.crlf" "$work/dos/$name.OUT"; then
        bad="$bad stdout"
        echo "FAIL: $name ($from): stdout (+) against the host's (-):" >&2
        diff -u "$work/host/$name.crlf" "$work/dos/$name.OUT" | tail -n +3 >&2
    fi
    if [ "$level" != "$host_status" ]; then
        bad="$bad ERRORLEVEL"
        echo "FAIL: $name ($from): ERRORLEVEL '$level', the host's status $host_status" >&2
    fi
    [ -z "$bad" ] || failures=$((failures + 1))
    printf '%-8s %-44s %6s %s\n' "$name" "$from" "$lines" "$level"
done <"$work/table"

echo "Bochs: $equal of $files files give the host's port writes; one boot, $ms ms"
[ $failures -eq 0 ] || exit 1
