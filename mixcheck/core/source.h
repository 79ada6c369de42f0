#ifndef MIXCHECK_CORE_SOURCE_H
#define MIXCHECK_CORE_SOURCE_H

// A mix file's bytes with its name, to turn offsets into lines and columns.

struct source {
    const char *path;           // as the user named it; "-" for standard input
    const unsigned char *bytes;
    long size;
    long cached_offset;         // last position asked for, to go on from
    int cached_line;
    int cached_column;
};

void init_source(source *s, const char *path, const unsigned char *bytes, long size);

// Line and column of a byte offset, both from 1. LF, CR and CR LF each end
// one line.
void place(source *s, long offset, int *line, int *column);

#endif
