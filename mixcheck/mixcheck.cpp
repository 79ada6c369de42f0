// mixcheck: runs a mix file through the real reader and the real routes
// against simulated cards, and explains, entry by entry, what each route
// reads, what it sends and which silent traps it meets.
//
// Nothing here decides what a route does. The routes run as they ship; this
// file only watches them:
// - the reader's observer hooks give each token's place and length;
// - read_header, read_entry, names_match and feof are wrapped at link time
//   (-Wl,--wrap), which marks where each read starts and ends, shows the
//   route's stores after it, every name comparison and the end-of-file guard;
// - printf and puts are wrapped too, so the DSP route's echo lines and its
//   "invalid master volume input!" land in the entry that caused them. The
//   mixer sources stay compiled exactly as build/mixload's are (with
//   -fno-builtin they would compile differently, and stdout would still
//   have to be taken apart afterwards);
// - port_read, port_write and busy_delay are defined here, answer from the
//   simulated card and record each access in the current entry;
// - syntax_error longjmps back to the route runner, whose route locals are
//   all trivially destructible.

#include <errno.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/app.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"
#include "mixfile/observe.h"
#include "ports/ports.h"
#include "sim/card.h"

FILE *mix_stream;

extern "C" {
void __real__Z10read_entryPcPs(char *name, int16_t *value);
void __real__Z11read_headerPcS_(char *first, char *second);
bool __real__Z11names_matchPKcS0_(const char *a, const char *b);
int __real_feof(FILE *stream);
}

const int EXIT_CLEAN = 0;
const int EXIT_WARNINGS = 1;
const int EXIT_STOPPED = 2;
const int EXIT_USAGE = 64;
const int EXIT_NO_INPUT = 66;
const int EXIT_INTERNAL = 70;

const int MAX_RECORDS = 24;     // a route reads at most 15 times
const int MAX_EVENTS = 64;      // a stereo DSP entry makes about 20
const int MAX_COMPARES = 4;
const int MAX_PRINTS = 2;
const int PRINT_SIZE = 96;
const int LINE_SIZE = 2048;

const int CHANNEL_HIGH = 24;
const int MASTER_HIGH = 255;
const int DSP_CHANNELS = 12;
const uint8_t DSP_CMD_CHANNEL_BYTE = 0x43;
const char INVALID_MASTER_TEXT[] = "invalid master volume input!";

enum route_kind { ROUTE_REGISTER, ROUTE_DSP };
enum record_kind { REC_PROBE, REC_HEADER, REC_ENTRY };
enum origin_kind { ORIGIN_START, ORIGIN_NUMBER, ORIGIN_ROUTE };

struct word_info {
    bool stored;                // false: the end of the file came first
    long offset;                // the token's first byte, or the file's end
    int length;                 // bytes in the token, kept or not
    char text[TOKEN_SIZE];
};

struct number_info {
    bool attempted;
    bool converted;
    bool at_end;                // no byte was left to read
    long offset;
    int16_t value;
};

struct read_info {
    word_info words[2];
    int word_count;
    number_info number;
};

struct port_event {
    char kind;                  // 'o' out, 'i' in, 'd' delay
    uint16_t port;
    int value;
};

struct compare_info {
    char found[TOKEN_SIZE];
    char expected[TOKEN_SIZE];
    bool matched;
};

struct record {
    record_kind kind;
    read_info read;
    char store_after[2][TOKEN_SIZE];    // name store (or header words) after the read
    int16_t value_after;
    origin_kind origin;                 // what last set the value store before the read
    int origin_record;
    bool in_master;                     // read after the end-of-file guard
    compare_info compares[MAX_COMPARES];
    int compare_count;
    port_event events[MAX_EVENTS];
    int event_count;
    char prints[MAX_PRINTS][PRINT_SIZE];
    int print_count;
    bool syntax_error;
};

struct route_run {
    route_kind route;
    bool active;
    record records[MAX_RECORDS];
    int record_count;
    bool have_value;
    int16_t last_value;
    origin_kind origin;
    int origin_record;
    bool guard_tested;
    bool guard_fired;
    bool stopped;
    bool dsp_gave_up;
    int bytes;
    int echoes;
    int warnings;
    int errors;
};

struct source {
    const char *path;
    unsigned char *bytes;
    long size;
    long cached_offset;         // last position asked for, to go on from
    int cached_line;
    int cached_column;
};

struct summary {
    const char *path;
    route_kind route;
    bool unreadable;
    int bytes;
    int echoes;
    int warnings;
    int errors;
};

