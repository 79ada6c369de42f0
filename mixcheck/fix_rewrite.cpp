// --fix, the rewrite: the entries rebuilt with the changes that need no
// guess.

#include <stdint.h>

#include "mixcheck/fix.h"
#include "mixer/mixer.h"

// A word in the case the reader's names are written in. Reports a change.
static std::string in_case(fix_job *job, int index, bool capitals)
{
    std::string was = word(job, index), now = folded(was, capitals);
    if (now != was)
        add_note(job, job->tokens[(size_t)index].start, false,
                 was + " written in " + (capitals ? "capitals" : "small letters") + ": " + now);
    return now;
}

const long WRAP_FREE = 32767;    // the largest magnitude read without wrapping

// The value as the reader converts it (16 bits, wrapping); whether the text
// as written lies within 0..high, and whether the reader's value differs
// from the text's.
static int16_t read_value(const std::string &text, int high, bool *in_range, bool *wrapped)
{
    bool negative = text[0] == '-';
    size_t first = text[0] == '-' || text[0] == '+' ? 1 : 0;
    uint16_t low = 0;
    long exact = 0;                 // stops growing once past WRAP_FREE
    for (size_t i = first; i < text.size(); i++) {
        low = (uint16_t)(low * 10 + (text[i] - '0'));
        if (exact <= WRAP_FREE)
            exact = exact * 10 + (text[i] - '0');
    }
    *in_range = exact <= high && !(negative && exact != 0);
    *wrapped = exact > WRAP_FREE;
    return (int16_t)(negative ? (uint16_t)-low : low);
}

// The value text of an entry, clamped when the text lies outside its range
// to what the reader's value is clamped to. Reports a change.
static std::string clamped(fix_job *job, int index, int high)
{
    std::string was = word(job, index);
    bool in_range, wrapped;
    int16_t value = read_value(was, high, &in_range, &wrapped);
    if (in_range)
        return was;
    int now = value < 0 ? 0 : value > high ? high : value;
    std::string text = was + " is outside 0.." + std::to_string(high);
    if (wrapped)
        text += ", and the reader takes it as " + std::to_string(value);
    add_note(job, job->tokens[(size_t)index].start, false,
             text + ": written as " + std::to_string(now));
    return std::to_string(now);
}

// The entries of a file that passed check_layout, rebuilt with its fixes.
std::string fixed_text(fix_job *job, const int kinds[ENTRIES])
{
    std::string slot[ENTRIES];
    std::string header = in_case(job, 0, false);
    std::string inner = gap_before(job, 1);
    std::string second = in_case(job, 1, false);
    if (has_line_end(inner)) {
        add_note(job, job->tokens[0].start, false, "the header joined onto one line");
        inner = " ";
    }
    header += inner + second;

    for (int e = 0; e < ENTRIES; e++) {
        int name = 2 + 2 * e;
        std::string gap = gap_before(job, name + 1);
        if (has_line_end(gap)) {
            add_note(job, job->tokens[(size_t)name].start, false,
                     entry_text(job, name) + " joined onto one line");
            gap = " ";
        }
        std::string text = in_case(job, name, true) + gap + clamped(job, name + 1, entry_high(kinds[e]));
        if (kinds[e] != e) {
            std::string after = kinds[e] == 0 ? std::string("the header")
                                              : channel_sequence[kinds[e] - 1].name;
            add_note(job, job->tokens[(size_t)name].start, false,
                     entry_text(job, name) + " moved to its place in the order, after " + after);
        }
        slot[kinds[e]] = text;
    }

    // The whitespace between entries stays where it was; only a missing
    // line end is added.
    std::string out = gap_before(job, 0) + header;
    for (int e = 0; e < ENTRIES; e++) {
        int name = 2 + 2 * e;
        std::string gap = gap_before(job, name);
        if (!has_line_end(gap)) {
            add_note(job, job->tokens[(size_t)name].start, false,
                     "a line end put before " + entry_text(job, name) +
                         ", one entry per line");
            gap = job->line_end;
        }
        out += gap + slot[e];
    }
    std::string tail = gap_before(job, (int)job->tokens.size());
    if (job->end_mark >= 0)
        add_note(job, job->end_mark, false, "the Ctrl-Z end mark (0x1a) dropped");
    if (!has_line_end(tail)) {
        add_note(job, job->end, false, "a line end added after the last entry");
        tail += job->line_end;
    }
    return out + tail;
}
