#ifndef MIXLOAD_DOS_TEXT_OUT_H
#define MIXLOAD_DOS_TEXT_OUT_H

#include <stddef.h>
#include <stdint.h>

// Text written to a DOS handle through INT 21h 40h, with CR LF line ends
// (dos/text.h). Held in the buffer until it fills or text_flush.
struct text_out {
    uint16_t handle;
    uint16_t used;
    char buffer[256];
};

void text_write(text_out *t, const char *text, size_t length);
void text_flush(text_out *t);

#endif