static route_run run;
static sim_card card;
static jmp_buf route_exit;
static read_info *current_read;
static long pending_offset = -1;
static bool quiet;
static bool explaining;         // lines about one route run are being printed

static const char *route_title(route_kind route)
{
    return route == ROUTE_REGISTER ? "register-port route" : "DSP-command route";
}

static void internal_error(const char *what)
{
    fflush(stdout);
    fprintf(stderr, "mixcheck: internal limit: %s\n", what);
    exit(EXIT_INTERNAL);
}

static record *last_record(void)
{
    return &run.records[run.record_count - 1];
}

static record *new_record(record_kind kind)
{
    if (run.record_count == MAX_RECORDS)
        internal_error("too many reads in one route");
    record *r = &run.records[run.record_count++];
    memset(r, 0, sizeof *r);
    r->kind = kind;
    r->in_master = run.guard_tested;
    return r;
}

static void add_event(char kind, uint16_t port, int value)
{
    if (!run.active)
        return;
    record *r = last_record();
    if (r->event_count == MAX_EVENTS)
        internal_error("too many port events in one entry");
    r->events[r->event_count++] = { kind, port, value };
    if (kind == 'o')
        run.bytes++;
}

static void add_print(const char *text)
{
    if (!run.active)
        return;
    record *r = last_record();
    if (r->print_count == MAX_PRINTS)
        internal_error("too many lines printed for one entry");
    snprintf(r->prints[r->print_count++], PRINT_SIZE, "%s", text);
}

// The route's stores are 10-byte token stores that always hold a
// terminator within them.
static void copy_store(char *to, const char *from)
{
    memcpy(to, from, TOKEN_SIZE);
    to[TOKEN_SIZE - 1] = '\0';
}

static void observe_token_start(void)
{
    pending_offset = ftell(mix_stream) - 1;
}

static void observe_word(const char *stored, int length)
{
    if (!current_read || current_read->word_count == 2)
        return;
    word_info *w = &current_read->words[current_read->word_count++];
    w->stored = stored != nullptr;
    w->offset = stored ? pending_offset : ftell(mix_stream);
    w->length = length;
    if (stored)
        snprintf(w->text, TOKEN_SIZE, "%s", stored);
    pending_offset = -1;
}

static void observe_number(bool converted, int16_t value)
{
    if (!current_read)
        return;
    number_info *n = &current_read->number;
    n->attempted = true;
    n->converted = converted;
    n->at_end = pending_offset < 0;
    n->offset = n->at_end ? ftell(mix_stream) : pending_offset;
    n->value = value;
    pending_offset = -1;
}

static const read_observer OBSERVER = { observe_token_start, observe_word, observe_number };

extern "C" void __wrap__Z11read_headerPcS_(char *first, char *second)
{
    record *r = new_record(REC_HEADER);
    current_read = &r->read;
    __real__Z11read_headerPcS_(first, second);
    current_read = nullptr;
    copy_store(r->store_after[0], first);
    copy_store(r->store_after[1], second);
}

extern "C" void __wrap__Z10read_entryPcPs(char *name, int16_t *value)
{
    // A value store that changed since the last read was set by the route
    // itself (the register-port route keeps the level field there).
    if (run.have_value && *value != run.last_value) {
        run.origin = ORIGIN_ROUTE;
        run.origin_record = run.record_count - 1;
    }
    record *r = new_record(REC_ENTRY);
    r->origin = run.origin;
    r->origin_record = run.origin_record;
    current_read = &r->read;
    __real__Z10read_entryPcPs(name, value);
    current_read = nullptr;
    copy_store(r->store_after[0], name);
    r->value_after = *value;
    if (r->read.number.converted) {
        run.origin = ORIGIN_NUMBER;
        run.origin_record = run.record_count - 1;
    }
    run.have_value = true;
    run.last_value = *value;
}

extern "C" bool __wrap__Z11names_matchPKcS0_(const char *a, const char *b)
{
    bool matched = __real__Z11names_matchPKcS0_(a, b);
    if (run.active) {
        record *r = last_record();
        if (r->compare_count == MAX_COMPARES)
            internal_error("too many name comparisons in one entry");
        compare_info *c = &r->compares[r->compare_count++];
        snprintf(c->found, TOKEN_SIZE, "%s", a);
        snprintf(c->expected, TOKEN_SIZE, "%s", b);
        c->matched = matched;
    }
    return matched;
}

extern "C" int __wrap_feof(FILE *stream)
{
    int result = __real_feof(stream);
    if (run.active && stream == mix_stream) {
        run.guard_tested = true;
        run.guard_fired = result != 0;
    }
    return result;
}

