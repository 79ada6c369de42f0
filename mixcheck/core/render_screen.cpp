// MIXCHECK.EXE's screen, from a file's records (see screen.h): lines of 79
// columns at most, wrapped at blanks with a hanging indent, so that a
// file's check fits the 23 lines between the command and the next prompt.
// Under the heading of each route come its diagnostics, each with its
// first line, its source line and underline, and the note that says what
// the card gets; --verbose adds the other notes, the fix-its, the lines of
// the entries read and the summaries. Last come the --explain hint and
// the verdict.

#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/screen.h"

static write_fn inner_out, inner_err;

// A line written in pieces, held until its line end so that it can be
// wrapped whole: the stream it goes to and its bytes.
static write_fn pending_to;
static char pending[LINE_SIZE];
static int pending_length;

static const char BLANKS[] = "                                        ";
const int MAX_INDENT = (int)sizeof BLANKS - 1;

static void write_blanks(write_fn to, int count)
{
    to(BLANKS, (size_t)(count < MAX_INDENT ? count : MAX_INDENT));
}

// text cut into lines of SCREEN_WIDTH columns at most, at blanks where it
// can be; a line end after each but the last, which ends_line says.
static void wrap_to(write_fn to, const char *text, int length, int indent, bool ends_line)
{
    if (indent > MAX_INDENT)
        indent = MAX_INDENT;
    int lead = 0;
    while (lead < length && text[lead] == ' ')
        lead++;
    int at = 0, width = SCREEN_WIDTH;
    bool first = true;
    for (;;) {
        int end = length;
        if (length - at > width) {
            // The last blank that leaves at most width columns before it,
            // past the line's own leading blanks.
            end = at + width;
            int from = first ? lead : at;
            while (end > from && text[end] != ' ')
                end--;
            if (end == from)
                end = at + width;
        }
        int shown = end;
        while (end < length && shown > at && text[shown - 1] == ' ')
            shown--;
        if (!first)
            write_blanks(to, indent);
        to(text + at, (size_t)(shown - at));
        at = end;
        while (at < length && text[at] == ' ')
            at++;
        if (at >= length)
            break;
        to("\n", 1);
        first = false;
        width = SCREEN_WIDTH - indent;
    }
    if (ends_line)
        to("\n", 1);
}

// A line the renderer did not wrap itself: its continuation lines go 4
// columns in from its own indent.
static void flush_pending(bool ends_line)
{
    int lead = 0;
    while (lead < pending_length && pending[lead] == ' ')
        lead++;
    if (pending_length || ends_line)
        wrap_to(pending_to, pending, pending_length, lead + 4, ends_line);
    pending_length = 0;
}

static void held(write_fn to, const char *text, size_t length)
{
    if (pending_length && pending_to != to)
        flush_pending(false);
    pending_to = to;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\n') {
            flush_pending(true);
            continue;
        }
        if (pending_length == LINE_SIZE - 1)
            flush_pending(false);
        pending[pending_length++] = text[i];
    }
}

static void screen_stdout(const char *text, size_t length)
{
    held(inner_out, text, length);
}

static void screen_stderr(const char *text, size_t length)
{
    held(inner_err, text, length);
}

void set_dos_habits(bool on)
{
    pending_length = 0;
    if (on && !dos_habits()) {
        inner_out = write_out;
        inner_err = write_err;
        write_out = screen_stdout;
        write_err = screen_stderr;
    } else if (!on && dos_habits()) {
        write_out = inner_out;
        write_err = inner_err;
    }
    keep_dos_habits(on);
}

void screen_line(const char *text, int length, int indent)
{
    if (pending_length && pending_to != inner_out)
        flush_pending(false);
    // Into the pending line, so that a piece written before this one
    // keeps its place.
    int room = LINE_SIZE - 1 - pending_length;
    if (length > room)
        length = room;
    memcpy(pending + pending_length, text, (size_t)length);
    pending_length += length;
    pending_to = inner_out;
    wrap_to(inner_out, pending, pending_length, indent, true);
    pending_length = 0;
}

