// mixcheck.soundness: a file mixcheck calls clean on a route must give the
// card what the file says. For a corpus of mix files (both examples with
// the single changes users make, files of the project's generator, the
// checker's own fixtures, traps and --fix inputs, and random well-formed
// files) each in a folder of its own under its own name, it runs
//   mixcheck --format json --route register|dsp|both|sb16 --levels --verbose NAME
// in that folder and build/mixload NAME there on each card the route
// names (for sb16, build/mixload /16 NAME on the sb16 card), with --format
// json; NAME is the name the file is saved under, or,
// for a file saved as setup.mix, "setup", and then the document must name
// setup.mix as the file checked. Status 0 must mean that the file's words
// form the route's layout and that the traces equal those of the canonical
// file made from the words (judge.h); and in every document, clean or not,
// the --levels tables, the reads and the findings' claims must agree with
// what the decoder reads from the trace of the file's own bytes (for the
// SB16 mixer route, its --levels table: the last byte of each register
// written). Prints
// its figures; fails on any
// disagreement, with the file and what differed, and when a route has too
// few clean files to prove anything.
//
//   soundness_test --mixcheck=PATH --mixload=PATH --examples=DIR
//                  [--files=DIR]... [--random=N] [--generated=N] [--jobs=N]

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

#include "support/generate.h"
#include "support/xorshift.h"
#include "judge.h"

// Builds a corpus in memory, runs both programs on each entry in child processes, and compares
// what they print and trace. Edits work on a draft of separate lines, which render turns into
// bytes; main then gives nameless entries a name and puts the corpus in a vector that stays
// unchanged while worker threads run. Each worker draws the next index from an atomic counter,
// passes that entry to check_one with a folder named by the index, and stores the result in the
// slot of the same index, so no lock is needed. After the join main adds up the slots, prints the
// figures, applies the minimum counts and removes the folders no longer wanted.
extern char **environ;

