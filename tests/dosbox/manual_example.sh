#!/bin/sh
# Runs the manual's own AUTOEXEC.BAT lines in DOSBox, as a user would: the
# call C:\SOUND\MIXLOAD C:\SOUND\SETUP.MIX and its IF ERRORLEVEL ladder,
# cut out of MIXLOAD.TXT's source. Each branch's ECHO must be the one for
# its cause:
#   0  SETUP.MIX in place, on DOSBox's SB16: the 14 echo lines, no message;
#   1  SETUP.MIX gone: "fopen failed.", the line that names the file
#      tried, and the could-not-open message;
#   3  no card at all: "DSP not responding." and the card message.
# The first run also shows that a name typed with its extension in
# capitals opens the file, and with no .mix added.
#
# usage: manual_example.sh DOSBOX MIXLOAD.COM HOST_MIXLOAD MANUAL EXAMPLES_DIR

set -u
. "$(dirname "$0")/../lib.sh"
dosbox=$1 com=$2 host=$3 manual=$4 examples=$5

make_work

# The example: the indented block from its @ECHO OFF to :MIXOK.
awk '/^    @ECHO OFF$/ { n = 0; block = "" }
     /^    / { block = block substr($0, 5) "\n"; n++ }
     /^    :MIXOK$/ && n > 1 { printf "%s", block; found = 1; exit }
     !/^    / { block = ""; n = 0 }
     END { exit !found }' "$manual" >"$work/example" ||
    fail_now "no ERRORLEVEL example in $manual"
grep -q '^IF ERRORLEVEL 3 ' "$work/example" || fail "the example has no branch for ERRORLEVEL 3"
sed -n 2p "$work/example" | grep -q '^C:\\SOUND\\MIXLOAD C:\\SOUND\\SETUP.MIX$' ||
    fail "the example does not call MIXLOAD right after @ECHO OFF"

# Every line that prints gets its output appended to LOG, so that both
# MIXLOAD's own lines and the branch's ECHO are kept.
as_batch() {  # LOG
    log=$(printf '%s' "$1" | sed 's/\\/\\\\/g')
    sed -e "s/^\\(C:\\\\SOUND\\\\MIXLOAD .*\\)\$/\\1 >> $log/" \
        -e "s/^\\(ECHO .*\\)\$/\\1 >> $log/" -e 's/$/\r/' "$work/example"
}

# boot NAME SBTYPE STEPS...: one DOSBox run. A step is a batch line, or
# @N for a copy of the example logging to C:\LOGN.TXT, in a batch file of
# its own since a GOTO finds the first label of its name in a file.
boot() {
    dir=$work/$1 sbtype=$2
    shift 2
    mkdir -p "$dir/c/SOUND"
    cp "$com" "$dir/c/SOUND/MIXLOAD.COM"
    cp "$examples/stereo.mix" "$dir/c/SOUND/SETUP.MIX"
    printf '@echo off\r\n' >"$dir/c/TEST.BAT"
    for step in "$@"; do
        case $step in
            @*) as_batch "C:\\LOG${step#@}.TXT" >"$dir/c/EX${step#@}.BAT"
                printf 'call C:\\EX%s.BAT\r\n' "${step#@}" >>"$dir/c/TEST.BAT" ;;
            *) printf '%s\r\n' "$step" >>"$dir/c/TEST.BAT" ;;
        esac
    done
    printf 'exit\r\n' >>"$dir/c/TEST.BAT"
    DOSBOX_SBTYPE=$sbtype run_dosbox "$dosbox" "$dir" "$dir/c/TEST.BAT"
}
boot card sb16 @0 'DEL C:\SOUND\SETUP.MIX' @1
boot nocard none @3

expect() {  # LOG EXPECTED-FILE
    if [ ! -f "$1" ]; then
        fail "DOSBox left no $(basename "$1")"
    elif ! cmp -s "$2" "$1"; then
        fail "$(basename "$1") holds:
$(tr -d '\r' <"$1")
expected:
$(tr -d '\r' <"$2")"
    fi
}
mkdir "$work/host"
cp "$examples/stereo.mix" "$work/host/SETUP.MIX"
(cd "$work/host" && MIXLOAD_CARD=dsp "$host" SETUP.MIX) | sed 's/$/\r/' >"$work/log0"
[ "$(wc -l <"$work/log0")" -eq 14 ] || fail "the host build printed $(wc -l <"$work/log0") lines"
printf '%s\r\n' 'fopen failed.' 'cannot open C:\SOUND\SETUP.MIX; MIXLOAD /? for help' \
    'MIXLOAD could not open C:\SOUND\SETUP.MIX' >"$work/log1"
printf '%s\r\n' 'DSP not responding.' \
    'The sound card at 220h did not answer: levels not all set' >"$work/log3"
expect "$work/card/c/LOG0.TXT" "$work/log0"
expect "$work/card/c/LOG1.TXT" "$work/log1"
expect "$work/nocard/c/LOG3.TXT" "$work/log3"

[ $failures -eq 0 ] || exit 1
echo "DOSBox: the manual's ERRORLEVEL example took its branch for 0, 1 and 3"
