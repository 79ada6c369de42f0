// The wording of the register-port route's entries, and of the mono walk's
// right entries, which it reads past without a look.

#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixer/sb16_mixer.h"
#include "mixfile/mixfile.h"

const int FIRST_ENTRY_RECORD = 2;       // the probe, the header, then the entries

static bool is_master_name(const char *name)
{
    int kind = channel_kind(name);
    return kind >= 0 && channel_sequence[kind].scale == SCALE_MASTER;
}

static bool mono_walk(const wording *w)
{
    const record *header = &w->run->records[1];
    return compared_equal(header, HEADER_STEREO) && !compared_equal(header, HEADER_ON);
}

static void explain_syntax_error(wording *w, const record *r, const compare_info *c,
                                 int bytes_before)
{
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    if (read_failed(r))
        w->end_told = true;
    if (!report(w, read_offset(r), name_length(r), MX105, entry.text))
        return;
    const char *expected[] = { c->expected };
    if (!read_failed(r) && nearest(c->found, expected, 1))
        fixit(&w->rep, c->expected);
    line_buf found = {};
    add_text(&found, c->found);
    if (read_failed(r)) {
        note(&w->rep, "the file has ended, so the name compared is the last one read, %s",
             found.text);
        note(&w->rep, "expected %s here", c->expected);
    } else {
        note(&w->rep, "expected %s here, found %s", c->expected, found.text);
        long at = r->read.words[0].offset;
        if (r->read.words[0].stored && at > 0 && w->s->bytes[at - 1] >= '0' &&
            w->s->bytes[at - 1] <= '9')
            note_glued(w, r);
    }
    if (is_end_mark(c->found))
        note_naming(&w->rep, MX111, "0x1a is the Ctrl-Z end mark " CODE_HERE
                    "; MIXLOAD reads it as a name");
    note(&w->rep, "MIXLOAD stops with status 2; the %d %s already sent (probe included) "
                  "stay%s sent", bytes_before, bytes_before == 1 ? "byte" : "bytes",
         bytes_before == 1 ? "s" : "");
    card_note(&w->rep);
    if (strcmp(c->expected, channel_sequence[CHANNEL_COUNT - 2].name) == 0 &&
        !is_master_name(c->found))
        note(&w->rep, "a file laid out for a DSP card (%d channel entries, then %d masters) "
                      "has one channel entry more here", CHANNEL_POSITIONS, MASTER_ENTRIES);
}

// The level an entry's value gives on the route's card: the chip's 3-bit
// level, or the byte of the SB16's register.
static int16_t level_of(const wording *w, int kind, int16_t value)
{
    if (w->run->route == ROUTE_SB16)
        return sb16_level_byte(sb16_map[kind].field, value);
    return scale_level(&channel_sequence[kind], value);
}

// A mono entry the walk reads past: at layout index kind, its read ri, and
// the left entry's read before it (null for SPK). It must be what the
// file means: named as its place, and asking for its left one's level.
static void check_unchecked(wording *w, const read_info *ri, int kind, const read_info *left)
{
    if (!ri->words[0].stored || (ri->number.attempted && !ri->number.converted))
        return;                 // told as the end of the file or as not a number
    const char *expected = channel_sequence[kind].name;
    const word_info *name = &ri->words[0];
    bool misnamed = !names_match(name->text, expected);
    // SPK's own value is checked as on the stereo walk (check_value).
    bool wrapped = left && wraps(w->s, &ri->number);
    bool differs = left && left->number.converted && ri->number.converted &&
                   level_of(w, kind, ri->number.value) != level_of(w, kind - 1, left->number.value);
    if (!misnamed && !wrapped && !differs)
        return;
    line_buf entry = {};
    add_read_as_entry(&entry, ri);
    if (!report(w, name->offset, name->end - name->offset, MX116, entry.text))
        return;
    const char *candidates[] = { expected };
    if (misnamed && nearest(name->text, candidates, 1))
        fixit(&w->rep, expected);
    if (misnamed) {
        line_buf found = {};
        add_text(&found, name->text);
        note(&w->rep, "%s stands where %s belongs; the mono walk never compares this name",
             found.text, expected);
    }
    if (left && (differs || wrapped)) {
        line_buf l = {};
        add_read_as_entry(&l, left);
        note(&w->rep, "it asks for another level than %s: the mono walk sends only %s's "
                      "level and never this entry's", l.text, channel_sequence[kind - 1].name);
    }
    if (kind == CHANNEL_COUNT - 1)
        note(&w->rep, "the mono walk never reads MASTERR");
}

