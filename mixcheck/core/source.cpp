// The source map: the line and column of a byte offset in a mix file, and
// the part of its line shown.

#include "mixcheck/core/source.h"

void init_source(source *s, const char *path, const unsigned char *bytes, long size)
{
    *s = {};
    s->path = path;
    s->bytes = bytes;
    s->size = size;
}

void place(source *s, long offset, int *line, int *column)
{
    if (offset < s->cached_offset || s->cached_line == 0) {
        s->cached_offset = 0;
        s->cached_line = 1;
        s->cached_column = 1;
    }
    long i = s->cached_offset;
    int l = s->cached_line, c = s->cached_column;
    for (; i < offset && i < s->size; i++) {
        unsigned char b = s->bytes[i];
        if (b == '\n' || (b == '\r' && !(i + 1 < s->size && s->bytes[i + 1] == '\n'))) {
            l++;
            c = 1;
        } else if (b != '\r') {
            c++;
        }
    }
    s->cached_offset = i;
    s->cached_line = l;
    s->cached_column = c;
    *line = l;
    *column = c;
}

void find_excerpt(const source *s, long offset, excerpt *e)
{
    long start = offset < s->size ? offset : s->size;
    while (start > 0 && s->bytes[start - 1] != '\n' && s->bytes[start - 1] != '\r')
        start--;
    long end = start;
    while (end < s->size && s->bytes[end] != '\n' && s->bytes[end] != '\r')
        end++;
    long from = start, to = end;
    if (offset - from > EXCERPT_BYTES / 2)
        from = offset - EXCERPT_BYTES / 2;
    if (to - from > EXCERPT_BYTES)
        to = from + EXCERPT_BYTES;
    *e = { start, end, from, to };
}
