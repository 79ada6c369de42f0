// What the wording files share: what a record says, put into words.

#include <stdio.h>
#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixer/sb16_mixer.h"
#include "mixfile/mixfile.h"

// The gate every route diagnostic passes: after a shift, or with all
// hidden, only errors are told; the rest are counted as hidden.
bool report(wording *w, long offset, long length, code_id code, const char *entry)
{
    bool after_shift = w->shift_record >= 0 && w->current_record > w->shift_record + 1;
    // --fix reads no further than a shift: what follows it is not what the
    // file means.
    // Nor past the layout's last entry: the DSP-command route reads one
    // more, which the register-port route never reads.
    bool past_layout = w->current_record >= CHANNEL_COUNT + 2 &&
                       w->current_record < w->run->record_count;
    if (w->rep.guesses_only &&
        (past_layout || (w->shift_record >= 0 && w->current_record > w->shift_record))) {
        w->rep.showing = false;
        return false;
    }
    if ((after_shift || w->hide_all) && CODES[code].level != ERROR) {
        if (!w->opt->ignored[code])
            w->hidden++;
        w->rep.showing = false;
        return false;
    }
    return diagnose(&w->rep, offset, length, code, entry);
}

const char *route_title(route_kind route)
{
    return route == ROUTE_REGISTER ? "register-port route"
           : route == ROUTE_SB16   ? "SB16 mixer route"
                                   : "DSP-command route";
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
        if (e->kind != EVENT_OUT)
            continue;
        if (e->number != port) {
            add(b, "%s[%03x:", port < 0 ? "" : "] ", e->number);
            port = e->number;
        }
        add(b, " %02x", e->byte);
    }
    if (port >= 0)
        add(b, "]");
}

void add_sb16_level(line_buf *b, const record *r)
{
    int reg[2] = { -1, -1 }, byte = -1, n = 0;
    for (int i = 0; i < r->event_count; i++) {
        const port_event *e = &r->events[i];
        if (e->kind != EVENT_OUT)
            continue;
        if (e->number == SB16_MIXER_INDEX_PORT && n < 2)
            reg[n++] = e->byte;
        else if (e->number == SB16_MIXER_DATA_PORT)
            byte = e->byte;
    }
    if (n == 0 || byte < 0)
        return;
    if (n == 2)
        add(b, "%02xh and %02xh: ", reg[0], reg[1]);
    else
        add(b, "%02xh: ", reg[0]);
    uint8_t level_reg = (uint8_t)reg[0];
    add(b, "%d of %d", sb16_byte_level(level_reg, (uint8_t)byte), sb16_level_top(level_reg));
}

const compare_info *find_compare(const record *r, const char *expected)
{
    for (int i = 0; i < r->compare_count; i++)
        if (strcmp(r->compares[i].expected, expected) == 0)
            return &r->compares[i];
    return nullptr;
}

bool compared_equal(const record *r, const char *expected)
{
    const compare_info *c = find_compare(r, expected);
    return c && c->matched;
}

long read_offset(const record *r)
{
    return r->read.words[0].offset;
}

long name_length(const record *r)
{
    return r->read.words[0].stored ? r->read.words[0].end - r->read.words[0].offset : 0;
}

bool read_failed(const record *r)
{
    return !r->read.words[0].stored;
}

void add_read_as_entry(line_buf *b, const read_info *ri)
{
    if (!ri->words[0].stored) {
        add(b, "(end of file)");
        return;
    }
    add_text(b, ri->words[0].text);
    if (ri->number.converted)
        add(b, " %d", ri->number.value);
    else
        add(b, " (no number)");
}

void add_entry_as_read(line_buf *b, const record *r)
{
    add_read_as_entry(b, &r->read);
}

void info_line(wording *w, long offset, const char *entry, const char *action, int chip_byte)
{
    if (w->opt->verbose)
        read_line(&w->rep, offset, entry, action, chip_byte);
}

