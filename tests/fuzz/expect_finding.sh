#!/bin/sh
# Runs a fuzzer that must find something: with a fault planted in what it
# tests, it has to stop with a report containing TEXT within SECONDS.
# usage: expect_finding.sh FUZZER SEEDS SECONDS TEXT
set -u
. "$(dirname "$0")/../lib.sh"
fuzzer=$1 seeds=$2 seconds=$3 text=$4
make_work
mkdir "$work/corpus"
cp "$seeds"/* "$work/corpus"/
"$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$work/" \
    "$work/corpus" >"$work/log" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
    tail -n 5 "$work/log"
    echo "FAIL: no finding in $seconds seconds"
    exit 1
fi
if ! grep -q -- "$text" "$work/log"; then
    tail -n 40 "$work/log"
    echo "FAIL: the fuzzer stopped (status $status), but not with \"$text\""
    exit 1
fi
sed -n "/$text/,/deadly signal/p" "$work/log" | head -n 40
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
echo "ok: found after ${runs:-?} executions"
