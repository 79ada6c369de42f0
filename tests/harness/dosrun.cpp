// dosrun: runs a DOS .COM (or small-model .EXE) program in Unicorn's 16-bit x86 mode, with the
// simulated card on its I/O ports and the few INT 21h services that the
// DOS runtime uses (see machine.h). Its port trace is the host build's
// trace without the delay lines, so tests can compare the two builds event
// by event.

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos_program.h"
#include "machine.h"
#include "sim/sim.h"

const int EXIT_BAD_SETTING = 64;    // same status as the host build
const int EXIT_ABORTED = 123;       // ended by Abort from the critical-error handler
const int EXIT_HANG = 124;
const int EXIT_SETUP = 125;
const int EXIT_FAULT = 126;

const uint32_t SEGMENT_SIZE = 0x10000;

struct options {
    machine_options machine;
    bool stats;
    const char *symbols_path;
    const char *program;
    int arg_count;
    char **args;
};

struct symbol {
    uint32_t address;
    char name[128];
    unsigned long long count;
};

static options opt;
static machine_result result;

static symbol *symbols;
static int symbol_count;
static unsigned long long outside_count;   // before the first symbol or out of segment
static int last_symbol = -1;

static uint8_t stdin_bytes[0x10000];

static void usage(void)
{
    fprintf(stderr,
            "usage: dosrun [--fail-close] [--fail-call N]... [--handles N]\n"
            "              [--critical-call N] [--critical write-protected|not-ready]\n"
            "              [--critical-times N] [--prompt-answer A|R|I|F]\n"
            "              [--budget N] [--stats] [--symbols FILE] [--cpu 8086|286]\n"
            "              PROGRAM [ARG...]\n");
}

static void setup_error(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    fputs("dosrun: ", stderr);
    vfprintf(stderr, format, ap);
    fputc('\n', stderr);
    va_end(ap);
}

static void count_in_symbol(uint64_t address)
{
    uint64_t base = MACHINE_PSP_SEGMENT * 16;
    if (address < base || address - base >= SEGMENT_SIZE) {
        outside_count++;
        return;
    }
    uint32_t offset = address - base;
    int k = last_symbol;
    if (k >= 0 && symbols[k].address <= offset &&
        (k + 1 == symbol_count || symbols[k + 1].address > offset)) {
        symbols[k].count++;
        return;
    }
    int lo = 0, hi = symbol_count - 1;
    k = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (symbols[mid].address <= offset) {
            k = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    last_symbol = k;
    if (k < 0)
        outside_count++;
    else
        symbols[k].count++;
}

static int by_address(const void *a, const void *b)
{
    uint32_t x = ((const symbol *)a)->address;
    uint32_t y = ((const symbol *)b)->address;
    return x < y ? -1 : x > y;
}

static int by_count(const void *a, const void *b)
{
    unsigned long long x = ((const symbol *)a)->count;
    unsigned long long y = ((const symbol *)b)->count;
    if (x != y)
        return x > y ? -1 : 1;
    return by_address(a, b);
}

// Reads the text symbols of `nm -n` output.
static bool load_symbols(const char *path)
{
    FILE *file = fopen(path, "r");
    if (!file) {
        setup_error("%s: cannot open the symbol file", path);
        return false;
    }
    std::vector<text_symbol> listed = read_text_symbols(file);
    fclose(file);
    if (listed.empty()) {
        setup_error("%s: no text symbols", path);
        return false;
    }
    symbols = (symbol *)calloc(listed.size(), sizeof *symbols);
    if (!symbols) {
        setup_error("out of memory");
        return false;
    }
    for (const text_symbol &t : listed) {
        symbol *s = &symbols[symbol_count++];
        s->address = t.address;
        snprintf(s->name, sizeof s->name, "%.127s", t.name.c_str());
    }
    qsort(symbols, symbol_count, sizeof *symbols, by_address);
    return true;
}

static void print_stats(void)
{
    fprintf(stderr, "instructions: %llu\n", result.executed);
    fprintf(stderr, "int 21h calls: %lu:", result.call_count);
    for (unsigned long i = 0; i < result.call_count && i < sizeof result.calls; i++)
        fprintf(stderr, " %02x", result.calls[i]);
    fputc('\n', stderr);
    const char *names[] = { "Ignore", "Retry", "Abort", "Fail" };
    for (int i = 0; i < result.critical_count; i++)
        fprintf(stderr, "int 24h: %s from %s\n", names[result.answers[i]],
                result.by_program[i] ? "the program's handler" : "DOS's prompt");
    if (symbol_count == 0)
        return;
    qsort(symbols, symbol_count, sizeof *symbols, by_count);
    for (int i = 0; i < symbol_count; i++) {
        if (symbols[i].count)
            fprintf(stderr, "instructions in %s: %llu\n", symbols[i].name,
                    symbols[i].count);
    }
    if (outside_count)
        fprintf(stderr, "instructions in (no symbol): %llu\n", outside_count);
}

static bool parse_count(const char *text, unsigned long long *value)
{
    char *end;
    errno = 0;
    *value = strtoull(text, &end, 10);
    return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0;
}

static bool parse_options(int argc, char **argv)
{
    int i = 1, fail_calls = 0;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        const char *name = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strcmp(name, "--") == 0) {
            i++;
            break;
        } else if (strcmp(name, "--fail-close") == 0) {
            opt.machine.fail_close = true;
        } else if (strcmp(name, "--fail-call") == 0 && value) {
            unsigned long long n;
            if (!parse_count(value, &n) || n == 0) {
                setup_error("--fail-call %s: not a call number (1 is the first)", value);
                return false;
            }
            if (fail_calls == MACHINE_MAX_FAIL_CALLS) {
                setup_error("--fail-call: at most %d", MACHINE_MAX_FAIL_CALLS);
                return false;
            }
            opt.machine.fail_calls[fail_calls++] = n;
            i++;
        } else if (strcmp(name, "--handles") == 0 && value) {
            unsigned long long n;
            if (!parse_count(value, &n) || n > 16) {
                setup_error("--handles %s: 0 to 16", value);
                return false;
            }
            opt.machine.handles = (int)n;
            i++;
        } else if (strcmp(name, "--critical-call") == 0 && value) {
            unsigned long long n;
            if (!parse_count(value, &n) || n == 0) {
                setup_error("--critical-call %s: not a call number (1 is the first)", value);
                return false;
            }
            opt.machine.critical_call = n;
            i++;
        } else if (strcmp(name, "--critical") == 0 && value) {
            if (strcmp(value, "write-protected") == 0) {
                opt.machine.critical = CRITICAL_WRITE_PROTECTED;
            } else if (strcmp(value, "not-ready") == 0) {
                opt.machine.critical = CRITICAL_NOT_READY;
            } else {
                setup_error("--critical %s: use write-protected or not-ready", value);
                return false;
            }
            i++;
        } else if (strcmp(name, "--critical-times") == 0 && value) {
            unsigned long long n;
            if (!parse_count(value, &n) || n == 0 || n > MACHINE_MAX_CRITICALS) {
                setup_error("--critical-times %s: 1 to %d", value, MACHINE_MAX_CRITICALS);
                return false;
            }
            opt.machine.critical_times = (int)n;
            i++;
        } else if (strcmp(name, "--prompt-answer") == 0 && value) {
            const char *keys = "IRAF";
            const char *key = strlen(value) == 1 ? strchr(keys, value[0]) : nullptr;
            if (!key) {
                setup_error("--prompt-answer %s: use A, R, I or F", value);
                return false;
            }
            opt.machine.prompt_answer = (critical_answer)(key - keys);
            i++;
        } else if (strcmp(name, "--stats") == 0) {
            opt.stats = true;
        } else if (strcmp(name, "--budget") == 0 && value) {
            if (!parse_count(value, &opt.machine.budget)) {
                setup_error("--budget %s: not a count", value);
                return false;
            }
            i++;
        } else if (strcmp(name, "--symbols") == 0 && value) {
            opt.symbols_path = value;
            i++;
        } else if (strcmp(name, "--cpu") == 0 && value) {
            if (strcmp(value, "8086") == 0) {
                opt.machine.cpu = CPU_8086;
            } else if (strcmp(value, "286") == 0) {
                opt.machine.cpu = CPU_286;
            } else {
                setup_error("--cpu %s: use 8086 or 286", value);
                return false;
            }
            i++;
        } else {
            setup_error("%s: unknown option or missing value", name);
            usage();
            return false;
        }
    }
    if (i >= argc) {
        usage();
        return false;
    }
    opt.program = argv[i];
    opt.arg_count = argc - i - 1;
    opt.args = argv + i + 1;
    return true;
}

