#ifndef MIXCHECK_CORE_ARENA_H
#define MIXCHECK_CORE_ARENA_H

// Where report.cpp keeps the text of its lines until flush: ARENA_SIZE
// bytes, held by arena.cpp in an array of its own, or by a front end that
// keeps them elsewhere (MIXCHECK.EXE, outside its full data segment).

const int ARENA_SIZE = 12288;

// Stores length bytes of text at offset at; at + length <= ARENA_SIZE.
void arena_store(int at, const char *text, int length);
// Hands the length bytes kept from offset at to write_out.
void arena_write(int at, int length);

#endif