void add_dos_words(line_buf *b, const char *text)
{
    for (const char *p = text; *p;) {
        const char *word;
        int n = dos_word_at(p, text, &word);
        if (n) {
            add(b, "%s", word);
            p += n;
        } else {
            add_char(b, *p++);
        }
    }
}

static void put_line(const line_buf *b, int indent)
{
    screen_line(b->text, b->length, indent);
}

static void add_place(line_buf *b, const source *s, const item *it)
{
    if (it->offset < 0)
        add(b, "%s: ", s->path);
    else
        add(b, "%s:%d:%d: ", s->path, it->line, it->column);
}

// "   12 | " before a source line, and under it.
const int GUTTER = 8;
const int SOURCE_ROOM = SCREEN_WIDTH - GUTTER;
const int MARK_WIDTH = 3;       // "...", where the line is cut
// Columns kept before the caret when a long line is cut.
const int BEFORE_CARET = 16;

// How a byte of a source line shows at column: a tab as blanks to the next
// multiple of 8, a byte that would not show as \xNN.
static int cell_width(unsigned char c, int column)
{
    if (c == '\t')
        return 8 - column % 8;
    return c >= ' ' && c < 0x7F ? 1 : 4;
}

static void add_cell(line_buf *b, unsigned char c, int width)
{
    if (c == '\t')
        add(b, "%.*s", width, BLANKS);
    else if (width == 1)
        add_char(b, (char)c);
    else
        add(b, "\\x%02x", c);
}

// The caret line's blanks up to the caret, for the fix-its under it.
static int caret_column;

// The line that holds the item's span with the span underlined, as the
// text has it, but within the screen: a line too wide is cut to a window
// around the caret, each cut shown by "...".
static void source_line(source *s, const item *it)
{
    long offset = it->offset, length = it->length;
    excerpt e;
    find_excerpt(s, offset, &e);
    int width = 0, caret = -1;
    for (long i = e.start; i < e.end; i++) {
        if (i == offset)
            caret = width;
        width += cell_width(s->bytes[i], width);
    }
    if (caret < 0)
        caret = width;
    // The window [from, to) of columns shown.
    int from = 0, to = width;
    if (width > SOURCE_ROOM) {
        from = caret > BEFORE_CARET ? caret - BEFORE_CARET : 0;
        to = from + SOURCE_ROOM - (from ? MARK_WIDTH : 0) - MARK_WIDTH;
        if (to >= width) {
            to = width;
            from = width - (SOURCE_ROOM - MARK_WIDTH);
        }
    }
    line_buf text = {}, marks = {};
    add(&text, "%5d | ", it->line);
    add(&marks, "      | ");
    bool cut_before = false, cut_after = false, marked = false;
    int column = 0, shown = 0;
    caret_column = -1;
    for (long i = e.start; i < e.end; i++) {
        unsigned char c = s->bytes[i];
        int w = cell_width(c, column);
        bool in = column >= from && column + w <= to;
        column += w;
        if (!in) {
            cut_before = cut_before || column <= from;
            cut_after = cut_after || column > to;
            continue;
        }
        if (cut_before && shown == 0) {
            add(&text, "...");
            add(&marks, "   ");
        }
        add_cell(&text, c, w);
        shown += w;
        for (int k = 0; k < w; k++) {
            if (i < offset) {
                add_char(&marks, ' ');
            } else if (i < offset + length) {
                if (!marked)
                    caret_column = marks.length;
                add_char(&marks, marked ? '~' : '^');
                marked = true;
            }
        }
    }
    if (cut_before && shown == 0) {
        add(&text, "...");
        add(&marks, "   ");
    }
    if (cut_after)
        add(&text, "...");
    if (!marked) {
        caret_column = marks.length;
        add_char(&marks, '^');
    }
    put_line(&text, 0);
    put_line(&marks, 0);
}

// The notes the screen shows of a finding: all with --verbose, else the
// one that says what the card gets, marked so, or else the first.
static bool note_shown(const item *it, int index, const note_record *n, bool verbose)
{
    if (verbose)
        return true;
    if (n->card)
        return true;
    for (int i = 0; i < it->note_count; i++) {
        note_record other;
        get_note(it->first_note + i, &other);
        if (other.card)
            return false;
    }
    return index == 0;
}