extern "C" int __wrap_printf(const char *format, ...)
{
    char text[PRINT_SIZE];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t end = strlen(text);
    if (end > 0 && text[end - 1] == '\n')
        text[end - 1] = '\0';
    add_print(text);
    return length;
}

extern "C" int __wrap_puts(const char *text)
{
    add_print(text);
    return 1;
}

uint8_t port_read(uint16_t port)
{
    uint8_t byte = card_read(&card, port);
    add_event('i', port, byte);
    return byte;
}

void port_write(uint16_t port, uint8_t byte)
{
    card_write(&card, port, byte);
    add_event('o', port, byte);
}

void busy_delay(int16_t count)
{
    add_event('d', 0, count);
}

void syntax_error(void)
{
    last_record()->syntax_error = true;
    longjmp(route_exit, 1);
}

static bool load_source(source *s, const char *path)
{
    memset(s, 0, sizeof *s);
    s->path = path;
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    long capacity = 4096;
    s->bytes = (unsigned char *)malloc((size_t)capacity);
    size_t got;
    while (s->bytes && (got = fread(s->bytes + s->size, 1, (size_t)(capacity - s->size), f)) > 0) {
        s->size += (long)got;
        if (s->size == capacity) {
            capacity *= 2;
            unsigned char *grown = (unsigned char *)realloc(s->bytes, (size_t)capacity);
            if (!grown)
                free(s->bytes);
            s->bytes = grown;
        }
    }
    bool ok = s->bytes && !ferror(f);
    int saved = errno;
    fclose(f);
    errno = saved;
    if (!ok) {
        free(s->bytes);
        s->bytes = nullptr;
    }
    return ok;
}

// Line and column of a byte offset, both from 1. LF, CR and CR LF each end
// one line.
static void place(source *s, long offset, int *line, int *column)
{
    if (offset < s->cached_offset || s->cached_line == 0) {
        s->cached_offset = 0;
        s->cached_line = 1;
        s->cached_column = 1;
    }
    long i = s->cached_offset;
    int l = s->cached_line, c = s->cached_column;
    for (; i < offset && i < s->size; i++) {
        unsigned char b = s->bytes[i];
        if (b == '\n' || (b == '\r' && !(i + 1 < s->size && s->bytes[i + 1] == '\n'))) {
            l++;
            c = 1;
        } else if (b != '\r') {
            c++;
        }
    }
    s->cached_offset = i;
    s->cached_line = l;
    s->cached_column = c;
    *line = l;
    *column = c;
}

struct line_buf {
    char text[LINE_SIZE];
    int length;
};

static void add(line_buf *b, const char *format, ...) __attribute__((format(printf, 2, 3)));

static void add(line_buf *b, const char *format, ...)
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

// Text from the file as it stands, with bytes that would not show escaped.
static void add_text(line_buf *b, const char *text)
{
    if (!*text) {
        add(b, "\"\"");
        return;
    }
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (*p < ' ' || *p >= 0x7F || *p == '\\' || *p == '"')
            add(b, "\\x%02x", *p);
        else
            add(b, "%c", *p);
    }
}

static void add_place(line_buf *b, source *s, long offset)
{
    int line, column;
    place(s, offset, &line, &column);
    add(b, "%d:%d", line, column);
}

// The bytes a record sent, one bracket per run of writes to one port, in
// the order they went out: [22c: 43 81 41].
static void add_bytes(line_buf *b, const record *r)
{
    int port = -1;
    for (int i = 0; i < r->event_count; i++) {
        const port_event *e = &r->events[i];
        if (e->kind != 'o')
            continue;
        if (e->port != port) {
            add(b, "%s[%03x:", port < 0 ? "" : "] ", e->port);
            port = e->port;
        }
        add(b, " %02x", e->value);
    }
    if (port >= 0)
        add(b, "]");
}

static int out_count(const record *r)
{
    int n = 0;
    for (int i = 0; i < r->event_count; i++)
        n += r->events[i].kind == 'o';
    return n;
}

static int nth_out(const record *r, int index)
{
    for (int i = 0; i < r->event_count; i++)
        if (r->events[i].kind == 'o' && index-- == 0)
            return r->events[i].value;
    return -1;
}

static int first_in(const record *r)
{
    for (int i = 0; i < r->event_count; i++)
        if (r->events[i].kind == 'i')
            return r->events[i].value;
    return -1;
}

