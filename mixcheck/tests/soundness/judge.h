#ifndef MIXCHECK_TESTS_SOUNDNESS_JUDGE_H
#define MIXCHECK_TESTS_SOUNDNESS_JUDGE_H

// Judges mixcheck's findings on a mix file against what the card got,
// with nothing of the checker's own: the words a user reads, the layouts a
// clean file must have and the canonical file made from them, a decoder of
// port traces written from the chip's byte layout and the DSP's 25 level
// rows, a model of where each read of the program's reader starts, and the
// checks of --format json's values: the --levels tables, the reads of
// --verbose and the level each claims, and what each finding claims the
// card gets (its notes' "sent as N", "level N" and the layout's masters).
// That the JSON says what the text says is mixcheck.json_text's to show.
// Header only, so that both mixcheck.soundness and fuzz.mixcheck (built by
// clang from a fixed list of sources) include it.

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json.h"

namespace judge {

// ---------------------------------------------------------------- words

const int CHIP_ENTRIES = 13;
const char *const CHIP_NAMES[CHIP_ENTRIES] = { "FML",  "FMR",    "DACL",   "DACR",   "MICL",
                                               "MICR", "SPK",    "AUXL",   "AUXR",   "CDROML",
                                               "CDROMR", "MASTERL", "MASTERR" };
const int DSP_ENTRIES = 14;
const char *const DSP_NAMES[DSP_ENTRIES] = { "FML",  "FMR",    "DACL",   "DACR",   "MICL",
                                             "MICR", "SPK",    "AUXL",   "AUXR",   "CDROML",
                                             "CDROMR", "CH12", "MASTERL", "MASTERR" };
const long CHANNEL_TOP = 24;
const long MASTER_TOP = 255;
const long SATURATE = 1000000000;

inline bool is_blank(unsigned char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

struct word {
    std::string text;
    long offset;
};

// The file split on blanks, as a user reads it.
inline std::vector<word> split_words(const std::string &bytes)
{
    std::vector<word> words;
    size_t i = 0;
    while (i < bytes.size()) {
        if (is_blank((unsigned char)bytes[i])) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < bytes.size() && !is_blank((unsigned char)bytes[i]))
            i++;
        words.push_back({ bytes.substr(start, i - start), (long)start });
    }
    return words;
}

inline std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

inline bool same_name(const std::string &a, const char *b)
{
    return lower(a) == lower(b);
}

// [+-]?[0-9]+ as a number, saturated far beyond 16 bits.
inline bool user_number(const std::string &text, long *value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    long v = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        if (v < SATURATE)
            v = v * 10 + (text[i] - '0');
    }
    *value = negative ? -v : v;
    return true;
}

inline long clamp(long v, long high)
{
    return v < 0 ? 0 : v > high ? high : v;
}

// The chip's scaling of a value to its 3-bit level.
inline int channel_level(long v)
{
    long level = (10 * clamp(v, CHANNEL_TOP) + 21) / 33;
    return (int)(level > 7 ? 7 : level);
}

inline int master_level(long v)
{
    long level = (clamp(v, MASTER_TOP) + 30) / 36;
    return (int)(level > 7 ? 7 : level);
}

