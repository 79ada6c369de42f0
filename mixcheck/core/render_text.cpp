// The clang text, from a file's records: each diagnostic's first line
// FILE:LINE:COL: warning: ROUTE: ENTRY: message [MXnnn], the source line
// with the word underlined, its fix-it, its notes; --verbose's lines among
// them; after each route its --levels table; then what was not kept, and
// a summary line per route.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/report.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"

static bool shows_as_is(unsigned char c)
{
    return c >= ' ' && c < 0x7F && c != '\\' && c != '"';
}

static bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where text stands at a word that DOS names otherwise: the length of that
// word, and its DOS word in *word; 0 when none.
int dos_word_at(const char *text, const char *start, const char **word)
{
    static const char *const FROM[] = { "exit status", "status" };
    if (text > start && is_letter(text[-1]))
        return 0;
    for (const char *from : FROM) {
        size_t n = strlen(from);
        if (strncmp(text, from, n) == 0 && !is_letter(text[n])) {
            *word = "ERRORLEVEL";
            return (int)n;
        }
    }
    return 0;
}

// A record's text as the text shows it: the file's bytes that would not
// show as \xNN, a note's code as [MXnnn]; on MIXCHECK.EXE's screen with
// DOS's words outside the file's bytes.
static void add_shown(line_buf *b, const char *text, int code, bool dos_words)
{
    bool run = false;
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (c == FILE_RUN || c == RUN_END) {
            run = c == FILE_RUN;
            continue;
        }
        if (!run && dos_words) {
            const char *word;
            int n = dos_word_at(p, text, &word);
            if (n) {
                add(b, "%s", word);
                p += n - 1;
                continue;
            }
        }
        if (c == CODE_MARK && !run) {
            add(b, "[%s]", CODES[code].code);
            continue;
        }
        if (c == QUOTE && p[1])
            c = (char)(*++p - 0x40);
        if (!run || shows_as_is((unsigned char)c))
            add_char(b, c);
        else
            add(b, "\\x%02x", (unsigned char)c);
    }
}

void add_stored(line_buf *b, text_ref ref, int code, bool dos_words)
{
    char text[LINE_SIZE];
    get_text(ref, text);
    add_shown(b, text, code, dos_words);
}