// The chip has no speaker level: an SPK value other than 0 sets nothing on
// it, though a card without the chip takes it as a channel level.
static void check_speaker(wording *w, const record *r)
{
    const number_info *n = &r->read.number;
    if (!n->converted || r->value_after <= 0 || r->value_after > MAX_CHANNEL_VALUE ||
        written_number(w->s, n) != r->value_after)
        return;                 // 0, or told as out of range or wrapped
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    if (!report(w, n->offset, n->end - n->offset, MX124, entry.text))
        return;
    note(&w->rep, "the chip gets nothing for it; a card without the chip sets its channel 7 "
                  "to %d", r->value_after);
}

void explain_register_entry(wording *w, const record *r, int index, int bytes_before)
{
    const compare_info *c = r->compare_count ? &r->compares[r->compare_count - 1] : nullptr;
    line_buf entry = {}, info = {};
    add_entry_as_read(&entry, r);
    int outs = bytes_written(r);
    bool master = false;
    if (r->syntax_error && c) {
        add(&info, "expected %s here: syntax error", c->expected);
    } else if (outs == 0) {
        add(&info, c ? "name compared, value ignored" : "name not compared, value ignored");
    } else if (w->run->route == ROUTE_SB16) {
        master = c && channel_sequence[channel_kind(c->expected)].scale == SCALE_MASTER;
        add_sb16_level(&info, r);
        add(&info, " ");
        add_bytes(&info, r);
    } else {
        uint8_t byte = (uint8_t)nth_written(r, 0);
        master = c && channel_sequence[channel_kind(c->expected)].scale == SCALE_MASTER;
        add(&info, "%slevel %d ", master ? "master " : "", chip_level(byte));
        add_bytes(&info, r);
    }
    bool chip = w->run->route == ROUTE_REGISTER;
    info_line(w, read_offset(r), entry.text, info.text, chip && outs > 0 ? nth_written(r, 0) : -1);

    if (r->syntax_error && c) {
        // The route stops here: what else the entry holds changes nothing.
        explain_syntax_error(w, r, c, bytes_before);
        return;
    }
    check_reads(w, r, outs > 0, false);
    int kind = index - FIRST_ENTRY_RECORD;
    bool spk = kind >= 0 && kind < CHANNEL_COUNT && channel_sequence[kind].scale == SCALE_NONE;
    if (outs > 0 || spk)
        check_value(w, r, master ? MAX_MASTER_VALUE : MAX_CHANNEL_VALUE,
                    master ? "a master level" : "a channel level", true);
    // The SB16 has a speaker level, which the stereo walk writes.
    if (spk && w->run->route == ROUTE_REGISTER)
        check_speaker(w, r);
    if (!c && mono_walk(w) && kind > 0 && kind < CHANNEL_COUNT) {
        check_unchecked(w, &r->read, kind, spk ? nullptr : &w->run->records[index - 1].read);
    }
}

void explain_register_unread(wording *w)
{
    const route_run *run = w->run;
    if (run->stopped || !mono_walk(w) || run->unread_count == 0)
        return;
    const read_info *masterr = &run->unread[0];
    if (!names_match(masterr->words[0].text, channel_sequence[CHANNEL_COUNT - 1].name))
        return;                 // a word never read, told as such
    const record *masterl = &run->records[run->record_count - 1];
    check_unchecked(w, masterr, CHANNEL_COUNT - 1, &masterl->read);
}
