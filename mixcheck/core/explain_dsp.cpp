// The wording of the DSP-command route's entries, of its skipped master
// section, and of the chip's layout read by place.

#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixfile/mixfile.h"

// The twelfth channel has no entry of the chip's layout; a file for a card
// without the chip names it so.
#define DSP_CHANNEL_12 "CH12"

// Words what a card without the chip makes of a file: it takes entries by their place, whatever
// their names. explain_dsp_channel and explain_dsp_master each take one record, build its
// --verbose line, then check the reads, the name against the place, and the value. A file in the
// chip's own layout is treated apart: at channel 12 explain_layout tells in one diagnostic where
// that channel and the masters get their levels, and the name checks that would repeat it are
// skipped. explain_guard speaks for a route that ended before its masters.
const char *dsp_layout_name(int place)
{
    if (place == CHANNEL_POSITIONS)
        return DSP_CHANNEL_12;
    // The table has no row for place 12, so later places shift by one more: places 1..11 are rows
    // 0..10, and 13 and 14 are rows 11 and 12, MASTERL and MASTERR.
    return channel_sequence[place <= CHANNEL_POSITIONS ? place - 1 : place - 2].name;
}

// A record keeps the refusal of a master among its echo lines; only the exact text tells them
// apart.
static bool is_invalid_master(const char *text)
{
    return strcmp(text, DSP_INVALID_MASTER_MESSAGE) == 0;
}

// The echo lines of an entry, for its own line, counted for the summary.
static void add_echo(line_buf *b, wording *w, const record *r)
{
    for (int i = 0; i < r->print_count; i++) {
        if (is_invalid_master(r->prints[i]))
            continue;
        add(b, ", echo \"");
        add_text(b, r->prints[i]);
        add(b, "\"");
        // Counts as it writes, so an entry must pass through here once, or the summary would count
        // its echoes twice.
        w->rep.counts->echoes++;
    }
}

static bool is_known_name(const char *name)
{
    return channel_kind(name) >= 0 || names_match(name, DSP_CHANNEL_12);
}

// The name the layout gives a channel or master place, against the name
// the file gives the entry there: place is 1..12 for a channel, 13, 14 for
// the masters; where says what the place is.
static void check_name(wording *w, const record *r, int place, const char *where)
{
    // A failed read has no name to compare; check_reads, called before this, deals with it.
    if (read_failed(r))
        return;
    const char *name = r->read.words[0].text;
    const char *expected = dsp_layout_name(place);
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    long offset = read_offset(r), length = name_length(r);
    // Tested first, because a Ctrl-Z is no known name either and would otherwise be told as MX106.
    // At most one of the three findings is made for an entry.
    if (is_end_mark(name)) {
        if (report(w, offset, length, MX111, entry.text)) {
            if (!is_final_end_mark(&r->read))
                guess_end_mark(w);
            note(&w->rep, "a DSP card takes it as %s, and MIXLOAD prints it", where);
            note(&w->rep, "drop the byte 0x1a, or let mixcheck --fix drop it");
        }
    } else if (!is_known_name(name)) {
        if (!report(w, offset, length, MX106, entry.text))
            return;
        // The only candidate is the name of this place, so a typo of some other channel's name
        // gets the note but no fix-it.
        const char *candidates[] = { expected };
        if (nearest(name, candidates, 1))
            fixit(&w->rep, expected);
        note(&w->rep, "a DSP card takes it by its place: %s", where);
    } else if (!names_match(name, expected)) {
        if (!report(w, offset, length, MX107, entry.text))
            return;
        note(&w->rep, "a DSP card takes it by its place: %s", where);
        int kind = channel_kind(name);
        // kind is -1 for CH12, which is known but has no row, so it is tested before it serves as
        // an index.
        if (place <= CHANNEL_POSITIONS && kind >= 0 &&
            channel_sequence[kind].scale == SCALE_MASTER)
            note(&w->rep, "%s is a master level (0..%d) on the register-port chip, a channel "
                          "level (0..%d) here",
                 channel_sequence[kind].name, MAX_MASTER_VALUE, MAX_CHANNEL_VALUE);
    }
}

// The row a channel entry's first command sent, or -1.
static int row_sent(const record *r, int position)
{
    if (nth_written(r, 0) != DSP_CMD_CHANNEL)
        return -1;
    return dsp_row((uint8_t)nth_written(r, 1), (uint8_t)nth_written(r, 2), position);
}

