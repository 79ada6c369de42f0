# Shared by the DOSBox tests; sourced, not run. Each test writes a TEST.BAT
# into a C: folder, runs it with run_dosbox and reads back the files the
# batch file left there.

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
# configuration in WORK (no sound, a fixed speed, the card at 220h), and
# fails when DOSBox does not get to the end of it. DOSBOX_SBTYPE=none
# takes the card out.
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
    fi
}
