#!/bin/sh
# Runs the reader fuzzer for a bounded time, starting from our seed files in a
# scratch corpus so the seeds stay as committed.
set -eu
. "$(dirname "$0")/../lib.sh"
fuzzer=$1 seeds=$2 seconds=${3:-20}
make_work
cp "$seeds"/* "$work"/
"$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=4096 "$work"
