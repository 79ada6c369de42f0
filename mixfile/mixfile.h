#ifndef MIXLOAD_MIXFILE_H
#define MIXLOAD_MIXFILE_H

#include <stdint.h>
#include <stdio.h>

// The one stream of the mix file, which the readers below read: main
// opens it, the checker points it at its own. Global so that syntax_error
// can close it from inside a route.
extern FILE *mix_stream;

// A token store: at most 9 characters and the terminator. A longer token is
// read whole and its first 9 bytes are kept.
const int TOKEN_SIZE = 10;

// Reads the header entry, two word tokens, from mix_stream.
void read_header(char *first, char *second);

// Reads one entry, a word token and a number token, from mix_stream.
void read_entry(char *name, int16_t *value);

// True when a and b are equal once A-Z are folded to a-z.
bool names_match(const char *a, const char *b);

#endif
