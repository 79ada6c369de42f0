#ifndef MIXLOAD_TESTS_FUZZ_DOS_FUZZ_H
#define MIXLOAD_TESTS_FUZZ_DOS_FUZZ_H

// The emulated side of the DOS-against-host fuzzers (fuzz_dos_diff.cpp,
// fuzz_mixcheck_dos.cpp): the program opened once in a machine that counts
// blocks, and the blocks each run reaches fed to libFuzzer as extra
// counters, one per block and one per pair of blocks run one after the
// other. At exit it prints how much of the program the inputs reached;
// with MIXLOAD_FUZZ_BLOCKS set, it also writes the offset of every byte
// the blocks reached, one a line, to that file: to see what was never run.

#include <stddef.h>
#include <stdint.h>

#include "machine.h"

// A fuzzer's DOS program.
struct fuzzed_program {
    const char *fuzzer;             // "fuzz.dos_diff", for its messages
    const char *name;               // "MIXLOAD.COM", as DOS runs it
    const char *path_variable;      // when set, names the file to run
    const char *path;               // else this one: the build's
    unsigned long long budget;      // blocks a run
};

// Opens the machine for the program with io, whose on_block is set here;
// on failure says why and exits.
void open_fuzzed_program(const fuzzed_program &program, machine_io io);

// One run of the program with options (the budget is the program's) and
// one file served from memory under file_name. With MIXLOAD_FUZZ_PLANT
// set, the machine hands the program the first '7' of each read as '8': a
// divergence planted to show that the fuzzer finds one. False when the
// arguments do not fit a command tail.
bool run_fuzzed_program(machine_options options, const char *file_name, const uint8_t *file,
                        size_t file_size, int arg_count, const char *const *args,
                        machine_result *result);

#endif