namespace {

// Below these the test proves nothing: too few clean files on a route, or
// claims and table rows no longer found (the JSON no longer gives them).
const int MIN_CLEAN = 20;
// These three are compared with sums over the whole corpus, while MIN_CLEAN is applied to each
// route by itself. A smaller --random or --generated count lowers the sums and can fail the test
// without a disagreement.
const long MIN_CLAIMS = 200;
const long MIN_LINE_LEVELS = 1000;
const long MIN_ROWS = 5000;
// A fixed seed gives the random drafts and the generated files the same start on each run.
// Generated file i uses SEED + i, so it does not depend on how many random files came before it.
const uint32_t SEED = 20240611;
const int PROBLEMS_SHOWN = 40;        // files whose disagreements are printed

// ---------------------------------------------------------------- files

struct corpus_file {
    std::string label;          // where it came from
    std::string name;           // the name it is saved under
    std::string bytes;
    std::string typed;          // the name both programs are given; empty: name
};

// A mix file as lines, before it is written out.
struct draft {
    // Without their line ends, which render adds. lines[0] is taken to be the stereo header and
    // lines[1] the first entry; several edits rely on these positions instead of looking up a
    // name.
    std::vector<std::string> lines;
    // Any separator will do, not just a line end: " " puts the whole file on one line, and "\n\n
    // " adds a blank line and an indent between entries.
    std::string line_end = "\n";
    bool final_end = true;
    std::string prefix;         // before the first line (a byte-order mark)
    std::string suffix;         // after the last line end (a Ctrl-Z)
    std::string name;           // empty: the corpus's own numbered name
    std::string typed;          // empty: name
    // Set by line_of and not cleared again, and copied along with the draft. A base that is
    // already broken therefore yields no variants at all.
    bool broken = false;        // a change found no line to make it on
};

// The separator goes between lines, and after the last one only when final_end is set. With
// final_end false the suffix follows the last value directly: lines "A 1" and "B 2" with suffix
// "\x1a" end in "B 2\x1a".
std::string render(const draft &d)
{
    std::string text = d.prefix;
    for (size_t i = 0; i < d.lines.size(); i++) {
        text += d.lines[i];
        if (i + 1 < d.lines.size() || d.final_end)
            text += d.line_end;
    }
    return text + d.suffix;
}

// Splits at '\n' only and opens in binary mode, so a carriage return in the input would stay at
// the end of its line. An unreadable file ends the whole test with status 2, since the examples
// are the base of the corpus.
std::vector<std::string> read_lines(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "soundness: cannot read %s\n", path.c_str());
        exit(2);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Uses the judge's own word splitting, so that an edit finds a name by the same rule the judge
// reads it by. A blank line gives an empty string.
std::string first_word(const std::string &line)
{
    std::vector<judge::word> w = judge::split_words(line);
    return w.empty() ? "" : w[0].text;
}

// The line whose first word is name in any letter case; -1, with the
// draft marked broken, when there is none.
int line_of(draft *d, const std::string &name)
{
    // The first match wins. With a name present twice, the edits below change the earlier line and
    // leave the later one alone.
    for (size_t i = 0; i < d->lines.size(); i++)
        if (judge::same_name(first_word(d->lines[i]), name.c_str()))
            return (int)i;
    d->broken = true;
    return -1;
}

void set_line(draft *d, const std::string &name, const std::string &text)
{
    int i = line_of(d, name);
    if (i >= 0)
        d->lines[(size_t)i] = text;
}

void set_value(draft *d, const std::string &name, const std::string &value)
{
    int i = line_of(d, name);
    // Rebuilds the line as name, one space, value. The name keeps its letter case, but the
    // original gap and anything after the value are lost.
    if (i >= 0)
        d->lines[(size_t)i] = first_word(d->lines[(size_t)i]) + " " + value;
}

// Replaces just the name, so that the gap and the value stay as they were. The length of name can
// stand for the length of the word found, because the two differ at most in letter case.
void rename_entry(draft *d, const std::string &name, const std::string &to)
{
    int i = line_of(d, name);
    if (i < 0)
        return;
    std::string &line = d->lines[(size_t)i];
    size_t at = line.find(first_word(line));
    line.replace(at, name.size(), to);
}

void erase_line(draft *d, const std::string &name)
{
    int i = line_of(d, name);
    if (i >= 0)
        d->lines.erase(d->lines.begin() + i);
}

void set_header(draft *d, const std::string &header)
{
    // No lookup, so this cannot mark the draft broken; it needs at least one line in the draft.
    d->lines[0] = header;
}

// Returns the second word as text, not as a number, so that edits can glue characters to it. For a
// missing line it returns an empty string and marks the draft broken, which makes add drop the
// variant built from it.
std::string value_of(draft *d, const std::string &name)
{
    int i = line_of(d, name);
    if (i < 0)
        return "";
    std::vector<judge::word> w = judge::split_words(d->lines[(size_t)i]);
    return w.size() > 1 ? w[1].text : "";
}

// The example in the layout for a card without the chip: CH12 before
// MASTERL.
draft dsp_form(const draft &chip, const std::string &ch12)
{
    // Works on a copy and leaves chip as it was. If MASTERL is missing, the copy comes back
    // unchanged but marked broken.
    draft d = chip;
    int at = line_of(&d, "MASTERL");
    if (at >= 0)
        d.lines.insert(d.lines.begin() + at, "CH12 " + ch12);
    return d;
}

struct variant {
    std::string label;
    draft d;
};

// The single changes users make to a file, each class a few times over.
std::vector<variant> variants_of(const draft &base, bool mono, bool dsp)
{
    std::vector<variant> out;
    // Drops a draft whose change found no line to work on. Otherwise an unchanged file would enter
    // the corpus under a label that promises a change; this matters for random mono drafts with
    // one entry fewer.
    auto add = [&](const std::string &label, const draft &d) {
        if (!d.broken)
            out.push_back({ label, d });
    };
    // Each change starts from a fresh copy of base, so changes never add up from one variant to
    // the next.
    auto edit = [&](const std::string &label, auto change) {
        draft d = base;
        change(&d);
        add(label, d);
    };
    std::string mode = mono ? "off" : "on";
    // This must stay the first entry: main takes vs[0] as the unchanged draft for about half of
    // the random files. It is missing only when base itself is broken.
    add("as it is", base);
    // The header.
    edit("header sterio", [&](draft *d) { set_header(d, "sterio " + mode); });
    edit("header stero", [&](draft *d) { set_header(d, "stero " + mode); });
    // A letter too few for mono, one too many for stereo: "of" or "onn".
    edit("header onn", [&](draft *d) { set_header(d, "stereo " + std::string(mono ? "of" : "onn")); });
    edit("header mono", [&](draft *d) { set_header(d, "stereo mono"); });
    edit("header in capitals", [&](draft *d) { set_header(d, "STEREO " + std::string(mono ? "OFF" : "ON")); });
    edit("header Stereo", [&](draft *d) { set_header(d, "Stereo " + std::string(mono ? "Off" : "On")); });
    edit("header switched", [&](draft *d) { set_header(d, "stereo " + std::string(mono ? "on" : "off")); });
    // A misspelt name.
    edit("name FLM", [&](draft *d) { rename_entry(d, "FML", "FLM"); });
    edit("name FRM", [&](draft *d) { rename_entry(d, "FMR", "FRM"); });
    edit("name DAC", [&](draft *d) { rename_entry(d, "DACL", "DAC"); });
    edit("name MASTRL", [&](draft *d) { rename_entry(d, "MASTERL", "MASTRL"); });
    edit("name AUXRR", [&](draft *d) { rename_entry(d, "AUXR", "AUXRR"); });
    edit("name fml", [&](draft *d) { rename_entry(d, "FML", "fml"); });
    edit("name CdRomL", [&](draft *d) { rename_entry(d, "CDROML", "CdRomL"); });
    // A number beyond 16 bits.
    edit("wrap FML 65536", [&](draft *d) { set_value(d, "FML", "65536"); });
    // Modulo 65536 this is 18, an ordinary looking level, where 65536 itself gives 0. The next
    // one, -65523, gives 13 in the same way.
    edit("wrap FML 65554", [&](draft *d) { set_value(d, "FML", "65554"); });
    edit("wrap FML -65523", [&](draft *d) { set_value(d, "FML", "-65523"); });
    // Fits 16 bits unsigned but not signed, where it reads as 40000 - 65536 = -25536.
    edit("wrap FML 40000", [&](draft *d) { set_value(d, "FML", "40000"); });
    // 65736 - 65536 = 200 and, for MASTERR below, 65716 - 65536 = 180. The 65792 after it leaves
    // 256, which is still one more than a byte holds.
    edit("wrap MASTERL 65736", [&](draft *d) { set_value(d, "MASTERL", "65736"); });
    edit("wrap MASTERR 65716", [&](draft *d) { set_value(d, "MASTERR", "65716"); });
    edit("wrap MASTERR 65792", [&](draft *d) { set_value(d, "MASTERR", "65792"); });
    // 100000 - 65536 = 34464, which is above 32767 and so is -31072 as a signed 16-bit number.
    edit("wrap MASTERL 100000", [&](draft *d) { set_value(d, "MASTERL", "100000"); });
    edit("wrap CDROMR 65550", [&](draft *d) { set_value(d, "CDROMR", "65550"); });
    edit("wrap SPK 65536", [&](draft *d) { set_value(d, "SPK", "65536"); });
    // Values out of range, and written oddly.
    edit("clamp FML 30", [&](draft *d) { set_value(d, "FML", "30"); });
    edit("clamp MASTERL 300", [&](draft *d) { set_value(d, "MASTERL", "300"); });
    edit("clamp MASTERR -5", [&](draft *d) { set_value(d, "MASTERR", "-5"); });
    edit("clamp SPK 100", [&](draft *d) { set_value(d, "SPK", "100"); });
    edit("clamp SPK -1", [&](draft *d) { set_value(d, "SPK", "-1"); });
    edit("value SPK 20", [&](draft *d) { set_value(d, "SPK", "20"); });
    edit("value sign alone", [&](draft *d) { set_value(d, "FML", "-"); });
    // The number in the label is just a name. The edit takes whatever value the line holds, so in
    // a random file the same label can stand for "7x". The edits below that build on value_of work
    // likewise.
    edit("value 18x", [&](draft *d) { set_value(d, "FMR", value_of(d, "FMR") + "x"); });
    edit("value +18", [&](draft *d) { set_value(d, "FMR", "+" + value_of(d, "FMR")); });
    edit("value 018", [&](draft *d) { set_value(d, "DACL", "0" + value_of(d, "DACL")); });
    edit("value x", [&](draft *d) { set_value(d, "MICL", "x"); });
    edit("value loud for MASTERL", [&](draft *d) { set_value(d, "MASTERL", "loud"); });
    edit("value loud for MASTERR", [&](draft *d) { set_value(d, "MASTERR", "loud"); });
    // One line more.
    edit("extra MASTERL 100", [&](draft *d) { d->lines.push_back("MASTERL 100"); });
    edit("extra BASS 10 at the end", [&](draft *d) { d->lines.push_back("BASS 10"); });
    // Goes in after the header and the first entry, so that the entries behind it all move down by
    // one place.
    edit("extra BASS 10 inside", [&](draft *d) { d->lines.insert(d->lines.begin() + 2, "BASS 10"); });
    edit("extra DACL twice", [&](draft *d) {
        // The copy goes in before the line it was made from. Passing insert a reference to an
        // element of the same vector is allowed; the library keeps the value intact while it moves
        // the elements.
        int i = line_of(d, "DACL");
        if (i >= 0)
            d->lines.insert(d->lines.begin() + i, d->lines[(size_t)i]);
    });
    // A value left out.
    edit("missing value FMR", [&](draft *d) { set_line(d, "FMR", "FMR"); });
    edit("missing value SPK", [&](draft *d) { set_line(d, "SPK", "SPK"); });
    edit("missing value MASTERR", [&](draft *d) { set_line(d, "MASTERR", "MASTERR"); });
    edit("missing line MICR", [&](draft *d) { erase_line(d, "MICR"); });
    edit("missing line MASTERR", [&](draft *d) { erase_line(d, "MASTERR"); });
    edit("missing line MASTERR, no final line end", [&](draft *d) {
        // With MASTERR as the last line, the file then ends right after the value of the entry
        // before it, with no line end or other byte behind.
        erase_line(d, "MASTERR");
        d->final_end = false;
    });
    // Comments.
    edit("comment first", [&](draft *d) { d->lines.insert(d->lines.begin(), "; my levels"); });
    edit("comment last", [&](draft *d) { d->lines.push_back("; my levels"); });
    edit("comment after MASTERR", [&](draft *d) { d->lines.back() += " ; x"; });
    edit("comment # first", [&](draft *d) { d->lines.insert(d->lines.begin(), "# levels"); });
    // By position: lines[1] is the first entry, whatever its name. The comment after MASTERR
    // likewise goes on the last line, whichever that is.
    edit("comment after FML", [&](draft *d) { d->lines[1] += " ; loud"; });
    // A byte-order mark, UTF-16.
    edit("UTF-8 BOM", [&](draft *d) { d->prefix = "\xEF\xBB\xBF"; });
    {
        // Built by hand, since the encoding applies to the finished text with its line ends. Each
        // byte is followed by a zero byte after the mark FF FE, so "s" becomes 73 00. The result
        // is stored as one single line with final_end off, so that render adds no one-byte line
        // end to it.
        draft d = base;
        std::string text = render(d), wide = "\xFF\xFE";
        for (char c : text) {
            wide += c;
            wide += '\0';
        }
        d.lines = { wide };
        d.final_end = false;
        add("UTF-16", d);
    }
    // Names DOS would not open, and names it would.
    const char *const NAMES[] = { "SOUND.CFG", "SETUP",    "GAME.MIXER", "setup.txt",
                                  "A.MIXER",   "MIX",      "setup.mix",  "Setup.Mix",
                                  "a.mixer",   "x.mix.txt", "SETUP.MIX.BAK", ".MIX" };
    for (const char *name : NAMES)
        edit(std::string("saved as ") + name, [&](draft *d) { d->name = name; });
    // Typed without the ".mix" the name rule adds: both programs take the
    // same file, and mixcheck's first line names it.
    edit("saved as setup.mix, typed setup", [&](draft *d) {
        // The file name and the typed name differ only in this variant; check_one passes typed to
        // the programs but expects the path in the document to be name.
        d->name = "setup.mix";
        d->typed = "setup";
    });
    // 123 letters and the four characters of ".MIX" make 127; the next variant has one letter
    // more, for 128. The pair lies on the two sides of a length limit.
    edit("saved under a 127-character name", [&](draft *d) { d->name = std::string(123, 'A') + ".MIX"; });
    edit("saved under a 128-character name", [&](draft *d) { d->name = std::string(124, 'A') + ".MIX"; });
    // Right values a mono file asks for.
    if (mono) {
        edit("mono FMR 5", [&](draft *d) { set_value(d, "FMR", "5"); });
        edit("mono FRM", [&](draft *d) { rename_entry(d, "FMR", "FRM"); });
        edit("mono MASTERR 90", [&](draft *d) { set_value(d, "MASTERR", "90"); });
        edit("mono DACR 19, the same level", [&](draft *d) { set_value(d, "DACR", "19"); });
        edit("mono MICR 5", [&](draft *d) { set_value(d, "MICR", "5"); });
        edit("mono CDROMR 15", [&](draft *d) { set_value(d, "CDROMR", "15"); });
        edit("mono AUXR 11, the same level", [&](draft *d) { set_value(d, "AUXR", "11"); });
        edit("mono MASTERR 170, the same level", [&](draft *d) { set_value(d, "MASTERR", "170"); });
        edit("mono SPK 24", [&](draft *d) { set_value(d, "SPK", "24"); });
        edit("mono AUXR named AUXL", [&](draft *d) { rename_entry(d, "AUXR", "AUXL"); });
    }
    // Two lines swapped.
    auto swap_lines = [&](const std::string &a, const std::string &b) {
        edit("swap " + a + " " + b, [&](draft *d) {
            // Both lines are looked up before anything moves, and if either is missing the draft
            // is marked broken and dropped. The lines move whole, each name with its value.
            int i = line_of(d, a), j = line_of(d, b);
            if (i >= 0 && j >= 0)
                std::swap(d->lines[(size_t)i], d->lines[(size_t)j]);
        });
    };
    swap_lines("FML", "FMR");
    swap_lines("MASTERL", "MASTERR");
    swap_lines("DACL", "MICL");
    swap_lines("CDROMR", "AUXR");
    // A unit glued on, or after.
    edit("glued 18dB", [&](draft *d) { set_value(d, "FML", value_of(d, "FML") + "dB"); });
    edit("glued 200dB", [&](draft *d) { set_value(d, "MASTERL", value_of(d, "MASTERL") + "dB"); });
    edit("unit dB", [&](draft *d) { set_value(d, "FML", value_of(d, "FML") + " dB"); });
    edit("glued 24%", [&](draft *d) { set_value(d, "CDROML", "24%"); });
    edit("glued to the next name", [&](draft *d) {
        int i = line_of(d, "FML");
        if (i >= 0 && i + 1 < (int)d->lines.size()) {
            // "FML 18" and "FMR 18" become "FML 18FMR 18": the number and the next name run
            // together into one word. The second line has to go afterwards, or its entry would
            // appear twice.
            d->lines[(size_t)i] += d->lines[(size_t)i + 1];
            d->lines.erase(d->lines.begin() + i + 1);
        }
    });
    // Line ends and blanks.
    edit("CR LF", [&](draft *d) { d->line_end = "\r\n"; });
    edit("CR", [&](draft *d) { d->line_end = "\r"; });
    edit("no final line end", [&](draft *d) { d->final_end = false; });
    edit("CR LF, no final line end", [&](draft *d) {
        d->line_end = "\r\n";
        d->final_end = false;
    });
    edit("tabs", [&](draft *d) {
        // Changes the blanks inside lines only; the separator between lines stays as it was.
        for (std::string &l : d->lines)
            std::replace(l.begin(), l.end(), ' ', '\t');
    });
    // With final_end still set, the file also ends in a blank, so the last value is still closed
    // by white space.
    edit("one line", [&](draft *d) { d->line_end = " "; });
    edit("blank lines", [&](draft *d) { d->line_end = "\n\n  "; });
    edit("leading blanks", [&](draft *d) { d->prefix = "\n \t"; });
    edit("form feed", [&](draft *d) { d->line_end = "\f\v"; });
    // Ctrl-Z.
    edit("final Ctrl-Z", [&](draft *d) { d->suffix = "\x1a"; });
    edit("final Ctrl-Z, CR LF", [&](draft *d) {
        d->line_end = "\r\n";
        d->suffix = "\x1a";
    });
    edit("Ctrl-Z glued to the value", [&](draft *d) {
        // Without this the last line end would stand between the value and the Ctrl-Z, as in the
        // "final Ctrl-Z" variant above.
        d->final_end = false;
        d->suffix = "\x1a";
    });
    edit("Ctrl-Z twice", [&](draft *d) { d->suffix = "\x1a\x1a"; });
    edit("Ctrl-Z, then a line end", [&](draft *d) { d->suffix = "\x1a\n"; });
    edit("Ctrl-Z inside", [&](draft *d) { d->lines.insert(d->lines.begin() + 5, "\x1a"); });
    // The explicit length 5 is needed: a std::string made from the literal alone would stop at the
    // NUL and hold just "DA". The same holds for "MICR\0" below.
    edit("NUL in a name", [&](draft *d) { rename_entry(d, "DACR", std::string("DA\0CR", 5)); });
    edit("NUL after a name", [&](draft *d) { rename_entry(d, "MICR", std::string("MICR\0", 5)); });
    edit("NUL after stereo", [&](draft *d) {
        // Puts the NUL directly after the first word. The position is counted from the start of
        // the line, which holds because the header of a draft begins with its word.
        d->lines[0].insert(first_word(d->lines[0]).size(), 1, '\0');
    });
    // The layout for a card without the chip.
    if (dsp) {
        edit("CH12 30", [&](draft *d) { set_value(d, "CH12", "30"); });
        edit("ch12", [&](draft *d) { rename_entry(d, "CH12", "ch12"); });
        edit("CHAN12", [&](draft *d) { rename_entry(d, "CH12", "CHAN12"); });
        edit("CH12 with no value", [&](draft *d) { set_line(d, "CH12", "CH12"); });
        edit("CH12 0", [&](draft *d) { set_value(d, "CH12", "0"); });
        edit("MASTERR 256", [&](draft *d) { set_value(d, "MASTERR", "256"); });
        edit("no CH12", [&](draft *d) { erase_line(d, "CH12"); });
        edit("no masters", [&](draft *d) {
            erase_line(d, "MASTERL");
            erase_line(d, "MASTERR");
        });
        edit("no masters, no final line end", [&](draft *d) {
            erase_line(d, "MASTERL");
            erase_line(d, "MASTERR");
            d->final_end = false;
        });
        edit("no MASTERR, no final line end", [&](draft *d) {
            erase_line(d, "MASTERR");
            d->final_end = false;
        });
    } else {
        // dsp_form marks its own copy broken when MASTERL is missing; assigning that copy back
        // carries the mark to the draft that add tests.
        edit("CH12 inserted", [&](draft *d) { *d = dsp_form(*d, "16"); });
    }
    return out;
}

std::string random_case(xorshift &r, std::string word)
{
    // Of the four outcomes, 0 and 3 leave the word alone, 1 flips each letter, and 2 flips each
    // with an even chance. So half of the words keep the spelling passed in.
    int how = r.below(4);
    for (char &c : word) {
        bool flip = how == 1 || (how == 2 && r.one_in(2));
        if (flip && c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        else if (flip && c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    return word;
}

std::string random_gap(xorshift &r)
{
    // The repeated " " is a weight: three picks in six give a single blank.
    const char *const GAPS[] = { " ", " ", " ", "\t", "  ", " \t " };
    return GAPS[r.below(6)];
}

// A value in range, often at an edge.
long random_value(xorshift &r, long top)
{
    // One pick in six gives 0 and one gives top; the other four draw from 0 to top, both included,
    // so an edge can come up there too.
    switch (r.below(6)) {
    case 0: return 0;
    case 1: return top;
    default: return r.below((int)top + 1);
    }
}

// A value the chip scales to the same level as v.
long same_level(xorshift &r, long v, bool master)
{
    // Draws until a value falls on the same level, at most 20 times. If none does it returns v
    // itself, which meets the condition trivially, so callers can rely on equal levels but not on
    // a different number.
    for (int tries = 0; tries < 20; tries++) {
        long w = random_value(r, master ? judge::MASTER_TOP : judge::CHANNEL_TOP);
        if ((master ? judge::master_level(w) == judge::master_level(v)
                    : judge::channel_level(w) == judge::channel_level(v)))
            return w;
    }
    return v;
}

// A random file in one of the layouts, its words written as users do;
// kind: 0 stereo, 1 mono, 2 mono with 12 entries, 3 and 4 the DSP layout.
draft random_draft(xorshift &r, int kind, bool *mono, bool *dsp)
{
    *mono = kind == 1 || kind == 2 || kind == 4;
    *dsp = kind >= 3;
    draft d;
    d.lines.push_back(random_case(r, "stereo") + random_gap(r) +
                      random_case(r, *mono ? "off" : "on"));
    const char *const *names = *dsp ? judge::DSP_NAMES : judge::CHIP_NAMES;
    // Kind 2 stops one entry short of the chip layout. The edits that look for the missing name
    // then mark their draft broken, and variants_of leaves them out.
    int count = *dsp ? judge::DSP_ENTRIES : kind == 2 ? judge::CHIP_ENTRIES - 1 : judge::CHIP_ENTRIES;
    std::vector<long> values;
    for (int k = 0; k < count; k++) {
        bool master = strncmp(names[k], "MASTER", 6) == 0;
        long v = random_value(r, master ? judge::MASTER_TOP : judge::CHANNEL_TOP);
        // The indexes of the right-hand entries in the chip layout, each directly behind its left
        // partner. None of them is 0, so values.back() below is never taken from an empty vector.
        // In the DSP layout no entry counts as right.
        bool right = !*dsp && (k == 1 || k == 3 || k == 5 || k == 8 || k == 10 || k == 12);
        // In a mono file about four right values in five are redrawn to the level of the left one.
        // The rest keep their own random value, so that files with differing sides occur as well.
        if (*mono && right && !r.one_in(5))
            v = same_level(r, values.back(), master);
        values.push_back(v);
        std::string number = std::to_string(v);
        // Spellings that leave the number as it is: a plus sign or a leading zero, never both,
        // since the second is tried only when the first did not happen.
        if (r.one_in(30))
            number = "+" + number;
        else if (r.one_in(30))
            number = "0" + number;
        d.lines.push_back(random_case(r, names[k]) + random_gap(r) + number);
    }
    // Repeats are weights again: of eight picks, three give "\n", two give "\r\n", and "\r", a
    // blank and an empty line in between get one each.
    const char *const ENDS[] = { "\n", "\n", "\n", "\r\n", "\r\n", "\r", " ", "\n\n" };
    d.line_end = ENDS[r.below(8)];
    d.final_end = !r.one_in(6);
    if (r.one_in(8))
        d.suffix = "\x1a";
    if (r.one_in(10))
        d.prefix = r.one_in(2) ? " " : "\n";
    return d;
}

// A folder that cannot be opened ends the test instead of adding nothing, so a wrong --files path
// is noticed.
void add_dir(std::vector<corpus_file> *corpus, const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d) {
        fprintf(stderr, "soundness: cannot open the folder %s\n", dir.c_str());
        exit(2);
    }
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        // Only the comparison is in lower case. The file keeps the name it has in the folder, and
        // is later saved under it.
        std::string l = judge::lower(n);
        if (judge::ends_with(l, ".mix"))
            names.push_back(n);
    }
    closedir(d);
    // readdir promises no order. Sorting keeps an entry's index, and with it the name of its work
    // folder, the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::ifstream in(dir + "/" + n, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        corpus->push_back({ dir + "/" + n, n, text.str(), "" });
    }
}

// ---------------------------------------------------------------- runs

struct run_output {
    // Stays -1 until the child has been waited for. Afterwards it is the exit status, or 128 plus
    // the signal number for a child ended by a signal: 139 for signal 11.
    int status = -1;
    std::string out;
};

// Runs argv in dir with the environment's MIXLOAD_ variables replaced by
// env; stdout is kept, stderr dropped.
run_output run_program(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                       const std::string &dir)
{
    // The strings and pointer arrays are made before fork. Other threads may hold the allocator's
    // lock at that moment, so the child must not allocate between fork and execve.
    std::vector<std::string> environment;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "MIXLOAD_", 8) != 0)
            environment.push_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    // These point into argv and environment, so neither vector may change from here until the
    // child has been started.
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back((char *)a.c_str());
    args.push_back(nullptr);
    for (const std::string &e : environment)
        envp.push_back((char *)e.c_str());
    envp.push_back(nullptr);
    int out[2];
    // Close-on-exec matters because other workers fork at the same time. If one of their children
    // kept the write end open, the read loop below would not see the end of this child's output
    // until that other child ended too.
    if (pipe2(out, O_CLOEXEC) != 0) {
        perror("pipe");
        exit(2);
    }
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        exit(2);
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        // The folder changes before execve, and execve does no PATH search, so a relative program
        // path would be looked up inside dir. Hence --mixcheck and --mixload should be absolute
        // paths.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        dup2(null, 0);
        // The duplicate on descriptor 1 does not inherit the close-on-exec flag, so it survives
        // execve while both original pipe ends are closed by it.
        dup2(out[1], 1);
        dup2(null, 2);
        execve(args[0], args.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which exit would run and flush a second time.
        _exit(127);
    }
    // The parent has to give up its own write end, or read would wait forever for an end of file.
    close(out[1]);
    run_output result;
    char buffer[4096];
    // Output is read to its end before the wait. The other way round, a child that fills the pipe
    // would block on writing while the parent waits for it to exit.
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.out.append(buffer, (size_t)n);
    }
    close(out[0]);
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            perror("waitpid");
            exit(2);
        }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