static const record *master_record(const route_run *run, int index)
{
    for (int i = 0; i < run->record_count; i++)
        if (run->records[i].in_master && index-- == 0)
            return &run->records[i];
    return nullptr;
}

// What a master entry sent: its value, or -1 when it sent nothing.
static int master_sent(const record *r)
{
    // A refused value writes no command, so neither byte matches and the caller gets -1.
    int command = nth_written(r, 0);
    if (command != DSP_CMD_MASTER_LEFT && command != DSP_CMD_MASTER_RIGHT)
        return -1;
    return nth_written(r, 1);
}

// The entry a master's value came from: itself, or for a read at the end
// of the file the one that last gave a number.
static void add_master_source(line_buf *b, const wording *w, const record *r)
{
    const record *from = r->read.number.converted ? r : &w->run->records[r->origin_record];
    add_entry_as_read(b, from);
}

// What the masters got, for the layout's note, with its claims; the code
// it names, or CODE_COUNT.
static code_id add_masters(line_buf *b, wording *w)
{
    const record *left = master_record(w->run, 0), *right = master_record(w->run, 1);
    if (!left) {
        add(b, "no master is sent: the file ends right after this value, with no line end "
               CODE_HERE);
        claim_master(&w->rep, 0, NOT_SENT);
        claim_master(&w->rep, 1, NOT_SENT);
        // The code returned is the one that note_naming puts at CODE_HERE in the text; CODE_COUNT
        // goes with a text that has no such place.
        return MX109;
    }
    const record *sides[MASTER_ENTRIES] = { left, right };
    int values[MASTER_ENTRIES] = { master_sent(left), right ? master_sent(right) : -1 };
    line_buf from[MASTER_ENTRIES] = {};
    for (int m = 0; m < MASTER_ENTRIES; m++)
        if (sides[m])
            add_master_source(&from[m], w, sides[m]);
    // Equal values are not enough: they must come from one entry. When MASTERR 20 is the last
    // entry, the left master reads it and the right, reading at the end of the file, still holds
    // 20, so both name MASTERR.
    if (values[0] >= 0 && values[1] == values[0] && strcmp(from[0].text, from[1].text) == 0) {
        add(b, "both masters get %d from %s", values[0], from[0].text);
        claim_master(&w->rep, 0, values[0]);
        claim_master(&w->rep, 1, values[1]);
        return CODE_COUNT;
    }
    const char *names[MASTER_ENTRIES] = { "left", "right" };
    code_id named = CODE_COUNT;
    for (int m = 0; m < MASTER_ENTRIES; m++) {
        if (!sides[m])
            continue;
        add(b, "%s", m ? "; " : "");
        claim_master(&w->rep, m, values[m] >= 0 ? values[m] : NOT_SENT);
        if (values[m] >= 0) {
            add(b, "the %s master gets %d from %s", names[m], values[m], from[m].text);
        } else {
            add(b, "the %s master is not sent: %d is outside 0..%d " CODE_HERE, names[m],
                sides[m]->value_after, MAX_MASTER_VALUE);
            named = MX110;
        }
    }
    return named;
}

// The file in the chip's layout, on a card without the chip: its twelfth
// channel and its masters come from MASTERL and MASTERR by place.
static void explain_layout(wording *w, const record *r)
{
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    // The claims below go with this diagnostic, so none is made when report leaves it out.
    if (!report(w, read_offset(r), name_length(r), MX120, entry.text))
        return;
    line_buf effect = {};
    add(&effect, "on a card without the chip, channel %d gets %d from ", CHANNEL_POSITIONS,
        row_sent(r, CHANNEL_POSITIONS));
    claim_channel_12(&w->rep, row_sent(r, CHANNEL_POSITIONS));
    add_entry_as_read(&effect, r);
    add(&effect, "; ");
    code_id named = add_masters(&effect, w);
    note_naming(&w->rep, named, "%s", effect.text);
    // As a remark the note only explains the two layouts; at another level it offers a change. The
    // added CH12 line keeps the level channel 12 gets now, and moves MASTERL and MASTERR from
    // places 12 and 13 to 13 and 14.
    if (w->rep.remark_level == REMARK)
        note(&w->rep, "a card with the chip reads these entries by name; the layout for a card "
                      "without it is %d channel entries, then %d masters",
             CHANNEL_POSITIONS, MASTER_ENTRIES);
    else
        note(&w->rep, "fix-it: for this card, put a line \"%s %d\" before this one: %d "
                      "channel entries, then MASTERL and MASTERR as its masters; the result no "
                      "longer suits a card with the chip, which stops at %s",
             DSP_CHANNEL_12, row_sent(r, CHANNEL_POSITIONS), CHANNEL_POSITIONS, DSP_CHANNEL_12);
}

