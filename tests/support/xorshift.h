// A small seeded random stream (Marsaglia's 32-bit xorshift), the same on
// every machine, for the generated corpora and the fuzzers' own mutations:
// a seed always gives the same files. The state must not start at 0.
#pragma once

#include <stdint.h>

struct xorshift {
    uint32_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // The next value, below n (n > 0).
    int below(int n) { return (int)(next() % (uint32_t)n); }
    bool one_in(int n) { return below(n) == 0; }
};
