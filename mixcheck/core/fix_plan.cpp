// --fix's planner. The file's own findings come from the checker
// (explain_file.cpp): the byte-order mark's and the comments' fix-its are
// taken as they are made, and read as blanks. Then both routes run on the
// file so, and their findings that need a guess are its refusals, each
// told once (explain_run.cpp's run for --fix). The planner still finds a
// file that ends too soon, a name given twice and a mono right entry that
// asks for another level itself; otherwise the entries are rebuilt with
// the changes that need no guess: letter case, one entry per line, the
// entries in order, values clamped into range, a final Ctrl-Z and comments
// dropped, a line end after the last entry.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/core/capture.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/explain.h"
#include "mixcheck/core/fix_plan.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixfile/mixfile.h"

const int ENTRIES = CHANNEL_COUNT;

// A token of the file: [start, end).
struct span {
    long start, end;
};

struct fix_job {
    reporter *rep;
    source *s;
    file_scan scan;
    uint8_t dropped[MAX_FILE_SIZE / 8];
    long first_comment;                 // where the first dropped comment began, or -1
    int comments;                       // the comments dropped
    bool bom;
    span tokens[2 + 2 * ENTRIES];       // the header words, then name and value by entry
    int kinds[ENTRIES];                 // each entry's index in the layout
    int entries;
    long end;                           // where the text ends: the file's end, or a final end mark
    bool end_mark;
    const char *line_end;
    int errors;
    int fixes;
    emit_fn emit;
    void *context;
};

static fix_job job;

static void fixed(long offset, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void fixed(long offset, const char *format, ...)
{
    char text[LINE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!job.rep->opt->quiet)
        line_at(job.rep, offset, "fixed: %s", text);
    job.fixes++;
}

// A file refused shows its first problems; the rest are counted, so that
// a file of garbage fits the kept lines.
const int MAX_SHOWN_ERRORS = 8;

static bool refuse(long offset, long length, code_id code, const char *entry)
{
    job.errors++;
    return diagnose(job.rep, offset, length, code, entry);
}

// The refusals, the routes' and the planner's, in the order of their
// places; those past the first MAX_SHOWN_ERRORS left out and counted.
static void keep_first_refusals(void)
{
    reporter *rep = job.rep;
    file_records *f = rep->file;
    flush(rep);
    f->group_start = 0;
    flush(rep);
    int found = 0, kept = 0;
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        if (it.kind == ITEM_FINDING && found++ >= MAX_SHOWN_ERRORS)
            continue;
        if (kept != i)
            put_item(kept, &it);
        kept++;
    }
    f->items = f->group_start = kept;
    if (found > MAX_SHOWN_ERRORS && !rep->opt->quiet)
        line_at(rep, job.s->size, "note: %d more problems that need a guess are not shown",
                found - MAX_SHOWN_ERRORS);
}

static void drop(long from, long to)
{
    for (long i = from; i < to; i++)
        set_bit(job.dropped, i);
}

// A guess-free fix-it of the file's own findings: the mark and the
// comments, whose fix-its drop their bytes and write none. They are told
// once the file is mended, by tell_dropped.
static void take_mend(void *, const reporter *r, long offset, long length, const char *)
{
    drop(offset, offset + length);
    if (r->open.code == MX117)
        job.bom = true;
    else if (job.comments++ == 0)
        job.first_comment = r->open.offset;
}

static void tell_dropped(void)
{
    if (job.bom)
        fixed(0, "the UTF-8 byte-order mark dropped");
    // One line for them all, however many: their places are lines the
    // file keeps, each without its comment.
    if (job.comments == 1)
        fixed(job.first_comment, "the comment dropped: mix files have none");
    else if (job.comments > 1)
        fixed(job.first_comment, "%d comments dropped, from here on: mix files have none",
              job.comments);
}

static long token_text(int index, const char **text)
{
    *text = (const char *)job.s->bytes + job.tokens[index].start;
    return job.tokens[index].end - job.tokens[index].start;
}

// The bytes between two tokens that are not dropped, through emit; or,
// with out null, whether they hold a line end.
static bool gap(long from, long to, bool emit_it)
{
    bool line_end = false;
    long run = from;
    for (long i = from; i <= to; i++) {
        if (i == to || bit_set(job.dropped, i)) {
            if (emit_it && i > run)
                job.emit(job.context, (const char *)job.s->bytes + run, i - run);
            run = i + 1;
            continue;
        }
        line_end = line_end || is_line_end(job.s->bytes[i]);
    }
    return line_end;
}

static long gap_start(int index)
{
    return index == 0 ? 0 : job.tokens[index - 1].end;
}

static long gap_end(int index, int count)
{
    return index < count ? job.tokens[index].start : job.end;
}

static bool same_folded(const word_info *w, const char *name)
{
    return w->stored && w->length <= TOKEN_SIZE - 1 && names_match(w->text, name);
}

