// The wording of what the reader did with one entry: a word cut short, a
// read at the end of the file, a value that is not a number or is missing,
// a number beyond 16 bits or outside its range.

#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixfile/mixfile.h"

// Where the value a read left in place came from.
static void add_origin(line_buf *b, wording *w, const record *r)
{
    // The record whose read or write left the value now held. The starting value has no such
    // record, and its case leaves this pointer alone.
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
        // The value held is then a level scaled up: 128 stands for level 8.
        add(b, " (the level it wrote, times 16)");
        break;
    }
}

// Returns true only when a NUL was found and its finding was taken up and worded; false covers
// both a word without one and a refused report.
bool check_nul(wording *w, const word_info *word, const char *entry)
{
    if (!nul_inside(word))
        return false;
    if (!report(w, word->offset, word->end - word->offset, MX123, entry))
        return false;
    needs_guess(&w->rep, "which word is meant, with or without the bytes after the NUL, needs "
                         "a guess");
    line_buf kept = {};
    add_text(&kept, word->text);
    note(&w->rep, "MIXLOAD compares and echoes it as %s", kept.text);
    return true;
}

// What the entry before a glued name got: the digits up to that name.
void note_glued(wording *w, const record *r)
{
    // Relies on current_record being the index of r, since the entry before is looked up by it.
    // The first record has none before it.
    if (w->current_record < 1 || !r->read.words[0].stored)
        return;
    const record *before = &w->run->records[w->current_record - 1];
    // A header record has no value to show, and an entry whose number failed got no digits.
    if (before->kind != REC_ENTRY || !before->read.number.converted)
        return;
    line_buf name = {};
    add_text(&name, before->read.words[0].text);
    // Quotes the digits from the file's own bytes, so a number that wrapped is shown as it was
    // written, not as it was kept.
    note(&w->rep, "%s gets %.*s, the digits before it", name.text,
         (int)(before->read.number.end - before->read.number.offset),
         (const char *)w->s->bytes + before->read.number.offset);
}

// A name that starts right where a number ended. When it has no number of
// its own after it, it takes an entry's place: the entries after it move
// one place, as after a value that is not a number.
static void check_glued(wording *w, const record *r, const char *entry)
{
    const word_info *word = &r->read.words[0];
    // A word at offset 0 has no byte before it, and reading one would run off the front of the
    // file.
    if (!word->stored || word->offset == 0)
        return;
    unsigned char before = w->s->bytes[word->offset - 1];
    if (before < '0' || before > '9')
        return;
    if (!report(w, word->offset, word->end - word->offset, MX122, entry))
        return;
    const number_info *n = &r->read.number;
    // In "100SPK 5" the 100 goes to the entry before and SPK still gets its 5, so nothing shifts.
    // In "100abc SPK 5" abc is taken as a name, SPK fails as its number, and the code goes on to
    // tell the shift.
    if (!n->attempted || n->converted || n->at_end) {
        note(&w->rep, "the number before it ends at its last digit, so this word is the next "
                      "entry's name; put a blank or a line end before it");
        return;
    }
    // --fix reads on: it stops only at a word that is not a number.
    if (!w->rep.guesses_only)
        w->shift_record = w->current_record;
    note_glued(w, r);
    note(&w->rep, "this word is read as the next entry's name: the entries after it move one "
                  "place");
}
void check_long(wording *w, const word_info *word, const char *entry)
{
    // One byte of TOKEN_SIZE is for the ending NUL, so a word of exactly TOKEN_SIZE - 1 characters
    // is kept whole and gets no finding.
    if (!word->stored || word->length <= TOKEN_SIZE - 1)
        return;
    if (!report(w, word->offset, word->end - word->offset, MX112, entry))
        return;
    line_buf kept = {};
    add_text(&kept, word->text);
    note(&w->rep, "a word of %d characters, kept as %s", word->length, kept.text);
}

// Has to run before the value is looked at: check_glued may set shift_record, and check_missing
// words its last note by it.
static void check_cut(wording *w, const record *r, const char *entry)
{
    check_nul(w, &r->read.words[0], entry);
    check_glued(w, r, entry);
    check_long(w, &r->read.words[0], entry);
}

