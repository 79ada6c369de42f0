#ifndef MIXLOAD_DOS_ARGS_H
#define MIXLOAD_DOS_ARGS_H

#include <stdint.h>

// The words of a PSP command tail as argv: the length byte (not counting
// the CR), then the text, ended by CR; redirections are already gone.
// Words are split at spaces and tabs. argv[0] is program_name; the words
// and dos_args are static, and dos_args ends with a null.
int dos_split_tail(const uint8_t *tail, char *program_name);
extern char *dos_args[];

#endif
