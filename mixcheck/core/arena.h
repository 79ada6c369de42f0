#ifndef MIXCHECK_CORE_ARENA_H
#define MIXCHECK_CORE_ARENA_H

// Where a file's records are kept (records.h): ARENA_SIZE bytes, held by
// arena.cpp in an array of its own, or by a front end that keeps them
// elsewhere (MIXCHECK.EXE, outside its full data segment).

#include "mixcheck/core/records.h"

const unsigned ARENA_SIZE = sizeof(record_store);

// Stores length bytes at offset at; at + length <= ARENA_SIZE.
void arena_store(unsigned at, const void *from, unsigned length);
// Copies the length bytes kept from offset at into to.
void arena_load(void *to, unsigned at, unsigned length);

#endif