static void finding(source *s, const item *it, const options *opt)
{
    const code_info *c = &CODES[it->code];
    line_buf b = {};
    add_place(&b, s, it);
    add(&b, "%s: ", severity_name((severity)it->level));
    if (it->entry.length) {
        add_stored(&b, it->entry, CODE_COUNT, true);
        add(&b, ": ");
    }
    line_buf message = {};
    add_expanded(&message, c->message);
    add_dos_words(&b, message.text);
    add(&b, " [%s]", c->code);
    put_line(&b, 4);
    if (opt->quiet)
        return;
    if (it->offset >= 0) {
        source_line(s, it);
        for (int i = 0; i < it->fixit_count && opt->verbose; i++) {
            fixit_record fix;
            get_fixit(it->first_fixit + i, &fix);
            b = {};
            add(&b, "      | %*s", caret_column - GUTTER, "");
            add_stored(&b, fix.replacement, CODE_COUNT, true);
            put_line(&b, caret_column);
        }
    }
    for (int i = 0; i < it->note_count; i++) {
        note_record n;
        get_note(it->first_note + i, &n);
        if (!note_shown(it, i, &n, opt->verbose))
            continue;
        b = {};
        add(&b, "  note: ");
        add_stored(&b, n.text, n.code, true);
        put_line(&b, 4);
    }
}

// A line of --verbose or a line alone, as the text has it.
static void line(source *s, const item *it)
{
    line_buf b = {};
    add_place(&b, s, it);
    add_item_text(&b, it, true);
    put_line(&b, 4);
}

static const char *const ROUTE_CARDS[ROUTE_COUNT] = {
    "a card with the register-port mixer chip",
    "a card without the chip",
    "a Sound Blaster 16, with MIXLOAD /16",
};

static void heading(route_kind route)
{
    line_buf b = {};
    add(&b, "On the %s (%s):", route_title(route), ROUTE_CARDS[route]);
    put_line(&b, 4);
}

// "FILE: register-port route: 1 warning; DSP-command route: clean", each
// route's result as its status has it: stopped at an error, its warnings,
// or clean (a remark leaves the status alone). The summaries of --verbose
// give the counts.
static void verdict(const file_records *f)
{
    line_buf b = {};
    add(&b, "%s:", f->s->path);
    bool first = true;
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++) {
        const route_report *r = &f->routes[route];
        if (!r->run)
            continue;
        add(&b, "%s %s: ", first ? "" : ";", route_title((route_kind)route));
        first = false;
        int warnings = r->counts.warnings;
        if (r->counts.errors)
            add(&b, "stopped");
        else if (warnings)
            add(&b, "%d warning%s", warnings, warnings == 1 ? "" : "s");
        else
            add(&b, "clean");
    }
    put_line(&b, 4);
}

static void tables_up_to(const file_records *f, const options *opt, int *done, int route)
{
    for (; *done < route; ++*done)
        if (*done >= 0 && opt->levels && f->routes[*done].has_levels)
            print_levels(f->s, (route_kind)*done);
}

void render_screen(const file_records *f, const options *opt, bool hint)
{
    int done = -1;
    int headed = ROUTE_COUNT;
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        tables_up_to(f, opt, &done, it.route == ROUTE_COUNT ? -1 : it.route);
        if (it.route != ROUTE_COUNT && it.route != headed) {
            heading((route_kind)it.route);
            headed = it.route;
        }
        if (it.kind == ITEM_FINDING)
            finding(f->s, &it, opt);
        else
            line(f->s, &it);
    }
    tables_up_to(f, opt, &done, ROUTE_COUNT);
    print_not_kept(f);
    if (opt->quiet)
        return;
    bool any_route = false;
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++) {
        any_route = any_route || f->routes[route].run;
        if (f->routes[route].run && opt->verbose)
            print_summary(f->s->path, (route_kind)route, &f->routes[route]);
    }
    if (!any_route)
        return;
    if (hint)
        out("for more on a code, try MIXCHECK --explain %s\n", CODES[f->first_code].code);
    verdict(f);
}