static const compare_info *find_compare(const record *r, const char *expected)
{
    for (int i = 0; i < r->compare_count; i++)
        if (strcmp(r->compares[i].expected, expected) == 0)
            return &r->compares[i];
    return nullptr;
}

static bool is_echo(const char *text)
{
    return strcmp(text, INVALID_MASTER_TEXT) != 0;
}

// A diagnostic line: its traps, each one warning, follow the action.
struct diagnostic {
    line_buf body;
    line_buf traps;
    int warnings;
    bool error;
};

static void trap(diagnostic *d, const char *format, ...) __attribute__((format(printf, 2, 3)));

static void trap(diagnostic *d, const char *format, ...)
{
    add(&d->traps, "; ");
    va_list args;
    va_start(args, format);
    int room = LINE_SIZE - d->traps.length;
    if (room > 1) {
        int n = vsnprintf(d->traps.text + d->traps.length, (size_t)room, format, args);
        if (n > 0)
            d->traps.length = n < room ? d->traps.length + n : LINE_SIZE - 1;
    }
    va_end(args);
    d->warnings++;
}

static void emit_line(const char *prefix_path, source *s, long offset, const char *label,
                      const char *text)
{
    bool diagnostic_line = strcmp(label, "warning: ") == 0 || strcmp(label, "error: ") == 0;
    if (quiet && !diagnostic_line)
        return;
    // Without the route's other lines, each warning says which route it is from.
    const char *route = quiet && explaining ? route_title(run.route) : nullptr;
    if (s && offset >= 0) {
        int line, column;
        place(s, offset, &line, &column);
        fprintf(stdout, "%s:%d:%d: ", prefix_path, line, column);
    } else {
        fprintf(stdout, "%s: ", prefix_path);
    }
    fprintf(stdout, "%s%s%s%s\n", label, route ? route : "", route ? ": " : "", text);
}

static void emit(source *s, long offset, diagnostic *d)
{
    line_buf all = {};
    add(&all, "%s%s", d->body.text, d->traps.text);
    emit_line(s->path, s, offset, d->error ? "error: " : d->warnings ? "warning: " : "", all.text);
    run.warnings += d->warnings;
    run.errors += d->error;
}

static long read_offset(const record *r)
{
    return r->read.words[0].offset;
}

static bool read_failed(const record *r)
{
    return !r->read.words[0].stored;
}

static void add_entry_as_read(line_buf *b, const record *r)
{
    if (read_failed(r)) {
        add(b, "(end of file)");
        return;
    }
    add_text(b, r->read.words[0].text);
    if (r->read.number.converted)
        add(b, " %d", r->read.number.value);
    else
        add(b, " (no number)");
}

static void trap_truncated(diagnostic *d, const word_info *w)
{
    if (w->stored && w->length > TOKEN_SIZE - 1) {
        line_buf kept = {};
        add_text(&kept, w->text);
        trap(d, "a token of %d bytes, kept as its first %d: %s", w->length, TOKEN_SIZE - 1,
             kept.text);
    }
}

static void add_origin(line_buf *b, const record *r)
{
    const record *from = &run.records[r->origin_record];
    switch (r->origin) {
    case ORIGIN_START:
        add(b, "its starting value, since no number had been read yet");
        break;
    case ORIGIN_NUMBER:
        add(b, "read for ");
        add_text(b, from->read.words[0].text);
        add(b, " at ");
        break;
    case ORIGIN_ROUTE:
        add(b, "set by the route after it handled ");
        add_entry_as_read(b, from);
        add(b, " at ");
        break;
    }
}

// The traps of the reader itself: a token kept short, a value that did not
// convert, a read that met the end of the file. used says whether the route
// then sent or echoed the value its store held.
static void trap_reads(diagnostic *d, source *s, const record *r, bool used)
{
    trap_truncated(d, &r->read.words[0]);
    line_buf origin = {};
    add_origin(&origin, r);
    if (r->origin != ORIGIN_START)
        add_place(&origin, s, read_offset(&run.records[r->origin_record]));

    if (read_failed(r)) {
        line_buf name = {};
        add_text(&name, r->store_after[0]);
        trap(d, "the file has ended: nothing was read, and the route went on with what its "
                "stores held, the name %s and the value %d, %s",
             name.text, r->value_after, origin.text);
        return;
    }
    const number_info *n = &r->read.number;
    if (n->converted)
        return;
    line_buf where = {};
    if (n->at_end) {
        add(&where, "no number: the file ends after the name");
    } else {
        add(&where, "no number at ");
        add_place(&where, s, n->offset);
        add(&where, ", so the text there is read as the next name and the entries after it "
                    "arrive one place later");
    }
    if (used)
        trap(d, "%s; the route used the value %d its store still held, %s", where.text,
             r->value_after, origin.text);
    else
        trap(d, "%s; the value store keeps %d", where.text, r->value_after);
}

