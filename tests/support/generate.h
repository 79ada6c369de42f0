#ifndef MIXLOAD_TESTS_GENERATE_H
#define MIXLOAD_TESTS_GENERATE_H

#include <stdint.h>

#include <string>

// A seeded stream of mix files: well-formed stereo and mono files with
// random values, and files with the faults users make and the bytes that
// trip readers. The same seed always gives the same files.
struct generated_file {
    std::string kind;
    std::string bytes;
};

generated_file generate_mix_file(uint32_t seed);

#endif
