// The wording of the DSP-command route's entries and of its skipped
// master section.

#include <string.h>

#include "mixcheck/explain.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

// Words the entries of the DSP-command route, which takes an entry by its place in the file and
// not by its name. For a channel or a master entry the verbose line is built first, then the name
// is checked against the place, and then the value through check_reads. explain_guard comes last,
// when the master section was skipped, and looks back over the whole run. The message for an
// invalid master is recorded among the prints, so it is told apart from the echoes by its exact
// text.
static bool is_invalid_master(const char *text)
{
    return strcmp(text, DSP_INVALID_MASTER_MESSAGE) == 0;
}

// The echo lines of an entry, for its own line, counted for the summary.
static void add_echo(line_buf *b, wording *w, const record *r)
{
    for (int i = 0; i < r->print_count; i++) {
        // The refusal message is no echo: explain_dsp_master words it, and it must not raise the
        // count.
        if (is_invalid_master(r->prints[i]))
            continue;
        add(b, ", echo \"");
        add_text(b, r->prints[i]);
        add(b, "\"");
        // Counted while the line is built, so the callers build it even when info_line will print
        // nothing.
        w->rep.counts->echoes++;
    }
}

// What the name says against the place the route took the entry for:
// natural is the channel_sequence index the name would need there, and a
// channel place takes no master name; place says what the place is.
static void check_name(wording *w, const record *r, int natural, bool channel_place,
                       const char *place)
{
    // There is no name to judge; check_reads tells of the end.
    if (read_failed(r))
        return;
    const char *name = r->read.words[0].text;
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    int kind = channel_kind(name);
    // Tested before the unknown names, since a word that starts with 0x1A would otherwise be told
    // as a plain unknown name.
    if (is_end_mark(name)) {
        if (diagnose(&w->rep, read_offset(r), MX111, entry.text)) {
            note(&w->rep, "a DSP card takes it as %s, and echoes it", place);
            note(&w->rep, "drop the byte 0x1a, or let mixcheck --fix drop it");
        }
    } else if (kind < 0) {
        if (diagnose(&w->rep, read_offset(r), MX106, entry.text))
            note(&w->rep, "a DSP card takes it by its place: %s", place);
    } else {
        bool master_name = channel_sequence[kind].scale == SCALE_MASTER;
        // The right index is not enough in a channel place. This route takes more channel entries
        // than the sequence has channels, so the last one falls on the index of a master name,
        // which means a different range here.
        if (kind == natural && !(channel_place && master_name))
            return;
        if (diagnose(&w->rep, read_offset(r), MX107, entry.text)) {
            note(&w->rep, "a DSP card takes it by its place: %s", place);
            if (channel_place && master_name)
                note(&w->rep, "%s is a master level (0..%d) on the register-port chip, a "
                              "channel level (0..%d) here",
                     channel_sequence[kind].name, MAX_MASTER_VALUE, MAX_CHANNEL_VALUE);
        }
    }
}

// position counts from 1 and must not pass CHANNEL_COUNT, because position - 1 is used as an index
// into channel_sequence.
void explain_dsp_channel(wording *w, const record *r, int position)
{
    line_buf info = {};
    add_entry_as_read(&info, r);
    add(&info, ": channel %d ", position);
    add_bytes(&info, r);
    add_echo(&info, w, r);
    // Also catches an entry that sent nothing, for which nth_out gives -1. Because of this check,
    // check_reads can be told below that the value was used.
    if (nth_out(r, 0) != DSP_CMD_CHANNEL)
        internal_error("a channel entry that sent no channel command");
    info_line(w, read_offset(r), info.text);

    line_buf place = {};
    add(&place, "channel %d, %s's place in the %d-entry layout", position,
        channel_sequence[position - 1].name, CHANNEL_COUNT);
    check_name(w, r, position - 1, true, place.text);
    check_reads(w, r, true);
    check_clamped(w, r, MAX_CHANNEL_VALUE, "a channel level");
}

// index is 0 for the left master and 1 for the right. A master value out of range is refused by
// the route and not clamped, so MX110 takes the place of check_clamped here.
void explain_dsp_master(wording *w, const record *r, int index, bool after_channels)
{
    const char *side = index == 0 ? "left" : "right";
    bool invalid = r->print_count > 0 && is_invalid_master(r->prints[0]);
    line_buf info = {};
    add_entry_as_read(&info, r);
    add(&info, ": master %s ", side);
    if (invalid)
        add(&info, "not sent: the route prints \"%s\"", DSP_INVALID_MASTER_MESSAGE);
    else
        add_bytes(&info, r);
    add_echo(&info, w, r);
    info_line(w, read_offset(r), info.text);

    line_buf place = {};
    add(&place, "the %s master, entry %d after %s", side, index + 1,
        after_channels ? "the channels" : "the header");
    // The masters are the last names of the sequence: with 13 names and 2 masters, index 0 gives
    // 11 and index 1 gives 12.
    check_name(w, r, CHANNEL_COUNT - MASTER_ENTRIES + index, false, place.text);
    check_reads(w, r, !invalid);
    if (invalid) {
        // With no number of its own the entry was refused for a value held from before, so the
        // diagnostic points at the name.
        long offset = r->read.number.converted ? r->read.number.offset : read_offset(r);
        line_buf entry = {};
        add_entry_as_read(&entry, r);
        if (diagnose(&w->rep, offset, MX110, entry.text))
            note(&w->rep, "%d: the route prints \"%s\" and sends nothing for the %s master",
                 r->value_after, DSP_INVALID_MASTER_MESSAGE, side);
    }
}

void explain_guard(wording *w)
{
    bool reads_hit_end = w->end_told;
    long last_value_offset = -1;
    for (int i = 0; i < w->run->record_count; i++) {
        const record *r = &w->run->records[i];
        // Each converted number replaces the one before, so the last in the file remains; -1 means
        // there was none.
        if (r->read.number.converted)
            last_value_offset = r->read.number.offset;
    }
    if (!diagnose(&w->rep, w->s->size, MX109, ""))
        return;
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
}