// What the route did with the value held, for an entry whose own number
// is missing.
static void note_value_held(wording *w, const record *r, bool sent)
{
    line_buf origin = {};
    add_origin(&origin, w, r);
    // Means the register-port route alone here, unlike the chip flag of the header's wording,
    // which takes in the SB16 route.
    bool chip = w->run->route == ROUTE_REGISTER;
    if (sent && chip) {
        // The level comes from the first byte the route wrote for this entry, not from the value
        // held, which the origin text gives beside it.
        note(&w->rep, "level %d is sent, from the value held: %s",
             chip_level((uint8_t)nth_written(r, 0)), origin.text);
        claim_chip(&w->rep, nth_written(r, 0));
    } else if (sent) {
        note(&w->rep, "the value held is sent again: %s", origin.text);
    } else if (w->run->route != ROUTE_DSP) {
        note(&w->rep, "nothing is sent for this entry: the route reads it past");
    } else {
        note(&w->rep, "nothing is sent for this entry");
    }
    card_note(&w->rep);
}

static void check_end(wording *w, const record *r, const char *entry, bool sent)
{
    const number_info *n = &r->read.number;
    // The end is told once for a file: the entries after it fail in the same way and would repeat
    // it. The flag is set before the report, so a refused one counts as told too.
    if (w->end_told)
        return;
    w->end_told = true;
    // With no name read, the finding stands where that read began; with a name but no value, where
    // the number was looked for.
    long offset = read_failed(r) ? read_offset(r) : n->offset;
    if (!report(w, offset, 0, MX108, entry))
        return;
    if (read_failed(r)) {
        // A failed read leaves the name store as it was, so the name of an earlier entry is still
        // there. An empty store means that no name came before.
        if (r->store_after[0][0]) {
            line_buf name = {};
            add_text(&name, r->store_after[0]);
            note(&w->rep, "nothing was read: the route went on with the name %s", name.text);
        } else {
            note(&w->rep, "nothing was read: the route went on with no name, as none had "
                          "been read");
        }
    } else {
        note(&w->rep, "the file ends after the name, with no value");
    }
    note_value_held(w, r, sent);
    for (int i = 0; i < r->print_count; i++) {
        line_buf echo = {};
        add_text(&echo, r->prints[i]);
        note(&w->rep, "MIXLOAD prints \"%s\"", echo.text);
    }
}

static void check_missing(wording *w, const record *r, const char *entry, bool sent)
{
    // The finding has length 0 and sits right after the name, where the value would have been
    // written.
    long at = r->read.words[0].end;
    if (!report(w, at, 0, MX121, entry))
        return;
    needs_guess(&w->rep, "which value is meant needs a guess");
    note_value_held(w, r, sent);
    line_buf next = {};
    // Shows at most TOKEN_SIZE - 1 bytes of the next word, so a very long one cannot swell the
    // note.
    long length = word_length_at(w->s, r->read.number.offset);
    add_escaped(&next, (const char *)w->s->bytes + r->read.number.offset,
                (size_t)(length < TOKEN_SIZE - 1 ? length : TOKEN_SIZE - 1));
    line_buf where = {};
    add_place(&where, w, r->read.number.offset);
    // True when check_glued has just marked this same entry as the start of a shift. Saying
    // "nothing shifts" would then contradict its note.
    if (w->shift_record == w->current_record)
        note(&w->rep, "the next word, %s at %s, is read as the next entry's name", next.text,
             where.text);
    else
        note(&w->rep, "the next word, %s at %s, is read as the next entry's name: nothing "
                      "shifts", next.text, where.text);
}

// The reader takes a sign before the digits and keeps nothing of it when
// no digit follows: a sign alone is read past, and nothing shifts.
static bool lone_sign(const source *s, long at)
{
    // Expects at to lie inside the file. The size test comes before the look at the next byte, so
    // a sign as the last byte counts as alone without a read past the end. In "- 5" the sign is
    // alone, in "-x" it is not.
    unsigned char c = s->bytes[at];
    return (c == '-' || c == '+') && (at + 1 == s->size || is_blank(s->bytes[at + 1]));
}