void write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    // The result of fclose counts as well, because buffered bytes may not reach the disk until
    // then, and a full disk would show up only there.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        fprintf(stderr, "soundness: cannot write %s: %s\n", path.c_str(), strerror(errno));
        exit(2);
    }
}

// A file that cannot be opened gives an empty string and no error. run_mixload relies on this for
// a run that wrote no trace.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void make_dir(const std::string &path)
{
    // An existing folder is fine: check_one asks for "canon" once for each clean route and for
    // "bytes" once for each card that did not open the file.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "soundness: cannot make %s: %s\n", path.c_str(), strerror(errno));
        exit(2);
    }
}

struct setup {
    std::string mixcheck, mixload, work;
};

// The order fixes the card numbers used as indexes in check_one, and the strings are also the
// values given to MIXLOAD_CARD, so they cannot be changed for display alone.
const char *const CARDS[3] = { "register", "dsp", "sb16" };
const int SB16_CARD = 2;

struct mixload_run {
    bool opened;                // false: "fopen failed." and the name tried
    std::vector<std::string> trace;
};

// build/mixload NAME in dir on a card, with its trace.
mixload_run run_mixload(const setup &s, const std::string &dir, const std::string &name, int card)
{
    // Lies beside dir, not in it, so the trace does not appear in the folder where the programs
    // look for the file. The runs for one corpus entry share this path for each card, so they must
    // follow one another, and each trace is read into memory before the next run.
    std::string trace = dir + "/../trace." + CARDS[card];
    unlink(trace.c_str());          // a run that writes no trace leaves none
    std::vector<std::string> command{ s.mixload, name };
    // Gives mixload, "/16", name: the switch has to come before the file name.
    if (card == SB16_CARD)
        command.insert(command.begin() + 1, "/16");
    run_output r = run_program(command,
                               { std::string("MIXLOAD_CARD=") + CARDS[card],
                                 "MIXLOAD_TRACE=" + trace },
                               dir);
    mixload_run m;
    // The name tried is the name itself or, by the rule, the name and ".mix".
    const std::string failed = "fopen failed.\ncannot open ", help = "; MIXLOAD /? for help\n";
    // Only status 1 together with exactly one of these two outputs counts as not opened. Any other
    // failure counts as opened, and then shows up as a difference in the trace.
    m.opened = !(r.status == 1 && (r.out == failed + name + help ||
                                   r.out == failed + name + ".mix" + help));
    std::string text = read_file(trace);
    m.trace = judge::split_lines(text);
    return m;
}

