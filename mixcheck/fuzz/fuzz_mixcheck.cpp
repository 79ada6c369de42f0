// libFuzzer target fuzz.mixcheck: the checker itself, in process, on each
// input taken as a mix file, on both routes, read through --format json.
// Beyond what the sanitizers catch it holds:
// - the run ends (a call to exit, such as an internal limit's 70, is a
//   finding), with status 0, 1 or 2, which the document gives too, and
//   the document is one JSON document (mixcheck/tests/soundness/json.h);
// - each route's summary counts exactly the findings of that route and of
//   the file as a whole, by severity, and those the caps left out;
// - every finding has a code of the table, with its severity;
// - a route run given the file's scan (whose entries spare it reading the
//   rest of the file) records the same entries left unread, and as many of
//   them, as the same run reading the rest itself;
// - --fix, into memory, either refuses, or gives a text that is clean on
//   the register-port route and, when the input ran that route to its end,
//   sends the same register bytes;
// - for each of --route register, dsp and both (with --levels --verbose):
//   status 0 only when the input's words form the route's layout, and then
//   every route asked for sends, through the program's own route code
//   (run_route), the events of the canonical file made from the words;
//   and, whatever the status, the --levels tables and the notes' claims
//   agree with the route's events, decoded by the soundness test's own
//   decoder (mixcheck/tests/soundness/judge.h).
// A broken invariant is reported with the output and aborts. Half the
// mutations are the changes users make, which coverage alone seldom finds
// in a clean file: a number moved by a multiple of 65536 (it reads the
// same in 16 bits but asks for another level) or set to an edge of a
// range; a line deleted, repeated, swapped with another or cut after its
// first word; the final line end dropped.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mixcheck/core/capture.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/fix_plan.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/run.h"
#include "mixcheck/tests/soundness/json.h"
#include "mixcheck/tests/soundness/judge.h"
#include "tests/support/xorshift.h"

static char folder[] = "/tmp/fuzz-mixcheck-XXXXXX";
static std::string input_path;
static std::string output;

[[noreturn]] static void broken(const char *invariant, const std::string &text)
{
    fprintf(stderr, "fuzz.mixcheck: broken invariant: %s\noutput:\n%s\n", invariant,
            text.c_str());
    abort();
}

static void write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
        perror(path.c_str());
        abort();
    }
}

static void to_output(const char *text, size_t length)
{
    output.append(text, length);
}

static void ignore(const char *, size_t)
{
}

static void no_exit(int status)
{
    broken(("the checker ended the program with status " + std::to_string(status)).c_str(),
           output);
}

// mixcheck with these arguments, its stdout in *text; the exit status.
static int run_mixcheck(std::initializer_list<const char *> args, std::string *text)
{
    output.clear();
    char *argv[10];
    int argc = 0;
    argv[argc++] = (char *)"mixcheck";
    for (const char *a : args)
        argv[argc++] = (char *)a;
    argv[argc] = nullptr;
    int status = mixcheck_main(argc, argv);
    *text = output;
    return status;
}

// The document of a run, read; its one file's object.
static const json::value &file_of(const json::value &doc, int status, const std::string &text)
{
    if (doc["schema_version"].num() != 1 || doc["exit_status"].num() != status ||
        doc["files"].items.size() != 1 || doc["files"].items[0]["exit_status"].num() != status)
        broken("a document whose version, file or status is not the run's", text);
    return doc["files"].items[0];
}

static json::value read_document(const std::string &text)
{
    json::value doc;
    std::string error;
    if (!json::parse(text, &doc, &error))
        broken(("not one JSON document: " + error).c_str(), text);
    return doc;
}

