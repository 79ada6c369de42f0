// mixcheck's own lines: see report.h.

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mixcheck/mixcheck.h"
#include "mixcheck/report.h"

void add(line_buf *b, const char *format, ...)
{
    if (b->length >= LINE_SIZE - 1)
        return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(b->text + b->length, (size_t)(LINE_SIZE - b->length), format, args);
    va_end(args);
    if (n > 0)
        b->length = b->length + n < LINE_SIZE - 1 ? b->length + n : LINE_SIZE - 1;
}

void add_escaped(line_buf *b, const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c < ' ' || c >= 0x7F || c == '\\' || c == '"')
            add(b, "\\x%02x", c);
        else
            add(b, "%c", c);
    }
}

void add_text(line_buf *b, const char *text)
{
    if (!*text) {
        add(b, "\"\"");
        return;
    }
    add_escaped(b, text, strlen(text));
}

void print_file_error(const char *path, const char *text)
{
    fprintf(stdout, "%s: error: %s\n", path, text);
}

void internal_error(const char *what)
{
    fflush(stdout);
    fprintf(stderr, "mixcheck: internal limit: %s\n", what);
    exit(EXIT_INTERNAL);
}