// Bytes as the checker's lines show them: \xNN for what would not show.
inline std::string shown_text(const std::string &stored)
{
    if (stored.empty())
        return "\"\"";
    std::string out;
    for (unsigned char c : stored) {
        if (c >= ' ' && c < 0x7F && c != '\\' && c != '"') {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// What a clean file must be on a route, and the canonical file that says
// the same: the header in small letters, then one NAME VALUE line per
// entry, the value as the user wrote it. A clean file holds no value
// outside its range, nor one beyond 16 bits.
struct layout {
    bool ok;
    std::string canonical;
    std::string why;            // when not ok
};

inline layout no_layout(const std::string &why)
{
    return { false, "", why };
}

// names: the entry names in order; count the entries; tops[k]: entry k's
// range. mono_levels: in a mono file each right entry must ask for its
// left one's level, since the mono walk sends the left level for both.
inline layout match_layout(const std::string &bytes, const char *const *names, int count,
                           bool allow_mono_short, bool mono_levels)
{
    std::vector<word> w = split_words(bytes);
    if (w.size() < 2)
        return no_layout("fewer than two words");
    std::string first = lower(w[0].text), second = lower(w[1].text);
    if (first != "stereo")
        return no_layout("the first word is " + shown_text(w[0].text) + ", not stereo");
    if (second != "on" && second != "off")
        return no_layout("the second word is " + shown_text(w[1].text) + ", neither on nor off");
    bool mono = second == "off";
    size_t end = w.size();
    if (end > 2 && w[end - 1].text == "\x1a")
        end--;
    // A final Ctrl-Z may also stand right after the last value, as COPY CON
    // leaves it when the mark is typed at the end of the last line.
    else if (end > 2 && w[end - 1].text.size() > 1 && w[end - 1].text.back() == '\x1a')
        w[end - 1].text.pop_back();
    size_t words = end - 2;
    if (words % 2)
        return no_layout("an odd number of words after the header");
    int entries = (int)(words / 2);
    bool short_mono = allow_mono_short && mono && entries == count - 1;
    if (entries != count && !short_mono)
        return no_layout(std::to_string(entries) + " entries after the header");
    std::string text = "stereo " + second + "\n";
    std::vector<long> values;
    for (int k = 0; k < entries; k++) {
        const std::string &name = w[2 + 2 * k].text, &value = w[3 + 2 * k].text;
        if (!same_name(name, names[k]))
            return no_layout("entry " + std::to_string(k + 1) + " is named " +
                             shown_text(name) + ", not " + names[k]);
        long v;
        if (!user_number(value, &v))
            return no_layout("the value of " + std::string(names[k]) + " is " +
                             shown_text(value) + ", not a number");
        bool master = strncmp(names[k], "MASTER", 6) == 0;
        // Clean means in range as written, SPK too, though the chip never
        // gets SPK: status 0 covers every value the file holds.
        long top = master ? MASTER_TOP : CHANNEL_TOP;
        if (v != clamp(v, top))
            return no_layout("the value of " + std::string(names[k]) + " is " +
                             shown_text(value) + ", outside 0 to " + std::to_string(top));
        values.push_back(v);
        text += std::string(names[k]) + " " + std::to_string(v) + "\n";
    }
    if (mono && mono_levels) {
        // FMR DACR MICR AUXR CDROMR after their left entries; MASTERR.
        const int RIGHT[] = { 1, 3, 5, 8, 10 };
        for (int k : RIGHT)
            if (channel_level(values[k]) != channel_level(values[k - 1]))
                return no_layout(std::string("mono: ") + names[k] + " asks for level " +
                                 std::to_string(channel_level(values[k])) + ", " +
                                 names[k - 1] + " for " +
                                 std::to_string(channel_level(values[k - 1])));
        if (entries == count && master_level(values[12]) != master_level(values[11]))
            return no_layout("mono: MASTERR asks for another level than MASTERL");
    }
    return { true, text, "" };
}

// The 13 named entries (a mono file may stop after MASTERL).
inline layout chip_layout(const std::string &bytes)
{
    return match_layout(bytes, CHIP_NAMES, CHIP_ENTRIES, true, true);
}

// The layout for a card without the chip: 12 channels, CH12 the last,
// then MASTERL and MASTERR.
inline layout dsp_layout(const std::string &bytes)
{
    return match_layout(bytes, DSP_NAMES, DSP_ENTRIES, false, false);
}

// ---------------------------------------------------------------- traces

struct event {
    char kind;                  // 'o' out, 'i' in, 'd' delay
    int port;                   // or the delay's passes
    int byte;
};

inline bool parse_event(const std::string &line, event *e)
{
    unsigned port, byte;
    int passes;
    char end;
    if (sscanf(line.c_str(), "out %x %x%c", &port, &byte, &end) == 2) {
        *e = { 'o', (int)port, (int)byte };
        return true;
    }
    if (sscanf(line.c_str(), "in %x %x%c", &port, &byte, &end) == 2) {
        *e = { 'i', (int)port, (int)byte };
        return true;
    }
    if (sscanf(line.c_str(), "delay %d%c", &passes, &end) == 1) {
        *e = { 'd', passes, 0 };
        return true;
    }
    return false;
}

const int CHIP_PORT = 0x22F;
const int DSP_PORT = 0x22C;
const int NOT_SET = -1;

// The register-port chip: the byte is level * 16 + register.
const int CHIP_REGISTER_OF[CHIP_ENTRIES] = { 4, 12, 3, 11, 0, 8, -1, 2, 10, 1, 9, 5, 13 };
const int MODE_REGISTER = 6;

struct chip_state {
    int mode_byte = NOT_SET;
    int byte[16];               // the last byte each register got, or NOT_SET
    std::vector<std::string> faults;
    chip_state()
    {
        for (int &b : byte)
            b = NOT_SET;
    }
};

inline chip_state decode_chip(const std::vector<std::string> &trace)
{
    chip_state s;
    bool probe = true;
    for (const std::string &line : trace) {
        event e;
        if (!parse_event(line, &e)) {
            s.faults.push_back("a trace line I cannot read: " + line);
            continue;
        }
        if (e.kind != 'o')
            continue;
        if (e.port != CHIP_PORT) {
            s.faults.push_back("a write to another port on the chip's card: " + line);
            continue;
        }
        if (probe) {
            probe = false;          // the probe, 0x80, holds no level
            continue;
        }
        int reg = e.byte & 0x0F;
        if (reg == MODE_REGISTER)
            s.mode_byte = e.byte;
        else
            s.byte[reg] = e.byte;
    }
    return s;
}

inline int chip_level_of(int byte)
{
    return (byte >> 4) & 7;
}

// The level entry k (0 = FML ... 12 = MASTERR) left on the chip, or NOT_SET.
inline int chip_entry_level(const chip_state &s, int k)
{
    if (k < 0 || k >= CHIP_ENTRIES || CHIP_REGISTER_OF[k] < 0)
        return NOT_SET;
    int b = s.byte[CHIP_REGISTER_OF[k]];
    return b == NOT_SET ? NOT_SET : chip_level_of(b);
}

// The DSP's level rows: register byte base + position, data byte code.
const int ROWS = 25;
const int ROW_BASE[ROWS] = { 0xB0, 0xB0, 0x80, 0xB0, 0x80, 0xB0, 0x80, 0xB0, 0x80,
                             0xB0, 0x80, 0xB0, 0x80, 0xB0, 0x80, 0xB0, 0x80, 0xB0,
                             0x80, 0xB0, 0x80, 0x80, 0xB0, 0xB0, 0x80 };
const int ROW_CODE[ROWS] = { 0x00, 0x60, 0x60, 0x50, 0x50, 0x48, 0x48, 0x44, 0x44,
                             0x42, 0x42, 0x52, 0x52, 0x6A, 0x6A, 0x56, 0x56, 0x41,
                             0x41, 0x69, 0x69, 0x6C, 0x6C, 0x6F, 0x6F };
const int RIGHT_OFFSET = 7;
const int POSITIONS = 12;

inline int row_of(int reg, int code, int position)
{
    for (int r = 0; r < ROWS; r++)
        if (((ROW_BASE[r] + position) & 0xFF) == reg && ROW_CODE[r] == code)
            return r;
    return -1;
}

struct dsp_write {
    int reg, data, position;
    bool right;
    int row;
};

struct dsp_state {
    int output = NOT_SET;           // the last byte after 0x56
    std::vector<dsp_write> writes;
    int master[2] = { NOT_SET, NOT_SET };
    int channels = 0;               // channel entries: each starts with delay 1000
    int row_at[POSITIONS + 1];      // the row each position's first command sent
    std::vector<std::string> faults;
    dsp_state()
    {
        for (int &r : row_at)
            r = NOT_SET;
    }
};

const int CHANNEL_ENTRY_DELAY = 1000;

inline dsp_state decode_dsp(const std::vector<std::string> &trace)
{
    dsp_state s;
    std::vector<int> pending;       // the bytes of the command being sent
    int commands_here = 0;          // channel commands of the current entry
    bool probe = true;
    for (const std::string &line : trace) {
        event e;
        if (!parse_event(line, &e)) {
            s.faults.push_back("a trace line I cannot read: " + line);
            continue;
        }
        if (e.kind == 'd' && e.port == CHANNEL_ENTRY_DELAY) {
            s.channels++;
            commands_here = 0;
            if (!pending.empty())
                s.faults.push_back("a command cut short by the next entry");
            pending.clear();
            continue;
        }
        if (e.kind != 'o')
            continue;
        if (e.port == CHIP_PORT && probe) {
            probe = false;
            continue;
        }
        if (e.port != DSP_PORT)
            continue;               // the reset line, 0x226
        pending.push_back(e.byte);
        int command = pending[0];
        if (command == 0x43 && pending.size() == 3) {
            bool right = commands_here++ > 0;
            int position = s.channels;
            int row = row_of(pending[1], pending[2], position + (right ? RIGHT_OFFSET : 0));
            s.writes.push_back({ pending[1], pending[2], position, right, row });
            if (!right && position >= 1 && position <= POSITIONS)
                s.row_at[position] = row;
            pending.clear();
        } else if ((command == 0x56 || command == 0x41 || command == 0x42) &&
                   pending.size() == 2) {
            if (command == 0x56)
                s.output = pending[1];
            else
                s.master[command - 0x41] = pending[1];
            pending.clear();
        } else if (command != 0x43 && command != 0x56 && command != 0x41 && command != 0x42) {
            s.faults.push_back("a byte I know no command for: " + line);
            pending.clear();
        }
    }
    if (!pending.empty())
        s.faults.push_back("the trace ends inside a command");
    return s;
}

inline bool same_trace(const std::vector<std::string> &a, const std::vector<std::string> &b,
                       std::string *difference)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) {
            *difference = "event " + std::to_string(i + 1) + ": \"" + a[i] + "\" against \"" +
                          b[i] + "\"";
            return false;
        }
    if (a.size() != b.size()) {
        *difference = std::to_string(a.size()) + " events against " + std::to_string(b.size());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reads

// Where each read of the program's reader starts, and the entry as a
// user would see it printed: "NAME VALUE" (the value as 16 bits hold it),
// "NAME (no number)" or "(end of file)". A word is a run of non-blanks,
// 9 bytes of it kept; a number an optional sign and digits, ended by the
// first other byte, which is left for the next read; a sign with no digit
// after it is lost.
struct read_at {
    long offset;
    std::string shown;
    bool number;                // a number was read
    bool at_end;                // the read reached the end of the file
    std::string place;          // "L:C", filled by set_places
    std::string entry;          // as JSON gives it: the stored bytes themselves
};

// A token store's bytes as an entry names them: "" when empty.
inline std::string stored_text(const std::string &stored)
{
    return stored.empty() ? "\"\"" : stored;
}

struct reader {
    const std::string &bytes;
    size_t pos = 0;

    explicit reader(const std::string &b) : bytes(b) {}

    int skip()
    {
        while (pos < bytes.size() && is_blank((unsigned char)bytes[pos]))
            pos++;
        return pos < bytes.size() ? (unsigned char)bytes[pos] : -1;
    }
    // The word's stored text (cut at 9 bytes and at a NUL), false at the end.
    bool word(std::string *stored, long *offset)
    {
        if (skip() < 0) {
            *offset = (long)bytes.size();
            return false;
        }
        *offset = (long)pos;
        std::string kept;
        while (pos < bytes.size() && !is_blank((unsigned char)bytes[pos])) {
            if (kept.size() < 9)
                kept += bytes[pos];
            pos++;
        }
        size_t nul = kept.find('\0');
        *stored = nul == std::string::npos ? kept : kept.substr(0, nul);
        return true;
    }
    bool number(int *value, bool *at_end)
    {
        int c = skip();
        *at_end = c < 0;
        if (c < 0)
            return false;
        bool negative = c == '-';
        if (c == '-' || c == '+')
            pos++;
        unsigned long n = 0;
        bool digits = false;
        while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
            n = (n * 10 + (unsigned long)(bytes[pos] - '0')) & 0xFFFF;
            digits = true;
            pos++;
        }
        *at_end = pos == bytes.size();
        if (!digits)
            return false;
        unsigned low = (unsigned)n;
        if (negative)
            low = (0x10000 - low) & 0xFFFF;
        *value = low >= 0x8000 ? (int)low - 0x10000 : (int)low;
        return true;
    }
};

// The header read, then reads of one entry each until the end of the file,
// and at least count of them (reads past the end).
inline std::vector<read_at> model_reads(const std::string &bytes, read_at *header, int count)
{
    reader r(bytes);
    std::string first, second;
    long at, second_at;
    bool got = r.word(&first, &at);
    header->offset = at;
    header->shown = header->entry = "(end of file)";
    if (got) {
        bool both = r.word(&second, &second_at);
        header->shown = shown_text(first) + " " + (both ? shown_text(second) : "(end of file)");
        header->entry = stored_text(first) + " " + (both ? stored_text(second) : "(end of file)");
    }
    std::vector<read_at> reads;
    for (int i = 0; i < count || r.skip() >= 0; i++) {
        std::string name;
        int value;
        if (!r.word(&name, &at)) {
            reads.push_back({ (long)bytes.size(), "(end of file)", false, true, "",
                              "(end of file)" });
            continue;
        }
        bool end;
        bool number = r.number(&value, &end);
        std::string tail = number ? " " + std::to_string(value) : " (no number)";
        reads.push_back({ at, shown_text(name) + tail, number, end, "", stored_text(name) + tail });
    }
    return reads;
}

// Each read's place, in one pass over the file: the reads come in
// increasing offset.
inline void set_places(const std::string &bytes, read_at *header, std::vector<read_at> *reads)
{
    std::vector<read_at *> all = { header };
    for (read_at &r : *reads)
        all.push_back(&r);
    int line = 1, column = 1;
    long i = 0;
    for (read_at *r : all) {
        if (r->offset < i) {
            r->place = place_of(bytes, r->offset);
            continue;
        }
        for (; i < r->offset && i < (long)bytes.size(); i++) {
            char b = bytes[(size_t)i];
            if (b == '\n' ||
                (b == '\r' && !(i + 1 < (long)bytes.size() && bytes[(size_t)i + 1] == '\n'))) {
                line++;
                column = 1;
            } else if (b != '\r') {
                column++;
            }
        }
        r->place = std::to_string(line) + ":" + std::to_string(column);
    }
}

// ---------------------------------------------------------------- output

enum route { REGISTER, DSP };

const char *const ROUTE_NAME[2] = { "register", "dsp" };
const char *const ROUTE_TITLE[2] = { "register-port route", "DSP-command route" };

struct tally {
    long levels_rows = 0;
    long claims = 0;            // in findings
    long line_levels = 0;       // levels in the register-port route's reads
};

inline bool starts_with(const std::string &s, const std::string &head)
{
    return s.compare(0, head.size(), head) == 0;
}

inline bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

inline std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What one route's part of the document is judged against.
struct route_facts {
    route which;
    const std::string *bytes;
    std::vector<read_at> reads;     // entry k's read, the route's k-th after the header
    read_at header;
    chip_state chip;
    dsp_state dsp;
};

struct judging {
    tally *count;
    std::vector<std::string> *problems;
    route_facts *current = nullptr;
};

inline void problem(judging *j, const std::string &text)
{
    std::string where = j->current ? std::string(ROUTE_TITLE[j->current->which]) + ": " : "";
    j->problems->push_back(where + text);
}

inline std::string entry_name(int k, route which)
{
    if (k < 0)
        return "the header";
    return "entry " + std::to_string(k + 1) + (which == REGISTER && k < CHIP_ENTRIES
                                                   ? std::string(" (") + CHIP_NAMES[k] + ")"
                                                   : std::string());
}

inline std::string got(int v)
{
    return v == NOT_SET ? std::string("nothing") : std::to_string(v);
}

// The route's read at index (0 the header), or null past the model's.
inline const read_at *read_of(const route_facts *f, long index)
{
    if (index == 0)
        return &f->header;
    return index > 0 && index <= (long)f->reads.size() ? &f->reads[(size_t)index - 1] : nullptr;
}

// A position's offset, line and column against where the model reads.
inline std::string position_fault(const json::value &p, const read_at *r)
{
    if (p["offset"].num() != r->offset)
        return "offset " + std::to_string(p["offset"].num()) + ", the read starts at " +
               std::to_string(r->offset);
    std::string at = std::to_string(p["line"].num()) + ":" + std::to_string(p["column"].num());
    return at == r->place ? "" : "place " + at + ", the read starts at " + r->place;
}

// The chip's level and byte that a read or a finding claims for entry k.
inline void check_chip_claim(judging *j, const json::value &c, int k, const std::string &what)
{
    route_facts *f = j->current;
    if (!c.has("chip_level"))
        return;
    int level = chip_entry_level(f->chip, k);
    long byte = k >= 0 && k < CHIP_ENTRIES && CHIP_REGISTER_OF[k] >= 0
                    ? f->chip.byte[CHIP_REGISTER_OF[k]] : NOT_SET;
    if (c["chip_level"].num() != level || c["chip_byte"].num() != byte)
        problem(j, what + " claims level " + std::to_string(c["chip_level"].num()) + " (byte " +
                       std::to_string(c["chip_byte"].num()) + ") for " + entry_name(k, f->which) +
                       ", the chip got " + got(level) + " (byte " + got((int)byte) + ")");
}

// --verbose's reads: each where the model starts it, as the model reads
// it, and the level the register-port chip got for it.
inline void check_reads(judging *j, const json::value &reads)
{
    route_facts *f = j->current;
    if (reads.kind != json::value::ARRAY) {
        problem(j, "no reads (--verbose?)");
        return;
    }
    for (size_t i = 0; i < reads.items.size(); i++) {
        const json::value &r = reads.items[i];
        const read_at *model = read_of(f, (long)i);
        std::string what = "read " + std::to_string(i);
        if (r["read_index"].num() != (long)i)
            problem(j, what + " has the index " + std::to_string(r["read_index"].num()));
        if (!model) {
            problem(j, what + " is past the reads the file holds");
            continue;
        }
        std::string fault = position_fault(r["span"]["start"], model);
        if (!fault.empty())
            problem(j, what + ": " + fault);
        if (r["entry"].text != model->entry)
            problem(j, what + " is \"" + shown_text(r["entry"].text) + "\", the model reads \"" +
                           model->shown + "\"");
        if (r.has("chip_level")) {
            j->count->line_levels++;
            if (f->which != REGISTER || i == 0)
                problem(j, what + " claims a level of the chip");
            else
                check_chip_claim(j, r, (int)i - 1, what);
        }
    }
}

// A finding's claims about the entry of its read.
inline void check_claims(judging *j, const json::value &finding)
{
    route_facts *f = j->current;
    const json::value &c = finding["claims"];
    if (c.members.empty())
        return;
    std::string what = finding["code"].text + " at " +
                       std::to_string(finding["span"]["start"]["offset"].num());
    if (!f) {
        problem(j, what + ": a claim of the file as a whole");
        return;
    }
    int k = (int)c["read_index"].num(-2) - 1;
    if (k < 0) {
        problem(j, what + ": a claim about no entry");
        return;
    }
    j->count->claims += c.has("chip_level");
    check_chip_claim(j, c, k, what);
    if (c.has("value_sent")) {
        long n = c["value_sent"].num();
        j->count->claims++;
        if (f->which == REGISTER) {
            int level = chip_entry_level(f->chip, k);
            bool master = k == 11 || k == 12;
            int scaled = master ? master_level(n) : channel_level(n);
            if (level == NOT_SET || scaled != level)
                problem(j, what + ": \"sent as " + std::to_string(n) + "\" for " +
                               entry_name(k, f->which) + " gives level " + std::to_string(scaled) +
                               ", the chip got " + got(level));
        } else if (k < f->dsp.channels) {
            int row = k + 1 <= POSITIONS ? f->dsp.row_at[k + 1] : NOT_SET;
            if (row != n)
                problem(j, what + ": \"sent as " + std::to_string(n) + "\" for channel " +
                               std::to_string(k + 1) + ", whose bytes name row " + got(row));
        } else {
            int m = k - f->dsp.channels;
            int v = m == 0 || m == 1 ? f->dsp.master[m] : NOT_SET;
            if (v != n)
                problem(j, what + ": \"sent as " + std::to_string(n) + "\" for the " +
                               (m == 0 ? "left" : "right") + " master, which got " + got(v));
        }
    }
    if (c.has("channel_12")) {
        j->count->claims++;
        if (f->which != DSP || f->dsp.row_at[12] != c["channel_12"].num())
            problem(j, what + ": channel 12 gets " + std::to_string(c["channel_12"].num()) +
                           ", its bytes name row " + got(f->dsp.row_at[12]));
    }
    const char *const MASTERS[2] = { "left_master", "right_master" };
    for (int m = 0; m < 2; m++) {
        if (!c.has(MASTERS[m]))
            continue;
        j->count->claims++;
        const json::value &v = c[MASTERS[m]];
        int want = f->which == DSP ? f->dsp.master[m] : NOT_SET;
        bool same = v.kind == json::value::STRING ? v.text == "not sent" && want == NOT_SET
                                                  : v.num(-3) == want;
        if (!same)
            problem(j, what + ": the " + (m ? "right" : "left") + " master gets " +
                           (v.kind == json::value::STRING ? v.text : std::to_string(v.num())) +
                           ", the card got " + got(want));
    }
}

// The register-port chip's table against the decoder.
inline void check_chip_table(judging *j, const json::value &t)
{
    route_facts *f = j->current;
    const chip_state &s = f->chip;
    std::string mode = s.mode_byte == NOT_SET ? "" : s.mode_byte == 0x16 ? "stereo"
                       : s.mode_byte == 0x06  ? "mono" : "?";
    j->count->levels_rows++;
    if (t["kind"].text != "chip" || t["mode"].text != mode || t["mode"].is_null() != mode.empty())
        problem(j, "the table's mode is " + (t["mode"].is_null() ? "null" : t["mode"].text) +
                       ", the chip got " + (mode.empty() ? "none" : mode));
    const char *const ROW_NAMES[6] = { "FM", "DAC", "MIC", "AUX", "CDROM", "MASTER" };
    const int LEFT[6] = { 4, 3, 0, 2, 1, 5 };
    const json::value &rows = t["channels"];
    if (rows.items.size() != 6)
        problem(j, "the table has " + std::to_string(rows.items.size()) + " channel rows, not 6");
    for (size_t r = 0; r < 6 && r < rows.items.size(); r++) {
        j->count->levels_rows++;
        const json::value &row = rows.items[r];
        int want[2] = { s.byte[LEFT[r]], s.byte[LEFT[r] + 8] };
        for (int &w : want)
            w = w == NOT_SET ? NOT_SET : chip_level_of(w);
        if (row["channel"].text != ROW_NAMES[r] || row["left"].num() != want[0] ||
            row["right"].num() != want[1])
            problem(j, std::string("the ") + ROW_NAMES[r] + " row says " +
                           row["channel"].text + " " + std::to_string(row["left"].num()) + " " +
                           std::to_string(row["right"].num()) + " (-1: not set), the chip got " +
                           std::to_string(want[0]) + " " + std::to_string(want[1]));
    }
}

// A from column's entry: the model's read k (0 the first after the header).
inline std::string from_fault(const route_facts *f, const json::value &from, int k)
{
    const read_at *r = read_of(f, k + 1);
    if (!r)
        return "no entry " + std::to_string(k + 1) + " was read";
    if (from["entry"].text != r->entry || from["position"]["offset"].num() != r->offset)
        return "it names \"" + shown_text(from["entry"].text) + "\" at " +
               std::to_string(from["position"]["offset"].num()) + ", not \"" + r->shown +
               "\" at " + std::to_string(r->offset);
    return position_fault(from["position"], r);
}

// What is wrong with a master row, or "": the value the card got (or
// null), and where it came from: the master's own entry when it read a
// number; else the value held came from the last entry that read one (on
// the DSP route nothing else sets it), or from the start, and only a read
// at the end of the file may be said to be there.
inline std::string master_row_fault(const route_facts *f, int m, const json::value &row)
{
    int v = f->dsp.master[m];
    if (v == NOT_SET)
        return row["value"].is_null() ? "" : "the card got no master " + std::to_string(m);
    if (row["value"].num() != v)
        return "the card got " + std::to_string(v);
    int k = f->dsp.channels + m;
    if (k >= (int)f->reads.size())
        return "no entry " + std::to_string(k + 1) + " was read";
    const read_at &own = f->reads[(size_t)k];
    const std::string &source = row["source"].text;
    if (own.number)
        return source == "own entry" ? from_fault(f, row["from"], k)
                                     : "it came from its own entry, not the " + source;
    int origin = k - 1;
    while (origin >= 0 && !f->reads[(size_t)origin].number)
        origin--;
    if (origin < 0)
        return source == "starting value" ? "" : "no number had been read: the starting value";
    if (source != "again at the end" && source != "held")
        return "the value held came from entry " + std::to_string(origin + 1) + ", not the " +
               source;
    std::string fault = from_fault(f, row["from"], origin);
    if (!fault.empty())
        return fault;
    if (source == "again at the end" && !own.at_end)
        return "the master's read, " + own.shown + " at " + own.place +
               ", is not at the end of the file";
    return source == "held" ? from_fault(f, row["held_for"], k) : "";
}

// The DSP card's table against the decoder.
inline void check_dsp_table(judging *j, const json::value &t)
{
    route_facts *f = j->current;
    const dsp_state &s = f->dsp;
    j->count->levels_rows++;
    std::string output = s.output == NOT_SET ? "" : s.output == 2 ? "stereo"
                         : s.output == 4     ? "mono" : "?";
    if (t["kind"].text != "dsp" || t["output"].text != output ||
        t["output_byte"].num() != s.output)
        problem(j, "the table's output is " + (t["output"].is_null() ? "null" : t["output"].text) +
                       ", the card got " + (output.empty() ? "none" : output));
    // Each register byte in increasing order, its writes in the order sent.
    std::vector<size_t> order;
    for (size_t w = 0; w < s.writes.size(); w++)
        order.push_back(w);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return s.writes[a].reg < s.writes[b].reg; });
    const json::value &rows = t["writes"];
    if (rows.items.size() != order.size())
        problem(j, "the table has " + std::to_string(rows.items.size()) +
                       " register rows, the card's writes are " + std::to_string(order.size()));
    for (size_t n = 0; n < order.size() && n < rows.items.size(); n++) {
        j->count->levels_rows++;
        const dsp_write &w = s.writes[order[n]];
        const json::value &row = rows.items[n];
        bool first = n == 0 || s.writes[order[n - 1]].reg != w.reg;
        bool last = n + 1 == order.size() || s.writes[order[n + 1]].reg != w.reg;
        std::string fault = from_fault(f, row["from"], w.position - 1);
        if (row["register"].num() != w.reg || row["data"].num() != w.data ||
            row["row"].num() != w.row || row["channel"].num() != w.position ||
            row["right"].boolean != w.right ||
            row["last_of_several"].boolean != (!(first && last) && last) || !fault.empty()) {
            problem(j, "register row " + std::to_string(n + 1) + " of " +
                           std::to_string(order.size()) + " differs from the card's write " +
                           std::to_string(w.reg) + " " + std::to_string(w.data) + " (row " +
                           std::to_string(w.row) + ", channel " + std::to_string(w.position) +
                           (w.right ? " right" : "") + ")" + (fault.empty() ? "" : ": " + fault));
            break;                  // the rows after it are off by as much
        }
    }
    const json::value &masters = t["masters"];
    for (int m = 0; m < 2; m++) {
        j->count->levels_rows++;
        if (masters.items.size() != 2) {
            problem(j, "the table has " + std::to_string(masters.items.size()) + " master rows");
            break;
        }
        std::string why = master_row_fault(f, m, masters.items[(size_t)m]);
        if (!why.empty())
            problem(j, std::string("the ") + (m ? "right" : "left") + " master row: " + why);
    }
}

