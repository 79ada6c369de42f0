#include <stdio.h>

#include "dos.h"
#include "stream.h"

// The one input stream. The program never has two files open, so a second
// fopen while this one is in use fails instead of needing a table.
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

// A read error is taken as the end of the file. Once the end-of-file
// indicator is set no more reads are tried; it is only ever set with the
// buffer empty, so it is looked at only then.
int getc(FILE *stream)
{
    if (stream->pos == stream->end) {
        uint16_t count = 0;
        if (!(stream->flags & STREAM_AT_EOF) &&
            !dos_read(stream->handle, stream->buffer + 1, STREAM_BUFFER_SIZE,
                      &count))
            count = 0;
        if (count == 0) {
            stream->flags |= STREAM_AT_EOF;
            return EOF;
        }
        stream->pos = 1;
        stream->end = (uint16_t)(1 + count);
    }
    return stream->buffer[stream->pos++];
}

// buffer[0] is never filled by a read, so after any getc there is room.
int ungetc(int c, FILE *stream)
{
    if (c == EOF || stream->pos == 0)
        return EOF;
    stream->buffer[--stream->pos] = (unsigned char)c;
    stream->flags &= (uint8_t)~STREAM_AT_EOF;
    return (unsigned char)c;
}

int feof(FILE *stream)
{
    return stream->flags & STREAM_AT_EOF;
}

int fclose(FILE *stream)
{
    stream->flags = 0;
    return dos_close(stream->handle) ? 0 : EOF;
}
