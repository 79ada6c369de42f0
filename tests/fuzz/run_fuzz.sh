#!/bin/sh
# Runs a fuzzer for a bounded time from the files of SEEDS and of each
# MORE folder. libFuzzer writes what it finds into its first corpus folder,
# so that is a scratch folder, and the committed ones stay as they are.
# usage: run_fuzz.sh FUZZER SEEDS [SECONDS [MORE...]]
set -eu
. "$(dirname "$0")/../lib.sh"
fuzzer=$1 seeds=$2 seconds=${3:-20}
shift 2
[ $# -eq 0 ] || shift
make_work
"$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=4096 "$work" "$seeds" "$@"
