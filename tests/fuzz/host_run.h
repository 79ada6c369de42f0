#ifndef MIXLOAD_TESTS_FUZZ_HOST_RUN_H
#define MIXLOAD_TESTS_FUZZ_HOST_RUN_H

// One whole run of the host program in-process, for the fuzzers: main with
// the argument "f", the mix file f.mix served from memory, the simulated
// card on the ports, everything it does recorded.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "sim/sim.h"

// The fuzzers' own input layout: the first byte picks the card (bits 0-1),
// a failing close (bit 2) and a failing read (bits 3-7, its number),
// the rest is the mix file.
struct run_input {
    card_kind card;
    bool fail_close;
    int fail_read;              // 0: none; N: the Nth DOS read fails
    const uint8_t *file;
    size_t size;
};
bool split_input(const uint8_t *data, size_t size, run_input *input);

// How many bytes a DOS read asks for: the DOS runtime's buffer. The host
// run fails the getc at which the DOS runtime would make its Nth read, so
// that both builds can fail the same read.
const size_t DOS_READ_SIZE = 128;

// A port event: direction, port and byte packed as one word.
const uint32_t EVENT_IN = 0x1000000;
inline uint32_t port_event(bool in, uint16_t port, uint8_t byte)
{
    return (in ? EVENT_IN : 0) | (uint32_t)port << 8 | byte;
}

// The ports the routes use, as indexes into the per-port counts.
enum port_index { AT_MIXER, AT_DSP_RESET, AT_DSP_WRITE, AT_OTHER_PORT, PORT_INDEXES };

struct host_run {
    int status;
    std::string out;                // stdout
    bool keep_events;               // set by the caller: fill events
    std::vector<uint32_t> events;   // port reads and writes, in order
    long reads[PORT_INDEXES];
    long writes[PORT_INDEXES];
    long port_accesses;
    bool opened;
    int closes;
    bool used_after_close;          // a stream call after the close
    bool stopped;                   // it did not end: the access bound was hit
};

// Ports a run may not exceed: far more than any route makes (a DSP that
// never answers costs 65,535 reads once), so reaching it means a loop.
const long MAX_PORT_ACCESSES = 1000000;

void run_host(const run_input &input, host_run *run);

#endif
