// libFuzzer target: each input runs through MIXLOAD.COM in the emulated
// DOS machine and through the host program in process, and the two must
// give the same stdout (CR LF read as LF), the same port trace and the
// same exit status. The input layout is host_run.h's; a failing close or
// read is made on both builds.
//
// libFuzzer sees the host program's coverage through its own
// instrumentation, and the .COM's through dos_fuzz.h's extra counters. At
// exit it prints how much of the .COM the inputs reached.
//
// MIXLOAD_FUZZ_COM names the .COM (default: the build's). With
// MIXLOAD_FUZZ_PLANT set, the machine hands the .COM the first '7' of each
// read as '8': a divergence planted to show that this fuzzer finds one.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "alignment.h"
#include "dos_fuzz.h"
#include "host_run.h"
#include "machine.h"
#include "sim/card.h"

#ifndef MIXLOAD_COM_PATH
#define MIXLOAD_COM_PATH "MIXLOAD.COM"
#endif

// A DSP that never answers costs 65,535 polls of one small block each;
// no run of the program comes near this many blocks.
const unsigned long long BLOCK_BUDGET = 5000000;

static sim_card dos_card;
static std::vector<uint32_t> dos_events;
static std::string dos_out;

static uint8_t dos_port_in(uint16_t port)
{
    uint8_t byte = card_read(&dos_card, port);
    dos_events.push_back(port_event(true, port, byte));
    return byte;
}

static void dos_port_out(uint16_t port, uint8_t byte)
{
    card_write(&dos_card, port, byte);
    dos_events.push_back(port_event(false, port, byte));
}

static void dos_write_stdout(const uint8_t *bytes, size_t count)
{
    dos_out.append((const char *)bytes, count);
}

static void open_machine(void)
{
    machine_io io = {};
    io.port_in = dos_port_in;
    io.port_out = dos_port_out;
    io.write_stdout = dos_write_stdout;
    open_fuzzed_program({ "fuzz.dos_diff", "MIXLOAD.COM", "MIXLOAD_FUZZ_COM", MIXLOAD_COM_PATH,
                          BLOCK_BUDGET }, io);
}

static std::string from_dos_text(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

static void print_event(const char *label, const std::vector<uint32_t> &events, size_t i)
{
    if (i >= events.size()) {
        fprintf(stderr, "  %s: nothing\n", label);
        return;
    }
    uint32_t e = events[i];
    fprintf(stderr, "  %s: %s %03x %02x\n", label, e & EVENT_IN ? "in" : "out", (e >> 8) & 0xFFFF,
            e & 0xFF);
}

[[noreturn]] static void diverged(const char *what, const host_run &host, int dos_status)
{
    fprintf(stderr, "fuzz.dos_diff: divergence in %s\nhost status %d, MIXLOAD.COM status %d\n"
            "host stdout:\n%s\nMIXLOAD.COM stdout:\n%s\n", what, host.status, dos_status,
            host.out.c_str(), from_dos_text(dos_out).c_str());
    size_t i = 0;
    while (i < host.events.size() && i < dos_events.size() && host.events[i] == dos_events[i])
        i++;
    if (i < host.events.size() || i < dos_events.size()) {
        fprintf(stderr, "first trace difference, event %zu:\n", i + 1);
        print_event("host", host.events, i);
        print_event("MIXLOAD.COM", dos_events, i);
    }
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool opened = false;
    if (!opened) {
        open_machine();
        opened = true;
    }
    run_input input;
    if (!split_input(data, size, &input))
        return 0;

    static host_run host;
    host.keep_events = true;
    run_host(input, &host);

    machine_options options;
    options.fail_close = input.fail_close;
    options.fail_read = input.fail_read;
    card_reset(&dos_card, input.card);
    dos_events.clear();
    dos_out.clear();
    static const char *const args[] = { "f" };
    machine_result result;
    run_fuzzed_program(options, "f.mix", input.file, input.size, 1, args, &result);

    if (result.state != RUN_EXITED) {
        fprintf(stderr, "fuzz.dos_diff: MIXLOAD.COM did not exit: %s\n", result.message);
        diverged("the end of the run", host, -1);
    }
    if (host.stopped)
        diverged("the end of the run (the host run does not end)", host, result.exit_status);
    if (host.status != result.exit_status)
        diverged("the exit status", host, result.exit_status);
    if (host.out != from_dos_text(dos_out))
        diverged("stdout", host, result.exit_status);
    if (host.events != dos_events)
        diverged("the port trace", host, result.exit_status);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size,
                                          unsigned seed)
{
    return alignment::mutate_sometimes(data, size, max_size, seed);
}
