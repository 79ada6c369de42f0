// The source map: a mix file's bytes, and the line and column of a byte
// offset in them.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mixcheck/mixcheck.h"

bool load_source(source *s, const char *path)
{
    memset(s, 0, sizeof *s);
    s->path = path;
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    long capacity = 4096;
    s->bytes = (unsigned char *)malloc((size_t)capacity);
    size_t got;
    while (s->bytes && (got = fread(s->bytes + s->size, 1, (size_t)(capacity - s->size), f)) > 0) {
        s->size += (long)got;
        if (s->size == capacity) {
            capacity *= 2;
            unsigned char *grown = (unsigned char *)realloc(s->bytes, (size_t)capacity);
            if (!grown)
                free(s->bytes);
            s->bytes = grown;
        }
    }
    bool ok = s->bytes && !ferror(f);
    int saved = errno;
    fclose(f);
    errno = saved;
    if (!ok) {
        free(s->bytes);
        s->bytes = nullptr;
    }
    return ok;
}

void free_source(source *s)
{
    free(s->bytes);
    s->bytes = nullptr;
}

// Line and column of a byte offset, both from 1. LF, CR and CR LF each end
// one line.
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
