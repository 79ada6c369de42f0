// The run over one route's records: the probe, the header, each entry in
// turn, the skipped master section, the entries left unread.

#include <stdio.h>
#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixer/sb16_mixer.h"
#include "mixfile/mixfile.h"

static int first_in(const record *r)
{
    for (int i = 0; i < r->event_count; i++)
        if (r->events[i].kind == EVENT_IN)
            return r->events[i].byte;
    return -1;
}

// The bytes the card check read from 22Ah: the reset's answer, then the
// version, as "answer aa, version 4.05".
static void add_answers(line_buf *b, const record *r)
{
    int bytes[3], n = 0;
    for (int i = 0; i < r->event_count && n < 3; i++)
        if (r->events[i].kind == EVENT_IN && r->events[i].number == SB16_DSP_READ_PORT)
            bytes[n++] = r->events[i].byte;
    if (n == 3)
        add(b, "answer %02x, version %d.%02d", bytes[0], bytes[1], bytes[2]);
}

static void explain_probe(wording *w, const record *r)
{
    if (!w->opt->verbose)
        return;
    line_buf b = {};
    if (w->run->route == ROUTE_SB16) {
        add(&b, "card check ");
        add_bytes(&b, r);
        add(&b, ", ");
        add_answers(&b, r);
        add(&b, ": an SB16, so its mixer is set");
        probe_line(&w->rep, b.text);
        return;
    }
    add(&b, "probe ");
    add_bytes(&b, r);
    add(&b, ", read back %02x: ", first_in(r));
    if (w->run->route == ROUTE_REGISTER)
        add(&b, "the chip answers");
    else
        add(&b, "no chip, so the DSP-command route runs");
    probe_line(&w->rep, b.text);
}

// Why the route read no further than it did, from what it was seen doing.
static void add_unread_reason(line_buf *b, const wording *w)
{
    const record *header = w->run->record_count > 1 ? &w->run->records[1] : nullptr;
    bool stereo = header && compared_equal(header, HEADER_STEREO);
    bool on = header && compared_equal(header, HEADER_ON);
    if (w->run->stopped)
        add(b, "the route stopped at the syntax error");
    else if (w->run->route == ROUTE_DSP)
        add(b, "the route ends after its %d master entries", MASTER_ENTRIES);
    else if (!stereo)
        add(b, "the first header word is not \"stereo\", so the route reads nothing after the "
               "header");
    else if (on)
        add(b, "the stereo walk ends after its %dth entry", CHANNEL_COUNT);
    else
        add(b, "the mono walk ends at MASTERL: it never reads MASTERR or anything after it");
}

// Whether the route's reading up to its end is what a user expects, so
// that words after it are a trap of their own: not after a syntax error,
// nor when the header made the route read nothing.
static bool ended_as_laid_out(const wording *w)
{
    const record *header = w->run->record_count > 1 ? &w->run->records[1] : nullptr;
    return !w->run->stopped && header && compared_equal(header, HEADER_STEREO);
}

// The first entry left unread that the route's layout does not expect:
// in the mono walk, a MASTERR entry may stand after MASTERL (the mono
// check looks at it). A final lone Ctrl-Z is the end mark, not a word.
static int first_stray(const wording *w)
{
    const route_run *run = w->run;
    const record *header = &run->records[1];
    bool mono = w->run->route != ROUTE_DSP && !compared_equal(header, HEADER_ON);
    for (int i = 0; i < run->unread_count && i < MAX_UNREAD; i++) {
        const read_info *u = &run->unread[i];
        if (is_final_end_mark(u) && i == run->unread_count - 1)
            return -1;
        if (mono && i == 0 && names_match(u->words[0].text, "MASTERR") && u->number.converted)
            continue;
        return i;
    }
    return -1;
}

static void check_unread(wording *w)
{
    const route_run *run = w->run;
    if (!ended_as_laid_out(w))
        return;
    int stray = first_stray(w);
    if (stray < 0)
        return;
    const read_info *u = &run->unread[stray];
    line_buf entry = {};
    add_read_as_entry(&entry, u);
    w->current_record = run->record_count;
    if (!report(w, u->words[0].offset, u->words[0].end - u->words[0].offset, MX115, entry.text))
        return;
    line_buf why = {};
    add_unread_reason(&why, w);
    note(&w->rep, "%s", why.text);
    int left = run->unread_count - stray;
    if (left > 1)
        note(&w->rep, "%d entries from here on are never read", left);
    unsigned char first = (unsigned char)u->words[0].text[0];
    if (first == ';' || first == '#')
        note_comment_word(&w->rep);
    else if (u->words[0].offset > 0 && w->s->bytes[u->words[0].offset - 1] >= '0' &&
             w->s->bytes[u->words[0].offset - 1] <= '9')
        note(&w->rep, "a number ends at its last digit, so the rest of the word is read as "
                      "a word of its own");
    if (w->run->route == ROUTE_DSP)
        note(&w->rep, "a card without the chip takes %d entries after the header",
             CHANNEL_POSITIONS + MASTER_ENTRIES);
}

