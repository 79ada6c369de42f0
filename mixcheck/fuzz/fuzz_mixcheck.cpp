// libFuzzer target fuzz.mixcheck: the checker itself, in process, on each
// input taken as a mix file, on both routes. Beyond what the sanitizers
// catch it holds:
// - the run ends (a call to exit, such as an internal limit's 70, is a
//   finding), with status 0, 1 or 2;
// - each route's summary counts exactly the warning and error lines
//   printed for that route;
// - every warning and error line ends in a code of the table, of its
//   severity;
// - --fix, into memory, either refuses, or gives a text that is clean on
//   the register-port route and, when the input ran that route to its end,
//   sends the same register bytes.
// A broken invariant is reported with the output and aborts.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "mixcheck/fix.h"
#include "mixcheck/report.h"

int mixcheck_main(int argc, char **argv);

static char folder[] = "/tmp/fuzz-mixcheck-XXXXXX";
static std::string input_path, fixed_path;

[[noreturn]] static void broken(const char *invariant, const std::string &output)
{
    fprintf(stderr, "fuzz.mixcheck: broken invariant: %s\noutput:\n%s\n", invariant,
            output.c_str());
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

// mixcheck with these arguments, its output in *output; the exit status.
static int run_mixcheck(std::initializer_list<const char *> args, std::string *output)
{
    char *buffer = nullptr;
    size_t length = 0;
    report_out = open_memstream(&buffer, &length);
    char *argv[8];
    int argc = 0;
    argv[argc++] = (char *)"mixcheck";
    for (const char *a : args)
        argv[argc++] = (char *)a;
    argv[argc] = nullptr;
    int status = mixcheck_main(argc, argv);
    fclose(report_out);
    report_out = stdout;
    *output = std::string(buffer, length);
    free(buffer);
    return status;
}

struct tally {
    int warnings, errors;
};

static bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The number just before word in a summary line, or -1.
static int number_before(const std::string &line, const char *word)
{
    size_t at = line.rfind(word);
    if (at == std::string::npos)
        return -1;
    size_t digits = at;
    while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9')
        digits--;
    return digits == at ? -1 : atoi(line.c_str() + digits);
}

// The warning and error lines of each route, checked for their codes, and
// each summary's counts against them.
static void check_lines(const std::string &output)
{
    const char *titles[2] = { "register-port route", "DSP-command route" };
    tally seen[2] = {};
    int summaries = 0;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            broken("a line without a line end", output);
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, input_path.size(), input_path) != 0)
            continue;                   // a source line or its caret
        std::string rest = line.substr(input_path.size());
        for (int route = 0; route < 2; route++) {
            std::string head = std::string(": ") + titles[route] + ": ";
            if (rest.compare(0, head.size(), head) != 0 ||
                rest.find(" sent (probe included), ") == std::string::npos)
                continue;
            if (number_before(rest, " warning") != seen[route].warnings ||
                number_before(rest, " error") != seen[route].errors)
                broken("a summary whose counts differ from its lines", output);
            summaries++;
        }
        if (rest.find(" sent (probe included), ") != std::string::npos &&
            rest.compare(0, 2, ": ") == 0)
            continue;                   // a summary, checked above
        size_t w = rest.find(": warning: "), x = rest.find(": error: ");
        size_t at = w < x ? w : x;
        if (at == std::string::npos)
            continue;
        bool error = x < w;
        int route = -1;
        std::string after = rest.substr(at + (error ? 9 : 11));
        for (int r = 0; r < 2; r++)
            if (after.compare(0, strlen(titles[r]) + 2, std::string(titles[r]) + ": ") == 0)
                route = r;
        if (route < 0)
            broken("a diagnostic that names no route", output);
        bool coded = false;
        for (const code_info &c : CODES)
            if (ends_with(line, std::string(" [") + c.code + "]"))
                coded = (c.level == ERROR) == error;
        if (!coded)
            broken("a diagnostic without a code of its severity", output);
        (error ? seen[route].errors : seen[route].warnings)++;
    }
    if (summaries != 2)
        broken("not one summary per route", output);
}

// The register bytes a route run sent, in order.
static std::string register_bytes(const route_run *run)
{
    std::string bytes;
    for (int i = 0; i < run->record_count; i++)
        for (int j = 0; j < run->records[i].event_count; j++)
            if (run->records[i].events[j].kind == 'o')
                bytes += (char)run->records[i].events[j].value;
    return bytes;
}

static void check_fix(void)
{
    source s;
    if (!load_source(&s, input_path.c_str()))
        abort();
    fix_job job;
    job.s = &s;
    int kinds[ENTRIES];
    std::string text;
    bool mended = mend(&job, kinds, &text);
    free_source(&s);
    if (!mended)
        return;
    write_file(fixed_path, (const uint8_t *)text.data(), text.size());
    std::string output;
    int status = run_mixcheck({ "--route", "register", fixed_path.c_str() }, &output);
    if (status != EXIT_CLEAN)
        broken("a fixed file that is not clean on the register-port route",
               text + "\n--- mixcheck:\n" + output);
    static route_run before, after;
    if (!run_route(&before, input_path.c_str(), ROUTE_REGISTER) ||
        !run_route(&after, fixed_path.c_str(), ROUTE_REGISTER))
        abort();
    if (!before.stopped && register_bytes(&before) != register_bytes(&after))
        broken("a fixed file that sends other register bytes", text);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        abort();
    }
    input_path = std::string(folder) + "/f.mix";
    fixed_path = std::string(folder) + "/fixed.mix";
    atexit([] {
        unlink(input_path.c_str());
        unlink(fixed_path.c_str());
        rmdir(folder);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    write_file(input_path, data, size);
    std::string output;
    int status = run_mixcheck({ input_path.c_str() }, &output);
    if (status != EXIT_CLEAN && status != EXIT_WARNINGS && status != EXIT_STOPPED)
        broken("an exit status other than 0, 1 or 2", output);
    check_lines(output);
    check_fix();
    return 0;
}
