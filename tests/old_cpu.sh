#!/bin/sh
# MIXLOAD.COM on an 8086 and on a 286: it must say it needs a 386, exit with
# status 4 and touch no port, running only 8086 instructions until then.
# usage: old_cpu.sh DOSRUN MIXLOAD.COM MIXFILE
set -u
. "$(dirname "$0")/lib.sh"
dosrun=$1 com=$2 mixfile=$3
make_work
cp "$mixfile" "$work/setup.mix"
cd "$work" || exit 1
printf 'MIXLOAD needs a 386 or later.\r\n' >want
failures=0
for cpu in 8086 286; do
    MIXLOAD_CARD=register MIXLOAD_TRACE=trace "$dosrun" --cpu $cpu "$com" setup >out 2>err
    status=$?
    [ $status = 4 ] || { echo "$cpu: status $status, expected 4: $(cat err)"; failures=1; }
    cmp -s want out || { echo "$cpu: stdout was: $(od -c out | head -3)"; failures=1; }
    [ -f trace ] && [ ! -s trace ] || { echo "$cpu: ports touched: $(cat trace)"; failures=1; }
    rm -f trace
done
[ $failures = 0 ] && echo "8086 and 286 refused with status 4, no port touched"
exit $failures