// Each finding's code and severity, and each summary's counts against the
// findings of its route and of the file.
static void check_counts(const json::value &file, const std::string &text)
{
    const char *const ROUTES[2] = { "register", "dsp" };
    int seen[3][3] = {};            // by route (the file's own last), by severity
    for (const json::value &f : file["findings"].items) {
        code_id code = find_code(f["code"].text.c_str());
        if (code == CODE_COUNT || f["code"].text != CODES[code].code)
            broken("a finding without a code of the table", text);
        if (f["severity"].text != severity_name(CODES[code].level))
            broken("a finding whose severity is not its code's", text);
        int route = f["route"].is_null() ? 2 : f["route"].text == ROUTES[0] ? 0 : 1;
        seen[route][CODES[code].level]++;
    }
    for (const json::value &n : file["not_kept"].items) {
        code_id code = find_code(n["code"].text.c_str());
        if (code == CODE_COUNT || n["count"].num() <= 0)
            broken("a count of findings not kept without a code", text);
        int route = n["route"].is_null() ? 2 : n["route"].text == ROUTES[0] ? 0 : 1;
        seen[route][CODES[code].level] += (int)n["count"].num();
    }
    const json::value &routes = file["routes"];
    if (routes.items.size() != 2)
        broken("not one summary per route", text);
    for (int r = 0; r < 2; r++) {
        const json::value &s = routes.items[(size_t)r];
        if (s["route"].text != ROUTES[r] || s["warnings"].num() != seen[r][WARNING] + seen[2][WARNING] ||
            s["errors"].num() != seen[r][ERROR] + seen[2][ERROR] ||
            s["remarks"].num() != seen[r][REMARK] + seen[2][REMARK])
            broken("a summary whose counts differ from its findings", text);
    }
}

// The register bytes a route run sent, in order.
static std::string register_bytes(const unsigned char *data, size_t size)
{
    static route_run run;
    mix_bytes file = { data, (long)size, nullptr };
    run_route(&run, &file, ROUTE_REGISTER);
    std::string bytes;
    for (int i = 0; i < run.record_count; i++)
        for (int j = 0; j < run.records[i].event_count; j++)
            if (run.records[i].events[j].kind == EVENT_OUT)
                bytes += (char)run.records[i].events[j].byte;
    return run.stopped ? "" : bytes;
}

// A route run given the scan, and one reading the rest itself.
static void check_unread(const uint8_t *data, size_t size)
{
    static file_scan scan;
    static route_run given, read_all;
    mix_bytes file = { data, (long)size, nullptr };
    scan_file(&scan, &file);
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++) {
        run_route(&given, &file, (route_kind)route, &scan);
        run_route(&read_all, &file, (route_kind)route);
        // Only what is read after the route's last read can differ: the
        // stores copied before hold the route's stack beyond their ends.
        if (given.unread_count != read_all.unread_count ||
            memcmp(given.unread, read_all.unread, sizeof given.unread) != 0)
            broken("a route run given the scan that finds other entries unread than reading on",
                   std::to_string(given.unread_count) + " entries unread, not " +
                       std::to_string(read_all.unread_count));
    }
}

static std::string mended;

static void keep(void *, const char *text, long length)
{
    mended.append(text, (size_t)length);
}

static void check_fix(const uint8_t *data, size_t size)
{
    start_report();
    source s;
    init_source(&s, "f.mix", data, (long)size);
    options opt = {};
    route_counts counts = {};
    static file_records records;
    start_records(&records, &s);
    reporter rep;
    init_reporter(&rep, &opt, &records, ROUTE_COUNT, &counts);
    mended.clear();
    output.clear();
    fix_result result = plan_fix(&rep, &s, true, keep, nullptr);
    flush(&rep);
    render_file(&records, &opt);
    if (!result.mended)
        return;
    if (mended.size() > MAX_FILE_SIZE)
        return;
    options register_only = {};
    register_only.routes[ROUTE_REGISTER] = true;
    std::string fix_lines = output;
    output.clear();
    int status = check_file(&register_only, "f.mix", (const unsigned char *)mended.data(),
                            (long)mended.size(), true);
    if (status != EXIT_CLEAN)
        broken("a fixed file that is not clean on the register-port route",
               mended + "\n--- fix:\n" + fix_lines + "--- mixcheck:\n" + output);
    // Dropping a byte-order mark or a comment changes what the card gets, on
    // purpose: the file then says what its user meant.
    bool meant = fix_lines.find("byte-order mark dropped") != std::string::npos ||
                 fix_lines.find("mix files have none") != std::string::npos;
    std::string before = register_bytes(data, size);
    if (!meant && !before.empty() &&
        before != register_bytes((const unsigned char *)mended.data(), mended.size()))
        broken("a fixed file that sends other register bytes", mended);
}