static void write_stdout(const uint8_t *bytes, size_t count)
{
    fwrite(bytes, 1, count, stdout);
}

static void write_stderr(const uint8_t *bytes, size_t count)
{
    fflush(stdout);
    fwrite(bytes, 1, count, stderr);
}

static int finish(int status)
{
    fflush(stdout);
    if (opt.stats)
        print_stats();
    sim_flush();
    machine_close();
    free(symbols);
    return status;
}

int main(int argc, char **argv)
{
    if (!sim_configure_from_env())
        return finish(EXIT_BAD_SETTING);
    if (!parse_options(argc, argv))
        return finish(EXIT_SETUP);
    if (opt.symbols_path) {
        opt.stats = true;
        if (!load_symbols(opt.symbols_path))
            return finish(EXIT_SETUP);
    }
    std::string program, error;
    if (!read_program(opt.program, &program, &error)) {
        setup_error("%s", error.c_str());
        return finish(EXIT_SETUP);
    }
    machine_io io = {};
    io.port_in = sim_in;
    io.port_out = sim_out;
    io.write_stdout = write_stdout;
    io.write_stderr = write_stderr;
    if (symbol_count > 0)
        io.on_instruction = count_in_symbol;
    // An .EXE reads dosrun's standard input as its handle 0.
    size_t stdin_size = isatty(0) ? 0 : fread(stdin_bytes, 1, sizeof stdin_bytes, stdin);
    machine_set_stdin(stdin_bytes, stdin_size);
    char message[256];
    if (!machine_open((const uint8_t *)program.data(), program.size(), io, opt.machine, opt.program,
                      message, sizeof message)) {
        setup_error("%s", message);
        return finish(EXIT_SETUP);
    }
    if (!machine_run(opt.arg_count, opt.args, &result)) {
        setup_error("the arguments need more than the %d characters "
                    "of a command tail", MACHINE_MAX_TAIL);
        return finish(EXIT_SETUP);
    }
    switch (result.state) {
    case RUN_EXITED:
        return finish(result.exit_status);
    case RUN_HUNG:
        setup_error("%s", result.message);
        return finish(EXIT_HANG);
    case RUN_ABORTED:
        setup_error("ended by Abort from the critical-error handler");
        return finish(EXIT_ABORTED);
    case RUN_FAULTED:
    case RUN_STOPPED:
        break;
    }
    setup_error("%s", result.message);
    return finish(EXIT_FAULT);
}