void explain_dsp_channel(wording *w, const record *r, int position)
{
    line_buf entry = {}, info = {};
    add_entry_as_read(&entry, r);
    add(&info, "channel %d ", position);
    add_bytes(&info, r);
    // Needed without --verbose too, as it counts the echoes for the summary.
    add_echo(&info, w, r);
    // A channel value outside the range is sent clamped, so a channel entry has its command
    // whatever the file says.
    if (nth_written(r, 0) != DSP_CMD_CHANNEL)
        internal_error("a channel entry that sent no channel command");
    info_line(w, read_offset(r), entry.text, info.text, -1);

    // Place 12 holds MASTERL in such a file. check_name would call it misplaced, so explain_layout
    // takes over, and only the reads are still checked.
    bool layout = w->facts->layout && position == CHANNEL_POSITIONS;
    if (layout) {
        explain_layout(w, r);
        check_reads(w, r, true, false);
        return;
    }
    line_buf where = {};
    add(&where, "channel %d, %s in its layout", position, dsp_layout_name(position));
    check_reads(w, r, true, false);
    check_name(w, r, position, where.text);
    check_value(w, r, MAX_CHANNEL_VALUE, "a channel level", true);
}

void explain_dsp_master(wording *w, const record *r, int index, bool after_channels)
{
    const char *side = index == 0 ? "left" : "right";
    // The printed refusal is the sign that nothing was sent; it is looked for as the entry's first
    // print.
    bool invalid = r->print_count > 0 && is_invalid_master(r->prints[0]);
    line_buf entry = {}, info = {};
    add_entry_as_read(&entry, r);
    add(&info, "master %s ", side);
    if (invalid)
        add(&info, "not sent: MIXLOAD prints \"%s\"", DSP_INVALID_MASTER_MESSAGE);
    else
        add_bytes(&info, r);
    add_echo(&info, w, r);
    info_line(w, read_offset(r), entry.text, info.text, -1);

    bool layout = w->facts->layout;
    line_buf where = {};
    add(&where, "the %s master, entry %d after %s", side, index + 1,
        after_channels ? "the channels" : "the header");
    check_reads(w, r, !invalid, layout);
    // In the layout, MASTERR stands at place 13, where MASTERL is expected; channel 12's
    // diagnostic has told that already, so only a Ctrl-Z is still checked. read_failed comes
    // first, as a failed read has no name to look at.
    if (!layout || (!read_failed(r) && is_end_mark(r->read.words[0].text)))
        check_name(w, r, CHANNEL_POSITIONS + 1 + index, where.text);
    check_value(w, r, MAX_MASTER_VALUE, "a master level", false);
    if (invalid) {
        // Points at the number when this entry gave one. A value held over from an earlier entry
        // has no digits here, so the place is the read's, with length 0.
        long offset = r->read.number.converted ? r->read.number.offset : read_offset(r);
        long length = r->read.number.converted ? r->read.number.end - r->read.number.offset : 0;
        line_buf entry = {};
        add_entry_as_read(&entry, r);
        if (report(w, offset, length, MX110, entry.text))
            note(&w->rep, "%d: MIXLOAD prints \"%s\" and sends nothing for the %s master",
                 r->value_after, DSP_INVALID_MASTER_MESSAGE, side);
    }
}

void explain_guard(wording *w)
{
    // Taken before the report below, so that it shows what the entries' own warnings had told.
    bool reads_hit_end = w->end_told;
    long last_value_offset = -1;
    for (int i = 0; i < w->run->record_count; i++) {
        const record *r = &w->run->records[i];
        if (r->read.number.converted)
            last_value_offset = r->read.number.offset;
    }
    if (!report(w, w->s->size, 0, MX109, ""))
        return;
    // Two ways lead here: a read ran out of file, or the last number touched its end. A file that
    // stops right after "MASTERL 20", with no line end, is the second, and the note points at the
    // 20.
    if (reads_hit_end || last_value_offset < 0) {
        note(&w->rep, "the reads had reached the end of the file");
    } else {
        line_buf at = {};
        add_place(&at, w, last_value_offset);
        note(&w->rep, "the value at %s is the file's last byte, with no line end after it",
             at.text);
    }
    note(&w->rep, "so the route found the file ended before its master section, and sent no "
                  "master level");
    card_note(&w->rep);
}
