// Runs one route of the shipped program and records what it does. Nothing
// here decides what a route does; the routes run as they ship and this file
// only watches them:
// - the reader and the routes are built with route_seam.h forced in, so
//   their getc, ungetc and feof read the file's bytes from memory here,
//   and their printf lands in the entry that printed it;
// - the reader's observer marks where each read starts and ends, gives each
//   token's place and length, the route's stores after the read and every
//   name comparison with its result;
// - port_read, port_write and busy_delay are defined here, answer from the
//   simulated card and record each access in the current entry;
// - syntax_error longjmps back to run_route, whose route locals are all
//   trivially destructible.
// The callbacks carry no context, so the run being recorded is reached
// through one pointer, set only while a route runs. After the route, the
// same reader reads on to the end of the file for the entries the route
// never read.

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/core/capture.h"
#include "mixcheck/core/report.h"
#include "mixer/mixer.h"
#include "mixer/sb16_mixer.h"
#include "mixfile/mixfile.h"
#include "mixfile/observe.h"
#include "ports/ports.h"
#include "sim/card.h"

// The file as a stream: the position, and the end-of-file indicator as the
// C library keeps it (set by a read past the end, cleared by ungetc).
struct memory_stream {
    const mix_bytes *file;
    long pos;
    bool at_eof;
};

static memory_stream stream;

// The route being recorded and what is kept only while it runs.
static route_run *active;
static sim_card card;
static jmp_buf route_exit;
// The read that the observer fills, and where its current token began.
static read_info *current_read;
static long pending_offset = -1;
static uint8_t *comment_map;

int capture_getc(FILE *)
{
    if (stream.pos >= stream.file->size) {
        stream.at_eof = true;
        return EOF;
    }
    long at = stream.pos++;
    // Only --fix drops bytes; the check's every byte skips the map.
    const uint8_t *dropped = stream.file->dropped;
    return dropped && bit_set(dropped, at) ? ' ' : stream.file->bytes[at];
}

int capture_ungetc(int c, FILE *)
{
    if (c == EOF || stream.pos == 0)
        return EOF;
    stream.pos--;
    stream.at_eof = false;
    return c;
}

int capture_feof(FILE *)
{
    if (active) {
        active->guard_tested = true;
        active->guard_fired = stream.at_eof;
    }
    return stream.at_eof;
}

static void open_stream(const mix_bytes *file)
{
    stream = {};
    stream.file = file;
    mix_stream = (FILE *)&stream;
    pending_offset = -1;
}

static record *last_record(void)
{
    return &active->records[active->record_count - 1];
}

static record *new_record(record_kind kind)
{
    if (active->record_count == MAX_RECORDS)
        internal_error("too many reads in one route");
    record *r = &active->records[active->record_count++];
    memset(r, 0, sizeof *r);
    r->kind = kind;
    r->in_master = active->guard_tested;
    return r;
}

static void add_event(event_kind kind, uint16_t number, uint8_t byte)
{
    if (!active)
        return;
    record *r = last_record();
    if (r->event_count == MAX_EVENTS)
        internal_error("too many port events in one entry");
    r->events[r->event_count++] = { kind, byte, number };
}

int capture_printf(const char *format, ...)
{
    if (!active)
        return 0;
    record *r = last_record();
    if (r->print_count == MAX_PRINTS)
        internal_error("too many lines printed for one entry");
    char *text = r->prints[r->print_count++];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, PRINT_SIZE, format, args);
    va_end(args);
    size_t end = strlen(text);
    if (end > 0 && text[end - 1] == '\n')
        text[end - 1] = '\0';
    return length;
}

// The route's stores are 10-byte token stores that always hold a
// terminator within them.
static void copy_store(char *to, const char *from)
{
    memcpy(to, from, TOKEN_SIZE);
    to[TOKEN_SIZE - 1] = '\0';
}

