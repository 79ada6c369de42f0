#ifndef MIXCHECK_REPORT_H
#define MIXCHECK_REPORT_H

// mixcheck's own lines: a bounded line buffer, the one escaping of text
// from the file, and the end of the program on a fault of its own.

#include <stddef.h>

const int LINE_SIZE = 2048;

struct line_buf {
    char text[LINE_SIZE];
    int length;
};

void add(line_buf *b, const char *format, ...) __attribute__((format(printf, 2, 3)));
// length bytes of text from the file as they stand, with bytes that would
// not show escaped as \xNN.
void add_escaped(line_buf *b, const char *text, size_t length);
// A token store's text, escaped; "" when it is empty.
void add_text(line_buf *b, const char *text);

void print_file_error(const char *path, const char *text);
[[noreturn]] void internal_error(const char *what);

#endif