// A route run's events as build/mixload's trace writes them.
static std::vector<std::string> route_trace(const unsigned char *data, size_t size,
                                            route_kind route)
{
    static route_run run;
    mix_bytes file = { data, (long)size, nullptr };
    run_route(&run, &file, route);
    std::vector<std::string> trace;
    char line[32];
    for (int i = 0; i < run.record_count; i++)
        for (int j = 0; j < run.records[i].event_count; j++) {
            const port_event &e = run.records[i].events[j];
            if (e.kind == EVENT_OUT)
                snprintf(line, sizeof line, "out %03x %02x", e.number, e.byte);
            else if (e.kind == EVENT_IN)
                snprintf(line, sizeof line, "in %03x %02x", e.number, e.byte);
            else
                snprintf(line, sizeof line, "delay %d", (int16_t)e.number);
            trace.push_back(line);
        }
    return trace;
}

// Clean means the card gets what the words say; the tables and claims
// say what the bytes did.
static void check_soundness(const uint8_t *data, size_t size)
{
    const char *const OPTIONS[3] = { "register", "dsp", "both" };
    std::string bytes((const char *)data, size);
    std::vector<std::string> own[2] = { route_trace(data, size, ROUTE_REGISTER),
                                        route_trace(data, size, ROUTE_DSP) };
    for (int o = 0; o < 3; o++) {
        std::string text;
        int status = run_mixcheck({ "--format", "json", "--route", OPTIONS[o], "--levels",
                                    "--verbose", input_path.c_str() },
                                  &text);
        bool asked[2] = { o != 1, o != 0 };
        const std::vector<std::string> *traces[2] = { asked[0] ? &own[0] : nullptr,
                                                      asked[1] ? &own[1] : nullptr };
        judge::tally count;
        std::vector<std::string> problems;
        json::value doc = read_document(text);
        judge::judge_json(input_path, bytes, file_of(doc, status, text), traces, &count,
                          &problems);
        std::string head = std::string("--route ") + OPTIONS[o] + ": ";
        if (!problems.empty())
            broken((head + problems[0]).c_str(), text);
        if (status != EXIT_CLEAN)
            continue;
        judge::layout l = o == 1 ? judge::dsp_layout(bytes) : judge::chip_layout(bytes);
        if (!l.ok)
            broken((head + "clean, but its words are not the layout: " + l.why).c_str(), text);
        for (int r = 0; r < 2; r++) {
            if (!asked[r])
                continue;
            std::vector<std::string> expected =
                route_trace((const unsigned char *)l.canonical.data(), l.canonical.size(),
                            (route_kind)r);
            std::string difference;
            if (!judge::same_trace(own[r], expected, &difference))
                broken((head + "clean, but the " + judge::ROUTE_TITLE[r] +
                        " does not send what the canonical file sends: " + difference)
                           .c_str(),
                       text + "--- canonical file:\n" + l.canonical);
        }
    }
}

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