// A token's text, cut to TOKEN_SIZE - 1 bytes and ended: snprintf's "%s"
// without its cost, paid for every word of the file.
static void copy_token(char *to, const char *from)
{
    int i = 0;
    for (; i < TOKEN_SIZE - 1 && from[i]; i++)
        to[i] = from[i];
    to[i] = '\0';
}

static void observe_token_start(void)
{
    pending_offset = stream.pos - 1;
}

static bool starts_comment(unsigned char c)
{
    return c == ';' || c == '#';
}

static void observe_word(const char *stored, int length)
{
    if (stored && comment_map && starts_comment((unsigned char)stored[0]))
        set_bit(comment_map, pending_offset);
    read_info *current = current_read;
    if (!current || current->word_count == 2)
        return;
    word_info *w = &current->words[current->word_count++];
    w->stored = stored != nullptr;
    w->offset = (int32_t)(stored ? pending_offset : stream.pos);
    w->end = (int32_t)stream.pos;
    w->length = (int16_t)length;
    if (stored)
        copy_token(w->text, stored);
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
    n->offset = (int32_t)(n->at_end ? stream.pos : pending_offset);
    n->end = (int32_t)(converted ? stream.pos : n->offset);
    n->value = value;
    pending_offset = -1;
}

static void observe_read_begin(read_kind kind, const int16_t *value)
{
    route_run *run = active;
    if (!run)
        return;
    if (kind == READ_HEADER) {
        current_read = &new_record(REC_HEADER)->read;
        return;
    }
    // A value store that changed since the last read was set by the route
    // itself (the register-port route keeps the level field there).
    if (run->have_value && *value != run->last_value) {
        run->origin = ORIGIN_ROUTE;
        run->origin_record = run->record_count - 1;
    }
    record *r = new_record(REC_ENTRY);
    r->origin = run->origin;
    r->origin_record = (int8_t)run->origin_record;
    current_read = &r->read;
}

static void observe_read_end(read_kind kind, const char *first, const char *second,
                             const int16_t *value)
{
    route_run *run = active;
    if (!run)
        return;
    current_read = nullptr;
    record *r = last_record();
    copy_store(r->store_after[0], first);
    if (kind == READ_HEADER) {
        copy_store(r->store_after[1], second);
        return;
    }
    r->value_after = *value;
    if (r->read.number.converted) {
        run->origin = ORIGIN_NUMBER;
        run->origin_record = run->record_count - 1;
    }
    run->have_value = true;
    run->last_value = *value;
}

static void observe_compare(const char *found, const char *expected, bool matched)
{
    if (!active)
        return;
    record *r = last_record();
    if (r->compare_count == MAX_COMPARES)
        internal_error("too many name comparisons in one entry");
    compare_info *c = &r->compares[r->compare_count++];
    copy_token(c->found, found);
    copy_token(c->expected, expected);
    c->matched = matched;
}

static const read_observer OBSERVER = {
    observe_read_begin, observe_read_end, observe_compare,
    observe_token_start, observe_word, observe_number,
};

uint8_t port_read(uint16_t port)
{
    uint8_t byte = card_read(&card, port);
    add_event(EVENT_IN, port, byte);
    return byte;
}

void port_write(uint16_t port, uint8_t byte)
{
    card_write(&card, port, byte);
    add_event(EVENT_OUT, port, byte);
}

void busy_delay(int16_t count)
{
    add_event(EVENT_DELAY, (uint16_t)count, 0);
}

void syntax_error(void)
{
    last_record()->syntax_error = true;
    longjmp(route_exit, 1);
}

// The next entry after the last read, into entry. False at the end of the
// file.
static bool read_next(read_info *entry)
{
    if (stream.at_eof)
        return false;
    memset(entry, 0, sizeof *entry);
    char name[TOKEN_SIZE] = "";
    int16_t value = 0;
    current_read = entry;
    read_entry(name, &value);
    current_read = nullptr;
    return entry->words[0].stored;
}

