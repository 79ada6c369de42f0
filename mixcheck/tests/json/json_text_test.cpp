// mixcheck.json_text: --format json says what the text says. For every
// file of the fixture corpus (mixcheck's fixtures, traps and --fix inputs,
// and the examples), under its own name, mixcheck runs with each option
// set twice, as text and as JSON, and the text that this test makes from
// the JSON alone, written here apart from the checker's renderer, must be
// the text mixcheck printed: every finding's lines (place, severity,
// route, entry, message, code, the source line and its underline, fix-it
// and notes), the --verbose lines, the notes on what is not shown, the
// --levels tables, the summaries, the closing line, with the same exit
// status. Where the text shows a byte of the file as \xNN, the JSON has
// the byte itself: such lines are compared with their \xNN read back. A
// line the text alone places among the diagnostics (--verbose's, a note
// on the warnings not shown) must be there once. Besides: --quiet leaves
// the JSON as it is, --verbose only adds its keys, --ignore leaves the
// code out of the JSON as out of the text, each claim of a finding is
// worded in one of its notes, one run over every file and a missing one
// says the same both ways, and mixcheck(1)'s example is what
// mixcheck --format json stereo.mix prints.
//
//   json_text_test --mixcheck=PATH --examples=DIR --files=DIR... --manual=PAGE

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "mixcheck/tests/soundness/json.h"
#include "support/mix_dir.h"
#include "support/run_case.h"

namespace {

// Runs the tool twice for a set of arguments, as text and as JSON, and rebuilds the text from the
// parsed document. document_lines and the functions under it fill a rendered: lines that must come
// in sequence, and placed lines that may stand anywhere. compare first takes the placed ones out
// of the real output, then walks the rest in step. main drives this over the corpus, with the
// plain run first because later option sets are measured against its document. A mismatch goes to
// fail, which counts and carries on, and the count decides the exit status.
std::string mixcheck;
int failures = 0;
const int FAILURES_SHOWN = 20;

void fail(const std::string &what)
{
    // Counts past the limit too: the first 20 are printed, and the rest still show in the total
    // and the exit status.
    if (failures++ < FAILURES_SHOWN)
        printf("FAIL: %s\n", what.c_str());
}


std::string read_whole(const std::string &path)
{
    // Binary mode keeps CR LF as it is. A file that cannot be opened reads as empty, which
    // check_manual then reports as a missing example.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every *.mix of dir, under its trap's .name where it has one.
void add_dir(std::vector<mix_file> *files, const std::string &dir)
{
    std::vector<mix_file> found = read_mix_dir(dir);
    // A directory without mix files ends the run with 2, since a mistyped path would otherwise
    // just shrink the corpus unnoticed.
    if (found.empty()) {
        fprintf(stderr, "json_text: no mix file in %s\n", dir.c_str());
        exit(2);
    }
    files->insert(files->end(), found.begin(), found.end());
}

// ---------------------------------------------------------------- text

bool shows(unsigned char c)
{
    // Used for fix-it replacements, where backslash and quote are escaped as well; the source line
    // above them leaves those two as they are.
    return c >= ' ' && c < 0x7F && c != '\\' && c != '"';
}

std::string hex(unsigned char c)
{
    char text[8];
    snprintf(text, sizeof text, "\\x%02x", c);
    return text;
}

// A line of the text with each \xNN turned back into its byte.
std::string unescape(const std::string &line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); i++) {
        // An escape needs four characters, so the last one, at i + 3, must still lie inside the
        // line. Anything shorter, or without two hex digits, is copied as it stands.
        if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x' &&
            isxdigit((unsigned char)line[i + 2]) && isxdigit((unsigned char)line[i + 3])) {
            out += (char)strtol(line.substr(i + 2, 2).c_str(), nullptr, 16);
            // With the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out += line[i];
        }
    }
    return out;
}

// A line the text must hold: as it is, or with its \xNN read back.
struct want {
    std::string text;
    // True for lines that may carry bytes of the file: text then holds the raw bytes, and the
    // printed line is unescaped before the comparison. False demands the exact characters.
    bool bytes;
};

bool same(const want &w, const std::string &line)
{
    return w.bytes ? unescape(line) == w.text : line == w.text;
}

std::string num(const json::value &v)
{
    return std::to_string(v.num());
}

