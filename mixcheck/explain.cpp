// The wording: turns what a route run recorded into diagnostics, each a
// FILE:LINE:COL: line with a code, the source line and notes, and with
// --verbose a line for every entry read and every entry left unread. The
// entries of each route are worded in explain_register.cpp and
// explain_dsp.cpp.

#include <stdio.h>
#include <string.h>

#include "mixcheck/explain.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

// Turns the records of one route run into printed lines. explain_run fills a wording with the
// options, the source, the run and a reporter; explain_route then walks the records in order and
// hands each to the explainer for its kind, and explain_unread lists what was left over. The text
// is built in line_buf values by the add_ helpers, and the notes of a diagnostic follow only when
// diagnose returns true. The flag end_told is shared by header, entries and guard, so the walk has
// to keep the order of the records.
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
    // -1 means no bracket is open yet. A change of port closes the open bracket and starts
    // another, so 01 to 224 and then 43 to 22c gives [224: 01] [22c: 43].
    int port = -1;
    for (int i = 0; i < r->event_count; i++) {
        const port_event *e = &r->events[i];
        // Reads are passed over before the port is compared, so a read between two writes to one
        // port does not split their bracket.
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

// Counts from 0 over the writes alone, and gives -1 when the record has too few of them. The kind
// is tested first, so index goes down only on a write: for the events i, o, o, index 1 gives the
// second o.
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

// The first compare the route made against expected, or null when it made none. The pointer leads
// into the record and lives no longer than it.
const compare_info *find_compare(const record *r, const char *expected)
{
    for (int i = 0; i < r->compare_count; i++)
        if (strcmp(r->compares[i].expected, expected) == 0)
            return &r->compares[i];
    return nullptr;
}

// False both when the words differed and when the route never made the compare, so a false result
// alone does not tell which.
static bool compared_equal(const record *r, const char *expected)
{
    const compare_info *c = find_compare(r, expected);
    return c && c->matched;
}

// Also used when the read failed: the end-of-file diagnostics are placed at this offset.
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

int channel_kind(const char *name)
{
    for (int k = 0; k < CHANNEL_COUNT; k++)
        if (names_match(name, channel_sequence[k].name))
            return k;
    return -1;
}

// A word that begins with the Ctrl-Z end mark, 0x1A.
bool is_end_mark(const char *name)
{
    return name[0] == 0x1A;
}

// An offset of -1 is passed for the probe, which belongs to no entry of the file.
void info_line(wording *w, long offset, const char *text)
{
    if (!w->opt->verbose)
        return;
    print_place(w->s, offset);
    out("%s\n", text);
}

// Where the value a read left in place came from.
static void add_origin(line_buf *b, wording *w, const record *r)
{
    // Used only in the two cases where a record gave the value; the starting value has none behind
    // it.
    const record *from = &w->run->records[r->origin_record];
    add(b, "%d, ", r->value_after);
    switch (r->origin) {
    case ORIGIN_START:
        add(b, "the starting value, since no number had been read yet");
        break;
    case ORIGIN_NUMBER:
        add(b, "read for ");
        add_text(b, from->read.words[0].text);
        add(b, " at ");
        add_place(b, w, read_offset(from));
        break;
    case ORIGIN_ROUTE:
        add(b, "which the route left after ");
        add_entry_as_read(b, from);
        add(b, " at ");
        add_place(b, w, read_offset(from));
        // The value held is then not a number from the file: a level of 5 leaves 80.
        add(b, " (the level it wrote, times 16)");
        break;
    }
}

// A stored word keeps at most TOKEN_SIZE - 1 characters, the last place being for the final zero,
// while length counts the word as it stands in the file. A word of exactly TOKEN_SIZE - 1
// characters is whole and gets no diagnostic.
static void check_cut(wording *w, const word_info *word, const char *entry)
{
    if (!word->stored || word->length <= TOKEN_SIZE - 1)
        return;
    if (!diagnose(&w->rep, word->offset, MX112, entry))
        return;
    line_buf kept = {};
    add_text(&kept, word->text);
    note(&w->rep, "a word of %d characters, kept as %s", word->length, kept.text);
}

// Checks for a cut name first, then gives at most one more diagnostic: the end of the file (MX108)
// or a value that is not a number (MX104). The origin text is made beforehand because both need
// it.
void check_reads(wording *w, const record *r, bool used)
{
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    check_cut(w, &r->read.words[0], entry.text);
    line_buf origin = {};
    add_origin(&origin, w, r);
    const number_info *n = &r->read.number;
    // The end can be met in two ways: no name was left to read, or the name was there and the file
    // ended where its number should be.
    bool at_end = read_failed(r) || (n->attempted && !n->converted && n->at_end);
    if (at_end) {
        // One warning for the end is enough for a run. Later entries that also meet the end return
        // here and are not taken for entries with a bad number.
        if (w->end_told)
            return;
        w->end_told = true;
        long offset = read_failed(r) ? read_offset(r) : n->offset;
        if (!diagnose(&w->rep, offset, MX108, entry.text))
            return;
        if (read_failed(r)) {
            line_buf name = {};
            // The failed read left the name store alone, so it is the stored name that is shown
            // and not the word of this read.
            add_text(&name, r->store_after[0]);
            note(&w->rep, "nothing was read: the route went on with the name %s", name.text);
        } else {
            note(&w->rep, "the file ends after the name, with no value");
        }
        note(&w->rep, "the value it held: %s", origin.text);
        if (used)
            note(&w->rep, "that level was sent again");
        for (int i = 0; i < r->print_count; i++) {
            line_buf echo = {};
            add_text(&echo, r->prints[i]);
            note(&w->rep, "the card echoes \"%s\"", echo.text);
        }
        return;
    }
    // From here on only a number that was tried and not converted is left, with some other word
    // standing in its place.
    if (!n->attempted || n->converted)
        return;
    if (!diagnose(&w->rep, n->offset, MX104, entry.text))
        return;
    // The register-port route sends a level inside a byte, in bits 4 to 6, so the level is taken
    // out of it: 0x50 shifted by 4 is 5, and the mask drops bit 7. The other route's note gives
    // the held value itself.
    if (used && w->run->route == ROUTE_REGISTER)
        note(&w->rep, "the level sent, %d, comes from the value held: %s",
             (nth_out(r, 0) >> 4) & 7, origin.text);
    else if (used)
        note(&w->rep, "the value sent is the one held: %s", origin.text);
    else
        note(&w->rep, "this entry's value is not used here");
    note(&w->rep, "this word is read as the next entry's name: the entries after it move "
                  "one place");
}

// Only a number read here: a value held from before was told where it was
// read, or is told as not a number.
void check_clamped(wording *w, const record *r, int high, const char *what)
{
    // The test is on a signed 16-bit value, and both ends of the range are allowed: with high at
    // 15, the values 0 and 15 pass, 16 is told as sent as 15 and -1 as sent as 0.
    int16_t value = r->value_after;
    if (!r->read.number.converted || (value >= 0 && value <= high))
        return;
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    if (!diagnose(&w->rep, r->read.number.offset, MX103, entry.text))
        return;
    if (value > high)
        note(&w->rep, "%d is above %d, the top of %s: sent as %d", value, high, what, high);
    else
        note(&w->rep, "%d is below 0: sent as 0", value);
}

// The header is two words with no number, so it has its own entry text and its own end-of-file
// check instead of check_reads. The checks do not exclude each other: a file that ends early can
// get MX108 and then MX101 or MX102 too.
static void explain_header(wording *w, const record *r)
{
    const read_info *ri = &r->read;
    line_buf entry = {};
    if (read_failed(r)) {
        add(&entry, "(end of file)");
    } else {
        add_text(&entry, ri->words[0].text);
        add(&entry, " ");
        if (ri->words[1].stored)
            add_text(&entry, ri->words[1].text);
        else
            add(&entry, "(end of file)");
    }
    bool stereo = compared_equal(r, HEADER_STEREO);
    bool on = compared_equal(r, HEADER_ON);
    // Taken from the stored second word and not from the compares, so it does not depend on the
    // route having compared that word with "off".
    bool off = names_match(r->store_after[1], HEADER_OFF);
    bool chip = w->run->route == ROUTE_REGISTER;

    line_buf info = {};
    add(&info, "%s: ", entry.text);
    if (!stereo)
        add(&info, chip ? "first word is not \"stereo\": nothing written"
                        : "first word is not \"stereo\": no reset and no channel section");
    else if (chip)
        add(&info, on ? "stereo walk, mode byte " : "mono walk, mode byte ");
    else
        add(&info, on ? "stereo, reset pulse " : off ? "mono, reset pulse "
                                                    : "mono, reset line lowered ");
    add_bytes(&info, r);
    info_line(w, ri->words[0].offset, info.text);

    for (int i = 0; i < ri->word_count; i++)
        check_cut(w, &ri->words[i], entry.text);
    if (read_failed(r) || !ri->words[1].stored) {
        // Set even if diagnose then returns false. Entries after the header will meet the same
        // end, and check_reads must not warn of it again.
        w->end_told = true;
        long offset = read_failed(r) ? ri->words[0].offset : ri->words[1].offset;
        if (diagnose(&w->rep, offset, MX108, entry.text))
            note(&w->rep, read_failed(r) ? "the file is empty: both header words stay empty"
                                         : "the file ends after the first header word");
    }
    // The second word is judged only when the first is "stereo"; otherwise MX101 already covers
    // the header.
    if (!stereo) {
        if (diagnose(&w->rep, ri->words[0].offset, MX101, entry.text)) {
            if (chip) {
                note(&w->rep, "a card with the register-port chip gets nothing written");
                if (w->run->unread_count)
                    note(&w->rep, "the %d entries after the header are never read",
                         w->run->unread_count);
            } else {
                note(&w->rep, "a DSP card gets no reset and no channel level;");
                note(&w->rep, "the next two entries become its left and right master");
            }
        }
    } else if (!on && !off) {
        if (diagnose(&w->rep, ri->words[1].offset, MX102, entry.text))
            note(&w->rep, chip ? "the register-port chip runs the mono walk, as with \"off\""
                               : "a DSP card is set to mono, and its reset line is only "
                                 "lowered, not pulsed");
    }
}

static void explain_probe(wording *w, const record *r)
{
    line_buf b = {};
    add(&b, "%s: probe ", route_title(w->run->route));
    add_bytes(&b, r);
    add(&b, ", read back %02x: ", first_in(r));
    if (w->run->route == ROUTE_REGISTER)
        add(&b, "the chip answers");
    else
        add(&b, "no chip, so the DSP-command route runs");
    info_line(w, -1, b.text);
}

// Walks the records once and keeps the running counts the explainers need. Channels are numbered
// from 1 and masters from 0, hence the increment before the one and after the other. The header
// has to come before the master entries, since it sets after_channels.
static void explain_route(wording *w)
{
    int bytes_before = 0;
    int channels = 0, masters = 0;
    bool after_channels = false;
    for (int i = 0; i < w->run->record_count; i++) {
        const record *r = &w->run->records[i];
        switch (r->kind) {
        case REC_PROBE:
            explain_probe(w, r);
            break;
        case REC_HEADER:
            explain_header(w, r);
            after_channels = compared_equal(r, HEADER_STEREO);
            break;
        case REC_ENTRY:
            if (w->run->route == ROUTE_REGISTER)
                explain_register_entry(w, r, bytes_before);
            else if (!r->in_master)
                explain_dsp_channel(w, r, ++channels);
            else
                explain_dsp_master(w, r, masters++, after_channels);
            break;
        }
        // Added after the record is explained, so each explainer gets the bytes sent before its
        // own: if the probe sent 4 and the header 3, the first entry gets 7.
        bytes_before += out_count(r);
    }
    // Comes after the walk because explain_guard reads end_told, which the entries may still set.
    if (w->run->route == ROUTE_DSP && w->run->guard_fired)
        explain_guard(w);
}

// Why the route read no further than it did, from what it was seen doing.
static void add_unread_reason(line_buf *b, const wording *w)
{
    // The probe is record 0 and the header record 1. A run with no header counts as not stereo.
    const record *header = w->run->record_count > 1 ? &w->run->records[1] : nullptr;
    bool stereo = header && compared_equal(header, HEADER_STEREO);
    bool on = header && compared_equal(header, HEADER_ON);
    // The order of the tests matters: a syntax error can stop the walk at any entry, so it goes
    // before the reasons drawn from the header.
    if (w->run->stopped)
        add(b, "the route stopped at the syntax error");
    else if (w->run->route == ROUTE_DSP)
        add(b, "the route ends after its two master entries");
    else if (!stereo)
        add(b, "the first header word is not \"stereo\", so the route reads nothing after the "
               "header");
    else if (on)
        add(b, "the stereo walk ends after its %dth entry", CHANNEL_COUNT);
    else
        add(b, "the mono walk ends at MASTERL: it never reads MASTERR or anything after it");
}

// --verbose: the entries the route never read, as notes.
static void explain_unread(wording *w)
{
    if (!w->opt->verbose)
        return;
    const route_run *run = w->run;
    // unread_count may be larger than the array, which holds MAX_UNREAD entries at most; the rest
    // are only counted in a line below. The reason is the same for all of them, so the first alone
    // carries it.
    for (int i = 0; i < run->unread_count && i < MAX_UNREAD; i++) {
        const read_info &leftover = run->unread[i];
        line_buf b = {};
        add_text(&b, leftover.words[0].text);
        if (leftover.number.converted)
            add(&b, " %d", leftover.number.value);
        else
            add(&b, " (no number)");
        add(&b, ": never read");
        if (i == 0) {
            add(&b, "; ");
            add_unread_reason(&b, w);
        }
        print_place(w->s, leftover.words[0].offset);
        out("note: %s\n", b.text);
    }
    if (run->unread_count > MAX_UNREAD)
        out("%s: note: %d more entries never read\n", w->s->path,
            run->unread_count - MAX_UNREAD);
    if (run->unread_count == 0)
        out("%s: %s: nothing in the file is left unread\n", w->s->path,
            route_title(run->route));
}

// The wording starts zeroed, so end_told is false for each run. The counts belong to the caller
// and are not cleared here: a caller that wants the figures of one run passes them zeroed.
void explain_run(const options *opt, source *s, const route_run *run, route_counts *counts)
{
    wording w = {};
    w.opt = opt;
    w.s = s;
    w.run = run;
    w.rep.opt = opt;
    w.rep.s = s;
    w.rep.route = route_title(run->route);
    w.rep.counts = counts;
    explain_route(&w);
    explain_unread(&w);
}
