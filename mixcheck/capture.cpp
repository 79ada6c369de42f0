// Runs one route of the shipped program and records what it does. Nothing
// here decides what a route does; the routes run as they ship and this file
// only watches them:
// - the reader's observer marks where each read starts and ends, gives each
//   token's place and length, the route's stores after the read and every
//   name comparison with its result;
// - the reader and the routes are built with route_seam.h forced in, which
//   sends their printf and feof here: the DSP route's echo lines and its
//   invalid-master message land in the entry that caused them, and its
//   end-of-file test before the master section is seen. Only those objects
//   are built so; mixcheck's own output never passes through here;
// - port_read, port_write and busy_delay are defined here, answer from the
//   simulated card and record each access in the current entry;
// - syntax_error longjmps back to run_route, whose route locals are all
//   trivially destructible.
// The callbacks carry no context, so the run being recorded is reached
// through one pointer, set only while a route runs. After the route, the
// same reader reads on to the end of the file for the entries the route
// never read, and the file is closed: the record is then finished.

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/app.h"
#include "mixcheck/mixcheck.h"
#include "mixcheck/report.h"
#include "mixer/mixer.h"
#include "mixfile/observe.h"
#include "ports/ports.h"

FILE *mix_stream;

// The run being recorded, and what is kept only while it runs.
struct capture {
    sim_card card;
    jmp_buf exit;
    read_info *current_read;
    long pending_offset;
};

static capture now;
static route_run *active;
// The reads after the route, when read_leftover fills one.
static read_info *leftover_read;
static long leftover_pending = -1;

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

static void add_event(char kind, uint16_t port, int value)
{
    if (!active)
        return;
    record *r = last_record();
    if (r->event_count == MAX_EVENTS)
        internal_error("too many port events in one entry");
    r->events[r->event_count++] = { kind, port, value };
    if (kind == 'o')
        active->bytes++;
}

static void add_print(const char *text)
{
    if (!active)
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

static read_info *reading(void)
{
    return active ? now.current_read : leftover_read;
}

static long *pending(void)
{
    return active ? &now.pending_offset : &leftover_pending;
}

static void observe_token_start(void)
{
    *pending() = ftell(mix_stream) - 1;
}

static void observe_word(const char *stored, int length)
{
    read_info *current = reading();
    if (!current || current->word_count == 2)
        return;
    word_info *w = &current->words[current->word_count++];
    w->stored = stored != nullptr;
    w->offset = stored ? *pending() : ftell(mix_stream);
    w->length = length;
    if (stored)
        snprintf(w->text, TOKEN_SIZE, "%s", stored);
    *pending() = -1;
}

static void observe_number(bool converted, int16_t value)
{
    read_info *current = reading();
    if (!current)
        return;
    number_info *n = &current->number;
    n->attempted = true;
    n->converted = converted;
    n->at_end = *pending() < 0;
    n->offset = n->at_end ? ftell(mix_stream) : *pending();
    n->value = value;
    *pending() = -1;
}

static void observe_read_begin(read_kind kind, const int16_t *value)
{
    route_run *run = active;
    if (!run)
        return;
    if (kind == READ_HEADER) {
        now.current_read = &new_record(REC_HEADER)->read;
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
    r->origin_record = run->origin_record;
    now.current_read = &r->read;
}

static void observe_read_end(read_kind kind, const char *first, const char *second,
                             const int16_t *value)
{
    route_run *run = active;
    if (!run)
        return;
    now.current_read = nullptr;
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
    snprintf(c->found, TOKEN_SIZE, "%s", found);
    snprintf(c->expected, TOKEN_SIZE, "%s", expected);
    c->matched = matched;
}

static const read_observer OBSERVER = {
    observe_read_begin, observe_read_end, observe_compare,
    observe_token_start, observe_word, observe_number,
};

int capture_feof(FILE *stream)
{
    int result = feof(stream);
    if (active && stream == mix_stream) {
        active->guard_tested = true;
        active->guard_fired = result != 0;
    }
    return result;
}

int capture_printf(const char *format, ...)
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

uint8_t port_read(uint16_t port)
{
    uint8_t byte = card_read(&now.card, port);
    add_event('i', port, byte);
    return byte;
}

void port_write(uint16_t port, uint8_t byte)
{
    card_write(&now.card, port, byte);
    add_event('o', port, byte);
}

void busy_delay(int16_t count)
{
    add_event('d', 0, count);
}

void syntax_error(void)
{
    last_record()->syntax_error = true;
    longjmp(now.exit, 1);
}

// The next entry after the route's last read, for listing what it left
// unread. False at the end of the file.
static bool read_leftover(read_info *leftover)
{
    if (feof(mix_stream))
        return false;
    memset(leftover, 0, sizeof *leftover);
    char name[TOKEN_SIZE] = "";
    int16_t value = 0;
    leftover_read = leftover;
    read_entry(name, &value);
    leftover_read = nullptr;
    return leftover->words[0].stored;
}

// Reads on past the route with the same reader, only to list what the
// route left unread.
static void record_unread(route_run *run)
{
    read_info leftover;
    while (read_leftover(&leftover)) {
        if (run->unread_count < MAX_UNREAD)
            run->unread[run->unread_count] = leftover;
        run->unread_count++;
    }
}

bool run_route(route_run *run, const char *path, route_kind route)
{
    memset(run, 0, sizeof *run);
    memset(&now, 0, sizeof now);
    run->route = route;
    now.pending_offset = -1;
    mix_stream = fopen(path, "rb");
    if (!mix_stream)
        return false;
    mixfile_observer = &OBSERVER;
    card_reset(&now.card, route == ROUTE_REGISTER ? CARD_REGISTER : CARD_DSP);
    active = run;
    new_record(REC_PROBE);
    if (setjmp(now.exit) == 0) {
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
    record_unread(run);
    fclose(mix_stream);
    mix_stream = nullptr;
    return true;
}