// "PATH:L:C: " or "PATH: ".
std::string place(const std::string &path, const json::value &position)
{
    // A null position gives the path alone, as print_place does for a negative offset.
    if (position.is_null())
        return path + ": ";
    return path + ":" + num(position["line"]) + ":" + num(position["column"]) + ": ";
}

const char *title(const std::string &route)
{
    // Any name but register gets the DSP title.
    return route == "register" ? "register-port route" : "DSP-command route";
}

std::string plural(long n, const char *one, const char *more)
{
    // The caller passes both wordings, so this serves nouns and verbs alike: warning takes its s
    // for many, follow takes it for one.
    return n == 1 ? one : more;
}

// A finding's lines: its first line, then unless quiet its source line,
// underline and fix-its, and its notes.
void finding_lines(const std::string &path, const json::value &f, bool quiet, std::vector<want> *out)
{
    const json::value &span = f["span"];
    if (quiet && f["severity"].text == "remark")
        return;                 // --quiet: warnings and errors alone
    std::string first = place(path, span["start"]) + f["severity"].text + ": ";
    if (!f["route"].is_null())
        first += std::string(title(f["route"].text)) + ": ";
    if (!f["entry"].is_null())
        first += f["entry"].text + ": ";
    // Entry and message hold the file's bytes unescaped in the JSON, so this line is compared with
    // its escapes read back.
    out->push_back({ first + f["message"].text + " [" + f["code"].text + "]", true });
    if (quiet)
        return;
    if (!span.is_null()) {
        // The JSON gives the excerpt already cut: first_offset is the file offset of its first
        // byte, and the two cut flags say where the dots go.
        const json::value &src = f["source"];
        long from = src["first_offset"].num();
        long offset = span["start"]["offset"].num(), end = span["end"]["offset"].num();
        std::string shown = src["cut_before"].boolean ? "..." : "";
        // pad grows to the blanks before the span and marks to the underline. pad starts with
        // three blanks when dots stand in front, and the fix-its reuse it to line up with the
        // span.
        std::string pad = src["cut_before"].boolean ? "   " : "", marks;
        for (size_t i = 0; i < src["text"].text.size(); i++) {
            unsigned char c = (unsigned char)src["text"].text[i];
            // Each byte of the excerpt is one byte of the file, so its index added to from gives
            // the file offset to hold against the span.
            long at = from + (long)i;
            std::string cell = c == '\t' || (c >= ' ' && c < 0x7F) ? std::string(1, (char)c) : hex(c);
            shown += cell;
            // Runs once for each column the byte takes. A three-byte span of plain digits gives
            // ^~~; if its first byte is shown as \xe9, that byte alone gives ^~~~ and the other
            // two add ~~.
            for (size_t k = 0; k < cell.size(); k++) {
                if (at < offset)
                    pad += c == '\t' ? '\t' : ' ';
                else if (at < end)
                    marks += at == offset && k == 0 ? '^' : '~';
            }
        }
        if (src["cut_after"].boolean)
            shown += "...";
        char head[16];
        snprintf(head, sizeof head, "%5lld | ", src["line"].num());
        // Compared character by character: reading escapes back would hide a byte that the text
        // failed to escape, and would upset the match with the underline's width.
        out->push_back({ head + shown, false });
        // A span of no bytes, as at the end of the file, leaves marks empty and still gets its
        // caret.
        out->push_back({ "      | " + pad + (marks.empty() ? "^" : marks), false });
        for (const json::value &fix : f["fixits"].items) {
            std::string replacement;
            for (unsigned char c : fix["replacement"].text)
                replacement += shows(c) ? std::string(1, (char)c) : hex(c);
            out->push_back({ "      | " + pad + replacement, false });
        }
    }
    // Notes have no place of their own in the text: each repeats the start of the finding's span.
    for (const json::value &n : f["notes"].items)
        out->push_back({ place(path, span["start"]) + "note: " + n["message"].text, true });
}

std::string bar(long value, long high, int width)
{
    // Adding half of high rounds to the nearest cell: 128 of 255 over 16 cells is (2048 + 127) /
    // 255 = 8, so eight # and eight dots. value must lie between 0 and high, since a count below
    // zero would turn into a huge size.
    long filled = (value * width + high / 2) / high;
    return std::string((size_t)filled, '#') + std::string((size_t)(width - filled), '.');
}

