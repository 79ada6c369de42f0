#ifndef MIXCHECK_TESTS_SOUNDNESS_JUDGE_H
#define MIXCHECK_TESTS_SOUNDNESS_JUDGE_H

// Judges mixcheck's output on a mix file against what the card got, with
// nothing of the checker's own: the words a user reads, the layouts a
// clean file must have and the canonical file made from them, a decoder of
// port traces written from the chip's byte layout and the DSP's 25 level
// rows, a model of where each read of the program's reader starts, and the
// checks of --levels tables and of the notes' "sent as N" and "level N"
// claims. Header only, so that both mixcheck.soundness and fuzz.mixcheck
// (built by clang from a fixed list of sources) include it.

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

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
// entry, the value as the user wrote it, clamped into its range where it
// is outside (so a number that wraps in 16 bits is written as the level
// the user asked for, not as what it wraps to).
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
        v = clamp(v, master ? MASTER_TOP : CHANNEL_TOP);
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
};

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
    header->shown = "(end of file)";
    if (got)
        header->shown = shown_text(first) + " " +
                        (r.word(&second, &second_at) ? shown_text(second) : "(end of file)");
    std::vector<read_at> reads;
    for (int i = 0; i < count || r.skip() >= 0; i++) {
        std::string name;
        int value;
        if (!r.word(&name, &at)) {
            reads.push_back({ (long)bytes.size(), "(end of file)", false, true, "" });
            continue;
        }
        std::string shown = shown_text(name);
        bool end;
        bool number = r.number(&value, &end);
        if (number)
            shown += " " + std::to_string(value);
        else
            shown += " (no number)";
        reads.push_back({ at, shown, number, end, "" });
    }
    return reads;
}

// "L:C" of an offset: LF, CR and CR LF each end a line.
inline std::string place_of(const std::string &bytes, long offset)
{
    int line = 1, column = 1;
    for (long i = 0; i < offset && i < (long)bytes.size(); i++) {
        char b = bytes[(size_t)i];
        if (b == '\n' || (b == '\r' && !(i + 1 < (long)bytes.size() && bytes[(size_t)i + 1] == '\n'))) {
            line++;
            column = 1;
        } else if (b != '\r') {
            column++;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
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

const char *const ROUTE_TITLE[2] = { "register-port route", "DSP-command route" };

struct tally {
    long levels_rows = 0;
    long claims = 0;            // in notes
    long line_levels = 0;       // "level N" in the register-port route's entry lines
    long skipped = 0;           // "level N" in notes of files whose entries read so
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

inline std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> out;
    for (const word &w : split_words(line))
        out.push_back(w.text);
    return out;
}

// A line's text after "PATH:L:C: ", with *at set to "L:C"; or after
// "PATH: " with *at empty. False for any other line.
inline bool after_place(const std::string &line, const std::string &path, std::string *at,
                        std::string *rest)
{
    if (!starts_with(line, path + ":"))
        return false;
    size_t i = path.size() + 1;
    if (i < line.size() && line[i] == ' ') {
        at->clear();
        *rest = line.substr(i + 1);
        return true;
    }
    size_t colon = line.find(':', i);
    size_t colon2 = colon == std::string::npos ? colon : line.find(':', colon + 1);
    if (colon2 == std::string::npos || colon2 + 1 >= line.size() || line[colon2 + 1] != ' ')
        return false;
    for (size_t k = i; k < colon2; k++)
        if (k != colon && (line[k] < '0' || line[k] > '9'))
            return false;
    *at = line.substr(i, colon2 - i);
    *rest = line.substr(colon2 + 2);
    return true;
}

// The note's text with quoted file text ("...") taken out, so that words
// of the file never read as claims.
inline std::string unquoted(const std::string &text)
{
    std::string out;
    bool in = false;
    for (char c : text) {
        if (c == '"')
            in = !in;
        else if (!in)
            out += c;
    }
    return out;
}

// Every N in "KEY N" (an optional '-', digits) in text.
inline std::vector<long> numbers_after(const std::string &text, const std::string &key)
{
    std::vector<long> out;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t i = at + key.size();
        bool negative = i < text.size() && text[i] == '-';
        if (negative)
            i++;
        size_t start = i;
        long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < SATURATE)
            v = v * 10 + (text[i++] - '0');
        if (i > start)
            out.push_back(negative ? -v : v);
    }
    return out;
}

// "level N" with N 0..7 and a word boundary after it.
inline std::vector<int> levels_claimed(const std::string &text)
{
    std::vector<int> out;
    const std::string key = "level ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at > 0 && (isalnum((unsigned char)text[at - 1]) || text[at - 1] == '_'))
            continue;
        size_t i = at + key.size();
        if (i >= text.size() || text[i] < '0' || text[i] > '7')
            continue;
        if (i + 1 < text.size() && (isalnum((unsigned char)text[i + 1]) || text[i + 1] == '_'))
            continue;
        out.push_back(text[i] - '0');
    }
    return out;
}

