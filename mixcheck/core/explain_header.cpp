// The wording of the header entry: the walk or mode it chose, and its
// traps.

#include "mixcheck/core/explain.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

// Gives the bytes the word takes in the file, so a finding covers it whole: a word from 3 to 9
// gives 6. A word that is not stored gives 0, and its finding marks only a place.
static long word_length(const word_info *word)
{
    return word->stored ? word->end - word->offset : 0;
}

// Why the first word is not "stereo", when the file itself tells.
static void note_first_word(wording *w, const word_info *word)
{
    // One cause at most is told. The byte-order mark counts only when the word starts at offset 0,
    // since a word after leading blanks does not hold it.
    unsigned char first = (unsigned char)word->text[0];
    if (w->facts->bom && word->offset == 0)
        note_naming(&w->rep, MX117, "the word begins with a UTF-8 byte-order mark " CODE_HERE
                    ": save the file as plain text");
    else if (w->facts->utf16)
        note_naming(&w->rep, MX118, "the file is UTF-16 text " CODE_HERE ": save it as plain text");
    else if (first == ';' || first == '#')
        note_comment_word(&w->rep);
}

// The entry a header finding names: for --fix, the word itself as the
// file writes it, which is what cannot be mended.
static const char *header_entry(wording *w, const word_info *word, const char *entry,
                                line_buf *b)
{
    // Outside guesses_only b stays unused and the caller's entry comes back. Otherwise the result
    // points at b's text, so b has to outlive its use; that is why each caller keeps its own
    // buffer beside the call.
    if (!w->rep.guesses_only)
        return entry;
    add_escaped(b, (const char *)w->s->bytes + word->offset, (size_t)(word->end - word->offset));
    return b->text;
}

// Called once the first word is known not to compare as "stereo". Chip is true for the SB16 route
// as well as the register-port one, so the two are told apart again inside.
static void check_first_word(wording *w, const record *r, const char *entry, bool chip)
{
    const word_info *word = &r->read.words[0];
    line_buf own = {};
    if (!report(w, word->offset, word_length(word), MX101, header_entry(w, word, entry, &own)))
        return;
    static const char *const STEREO[] = { HEADER_STEREO };
    // An unstored word has no text to compare, so no fix is looked up for it.
    const char *fix = word->stored ? nearest(word->text, STEREO, 1) : nullptr;
    if (fix)
        fixit(&w->rep, fix);
    // An empty file is told as such: no word stands to be mended.
    if (word->stored)
        needs_guess(&w->rep, "which word is meant needs a guess");
    note_first_word(w, word);
    if (chip) {
        note(&w->rep, w->run->route == ROUTE_SB16 ? "the SB16's mixer gets nothing written"
                                                  : "a card with the register-port chip "
                                                    "gets nothing written");
        // With one entry left this reads "the 1 entry after the header is never read", with three
        // "the 3 entries after the header are never read".
        if (w->run->unread_count)
            note(&w->rep, "the %d %s after the header %s never read", w->run->unread_count,
                 w->run->unread_count == 1 ? "entry" : "entries",
                 w->run->unread_count == 1 ? "is" : "are");
    } else {
        note(&w->rep, "a DSP card gets no reset and no channel level, and the next two "
                      "entries become its left and right master");
    }
}

// Has two callers in explain_header: one for a right first word with a second that is neither "on"
// nor "off", one for guesses_only, where the first word is wrong too.
static void check_second_word(wording *w, const record *r, const char *entry, bool chip)
{
    const word_info *word = &r->read.words[1];
    line_buf own = {};
    if (!report(w, word->offset, word_length(word), MX102, header_entry(w, word, entry, &own)))
        return;
    static const char *const MODES[] = { HEADER_ON, HEADER_OFF };
    const char *fix = nearest(word->text, MODES, 2);
    if (fix)
        fixit(&w->rep, fix);
    // A second word the file lacks asks for no guess here: explain_header has already taken up the
    // early end as MX108.
    if (word->stored)
        needs_guess(&w->rep, "whether stereo or mono is meant needs a guess");
    // The SB16 route has to be tested before chip, which is true for it as well.
    note(&w->rep, w->run->route == ROUTE_SB16 ? "MIXLOAD /16 runs the mono walk, as with \"off\""
                  : chip ? "the register-port chip runs the mono walk, as with \"off\""
                         : "a DSP card is set to mono, and its reset line is only lowered, "
                           "not pulsed");
}

void explain_header(wording *w, const record *r)
{
    const read_info *ri = &r->read;
    line_buf entry = {};
    // An empty file is shown as "(end of file)", a file with one word as "stereo (end of file)".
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
    // On the chip routes "off" and a misspelt mode both show as the mono walk; off then only
    // decides whether check_second_word is called. On a DSP card it also picks between the reset
    // pulse and the lowered line.
    bool off = names_match(r->store_after[1], HEADER_OFF);
    // MIXLOAD /16 reads the file by the register-port route's walks.
    bool chip = w->run->route != ROUTE_DSP;

    line_buf info = {};
    // The labels that end in a blank lead into what add_bytes appends.
    if (!stereo)
        add(&info, chip ? "first word is not \"stereo\": nothing written"
                        : "first word is not \"stereo\": no reset and no channel section");
    else if (w->run->route == ROUTE_SB16)
        add(&info, on ? "stereo walk" : "mono walk");
    else if (chip)
        add(&info, on ? "stereo walk, mode byte " : "mono walk, mode byte ");
    else
        add(&info, on ? "stereo, reset pulse " : off ? "mono, reset pulse "
                                                    : "mono, reset line lowered ");
    add_bytes(&info, r);
    info_line(w, ri->words[0].offset, entry.text, info.text, -1);

    for (int i = 0; i < ri->word_count; i++) {
        line_buf own = {};
        check_nul(w, &ri->words[i], header_entry(w, &ri->words[i], entry.text, &own));
        check_long(w, &ri->words[i], entry.text);
    }
    if (read_failed(r) || !ri->words[1].stored) {
        // Set before the report and whatever it returns, so that check_end does not tell the same
        // end again for a later entry.
        w->end_told = true;
        long offset = read_failed(r) ? ri->words[0].offset : ri->words[1].offset;
        if (report(w, offset, 0, MX108, entry.text))
            note(&w->rep, read_failed(r) ? "the file is empty: both header words stay empty"
                                         : "the file ends after the first header word");
    }
    // A wrong first word keeps the second from being judged here; only guesses_only looks at both.
    if (!stereo)
        check_first_word(w, r, entry.text, chip);
    else if (!on && !off)
        check_second_word(w, r, entry.text, chip);
    // --fix mends no header word by a guess, whether the route reads the
    // second one or not.
    if (!stereo && w->rep.guesses_only && ri->words[1].stored &&
        !names_match(ri->words[1].text, HEADER_ON) && !names_match(ri->words[1].text, HEADER_OFF))
        check_second_word(w, r, entry.text, chip);
}