static void trap_clamped(diagnostic *d, int16_t value, int high)
{
    if (value > high)
        trap(d, "%d is above %d and is sent as %d", value, high, high);
    else if (value < 0)
        trap(d, "%d is below 0 and is sent as 0", value);
}

static void explain_header(source *s, const record *r)
{
    diagnostic d = {};
    const read_info *ri = &r->read;
    long offset = ri->words[0].offset;
    if (read_failed(r)) {
        add(&d.body, "(end of file)");
    } else {
        add_text(&d.body, ri->words[0].text);
        add(&d.body, " ");
        if (ri->words[1].stored)
            add_text(&d.body, ri->words[1].text);
        else
            add(&d.body, "(end of file)");
    }
    add(&d.body, ": ");

    const compare_info *stereo = find_compare(r, "stereo");
    const compare_info *on = find_compare(r, "on");
    const compare_info *off = find_compare(r, "off");
    if (!stereo || !stereo->matched) {
        add(&d.body, "first word is not \"stereo\": ");
        if (run.route == ROUTE_REGISTER)
            add(&d.body, "the route writes nothing and reads nothing more");
        else
            add(&d.body, "no reset and no channel section; the next two entries are the master "
                         "entries");
    } else if (run.route == ROUTE_REGISTER) {
        if (on && on->matched)
            add(&d.body, "stereo walk, mode byte ");
        else
            add(&d.body, "second word is not \"on\": mono walk, mode byte ");
        add_bytes(&d.body, r);
    } else {
        if (on && on->matched)
            add(&d.body, "stereo, reset pulse ");
        else if (off && off->matched)
            add(&d.body, "mono, reset pulse ");
        else
            add(&d.body, "second word is neither \"on\" nor \"off\": mono, and the reset line is "
                         "only lowered ");
        add_bytes(&d.body, r);
    }

    for (int i = 0; i < ri->word_count; i++)
        trap_truncated(&d, &ri->words[i]);
    if (read_failed(r))
        trap(&d, "the file is empty: the header words keep their starting content \"\" \"\"");
    else if (!ri->words[1].stored)
        trap(&d, "the file ends after the first header word: the second keeps its starting "
                 "content \"\"");
    emit(s, offset, &d);
}

static void explain_probe(source *s, const record *r)
{
    line_buf b = {};
    add(&b, "%s: probe ", route_title(run.route));
    add_bytes(&b, r);
    int answer = first_in(r);
    add(&b, ", read back %02x: ", answer);
    if (run.route == ROUTE_REGISTER)
        add(&b, "the chip answers");
    else
        add(&b, "no chip, so the DSP-command route runs");
    emit_line(s->path, nullptr, -1, "", b.text);
}

static bool is_master_name(const char *name)
{
    return __real__Z11names_matchPKcS0_(name, "MASTERL") ||
           __real__Z11names_matchPKcS0_(name, "MASTERR");
}

static void explain_register_entry(source *s, const record *r, int bytes_before)
{
    diagnostic d = {};
    long offset = read_offset(r);
    add_entry_as_read(&d.body, r);
    add(&d.body, ": ");
    int outs = out_count(r);
    const compare_info *c = r->compare_count ? &r->compares[r->compare_count - 1] : nullptr;

    if (r->syntax_error && c) {
        add(&d.body, "expected %s here, found ", c->expected);
        add_text(&d.body, c->found);
        if (read_failed(r))
            add(&d.body, " (the name store's old content)");
        add(&d.body, "; syntax error: the route stops here, and the %d bytes already sent "
                     "(probe included) stay sent", bytes_before);
        if (strcmp(c->expected, "MASTERL") == 0 && !is_master_name(c->found))
            add(&d.body, "; this route takes 13 entries after the header and expects MASTERL "
                         "as the 12th, while the DSP-command route takes 12 channel entries and "
                         "then 2 master entries, so a file laid out for a DSP card has one "
                         "channel entry more here");
        d.error = true;
        trap_reads(&d, s, r, false);
    } else if (outs == 0) {
        add(&d.body, c ? "name compared, value ignored" : "name not compared, value ignored");
        trap_reads(&d, s, r, false);
    } else {
        uint8_t byte = (uint8_t)nth_out(r, 0);
        bool master = c && strncmp(c->expected, "MASTER", 6) == 0;
        add(&d.body, "%slevel %d ", master ? "master " : "", (byte >> 4) & 7);
        add_bytes(&d.body, r);
        trap_reads(&d, s, r, true);
        trap_clamped(&d, r->value_after, master ? MASTER_HIGH : CHANNEL_HIGH);
    }
    emit(s, offset, &d);
}

