#ifndef MIXLOAD_DOS_STREAM_H
#define MIXLOAD_DOS_STREAM_H

#include <stdint.h>
#include <stdio.h>

const uint16_t STREAM_BUFFER_SIZE = 128;

const uint8_t STREAM_OPEN = 1;
const uint8_t STREAM_AT_EOF = 2;
const uint8_t STREAM_ERROR = 4;

// What a FILE is. On input buffer[0] is kept free so that one ungetc
// always has room, even right after a refill. pos and end run 0..129, so
// bytes will do.
struct dos_stream {
    uint16_t handle;
    uint8_t pos;            // input: next byte; output: bytes held
    uint8_t end;            // input: one past the last byte held
    uint8_t flags;
    unsigned char buffer[1 + STREAM_BUFFER_SIZE];
};

#endif
