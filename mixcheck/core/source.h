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

// The part of the line that holds offset shown under a diagnostic: the
// bytes [from, to), a window of EXCERPT_BYTES around offset when the line,
// [start, end), is longer.
const int EXCERPT_BYTES = 64;
struct excerpt {
    long start, end;
    long from, to;
};
void find_excerpt(const source *s, long offset, excerpt *e);

#endif