// What one route's section of the output is judged against.
struct route_facts {
    route which;
    const std::string *bytes;
    std::vector<read_at> reads;     // entry k's read, the route's k-th
    read_at header;
    chip_state chip;
    dsp_state dsp;
    // An entry of the file itself reads "level N": the notes that name it
    // (the entries never read, "after ENTRY at L:C") hold that text too,
    // so their "level N" claims are not taken.
    bool level_words = false;
};

struct judging {
    tally *count;
    std::vector<std::string> *problems;
    route_facts *current = nullptr;
    int info_lines = 0;             // the header's, then one per entry
    int entry = -2;                 // -2 none, -1 the header, else entry k
    bool probe_seen[2] = { false, false };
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

// The read whose entry line comes next: the header's, then entry k's, in
// the order the route read them; null past the last.
inline const read_at *next_read(const judging *j)
{
    int index = j->info_lines - 1;
    const route_facts *f = j->current;
    return index < 0 ? &f->header : index < (int)f->reads.size() ? &f->reads[(size_t)index]
                                                                 : nullptr;
}

// Whether a line is the next read's own line: at the place where my model
// starts that read, and opening with the entry as read. (The entry's words
// come from the file, so the line cannot be told by how it begins alone.)
inline bool is_entry_line(const judging *j, const std::string &at, const std::string &rest)
{
    const read_at *r = next_read(j);
    return r && at == r->place && starts_with(rest, r->shown + ": ");
}

// The length of "ENTRY: " that opens the next read's line.
inline size_t next_shown_size(const judging *j)
{
    const read_at *r = next_read(j);
    return r ? r->shown.size() + 2 : 0;
}

// The next read's line: its claims about the byte it sent, after the
// entry's own text.
inline void take_info_line(judging *j, const std::string &rest, const std::string &line)
{
    route_facts *f = j->current;
    std::vector<int> claimed = levels_claimed(unquoted(rest.substr(next_shown_size(j))));
    int index = j->info_lines++ - 1;
    j->entry = index;
    if (f->which != REGISTER || index < 0)
        return;
    // "NAME V: level N [22f: xx]" and "master level N": the level of the
    // byte the trace shows for this entry's register.
    for (int n : claimed) {
        j->count->line_levels++;
        int level = chip_entry_level(f->chip, index);
        if (level != n)
            problem(j, "the line of " + entry_name(index, f->which) + " says level " +
                           std::to_string(n) + ", the chip got " +
                           (level == NOT_SET ? std::string("nothing") : std::to_string(level)) +
                           ": " + line);
    }
}

// A note's claims about the entry of the diagnostic it belongs to.
inline void take_note(judging *j, const std::string &text, const std::string &line)
{
    route_facts *f = j->current;
    if (!f)
        return;                     // the file's own notes, before any route
    std::string plain = unquoted(text);
    std::vector<long> sent = numbers_after(plain, "sent as ");
    std::vector<int> levels = levels_claimed(plain);
    if (f->level_words) {
        j->count->skipped += (long)levels.size();
        levels.clear();
    }
    int k = j->entry;
    if ((!sent.empty() || !levels.empty()) && k < 0) {
        problem(j, "a claim with no entry before it: " + line);
        return;
    }
    for (long n : sent) {
        j->count->claims++;
        if (f->which == REGISTER) {
            int level = chip_entry_level(f->chip, k);
            bool master = k == 11 || k == 12;
            int scaled = master ? master_level(n) : channel_level(n);
            if (level == NOT_SET || scaled != level)
                problem(j, "\"sent as " + std::to_string(n) + "\" for " + entry_name(k, f->which) +
                               " gives level " + std::to_string(scaled) + ", the chip got " +
                               (level == NOT_SET ? std::string("nothing") : std::to_string(level)) +
                               ": " + line);
        } else if (k < f->dsp.channels) {
            int row = k + 1 <= POSITIONS ? f->dsp.row_at[k + 1] : NOT_SET;
            if (row != n)
                problem(j, "\"sent as " + std::to_string(n) + "\" for channel " +
                               std::to_string(k + 1) + ", whose bytes name row " +
                               std::to_string(row) + ": " + line);
        } else {
            int m = k - f->dsp.channels;
            int v = m == 0 || m == 1 ? f->dsp.master[m] : NOT_SET;
            if (v != n)
                problem(j, "\"sent as " + std::to_string(n) + "\" for the " +
                               (m == 0 ? "left" : "right") + " master, which got " +
                               (v == NOT_SET ? std::string("nothing") : std::to_string(v)) + ": " +
                               line);
        }
    }
    for (int n : levels) {
        j->count->claims++;
        int level = f->which == REGISTER ? chip_entry_level(f->chip, k) : NOT_SET;
        if (level != n)
            problem(j, "\"level " + std::to_string(n) + "\" for " + entry_name(k, f->which) +
                           ", the chip got " +
                           (level == NOT_SET ? std::string("nothing") : std::to_string(level)) +
                           ": " + line);
    }
    if (f->which != DSP)
        return;
    // The layout remark's notes: the twelfth channel and the masters.
    for (long n : numbers_after(plain, "channel 12 gets ")) {
        j->count->claims++;
        if (f->dsp.row_at[12] != n)
            problem(j, "\"channel 12 gets " + std::to_string(n) + "\", its bytes name row " +
                           std::to_string(f->dsp.row_at[12]) + ": " + line);
    }
    // The fix-it's line to put before MASTERL (quoted, so taken from text).
    for (long n : numbers_after(text, "put a line \"CH12 ")) {
        j->count->claims++;
        if (f->dsp.row_at[12] != n)
            problem(j, "the line offered, CH12 " + std::to_string(n) +
                           ", is not the row channel 12 got, " +
                           std::to_string(f->dsp.row_at[12]) + ": " + line);
    }
    struct master_claim {
        const char *key;
        bool left, right;
    };
    const master_claim CLAIMS[] = { { "both masters get ", true, true },
                                    { "the left master gets ", true, false },
                                    { "the right master gets ", false, true } };
    for (const master_claim &c : CLAIMS)
        for (long n : numbers_after(plain, c.key)) {
            j->count->claims++;
            if ((c.left && f->dsp.master[0] != n) || (c.right && f->dsp.master[1] != n))
                problem(j, "\"" + std::string(c.key) + std::to_string(n) + "\", the masters got " +
                               std::to_string(f->dsp.master[0]) + " and " +
                               std::to_string(f->dsp.master[1]) + ": " + line);
        }
    const master_claim NONE[] = { { "no master is sent", true, true },
                                  { "the left master is not sent", true, false },
                                  { "the right master is not sent", false, true } };
    for (const master_claim &c : NONE)
        if (plain.find(c.key) != std::string::npos) {
            j->count->claims++;
            if ((c.left && f->dsp.master[0] != NOT_SET) || (c.right && f->dsp.master[1] != NOT_SET))
                problem(j, "\"" + std::string(c.key) + "\", the masters got " +
                               std::to_string(f->dsp.master[0]) + " and " +
                               std::to_string(f->dsp.master[1]) + ": " + line);
        }
}

// "N ####..." of a chip side, or "not set"; false if it is neither.
inline bool chip_side(const std::vector<std::string> &t, size_t *i, int *level)
{
    if (*i + 1 < t.size() && t[*i] == "not" && t[*i + 1] == "set") {
        *level = NOT_SET;
        *i += 2;
        return true;
    }
    if (*i + 1 >= t.size() || t[*i].size() != 1 || t[*i][0] < '0' || t[*i][0] > '7')
        return false;
    int n = t[*i][0] - '0';
    const std::string &bar = t[*i + 1];
    if (bar.size() != 7 || bar != std::string((size_t)n, '#') + std::string((size_t)(7 - n), '.'))
        return false;
    *level = n;
    *i += 2;
    return true;
}

// The register-port chip's table from line at on, against the decoder.
inline size_t take_chip_table(judging *j, const std::vector<std::string> &lines, size_t at)
{
    route_facts *f = j->current;
    const chip_state &s = f->chip;
    std::string mode = s.mode_byte == NOT_SET ? "not set"
                       : s.mode_byte == 0x16  ? "stereo"
                       : s.mode_byte == 0x06  ? "mono"
                                              : "?";
    size_t i = at;
    std::string expected_mode = "  mode      " + mode;
    j->count->levels_rows++;
    if (i >= lines.size() || fields(lines[i]) != fields(expected_mode))
        problem(j, "the mode line is \"" + (i < lines.size() ? lines[i] : "") +
                       "\", the chip got " + mode);
    i++;
    if (i >= lines.size() || fields(lines[i]) != fields("  channel   left          right"))
        problem(j, "no channel heading in the chip's table");
    i++;
    const char *const ROW_NAMES[6] = { "FM", "DAC", "MIC", "AUX", "CDROM", "MASTER" };
    const int LEFT[6] = { 4, 3, 0, 2, 1, 5 };
    for (int r = 0; r < 6; r++, i++) {
        j->count->levels_rows++;
        std::vector<std::string> t = i < lines.size() ? fields(lines[i]) : std::vector<std::string>();
        size_t k = 1;
        int left, right;
        if (t.empty() || t[0] != ROW_NAMES[r] || !chip_side(t, &k, &left) ||
            !chip_side(t, &k, &right) || k != t.size()) {
            problem(j, std::string("the ") + ROW_NAMES[r] + " row is not one I can read: \"" +
                           (i < lines.size() ? lines[i] : "") + "\"");
            continue;
        }
        int want_left = s.byte[LEFT[r]] == NOT_SET ? NOT_SET : chip_level_of(s.byte[LEFT[r]]);
        int want_right =
            s.byte[LEFT[r] + 8] == NOT_SET ? NOT_SET : chip_level_of(s.byte[LEFT[r] + 8]);
        if (left != want_left || right != want_right)
            problem(j, std::string("the ") + ROW_NAMES[r] + " row says " + std::to_string(left) +
                           " and " + std::to_string(right) + " (-1: not set), the chip got " +
                           std::to_string(want_left) + " and " + std::to_string(want_right) +
                           ": \"" + lines[i] + "\"");
    }
    return i;
}

// The entry that sent a DSP write or master, as the table's from column
// gives it: "ENTRY at L:C".
inline std::string from_text(const route_facts *f, int k)
{
    if (k < 0 || k >= (int)f->reads.size())
        return "(no such entry " + std::to_string(k + 1) + ")";
    return f->reads[(size_t)k].shown + " at " + f->reads[(size_t)k].place;
}

inline std::string master_bar(int v)
{
    int filled = (v * 32 + 127) / 255;
    return std::string((size_t)filled, '#') + std::string((size_t)(32 - filled), '.');
}

// What is wrong with a master row, or "": "master SIDE V BAR FROM" for
// the value the card got (or "not set"). FROM is the master's own entry
// when it read a number; else the value held came from the last entry
// that read one (on the DSP route nothing else sets it), or from the
// start, and only a read at the end of the file may be said to be there.
inline std::string master_row_fault(const route_facts *f, int m, const std::string &line)
{
    const char *const SIDES[2] = { "left", "right" };
    std::vector<std::string> t = fields(line);
    int v = f->dsp.master[m];
    if (v == NOT_SET)
        return t == std::vector<std::string>{ "master", SIDES[m], "not", "set" }
                   ? ""
                   : "the card got no master " + std::string(SIDES[m]);
    if (t.size() < 5 || t[0] != "master" || t[1] != SIDES[m] || t[2] != std::to_string(v) ||
        t[3] != master_bar(v))
        return "the card got " + std::to_string(v) + " (" + master_bar(v) + ")";
    std::string from = t[4];
    for (size_t k = 5; k < t.size(); k++)
        from += " " + t[k];
    int k = f->dsp.channels + m;
    if (k >= (int)f->reads.size())
        return "no entry " + std::to_string(k + 1) + " was read";
    const read_at &own = f->reads[(size_t)k];
    if (own.number)
        return from == from_text(f, k) ? "" : "it came from " + from_text(f, k);
    int origin = k - 1;
    while (origin >= 0 && !f->reads[(size_t)origin].number)
        origin--;
    if (origin < 0)
        return from.find("no number had been read") != std::string::npos
                   ? ""
                   : "no number had been read, the value is the starting one";
    std::string source = from_text(f, origin);
    if (!starts_with(from, source))
        return "the value held came from " + source;
    if (from.find("end of the file") != std::string::npos && !own.at_end)
        return "the master's read, " + own.shown + " at " + own.place +
               ", is not at the end of the file";
    return "";
}

// The DSP card's table from line at on, against the decoder.
inline size_t take_dsp_table(judging *j, const std::vector<std::string> &lines, size_t at)
{
    route_facts *f = j->current;
    const dsp_state &s = f->dsp;
    size_t i = at;
    std::string output = s.output == NOT_SET ? "not set"
                         : s.output == 2     ? "stereo [56 02]"
                         : s.output == 4     ? "mono [56 04]"
                                             : "?";
    j->count->levels_rows++;
    if (i >= lines.size() || fields(lines[i]) != fields("  output    " + output))
        problem(j, "the output line is \"" + (i < lines.size() ? lines[i] : "") +
                       "\", the card got " + output);
    i++;
    if (i >= lines.size() || fields(lines[i]) != fields("  register  data  row  from"))
        problem(j, "no register heading in the DSP table");
    i++;
    // Each register byte in increasing order, its writes in the order sent.
    std::vector<size_t> order;
    for (size_t w = 0; w < s.writes.size(); w++)
        order.push_back(w);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return s.writes[a].reg < s.writes[b].reg; });
    bool told = false;              // one row told: the rows after it are off by as much
    for (size_t n = 0; n < order.size(); n++, i++) {
        const dsp_write &w = s.writes[order[n]];
        bool first = n == 0 || s.writes[order[n - 1]].reg != w.reg;
        bool last = n + 1 == order.size() || s.writes[order[n + 1]].reg != w.reg;
        bool twice = !(first && last);
        char head[64];
        snprintf(head, sizeof head, "%02x", w.reg);
        std::string want = "  " + std::string(first ? head : "  ") + "        ";
        snprintf(head, sizeof head, "%02x    ", w.data);
        want += head;
        want += w.row >= 0 ? std::to_string(w.row) : std::string("?");
        want += " " + from_text(f, w.position - 1) + ", channel " + std::to_string(w.position) +
                (w.right ? " right" : "") + (twice && last ? " (last)" : "");
        j->count->levels_rows++;
        bool differs = i >= lines.size() || fields(lines[i]) != fields(want) ||
                       (lines[i].size() > 2 && (lines[i][2] == ' ') == first);
        if (differs && !told)
            problem(j, "register row " + std::to_string(n + 1) + " of " +
                           std::to_string(order.size()) + " is \"" +
                           (i < lines.size() ? lines[i] : "") + "\", the card's write is \"" +
                           want + "\"");
        told = told || differs;
    }
    if (!told && i < lines.size() && !starts_with(lines[i], "  master "))
        problem(j, "a register row more than the card's " + std::to_string(order.size()) +
                       " writes: \"" + lines[i] + "\"");
    const char *const SIDES[2] = { "left", "right" };
    for (int m = 0; m < 2; m++, i++) {
        j->count->levels_rows++;
        std::string line = i < lines.size() ? lines[i] : "";
        std::string why = master_row_fault(f, m, line);
        if (!why.empty())
            problem(j, "the " + std::string(SIDES[m]) + " master row \"" + line + "\": " + why);
    }
    return i;
}