std::string padded(const std::string &text, size_t width)
{
    // Pads but never cuts, so an overlong text pushes the columns after it to the right.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string chip_side(const json::value &level, bool pad)
{
    if (level.is_null())
        return pad ? padded("not set", 14) : "not set";
    // One digit, a blank, seven cells and five blanks make 14 columns, the width to which "not
    // set" is padded, so the right side starts in the same column either way.
    return num(level) + " " + bar(level.num(), 7, 7) + (pad ? "     " : "");
}

std::string from(const json::value &f)
{
    return f["entry"].text + " at " + num(f["position"]["line"]) + ":" +
           num(f["position"]["column"]);
}

std::string hex2(long n)
{
    // Bare digits for the tables, unlike hex, which adds the \x of an escape.
    char text[8];
    snprintf(text, sizeof text, "%02lx", n);
    return text;
}

// A table line as the text prints it: within 79 columns, carried on at a
// blank, each further line indented by indent; a word wider than the room
// stands alone.
void push_wrapped(const std::string &line, size_t indent, std::vector<want> *out)
{
    const size_t WIDTH = 79;
    std::string rest = line;
    size_t room = WIDTH;
    std::string lead;
    while (!rest.empty()) {
        size_t cut = rest.size();
        // A rest that fits whole skips the search, keeps cut at its end and so finishes the loop.
        if (rest.size() > room) {
            cut = std::string::npos;
            // Looks backwards from room itself, because a blank there leaves a piece of exactly
            // room characters. The blank must follow a non-blank, so that a run of blanks is cut
            // at its start and the piece has no trailing ones.
            for (size_t i = room; i > 0 && cut == std::string::npos; i--)
                if (rest[i] == ' ' && rest[i - 1] != ' ')
                    cut = i;
            // No blank within the room: the long word is kept whole and the cut falls on the first
            // blank after it, or on the end of the text.
            if (cut == std::string::npos)
                cut = std::min(rest.find(' ', room), rest.size());
        }
        out->push_back({ lead + rest.substr(0, cut), true });
        // The blanks at the break are dropped, as the next line brings its own indent.
        size_t next = rest.find_first_not_of(' ', cut);
        rest = next == std::string::npos ? "" : rest.substr(next);
        lead = std::string(indent, ' ');
        // Carried-on lines lose the indent from their room: with an indent of 23, 56 characters
        // are left of the 79.
        room = WIDTH - indent;
    }
}

void table_lines(const std::string &path, const json::value &t, std::vector<want> *out)
{
    // The two kinds of table share no rows: the chip's lists channels with a left and a right
    // side, the DSP's lists register writes and then the masters.
    if (t["kind"].text == "chip") {
        push_wrapped(path + ": register-port route: the chip ends up holding", 2, out);
        out->push_back({ "  mode      " + (t["mode"].is_null() ? std::string("not set") : t["mode"].text), true });
        out->push_back({ "  channel   left          right", true });
        for (const json::value &row : t["channels"].items)
            out->push_back({ "  " + padded(row["channel"].text, 9) + " " + chip_side(row["left"], true) +
                                 chip_side(row["right"], false),
                             true });
        return;
    }
    push_wrapped(path + ": DSP-command route: what each register byte last received", 2, out);
    out->push_back({ "  output    " + (t["output"].is_null() ? std::string("not set")
                                                               : t["output"].text + " [56 " +
                                                                     hex2(t["output_byte"].num()) + "]"),
                     true });
    out->push_back({ "  register  data  row  from", true });
    // No register has this number, so the first row always prints its own.
    long reg = -1;
    for (const json::value &w : t["writes"].items) {
        // Consecutive writes to one register print its number only on the first row; the others
        // get 12 blanks, the same width as the margin, two digits and eight blanks.
        std::string line = w["register"].num() != reg ? "  " + hex2(w["register"].num()) + "        "
                                                      : "            ";
        reg = w["register"].num();
        // An unknown row shows as ? and four blanks, five columns like a padded row number with
        // its blank.
        line += hex2(w["data"].num()) + "    " +
                (w["row"].is_null() ? std::string("?    ") : padded(num(w["row"]), 4) + " ");
        line += from(w["from"]) + ", channel " + num(w["channel"]) +
                (w["right"].boolean ? " right" : "") + (w["last_of_several"].boolean ? " (last)" : "");
        // 23 is the column where the "from" text starts: 12 for the register, 6 for the data and 5
        // for the row. Carried-on text lines up under it.
        push_wrapped(line, 23, out);
    }
    for (const json::value &m : t["masters"].items) {
        std::string line = "  master " + padded(m["side"].text, 5) + " ";
        if (m["value"].is_null()) {
            // A master without a value has no bar and no source, so the rest of the row is
            // skipped.
            push_wrapped(line + "not set", 38, out);
            continue;
        }
        // Label, value, bar and blanks add up to 15 + 5 + 16 + 2 = 38 columns, the indent used
        // when the row is carried on.
        line += padded(num(m["value"]), 4) + " " + bar(m["value"].num(), 255, 16) + "  ";
        // The source decides the wording. Only "held" reads held_for, and a starting value names
        // no entry because none supplied it; any other source gives just the entry and its place.
        const std::string &source = m["source"].text;
        if (source == "starting value")
            line += "the starting value: no number had been read";
        else if (source == "again at the end")
            line += from(m["from"]) + ", again at the end";
        else if (source == "held")
            line += from(m["from"]) + ", held for " + from(m["held_for"]);
        else
            line += from(m["from"]);
        push_wrapped(line, 38, out);
    }
}

struct rendered {
    std::vector<want> lines;        // in order
    std::vector<want> placed;       // the text places them among the diagnostics
};

// The lines of one checked file.
void file_lines(const json::value &file, const std::string &bytes, bool quiet, bool verbose,
                bool levels, rendered *r)
{
    const std::string &path = file["path"].text;
    const json::value &routes = file["routes"];
    // The file's own findings, then each route's with its table after them.
    std::vector<std::string> order = { "" };
    // Routes follow in the document's own order, behind the empty name that stands for findings
    // without a route.
    for (const json::value &route : routes.items)
        order.push_back(route["route"].text);
    // Findings are picked by route on each pass, so the JSON may list them in any mix of routes,
    // but their order within one route must be the text's.
    for (const std::string &route : order) {
        for (const json::value &f : file["findings"].items)
            if ((f["route"].is_null() && route.empty()) || (!f["route"].is_null() && f["route"].text == route))
                finding_lines(path, f, quiet, &r->lines);
        for (const json::value &rt : routes.items)
            if (rt["route"].text == route && levels) {
                // A missing table is reported here by name, as rendering a null value would only
                // give a puzzling difference later.
                if (!rt.has("levels"))
                    fail(path + ": " + route + ": --levels, but no table");
                else
                    table_lines(path, rt["levels"], &r->lines);
            }
    }
    // Comes before the quiet return further down: --quiet does not silence the notes on dropped
    // diagnostics or lines.
    for (const json::value &n : file["not_kept"].items)
        r->lines.push_back({ path + ": note: " + (n["route"].is_null() ? "" : std::string(title(n["route"].text)) + ": ") +
                                 num(n["count"]) + " more diagnostic" + plural(n["count"].num(), "", "s") +
                                 " [" + n["code"].text + "] past what mixcheck keeps of one file " +
                                 plural(n["count"].num(), "is", "are") + " not shown",
                             true });
    if (file["lines_not_kept"].num())
        r->lines.push_back({ path + ": note: " + num(file["lines_not_kept"]) + " more line" +
                                 plural(file["lines_not_kept"].num(), "", "s") +
                                 " past what mixcheck keeps of one file " +
                                 plural(file["lines_not_kept"].num(), "is", "are") + " not shown",
                             true });
    for (const json::value &rt : routes.items) {
        std::string t = title(rt["route"].text);
        long hidden = rt["hidden_warnings"].num();
        // These notes go to placed because the JSON holds only a count and a reason, not where
        // among the diagnostics the text prints them.
        if (hidden && !quiet) {
            // For 3 warnings this reads "3 more warnings follow", for 1 "1 more warning follows";
            // the UTF-16 wording leaves out "more".
            std::string counted = std::to_string(hidden) + " " +
                                  (rt["hidden_because"].text == "utf-16" ? "" : "more ") + "warning" +
                                  plural(hidden, "", "s") + " follow" + plural(hidden, "s", "");
            if (rt["hidden_because"].text == "utf-16")
                r->placed.push_back({ path + ":1:1: note: " + t + ": " + counted +
                                          " from the UTF-16 text [MX118] and " + plural(hidden, "is", "are") +
                                          " not shown", true });
            else
                r->placed.push_back({ place(path, rt["shift_at"]) + "note: " + t + ": " + counted +
                                          " from this shift and " + plural(hidden, "is", "are") +
                                          " not shown", true });
        }
        if (!verbose)
            continue;
        // Reports missing keys and still goes on, so the comparison of the other lines is not
        // lost.
        if (!rt.has("probe") || !rt.has("reads") || !rt.has("unread"))
            fail(path + ": " + t + ": --verbose, but no probe, reads or unread");
        r->placed.push_back({ path + ": " + t + ": " + rt["probe"].text, true });
        for (const json::value &read : rt["reads"].items)
            r->placed.push_back({ place(path, read["span"]["start"]) + read["entry"].text + ": " +
                                      read["action"].text, true });
        for (const json::value &u : rt["unread"].items)
            r->placed.push_back({ place(path, u["span"]["start"]) + "note: " + u["entry"].text + ": " +
                                      u["note"].text, true });
        long unread = rt["unread_entries"].num();
        // unread_entries counts them all, while the list may be shorter: 20 entries with 16 listed
        // give "4 more entries never read", placed at the end of the file.
        long more = unread - (long)rt["unread"].items.size();
        if (more > 0)
            r->placed.push_back({ path + ":" + place_of(bytes, (long)bytes.size()) + ": note: " +
                                      std::to_string(more) +
                                      (more == 1 ? " more entry never read" : " more entries never read"),
                                  true });
        // Tests the full count, not the list, so the line is expected only when really nothing was
        // left.
        if (unread == 0)
            r->placed.push_back({ path + ": " + t + ": nothing in the file is left unread", true });
    }
    if (quiet)
        return;
    for (const json::value &rt : routes.items) {
        // The summary comes last for each route, after the diagnostics and tables of all routes.
        // The probe's byte is part of the bytes sent.
        long sent = rt["bytes_sent"].num(), echoes = rt["echo_lines"].num(), w = rt["warnings"].num(),
             e = rt["errors"].num(), m = rt["remarks"].num();
        r->lines.push_back({ path + ": " + title(rt["route"].text) + ": " + std::to_string(sent) + " byte" +
                                 plural(sent, "", "s") + " sent (probe included), " +
                                 std::to_string(echoes) + " echo line" + plural(echoes, "", "s") + ", " +
                                 std::to_string(w) + " warning" + plural(w, "", "s") + ", " +
                                 std::to_string(e) + " error" + plural(e, "", "s") + ", " +
                                 std::to_string(m) + " remark" + plural(m, "", "s"),
                             false });
    }
}

// The text a document says, stdout and stderr.
void document_lines(const json::value &doc, const std::vector<mix_file> &files, bool quiet,
                    bool verbose, bool levels, rendered *out, std::vector<want> *errors)
{
    for (const json::value &file : doc["files"].items) {
        // A file that could not be checked speaks on both streams: the problem on stderr, and a
        // "not checked" line on stdout unless quiet. It has no routes to render.
        if (!file["checked"].boolean) {
            errors->push_back({ file["path"].text + ": error: " + file["problem"].text, true });
            if (!quiet)
                out->lines.push_back({ file["path"].text + ": not checked", true });
            continue;
        }
        // The file's bytes are looked up by name, since the JSON does not carry them; they serve
        // only to place the note at the end of the file.
        std::string bytes;
        for (const mix_file &f : files)
            if (f.name == file["path"].text)
                bytes = f.bytes;
        file_lines(file, bytes, quiet, verbose, levels, out);
    }
    if (!quiet && !doc["first_code_found"].is_null())
        out->lines.push_back({ "for more on a code, try mixcheck --explain " + doc["first_code_found"].text, false });
}

// The text's lines against what the JSON says, with what tells them apart.
std::string compare(const rendered &r, const std::vector<std::string> &text)
{
    // Marks the lines already matched by a placed want, so that two equal wants need two lines and
    // the walk below can pass over them.
    std::vector<bool> taken(text.size(), false);
    for (const want &w : r.placed) {
        // Takes the first free line that matches, wherever it stands.
        size_t i = 0;
        while (i < text.size() && (taken[i] || !same(w, text[i])))
            i++;
        if (i == text.size())
            return "the text has no line \"" + w.text + "\"";
        taken[i] = true;
    }
    // k is the next expected line. Each line not taken must equal it, so a missing, extra or
    // swapped line stops the walk at the first difference.
    size_t k = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (taken[i])
            continue;
        if (k == r.lines.size())
            return "the text has a line more: \"" + text[i] + "\"";
        if (!same(r.lines[k], text[i]))
            return "the text has \"" + text[i] + "\" where the JSON says \"" + r.lines[k].text + "\"";
        k++;
    }
    // The text ended early: expected lines remain. An empty result means that both sides agree.
    if (k < r.lines.size())
        return "the text has no line \"" + r.lines[k].text + "\"";
    return "";
}

