// The alignment sweep. The DOS runtime reads the mix file 128 bytes at a
// time, and a fault at the end of its buffer (a byte given back with
// ungetc, a refill) shows only when a byte that matters falls there: no
// coverage measure sees where that is. So each mix file runs through
// MIXLOAD.COM 128 times, after 0 to 127 leading blanks, which the reader
// skips: every byte of the file is once the last byte of a read, and once
// the first. Each run must give what build/mixload gives for the file as
// it is: exit status, stdout (CR LF read as LF) and port trace (without
// the busy waits), on every card.
//
// The .COM runs in the emulated machine in this process, kept across runs,
// and its busy_delay returns at once: its passes are 96% of a DSP run's
// instructions, and no trace of MIXLOAD.COM shows them.
//
//   boundary_test --host=build/mixload --com=MIXLOAD.COM --nm=nm
//       --elf=MIXLOAD.elf --cases=DIR --file=PATH... --case=NAME...
// --elf is the linked program the .COM is made from, for busy_delay's
// address; --file names a mix file, --case a golden case in DIR whose one
// file is taken.

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos_program.h"
#include "machine.h"
#include "sim/card.h"
#include "support/register_case.h"
#include "support/run_case.h"

const int SHIFTS = 128;                 // the runtime's read size
const unsigned long long BLOCK_BUDGET = 5000000;

static std::string host, com_path, cases_dir, nm = "nm", elf;

struct card_name {
    const char *name;
    card_kind kind;
};
const card_name CARDS[] = {
    { "register", CARD_REGISTER },
    { "dsp", CARD_DSP },
    { "dsp-slow", CARD_DSP_SLOW },
    { "none", CARD_NONE },
};

// The emulated machine's side of a run.
static sim_card card;
static std::vector<uint32_t> events;
static std::string dos_out;

// A port event packed in a word, since a run on the card without a DSP
// makes 65,535 of them: direction, port and byte.
const uint32_t EVENT_IN = 0x1000000;

static void add_event(bool in, uint16_t port, uint8_t byte)
{
    events.push_back((in ? EVENT_IN : 0) | (uint32_t)port << 8 | byte);
}

static std::string event_text(uint32_t event)
{
    char line[32];
    snprintf(line, sizeof line, "%s %03x %02x", event & EVENT_IN ? "in" : "out",
             (event >> 8) & 0xFFFF, event & 0xFF);
    return line;
}

// A trace line of build/mixload, "in 22c 7f" or "out 22f 16", packed; a
// line of another form is kept apart so that it cannot match.
static uint32_t event_of(const std::string &line)
{
    char direction[4];
    unsigned port, byte;
    char rest;
    if (sscanf(line.c_str(), "%3s %x %x%c", direction, &port, &byte, &rest) != 3 ||
        port > 0xFFFF || byte > 0xFF || (strcmp(direction, "in") && strcmp(direction, "out")))
        return UINT32_MAX;
    return (strcmp(direction, "in") == 0 ? EVENT_IN : 0) | port << 8 | byte;
}

static uint8_t port_in(uint16_t port)
{
    uint8_t byte = card_read(&card, port);
    add_event(true, port, byte);
    return byte;
}

static void port_out(uint16_t port, uint8_t byte)
{
    card_write(&card, port, byte);
    add_event(false, port, byte);
}

static void write_stdout(const uint8_t *bytes, size_t count)
{
    dos_out.append((const char *)bytes, count);
}

// The .COM with busy_delay returning at once, in a machine that counts
// blocks.
static bool open_machine(std::string *error)
{
    dos_program program;
    program.path = com_path;
    program.nm = nm;
    program.elf = elf;
    program.skip_busy_delay = true;
    machine_io io = {};
    io.port_in = port_in;
    io.port_out = port_out;
    io.write_stdout = write_stdout;
    return open_counting_blocks(&program, "MIXLOAD.COM", io, BLOCK_BUDGET, error);
}

// What one run gave, its trace packed and without the busy waits.
struct outcome {
    int status;
    std::string out;                // CR LF read as LF
    std::string message;            // why the emulated run did not exit
    std::vector<uint32_t> trace;
};

static outcome run_dos(const std::string &bytes, card_kind kind)
{
    card_reset(&card, kind);
    events.clear();
    dos_out.clear();
    machine_clear_files();
    machine_add_file("f.mix", (const uint8_t *)bytes.data(), bytes.size());
    static const char *const args[] = { "f" };
    machine_result result;
    machine_run(1, args, &result);
    return { result.state == RUN_EXITED ? result.exit_status : -1, from_dos_text(dos_out),
             result.message, events };
}

