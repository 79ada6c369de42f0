#ifndef MIXCHECK_CORE_READING_H
#define MIXCHECK_CORE_READING_H

// What the program's reader did with the file's bytes, as both the wording
// and --fix's planner take it from a read (record.h's read_info): the
// blanks and line ends, where a word ends, a NUL inside a word, a value
// missing, a number past 16 bits, the final Ctrl-Z, the channel a name
// names.

#include "mixcheck/core/record.h"
#include "mixcheck/core/source.h"

// The reader's blanks, as mixfile.cpp takes them: space and \t to \r, the
// line ends among them.
bool is_blank(unsigned char c);
// LF and CR: each ends a line, CR LF too.
bool is_line_end(unsigned char c);
// The bytes of the word that starts at offset, up to the next blank.
long word_length_at(const source *s, long offset);
// A NUL byte inside a word: the stored text ends before the word does.
bool nul_inside(const word_info *word);
// A line end between the name and the word that stopped the number: the
// value is missing, and that word is the next entry's name.
bool value_missing(const source *s, const read_info *ri);
// The number as written in the file, past any 16-bit wrap; it saturates
// far beyond 16 bits.
long written_number(const source *s, const number_info *n);
// A number read wrapped to 16 bits.
bool wraps(const source *s, const number_info *n);
// A word that begins with the Ctrl-Z end mark, 0x1A.
bool is_end_mark(const char *name);
// An entry that is the Ctrl-Z end mark alone, with nothing after it: the
// file's final end mark.
bool is_final_end_mark(const read_info *ri);
// The file's first line end, CR LF, LF or CR; LF when it has none: the
// one --fix writes where it adds a line end.
const char *line_end_style(const source *s);
// The index in channel_sequence of a name, or -1.
int channel_kind(const char *name);

#endif
