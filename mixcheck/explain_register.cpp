// The wording of the register-port route's entries.

#include <string.h>

#include "mixcheck/explain.h"

void explain_register_entry(wording *w, const record *r, int bytes_before)
{
    diagnostic d = {};
    long offset = read_offset(r);
    add_entry_as_read(&d.body, r);
    add(&d.body, ": ");
    int outs = out_count(r);
    const compare_info *c = r->compare_count ? &r->compares[r->compare_count - 1] : nullptr;

    if (r->syntax_error && c) {
        add(&d.body, "expected %s here, found ", c->expected);
        add_text(&d.body, c->found);
        if (read_failed(r))
            add(&d.body, " (the name store's old content)");
        add(&d.body, "; syntax error: the route stops here, and the %d bytes already sent "
                     "(probe included) stay sent", bytes_before);
        if (strcmp(c->expected, "MASTERL") == 0 && !is_master_name(c->found))
            add(&d.body, "; this route takes 13 entries after the header and expects MASTERL "
                         "as the 12th, while the DSP-command route takes 12 channel entries and "
                         "then 2 master entries, so a file laid out for a DSP card has one "
                         "channel entry more here");
        d.error = true;
        trap_reads(&d, w, r, false);
    } else if (outs == 0) {
        add(&d.body, c ? "name compared, value ignored" : "name not compared, value ignored");
        trap_reads(&d, w, r, false);
    } else {
        uint8_t byte = (uint8_t)nth_out(r, 0);
        bool master = c && strncmp(c->expected, "MASTER", 6) == 0;
        add(&d.body, "%slevel %d ", master ? "master " : "", (byte >> 4) & 7);
        add_bytes(&d.body, r);
        trap_reads(&d, w, r, true);
        trap_clamped(&d, r->value_after, master ? MASTER_HIGH : CHANNEL_HIGH);
    }
    emit(w, offset, &d);
}
