#!/bin/sh
# MIXCHECK.EXE on an 8086 and on a 286: it must say it needs a 386 and exit
# with status 4, running only 8086 instructions until then, with no DOS
# call but the message (09h) and the exit (4Ch): no file opened, even with
# --fix, and no port touched. On a 386 the same command runs, checks the
# file and touches no port either, with or without a card.
# usage: mixcheck_old_cpu.sh DOSRUN MIXCHECK.EXE MIXFILE
set -u
. "$(dirname "$0")/lib.sh"
dosrun=$1 exe=$2 mixfile=$3
make_work
cp "$mixfile" "$work/SETUP.MIX"
cd "$work" || exit 1
printf 'MIXCHECK needs a 386 or later.\r\n' >want
failures=0

# run CPU CARD ARGS...: dosrun on CPU (386: none given), its stdout in out,
# the --stats lines and any message in err, the port trace in trace.
run() {
    cpu=$1 card=$2
    shift 2
    rm -f trace
    set -- --stats "$exe" "$@"
    [ "$cpu" = 386 ] || set -- --cpu "$cpu" "$@"
    MIXLOAD_CARD=$card MIXLOAD_TRACE=trace "$dosrun" "$@" >out 2>err
    status=$?
    [ -f trace ] && [ ! -s trace ] || { echo "$cpu, card $card: ports touched: $(cat trace)"; failures=1; }
}

run 386 register SETUP.MIX
[ $status = 0 ] || { echo "386: status $status, expected 0: $(cat err)"; failures=1; }
grep -q '^SETUP\.MIX: register-port route: clean; DSP-command route: clean' out ||
    { echo "386: the file was not checked: $(head -3 out)"; failures=1; }
cp out out.register
run 386 none SETUP.MIX
cmp -s out out.register || { echo "386: the output differs without a card"; failures=1; }

for cpu in 8086 286; do
    for args in SETUP.MIX "--fix SETUP.MIX"; do
        # shellcheck disable=SC2086 # the words of args
        run $cpu register $args
        [ $status = 4 ] || { echo "$cpu $args: status $status, expected 4: $(cat err)"; failures=1; }
        cmp -s want out || { echo "$cpu $args: stdout was: $(od -c out | head -3)"; failures=1; }
        grep -qx 'int 21h calls: 2: 09 4c' err ||
            { echo "$cpu $args: DOS calls other than the message and the exit: $(cat err)"; failures=1; }
        cmp -s "$mixfile" SETUP.MIX && [ ! -e SETUP.BAK ] ||
            { echo "$cpu $args: the file was touched"; failures=1; }
    done
done
[ $failures = 0 ] && echo "8086 and 286 refused with status 4, no file or port touched; a 386 checks the file"
exit $failures
