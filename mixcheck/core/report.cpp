// The findings as they are made, into a file's records: see report.h.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/core/report.h"
#include "mixcheck/core/habits.h"
#include "mixcheck/core/status.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"

// Builds a file's records one item at a time. A finding or a line opens in the reporter, the calls
// after it add notes, fix-its and claims, and the next item or flush moves it into the item store.
// Texts, notes and fix-its go straight to stores whose fill is counted in file_records, so the
// counts marked when an item opens let it be taken back whole. diagnose comes before the notes of
// its finding, since they are dropped unless it left showing set. The three pointers below must be
// set before anything prints or an internal error ends the program.
write_fn write_out;
write_fn write_err;
exit_fn exit_program;

void add(line_buf *b, const char *format, ...)
{
    // A full buffer holds LINE_SIZE - 1 characters and the terminator; more text is dropped
    // without a sign.
    if (b->length >= LINE_SIZE - 1)
        return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(b->text + b->length, (size_t)(LINE_SIZE - b->length), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so a cut text must be clamped:
    // at length 500, a 30-byte text gives 511, not 530. A negative result leaves the length alone.
    if (n > 0)
        b->length = b->length + n < LINE_SIZE - 1 ? b->length + n : LINE_SIZE - 1;
}

void add_char(line_buf *b, char c)
{
    if (b->length >= LINE_SIZE - 1)
        return;
    b->text[b->length++] = c;
    b->text[b->length] = '\0';
}

// Bytes below 8 go in as QUOTE and a letter, byte 5 as QUOTE and 'E', so that bytes of the file
// cannot pass for the marks of a record's text.
void add_escaped(line_buf *b, const char *text, size_t length)
{
    add_char(b, FILE_RUN);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c < 8) {
            add_char(b, QUOTE);
            add_char(b, (char)(c + 0x40));
        } else {
            add_char(b, (char)c);
        }
    }
    add_char(b, RUN_END);
}

void add_text(line_buf *b, const char *text)
{
    // An empty text is written as two plain quote characters, outside any run, so that the reader
    // still sees something there.
    if (!*text) {
        add(b, "\"\"");
        return;
    }
    add_escaped(b, text, strlen(text));
}

static const mark *find_mark(const char *name, size_t length)
{
    // The name ends at an '@' and not at a terminator, so the lengths are compared too; without
    // that, a mark would also match a longer name that it begins.
    for (int i = 0; i < MARK_COUNT; i++)
        if (strlen(MARKS[i].name) == length && strncmp(MARKS[i].name, name, length) == 0)
            return &MARKS[i];
    return nullptr;
}

void add_expanded(line_buf *b, const char *text)
{
    while (*text) {
        const char *start = strchr(text, '@');
        const char *end = start ? strchr(start + 1, '@') : nullptr;
        // Without a closing '@' the rest is copied as it stands, so a lone '@' is plain text.
        if (!end) {
            add(b, "%s", text);
            return;
        }
        add(b, "%.*s", (int)(start - text), text);
        const mark *m = find_mark(start + 1, (size_t)(end - start - 1));
        if (!m)
            internal_error("an unknown mark in the code table");
        // A layout mark becomes the channel names in sequence with spaces between; another mark
        // becomes its number. So "a @X@ b", with X worth 3, gives "a 3 b".
        if (m->layout)
            for (int i = 0; i < CHANNEL_COUNT; i++)
                add(b, "%s%s", i ? " " : "", channel_sequence[i].name);
        else
            add(b, "%ld", m->value);
        text = end + 1;
    }
}

static void vwrite(write_fn write, const char *format, va_list args)
{
    line_buf b = {};
    // As in add, the result can exceed what was stored; unclamped, write would be given bytes past
    // the buffer. An empty text or a failed format writes nothing.
    b.length = vsnprintf(b.text, sizeof b.text, format, args);
    if (b.length > LINE_SIZE - 1)
        b.length = LINE_SIZE - 1;
    if (b.length > 0)
        write(b.text, (size_t)b.length);
}

