#!/bin/sh
# mixcheck.card: --card on each simulated card, from build/mixcheck and
# from MIXCHECK.EXE in the emulator harness. CARD.txt is the whole stdout
# and "exit STATUS"; CARD.trace the port trace, each run of equal lines
# as "COUNT LINE". The EXE's stdout is the same with CR LF, its trace the
# same without the delay lines. Then the probe and the ready test are
# MIXLOAD's own: build/mixload's trace for the example (stereo on, which
# gives the reset) begins with the same probe, polls 22Ch as many times
# in its first ready test, and gives the same reset. Last, the command
# lines and settings that are refused.
#
# usage: card_sim.sh MIXCHECK DOSRUN MIXCHECK.EXE MIXLOAD EXAMPLES FIXTURES

set -u
mixcheck=$1 dosrun=$2 exe=$3 mixload=$4 examples=$5 fixtures=$6
. "$(dirname "$0")/../../../tests/lib.sh"
make_work

# The runs of equal lines in a trace, as the fixtures keep them.
runs() {
    uniq -c "$1" | sed 's/^ *//'
}

# The first unbroken run of reads of 22Ch, as "COUNT BYTE" runs.
ready_reads() {
    awk '/^in 22c / { print $3; seen = 1; next } seen { exit }' "$1" | uniq -c | sed 's/^ *//'
}

for card in register dsp dsp-slow none sb16 sb16-mute; do
    # The simulated SB16s' files are sim_CARD: sb16.txt is DOSBox's.
    fixture=$card
    case $card in sb16*) fixture=sim_$card ;; esac
    status=0
    MIXLOAD_CARD=$card MIXLOAD_TRACE=$work/$card.trace "$mixcheck" --card \
        >"$work/$card.out" 2>&1 || status=$?
    echo "exit $status" >>"$work/$card.out"
    cmp -s "$fixtures/$fixture.txt" "$work/$card.out" || {
        fail "$card: mixcheck --card (+) against $fixture.txt (-):"
        diff -u "$fixtures/$fixture.txt" "$work/$card.out" | tail -n +3 >&2
    }
    runs "$work/$card.trace" >"$work/$card.runs"
    cmp -s "$fixtures/$fixture.trace" "$work/$card.runs" || {
        fail "$card: the trace (+) against $fixture.trace (-):"
        diff -u "$fixtures/$fixture.trace" "$work/$card.runs" | tail -n +3 >&2
    }

    status=0
    MIXLOAD_CARD=$card MIXLOAD_TRACE=$work/$card.dos_trace "$dosrun" "$exe" --card \
        >"$work/$card.dos" 2>&1 || status=$?
    echo "exit $status" >>"$work/$card.dos"
    sed '$!s/$/\r/' "$fixtures/$fixture.txt" >"$work/$card.crlf"
    cmp -s "$work/$card.crlf" "$work/$card.dos" || {
        fail "$card: MIXCHECK.EXE --card (+) against $fixture.txt with CR LF (-):"
        diff -u "$work/$card.crlf" "$work/$card.dos" | tail -n +3 >&2
    }
    grep -v '^delay ' "$work/$card.trace" >"$work/$card.no_delay"
    cmp -s "$work/$card.no_delay" "$work/$card.dos_trace" ||
        fail "$card: MIXCHECK.EXE's trace is not build/mixcheck's without its delay lines"

    MIXLOAD_CARD=$card MIXLOAD_TRACE=$work/$card.mixload "$mixload" "$examples/stereo.mix" \
        >/dev/null 2>&1
    [ "$(head -3 "$work/$card.mixload")" = "$(head -3 "$work/$card.trace")" ] ||
        fail "$card: the probe is not MIXLOAD's: $(head -3 "$work/$card.trace" | tr '\n' ' ')"
    [ "$card" = register ] && continue
    ready_reads "$work/$card.mixload" >"$work/$card.mixload_ready"
    ready_reads "$work/$card.trace" >"$work/$card.ready"
    cmp -s "$work/$card.mixload_ready" "$work/$card.ready" ||
        fail "$card: the ready test reads 22Ch as $(tr '\n' ' ' <"$work/$card.ready"), MIXLOAD as $(tr '\n' ' ' <"$work/$card.mixload_ready")"
    [ "$(grep -A2 -m1 '^out 226 01' "$work/$card.mixload")" = \
      "$(grep -A2 -m1 '^out 226 01' "$work/$card.trace")" ] ||
        fail "$card: the reset is not MIXLOAD's"
done

# refused COMMAND EXPECTED-STDERR: status 64, that message, no port touched.
refused() {
    expected=$1
    shift
    rm -f "$work/refused.trace"
    status=0
    MIXLOAD_TRACE=$work/refused.trace "$@" >"$work/refused.out" 2>"$work/refused.err" ||
        status=$?
    [ $status -eq 64 ] || fail "$*: status $status, not 64"
    [ ! -s "$work/refused.out" ] || fail "$*: printed on stdout: $(cat "$work/refused.out")"
    [ "$(cat "$work/refused.err")" = "$expected" ] ||
        fail "$*: said '$(cat "$work/refused.err")', not '$expected'"
    [ ! -s "$work/refused.trace" ] || fail "$*: touched a port"
}
touch "$work/a.mix"
usage="mixcheck: --card takes no file and no other option
Try 'mixcheck --help'."
refused "$usage" "$mixcheck" --card "$work/a.mix"
refused "$usage" "$mixcheck" "$work/a.mix" --card
refused "$usage" "$mixcheck" --card --quiet
refused "$usage" "$mixcheck" --route dsp --card
refused "MIXLOAD_CARD=sb99 is not a card; use one of: register, dsp, dsp-slow, none, sb16, sb16-mute" \
    env MIXLOAD_CARD=sb99 "$mixcheck" --card
status=0
"$dosrun" "$exe" --card A.MIX >"$work/dos_refused" 2>&1 || status=$?
[ $status -eq 64 ] || fail "MIXCHECK.EXE --card A.MIX: status $status, not 64"
grep -q 'takes no file and no other option' "$work/dos_refused" ||
    fail "MIXCHECK.EXE --card A.MIX: $(cat "$work/dos_refused")"

[ $failures -eq 0 ] || exit 1
