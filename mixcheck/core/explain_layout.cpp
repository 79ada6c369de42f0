// --fix's look at the file as laid out, after both routes: every entry in
// file order, by the name it gives. A file that ends too soon, a name
// given twice or a mono right entry that asks for another level than its
// left one needs a guess. Otherwise each change that needs none is a
// fix-it: entries out of the layout's order moved to their places, values
// clamped into range, a final Ctrl-Z dropped; and, mending no trap, the
// names in capitals and the header in small letters, one entry per line,
// a line end after the last entry. The whitespace between entries stays
// where it was: an entry moved takes its own name-value gap along.

#include <stdio.h>
#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixfile/mixfile.h"

const int ENTRIES = CHANNEL_COUNT;

// A token of the file: [start, end).
struct token {
    long start, end;
};

struct layout {
    reporter *rep;
    const mix_bytes *file;
    const source *s;
    const file_scan *scan;
    token tokens[2 + 2 * ENTRIES];      // the header words, then name and value by entry
    int kinds[ENTRIES];                 // each entry's index in the layout
    int entries;
    long end;                           // where the text ends: the file's end, or a final end mark
    bool end_mark;
    const char *line_end;
};

static layout L;

// A finding of the look: refused with needs_guess, or mended.
static bool find(long offset, long length, code_id code, const char *entry)
{
    return diagnose(L.rep, offset, length, code, entry);
}

static bool same_folded(const word_info *w, const char *name)
{
    return w->stored && w->length <= TOKEN_SIZE - 1 && names_match(w->text, name);
}

static bool is_mono(void)
{
    return !same_folded(&L.scan->header.words[1], HEADER_ON);
}

static long token_length(int index)
{
    return L.tokens[index].end - L.tokens[index].start;
}

static const char *token_text(int index)
{
    return (const char *)L.s->bytes + L.tokens[index].start;
}

// Whether [from, to) holds a line end among the bytes --fix keeps.
static bool has_line_end(long from, long to)
{
    for (long i = from; i < to; i++)
        if (!bit_set(L.file->dropped, i) && is_line_end(L.s->bytes[i]))
            return true;
    return false;
}

static bool check_header(void)
{
    const read_info *h = &L.scan->header;
    if (!h->words[0].stored) {
        if (find(-1, 0, MX108, ""))
            needs_guess(L.rep, "the file is empty");
        return false;
    }
    if (!h->words[1].stored) {
        if (find(h->words[1].offset, 0, MX108, ""))
            needs_guess(L.rep, "the header has no second word");
        return false;
    }
    L.tokens[0] = { h->words[0].offset, h->words[0].end };
    L.tokens[1] = { h->words[1].offset, h->words[1].end };
    return true;
}

// One entry's problems that need a guess; false when the entries after it
// cannot be read as the file means them.
static bool check_entry(int index, int seen[ENTRIES])
{
    const read_info *e = &L.scan->entries[index];
    const word_info *name = &e->words[0];
    line_buf entry = {};
    add_read_as_entry(&entry, e);
    long length = name->end - name->offset;
    // The entry after the layout's last: the routes refuse it.
    if (index == ENTRIES)
        return false;
    int kind = channel_kind(name->text);
    // A Ctrl-Z or no channel's name as the name: the routes refuse it.
    if (kind >= 0 && seen[kind]++) {
        if (find(name->offset, length, MX105, entry.text))
            needs_guess(L.rep, "a second %s entry: each name must appear once",
                        channel_sequence[kind].name);
    }
    const number_info *n = &e->number;
    if (!n->converted) {
        if (n->at_end) {
            if (find(name->end, 0, MX108, entry.text))
                needs_guess(L.rep, "the file ends after the name, with no value");
        } else if (!value_missing(L.s, e)) {
            // Not a number: the routes refuse it, and the entries after it
            // move one place.
            return false;
        }
    }
    L.kinds[index] = kind;
    L.tokens[2 + 2 * index] = { name->offset, name->end };
    L.tokens[3 + 2 * index] = { n->offset, n->end };
    return true;
}

static int16_t clamp_to(int kind, int16_t value)
{
    return clamp_value(value, value_top(&channel_sequence[kind]));
}

// In mono, each right entry must ask for its left one's level: the walk
// sends only the left one's, for both sides.
static void check_mono_pairs(void)
{
    const read_info *by_kind[ENTRIES] = {};
    for (int i = 0; i < L.entries; i++)
        if (L.kinds[i] >= 0)
            by_kind[L.kinds[i]] = &L.scan->entries[i];
    for (int k = 1; k < ENTRIES; k++) {
        const read_info *right = by_kind[k], *left = by_kind[k - 1];
        bool is_right = channel_sequence[k].scale != SCALE_NONE &&
                        channel_sequence[k].reg >= RIGHT_CHANNEL_REGISTER;
        if (!is_right || !right || !left || !right->number.converted ||
            !left->number.converted)
            continue;
        if (scale_level(&channel_sequence[k], right->number.value) ==
            scale_level(&channel_sequence[k - 1], left->number.value))
            continue;
        line_buf entry = {};
        add_read_as_entry(&entry, right);
        if (find(right->words[0].offset, right->words[0].end - right->words[0].offset,
                   MX116, entry.text))
            needs_guess(L.rep, "in mono only %s's level is sent: which level is meant needs a "
                               "guess", channel_sequence[k - 1].name);
    }
}