void out(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vwrite(write_out, format, args);
    va_end(args);
}

void err(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vwrite(write_err, format, args);
    va_end(args);
}

void start_records(file_records *f, source *s)
{
    *f = {};
    f->s = s;
    // CODE_COUNT stands for no code yet, since zero would be a real index into the code table.
    f->first_code = CODE_COUNT;
    clear_not_kept();
}

// Clearing the whole reporter leaves it in plain checking mode: on_mend null, guesses_only and
// all_errors false. A caller that wants --fix's behaviour sets those after this call.
void init_reporter(reporter *r, const options *opt, file_records *f, uint8_t route,
                   route_counts *counts)
{
    *r = {};
    r->opt = opt;
    r->file = f;
    r->route = route;
    r->counts = counts;
    r->remark_level = REMARK;
    r->read = NO_CLAIM;
}

static void forget_open(reporter *r);
static void count_level(route_counts *counts, severity level, int by);

// The open finding is one kept already, with the same code and span: the
// other route found it too.
static bool told_before(const reporter *r)
{
    // The open finding is not in the store yet, so it cannot match itself.
    item kept;
    for (int i = 0; i < r->file->items; i++) {
        get_item(i, &kept);
        if (kept.kind == ITEM_FINDING && kept.code == r->open.code &&
            kept.offset == r->open.offset && kept.length == r->open.length)
            return true;
    }
    return false;
}

// The open item into its array.
static void close_open(reporter *r)
{
    // Does nothing when no item is open, so diagnose can call it and then reach it again through
    // begin_item.
    if (!r->is_open)
        return;
    if (r->guesses_only && r->open.kind == ITEM_FINDING) {
        if (r->open.mend != MEND_GUESS || told_before(r)) {
            // diagnose counted this finding before it was known whether it needs a guess, so that
            // count is taken back here.
            count_level(r->counts, (severity)r->open.level, -1);
            forget_open(r);
            return;
        }
        // In a guesses_only run diagnose leaves first_code alone; it is set here, once the finding
        // is certain to stay.
        if (r->file->first_code == CODE_COUNT)
            r->file->first_code = (code_id)r->open.code;
        // --fix's refusal is of the file, whichever route found it.
        r->open.route = ROUTE_COUNT;
    }
    put_item(r->file->items++, &r->open);
    r->is_open = false;
}

static bool begin_item(reporter *r, item_kind kind, long offset, long length)
{
    // The previous item must be stored first: that can take the last free place, and the marks
    // below must count its notes and texts as used.
    close_open(r);
    file_records *f = r->file;
    if (f->items == MAX_ITEMS)
        return false;
    item *it = &r->open;
    *it = {};
    it->kind = kind;
    it->route = r->route;
    it->code = CODE_COUNT;
    it->offset = (int16_t)offset;
    it->length = (int16_t)length;
    // A negative offset means no place in the file; line and column then stay zero.
    if (offset >= 0) {
        int line, column;
        place(f->s, offset, &line, &column);
        it->line = (int16_t)line;
        it->column = (int16_t)column;
    }
    claims *c = &it->claim;
    c->read = r->read;
    c->chip_level = c->chip_byte = c->sent = c->channel_12 = NO_CLAIM;
    c->masters[0] = c->masters[1] = NO_CLAIM;
    // These marks are taken before the item stores any text, so that forget_open can set the
    // counts back to them and free everything the item added.
    r->mark_notes = f->notes;
    r->mark_fixits = f->fixits;
    r->mark_text = f->text;
    r->is_open = true;
    return true;
}

static void count_finding_not_kept(reporter *r, code_id code)
{
    count_not_kept(r->route, code);
    r->file->any_not_kept = true;
}

// The open item, which does not fit, forgotten with all it holds, and
// counted.
static void not_kept(reporter *r)
{
    file_records *f = r->file;
    // The code is read from the open item, so diagnose must have filled it in before anything that
    // can end here.
    if (r->open.kind == ITEM_FINDING)
        count_finding_not_kept(r, (code_id)r->open.code);
    else
        f->lines_not_kept++;
    forget_open(r);
}