// mixcheck --format json --verbose --levels's object for one file, named
// path, against each route's trace (null: the route was not asked for).
// Appends what differs to problems.
inline void judge_json(const std::string &path, const std::string &bytes, const json::value &file,
                       const std::vector<std::string> *traces[2], tally *count,
                       std::vector<std::string> *problems)
{
    read_at header;
    std::vector<read_at> reads = model_reads(bytes, &header, 16);
    set_places(bytes, &header, &reads);
    route_facts facts[2];
    for (int r = 0; r < 2; r++) {
        facts[r].which = (route)r;
        facts[r].bytes = &bytes;
        facts[r].header = header;
        facts[r].reads = reads;
        if (!traces[r])
            continue;
        if (r == REGISTER)
            facts[r].chip = decode_chip(*traces[r]);
        else
            facts[r].dsp = decode_dsp(*traces[r]);
        for (const std::string &fault : r == REGISTER ? facts[r].chip.faults : facts[r].dsp.faults)
            problems->push_back(std::string(ROUTE_TITLE[r]) + ": " + fault);
    }
    judging j{ count, problems };
    if (file["path"].text != path || !file["checked"].boolean) {
        problems->push_back("the document's file is not " + path + ", checked");
        return;
    }
    bool seen[2] = { false, false };
    for (const json::value &r : file["routes"].items) {
        int which = r["route"].text == "register" ? REGISTER : r["route"].text == "dsp" ? DSP : -1;
        if (which < 0 || !traces[which]) {
            problems->push_back("a route not asked for: " + r["route"].text);
            continue;
        }
        seen[which] = true;
        j.current = &facts[which];
        if (!r.has("probe"))
            problem(&j, "no probe (--verbose?)");
        check_reads(&j, r["reads"]);
        if (!r.has("levels"))
            problem(&j, "no --levels table");
        else if (which == REGISTER)
            check_chip_table(&j, r["levels"]);
        else
            check_dsp_table(&j, r["levels"]);
    }
    for (int r = 0; r < 2; r++)
        if (traces[r] && !seen[r])
            problems->push_back(std::string(ROUTE_TITLE[r]) + ": no route object");
    for (const json::value &finding : file["findings"].items) {
        const std::string &route = finding["route"].text;
        j.current = finding["route"].is_null() ? nullptr
                    : route == "register"      ? &facts[REGISTER]
                                               : &facts[DSP];
        if (j.current && !traces[j.current->which]) {
            problems->push_back("a finding of a route not asked for: " + finding["code"].text);
            continue;
        }
        check_claims(&j, finding);
    }
}

} // namespace judge

#endif