// Three cases are worded: "-" alone is lost and shifts nothing, "-abc" loses its sign and leaves
// abc as the next name, and "abc" becomes the next name whole.
static void check_not_number(wording *w, const record *r, const char *entry, bool sent)
{
    long at = r->read.number.offset;
    long length = word_length_at(w->s, at);
    bool sign = lone_sign(w->s, at);
    if (!report(w, at, length, MX104, entry))
        return;
    // Only a shift that is shown may stand for the warnings after it. --fix
    // reads no further than a word that is not a number, a sign alone too.
    if (!sign || w->rep.guesses_only)
        w->shift_record = w->current_record;
    needs_guess(&w->rep, "the value is not a number, and the entries after it move one place");
    note_value_held(w, r, sent);
    if (sign) {
        note(&w->rep, "the sign %c is read and lost, as no digit follows it: the next word is "
                      "the next entry's name, and nothing shifts", w->s->bytes[at]);
        return;
    }
    unsigned char c = w->s->bytes[at];
    if (c == '-' || c == '+') {
        line_buf rest = {};
        // Starts one byte on and counts one less, to leave out the lost sign, with the same limit
        // as for a missing value.
        add_escaped(&rest, (const char *)w->s->bytes + at + 1,
                    (size_t)(length - 1 < TOKEN_SIZE - 1 ? length - 1 : TOKEN_SIZE - 1));
        note(&w->rep, "the sign %c is read and lost; %s is read as the next entry's name: the "
                      "entries after it move one place", c, rest.text);
        return;
    }
    note(&w->rep, "this word is read as the next entry's name: the entries after it move "
                  "one place");
}

// The name is checked first, then one value problem at most: the end of the file, a missing value
// or a word that is no number. The caller says whether the route sent anything for the entry, and
// with fold_end set the end is only marked as told, without a finding.
void check_reads(wording *w, const record *r, bool sent, bool fold_end)
{
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    check_cut(w, r, entry.text);
    const number_info *n = &r->read.number;
    if (read_failed(r) || (n->attempted && !n->converted && n->at_end)) {
        if (fold_end)
            w->end_told = true;
        else
            check_end(w, r, entry.text, sent);
        return;
    }
    // A converted number is left to check_value, which judges its range and its wrap.
    if (!n->attempted || n->converted)
        return;
    if (value_missing(w->s, &r->read))
        check_missing(w, r, entry.text, sent);
    else
        check_not_number(w, r, entry.text, sent);
}

// The effect a value's note words, as claims: the value sent, unless it
// is not sent, and the chip's level.
static void claim_effect(wording *w, const record *r, bool sent, int value)
{
    if (sent)
        claim_sent(&w->rep, value);
    // A chip level is claimed whenever a byte was written, whether or not the value counts as
    // sent; a negative result from nth_written means there was no such byte.
    if (w->run->route == ROUTE_REGISTER && nth_written(r, 0) >= 0)
        claim_chip(&w->rep, nth_written(r, 0));
}

// A number that wraps needs a guess: which value was meant?
static void guess_wrap(wording *w, int16_t value)
{
    // For example, 65546 is kept as 10 and 40000 as -25536.
    needs_guess(&w->rep, "it wraps to %d in 16 bits: which value is meant needs a guess", value);
}

void guess_end_mark(wording *w)
{
    needs_guess(&w->rep, "a Ctrl-Z end mark before the last entry");
}

// Words the guesses from the read alone, without a route's record. False tells the caller that the
// entries after this one no longer stand where the file means them, or that a finding was refused
// or this entry lies past the layout.
bool check_entry_guesses(wording *w, const read_info *ri, bool after_layout)
{
    line_buf entry = {};
    add_read_as_entry(&entry, ri);
    check_nul(w, &ri->words[0], entry.text);
    const number_info *n = &ri->number;
    const word_info *name = &ri->words[0];
    long length = name->end - name->offset;
    if (after_layout) {
        if (!report(w, name->offset, length, MX115, entry.text))
            return false;
        const char *never = "a %dth entry: MIXLOAD never reads it, and what is meant needs a "
                            "guess";
        // A blank stands in for the byte before a name at offset 0, so the digit test fails
        // without a read in front of the file.
        unsigned char before = name->offset > 0 ? w->s->bytes[name->offset - 1] : ' ';
        if (before >= '0' && before <= '9') {
            needs_guess(&w->rep, "a number ends at its last digit: this word stands on its "
                                 "own, where MIXLOAD never reads");
            guess_note(&w->rep, never, CHANNEL_COUNT + 1);
        } else {
            needs_guess(&w->rep, never, CHANNEL_COUNT + 1);
        }
        return false;
    }
    // The end mark is tested first, since it is no channel name either and would otherwise get
    // MX105. After both cases the number is still checked.
    if (is_end_mark(name->text)) {
        if (report(w, name->offset, length, MX111, entry.text))
            guess_end_mark(w);
    } else if (channel_kind(name->text) < 0) {
        if (report(w, name->offset, length, MX105, entry.text)) {
            const char *names[CHANNEL_COUNT];
            for (int k = 0; k < CHANNEL_COUNT; k++)
                names[k] = channel_sequence[k].name;
            const char *fix = nearest(name->text, names, CHANNEL_COUNT);
            if (fix)
                fixit(&w->rep, fix);
            needs_guess(&w->rep, "not a channel name: which one is meant needs a guess");
        }
    }
    if (n->attempted && !n->converted && !n->at_end) {
        // A missing value returns true: the next word is the next entry's name, so the entries
        // after it keep their places. A word that is not a number returns false, as they move.
        if (value_missing(w->s, ri)) {
            if (report(w, ri->words[0].end, 0, MX121, entry.text))
                needs_guess(&w->rep, "which value is meant needs a guess");
            return true;
        }
        if (report(w, n->offset, word_length_at(w->s, n->offset), MX104, entry.text))
            needs_guess(&w->rep, "the value is not a number, and the entries after it move "
                                 "one place");
        return false;
    }
    if (n->converted && wraps(w->s, n) &&
        report(w, n->offset, n->end - n->offset, MX114, entry.text))
        guess_wrap(w, n->value);
    return true;
}