// Reads on to the end with the same reader; keeps the first room entries,
// and notes where the first MAX_SCAN_STARTS begin in starts, if given.
// Past the kept ones, where the reader stands where an entry of known's
// scan began, the count of the rest is the scan's.
static int read_rest(read_info *entries, int room, uint16_t *starts, const file_scan *known)
{
    read_info spare;
    int count = 0;
    for (;; count++) {
        if (starts && count < MAX_SCAN_STARTS)
            starts[count] = (uint16_t)stream.pos;
        if (count >= room && known && !stream.at_eof)
            for (int k = 0; k < known->entry_count && k < MAX_SCAN_STARTS; k++)
                if (known->entry_starts[k] == stream.pos)
                    return count + known->entry_count - k;
        if (!read_next(count < room ? &entries[count] : &spare))
            return count;
    }
}

void run_route(route_run *run, const mix_bytes *file, route_kind route, const file_scan *scan)
{
    memset(run, 0, sizeof *run);
    run->route = route;
    open_stream(file);
    mixfile_observer = &OBSERVER;
    comment_map = nullptr;
    card_reset(&card, route == ROUTE_REGISTER ? CARD_REGISTER
                      : route == ROUTE_SB16   ? CARD_SB16
                                              : CARD_DSP);
    active = run;
    new_record(REC_PROBE);
    if (route == ROUTE_SB16) {
        // MIXLOAD /16's card check, then the register-port walks with
        // their levels sent to the SB16's mixer.
        if (!detect_sb16())
            internal_error("the simulated SB16 did not answer as one");
        if (setjmp(route_exit) == 0) {
            program_sb16_mixer();
        } else {
            run->stopped = true;
        }
        sb16_levels = false;
    } else if (setjmp(route_exit) == 0) {
        int chip = detect_register_mixer();
        if (chip != (route == ROUTE_REGISTER))
            internal_error("the simulated card did not answer the probe as expected");
        // The simulated DSP is always ready, so its route never gives up.
        if (route == ROUTE_REGISTER)
            program_register_mixer();
        else if (!program_dsp_mixer())
            internal_error("the simulated DSP stopped taking bytes");
    } else {
        run->stopped = true;
    }
    active = nullptr;
    current_read = nullptr;
    run->unread_count = read_rest(run->unread, MAX_UNREAD, nullptr, scan);
}

void scan_file(file_scan *scan, const mix_bytes *file)
{
    memset(scan, 0, sizeof *scan);
    open_stream(file);
    mixfile_observer = &OBSERVER;
    active = nullptr;
    comment_map = scan->comment_starts;
    char first[TOKEN_SIZE] = "", second[TOKEN_SIZE] = "";
    current_read = &scan->header;
    read_header(first, second);
    current_read = nullptr;
    if (scan->header.words[0].stored && scan->header.words[1].stored)
        scan->entry_count = read_rest(scan->entries, MAX_SCAN_ENTRIES, scan->entry_starts,
                                      nullptr);
    comment_map = nullptr;
}

long next_bit_set(const uint8_t *map, long from, long size)
{
    unsigned long i = (unsigned long)from, end = (unsigned long)size;
    while (i < end) {
        if (i % 8 == 0 && map[i / 8] == 0)
            i += 8;
        else if (bit_set(map, i))
            return (long)i;
        else
            i++;
    }
    return size;
}

int bytes_written(const record *r)
{
    int n = 0;
    for (int i = 0; i < r->event_count; i++)
        n += r->events[i].kind == EVENT_OUT;
    return n;
}

int bytes_written(const route_run *run)
{
    int n = 0;
    for (int i = 0; i < run->record_count; i++)
        n += bytes_written(&run->records[i]);
    return n;
}

int nth_written(const record *r, int index)
{
    for (int i = 0; i < r->event_count; i++)
        if (r->events[i].kind == EVENT_OUT && index-- == 0)
            return r->events[i].byte;
    return -1;
}
