#ifndef MIXLOAD_TESTS_HARNESS_DOS_PROGRAM_H
#define MIXLOAD_TESTS_HARNESS_DOS_PROGRAM_H

// A program file for the emulated machine: read it, find busy_delay in the
// symbols of the linked program a .COM is made from, make busy_delay return
// at once if asked, and open the machine for it. dosrun, the alignment
// sweep, the delay test, the checker's test and the fuzzers all set up
// their machine through here.

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "machine.h"

// A .COM of up to MACHINE_MAX_COM_SIZE bytes, or a small-model .EXE.
const size_t DOS_PROGRAM_MAX_SIZE = 0x30000;

// A text symbol as nm lists it.
struct text_symbol {
    uint32_t address;
    uint32_t size;          // 0 when listed without one (nm without -S)
    std::string name;       // the rest of the line, so that nm -C names with spaces stay whole
};

// The text symbols (types T, t, W, w) of nm output, "ADDRESS [SIZE] TYPE
// NAME" lines, in the order listed; other lines are passed over.
std::vector<text_symbol> read_text_symbols(FILE *nm_output);

// Reads a program file of up to DOS_PROGRAM_MAX_SIZE bytes; false with
// *error set ("PATH: cannot open", "PATH: cannot read", "PATH: larger ...").
bool read_program(const std::string &path, std::string *image, std::string *error);

// A program and what opening does with it.
struct dos_program {
    std::string path;               // the .COM or .EXE
    // With elf, the linked program the .COM is made from, opening finds
    // busy_delay in its symbols (nm -S -C), and with skip_busy_delay
    // patches it to return at once.
    std::string elf;
    std::string nm = "nm";
    bool skip_busy_delay = false;

    // Set by open_program.
    std::string image;              // the file's bytes, as read
    uint32_t delay_start = 0;       // busy_delay's offsets in the program's
    uint32_t delay_end = 0;         // segment, with elf
};

// Reads the program, finds and patches busy_delay as asked and opens the
// machine for it under name; false with *error set.
bool open_program(dos_program *program, const char *name, const machine_io &io,
                  const machine_options &options, std::string *error);

// open_program in fast mode, as the differential tests and the fuzzers run
// a program many times: blocks, not instructions, are counted, budget of
// them a run.
bool open_counting_blocks(dos_program *program, const char *name, const machine_io &io,
                          unsigned long long budget, std::string *error);

#endif