// mixcheck --verbose --levels output for one file, shown as path, against
// each route's trace (null: the route was not asked for). Appends what
// differs to problems.
inline void judge_output(const std::string &path, const std::string &bytes,
                         const std::string &output, const std::vector<std::string> *traces[2],
                         tally *count, std::vector<std::string> *problems)
{
    read_at header;
    std::vector<read_at> reads = model_reads(bytes, &header, 16);
    set_places(bytes, &header, &reads);
    bool level_words = !levels_claimed(header.shown).empty();
    for (const read_at &read : reads)
        level_words = level_words || !levels_claimed(read.shown).empty();
    route_facts facts[2];
    for (int r = 0; r < 2; r++) {
        facts[r].which = (route)r;
        facts[r].bytes = &bytes;
        facts[r].header = header;
        facts[r].reads = reads;
        facts[r].level_words = level_words;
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
    std::vector<std::string> lines = split_lines(output);
    bool tables[2] = { false, false };
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &line = lines[i];
        std::string at, rest;
        if (!after_place(line, path, &at, &rest))
            continue;
        if (at.empty()) {
            for (int r = 0; r < 2; r++) {
                std::string title = std::string(ROUTE_TITLE[r]) + ": ";
                if (!starts_with(rest, title))
                    continue;
                std::string what = rest.substr(title.size());
                if (starts_with(what, "probe ")) {
                    if (!traces[r])
                        problems->push_back(std::string("a route not asked for: ") + line);
                    j.current = traces[r] ? &facts[r] : nullptr;
                    j.info_lines = 0;
                    j.entry = -2;
                    j.probe_seen[r] = true;
                } else if (what == "the chip ends up holding" && r == REGISTER && traces[r]) {
                    j.current = &facts[r];
                    tables[r] = true;
                    i = take_chip_table(&j, lines, i + 1) - 1;
                } else if (what == "what each register byte last received" && r == DSP &&
                           traces[r]) {
                    j.current = &facts[r];
                    tables[r] = true;
                    i = take_dsp_table(&j, lines, i + 1) - 1;
                }
            }
            if (starts_with(rest, "note: "))
                take_note(&j, rest.substr(6), line);
            continue;
        }
        if (!j.current)
            continue;
        if (is_entry_line(&j, at, rest)) {
            take_info_line(&j, rest, line);
        } else if (starts_with(rest, "note: ")) {
            take_note(&j, rest.substr(6), line);
        } else if (!starts_with(rest, "warning: ") && !starts_with(rest, "error: ") &&
                   !starts_with(rest, "remark: ")) {
            const read_at *r = next_read(&j);
            problem(&j, "a line that is no diagnostic, no note and not the next entry's (" +
                            (r ? "\"" + r->shown + "\" at " + r->place
                               : std::string("none left")) +
                            "): " + line);
        }
    }
    for (int r = 0; r < 2; r++) {
        if (traces[r] && !j.probe_seen[r])
            problems->push_back(std::string(ROUTE_TITLE[r]) + ": no probe line (--verbose?)");
        if (traces[r] && !tables[r])
            problems->push_back(std::string(ROUTE_TITLE[r]) + ": no --levels table");
    }
}

} // namespace judge

#endif