// One piece of a line, cut to LINE_SIZE; a piece cut so still ends where
// its format ends its line.
static void piece(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void piece(const char *format, ...)
{
    line_buf b = {};
    va_list args;
    va_start(args, format);
    b.length = vsnprintf(b.text, sizeof b.text, format, args);
    va_end(args);
    if (b.length > LINE_SIZE - 1) {
        b.length = LINE_SIZE - 1;
        if (format[strlen(format) - 1] == '\n')
            b.text[b.length - 1] = '\n';
    }
    if (b.length > 0)
        write_out(b.text, (size_t)b.length);
}

static void place_piece(source *s, const item *it)
{
    if (it->offset < 0)
        piece("%s: ", s->path);
    else
        piece("%s:%d:%d: ", s->path, it->line, it->column);
}

// The caret line's blanks up to the column, kept for a fix-it line.
static line_buf caret_pad;

// The line that holds offset, as gcc shows it: "   12 | MASTERL 200", then
// a caret under the byte at offset and a tilde under each further byte of
// the word. A long line is cut to a window around it.
static void source_line(source *s, const item *it)
{
    long offset = it->offset, length = it->length;
    excerpt e;
    find_excerpt(s, offset, &e);
    line_buf text = {}, marks = {};
    caret_pad = {};
    if (e.from > e.start) {
        add(&text, "...");
        add(&caret_pad, "   ");
    }
    for (long i = e.from; i < e.to; i++) {
        unsigned char c = s->bytes[i];
        int before = text.length;
        if (c == '\t' || shows_as_is(c) || c == '\\' || c == '"')
            add_char(&text, (char)c);
        else
            add(&text, "\\x%02x", c);
        for (int k = before; k < text.length; k++) {
            if (i < offset)
                add_char(&caret_pad, c == '\t' ? '\t' : ' ');
            else if (i < offset + length)
                add_char(&marks, i == offset && k == before ? '^' : '~');
        }
    }
    if (e.to < e.end)
        add(&text, "...");
    if (marks.length == 0)
        add(&marks, "^");
    piece("%5d | %s\n", it->line, text.text);
    piece("      | %s%s\n", caret_pad.text, marks.text);
}

static void finding(source *s, const item *it, const options *opt)
{
    const code_info *c = &CODES[it->code];
    // --quiet keeps the lines that change the status: warnings and errors.
    if (opt->quiet && it->level == REMARK)
        return;
    line_buf message = {};
    add_expanded(&message, c->message);
    place_piece(s, it);
    piece("%s: ", severity_name((severity)it->level));
    if (it->route != ROUTE_COUNT)
        piece("%s: ", route_title((route_kind)it->route));
    if (it->entry.length) {
        line_buf entry = {};
        add_stored(&entry, it->entry, CODE_COUNT, false);
        piece("%s: ", entry.text);
    }
    piece("%s [%s]\n", message.text, c->code);
    if (opt->quiet)
        return;
    if (it->offset >= 0) {
        source_line(s, it);
        for (int i = 0; i < it->fixit_count; i++) {
            fixit_record fix;
            get_fixit(it->first_fixit + i, &fix);
            line_buf replacement = {};
            add_stored(&replacement, fix.replacement, CODE_COUNT, false);
            piece("      | %s%s\n", caret_pad.text, replacement.text);
        }
    }
    for (int i = 0; i < it->note_count; i++) {
        note_record n;
        get_note(it->first_note + i, &n);
        line_buf text = {};
        add_stored(&text, n.text, n.code, false);
        place_piece(s, it);
        piece("note: %s\n", text.text);
    }
}

void add_item_text(line_buf *b, const item *it, bool dos_words)
{
    if (it->kind == ITEM_UNREAD)
        add(b, "note: ");
    if (it->kind == ITEM_PROBE)
        add(b, "%s: ", route_title((route_kind)it->route));
    if (it->entry.length) {
        add_stored(b, it->entry, CODE_COUNT, dos_words);
        add(b, ": ");
    }
    add_stored(b, it->text, CODE_COUNT, dos_words);
}

// A line of --verbose or a line alone: "ENTRY: TEXT", "note: ENTRY: TEXT",
// "ROUTE: TEXT" or "TEXT".
static void line(source *s, const item *it)
{
    line_buf b = {};
    add_item_text(&b, it, false);
    place_piece(s, it);
    piece("%s\n", b.text);
}

const int LEVEL_HIGH = 7;
const int MASTER_BAR = 16;
const int TABLE_WIDTH = 79;     // an 80-column screen, its last column left free

// "####...." of width cells, filled in proportion to value out of high.
static void add_bar(line_buf *b, int value, int high, int width)
{
    int filled = (value * width + high / 2) / high;
    for (int i = 0; i < width; i++)
        add_char(b, i < filled ? '#' : '.');
}

static void print_bar(int value, int high, int width)
{
    line_buf bar = {};
    add_bar(&bar, value, high, width);
    out("%s", bar.text);
}

// A line of a --levels table, carried on at its blanks so that no line is
// wider than TABLE_WIDTH, each further line indented by indent. A word that
// is wider than a line stands alone on its own.
static void table_line(const char *text, int indent)
{
    const char *p = text;
    int room = TABLE_WIDTH;
    for (bool first = true; *p; first = false) {
        int length = (int)strlen(p);
        int cut = length;
        if (length > room) {
            cut = -1;
            for (int i = room; i > 0 && cut < 0; i--)
                if (p[i] == ' ' && p[i - 1] != ' ')
                    cut = i;
            if (cut < 0)
                for (cut = room; p[cut] && p[cut] != ' '; cut++) {
                }
        }
        out("%*s%.*s\n", first ? 0 : indent, "", cut, p);
        p += cut;
        while (*p == ' ')
            p++;
        room = TABLE_WIDTH - indent;
    }
}

static void print_chip_side(int level, bool pad)
{
    if (level == NOT_SET) {
        out(pad ? "%-14s" : "%s", "not set");
        return;
    }
    out("%d ", level);
    print_bar(level, LEVEL_HIGH, LEVEL_HIGH);
    if (pad)
        out("     ");
}

static void print_chip_levels(const char *path, const chip_levels *c)
{
    line_buf title = {};
    add(&title, "%s: register-port route: the chip ends up holding", path);
    table_line(title.text, 2);
    out("  mode      %s\n", c->mode == NOT_SET ? "not set" : c->mode ? "stereo" : "mono");
    out("  channel   left          right\n");
    // One row per source, named by its left entry without the L.
    for (const channel &ch : channel_sequence) {
        if (ch.scale == SCALE_NONE || ch.reg >= RIGHT_CHANNEL_REGISTER)
            continue;
        out("  %-9.*s ", (int)strlen(ch.name) - 1, ch.name);
        print_chip_side(c->level[ch.reg], true);
        print_chip_side(c->level[ch.reg + RIGHT_CHANNEL_REGISTER], false);
        out("\n");
    }
}

// "ENTRY at L:C", of the route's read at record index.
static void add_from(line_buf *b, source *s, int record)
{
    table_entry e;
    get_table_entry(record, &e);
    add_stored(b, e.entry, CODE_COUNT, false);
    int line, column;
    place(s, e.offset, &line, &column);
    add(b, " at %d:%d", line, column);
}

static void print_dsp_levels(source *s)
{
    dsp_summary d;
    get_dsp_summary(&d);
    line_buf title = {};
    add(&title, "%s: DSP-command route: what each register byte last received", s->path);
    table_line(title.text, 2);
    if (d.output == NOT_SET)
        out("  output    not set\n");
    else
        out("  output    %s [%02x %02x]\n", d.output == OUTPUT_STEREO ? "stereo" : "mono",
            DSP_CMD_OUTPUT_MODE, d.output);
    out("  register  data  row  from\n");
    const int FROM_COLUMN = 23;
    for (int i = 0; i < d.write_count; i++) {
        dsp_write_row w;
        get_dsp_write(i, &w);
        line_buf row = {};
        if (w.first)
            add(&row, "  %02x        ", w.reg);
        else
            add(&row, "            ");
        if (w.row >= 0)
            add(&row, "%02x    %-4d ", w.data, w.row);
        else
            add(&row, "%02x    ?    ", w.data);
        add_from(&row, s, w.record);
        add(&row, ", channel %d%s", w.position, w.right ? " right" : "");
        if (w.last_of_several)
            add(&row, " (last)");
        table_line(row.text, FROM_COLUMN);
    }
    const char *sides[MASTER_ENTRIES] = { "left", "right" };
    const int MASTER_FROM_COLUMN = 20 + MASTER_BAR + 2;
    for (int m = 0; m < MASTER_ENTRIES; m++) {
        const dsp_master_row *master = &d.masters[m];
        line_buf row = {};
        add(&row, "  master %-5s ", sides[m]);
        if (master->value == NOT_SET) {
            add(&row, "not set");
            table_line(row.text, MASTER_FROM_COLUMN);
            continue;
        }
        add(&row, "%-4d ", master->value);
        add_bar(&row, master->value, MAX_MASTER_VALUE, MASTER_BAR);
        add(&row, "  ");
        switch (master->source) {
        case FROM_START:
            add(&row, "the starting value: no number had been read");
            break;
        case FROM_AGAIN_AT_END:
            add_from(&row, s, master->record);
            add(&row, ", again at the end");
            break;
        case FROM_HELD:
            add_from(&row, s, master->record);
            add(&row, ", held for ");
            add_from(&row, s, master->held_for);
            break;
        case FROM_OWN:
            add_from(&row, s, master->record);
            break;
        }
        table_line(row.text, MASTER_FROM_COLUMN);
    }
}

// The SB16's level registers, 30h to 3Bh, by number.
static const char *const SB16_REGISTER_NAMES[SB16_TABLE_REGISTERS] = {
    "master left", "master right", "voice left", "voice right", "MIDI left", "MIDI right",
    "CD left", "CD right", "line left", "line right", "microphone", "PC speaker",
};

static void print_sb16_table(source *s)
{
    sb16_table t;
    get_sb16_table(&t);
    out("%s: SB16 mixer route: what each level register last received\n", s->path);
    out("  register          byte  level     from\n");
    for (int i = 0; i < SB16_TABLE_REGISTERS; i++) {
        out("  %02xh %-13s ", SB16_TABLE_FIRST + i, SB16_REGISTER_NAMES[i]);
        if (t.byte[i] == NOT_SET) {
            out("not written\n");
            continue;
        }
        uint8_t reg = (uint8_t)(SB16_TABLE_FIRST + i);
        line_buf level = {}, from = {};
        add(&level, "%d of %d", sb16_byte_level(reg, (uint8_t)t.byte[i]), sb16_level_top(reg));
        add_from(&from, s, t.record[i]);
        out("%02x    %-9s %s\n", t.byte[i], level.text, from.text);
    }
}

void print_levels(source *s, route_kind route)
{
    if (route == ROUTE_REGISTER) {
        chip_levels c;
        get_chip_levels(&c);
        print_chip_levels(s->path, &c);
    } else if (route == ROUTE_SB16) {
        print_sb16_table(s);
    } else {
        print_dsp_levels(s);
    }
}

static const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

void print_summary(const char *path, route_kind route, const route_report *r)
{
    const route_counts *c = &r->counts;
    out("%s: %s: %d byte%s sent (probe included), %d echo line%s, %d warning%s, %d error%s, "
        "%d remark%s\n",
        path, route_title(route), r->bytes_sent, plural(r->bytes_sent), c->echoes,
        plural(c->echoes), c->warnings, plural(c->warnings), c->errors, plural(c->errors),
        c->remarks, plural(c->remarks));
}

// What the caps left out, one coded note per code.
void print_not_kept(const file_records *f)
{
    for (int route = 0; route <= ROUTE_COUNT && f->any_not_kept; route++)
        for (int code = 0; code < CODE_COUNT; code++) {
            int n = not_kept(route, code);
            if (!n)
                continue;
            out("%s: note: %s%s%d more diagnostic%s [%s] past what mixcheck keeps of one file "
                "%s not shown\n",
                f->s->path, route == ROUTE_COUNT ? "" : route_title((route_kind)route),
                route == ROUTE_COUNT ? "" : ": ", n, plural(n), CODES[code].code,
                n == 1 ? "is" : "are");
        }
    if (f->lines_not_kept)
        out("%s: note: %d more line%s past what mixcheck keeps of one file %s not shown\n",
            f->s->path, f->lines_not_kept, plural(f->lines_not_kept),
            f->lines_not_kept == 1 ? "is" : "are");
}

static void tables_up_to(const file_records *f, const options *opt, int *done, int route)
{
    for (; *done < route; ++*done)
        if (*done >= 0 && opt->levels && f->routes[*done].has_levels)
            print_levels(f->s, (route_kind)*done);
}

void render_text(const file_records *f, const options *opt)
{
    // The tables of the routes before the one whose item comes next: after
    // the last of a route's items, its table.
    int done = -1;
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        tables_up_to(f, opt, &done, it.route == ROUTE_COUNT ? -1 : it.route);
        if (it.kind == ITEM_FINDING)
            finding(f->s, &it, opt);
        else
            line(f->s, &it);
    }
    tables_up_to(f, opt, &done, ROUTE_COUNT);
    print_not_kept(f);
    if (opt->quiet)
        return;
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++)
        if (f->routes[route].run)
            print_summary(f->s->path, (route_kind)route, &f->routes[route]);
}