// A digit run of the input rewritten; the new size, or 0 when it cannot be.
static size_t mutate_number(uint8_t *data, size_t size, size_t max_size, unsigned seed)
{
    xorshift r{ seed | 1u };
    auto below = [&](uint32_t n) { return r.below(n); };
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < size;) {
        size_t j = i;
        while (j < size && data[j] >= '0' && data[j] <= '9')
            j++;
        if (j > i)
            runs.push_back({ i, j });
        i = j > i ? j : i + 1;
    }
    if (runs.empty())
        return 0;
    std::pair<size_t, size_t> run = runs[below((uint32_t)runs.size())];
    long value = 0;
    for (size_t i = run.first; i < run.second && value < 100000000; i++)
        value = value * 10 + (data[i] - '0');
    const long EDGES[] = { 0, 24, 25, 255, 256, 32767, 32768, 65535, 65536 };
    long next = below(2) ? value + 65536L * (1 + below(3))
                         : EDGES[below(sizeof EDGES / sizeof EDGES[0])];
    std::string text = std::to_string(next);
    size_t length = run.second - run.first;
    if (size - length + text.size() > max_size)
        return 0;
    memmove(data + run.first + text.size(), data + run.second, size - run.second);
    memcpy(data + run.first, text.data(), text.size());
    return size - length + text.size();
}

// A line of the input (up to and with its LF) deleted, repeated, swapped
// with another or cut after its first word, or the final line end
// dropped; the new size, or 0 when it cannot be.
static size_t mutate_lines(uint8_t *data, size_t size, size_t max_size, unsigned seed)
{
    xorshift r{ seed | 1u };
    std::vector<std::string> lines;
    for (size_t i = 0; i < size;) {
        size_t end = i;
        while (end < size && data[end] != '\n')
            end++;
        end = end < size ? end + 1 : end;
        lines.push_back(std::string((const char *)data + i, end - i));
        i = end;
    }
    if (lines.size() < 2)
        return 0;
    size_t i = r.below((uint32_t)lines.size()), j = r.below((uint32_t)lines.size());
    switch (r.below(5)) {
    case 0:
        lines.erase(lines.begin() + (long)i);
        break;
    case 1:
        lines.insert(lines.begin() + (long)i, lines[i]);
        break;
    case 2:
        std::swap(lines[i], lines[j]);
        break;
    case 3: {
        std::string &l = lines[i];
        size_t word = l.find_first_not_of(" \t");
        size_t blank = word == std::string::npos ? word : l.find_first_of(" \t\r\n", word);
        if (blank == std::string::npos)
            return 0;
        size_t end = l.find_first_of("\r\n", blank);
        l = l.substr(0, blank) + (end == std::string::npos ? "" : l.substr(end));
        break;
    }
    default:
        if (lines.back().empty() || lines.back().back() != '\n')
            return 0;
        lines.back().pop_back();
        break;
    }
    std::string text;
    for (const std::string &l : lines)
        text += l;
    if (text.size() > max_size || text.empty())
        return 0;
    memcpy(data, text.data(), text.size());
    return text.size();
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size,
                                          unsigned seed)
{
    size_t mutated = 0;
    if (seed % 4 == 0)
        mutated = mutate_number(data, size, max_size, seed / 4);
    else if (seed % 4 == 1)
        mutated = mutate_lines(data, size, max_size, seed / 4);
    return mutated ? mutated : LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        abort();
    }
    input_path = std::string(folder) + "/f.mix";
    write_out = to_output;
    write_err = ignore;
    exit_program = no_exit;
    atexit([] {
        unlink(input_path.c_str());
        rmdir(folder);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MAX_FILE_SIZE)
        return 0;
    write_file(input_path, data, size);
    std::string text;
    int status = run_mixcheck({ "--format", "json", input_path.c_str() }, &text);
    if (status != EXIT_CLEAN && status != EXIT_WARNINGS && status != EXIT_STOPPED)
        broken("an exit status other than 0, 1 or 2", text);
    json::value doc = read_document(text);
    check_counts(file_of(doc, status, text), text);
    check_unread(data, size);
    check_fix(data, size);
    check_soundness(data, size);
    return 0;
}
