#ifndef MIXCHECK_CORE_FAR_TEXT_H
#define MIXCHECK_CORE_FAR_TEXT_H

// Long texts read only now and then (--explain's), which MIXCHECK.EXE
// keeps in a segment of their own, outside its full data segment: they
// are defined FAR_TEXT and read through far_text_line alone, never
// through their pointer. Elsewhere they are plain arrays (core/arena.cpp).

#include <stddef.h>

#ifdef MIXCHECK_FAR_TEXT
#define FAR_TEXT __attribute__((section(".fartext")))
#else
#define FAR_TEXT
#endif

// From offset at of text into line: up to and with its next '\n', or to
// its end, at most size - 1 bytes, then a NUL. The bytes copied; 0 at the
// end of the text.
size_t far_text_line(const char *text, size_t at, char *line, size_t size);

#endif