// With high 255 and clamps set, 300 is told as MX103 and sent as 255, while 65546 is told as MX114
// and sent as 10. A value inside the range that did not wrap gets no finding.
void check_value(wording *w, const record *r, int high, const char *what, bool clamps)
{
    const number_info *n = &r->read.number;
    if (!n->converted)
        return;
    int16_t value = r->value_after;
    long written = written_number(w->s, n);
    // Without clamps only a wrapped number goes on from here, whether its kept value is in range
    // or not.
    if (!clamps && written == value)
        return;                 // a master out of range is told as not sent
    bool in_range = value >= 0 && value <= high;
    if (written == value && in_range)
        return;
    int sent = clamp_value(value, (int16_t)high);
    line_buf effect = {};
    // CODE_COUNT stands for no code to name. MX110 is named only when the value is neither clamped
    // nor in range, which is when the effect says "not sent" and carries the CODE_HERE mark.
    code_id named = clamps || in_range ? CODE_COUNT : MX110;
    // SPK on the chip: checked as any channel level, but nothing is written.
    bool unwritten = w->run->route == ROUTE_REGISTER && nth_written(r, 0) < 0;
    // Tested before the other two, because such a value would otherwise be worded as sent although
    // the chip got no byte for it.
    if (unwritten)
        add(&effect, "the chip has no SPK level and gets nothing for it; a card without the "
                     "chip gets %d", sent);
    else if (named == CODE_COUNT)
        add(&effect, "sent as %d", sent);
    else
        add(&effect, "not sent " CODE_HERE);
    if (w->run->route == ROUTE_REGISTER && nth_written(r, 0) >= 0)
        add(&effect, ", level %d", chip_level((uint8_t)nth_written(r, 0)));
    if (w->run->route == ROUTE_SB16 && nth_written(r, 0) >= 0) {
        add(&effect, ", ");
        add_sb16_level(&effect, r);
    }
    line_buf entry = {};
    add_entry_as_read(&entry, r);
    // The wrap goes before the range, so a number gets one finding: 40000 is told as MX114 for
    // wrapping to -25536, and not also as below 0.
    if (written != value) {
        if (!report(w, n->offset, n->end - n->offset, MX114, entry.text))
            return;
        guess_wrap(w, value);
        claim_effect(w, r, named == CODE_COUNT && !unwritten, sent);
        note_naming(&w->rep, named, "%.*s wraps to %d: the reader keeps 16 bits; %s",
                    (int)(n->end - n->offset), (const char *)w->s->bytes + n->offset, value,
                    effect.text);
        return;
    }
    if (!report(w, n->offset, n->end - n->offset, MX103, entry.text))
        return;
    // Nothing is claimed as sent when a code is named or the chip got no byte, though sent still
    // holds the clamped number.
    claim_effect(w, r, named == CODE_COUNT && !unwritten, sent);
    // What is not above high must be below 0 here: a number in range that did not wrap has
    // returned already.
    if (value > high)
        note_naming(&w->rep, named, "%d is above %d, the top of %s: %s", value, high, what,
                    effect.text);
    else
        note_naming(&w->rep, named, "%d is below 0: %s", value, effect.text);
}