static bool check_header(void)
{
    const read_info *h = &job.scan.header;
    line_buf entry = {};
    add_read_as_entry(&entry, h);
    if (!h->words[0].stored) {
        if (refuse(-1, 0, MX108, ""))
            note(job.rep, "the file is empty");
        return false;
    }
    if (!h->words[1].stored) {
        if (refuse(h->words[1].offset, 0, MX108, ""))
            note(job.rep, "the header has no second word");
        return false;
    }
    job.tokens[0] = { h->words[0].offset, h->words[0].end };
    job.tokens[1] = { h->words[1].offset, h->words[1].end };
    return true;
}

static bool is_mono(void)
{
    return !same_folded(&job.scan.header.words[1], HEADER_ON);
}

// One entry's problems that need a guess; false when the entries after it
// cannot be read as the file means them.
static bool check_entry(int index, int seen[ENTRIES])
{
    const read_info *e = &job.scan.entries[index];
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
        if (refuse(name->offset, length, MX105, entry.text))
            note(job.rep, "a second %s entry: each name must appear once",
                 channel_sequence[kind].name);
    }
    const number_info *n = &e->number;
    if (!n->converted) {
        if (n->at_end) {
            if (refuse(name->end, 0, MX108, entry.text))
                note(job.rep, "the file ends after the name, with no value");
        } else if (!value_missing(job.s, e)) {
            // Not a number: the routes refuse it, and the entries after it
            // move one place.
            return false;
        }
    }
    job.kinds[index] = kind;
    job.tokens[2 + 2 * index] = { name->offset, name->end };
    job.tokens[3 + 2 * index] = { n->offset, n->end };
    return true;
}

static int16_t clamp_to(int kind, int16_t value)
{
    int16_t high = channel_sequence[kind].scale == SCALE_MASTER ? MAX_MASTER_VALUE
                                                                : MAX_CHANNEL_VALUE;
    return value < 0 ? 0 : value > high ? high : value;
}

// In mono, each right entry must ask for its left one's level: the walk
// sends only the left one's, for both sides.
static void check_mono_pairs(void)
{
    const read_info *by_kind[ENTRIES] = {};
    for (int i = 0; i < job.entries; i++)
        if (job.kinds[i] >= 0)
            by_kind[job.kinds[i]] = &job.scan.entries[i];
    for (int k = 1; k < ENTRIES; k++) {
        const read_info *right = by_kind[k], *left = by_kind[k - 1];
        bool is_right = channel_sequence[k].scale != SCALE_NONE &&
                        channel_sequence[k].reg >= RIGHT_CHANNEL_REGISTER;
        if (!is_right || !right || !left || !right->number.converted ||
            !left->number.converted)
            continue;
        int16_t lv = clamp_to(k - 1, left->number.value), rv = clamp_to(k, right->number.value);
        if (scale_level(&channel_sequence[k], rv) == scale_level(&channel_sequence[k - 1], lv))
            continue;
        line_buf entry = {};
        add_read_as_entry(&entry, right);
        if (refuse(right->words[0].offset, right->words[0].end - right->words[0].offset,
                   MX116, entry.text))
            note(job.rep, "in mono only %s's level is sent: which level is meant needs a "
                          "guess", channel_sequence[k - 1].name);
    }
}

static bool check_layout(void)
{
    if (!check_header())
        return false;
    int count = job.scan.entry_count;
    job.end = job.s->size;
    if (count > 0 && count <= MAX_SCAN_ENTRIES) {
        const read_info *last = &job.scan.entries[count - 1];
        if (is_final_end_mark(last)) {
            job.end_mark = true;
            job.end = last->words[0].offset;
            count--;
        }
    }
    int seen[ENTRIES] = {};
    int i = 0;
    for (; i < count && i <= ENTRIES; i++)
        if (!check_entry(i, seen))
            return false;
    job.entries = i;
    if (job.errors)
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
        if (refuse(job.end, 0, MX108, ""))
            note(job.rep, "the file has %d of the %d channel entries: no %s", job.entries,
                 ENTRIES, missing);
        return false;
    }
    if (is_mono())
        check_mono_pairs();
    return job.errors == 0;
}

static void emit_text(const char *text, long length)
{
    job.emit(job.context, text, length);
}

// A word in the case the reader's names are written in; tells a change.
static void emit_in_case(int index, bool capitals)
{
    const char *text;
    long length = token_text(index, &text);
    char now[TOKEN_SIZE * 4];
    bool changed = false;
    long n = length < (long)sizeof now ? length : (long)sizeof now - 1;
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
    if (changed)
        fixed(job.tokens[index].start, "%.*s written in %s: %s", (int)length, text,
              capitals ? "capitals" : "small letters", now);
    emit_text(now, n);
}

