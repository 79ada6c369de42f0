// The checker's own lines: see report.h.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/core/arena.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/status.h"
#include "mixer/mixer.h"

write_fn write_out;
write_fn write_err;
exit_fn exit_program;

// The source line shown under a diagnostic is cut to a window of this many
// bytes around the column.
const int EXCERPT_BYTES = 64;

void add(line_buf *b, const char *format, ...)
{
    if (b->length >= LINE_SIZE - 1)
        return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(b->text + b->length, (size_t)(LINE_SIZE - b->length), format, args);
    va_end(args);
    if (n > 0)
        b->length = b->length + n < LINE_SIZE - 1 ? b->length + n : LINE_SIZE - 1;
}

static bool shows_as_is(unsigned char c)
{
    return c >= ' ' && c < 0x7F && c != '\\' && c != '"';
}

void add_escaped(line_buf *b, const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (shows_as_is(c))
            add(b, "%c", c);
        else
            add(b, "\\x%02x", c);
    }
}

void add_text(line_buf *b, const char *text)
{
    if (!*text) {
        add(b, "\"\"");
        return;
    }
    add_escaped(b, text, strlen(text));
}

static const mark *find_mark(const char *name, size_t length)
{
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
        if (!end) {
            add(b, "%s", text);
            return;
        }
        add(b, "%.*s", (int)(start - text), text);
        const mark *m = find_mark(start + 1, (size_t)(end - start - 1));
        if (!m)
            internal_error("an unknown mark in the code table");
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

// The lines kept until flush: one item a diagnostic or a line of its own,
// its text in one arena (arena.h). A route's items fit many times over.
const int MAX_ITEMS = 64;

struct item {
    long offset;
    int start;
    int length;
};

static int arena_used;
static item items[MAX_ITEMS];
static int item_count;
static code_id first_code = CODE_COUNT;

static void begin_item(long offset)
{
    if (item_count == MAX_ITEMS)
        internal_error("too many diagnostics for one route");
    items[item_count++] = { offset, arena_used, 0 };
}

static void item_add(const char *text, int length)
{
    if (arena_used + length > ARENA_SIZE)
        internal_error("the diagnostics of one route are too long");
    arena_store(arena_used, text, length);
    arena_used += length;
    items[item_count - 1].length += length;
}

static void item_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void item_printf(const char *format, ...)
{
    line_buf b = {};
    va_list args;
    va_start(args, format);
    b.length = vsnprintf(b.text, sizeof b.text, format, args);
    va_end(args);
    // A line cut to the buffer still ends where the format ends its line.
    if (b.length > LINE_SIZE - 1) {
        b.length = LINE_SIZE - 1;
        if (format[strlen(format) - 1] == '\n')
            b.text[b.length - 1] = '\n';
    }
    item_add(b.text, b.length);
}

static void item_place(source *s, long offset)
{
    if (offset < 0) {
        item_printf("%s: ", s->path);
        return;
    }
    int line, column;
    place(s, offset, &line, &column);
    item_printf("%s:%d:%d: ", s->path, line, column);
}

void init_reporter(reporter *r, const options *opt, source *s, const char *route,
                   route_counts *counts)
{
    *r = {};
    r->opt = opt;
    r->s = s;
    r->route = route;
    r->counts = counts;
    r->remark_level = REMARK;
}

// The caret line's blanks up to the column, kept for a fix-it line.
static line_buf caret_pad;

// The line that holds offset, as gcc shows it: "   12 | MASTERL 200", then
// a caret under the byte at offset and a tilde under each further byte of
// the word. A long line is cut to a window around it.
static void add_source_line(source *s, long offset, long length)
{
    long start = offset < s->size ? offset : s->size;
    while (start > 0 && s->bytes[start - 1] != '\n' && s->bytes[start - 1] != '\r')
        start--;
    long end = start;
    while (end < s->size && s->bytes[end] != '\n' && s->bytes[end] != '\r')
        end++;
    long from = start, to = end;
    if (offset - from > EXCERPT_BYTES / 2)
        from = offset - EXCERPT_BYTES / 2;
    if (to - from > EXCERPT_BYTES)
        to = from + EXCERPT_BYTES;
    line_buf text = {}, marks = {};
    caret_pad = {};
    if (from > start) {
        add(&text, "...");
        add(&caret_pad, "   ");
    }
    for (long i = from; i < to; i++) {
        unsigned char c = s->bytes[i];
        int before = text.length;
        if (c == '\t' || shows_as_is(c) || c == '\\' || c == '"')
            add(&text, "%c", c);
        else
            add(&text, "\\x%02x", c);
        for (int k = before; k < text.length; k++) {
            if (i < offset)
                add(&caret_pad, "%c", c == '\t' ? '\t' : ' ');
            else if (i < offset + length)
                add(&marks, "%c", i == offset && k == before ? '^' : '~');
        }
    }
    if (to < end)
        add(&text, "...");
    if (marks.length == 0)
        add(&marks, "^");
    int line, column;
    place(s, offset, &line, &column);
    item_printf("%5d | %s\n", line, text.text);
    item_printf("      | %s%s\n", caret_pad.text, marks.text);
}

bool diagnose(reporter *r, long offset, long length, code_id code, const char *entry)
{
    const code_info *c = &CODES[code];
    r->showing = !r->opt->ignored[code];
    r->at = offset;
    if (!r->showing)
        return false;
    severity level = r->all_errors ? ERROR : c->level == REMARK ? r->remark_level : c->level;
    if (level == ERROR)
        r->counts->errors++;
    else if (level == WARNING)
        r->counts->warnings++;
    else
        r->counts->remarks++;
    if (first_code == CODE_COUNT)
        first_code = code;
    line_buf message = {};
    add_expanded(&message, c->message);
    begin_item(offset);
    item_place(r->s, offset);
    item_printf("%s: ", severity_name(level));
    if (r->route)
        item_printf("%s: ", r->route);
    if (entry && *entry)
        item_printf("%s: ", entry);
    item_printf("%s [%s]\n", message.text, c->code);
    if (!r->opt->quiet && offset >= 0)
        add_source_line(r->s, offset, length);
    else
        caret_pad = {};
    return true;
}

void fixit(reporter *r, const char *replacement)
{
    if (!r->showing || r->opt->quiet || r->at < 0)
        return;
    line_buf b = {};
    add_escaped(&b, replacement, strlen(replacement));
    item_printf("      | %s%s\n", caret_pad.text, b.text);
}

static void vnote(reporter *r, code_id code, const char *format, va_list args)
{
    if (!r->showing || r->opt->quiet)
        return;
    line_buf b = {}, text = {};
    b.length = vsnprintf(b.text, sizeof b.text, format, args);
    bool named = false;
    for (const char *c = b.text; *c; c++) {
        if (*c != CODE_HERE[0]) {
            add(&text, "%c", *c);
            continue;
        }
        if (code == CODE_COUNT)
            internal_error("a note names a code it is not given");
        add(&text, "[%s]", CODES[code].code);
        named = true;
    }
    if (code != CODE_COUNT && !named)
        internal_error("a note is given a code it does not name");
    item_place(r->s, r->at);
    item_printf("note: %s\n", text.text);
}

void note(reporter *r, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vnote(r, CODE_COUNT, format, args);
    va_end(args);
}

void note_naming(reporter *r, code_id code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vnote(r, code, format, args);
    va_end(args);
}

void line_at(reporter *r, long offset, const char *format, ...)
{
    line_buf b = {};
    va_list args;
    va_start(args, format);
    b.length = vsnprintf(b.text, sizeof b.text, format, args);
    va_end(args);
    begin_item(offset);
    item_place(r->s, offset);
    item_printf("%s\n", b.text);
}

void flush(reporter *)
{
    // An insertion sort, stable: items at one place keep their order.
    for (int i = 1; i < item_count; i++) {
        item moving = items[i];
        int j = i;
        for (; j > 0 && items[j - 1].offset > moving.offset; j--)
            items[j] = items[j - 1];
        items[j] = moving;
    }
    for (int i = 0; i < item_count; i++)
        arena_write(items[i].start, items[i].length);
    discard(nullptr);
}

void discard(reporter *)
{
    item_count = 0;
    arena_used = 0;
}

void start_report(void)
{
    first_code = CODE_COUNT;
}

void print_explain_hint(void)
{
    if (first_code != CODE_COUNT)
        out("for more on a code, try mixcheck --explain %s\n", CODES[first_code].code);
}

void print_file_error(const char *path, const char *text)
{
    err("%s: error: %s\n", path, text);
}

void internal_error(const char *what)
{
    err("mixcheck: internal limit: %s\n", what);
    exit_program(EXIT_INTERNAL);
    for (;;) {
    }
}