// What needs a guess in the layout; refused: whether the routes refused
// the file already, which leaves out the look at the file as a whole.
static bool check_layout(bool refused)
{
    if (!check_header())
        return false;
    int count = L.scan->entry_count;
    L.end = L.s->size;
    if (count > 0 && count <= MAX_SCAN_ENTRIES) {
        const read_info *last = &L.scan->entries[count - 1];
        if (is_final_end_mark(last)) {
            L.end_mark = true;
            L.end = last->words[0].offset;
            count--;
        }
    }
    int seen[ENTRIES] = {};
    int i = 0;
    for (; i < count && i <= ENTRIES; i++)
        if (!check_entry(i, seen))
            return false;
    L.entries = i;
    if (refused || L.rep->counts->errors)
        return false;
    char missing[LINE_SIZE] = "";
    int lacking = 0;
    for (int k = 0; k < ENTRIES; k++) {
        // The mono walk never reads MASTERR, so a mono file may stop before it.
        if (seen[k] || (k == ENTRIES - 1 && is_mono()))
            continue;
        snprintf(missing + strlen(missing), sizeof missing - strlen(missing), "%s%s",
                 lacking++ ? ", " : "", channel_sequence[k].name);
    }
    if (lacking) {
        if (find(L.end, 0, MX108, ""))
            needs_guess(L.rep, "the file has %d of the %d channel entries: no %s", L.entries,
                        ENTRIES, missing);
        return false;
    }
    if (is_mono())
        check_mono_pairs();
    return L.rep->counts->errors == 0;
}

static mend_spec literal(long offset, long length, const char *text)
{
    return { offset, length, text, 0, 0, -1, nullptr };
}

static mend_spec copy_of(long offset, long length, long from, long to)
{
    return { offset, length, nullptr, from, to, -1, nullptr };
}

static void tell_change(mend_spec m, long at, const char *told)
{
    m.told_at = at;
    m.told = told;
    change(L.rep, &m);
}

