// The wording of the DSP-command route's entries and of its skipped
// master section.

#include <string.h>

#include "mixcheck/explain.h"
#include "mixfile/mixfile.h"

const uint8_t DSP_CMD_CHANNEL_BYTE = 0x43;
const char INVALID_MASTER_TEXT[] = "invalid master volume input!";

static bool is_echo(const char *text)
{
    return strcmp(text, INVALID_MASTER_TEXT) != 0;
}

static void add_echo(line_buf *b, wording *w, const record *r)
{
    for (int i = 0; i < r->print_count; i++) {
        add(b, ", echo \"");
        add_text(b, r->prints[i]);
        add(b, "\"");
        w->counts->echoes++;
    }
}

void explain_dsp_channel(wording *w, const record *r)
{
    diagnostic d = {};
    add_entry_as_read(&d.body, r);
    add(&d.body, ": ");
    int reg = nth_out(r, 1);
    add(&d.body, "channel %d ", reg >= 0 ? reg & 0x0F : 0);
    add_bytes(&d.body, r);
    add_echo(&d.body, w, r);
    if (nth_out(r, 0) != DSP_CMD_CHANNEL_BYTE)
        internal_error("a channel entry that sent no channel command");
    if (!read_failed(r) && is_master_name(r->read.words[0].text)) {
        line_buf at = {};
        bool before = explained_before(w, "channel by place", read_offset(r), &at);
        if (before)
            add(&d.body, "; ");
        else
            add(&d.body, "; this route takes the %d entries after the header as channel levels "
                         "by place alone, so ", DSP_CHANNELS);
        add_text(&d.body, r->read.words[0].text);
        add(&d.body, ", a master level on the register-port route, is channel %d here",
            reg & 0x0F);
        if (before)
            add(&d.body, ", by place alone as at %s", at.text);
    }
    trap_reads(&d, w, r, true);
    trap_clamped(&d, r->value_after, CHANNEL_HIGH);
    emit(w, read_offset(r), &d);
}

void explain_dsp_master(wording *w, const record *r, int index, bool after_channels,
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
        add_echo(&d.body, w, r);
    }
    if (!read_failed(r) && !names_match(r->read.words[0].text, natural)) {
        line_buf at = {};
        if (explained_before(w, "master by place", read_offset(r), &at)) {
            add(&d.body, "; ");
            add_text(&d.body, r->read.words[0].text);
            add(&d.body, " is the %s master here, by place alone as at %s", side, at.text);
        } else {
            add(&d.body, "; this route takes the two entries after %s as the left and the "
                         "right master by place alone, so ",
                after_channels ? "the 12 channel entries" : "the header");
            add_text(&d.body, r->read.words[0].text);
            add(&d.body, " is the %s master here", side);
        }
    }
    trap_reads(&d, w, r, !invalid);
    if (read_failed(r) && index == 1 && first_master_read && after_channels)
        add(&d.traps, "; this route reads 14 entries after the header, 12 channel entries and "
                      "then 2 master entries, where the register-port layout has 13");
    if (invalid)
        trap(&d, "%d is outside 0..%d, so this master level is not set", r->value_after,
             MASTER_HIGH);
    emit(w, read_offset(r), &d);
}

void explain_guard(wording *w)
{
    bool reads_hit_end = false;
    long last_value_offset = -1;
    for (int i = 0; i < w->run->record_count; i++) {
        const record *r = &w->run->records[i];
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
        add_place(&d.body, w, last_value_offset);
        add(&d.body, " ends the file with no line end after it");
    }
    add(&d.body, ", so the end-of-file indicator was set when the route came to its master "
                 "section, and the route returned without reading or sending any master level");
    d.warnings = 1;
    emit(w, w->s->size, &d);
}