// The open item forgotten with all it holds, as if never made: one that
// does not fit, or a finding whose change --fix tells instead.
static void forget_open(reporter *r)
{
    file_records *f = r->file;
    if (r->open.kind == ITEM_FINDING && r->route == ROUTE_COUNT)
        f->file_findings--;
    f->notes = r->mark_notes;
    f->fixits = r->mark_fixits;
    f->text = r->mark_text;
    r->is_open = false;
    r->showing = false;
}

bool keep_pool_text(file_records *f, const char *text, text_ref *ref)
{
    size_t length = strlen(text);
    // The terminator is not stored, so a text may fill the pool exactly. On failure the pool and
    // ref are unchanged.
    if ((size_t)f->text + length > (size_t)MAX_TEXT)
        return false;
    put_text((uint16_t)f->text, text, (uint16_t)length);
    *ref = { (uint16_t)f->text, (uint16_t)length };
    f->text += (int)length;
    return true;
}

static bool keep_text(reporter *r, const char *text, text_ref *ref)
{
    return keep_pool_text(r->file, text, ref);
}

// An item's two texts; false, with the item forgotten, when they do not fit.
static bool keep_texts(reporter *r, const char *entry, const char *text)
{
    // A null or empty entry takes no pool space. If the entry fits but the text does not, not_kept
    // gives the entry's bytes back as well.
    if ((entry && *entry && !keep_text(r, entry, &r->open.entry)) ||
        (text && !keep_text(r, text, &r->open.text))) {
        not_kept(r);
        return false;
    }
    return true;
}

// by is 1 when a finding is made and -1 when it is withdrawn; both must use the same level, which
// is why callers pass the one kept in the open item.
static void count_level(route_counts *counts, severity level, int by)
{
    int *count = level == ERROR ? &counts->errors : level == WARNING ? &counts->warnings
                                                                    : &counts->remarks;
    *count += by;
}

bool diagnose(reporter *r, long offset, long length, code_id code, const char *entry)
{
    const code_info *c = &CODES[code];
    r->showing = false;
    // The previous finding is closed even when this code is ignored, and with showing off, notes
    // meant for the ignored finding do not land on that one. Closing can also set first_code, so
    // it must come before the mark below.
    close_open(r);
    if (r->opt->ignored[code])
        return false;
    r->mark_first_code = r->file->first_code;
    if (r->file->first_code == CODE_COUNT && !r->guesses_only)
        r->file->first_code = code;
    // all_errors wins over everything; otherwise remark_level replaces the level of remark codes
    // alone.
    severity level = r->all_errors ? ERROR : c->level == REMARK ? r->remark_level : c->level;
    count_level(r->counts, level, 1);
    // Findings of no route have a cap of their own. One that meets a cap has already been counted
    // in its level and may have set first_code, so totals still include it.
    bool file_wide = r->route == ROUTE_COUNT;
    if ((file_wide && r->file->file_findings == MAX_FILE_FINDINGS) ||
        !begin_item(r, ITEM_FINDING, offset, length)) {
        count_finding_not_kept(r, code);
        return false;
    }
    // Raised before the texts are kept, because forget_open lowers it again if they do not fit.
    if (file_wide)
        r->file->file_findings++;
    r->open.code = (uint8_t)code;
    r->open.level = (uint8_t)level;
    if (!keep_texts(r, entry, nullptr))
        return false;
    r->showing = true;
    return true;
}


void mend_all(reporter *r, const mend_spec *m, int count)
{
    if (!r->showing)
        return;
    r->open.mend = MEND_FREE;
    if (!r->on_mend)
        return;
    // --fix tells the change instead of the finding, by lines of its own:
    // the finding is forgotten first. The open item keeps its code and
    // place for on_mend.
    count_level(r->counts, (severity)r->open.level, -1);
    // Level count, first code and records are all put back as they were before diagnose. If this
    // finding was the file's first, first_code is CODE_COUNT again.
    r->file->first_code = r->mark_first_code;
    forget_open(r);
    for (int i = 0; i < count; i++)
        r->on_mend(r->mend_context, r, &m[i]);
}

