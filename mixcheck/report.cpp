// mixcheck's own lines: see report.h.

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "mixcheck/report.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

// Turns findings into printed lines. Text is built up in a fixed-size line_buf, which is cut
// rather than overrun, and goes out through report_out, so pointing that one stream elsewhere
// redirects all but internal_error's line. diagnose writes a finding's first line and its source
// line with a caret, and leaves in the reporter whether it was shown and where. note reads that
// state, so it belongs after the diagnose call it explains. internal_error ends the program.
FILE *report_out = stdout;

// The source line shown under a diagnostic is cut to a window of this many
// bytes around the column.
const int EXCERPT_BYTES = 72;

void add(line_buf *b, const char *format, ...)
{
    // A full buffer takes nothing more; what it holds stays terminated.
    if (b->length >= LINE_SIZE - 1)
        return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(b->text + b->length, (size_t)(LINE_SIZE - b->length), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so the sum is clamped: at length
    // 2040, a 20-byte text leaves length at 2047, on the terminator.
    if (n > 0)
        b->length = b->length + n < LINE_SIZE - 1 ? b->length + n : LINE_SIZE - 1;
}

static bool shows_as_is(unsigned char c)
{
    // Backslash counts as unshowable so that, in escaped text, \x can only start an escape.
    return c >= ' ' && c < 0x7F && c != '\\' && c != '"';
}

void add_escaped(line_buf *b, const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        // Unsigned, or a byte such as E9h would be negative and print as \xffffffe9.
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

void add_expanded(line_buf *b, const char *text)
{
    while (*text) {
        const char *mark = strchr(text, '@');
        const char *end = mark ? strchr(mark + 1, '@') : nullptr;
        // Without a closing @ the rest is plain text, so a lone @ in a message prints as it
        // stands.
        if (!end) {
            add(b, "%s", text);
            return;
        }
        add(b, "%.*s", (int)(mark - text), text);
        std::string_view name(mark + 1, (size_t)(end - mark - 1));
        if (name == "ENTRIES")
            add(b, "%d", CHANNEL_COUNT);
        else if (name == "POSITIONS")
            add(b, "%d", CHANNEL_POSITIONS);
        else if (name == "MASTERS")
            add(b, "%d", MASTER_ENTRIES);
        else if (name == "DSP_ENTRIES")
            add(b, "%d", CHANNEL_POSITIONS + MASTER_ENTRIES);
        else if (name == "CHANNEL_MAX")
            add(b, "%d", MAX_CHANNEL_VALUE);
        else if (name == "MASTER_MAX")
            add(b, "%d", MAX_MASTER_VALUE);
        else if (name == "KEPT")
            add(b, "%d", TOKEN_SIZE - 1);
        else if (name == "LAYOUT")
            for (int i = 0; i < CHANNEL_COUNT; i++)
                add(b, "%s%s", i ? " " : "", channel_sequence[i].name);
        else
            internal_error("an unknown mark in the code table");
        text = end + 1;
    }
}

void out(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(report_out, format, args);
    va_end(args);
}

void print_place(source *s, long offset)
{
    if (offset < 0) {
        out("%s: ", s->path);
        return;
    }
    int line, column;
    place(s, offset, &line, &column);
    out("%s:%d:%d: ", s->path, line, column);
}

// The line that holds offset, as gcc shows it: "   12 | MASTERL 200" and a
// caret under the byte at offset. A long line is cut to a window around it.
static void print_source_line(source *s, long offset)
{
    // An offset at the file's end has no byte of its own, so the search for the line's start looks
    // only at the bytes before it.
    long start = offset < s->size ? offset : s->size;
    while (start > 0 && s->bytes[start - 1] != '\n' && s->bytes[start - 1] != '\r')
        start--;
    long end = start;
    while (end < s->size && s->bytes[end] != '\n' && s->bytes[end] != '\r')
        end++;
    long from = start, to = end;
    // 100 bytes into a 200-byte line, from becomes 64 and to 136: dots on both sides, and the
    // caret near the middle.
    if (offset - from > EXCERPT_BYTES / 2)
        from = offset - EXCERPT_BYTES / 2;
    if (to - from > EXCERPT_BYTES)
        to = from + EXCERPT_BYTES;
    line_buf text = {}, caret = {};
    if (from > start) {
        add(&text, "...");
        add(&caret, "   ");
    }
    for (long i = from; i < to; i++) {
        unsigned char c = s->bytes[i];
        int before = text.length;
        // Backslash and quote stay as they are here, unlike in add_escaped, so the line looks as
        // it does in the file.
        if (c == '\t' || shows_as_is(c) || c == '\\' || c == '"')
            add(&text, "%c", c);
        else
            add(&text, "\\x%02x", c);
        // The caret line gets one blank for each column the byte took, four for an escaped one,
        // and copies a tab as a tab so that both lines expand alike.
        if (i < offset)
            for (int k = before; k < text.length; k++)
                add(&caret, "%c", c == '\t' ? '\t' : ' ');
    }
    if (to < end)
        add(&text, "...");
    int line, column;
    place(s, offset, &line, &column);
    out("%5d | %s\n      | %s^\n", line, text.text, caret.text);
}

bool diagnose(reporter *r, long offset, code_id code, const char *entry)
{
    const code_info *c = &CODES[code];
    // Set before the early return, so that notes after an ignored code stay silent too.
    r->showing = !r->opt->ignored[code];
    r->at = offset;
    if (!r->showing)
        return false;
    if (c->level == ERROR)
        r->counts->errors++;
    else
        r->counts->warnings++;
    line_buf message = {};
    add_expanded(&message, c->message);
    print_place(r->s, offset);
    out("%s: ", c->level == ERROR ? "error" : "warning");
    if (r->route)
        out("%s: ", r->route);
    if (entry && *entry)
        out("%s: ", entry);
    out("%s [%s]\n", message.text, c->code);
    if (!r->opt->quiet && offset >= 0)
        print_source_line(r->s, offset);
    return true;
}

void note(reporter *r, const char *format, ...)
{
    if (!r->showing || r->opt->quiet)
        return;
    line_buf b = {};
    va_list args;
    va_start(args, format);
    int n = vsnprintf(b.text, sizeof b.text, format, args);
    va_end(args);
    (void)n;
    print_place(r->s, r->at);
    out("note: %s\n", b.text);
}

void print_file_error(const char *path, const char *text)
{
    out("%s: error: %s\n", path, text);
}

void internal_error(const char *what)
{
    // Puts the lines printed so far ahead of the message on stderr.
    fflush(report_out);
    fprintf(stderr, "mixcheck: internal limit: %s\n", what);
    exit(EXIT_INTERNAL);
}