static void add_echo(line_buf *b, const record *r)
{
    for (int i = 0; i < r->print_count; i++) {
        add(b, ", echo \"");
        add_text(b, r->prints[i]);
        add(b, "\"");
        run.echoes++;
    }
}

static void explain_dsp_channel(source *s, const record *r)
{
    diagnostic d = {};
    add_entry_as_read(&d.body, r);
    add(&d.body, ": ");
    int reg = nth_out(r, 1);
    add(&d.body, "channel %d ", reg >= 0 ? reg & 0x0F : 0);
    add_bytes(&d.body, r);
    add_echo(&d.body, r);
    if (nth_out(r, 0) != DSP_CMD_CHANNEL_BYTE)
        internal_error("a channel entry that sent no channel command");
    if (!read_failed(r) && is_master_name(r->read.words[0].text)) {
        add(&d.body, "; this route takes the %d entries after the header as channel levels by "
                     "place alone, so ", DSP_CHANNELS);
        add_text(&d.body, r->read.words[0].text);
        add(&d.body, ", a master level on the register-port route, is channel %d here",
            reg & 0x0F);
    }
    trap_reads(&d, s, r, true);
    trap_clamped(&d, r->value_after, CHANNEL_HIGH);
    emit(s, read_offset(r), &d);
}

static void explain_dsp_master(source *s, const record *r, int index, bool after_channels,
                               bool first_master_read)
{
    diagnostic d = {};
    const char *side = index == 0 ? "left" : "right";
    const char *natural = index == 0 ? "MASTERL" : "MASTERR";
    add_entry_as_read(&d.body, r);
    add(&d.body, ": master %s ", side);
    bool invalid = r->print_count > 0 && !is_echo(r->prints[0]);
    if (invalid) {
        add(&d.body, "not sent: the route prints \"%s\"", INVALID_MASTER_TEXT);
    } else {
        add_bytes(&d.body, r);
        add_echo(&d.body, r);
    }
    if (!read_failed(r) && !__real__Z11names_matchPKcS0_(r->read.words[0].text, natural)) {
        add(&d.body, "; this route takes the two entries after %s as the left and the right "
                     "master by place alone, so ",
            after_channels ? "the 12 channel entries" : "the header");
        add_text(&d.body, r->read.words[0].text);
        add(&d.body, " is the %s master here", side);
    }
    trap_reads(&d, s, r, !invalid);
    if (read_failed(r) && index == 1 && first_master_read && after_channels)
        add(&d.traps, "; this route reads 14 entries after the header, 12 channel entries and "
                      "then 2 master entries, where the register-port layout has 13");
    if (invalid)
        trap(&d, "%d is outside 0..%d, so this master level is not set", r->value_after,
             MASTER_HIGH);
    emit(s, read_offset(r), &d);
}

static void explain_guard(source *s)
{
    bool reads_hit_end = false;
    long last_value_offset = -1;
    for (int i = 0; i < run.record_count; i++) {
        const record *r = &run.records[i];
        if (r->kind == REC_PROBE)
            continue;
        if (read_failed(r) || (r->read.number.attempted && r->read.number.at_end) ||
            (r->kind == REC_HEADER && !r->read.words[1].stored))
            reads_hit_end = true;
        if (r->read.number.converted)
            last_value_offset = r->read.number.offset;
    }
    diagnostic d = {};
    add(&d.body, "master section skipped: ");
    if (reads_hit_end || last_value_offset < 0) {
        add(&d.body, "the reads reached the end of the file");
    } else {
        add(&d.body, "the value at ");
        add_place(&d.body, s, last_value_offset);
        add(&d.body, " ends the file with no line end after it");
    }
    add(&d.body, ", so the end-of-file indicator was set when the route came to its master "
                 "section, and the route returned without reading or sending any master level");
    d.warnings = 1;
    emit(s, s->size, &d);
}