void change(reporter *r, const mend_spec *m)
{
    if (r->on_mend)
        r->on_mend(r->mend_context, r, m);
}

void needs_guess(reporter *r, const char *format, ...)
{
    // The plain check only marks the finding and keeps its notes. For --fix, the notes made so far
    // are replaced by the reason, and showing is cleared so that later ones are ignored.
    if (!r->showing)
        return;
    r->open.mend = MEND_GUESS;
    if (!r->on_mend && !r->guesses_only)
        return;
    line_buf b = {};
    va_list args;
    va_start(args, format);
    vsnprintf(b.text, sizeof b.text, format, args);
    va_end(args);
    // The reason alone is told: the check's own notes do not go with it.
    r->file->notes = r->mark_notes;
    r->open.note_count = 0;
    note(r, "%s", b.text);
    r->showing = false;
}

void fixit(reporter *r, const char *replacement)
{
    file_records *f = r->file;
    if (!r->showing)
        return;
    line_buf b = {};
    add_escaped(&b, replacement, strlen(replacement));
    fixit_record fix = { r->open.offset, r->open.length, {} };
    // A fix-it that does not fit drops the whole finding, notes included, rather than leaving it
    // half told.
    if (f->fixits == MAX_FIXITS || !keep_text(r, b.text, &fix.replacement)) {
        not_kept(r);
        return;
    }
    // Only the first index and a count are kept. That suffices because one item is open at a time,
    // so its fix-its lie side by side.
    if (r->open.fixit_count == 0)
        r->open.first_fixit = (uint16_t)f->fixits;
    put_fixit(f->fixits++, &fix);
    r->open.fixit_count++;
}

static void vnote(reporter *r, code_id code, const char *format, va_list args)
{
    file_records *f = r->file;
    if (!r->showing)
        return;
    line_buf b = {};
    vsnprintf(b.text, sizeof b.text, format, args);
    // Runs hold no mark: a mark is the note's own.
    bool named = strchr(b.text, CODE_MARK) != nullptr;
    // Mark and code must come together: a mark without a code could not be filled in, and a code
    // without a mark would show nowhere.
    if (named != (code != CODE_COUNT))
        internal_error(named ? "a note names a code it is not given"
                             : "a note is given a code it does not name");
    note_record n = { {}, (uint8_t)code, false };
    if (f->notes == MAX_NOTES || !keep_text(r, b.text, &n.text)) {
        not_kept(r);
        return;
    }
    if (r->open.note_count == 0)
        r->open.first_note = (uint16_t)f->notes;
    put_note(f->notes++, &n);
    r->open.note_count++;
}

void note(reporter *r, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vnote(r, CODE_COUNT, format, args);
    va_end(args);
}

void guess_note(reporter *r, const char *format, ...)
{
    // needs_guess has cleared showing, so the mark on the finding is tested instead, and showing
    // is raised just long enough for vnote to accept this note. If the note does not fit, the
    // finding is forgotten and further reasons stop here.
    if (!r->is_open || r->open.mend != MEND_GUESS || (!r->on_mend && !r->guesses_only))
        return;
    va_list args;
    va_start(args, format);
    r->showing = true;
    vnote(r, CODE_COUNT, format, args);
    r->showing = false;
    va_end(args);
}

void note_naming(reporter *r, code_id code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vnote(r, code, format, args);
    va_end(args);
}

void card_note(reporter *r)
{
    if (!r->showing || r->open.note_count == 0)
        return;
    note_record n;
    // The note is already in the store, so it is read back, marked and written again. With
    // first_note 7 and three notes, the last is 9.
    int last = r->open.first_note + r->open.note_count - 1;
    get_note(last, &n);
    n.card = true;
    put_note(last, &n);
}

