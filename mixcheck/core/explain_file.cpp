// The wording of the file as a whole, before its routes: the name MIXLOAD
// would open for it, a byte-order mark, UTF-16 text and comments; and the
// facts about the file that the routes' wording needs.

#include <string.h>

#include "app/mix_name.h"
#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

static bool starts_with(const source *s, const char *bytes, long length)
{
    return s->size >= length && memcmp(s->bytes, bytes, (size_t)length) == 0;
}

// The entries of the layout in order, and nothing after them but a final
// Ctrl-Z: 13 entries, or 12 in mono, whose walk
// stops at MASTERL.
static bool in_layout(const file_scan *scan, int *entries)
{
    const read_info *h = &scan->header;
    if (!h->words[1].stored || !names_match(h->words[0].text, HEADER_STEREO))
        return false;
    int count = scan->entry_count;
    if (count > 0 && count <= MAX_SCAN_ENTRIES && is_final_end_mark(&scan->entries[count - 1]))
        count--;
    bool mono = !names_match(h->words[1].text, HEADER_ON);
    if (count != CHANNEL_COUNT && !(mono && count == CHANNEL_COUNT - 1))
        return false;
    for (int k = 0; k < count; k++) {
        const read_info *e = &scan->entries[k];
        // A missing value moves nothing: the names in order are the layout.
        if (!names_match(e->words[0].text, channel_sequence[k].name))
            return false;
    }
    *entries = count;
    return true;
}

void find_file_facts(file_facts *facts, const file_scan *scan, const source *s)
{
    *facts = {};
    facts->bom = starts_with(s, "\xEF\xBB\xBF", 3);
    facts->utf16 = starts_with(s, "\xFF\xFE", 2) || starts_with(s, "\xFE\xFF", 2);
    facts->layout = in_layout(scan, &facts->layout_entries);
    long first = next_bit_set(scan->comment_starts, 0, s->size);
    facts->first_comment = first < s->size ? first : -1;
}

// The file's own name, as typed in its folder: after the last '/', or '\'
// and a drive's ':' as DOS writes a path.
static const char *base_name(const char *path)
{
    const char *name = path;
    for (const char *c = path; *c; c++)
        if (*c == '/' || *c == '\\' || *c == ':')
            name = c + 1;
    return name;
}

static bool dos_name_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("_-!#$%&'()@^{}~", c);
}

// An 8.3 name ending in .MIX for a file named name: its part before the
// first dot, in capitals, with what DOS refuses left out, cut to 8.
static void add_dos_name(line_buf *b, const char *name)
{
    int kept = 0;
    for (const char *c = name; *c && *c != '.' && kept < 8; c++) {
        char upper = *c >= 'a' && *c <= 'z' ? (char)(*c - 'a' + 'A') : *c;
        if (dos_name_char(upper)) {
            add(b, "%c", upper);
            kept++;
        }
    }
    add(b, "%s.MIX", kept ? "" : "SETUP");
}

// The whole name counts, folders included, as MIXLOAD takes it: my.mix/setup
// holds ".mix" and is opened as it is.
void check_mix_name(reporter *rep, const char *path)
{
    char opened[MIX_NAME_SIZE];
    bool fits = make_mix_name(path, opened);
    if (fits && strcmp(opened, path) == 0)
        return;
    if (!diagnose(rep, -1, 0, MX113, ""))
        return;
    line_buf shown = {}, dos = {};
    add_escaped(&shown, path, strlen(path));
    add_dos_name(&dos, base_name(path));
    if (fits) {
        line_buf other = {};
        add_escaped(&other, opened, strlen(opened));
        note(rep, "MIXLOAD %s opens %s: \".mix\" is added unless the name ends in .MIX or "
                  "holds \".mix\" in small letters", shown.text, other.text);
    } else {
        note(rep, "MIXLOAD cannot open a name this long: it takes %d characters with the "
                  "\".mix\" it adds", MIX_NAME_SIZE - 1);
    }
    note(rep, "rename the file to an 8.3 name ending in .MIX, such as %s", dos.text);
}

static long line_end(const source *s, long offset)
{
    while (offset < s->size && s->bytes[offset] != '\n' && s->bytes[offset] != '\r')
        offset++;
    return offset;
}

void note_comment_word(reporter *rep)
{
    note_naming(rep, MX119, "it begins a comment " CODE_HERE "; mix files have none");
}

// The first comment that begins at or after offset, or the file's size.
static long next_comment(const source *s, const uint8_t *starts, long offset)
{
    return next_bit_set(starts, offset, s->size);
}

// Each comment line once, from its first ';' or '#' word. Its fix-it drops
// it to the end of its line, with the blanks before it on that line; the
// first tells them all, as their places are lines the file keeps.
void explain_comments(reporter *rep, const file_scan *scan)
{
    source *s = rep->file->s;
    const uint8_t *starts = scan->comment_starts;
    long first = next_comment(s, starts, 0);
    if (first == s->size)
        return;
    int lines = 0;
    for (long i = first; i < s->size; i = next_comment(s, starts, line_end(s, i)))
        lines++;
    line_buf told = {};
    if (lines == 1)
        add(&told, "the comment dropped: mix files have none");
    else
        add(&told, "%d comments dropped, from here on: mix files have none", lines);
    int count = 0;
    for (long i = first; i < s->size; i = next_comment(s, starts, line_end(s, i))) {
        long end = line_end(s, i);
        line_buf text = {};
        long length = end - i;
        add_escaped(&text, (const char *)s->bytes + i, (size_t)(length < 20 ? length : 20));
        if (length > 20)
            add(&text, "...");
        if (!diagnose(rep, i, length, MX119, text.text))
            continue;
        long from = i;
        while (from > 0 && is_blank(s->bytes[from - 1]) && !is_line_end(s->bytes[from - 1]))
            from--;
        mend_spec m = { from, end - from, "", 0, 0, i, count == 0 ? told.text : nullptr };
        mend_all(rep, &m, 1);
        if (count++ == 0) {
            note(rep, "MIXLOAD reads its words as entries, like any others");
            note(rep, "delete it; mixcheck --fix drops comments to the end of their line");
        }
        // A group of its own: the comments come in file order.
        flush(rep);
    }
}

void explain_marks(reporter *rep, const file_facts *facts)
{
    if (facts->bom && diagnose(rep, 0, 3, MX117, "")) {
        mend_spec m = { 0, 3, "", 0, 0, 0, "the UTF-8 byte-order mark dropped" };
        mend_all(rep, &m, 1);
        note(rep, "MIXLOAD reads the mark as part of the first word, which is then not "
                  "\"stereo\"");
        note(rep, "save the file as plain text (ASCII); mixcheck --fix drops the mark");
    }
    if (facts->utf16 && diagnose(rep, 0, 2, MX118, "")) {
        needs_guess(rep, "save the file as plain text (ASCII): turning UTF-16 into it is left "
                         "to the editor");
        note(rep, "MIXLOAD reads bytes: every other byte of this text is 0");
        note(rep, "save the file as plain text (ASCII)");
    }
}

void explain_file(const options *opt, file_records *f, const file_scan *scan,
                  const file_facts *facts, bool name_rule, route_counts *counts)
{
    reporter rep;
    init_reporter(&rep, opt, f, ROUTE_COUNT, counts);
    if (name_rule)
        check_mix_name(&rep, f->s->path);
    explain_marks(&rep, facts);
    explain_comments(&rep, scan);
    flush(&rep);
}
