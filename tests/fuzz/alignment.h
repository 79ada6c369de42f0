#ifndef MIXLOAD_TESTS_FUZZ_ALIGNMENT_H
#define MIXLOAD_TESTS_FUZZ_ALIGNMENT_H

// A mutation that moves the mix file's bytes against the DOS runtime's
// 128-byte reads. Coverage cannot guide a fuzzer there: every input over
// 128 bytes runs the refill and ungetc code alike, whichever byte ends a
// read. So this mutation picks a byte where the reader ends a token, the
// byte it gives back (a blank, or the letter after a number as in 12X),
// and inserts or removes blanks ahead of it, which the reader skips, until
// that byte is the last byte of a read (mostly) or the first.
//
// Used by a fuzzer's LLVMFuzzerCustomMutator for some of its mutations;
// the input layout is host_run.h's: a settings byte, then the mix file.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "host_run.h"
#include "tests/support/xorshift.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

namespace alignment {

inline bool is_blank(uint8_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Where the reader stops a token: after a non-blank, at a blank or where
// digits start or stop.
inline bool ends_token(const uint8_t *file, size_t p)
{
    return p > 0 && !is_blank(file[p - 1]) &&
           (is_blank(file[p]) || is_digit(file[p - 1]) != is_digit(file[p]));
}

// Mutates data in place; returns the new size, or 0 when it cannot (the
// caller then mutates another way).
inline size_t mutate(uint8_t *data, size_t size, size_t max_size, unsigned seed)
{
    if (size < 3)
        return 0;
    uint8_t *file = data + 1;
    size_t length = size - 1;
    xorshift r{ seed | 1u };

    // The byte to move: one where a token ends, else any.
    size_t ends = 0;
    for (size_t p = 1; p < length; p++)
        ends += ends_token(file, p);
    size_t p = 0;
    if (ends > 0 && r.below(8) != 0) {
        size_t pick = r.below((uint32_t)ends);
        for (p = 1; !ends_token(file, p) || pick-- > 0; p++) {
        }
    } else {
        p = r.below((uint32_t)length);
    }

    // Where in a read it goes: its last byte, its first, or anywhere.
    uint32_t choice = r.below(8);
    size_t place = choice < 6 ? DOS_READ_SIZE - 1 : choice == 6 ? 0 : r.below(DOS_READ_SIZE);
    size_t insert = (place + DOS_READ_SIZE - p % DOS_READ_SIZE) % DOS_READ_SIZE;
    if (insert == 0)
        return 0;

    // Leading blanks a former mutation put there are taken away again
    // when that does it, so that inputs do not only grow.
    size_t remove = DOS_READ_SIZE - insert;
    size_t leading = 0;
    while (leading < length && file[leading] == ' ')
        leading++;
    if (leading >= remove && r.below(2) == 0) {
        memmove(file, file + remove, length - remove);
        return size - remove;
    }
    if (size + insert > max_size)
        return 0;

    // The blanks go at the start of the file or into a run of blanks
    // before the byte: the reader skips them there alike.
    size_t at = 0;
    if (r.below(2) == 0) {
        size_t blanks = 0;
        for (size_t q = 0; q < p; q++)
            blanks += is_blank(file[q]);
        if (blanks > 0) {
            size_t pick = r.below((uint32_t)blanks);
            for (at = 0; !is_blank(file[at]) || pick-- > 0; at++) {
            }
        }
    }
    memmove(file + at + insert, file + at, length - at);
    memset(file + at, ' ', insert);
    return size + insert;
}

// One mutation in four is this one, the others are libFuzzer's own.
inline size_t mutate_sometimes(uint8_t *data, size_t size, size_t max_size, unsigned seed)
{
    if (seed % 4 == 0) {
        size_t aligned = mutate(data, size, max_size, seed / 4);
        if (aligned)
            return aligned;
    }
    return LLVMFuzzerMutate(data, size, max_size);
}

} // namespace alignment

#endif