// ---------------------------------------------------------------- runs

run_result run(const std::vector<mix_file> &files, const std::vector<std::string> &args)
{
    run_case c;
    c.has_args = true;
    c.args = args;
    // The tool gets just these files, under the names used in the arguments; a name passed without
    // a file here is the missing-file case.
    for (const mix_file &f : files)
        c.files.push_back({ f.name, f.bytes });
    return run_tool({ mixcheck }, c, "");
}

std::string joined(const std::vector<std::string> &args)
{
    // For failure messages only; nothing runs this string.
    std::string text = "mixcheck";
    for (const std::string &a : args)
        text += " " + a;
    return text;
}

bool parsed(const run_result &r, const std::string &what, json::value *doc)
{
    std::string error;
    // Only an unreadable document returns false, as there is nothing left to compare. The two
    // checks below record a failure and let the caller go on.
    if (!json::parse(r.stdout_text, doc, &error)) {
        fail(what + ": not one JSON document: " + error);
        return false;
    }
    // In JSON mode the problems belong in the document, even for a file that cannot be opened.
    if (!r.stderr_text.empty())
        fail(what + ": stderr is not empty: " + r.stderr_text);
    // The status is checked twice: here the document against its own run, and in both_ways the
    // JSON run against the text run.
    if ((*doc)["exit_status"].num() != r.status)
        fail(what + ": the document says status " + num((*doc)["exit_status"]) + ", the run " +
             std::to_string(r.status));
    return true;
}