// A token in the case the reader's names are written in: capitals for
// the names, small letters for the header. False when that is how it
// stands; a NUL inside it is kept as it is.
static bool fold_case(int index, bool capitals, char *now, int size)
{
    const char *text = token_text(index);
    long length = token_length(index);
    long n = length < size ? length : size - 1;
    bool changed = false;
    for (long i = 0; i < n; i++) {
        char c = text[i];
        if (capitals && c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (!capitals && c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        changed = changed || c != text[i];
        now[i] = c;
    }
    now[n] = '\0';
    return changed;
}

// The final text of the token at index, written at the token at place:
// the token itself when its case is right.
static mend_spec case_text(int index, int place, bool capitals, char *now, int size)
{
    long at = L.tokens[place].start, length = token_length(place);
    if (fold_case(index, capitals, now, size))
        return literal(at, length, now);
    return copy_of(at, length, L.tokens[index].start, L.tokens[index].end);
}

// Letter case of the token at index, written at the token at place.
static void mend_case(int index, int place, bool capitals)
{
    char now[TOKEN_SIZE * 4];
    mend_spec m = case_text(index, place, capitals, now, (int)sizeof now);
    if (!m.text)
        return;
    line_buf told = {};
    add(&told, "%.*s written in %s: %s", (int)token_length(index), token_text(index),
        capitals ? "capitals" : "small letters", now);
    tell_change(m, L.tokens[index].start, told.text);
}

static void mend_header(void)
{
    mend_case(0, 0, false);
    if (has_line_end(L.tokens[0].end, L.tokens[1].start))
        tell_change(literal(L.tokens[0].end, L.tokens[1].start - L.tokens[0].end, " "),
                    L.tokens[0].start, "the header joined onto one line");
    mend_case(1, 1, false);
}

// The final text of entry e's value, a clamped one as digits.
static mend_spec value_text(int e, int slot, char digits[8])
{
    int value = 3 + 2 * e, place = 3 + 2 * slot;
    int16_t read = L.scan->entries[e].number.value, now = clamp_to(L.kinds[e], read);
    if (now != read) {
        snprintf(digits, 8, "%d", now);
        return literal(L.tokens[place].start, token_length(place), digits);
    }
    return copy_of(L.tokens[place].start, token_length(place), L.tokens[value].start,
                   L.tokens[value].end);
}

// The final text of entry e's name-value gap: one blank for one that
// holds a line end.
static mend_spec gap_text(int e, int slot)
{
    long from = L.tokens[2 + 2 * e].end, to = L.tokens[3 + 2 * e].start;
    long at = L.tokens[2 + 2 * slot].end, length = L.tokens[3 + 2 * slot].start - at;
    if (has_line_end(from, to))
        return literal(at, length, " ");
    return copy_of(at, length, from, to);
}

// Entry e out of its place: it takes the place of slot, the entry there
// in the file, whole, with its own fixes.
static void mend_order(int e, int slot, int kind)
{
    line_buf entry = {};
    add_read_as_entry(&entry, &L.scan->entries[e]);
    int name = 2 + 2 * e;
    if (!find(L.tokens[name].start, token_length(name), MX105, entry.text))
        return;
    char now[TOKEN_SIZE * 4], digits[8];
    line_buf told = {};
    add(&told, "%s moved to its place in the order, after %s", entry.text,
        kind == 0 ? "the header" : channel_sequence[kind - 1].name);
    mend_spec m[3] = {
        case_text(name, 2 + 2 * slot, true, now, (int)sizeof now),
        gap_text(e, slot),
        value_text(e, slot, digits),
    };
    m[0].told_at = L.tokens[name].start;
    m[0].told = told.text;
    mend_all(L.rep, m, 3);
}

// One line per entry: a line end in place of the blanks before the name
// of slot, the entry there in the file.
static void mend_line_before(int slot)
{
    int name = 2 + 2 * slot;
    long from = L.tokens[name - 1].end, to = L.tokens[name].start;
    if (has_line_end(from, to))
        return;
    line_buf here = {}, told = {};
    add_read_as_entry(&here, &L.scan->entries[slot]);
    add(&told, "a line end put before %s, one entry per line", here.text);
    tell_change(literal(from, to - from, L.line_end), L.tokens[name].start, told.text);
}

static void mend_value(int e, int slot)
{
    int value = 3 + 2 * e, kind = L.kinds[e];
    int16_t read = L.scan->entries[e].number.value;
    if (clamp_to(kind, read) == read)
        return;
    line_buf entry = {};
    add_read_as_entry(&entry, &L.scan->entries[e]);
    if (!find(L.tokens[value].start, token_length(value), MX103, entry.text))
        return;
    char digits[8];
    mend_spec m = value_text(e, slot, digits);
    line_buf told = {};
    add(&told, "%.*s is outside 0..%d: written as %s", (int)token_length(value),
        token_text(value), value_top(&channel_sequence[kind]), digits);
    m.told_at = L.tokens[value].start;
    m.told = told.text;
    mend_all(L.rep, &m, 1);
}

// Entry e in its place, slot: its fixes, each stating the final text of
// the bytes it mends, as the move of e does.
static void mend_entry(int e, int slot, int kind)
{
    if (e != slot)
        mend_order(e, slot, kind);
    mend_line_before(slot);
    mend_case(2 + 2 * e, 2 + 2 * slot, true);
    if (has_line_end(L.tokens[2 + 2 * e].end, L.tokens[3 + 2 * e].start)) {
        line_buf entry = {}, told = {};
        add_read_as_entry(&entry, &L.scan->entries[e]);
        add(&told, "%s joined onto one line", entry.text);
        tell_change(gap_text(e, slot), L.tokens[2 + 2 * e].start, told.text);
    }
    mend_value(e, slot);
}

static void mend_end(void)
{
    long last = L.tokens[1 + 2 * L.entries].end;
    if (L.end_mark && find(L.end, 1, MX111, "")) {
        mend_spec m = literal(L.end, L.s->size - L.end, "");
        m.told_at = L.end;
        m.told = "the Ctrl-Z end mark (0x1a) dropped";
        mend_all(L.rep, &m, 1);
    }
    if (!has_line_end(last, L.end))
        tell_change(literal(L.end, 0, L.line_end), L.end, "a line end added after the last entry");
}

static void mend_layout(void)
{
    mend_header();
    int order[ENTRIES];
    for (int k = 0; k < ENTRIES; k++)
        order[k] = -1;
    for (int e = 0; e < L.entries; e++)
        order[L.kinds[e]] = e;
    int slot = 0;
    for (int k = 0; k < ENTRIES; k++)
        if (order[k] >= 0)
            mend_entry(order[k], slot++, k);
    mend_end();
}

bool explain_layout_guesses(reporter *rep, const mix_bytes *file, const file_scan *scan,
                            bool refused)
{
    memset(&L, 0, sizeof L);
    L.rep = rep;
    L.file = file;
    L.s = rep->file->s;
    L.scan = scan;
    L.line_end = line_end_style(L.s);
    return check_layout(refused);
}

void explain_layout_mends(void)
{
    mend_layout();
}
