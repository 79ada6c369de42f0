#ifndef MIXLOAD_DOS_EXE_START_H
#define MIXLOAD_DOS_EXE_START_H

#include <stdint.h>

// The start of a small-model .EXE (dos/exe/crt0.S, start.cpp): argv from
// the PSP's command tail, then the program's dos_main, whose result goes
// to dos_main_exit. The program defines the three.

extern const char dos_program_name[];
int dos_main(int argc, char **argv);
[[noreturn]] void dos_main_exit(int status);

extern uint16_t dos_psp_segment;

#endif