// The same command as text and as JSON: the text the JSON says; the JSON.
bool both_ways(const std::vector<mix_file> &files, const std::vector<std::string> &args,
               json::value *doc, long *claims)
{
    // The format goes in front, so the caller's arguments keep their order and file names stay
    // last.
    std::vector<std::string> json_args = { "--format", "json" };
    json_args.insert(json_args.end(), args.begin(), args.end());
    run_result text = run(files, args), js = run(files, json_args);
    std::string what = joined(args);
    if (!parsed(js, joined(json_args), doc))
        return false;
    if (text.status != js.status)
        fail(what + ": status " + std::to_string(text.status) + " as text, " +
             std::to_string(js.status) + " as JSON");
    // The renderer must be told what the text run was asked to show, because the JSON does not
    // depend on --quiet.
    auto has = [&](const char *flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
    rendered out;
    std::vector<want> errors;
    document_lines(*doc, files, has("--quiet"), has("--verbose"), has("--levels"), &out, &errors);
    std::string d = compare(out, split_lines(text.stdout_text));
    if (!d.empty())
        fail(what + ": stdout: " + d);
    // stderr goes through the same comparison, with its lines in sequence and none placed.
    rendered err;
    err.lines = errors;
    d = compare(err, split_lines(text.stderr_text));
    if (!d.empty())
        fail(what + ": stderr: " + d);
    // Each claim is worded in one of the finding's notes.
    for (const json::value &file : (*doc)["files"].items)
        for (const json::value &f : file["findings"].items) {
            // A line break after each note keeps a phrase from matching across the end of one and
            // the start of the next.
            std::string notes;
            for (const json::value &n : f["notes"].items)
                notes += n["message"].text + "\n";
            const json::value &c = f["claims"];
            auto says = [&](const std::string &words) {
                return notes.find(words) != std::string::npos;
            };
            // A master claim is a number or, when nothing is sent, a string. Either way a note may
            // speak of this side or of both at once, and both wordings count.
            auto master = [&](const char *key, const char *side) {
                const json::value &m = c[key];
                if (m.kind == json::value::STRING)
                    return says(std::string("the ") + side + " master is not sent") ||
                           says("no master is sent");
                return says(std::string("the ") + side + " master gets " + num(m)) ||
                       says("both masters get " + num(m));
            };
            // The wording is worked out for all five keys, even ones this finding does not claim;
            // those results go unused because the loop below asks c.has first.
            const struct {
                const char *key;
                bool worded;
            } WORDED[] = {
                { "value_sent", says("sent as " + num(c["value_sent"])) },
                { "chip_level", says("level " + num(c["chip_level"])) },
                { "channel_12", says("channel 12 gets " + num(c["channel_12"])) },
                { "left_master", master("left_master", "left") },
                { "right_master", master("right_master", "right") },
            };
            for (const auto &w : WORDED) {
                if (!c.has(w.key))
                    continue;
                // Totalled over the whole run for the closing line, where a count of zero would
                // show that no claim was tested.
                ++*claims;
                if (!w.worded)
                    fail(what + ": " + f["code"].text + " claims " + w.key + " " +
                         (c[w.key].kind == json::value::STRING ? c[w.key].text : num(c[w.key])) +
                         ", which no note of it says:\n" + notes);
            }
        }
    return true;
}

// The document written back as text, with what --verbose and --levels add
// taken out when drop_verbose.
std::string dump(const json::value &v, bool drop_verbose)
{
    // Serves only to test two documents for equality: strings are not escaped and keys are not
    // quoted, so the result is not JSON. Members keep their order, so a changed order counts as a
    // difference.
    switch (v.kind) {
    case json::value::NUL:
        return "null";
    case json::value::BOOLEAN:
        return v.boolean ? "true" : "false";
    case json::value::NUMBER:
        return std::to_string(v.number);
    case json::value::STRING:
        return "\"" + v.text + "\"";
    case json::value::ARRAY: {
        std::string out = "[";
        for (const json::value &item : v.items)
            out += dump(item, drop_verbose) + ",";
        return out + "]";
    }
    case json::value::OBJECT: {
        std::string out = "{";
        // The four names are dropped at any depth, wherever a member is called so.
        for (const auto &m : v.members)
            if (!drop_verbose || (m.first != "probe" && m.first != "reads" && m.first != "unread" &&
                                  m.first != "levels"))
                out += m.first + ":" + dump(m.second, drop_verbose) + ",";
        return out + "}";
    }
    }
    // Reached only for a kind outside the six cases.
    return "";
}

// The man page's example: the lines after its command, to the block's end.
void check_manual(const std::string &page, const std::vector<mix_file> &corpus)
{
    const std::string COMMAND = "$ mixcheck --format json stereo.mix";
    std::vector<std::string> lines = split_lines(read_whole(page)), example;
    // The whole line must equal the command, prompt included.
    auto at = std::find(lines.begin(), lines.end(), COMMAND);
    // When the command is not found, i starts at the end instead of one past it, and the empty
    // example is reported below. .Ed closes the display block in the page's source.
    for (auto i = at == lines.end() ? at : at + 1; i != lines.end() && *i != ".Ed"; ++i)
        example.push_back(*i);
    if (example.empty()) {
        fail(page + ": no example after \"" + COMMAND + "\"");
        return;
    }
    for (const mix_file &f : corpus)
        if (f.name == "stereo.mix") {
            // Runs on the first stereo.mix of the corpus alone, under the very name the page uses,
            // because the name appears in the output.
            run_result r = run({ f }, { "--format", "json", "stereo.mix" });
            std::string d = first_difference(split_lines(r.stdout_text), example);
            if (!d.empty())
                fail(page + ": the example is not what mixcheck prints: " + d);
            return;
        }
    fail("no stereo.mix in the corpus, for the man page's example");
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<mix_file> corpus;
    std::string value, manual;
    for (int i = 1; i < argc; i++) {
        if (take_option(argv[i], "--mixcheck", &value))
            mixcheck = absolute_path(value);
        else if (take_option(argv[i], "--manual", &manual))
            ;
        else if (take_option(argv[i], "--files", &value) || take_option(argv[i], "--examples", &value))
            add_dir(&corpus, value);
        else {
            fprintf(stderr, "json_text: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // All three must be given: without a tool, files or a page, part of the test would pass
    // untried.
    if (mixcheck.empty() || corpus.empty() || manual.empty()) {
        fprintf(stderr, "usage: json_text_test --mixcheck=PATH --examples=DIR --files=DIR... "
                        "--manual=PAGE\n");
        return 2;
    }
    // Needs the corpus complete, so it waits until all arguments are read.
    check_manual(manual, corpus);
    // The empty set must stay first: its document becomes the base for the --quiet and --verbose
    // comparisons. The --route sets are checked only as text against JSON.
    const std::vector<std::vector<std::string>> SETS = {
        {}, { "--quiet" }, { "--verbose", "--levels" }, { "--route", "register" },
        { "--route", "dsp", "--levels" },
    };
    long runs = 0, findings = 0, claims = 0, ignored = 0;
    for (const mix_file &f : corpus) {
        // Outlives the loop over the sets: later sets compare with it, and the --ignore step takes
        // its code from it.
        json::value first;
        for (const auto &set : SETS) {
            std::vector<std::string> args = set;
            args.push_back(f.name);
            json::value doc;
            // both_ways starts the tool twice, once for each format.
            runs += 2;
            if (!both_ways({ f }, args, &doc, &claims))
                continue;
            // Findings are counted on the plain run alone, so each file adds its own once and not
            // once per set.
            if (set.empty()) {
                first = doc;
                for (const json::value &file : doc["files"].items)
                    findings += (long)file["findings"].items.size();
            } else if (set[0] == "--quiet" && dump(doc, false) != dump(first, false)) {
                // Nothing is dropped on either side here, so the two documents must be equal
                // member for member.
                fail(f.name + ": --quiet changes the JSON");
            } else if (set[0] == "--verbose" && dump(doc, true) != dump(first, false)) {
                // Only the verbose document has its extra keys dropped; the plain one is dumped
                // whole, so finding one of those keys there would fail too.
                fail(f.name + ": --verbose --levels change the JSON beyond their keys");
            }
        }
        // --ignore: the first code found leaves the JSON too.
        const json::value &found = first["files"].items.empty() ? first : first["files"].items[0]["findings"];
        // Without findings there is no code to ignore, and the file does not count among the
        // --ignore ones.
        if (found.items.empty())
            continue;
        std::string code = found.items[0]["code"].text;
        json::value doc;
        runs += 2;
        if (!both_ways({ f }, { "--ignore", code, f.name }, &doc, &claims))
            continue;
        ignored++;
        // Goes through all that is left, since one code may have several findings in a file.
        // both_ways has already checked that the text agrees.
        for (const json::value &x : doc["files"].items[0]["findings"].items)
            if (x["code"].text == code)
                fail(f.name + ": --ignore " + code + " leaves " + code + " in the JSON");
    }
    // Every file in one run, with a file that is not there.
    std::vector<std::string> args = { "--levels" };
    // The directories may share file names, but one run can hold each name only once, so the first
    // file of a name is kept.
    std::vector<mix_file> all;
    for (const mix_file &f : corpus)
        if (std::none_of(all.begin(), all.end(), [&](const mix_file &a) { return a.name == f.name; })) {
            all.push_back(f);
            args.push_back(f.name);
        }
    // Behind --levels and halfway through the names: with 10 files it becomes the sixth, so files
    // on both sides show that a missing one does not stop the run.
    args.insert(args.begin() + 1 + (long)all.size() / 2, "MISSING.MIX");
    json::value doc;
    runs += 2;
    // The missing file has its own object in the document, hence one more than the files handed
    // over.
    if (both_ways(all, args, &doc, &claims) && doc["files"].items.size() != all.size() + 1)
        fail("the run over every file has " + std::to_string(doc["files"].items.size()) +
             " file objects, not " + std::to_string(all.size() + 1));
    // Printed on success as well, so the log shows how much was covered.
    printf("mixcheck.json_text: %zu files, %ld runs: %ld findings, %ld claims worded, --ignore on "
           "%ld files; %d failure(s)\n",
           corpus.size(), runs, findings, claims, ignored, failures);
    // 1 for any failure, also those past the printing limit; 2 is kept for wrong arguments and
    // empty directories.
    return failures ? 1 : 0;
}
