// The wording of the register-port route's entries.

#include <string.h>

#include "mixcheck/explain.h"
#include "mixer/mixer.h"

// Words the entries of the register-port route, which compares names in a fixed order and stops at
// the first that does not fit. explain_register_entry builds the verbose line from the last
// compare and the bytes sent, then goes either to explain_syntax_error or to the checks of the
// value.
static bool is_master_name(const char *name)
{
    int kind = channel_kind(name);
    return kind >= 0 && channel_sequence[kind].scale == SCALE_MASTER;
}

static void explain_syntax_error(wording *w, const record *r, const compare_info *c,
                                 int bytes_before)
{
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    // Set here because a syntax error never gets to check_reads, which would otherwise set it.
    if (read_failed(r))
        w->end_told = true;
    if (!diagnose(&w->rep, read_offset(r), MX105, entry.text))
        return;
    line_buf found = {};
    add_text(&found, c->found);
    if (read_failed(r)) {
        note(&w->rep, "the file has ended, so the name compared is the last one read, %s",
             found.text);
        note(&w->rep, "expected %s here", c->expected);
    } else {
        note(&w->rep, "expected %s here, found %s", c->expected, found.text);
    }
    if (is_end_mark(c->found))
        note(&w->rep, "0x1a is the Ctrl-Z end mark [MX111]; MIXLOAD reads it as a name");
    note(&w->rep, "MIXLOAD stops with status 2; the %d bytes already sent (probe included) "
                  "stay sent", bytes_before);
    // The second name from the end is the first master. Any other name found there suggests a file
    // with one channel more, as the DSP route takes it.
    if (strcmp(c->expected, channel_sequence[CHANNEL_COUNT - 2].name) == 0 &&
        !is_master_name(c->found))
        note(&w->rep, "a file laid out for a DSP card (%d channel entries, then %d masters) "
                      "has one channel entry more here", CHANNEL_POSITIONS, MASTER_ENTRIES);
}

void explain_register_entry(wording *w, const record *r, int bytes_before)
{
    const compare_info *c = r->compare_count ? &r->compares[r->compare_count - 1] : nullptr;
    line_buf info = {};
    add_entry_as_read(&info, r);
    add(&info, ": ");
    int outs = out_count(r);
    bool master = false;
    if (r->syntax_error && c) {
        add(&info, "expected %s here: syntax error", c->expected);
    } else if (outs == 0) {
        add(&info, c ? "name compared, value ignored" : "name not compared, value ignored");
    } else {
        uint8_t byte = (uint8_t)nth_out(r, 0);
        // The expected name must be in channel_sequence, as its index is used untested. An entry
        // sent without a compare counts as a channel.
        master = c && channel_sequence[channel_kind(c->expected)].scale == SCALE_MASTER;
        // The level is in bits 4 to 6: 0x70 gives 7.
        add(&info, "%slevel %d ", master ? "master " : "", (byte >> 4) & 7);
        add_bytes(&info, r);
    }
    info_line(w, read_offset(r), info.text);

    if (r->syntax_error && c) {
        // The route stops here: what else the entry holds changes nothing.
        explain_syntax_error(w, r, c, bytes_before);
        return;
    }
    check_reads(w, r, outs > 0);
    // An ignored value is not checked for range, since nothing was sent.
    if (outs > 0)
        check_clamped(w, r, master ? MAX_MASTER_VALUE : MAX_CHANNEL_VALUE,
                      master ? "a master level" : "a channel level");
}