// Makes the bytes of a file readable in the report: a line end is shown as \n and also breaks the
// line, and a Ctrl-Z becomes \x1a. The backslash itself is written as \x5c, so that a shown escape
// cannot be confused with text from the file.
std::string escaped(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            out += "\\n\n";
        } else if (c >= ' ' && c < 0x7F && c != '\\') {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// ---------------------------------------------------------------- judging

const int ROUTE_OPTIONS = 4;
// check_one tests these positions by number: 0 and 2 use the register card, 1 and 2 the dsp card,
// 3 the sb16 card. A change of order must be made there too.
const char *const OPTIONS[ROUTE_OPTIONS] = { "register", "dsp", "both", "sb16" };
const int SB16_OPTION = 3;

struct result {
    std::vector<std::string> problems;
    // Set when mixcheck returned 0. checked_clean is set only if the words also form the layout
    // and the traces agree, so the gap between the two sums is made of files reported as problems.
    bool clean[ROUTE_OPTIONS] = {};
    judge::tally count;
    bool checked_clean[ROUTE_OPTIONS] = {};
};

// The SB16 mixer route's --levels table against the trace: each of the
// registers 30h..3Bh holds the last byte the trace writes to it, and one
// it never writes is null.
void judge_sb16_levels(const json::value &file, const std::vector<std::string> &trace,
                       judge::tally *count, std::vector<std::string> *problems)
{
    int written[256];
    for (int &w : written)
        w = -1;
    // The register chosen last. It stays chosen across several data writes, and data written
    // before any choice is ignored.
    int reg = -1;
    for (const std::string &line : trace) {
        unsigned port, byte;
        if (sscanf(line.c_str(), "out %x %x", &port, &byte) != 2)
            continue;
        // A write to 224h chooses a register and one to 225h stores into it. So "out 224 30" and
        // then "out 225 c0" set written[30h] to C0h, and a later "out 225 80" replaces that with
        // 80h.
        if (port == 0x224)
            reg = (int)byte;
        else if (port == 0x225 && reg >= 0)
            written[reg] = (int)byte;
    }
    const json::value &routes = file["routes"];
    if (routes.items.size() != 1 || routes.items[0]["route"].text != "sb16") {
        problems->push_back("no one route object \"sb16\"");
        return;
    }
    const json::value &rows = routes.items[0]["levels"]["registers"];
    // 30h to 3Bh is 12 registers, and a shorter table is refused, since the loop below checks only
    // the rows it finds.
    if (rows.items.size() != 12) {
        problems->push_back("the SB16 table has not 12 registers");
        return;
    }
    for (const json::value &row : rows.items) {
        int r = (int)row["register"].num();
        // A null becomes -1, the same mark written holds for a register without a write, so one
        // comparison covers both cases.
        int got = row["byte"].is_null() ? -1 : (int)row["byte"].num();
        count->levels_rows++;
        // The range tests come first and keep written from being indexed with a number taken from
        // the document.
        if (r < 0x30 || r > 0x3B || got != written[r])
            problems->push_back("SB16 register " + std::to_string(r) + ": the table has " +
                                std::to_string(got) + ", the trace " +
                                std::to_string(r >= 0 && r < 256 ? written[r] : -1));
    }
}

// Within folder, "file" holds the input under its own name, "bytes" a copy with a name that opens,
// and "canon" the canonical file. The input needs a folder to itself, because mixcheck and mixload
// are both started in it with a bare name.
result check_one(const setup &s, const corpus_file &f, const std::string &folder)
{
    result res;
    std::string dir = folder + "/file";
    make_dir(folder);
    make_dir(dir);
    write_file(dir + "/" + f.name, f.bytes);
    const std::string &typed = f.typed.empty() ? f.name : f.typed;
    // The traces by the file's own name, and of its own bytes.
    mixload_run by_name[3], own[3];
    bool have[3] = { false, false, false };
    auto traces_of = [&](int card) {
        // Each card runs at most once for the input, even though two routes can ask for it: "both"
        // reuses the traces made for "register" and "dsp".
        if (have[card])
            return;
        have[card] = true;
        by_name[card] = run_mixload(s, dir, typed, card);
        if (by_name[card].opened) {
            own[card] = by_name[card];
            return;
        }
        // The name was refused, so the same bytes are run again under a plain name. Without this
        // there would be no trace to hold the levels and claims in the document against.
        std::string copy = folder + "/bytes";
        make_dir(copy);
        write_file(copy + "/BYTES.MIX", f.bytes);
        own[card] = run_mixload(s, copy, "BYTES.MIX", card);
    };
    for (int o = 0; o < ROUTE_OPTIONS; o++) {
        std::string prefix = std::string("--route ") + OPTIONS[o] + ": ";
        run_output c = run_program({ s.mixcheck, "--format", "json", "--route", OPTIONS[o],
                                     "--levels", "--verbose", typed },
                                   {}, dir);
        bool cards[3] = { o == 0 || o == 2, o == 1 || o == 2, o == SB16_OPTION };
        // Stays null for a card the route does not name.
        const std::vector<std::string> *traces[3] = { nullptr, nullptr, nullptr };
        for (int card = 0; card < 3; card++)
            if (cards[card]) {
                traces_of(card);
                traces[card] = &own[card].trace;
            }
        std::vector<std::string> problems;
        json::value doc;
        std::string error;
        // The order of these tests matters: the document must parse and hold exactly one file
        // before items[0] is used, and its contents are judged only after the status and the path
        // agree with the run.
        if (!json::parse(c.out, &doc, &error))
            problems.push_back("not one JSON document: " + error);
        else if (doc["files"].items.size() != 1 || doc["exit_status"].num() != c.status ||
                 doc["files"].items[0]["exit_status"].num() != c.status)
            problems.push_back("the document's file or status is not the run's, " +
                               std::to_string(c.status));
        else if (doc["files"].items[0]["path"].text != f.name)
            problems.push_back("the document names " + doc["files"].items[0]["path"].text +
                               " as the file checked, not " + f.name);
        else if (o == SB16_OPTION)
            judge_sb16_levels(doc["files"].items[0], *traces[SB16_CARD], &res.count, &problems);
        else
            judge::judge_json(f.name, f.bytes, doc["files"].items[0], traces, &res.count,
                              &problems);
        for (const std::string &p : problems)
            res.problems.push_back(prefix + p);
        if (c.status != 0) {
            // 1 and 2 are the accepted results for a file that is not clean. Anything else, such
            // as 127 for a program that could not start or 128 and up for a signal, is a problem
            // in itself.
            if (c.status != 1 && c.status != 2)
                res.problems.push_back(prefix + "status " + std::to_string(c.status));
            continue;
        }
        res.clean[o] = true;
        // Only the dsp route is held to the DSP layout. "both" and "sb16" use the chip layout, as
        // "register" does.
        judge::layout l = o == 1 ? judge::dsp_layout(f.bytes) : judge::chip_layout(f.bytes);
        if (!l.ok) {
            res.problems.push_back(prefix + "clean, but its words are not the layout: " + l.why);
            continue;
        }
        // Rewritten for each clean route, since the layout and so the canonical text may differ
        // between routes.
        std::string canon = folder + "/canon";
        make_dir(canon);
        write_file(canon + "/CANON.MIX", l.canonical);
        bool agreed = true;
        for (int card = 0; card < 3; card++) {
            if (!cards[card])
                continue;
            mixload_run expected = run_mixload(s, canon, "CANON.MIX", card);
            std::string difference;
            // The expected trace comes from mixload itself, run on the canonical text, so the test
            // needs no model of its own for the card writes. A clean file that the card did not
            // open differs here, and the message says so.
            if (!judge::same_trace(by_name[card].trace, expected.trace, &difference)) {
                agreed = false;
                res.problems.push_back(prefix + "clean, but on the " + CARDS[card] +
                                       " card `mixload " + typed +
                                       "` is not the canonical file's run: " + difference +
                                       (by_name[card].opened ? "" : " (it did not open the file)") +
                                       "\n    canonical file:\n" + l.canonical);
            }
        }
        res.checked_clean[o] = agreed;
    }
    return res;
}

// The callback for nftw in main. remove deletes files and empty folders alike, which works because
// FTW_DEPTH visits the contents of a folder before the folder.
int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

bool take_option(const char *arg, const char *flag, std::string *value)
{
    // The character after the flag must be '=', so "--filesX=a" is not taken for "--files". An
    // empty value is accepted here; for the three required options main then prints the usage.
    size_t n = strlen(flag);
    if (strncmp(arg, flag, n) != 0 || arg[n] != '=')
        return false;
    *value = arg + n + 1;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    setup s;
    std::string examples, value;
    std::vector<std::string> dirs;
    int random_files = 500, generated = 240, jobs = 0;
    for (int i = 1; i < argc; i++) {
        if (take_option(argv[i], "--mixcheck", &s.mixcheck) ||
            take_option(argv[i], "--mixload", &s.mixload) ||
            take_option(argv[i], "--examples", &examples))
            continue;
        if (take_option(argv[i], "--files", &value))
            dirs.push_back(value);
        else if (take_option(argv[i], "--random", &value))
            random_files = atoi(value.c_str());
        else if (take_option(argv[i], "--generated", &value))
            generated = atoi(value.c_str());
        else if (take_option(argv[i], "--jobs", &value))
            jobs = atoi(value.c_str());
        else {
            fprintf(stderr, "soundness: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (s.mixcheck.empty() || s.mixload.empty() || examples.empty()) {
        fprintf(stderr, "usage: soundness_test --mixcheck=PATH --mixload=PATH --examples=DIR "
                        "[--files=DIR]... [--random=N] [--generated=N] [--jobs=N]\n");
        return 2;
    }
    // Without --jobs this gives 2 to 4 threads: 16 cores give 4 and a single core 2.
    // hardware_concurrency may return 0 when the number is unknown, and that gives 2 as well.
    if (jobs <= 0)
        jobs = std::min(4, std::max(2, (int)std::thread::hardware_concurrency()));
    time_t started = time(nullptr);

    // The corpus.
    std::vector<corpus_file> corpus;
    draft stereo, mono;
    stereo.lines = read_lines(examples + "/stereo.mix");
    mono.lines = read_lines(examples + "/mono.mix");
    struct base {
        const char *label;
        draft d;
        bool mono, dsp;
    };
    // Made after both examples have been read, because the drafts are copied in here. The flags
    // must match the draft, since variants_of picks the header words and the layout's edits by
    // them.
    const base BASES[] = { { "stereo.mix", stereo, false, false },
                           { "mono.mix", mono, true, false },
                           { "stereo.mix in the DSP layout", dsp_form(stereo, "16"), false, true },
                           { "mono.mix in the DSP layout", dsp_form(mono, "14"), true, true } };
    for (const base &b : BASES)
        for (const variant &v : variants_of(b.d, b.mono, b.dsp))
            corpus.push_back({ std::string(b.label) + ": " + v.label, v.d.name, render(v.d),
                               v.d.typed });
    xorshift r{ SEED };
    for (int i = 0; i < random_files; i++) {
        bool is_mono, is_dsp;
        draft d = random_draft(r, r.below(5), &is_mono, &is_dsp);
        std::vector<variant> vs = variants_of(d, is_mono, is_dsp);
        // Half of the picks take the unchanged draft, and the other half draw from the whole list,
        // which includes it again. This keeps enough random files well formed for the counts of
        // clean files.
        const variant &v = r.one_in(2) ? vs[0] : vs[(size_t)r.below((int)vs.size())];
        corpus.push_back({ "random " + std::to_string(i + 1) + ": " + v.label, v.d.name,
                           render(v.d), v.d.typed });
    }
    for (int i = 0; i < generated; i++) {
        generated_file g = generate_mix_file(SEED + (uint32_t)i);
        corpus.push_back({ "generated " + std::to_string(i) + ": " + g.kind, "", g.bytes, "" });
    }
    for (const std::string &dir : dirs)
        add_dir(&corpus, dir);
    // Done only when the corpus is complete, since the number is the index: entry 7 is saved as
    // F0007.MIX in folder 7. Names set by a draft or found in a folder are kept.
    for (size_t i = 0; i < corpus.size(); i++)
        if (corpus[i].name.empty()) {
            char name[32];
            snprintf(name, sizeof name, "F%04zu.MIX", i);
            corpus[i].name = name;
        }

    char work[] = "/tmp/mixcheck-soundness-XXXXXX";
    if (!mkdtemp(work)) {
        perror("mkdtemp");
        return 2;
    }
    s.work = work;

    // Given its full size before the threads start, so that no slot moves while they write.
    std::vector<result> results(corpus.size());
    std::atomic<size_t> next{ 0 };
    std::vector<std::thread> workers;
    for (int w = 0; w < jobs; w++)
        workers.emplace_back([&] {
            // next++ hands each index to one worker only. Taking entries one at a time also evens
            // out the load, since entries differ in how many runs they need.
            for (size_t i = next++; i < corpus.size(); i = next++)
                results[i] = check_one(s, corpus[i], s.work + "/" + std::to_string(i));
        });
    for (std::thread &t : workers)
        t.join();

    long clean[ROUTE_OPTIONS] = {}, agreed[ROUTE_OPTIONS] = {}, rows = 0, claims = 0, line_levels = 0;
    long disagreements = 0;
    int shown = 0;
    for (size_t i = 0; i < corpus.size(); i++) {
        const result &res = results[i];
        for (int o = 0; o < ROUTE_OPTIONS; o++) {
            clean[o] += res.clean[o];
            agreed[o] += res.checked_clean[o];
        }
        rows += res.count.levels_rows;
        claims += res.count.claims;
        line_levels += res.count.line_levels;
        disagreements += (long)res.problems.size();
        // The limit holds back only the printing. The sums above it are already updated, so the
        // totals cover the files not shown too.
        if (res.problems.empty() || shown >= PROBLEMS_SHOWN)
            continue;
        shown++;
        printf("DISAGREEMENT: %s, saved as %s (%s/%zu/file)\n", corpus[i].label.c_str(),
               corpus[i].name.c_str(), work, i);
        for (const std::string &p : res.problems)
            printf("  %s\n", p.c_str());
        printf("  the file:\n%s\n", escaped(corpus[i].bytes).c_str());
    }
    printf("mixcheck.soundness: %zu files, %d at a time\n", corpus.size(), jobs);
    for (int o = 0; o < ROUTE_OPTIONS; o++)
        printf("  --route %-8s %4ld clean files, %4ld of them give the canonical file's traces\n",
               OPTIONS[o], clean[o], agreed[o]);
    printf("  --levels rows checked: %ld\n", rows);
    printf("  claims checked: %ld in findings, %ld levels in reads\n", claims, line_levels);
    printf("  disagreements: %ld\n", disagreements);
    printf("  time: %ld s\n", (long)(time(nullptr) - started));
    bool failed = disagreements > 0;
    // A route on which mixcheck never returned 0 would have no disagreement about clean files, so
    // a low count is a failure of its own.
    for (int o = 0; o < ROUTE_OPTIONS; o++)
        if (clean[o] < MIN_CLEAN) {
            printf("FAILED: --route %s has %ld clean files, fewer than %d: the test proves "
                   "nothing there\n",
                   OPTIONS[o], clean[o], MIN_CLEAN);
            failed = true;
        }
    const struct {
        const char *what;
        long count, least;
    } FLOORS[] = { { "claims in findings", claims, MIN_CLAIMS },
                   { "levels in reads", line_levels, MIN_LINE_LEVELS },
                   { "--levels rows", rows, MIN_ROWS } };
    for (const auto &f : FLOORS)
        if (f.count < f.least) {
            printf("FAILED: %ld %s checked, fewer than %ld: does the JSON still give them?\n",
                   f.count, f.what, f.least);
            failed = true;
        }
    // Only the folders of the files that disagree are kept.
    for (size_t i = 0; i < corpus.size(); i++)
        if (!failed || results[i].problems.empty())
            nftw((s.work + "/" + std::to_string(i)).c_str(), remove_entry, 16,
                 FTW_DEPTH | FTW_PHYS);
    if (failed)
        printf("the files that disagree are kept in %s\n", work);
    else
        rmdir(work);
    return failed ? 1 : 0;
}