static void emit_value(int entry)
{
    int index = 3 + 2 * entry, kind = job.kinds[entry];
    const char *text;
    long length = token_text(index, &text);
    int16_t value = job.scan.entries[entry].number.value;
    int16_t now = clamp_to(kind, value);
    if (now == value) {
        emit_text(text, length);
        return;
    }
    char digits[8];
    int n = snprintf(digits, sizeof digits, "%d", now);
    fixed(job.tokens[index].start, "%.*s is outside 0..%d: written as %d", (int)length, text,
          channel_sequence[kind].scale == SCALE_MASTER ? MAX_MASTER_VALUE : MAX_CHANNEL_VALUE,
          now);
    emit_text(digits, n);
}

static void add_entry_text(line_buf *b, int entry)
{
    add_read_as_entry(b, &job.scan.entries[entry]);
}

// The entries, rebuilt in order with their fixes. The whitespace between
// entries stays where it was; only a missing line end is added.
static void emit_fixed(void)
{
    int count = 2 + 2 * job.entries;
    gap(0, gap_end(0, count), true);
    emit_in_case(0, false);
    if (gap(gap_start(1), gap_end(1, count), false)) {
        fixed(job.tokens[0].start, "the header joined onto one line");
        emit_text(" ", 1);
    } else {
        gap(gap_start(1), gap_end(1, count), true);
    }
    emit_in_case(1, false);

    // Where each entry goes: the one whose kind is k, in layout order.
    int order[ENTRIES];
    for (int k = 0; k < ENTRIES; k++)
        order[k] = -1;
    for (int e = 0; e < job.entries; e++)
        order[job.kinds[e]] = e;
    int slot = 0;
    for (int k = 0; k < ENTRIES; k++) {
        int e = order[k];
        if (e < 0)
            continue;
        // The whitespace before the entry in this slot of the file.
        int name = 2 + 2 * slot;
        line_buf entry = {};
        add_entry_text(&entry, e);
        if (e != slot)
            fixed(job.tokens[2 + 2 * e].start, "%s moved to its place in the order, after %s",
                  entry.text, k == 0 ? "the header" : channel_sequence[k - 1].name);
        if (gap(gap_start(name), gap_end(name, count), false)) {
            gap(gap_start(name), gap_end(name, count), true);
        } else {
            line_buf here = {};
            add_entry_text(&here, slot);
            fixed(job.tokens[name].start, "a line end put before %s, one entry per line",
                  here.text);
            emit_text(job.line_end, (long)strlen(job.line_end));
        }
        emit_in_case(2 + 2 * e, true);
        int value = 3 + 2 * e;
        if (gap(gap_start(value), gap_end(value, count), false)) {
            fixed(job.tokens[2 + 2 * e].start, "%s joined onto one line", entry.text);
            emit_text(" ", 1);
        } else {
            gap(gap_start(value), gap_end(value, count), true);
        }
        emit_value(e);
        slot++;
    }
    bool line_end = gap(gap_start(count), job.end, false);
    gap(gap_start(count), job.end, true);
    if (job.end_mark)
        fixed(job.end, "the Ctrl-Z end mark (0x1a) dropped");
    if (!line_end) {
        fixed(job.end, "a line end added after the last entry");
        emit_text(job.line_end, (long)strlen(job.line_end));
    }
}

// The file's first line end, CR LF, LF or CR; LF when it has none.
static const char *line_end_style(const source *s)
{
    for (long i = 0; i < s->size; i++) {
        if (s->bytes[i] == '\n')
            return "\n";
        if (s->bytes[i] == '\r')
            return i + 1 < s->size && s->bytes[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

fix_result plan_fix(reporter *rep, source *s, bool name_rule, emit_fn emit, void *context)
{
    memset(&job, 0, sizeof job);
    job.rep = rep;
    job.s = s;
    job.emit = emit;
    job.context = context;
    job.line_end = line_end_style(s);
    rep->all_errors = true;
    rep->on_mend = take_mend;
    if (name_rule)
        check_mix_name(rep, s->path);
    mix_bytes file = { s->bytes, s->size, nullptr };
    scan_file(&job.scan, &file);
    file_facts facts;
    find_file_facts(&facts, &job.scan, s);
    explain_marks(rep, &facts);
    fix_result result = {};
    if (rep->counts->errors)
        return result;
    // The comments are found with the mark read as blanks, then the tokens
    // to mend with the comments too.
    mix_bytes cleaned = { s->bytes, s->size, job.dropped };
    if (facts.bom)
        scan_file(&job.scan, &cleaned);
    explain_comments(rep, &job.scan);
    rep->on_mend = nullptr;
    scan_file(&job.scan, &cleaned);
    find_file_facts(&facts, &job.scan, s);
    // Both routes, whatever card the file is for: MIXLOAD reads it so on
    // one card or the other.
    route_run *run = route_room();
    job.errors = 0;
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++) {
        route_counts counts = {};
        run_route(run, &cleaned, (route_kind)route, &job.scan);
        explain_run(rep->opt, rep->file, run, &facts, &counts, &job.scan);
        job.errors += counts.errors;
    }
    if (!check_layout()) {
        keep_first_refusals();
        return result;
    }
    result.mended = true;
    tell_dropped();
    emit_fixed();
    result.fixes = job.fixes;
    return result;
}