static bool run_route(source *s, route_kind route)
{
    memset(&run, 0, sizeof run);
    run.route = route;
    mix_stream = fopen(s->path, "rb");
    if (!mix_stream)
        return false;
    card_reset(&card, route == ROUTE_REGISTER ? CARD_REGISTER : CARD_DSP);
    new_record(REC_PROBE);
    run.active = true;
    if (setjmp(route_exit) == 0) {
        int chip = detect_register_mixer();
        if (chip != (route == ROUTE_REGISTER))
            internal_error("the simulated card did not answer the probe as expected");
        if (route == ROUTE_REGISTER)
            program_register_mixer();
        else
            run.dsp_gave_up = !program_dsp_mixer();
    } else {
        run.stopped = true;
    }
    run.active = false;
    return true;
}

static void explain_route(source *s)
{
    int bytes_before = 0;
    int master_index = 0;
    bool after_channels = false;
    bool first_master_read = false;
    for (int i = 0; i < run.record_count; i++) {
        const record *r = &run.records[i];
        switch (r->kind) {
        case REC_PROBE:
            explain_probe(s, r);
            break;
        case REC_HEADER: {
            explain_header(s, r);
            const compare_info *stereo = find_compare(r, "stereo");
            after_channels = stereo && stereo->matched;
            break;
        }
        case REC_ENTRY:
            if (run.route == ROUTE_REGISTER) {
                explain_register_entry(s, r, bytes_before);
            } else if (!r->in_master) {
                explain_dsp_channel(s, r);
            } else {
                if (master_index == 0)
                    first_master_read = !read_failed(r);
                explain_dsp_master(s, r, master_index++, after_channels, first_master_read);
            }
            break;
        }
        bytes_before += out_count(r);
    }
    if (run.route == ROUTE_DSP && run.guard_fired)
        explain_guard(s);
    if (run.dsp_gave_up) {
        emit_line(s->path, nullptr, -1, "error: ", "the DSP stopped taking bytes; the route "
                                                   "stopped, and the bytes already sent stay sent");
        run.errors++;
    }
}

// Why the route read no further than it did, from what it was seen doing.
static void add_unread_reason(line_buf *b)
{
    const record *header = run.record_count > 1 ? &run.records[1] : nullptr;
    const compare_info *stereo = header ? find_compare(header, "stereo") : nullptr;
    const compare_info *on = header ? find_compare(header, "on") : nullptr;
    if (run.stopped)
        add(b, "the route stopped at the syntax error");
    else if (run.dsp_gave_up)
        add(b, "the route stopped when the DSP stopped taking bytes");
    else if (run.route == ROUTE_DSP)
        add(b, "the route ends after its two master entries");
    else if (!stereo || !stereo->matched)
        add(b, "the first header word is not \"stereo\", so the route reads nothing after the "
               "header");
    else if (on && on->matched)
        add(b, "the stereo walk ends after its 13th entry");
    else
        add(b, "the mono walk ends at MASTERL: it never reads MASTERR or anything after it");
}

// Reads on past the route with the same reader, only to list what the
// route left unread.
static void explain_unread(source *s)
{
    int count = 0;
    while (!__real_feof(mix_stream)) {
        read_info leftover = {};
        char name[TOKEN_SIZE] = "";
        int16_t value = 0;
        current_read = &leftover;
        __real__Z10read_entryPcPs(name, &value);
        current_read = nullptr;
        if (!leftover.words[0].stored)
            break;
        line_buf b = {};
        add_text(&b, leftover.words[0].text);
        if (leftover.number.converted)
            add(&b, " %d", leftover.number.value);
        else
            add(&b, " (no number)");
        add(&b, ": never read");
        if (count++ == 0) {
            add(&b, "; ");
            add_unread_reason(&b);
        }
        emit_line(s->path, s, leftover.words[0].offset, "note: ", b.text);
    }
    if (count == 0) {
        line_buf b = {};
        add(&b, "%s: nothing in the file is left unread", route_title(run.route));
        emit_line(s->path, nullptr, -1, "", b.text);
    }
}

static void usage(FILE *to)
{
    fputs("usage: mixcheck [--route register|dsp|both] [--quiet] FILE...\n"
          "\n"
          "Runs each mix file through mixload's own reader and routes against\n"
          "simulated cards and explains, one line per entry read, in the form\n"
          "FILE:LINE:COL: ENTRY: what the route did [PORT: bytes sent], with the\n"
          "silent traps as warnings. Then it lists what the route never reads, and\n"
          "ends with a summary line per file and route.\n"
          "\n"
          "  --route register   a card with the register-port mixer chip\n"
          "  --route dsp        a card without it (DSP commands)\n"
          "  --route both       both, one after the other (the default)\n"
          "  --quiet            print only the warning and error lines\n"
          "  --help             print this text\n"
          "\n"
          "Exit status: 0 clean, 1 warnings only, 2 a route stopped at a syntax\n"
          "error, 64 bad options, 66 a file cannot be read.\n",
          to);
}