static outcome run_host(const std::string &bytes, const char *card_name)
{
    run_case c;
    c.has_args = true;
    c.args = { "f" };
    c.files = { { "f.mix", bytes } };
    run_result r = run_tool({ host }, c, card_name);
    outcome o{ r.status, r.stdout_text, r.stderr_text, {} };
    for (const auto &line : without_delays(r.trace))
        o.trace.push_back(event_of(line));
    return o;
}

// The file's offsets that are the last byte of a read after shift blanks.
static std::string read_ends(size_t size, int shift)
{
    std::ostringstream out;
    const char *separator = "";
    for (size_t end = SHIFTS - 1; end < size + shift; end += SHIFTS) {
        out << separator << end - shift;
        separator = ", ";
    }
    return out.str();
}

static std::string differences(const outcome &want, const outcome &got)
{
    std::ostringstream out;
    if (want.status != got.status)
        out << "status " << got.status << ", expected " << want.status << " " << got.message
            << "\n";
    std::string out_diff = first_difference(split_lines(want.out), split_lines(got.out));
    if (!out_diff.empty() || want.out != got.out)
        out << "stdout: " << (out_diff.empty() ? "line ends differ" : out_diff) << "\n";
    if (want.trace != got.trace) {
        size_t i = 0;
        while (i < want.trace.size() && i < got.trace.size() && want.trace[i] == got.trace[i])
            i++;
        out << "trace: event " << i + 1 << " (of " << want.trace.size() << " expected, "
            << got.trace.size() << " got): expected "
            << (i < want.trace.size() ? event_text(want.trace[i]) : "nothing") << ", got "
            << (i < got.trace.size() ? event_text(got.trace[i]) : "nothing") << "\n";
    }
    return out.str();
}

static void sweep(const std::string &label, const std::string &bytes)
{
    for (const card_name &c : CARDS) {
        SCOPED_TRACE(label + " on " + c.name);
        outcome want = run_host(bytes, c.name);
        // The sweep rests on the blanks changing nothing for the reader.
        ASSERT_EQ("", differences(want, run_host(std::string(SHIFTS - 1, ' ') + bytes, c.name)))
            << "build/mixload with 127 leading blanks";
        for (int shift = 0; shift < SHIFTS; shift++) {
            std::string diff = differences(want, run_dos(std::string(shift, ' ') + bytes, c.kind));
            ASSERT_EQ("", diff) << "MIXLOAD.COM with " << shift << " leading blanks: the reads end "
                                << "at the file's bytes " << read_ends(bytes.size(), shift);
        }
    }
}

static std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::vector<std::string> files, cases;
    for (int i = 1; i < argc; i++) {
        std::string value;
        if (take_option(argv[i], "--file", &value)) {
            files.push_back(value);
            continue;
        }
        if (take_option(argv[i], "--case", &value)) {
            cases.push_back(value);
            continue;
        }
        if (take_option(argv[i], "--host", &host) || take_option(argv[i], "--com", &com_path) ||
            take_option(argv[i], "--cases", &cases_dir) || take_option(argv[i], "--nm", &nm) ||
            take_option(argv[i], "--elf", &elf))
            continue;
        fprintf(stderr, "boundary_test: unknown option %s\n", argv[i]);
        return 64;
    }
    if (host.empty() || com_path.empty() || elf.empty() || (files.empty() && cases.empty())) {
        fprintf(stderr, "boundary_test: need --host, --com, --elf and a --file or --case\n");
        return 64;
    }
    host = absolute_path(host);
    std::string error;
    if (!open_machine(&error)) {
        fprintf(stderr, "boundary_test: %s\n", error.c_str());
        return 1;
    }

    for (const auto &path : files) {
        std::string name = path.substr(path.rfind('/') + 1);
        register_case("file", name, [path, name] {
            std::string bytes = file_bytes(path);
            ASSERT_FALSE(bytes.empty()) << "cannot read " << path;
            sweep(name, bytes);
        });
    }
    for (const auto &name : cases) {
        std::string path = cases_dir + "/" + name + ".case";
        register_case("golden", name, [path, name] {
            run_case c;
            std::string error;
            ASSERT_TRUE(load_case(path, &c, &error)) << error;
            ASSERT_EQ(1u, c.files.size()) << "a case with one file";
            ASSERT_FALSE(c.fail_close || c.fail_getc || c.fail_call) << "a case that fails no call";
            sweep(name, c.files[0].second);
        });
    }
    int status = RUN_ALL_TESTS();
    machine_close();
    return status;
}