// --verbose: the entries the route never read, as notes.
static void explain_unread(wording *w)
{
    if (!w->opt->verbose)
        return;
    const route_run *run = w->run;
    for (int i = 0; i < run->unread_count && i < MAX_UNREAD; i++) {
        const read_info *leftover = &run->unread[i];
        line_buf entry = {}, b = {};
        add_read_as_entry(&entry, leftover);
        add(&b, "never read");
        if (i == 0) {
            add(&b, "; ");
            add_unread_reason(&b, w);
        }
        unread_line(&w->rep, leftover->words[0].offset, entry.text, b.text);
    }
    if (run->unread_count > MAX_UNREAD)
        line_at(&w->rep, w->s->size, "note: %d more %s never read",
                run->unread_count - MAX_UNREAD,
                run->unread_count - MAX_UNREAD == 1 ? "entry" : "entries");
    if (run->unread_count == 0)
        line_at(&w->rep, -1, "%s: nothing in the file is left unread",
                route_title(run->route));
}

static void explain_records(wording *w)
{
    int bytes_before = 0;
    int channels = 0, masters = 0;
    bool after_channels = false;
    for (int i = 0; i < w->run->record_count; i++) {
        const record *r = &w->run->records[i];
        w->current_record = i;
        // The reads after the probe, the header the first.
        w->rep.read = (int16_t)(i - 1);
        switch (r->kind) {
        case REC_PROBE:
            explain_probe(w, r);
            break;
        case REC_HEADER:
            explain_header(w, r);
            after_channels = compared_equal(r, HEADER_STEREO);
            break;
        case REC_ENTRY:
            if (w->run->route != ROUTE_DSP)
                explain_register_entry(w, r, i, bytes_before);
            else if (!r->in_master)
                explain_dsp_channel(w, r, ++channels);
            else
                explain_dsp_master(w, r, masters++, after_channels);
            break;
        }
        bytes_before += bytes_written(r);
        flush(&w->rep);
    }
    w->current_record = w->run->record_count;
    w->rep.read = NO_CLAIM;
    if (w->run->route == ROUTE_DSP && w->run->guard_fired)
        explain_guard(w);
}

// --fix: every entry as the reader reads it in file order (the scan), to
// the layout's last and the name of the one after it. The walk does not
// compare every name (the mono walk's right entries, a word cut short) and
// stops at the first it does not expect, so what needs a guess in the
// entries is refused from this look, as in those the route read; a
// finding of the route's own reads is told once. A word that is not a
// number ends the look: the entries after it are not what the file means.
static void guess_entries(wording *w, const file_scan *scan)
{
    int shift = w->shift_record;
    w->shift_record = -1;
    w->current_record = w->run->record_count;
    for (int i = 0; i < scan->entry_count && i <= CHANNEL_COUNT && i < MAX_SCAN_ENTRIES; i++) {
        const read_info *e = &scan->entries[i];
        if (i == scan->entry_count - 1 && is_final_end_mark(e))
            break;
        if (!check_entry_guesses(w, e, i == CHANNEL_COUNT))
            break;
    }
    w->shift_record = shift;
}

void explain_run(const options *opt, file_records *f, const route_run *run,
                 const file_facts *facts, route_counts *counts, const file_scan *fix_scan)
{
    bool for_fix = fix_scan != nullptr;
    wording w = {};
    w.opt = opt;
    w.s = f->s;
    w.run = run;
    w.facts = facts;
    w.shift_record = -1;
    init_reporter(&w.rep, opt, f, (uint8_t)run->route, counts);
    w.rep.guesses_only = for_fix;
    w.rep.all_errors = for_fix;
    // Where the user has said the card has no chip, the layout that suits
    // only the chip is a warning of its own.
    if (!opt->routes[ROUTE_REGISTER])
        w.rep.remark_level = WARNING;
    w.hide_all = facts->utf16;
    explain_records(&w);
    if (run->route != ROUTE_DSP)
        explain_register_unread(&w);
    if (for_fix && run->route == ROUTE_REGISTER)
        guess_entries(&w, fix_scan);
    check_unread(&w);
    explain_unread(&w);
    route_report *report = &f->routes[run->route];
    report->unread = run->unread_count;
    report->hidden = w.hidden;
    report->hidden_utf16 = w.hide_all;
    report->shift_at = w.shift_record >= 0 ? run->records[w.shift_record].read.number.offset : -1;
    if (w.hidden && w.hide_all && !opt->quiet)
        line_at(&w.rep, 0, "note: %s: %d warning%s follow%s from the UTF-16 text [%s] and "
                "%s not shown", route_title(run->route), w.hidden, w.hidden == 1 ? "" : "s",
                w.hidden == 1 ? "s" : "", CODES[MX118].code, w.hidden == 1 ? "is" : "are");
    else if (w.hidden && !opt->quiet)
        line_at(&w.rep, run->records[w.shift_record].read.number.offset,
                "note: %s: %d more warning%s follow%s from this shift and %s not shown",
                route_title(run->route), w.hidden, w.hidden == 1 ? "" : "s",
                w.hidden == 1 ? "s" : "", w.hidden == 1 ? "is" : "are");
    flush(&w.rep);
}
