// The wording: turns what a route run recorded into FILE:LINE:COL: lines,
// one per read, with the route's traps as warnings and its syntax error as
// an error, then the entries the route never read. The entries of each
// route are worded in explain_register.cpp and explain_dsp.cpp.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/explain.h"

const char *route_title(route_kind route)
{
    return route == ROUTE_REGISTER ? "register-port route" : "DSP-command route";
}

void add_place(line_buf *b, wording *w, long offset)
{
    int line, column;
    place(w->s, offset, &line, &column);
    add(b, "%d:%d", line, column);
}

// The bytes a record sent, one bracket per run of writes to one port, in
// the order they went out: [22c: 43 81 41].
void add_bytes(line_buf *b, const record *r)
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

int out_count(const record *r)
{
    int n = 0;
    for (int i = 0; i < r->event_count; i++)
        n += r->events[i].kind == 'o';
    return n;
}

int nth_out(const record *r, int index)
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

const compare_info *find_compare(const record *r, const char *expected)
{
    for (int i = 0; i < r->compare_count; i++)
        if (strcmp(r->compares[i].expected, expected) == 0)
            return &r->compares[i];
    return nullptr;
}

void trap(diagnostic *d, const char *format, ...)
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

// A line of the route's explanation: with a place when offset is one, and,
// under --quiet, the route's name, since its other lines are not shown.
void emit_line(const wording *w, bool at_place, long offset, const char *label,
                      const char *text)
{
    bool diagnostic_line = strcmp(label, "warning: ") == 0 || strcmp(label, "error: ") == 0;
    if (w->opt->quiet && !diagnostic_line)
        return;
    const char *route = w->opt->quiet ? route_title(w->run->route) : nullptr;
    if (at_place && offset >= 0) {
        int line, column;
        place(w->s, offset, &line, &column);
        fprintf(stdout, "%s:%d:%d: ", w->path, line, column);
    } else {
        fprintf(stdout, "%s: ", w->path);
    }
    fprintf(stdout, "%s%s%s%s\n", label, route ? route : "", route ? ": " : "", text);
}

void emit(wording *w, long offset, diagnostic *d)
{
    line_buf all = {};
    add(&all, "%s%s", d->body.text, d->traps.text);
    emit_line(w, true, offset, d->error ? "error: " : d->warnings ? "warning: " : "", all.text);
    // One line, one count, however many traps it names.
    if (d->error)
        w->counts->errors++;
    else if (d->warnings)
        w->counts->warnings++;
}

// False the first time an explanation with this key is given in the route,
// which remembers its place; true later, with that place in at.
bool explained_before(wording *w, const char *key, long offset, line_buf *at)
{
    for (int i = 0; i < w->seen_count; i++) {
        if (strcmp(w->seen[i].key, key) == 0) {
            add_place(at, w, w->seen[i].offset);
            return true;
        }
    }
    if (w->seen_count < MAX_EXPLAINED) {
        explained *e = &w->seen[w->seen_count++];
        snprintf(e->key, KEY_SIZE, "%s", key);
        e->offset = offset;
    }
    return false;
}

long read_offset(const record *r)
{
    return r->read.words[0].offset;
}

bool read_failed(const record *r)
{
    return !r->read.words[0].stored;
}

void add_entry_as_read(line_buf *b, const record *r)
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

static void add_origin(line_buf *b, const wording *w, const record *r)
{
    const record *from = &w->run->records[r->origin_record];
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
void trap_reads(diagnostic *d, wording *w, const record *r, bool used)
{
    trap_truncated(d, &r->read.words[0]);
    line_buf origin = {};
    add_origin(&origin, w, r);
    if (r->origin != ORIGIN_START)
        add_place(&origin, w, read_offset(&w->run->records[r->origin_record]));

    if (read_failed(r)) {
        line_buf name = {};
        add_text(&name, r->store_after[0]);
        line_buf full = {}, at = {};
        add(&full, "the file has ended: nothing was read, and the route went on with what its "
                   "stores held, the name %s and the value %d, %s",
            name.text, r->value_after, origin.text);
        if (explained_before(w, full.text, read_offset(r), &at))
            trap(d, "the file has ended, as explained at %s above", at.text);
        else
            trap(d, "%s", full.text);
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
        add_place(&where, w, n->offset);
        add(&where, ", so the text there is read as the next name and the entries after it "
                    "arrive one place later");
    }
    if (used)
        trap(d, "%s; the route used the value %d its store still held, %s", where.text,
             r->value_after, origin.text);
    else
        trap(d, "%s; the value store keeps %d", where.text, r->value_after);
}

void trap_clamped(diagnostic *d, int16_t value, int high)
{
    if (value > high)
        trap(d, "%d is above %d and is sent as %d", value, high, high);
    else if (value < 0)
        trap(d, "%d is below 0 and is sent as 0", value);
}

static void explain_header(wording *w, const record *r)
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
        if (w->run->route == ROUTE_REGISTER)
            add(&d.body, "the route writes nothing and reads nothing more");
        else
            add(&d.body, "no reset and no channel section; the next two entries are the master "
                         "entries");
    } else if (w->run->route == ROUTE_REGISTER) {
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
    emit(w, offset, &d);
}

