#!/bin/sh
# MIXLOAD /16 on FreeDOS under Bochs, held against Bochs's own record of
# it: its SB16 logs each write to the DSP's ports and each mixer register
# set. One boot runs MIXLOAD /16 on STEREO.MIX, MONO.MIX, LEVELS.MIX and
# MISNAMED.MIX; the log, cut into one run at each reset pulse's 1, must
# equal in order and to the byte the `out` lines of build/mixload's trace
# on the simulated SB16 for each file, and each file's stdout (CR LF) and
# ERRORLEVEL the host's.
#
# usage: bochs_sb16.sh BOOT_IMG MIXLOAD.COM HOST_MIXLOAD EXAMPLES_DIR SB16_DIR [BOCHS]
# An empty BOOT_IMG skips the test (status 77).
#
# The log lines the parser reads (after a time stamp and a level), and
# what each becomes. Bochs logs no write to the index port 224h, so a
# mixer line stands for the pair of writes:
#   DSP Reset port write value 1          out 226 01
#   DSP Data port write, value e1         out 22c e1
#   mixer register 34 set to b8           out 224 34, out 225 b8
# The lines before the first pulse's 1 are Bochs's own power-on reset.

set -u
boot=$1 com=$2 host=$3 examples=$4 sb16=$5 bochs=${6:-bochs}
here=$(dirname "$0")
. "$here/../lib.sh"
freedos_start "$boot"

mkdir -p "$work/b/M" "$work/b/O" "$work/host"
cp "$com" "$work/b/MIXLOAD.COM" || fail_now "no $com"
cp "$examples/stereo.mix" "$work/b/M/STEREO.MIX" &&
    cp "$examples/mono.mix" "$work/b/M/MONO.MIX" &&
    cp "$sb16/levels.mix" "$work/b/M/LEVELS.MIX" &&
    cp "$sb16/misnamed.mix" "$work/b/M/MISNAMED.MIX" || fail_now "no mix files"
names="STEREO MONO LEVELS MISNAMED"

{
    printf '@echo off\r\n'
    for name in $names; do
        printf 'B:\\MIXLOAD /16 B:\\M\\%s > B:\\O\\%s.OUT\r\n' "$name" "$name"
        printf 'call A:\\EL.BAT B:\\O\\%s.EL\r\n' "$name"
    done
    printf 'A:\\SHUTDOWN\r\n'
} >"$work/AUTOEXEC.BAT"
level_boot_floppy "$boot" "$here/shutdown.s"
data_floppy "$work/b/MIXLOAD.COM" "$work/b/M" "$work/b/O"

run_bochs "$bochs"
mcopy -s -n -i "$work/B.IMG" ::/O "$work/dos" || fail_now "cannot read B:\\O back"

mkdir "$work/runs"
awk -v dir="$work/runs" '
function hex2(v) { return length(v) == 1 ? "0" v : v }
/DSP Reset port write value [0-9a-f]+$/ {
    if ($NF == "1") { run++; file = dir "/run" run }
    if (run) print "out 226 " hex2($NF) > file
    next
}
/DSP Data port write, value [0-9a-f]+$/ {
    if (run) print "out 22c " hex2($NF) > file
    next
}
/mixer register [0-9a-f]+ set to [0-9a-f]+$/ {
    mixer++
    if (run) { print "out 224 " hex2($(NF - 3)) > file; print "out 225 " hex2($NF) > file }
}
END { printf "%d %d\n", run, mixer }' "$work/sb16.log" >"$work/counts" || fail_now "cannot parse the SB16 log"
read -r runs mixer <"$work/counts"
[ "$mixer" -gt 0 ] || fail_now "the SB16 log has no line \"mixer register RR set to VV\"; Bochs's settings or log format changed"
[ "$runs" -eq 4 ] || fail_now "the SB16 log holds $runs reset pulses for 4 files"

i=0
for name in $names; do
    i=$((i + 1))
    cp "$work/b/M/$name.MIX" "$work/host/$name.mix"
    host_status=0
    (cd "$work/host" && MIXLOAD_CARD=sb16 MIXLOAD_TRACE="$name.trace" "$host" /16 "$name" >"$name.lf") ||
        host_status=$?
    grep '^out ' "$work/host/$name.trace" >"$work/host/$name.out"
    sed 's/$/\r/' "$work/host/$name.lf" >"$work/host/$name.crlf"
    level=$(tr -d '\r\n ' <"$work/dos/$name.EL" 2>/dev/null)
    cmp -s "$work/host/$name.out" "$work/runs/run$i" || {
        fail "$name: Bochs's record (+) against the host's trace (-):"
        diff -u "$work/host/$name.out" "$work/runs/run$i" | tail -n +3 >&2
    }
    cmp -s "$work/host/$name.crlf" "$work/dos/$name.OUT" || fail "$name: stdout differs from the host's"
    [ "$level" = "$host_status" ] || fail "$name: ERRORLEVEL '$level', the host's status $host_status"
    echo "$name: $(grep -c '^out 225' "$work/runs/run$i") mixer registers set, ERRORLEVEL $level"
done
[ $failures -eq 0 ] || exit 1
echo "Bochs: its record of MIXLOAD /16 equals the host's trace for all 4 files"
