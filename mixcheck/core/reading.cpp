// What the reader did with the file's bytes: see reading.h.

#include "mixcheck/core/reading.h"

#include <string.h>

#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

// Looks again at the file's bytes beside the words and numbers a read recorded, to tell what the
// record alone leaves out. The byte tests serve the scans for a word's length and for a missing
// value, and written_number gives wraps the value to hold against the stored 16-bit one. Nothing
// here changes the source or keeps state between calls.
bool is_blank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_line_end(unsigned char c)
{
    return c == '\n' || c == '\r';
}

long word_length_at(const source *s, long offset)
{
    long end = offset;
    while (end < s->size && !is_blank(s->bytes[end]))
        end++;
    return end - offset;
}

bool nul_inside(const word_info *word)
{
    // strlen stops at the first NUL, so a text shorter than its word holds one, unless the text
    // fills its TOKEN_SIZE buffer and was only cut.
    return word->stored && (int)strlen(word->text) < word->length &&
           (int)strlen(word->text) < TOKEN_SIZE - 1;
}

bool value_missing(const source *s, const read_info *ri)
{
    for (long i = ri->words[0].end; i < ri->number.offset; i++)
        if (is_line_end(s->bytes[i]))
            return true;
    return false;
}

const long SATURATED = 1000000000;

long written_number(const source *s, const number_info *n)
{
    long i = n->offset, value = 0;
    bool negative = s->bytes[i] == '-';
    if (s->bytes[i] == '-' || s->bytes[i] == '+')
        i++;
    for (; i < n->end; i++)
        if (value < SATURATED)
            value = value * 10 + (s->bytes[i] - '0');
    return negative ? -value : value;
}

bool wraps(const source *s, const number_info *n)
{
    // 70000 in the file is stored as 70000 - 65536 = 4464, so the two differ.
    return n->converted && written_number(s, n) != n->value;
}

bool is_end_mark(const char *name)
{
    return name[0] == 0x1A;
}

bool is_final_end_mark(const read_info *ri)
{
    return ri->words[0].length == 1 && is_end_mark(ri->words[0].text) && ri->number.at_end;
}

int channel_kind(const char *name)
{
    for (int k = 0; k < CHANNEL_COUNT; k++)
        if (names_match(name, channel_sequence[k].name))
            return k;
    return -1;
}

const char *line_end_style(const source *s)
{
    for (long i = 0; i < s->size; i++) {
        if (s->bytes[i] == '\n')
            return "\n";
        // The bound keeps a CR that is the file's last byte from looking past the end.
        if (s->bytes[i] == '\r')
            return i + 1 < s->size && s->bytes[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}