static void explain_probe(wording *w, const record *r)
{
    line_buf b = {};
    add(&b, "%s: probe ", route_title(w->run->route));
    add_bytes(&b, r);
    int answer = first_in(r);
    add(&b, ", read back %02x: ", answer);
    if (w->run->route == ROUTE_REGISTER)
        add(&b, "the chip answers");
    else
        add(&b, "no chip, so the DSP-command route runs");
    emit_line(w, false, -1, "", b.text);
}


bool is_master_name(const char *name)
{
    return names_match(name, "MASTERL") ||
           names_match(name, "MASTERR");
}

static void explain_route(wording *w)
{
    int bytes_before = 0;
    int master_index = 0;
    bool after_channels = false;
    bool first_master_read = false;
    for (int i = 0; i < w->run->record_count; i++) {
        const record *r = &w->run->records[i];
        switch (r->kind) {
        case REC_PROBE:
            explain_probe(w, r);
            break;
        case REC_HEADER: {
            explain_header(w, r);
            const compare_info *stereo = find_compare(r, "stereo");
            after_channels = stereo && stereo->matched;
            break;
        }
        case REC_ENTRY:
            if (w->run->route == ROUTE_REGISTER) {
                explain_register_entry(w, r, bytes_before);
            } else if (!r->in_master) {
                explain_dsp_channel(w, r);
            } else {
                if (master_index == 0)
                    first_master_read = !read_failed(r);
                explain_dsp_master(w, r, master_index++, after_channels, first_master_read);
            }
            break;
        }
        bytes_before += out_count(r);
    }
    if (w->run->route == ROUTE_DSP && w->run->guard_fired)
        explain_guard(w);
    if (w->run->dsp_gave_up) {
        emit_line(w, false, -1, "error: ", "the DSP stopped taking bytes; the route "
                                                   "stopped, and the bytes already sent stay sent");
        w->counts->errors++;
    }
}

// Why the route read no further than it did, from what it was seen doing.
static void add_unread_reason(line_buf *b, const wording *w)
{
    const record *header = w->run->record_count > 1 ? &w->run->records[1] : nullptr;
    const compare_info *stereo = header ? find_compare(header, "stereo") : nullptr;
    const compare_info *on = header ? find_compare(header, "on") : nullptr;
    if (w->run->stopped)
        add(b, "the route stopped at the syntax error");
    else if (w->run->dsp_gave_up)
        add(b, "the route stopped when the DSP stopped taking bytes");
    else if (w->run->route == ROUTE_DSP)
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
static void explain_unread(wording *w)
{
    int count = 0;
    const route_run *run = w->run;
    for (int i = 0; i < run->unread_count && i < MAX_UNREAD; i++) {
        const read_info &leftover = run->unread[i];
        line_buf b = {};
        add_text(&b, leftover.words[0].text);
        if (leftover.number.converted)
            add(&b, " %d", leftover.number.value);
        else
            add(&b, " (no number)");
        add(&b, ": never read");
        if (count++ == 0) {
            add(&b, "; ");
            add_unread_reason(&b, w);
        }
        emit_line(w, true, leftover.words[0].offset, "note: ", b.text);
    }
    if (run->unread_count > MAX_UNREAD) {
        line_buf b = {};
        add(&b, "%d more entries never read", run->unread_count - MAX_UNREAD);
        emit_line(w, false, -1, "note: ", b.text);
    }
    if (count == 0) {
        line_buf b = {};
        add(&b, "%s: nothing in the file is left unread", route_title(w->run->route));
        emit_line(w, false, -1, "", b.text);
    }
}

void explain_run(const options *opt, source *s, const route_run *run, route_counts *counts)
{
    wording w = {};
    w.opt = opt;
    w.s = s;
    w.path = s->path;
    w.run = run;
    w.counts = counts;
    explain_route(&w);
    explain_unread(&w);
}
