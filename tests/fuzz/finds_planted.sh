#!/bin/sh
# The DOS-against-host fuzzer must find a divergence when there is one,
# from the seeds, within SECONDS each:
#   - the machine's own plant (MIXLOAD_FUZZ_PLANT): it hands the .COM the
#     first '7' of each read as '8';
#   - the ungetc_buffer_end mutant: MIXLOAD.COM built on a mutant worker
#     tree with tests/mutants/ungetc_buffer_end.patch, whose fault shows
#     only with a number run into a name at the end of a read.
# usage: finds_planted.sh FUZZER SEEDS SECONDS SOURCE BUILD
set -eu
fuzzer=$1 seeds=$2 seconds=$3 source=$4 build=$5
here=$(dirname "$0")
text="fuzz.dos_diff: divergence"

echo "planted: a '7' read as '8'"
MIXLOAD_FUZZ_PLANT=1 "$here/expect_finding.sh" "$fuzzer" "$seeds" "$seconds" "$text"

echo "planted: the ungetc_buffer_end mutant"
"$source/tests/mutants/mutant.sh" build "$source" "$build" ungetc_buffer_end MIXLOAD.COM
MIXLOAD_FUZZ_COM=$build/mutants/ungetc_buffer_end/MIXLOAD.COM \
    "$here/expect_finding.sh" "$fuzzer" "$seeds" "$seconds" "$text"
