// --fix, the lint: the file split into words as the reader splits it, and
// every problem that cannot be mended without a guess.

#include "mixcheck/fix.h"
#include "mixcheck/report.h"

// The highest value the entry at index k of the channel sequence takes.
int entry_high(int k)
{
    return channel_sequence[k].scale == SCALE_MASTER ? MAX_MASTER_VALUE : MAX_CHANNEL_VALUE;
}

static bool is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The end of the number the reader takes from a word at [start, end): its
// sign and digits. No digit: the whole word, which is then no number.
static long number_end(const source *s, long start, long end)
{
    long i = start;
    if (i < end && (s->bytes[i] == '-' || s->bytes[i] == '+'))
        i++;
    if (i == end || !is_digit(s->bytes[i]))
        return end;
    while (i < end && is_digit(s->bytes[i]))
        i++;
    return i;
}

const unsigned char END_MARK = 0x1A;

void split_tokens(fix_job *job)
{
    const source *s = job->s;
    job->end = s->size;
    job->end_mark = -1;
    for (long i = 0; i < s->size;) {
        if (is_space(s->bytes[i])) {
            i++;
            continue;
        }
        token t = { i, i };
        while (t.end < s->size && !is_space(s->bytes[t.end]))
            t.end++;
        // Values are the words at 3, 5, 7...: after the header and each name.
        size_t index = job->tokens.size();
        if (index >= 3 && index % 2 == 1)
            t.end = number_end(s, t.start, t.end);
        job->tokens.push_back(t);
        i = t.end;
    }
    if (job->tokens.empty())
        return;
    const token &last = job->tokens.back();
    if (last.end - last.start == 1 && s->bytes[last.start] == END_MARK) {
        job->end = job->end_mark = last.start;
        job->tokens.pop_back();
    }
}

// The file's first line end, CR LF, LF or CR; LF when it has none.
std::string line_end_style(const source *s)
{
    for (long i = 0; i < s->size; i++) {
        if (s->bytes[i] == '\n')
            return "\n";
        if (s->bytes[i] == '\r')
            return i + 1 < s->size && s->bytes[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

std::string text_of(const fix_job *job, long start, long end)
{
    return std::string((const char *)job->s->bytes + start, (size_t)(end - start));
}

std::string word(const fix_job *job, int index)
{
    const token &t = job->tokens[(size_t)index];
    return text_of(job, t.start, t.end);
}

// A word as a message shows it: bytes that would not show escaped, as in
// the checker's other lines.
static std::string shown(const std::string &text)
{
    line_buf b = {};
    add_escaped(&b, text.data(), text.size());
    return b.text;
}

std::string shown_word(const fix_job *job, int index)
{
    return shown(word(job, index));
}

// Whitespace before token index; index == count gives what follows the last.
std::string gap_before(const fix_job *job, int index)
{
    long start = index == 0 ? 0 : job->tokens[(size_t)index - 1].end;
    long end = index < (int)job->tokens.size() ? job->tokens[(size_t)index].start : job->end;
    return text_of(job, start, end);
}

bool has_line_end(const std::string &gap)
{
    return gap.find_first_of("\r\n") != std::string::npos;
}

void add_note(fix_job *job, long offset, bool error, const std::string &text)
{
    job->notes.push_back({ offset, error, text });
    job->errors += error;
}

std::string folded(std::string text, bool capitals)
{
    for (char &c : text) {
        if (capitals && c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (!capitals && c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return text;
}

bool same_folded(const std::string &a, const char *b)
{
    return folded(a, false) == folded(b, false);
}


bool is_number(const std::string &text)
{
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    return i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos;
}

int kind_of(const std::string &name)
{
    for (int k = 0; k < ENTRIES; k++)
        if (same_folded(name, channel_sequence[k].name))
            return k;
    return -1;
}

std::string entry_text(const fix_job *job, int name_index)
{
    return shown_word(job, name_index) + " " + shown_word(job, name_index + 1);
}

// Every check that needs a guess to mend. Each entry's kind goes to kinds.
void check_layout(fix_job *job, int kinds[ENTRIES])
{
    int count = (int)job->tokens.size();
    if (count == 0) {
        add_note(job, -1, true, "the file is empty");
        return;
    }
    if (!same_folded(word(job, 0), HEADER_STEREO))
        add_note(job, job->tokens[0].start, true,
                 "the first word is " + shown_word(job, 0) + ", not \"" HEADER_STEREO "\"");
    if (count < 2) {
        add_note(job, job->s->size, true, "the header has no second word");
        return;
    }
    if (!same_folded(word(job, 1), HEADER_ON) && !same_folded(word(job, 1), HEADER_OFF))
        add_note(job, job->tokens[1].start, true,
                 "the second word is " + shown_word(job, 1) + ", neither \"" HEADER_ON
                 "\" nor \"" HEADER_OFF "\"");
    int seen[ENTRIES] = {};
    int entries = 0;
    for (int i = 2; i < count; i += 2, entries++) {
        long at = job->tokens[(size_t)i].start;
        if (entries == ENTRIES) {
            add_note(job, at, true, "a " + std::to_string(ENTRIES + 1) + "th entry, " +
                                        shown_word(job, i) + ": the file holds more than the " +
                                        std::to_string(ENTRIES) + " channel entries");
            return;
        }
        int kind = kind_of(word(job, i));
        if (kind < 0)
            add_note(job, at, true, shown_word(job, i) + " is not a channel name");
        if (i + 1 == count) {
            add_note(job, job->s->size, true, "the file ends after " + shown_word(job, i) +
                                                  ", with no value");
            return;
        }
        if (!is_number(word(job, i + 1)))
            add_note(job, job->tokens[(size_t)i + 1].start, true,
                     "the value " + shown_word(job, i + 1) + " of " + shown_word(job, i) +
                         " is not a number");
        if (kind >= 0 && seen[kind]++)
            add_note(job, at, true, std::string("a second ") + channel_sequence[kind].name +
                                        " entry: each name must appear once");
        kinds[entries] = kind;
    }
    // A missing name is worth its own line only when nothing above explains it.
    if (job->errors)
        return;
    std::string missing;
    for (int k = 0; k < ENTRIES; k++)
        if (!seen[k])
            missing += std::string(missing.empty() ? "" : ", ") + channel_sequence[k].name;
    if (!missing.empty())
        add_note(job, -1, true, "the file has " + std::to_string(entries) +
                                    " of the " + std::to_string(ENTRIES) +
                                    " channel entries: no " + missing);
}