void claim_chip(reporter *r, int byte)
{
    if (!r->showing)
        return;
    r->open.claim.chip_level = (int16_t)chip_level((uint8_t)byte);
    r->open.claim.chip_byte = (int16_t)byte;
}

void claim_sent(reporter *r, int value)
{
    if (r->showing)
        r->open.claim.sent = (int16_t)value;
}

void claim_channel_12(reporter *r, int row)
{
    if (r->showing)
        r->open.claim.channel_12 = (int16_t)row;
}

void claim_master(reporter *r, int side, int value)
{
    // side is used directly as an index into masters, so it must be 0 or 1.
    if (r->showing)
        r->open.claim.masters[side] = (int16_t)value;
}

// A line's item; false, counted, when it does not fit.
static bool begin_line(reporter *r, item_kind kind, long offset)
{
    r->showing = false;
    // A guesses_only run holds no lines, and these are not counted as lost.
    if (r->guesses_only)
        return false;
    if (begin_item(r, kind, offset, 0))
        return true;
    r->file->lines_not_kept++;
    return false;
}

void read_line(reporter *r, long offset, const char *entry, const char *action, int chip_byte)
{
    // A line is counted as not kept once, whichever step fails: begin_line counts a full item
    // store, and keep_texts counts a full text pool.
    if (!begin_line(r, ITEM_READ, offset) || !keep_texts(r, entry, action))
        return;
    if (chip_byte >= 0) {
        r->open.claim.chip_level = (int16_t)chip_level((uint8_t)chip_byte);
        r->open.claim.chip_byte = (int16_t)chip_byte;
    }
    close_open(r);
}

void probe_line(reporter *r, const char *text)
{
    if (begin_line(r, ITEM_PROBE, -1) && keep_texts(r, nullptr, text))
        close_open(r);
}

void unread_line(reporter *r, long offset, const char *entry, const char *text)
{
    if (begin_line(r, ITEM_UNREAD, offset) && keep_texts(r, entry, text))
        close_open(r);
}

void line_at(reporter *r, long offset, const char *format, ...)
{
    line_buf b = {};
    va_list args;
    va_start(args, format);
    vsnprintf(b.text, sizeof b.text, format, args);
    va_end(args);
    if (begin_line(r, ITEM_LINE, offset) && keep_texts(r, nullptr, b.text))
        close_open(r);
}

// The items since group_start sorted by place, an insertion sort, stable:
// items at one place keep their order.
static void sort_group(file_records *f)
{
    item moving, before;
    // For offsets 5, 9, 5 the last item moves past 9 and stops at the equal 5, ending second.
    // Notes and fix-its are found by index, so moving items does not disturb them.
    for (int i = f->group_start + 1; i < f->items; i++) {
        get_item(i, &moving);
        int j = i;
        for (; j > f->group_start; j--) {
            get_item(j - 1, &before);
            if (before.offset <= moving.offset)
                break;
            put_item(j, &before);
        }
        if (j != i)
            put_item(j, &moving);
    }
}

void flush(reporter *r)
{
    // The open item is not in the store until it is closed, so sorting first would leave it out of
    // its group.
    close_open(r);
    sort_group(r->file);
    r->file->group_start = r->file->items;
}

void discard(reporter *r)
{
    file_records *f = r->file;
    r->is_open = false;
    r->showing = false;
    // Setting the counts to zero is enough to empty the stores. first_code, the level counts and
    // the counts of what was not kept stay as they are.
    f->items = f->notes = f->fixits = f->text = f->group_start = f->file_findings = 0;
}

void print_file_error(const char *path, const char *text)
{
    err("%s: error: %s\n", path, text);
}

void internal_error(const char *what)
{
    err("%s: internal limit: %s\n", program_word(), what);
    exit_program(EXIT_INTERNAL);
    // The function is declared noreturn, so it must not come back even if exit_program does.
    for (;;) {
    }
}
