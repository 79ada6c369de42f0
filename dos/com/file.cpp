#include <stdio.h>

#include "app/app.h"
#include "dos/dos.h"
#include "dos/com/stream.h"

// The one input stream. The program never has two files open, so a second
// fopen while this one is in use fails instead of needing a table, and the
// calls below work on it whatever FILE pointer they are given: a fixed
// address takes less code than a pointer.
static FILE input;

FILE *fopen(const char *name, const char *mode)
{
    (void)mode;             // always "rb": DOS reads bytes as they are
    uint16_t handle;
    if ((input.flags & STREAM_OPEN) || !dos_open_read(name, &handle))
        return nullptr;
    input.handle = handle;
    input.pos = 1;
    input.end = 1;
    input.flags = STREAM_OPEN;
    return &input;
}

// DOS refuses to open a folder (error 5), so the plain open is the mix
// file's.
FILE *open_mix_file(const char *name)
{
    return fopen(name, "rb");
}

// A failed read ends the input as the end of the file does, and also sets
// the error indicator. Once either is set no more reads are tried: after a
// failure the file position is unknown, and a retry could hand the reader
// bytes from the middle of the file. Both are only ever set with the
// buffer empty, so they are looked at only then.
int getc(FILE *)
{
    if (input.pos == input.end) {
        if (input.flags & (STREAM_AT_EOF | STREAM_ERROR))
            return EOF;
        uint16_t count;
        if (!dos_read(input.handle, input.buffer + 1, STREAM_BUFFER_SIZE, &count)) {
            input.flags |= STREAM_AT_EOF | STREAM_ERROR;
            return EOF;
        }
        if (count == 0) {
            input.flags |= STREAM_AT_EOF;
            return EOF;
        }
        input.pos = 1;
        input.end = (uint8_t)(1 + count);
    }
    return input.buffer[input.pos++];
}

// buffer[0] is never filled by a read, so after any getc there is room.
int ungetc(int c, FILE *)
{
    if (c == EOF || input.pos == 0)
        return EOF;
    input.buffer[--input.pos] = (unsigned char)c;
    input.flags &= (uint8_t)~STREAM_AT_EOF;
    return (unsigned char)c;
}

int feof(FILE *)
{
    return input.flags & STREAM_AT_EOF;
}

int ferror(FILE *)
{
    return input.flags & STREAM_ERROR;
}

// Not inlined: it is called from three places.
__attribute__((noinline)) int fclose(FILE *)
{
    input.flags = 0;
    return dos_close_status(input.handle);     // 0 or EOF
}