static int usage_error(const char *format, const char *what)
{
    fflush(stdout);
    fputs("mixcheck: ", stderr);
    fprintf(stderr, format, what);
    fputs("\nTry 'mixcheck --help'.\n", stderr);
    return EXIT_USAGE;
}

static int worse(int status, int other)
{
    // 66 outranks 2, which outranks 1.
    return other > status ? other : status;
}

static int check_file(const char *path, bool routes[2], summary *summaries, int *summary_count)
{
    source s;
    if (!load_source(&s, path)) {
        line_buf b = {};
        add(&b, "cannot read the file: %s", strerror(errno));
        emit_line(path, nullptr, -1, "error: ", b.text);
        summary *u = &summaries[(*summary_count)++];
        *u = {};
        u->path = path;
        u->unreadable = true;
        return EXIT_NO_INPUT;
    }
    int status = EXIT_CLEAN;
    for (int route = ROUTE_REGISTER; route <= ROUTE_DSP; route++) {
        if (!routes[route])
            continue;
        if (!run_route(&s, (route_kind)route)) {
            line_buf b = {};
            add(&b, "cannot reopen the file: %s", strerror(errno));
            emit_line(path, nullptr, -1, "error: ", b.text);
            status = worse(status, EXIT_NO_INPUT);
            continue;
        }
        explaining = true;
        explain_route(&s);
        explain_unread(&s);
        explaining = false;
        fclose(mix_stream);
        mix_stream = nullptr;
        summary *u = &summaries[(*summary_count)++];
        *u = { path, (route_kind)route, false, run.bytes, run.echoes, run.warnings, run.errors };
        status = worse(status, run.errors ? EXIT_STOPPED : run.warnings ? EXIT_WARNINGS
                                                                        : EXIT_CLEAN);
    }
    free(s.bytes);
    return status;
}

static const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

int main(int argc, char **argv)
{
    bool routes[2] = { true, true };
    // The file names are gathered at the front of argv, which they never
    // overtake.
    char **files = argv + 1;
    int file_count = 0;
    bool options_done = false;

    for (int i = 1; i < argc; i++) {
        char *arg = argv[i];
        if (options_done || arg[0] != '-' || arg[1] == '\0') {
            files[file_count++] = arg;
        } else if (strcmp(arg, "--") == 0) {
            options_done = true;
        } else if (strcmp(arg, "--help") == 0) {
            usage(stdout);
            return EXIT_CLEAN;
        } else if (strcmp(arg, "--quiet") == 0) {
            quiet = true;
        } else if (strcmp(arg, "--route") == 0 || strncmp(arg, "--route=", 8) == 0) {
            const char *value = arg[7] == '=' ? arg + 8 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value)
                return usage_error("%s needs a value: register, dsp or both", "--route");
            routes[ROUTE_REGISTER] = strcmp(value, "register") == 0 || strcmp(value, "both") == 0;
            routes[ROUTE_DSP] = strcmp(value, "dsp") == 0 || strcmp(value, "both") == 0;
            if (!routes[ROUTE_REGISTER] && !routes[ROUTE_DSP])
                return usage_error("--route %s: use register, dsp or both", value);
        } else {
            return usage_error("unknown option %s", arg);
        }
    }
    if (file_count == 0)
        return usage_error("%s", "no mix file given");

    mixfile_observer = &OBSERVER;
    summary *summaries = (summary *)calloc((size_t)file_count * 2, sizeof *summaries);
    if (!summaries)
        internal_error("out of memory");
    int summary_count = 0;
    int status = EXIT_CLEAN;
    for (int i = 0; i < file_count; i++)
        status = worse(status, check_file(files[i], routes, summaries, &summary_count));

    for (int i = 0; i < summary_count && !quiet; i++) {
        const summary *u = &summaries[i];
        if (u->unreadable) {
            fprintf(stdout, "%s: not checked: the file cannot be read\n", u->path);
            continue;
        }
        fprintf(stdout, "%s: %s: %d byte%s sent (probe included), %d echo line%s, %d warning%s, "
                        "%d error%s\n",
                u->path, route_title(u->route), u->bytes, plural(u->bytes), u->echoes,
                plural(u->echoes), u->warnings, plural(u->warnings), u->errors,
                plural(u->errors));
    }
    free(summaries);
    return status;
}
