// libFuzzer target: one whole run of the host program per input, in
// process (host_run.h). The first byte picks the card and the failures,
// the rest is the mix file. Beyond what the sanitizers catch, every run
// must keep the run's invariants; a broken one is reported and aborts.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "alignment.h"
#include "host_run.h"

// The most bytes each route can send, the probe's included: the
// register-port route's stereo walk writes the mode byte and 12 levels;
// the DSP route pulses the reset line, sends 12 stereo channels of 8
// bytes and 2 masters of 2.
const int MAX_REGISTER_ROUTE_BYTES = 1 + 1 + 12;
const int MAX_DSP_ROUTE_BYTES = 1 + 2 + 12 * 8 + 2 * 2;
const int MAX_RESET_BYTES = 2;
const int MAX_ECHO_LINES = 14;

static const char *const MESSAGES[] = { "fopen failed.", "syntax error", "DSP not responding.",
                                        "read failed.", "invalid master volume input!" };

[[noreturn]] static void broken(const char *invariant, const host_run &run)
{
    fprintf(stderr, "fuzz.run: broken invariant: %s (status %d)\nstdout:\n%s\n", invariant,
            run.status, run.out.c_str());
    abort();
}

// The line after "fopen failed.", which names the file tried.
const char OPEN_LINE_START[] = "cannot open ";
const char OPEN_LINE_END[] = "; MIXLOAD /? for help";

static bool is_open_line(const char *line, size_t length)
{
    const size_t start = sizeof OPEN_LINE_START - 1, end = sizeof OPEN_LINE_END - 1;
    return length >= start + end && memcmp(line, OPEN_LINE_START, start) == 0 &&
           memcmp(line + length - end, OPEN_LINE_END, end) == 0;
}

static bool is_message(const char *line, size_t length)
{
    for (const char *m : MESSAGES)
        if (strlen(m) == length && memcmp(m, line, length) == 0)
            return true;
    return is_open_line(line, length);
}

// Lines that are not one of the fixed messages are echo lines.
static int echo_lines(const std::string &out)
{
    int echoes = 0;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        if (!is_message(out.c_str() + start, end - start))
            echoes++;
        start = end + 1;
    }
    return echoes;
}

static bool ends_with(const std::string &out, const char *line)
{
    std::string want = std::string(line) + "\n";
    return out.size() >= want.size() && out.compare(out.size() - want.size(), want.size(), want) == 0;
}

// The register-port route uses 0x22F alone; the DSP route writes the probe
// to 0x22F once and reads it back, then uses 0x226 and 0x22C.
static void check_ports(const run_input &input, const host_run &run)
{
    bool register_route = input.card == CARD_REGISTER;
    long writes = 0;
    for (long n : run.writes)
        writes += n;
    if (run.reads[AT_OTHER_PORT] || run.writes[AT_OTHER_PORT] || run.reads[AT_DSP_RESET])
        broken("a port its route does not use", run);
    if (register_route && (run.reads[AT_DSP_WRITE] || run.writes[AT_DSP_WRITE] ||
                           run.writes[AT_DSP_RESET]))
        broken("a DSP port on the register-port route", run);
    if (!register_route && (run.writes[AT_MIXER] != 1 || run.reads[AT_MIXER] != 1))
        broken("0x22F beyond the probe on the DSP route", run);
    if (writes > (register_route ? MAX_REGISTER_ROUTE_BYTES : MAX_DSP_ROUTE_BYTES))
        broken("more bytes than its route can send", run);
    if (run.writes[AT_DSP_RESET] > MAX_RESET_BYTES)
        broken("more bytes than its route can send to the reset port", run);
}

static bool has_line(const std::string &out, const char *line)
{
    std::string want = std::string(line) + "\n";
    return out.compare(0, want.size(), want) == 0 || out.find("\n" + want) != std::string::npos;
}

// Each status goes with its own last line, and only where its cause can be.
static void check_status(const run_input &input, const host_run &run)
{
    switch (run.status) {
    case 0:
        if (has_line(run.out, "read failed.") || has_line(run.out, "syntax error") ||
            has_line(run.out, "DSP not responding.") || has_line(run.out, "fopen failed.") ||
            run.out.find(OPEN_LINE_START) != std::string::npos)
            broken("success after a failure message", run);
        return;
    case 2:
        if (input.card != CARD_REGISTER || !ends_with(run.out, "syntax error"))
            broken("status 2 without a syntax error on the register-port route", run);
        return;
    case 3:
        if (input.card != CARD_NONE || !ends_with(run.out, "DSP not responding."))
            broken("status 3 with a DSP that answers", run);
        return;
    case 5:
        if (!input.fail_read || !ends_with(run.out, "read failed."))
            broken("status 5 without a failed read", run);
        return;
    case 255:
        if (!input.fail_close || ends_with(run.out, "read failed."))
            broken("status 255 without a failed close", run);
        return;
    }
    broken("a status the run cannot give", run);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run_input input;
    if (!split_input(data, size, &input))
        return 0;
    static host_run run;
    run_host(input, &run);
    if (run.stopped)
        broken("it does not end", run);
    if (!run.opened || run.closes != 1)
        broken("the file is not closed exactly once", run);
    if (run.used_after_close)
        broken("a read after the close", run);
    if (echo_lines(run.out) > MAX_ECHO_LINES)
        broken("more than 14 echo lines", run);
    check_ports(input, run);
    check_status(input, run);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size,
                                          unsigned seed)
{
    return alignment::mutate_sometimes(data, size, max_size, seed);
}
