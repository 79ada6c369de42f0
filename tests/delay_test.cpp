// The busy waits of MIXLOAD.COM. The host build traces each wait as
// "delay N"; the .COM's waits show in no trace, so a busy_delay that runs
// one pass too many, or half of them, would pass every comparison of the
// two builds. Here the .COM runs in the emulated machine instruction by
// instruction, and each call of busy_delay is measured: its passes are how
// often the least-run instruction of its loop runs (the loop's test may
// run once more). The list of passes must be the host trace's list of
// delay counts, on every card.
//
//   delay_test --host=build/mixload --com=MIXLOAD.COM --nm=nm
//       --elf=MIXLOAD.elf --file=PATH...

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dos_program.h"
#include "machine.h"
#include "sim/card.h"
#include "support/register_case.h"
#include "support/run_case.h"

static std::string host, com_path, nm = "nm", elf;

// busy_delay's place in the program's segment.
static uint32_t delay_start, delay_end;

static sim_card card;
static bool inside;                                    // the last instruction was in busy_delay
static std::vector<std::map<uint32_t, long>> calls;    // per call: runs of each instruction

static uint8_t port_in(uint16_t port)
{
    return card_read(&card, port);
}

static void port_out(uint16_t port, uint8_t byte)
{
    card_write(&card, port, byte);
}

static void on_instruction(uint64_t linear)
{
    uint64_t offset = linear - MACHINE_PSP_SEGMENT * 16;
    bool in_delay = offset >= delay_start && offset < delay_end;
    if (in_delay && !inside)
        calls.emplace_back();
    if (in_delay)
        calls.back()[(uint32_t)offset]++;
    inside = in_delay;
}

// A call's passes: the fewest runs of an instruction that ran more than
// once. For a count of 2 or more every loop instruction runs at least
// twice and the body exactly count times.
static long passes(const std::map<uint32_t, long> &runs)
{
    long fewest = 0;
    for (const auto &r : runs)
        if (r.second > 1 && (fewest == 0 || r.second < fewest))
            fewest = r.second;
    return fewest;
}

// The .COM in a machine that sees every instruction, and busy_delay's
// place from the linked program's symbols.
static bool open_machine(std::string *error)
{
    dos_program program;
    program.path = com_path;
    program.nm = nm;
    program.elf = elf;
    machine_io io = {};
    io.port_in = port_in;
    io.port_out = port_out;
    io.on_instruction = on_instruction;
    machine_options options;        // exact: every instruction is seen
    if (!open_program(&program, "MIXLOAD.COM", io, options, error))
        return false;
    delay_start = program.delay_start;
    delay_end = program.delay_end;
    return true;
}

static std::string list(const std::vector<long> &counts)
{
    std::string text;
    for (long n : counts)
        text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

static void check(const std::string &path, const char *card_name, card_kind kind)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "cannot read " << path;

    run_case c;
    c.has_args = true;
    c.args = { "f" };
    c.files = { { "f.mix", bytes } };
    run_result h = run_tool({ host }, c, card_name);
    std::vector<long> want;
    for (const auto &line : h.trace)
        if (line.compare(0, 6, "delay ") == 0)
            want.push_back(atol(line.c_str() + 6));
    ASSERT_FALSE(want.empty()) << "build/mixload traced no delay";
    for (long n : want)
        ASSERT_GE(n, 2) << "a count this test cannot measure";

    card_reset(&card, kind);
    calls.clear();
    inside = false;
    machine_clear_files();
    machine_add_file("f.mix", (const uint8_t *)bytes.data(), bytes.size());
    static const char *const args[] = { "f" };
    machine_result result;
    machine_run(1, args, &result);
    ASSERT_EQ(RUN_EXITED, result.state) << result.message;
    EXPECT_EQ(h.status, result.exit_status);
    std::vector<long> got;
    for (const auto &call : calls)
        got.push_back(passes(call));
    EXPECT_EQ(list(want), list(got)) << "busy_delay passes, host delays first";
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::string value;
        if (take_option(argv[i], "--file", &value)) {
            files.push_back(value);
            continue;
        }
        if (take_option(argv[i], "--host", &host) || take_option(argv[i], "--com", &com_path) ||
            take_option(argv[i], "--nm", &nm) || take_option(argv[i], "--elf", &elf))
            continue;
        fprintf(stderr, "delay_test: unknown option %s\n", argv[i]);
        return 64;
    }
    if (host.empty() || com_path.empty() || elf.empty() || files.empty()) {
        fprintf(stderr, "delay_test: need --host, --com, --elf and a --file\n");
        return 64;
    }
    host = absolute_path(host);
    std::string error;
    if (!open_machine(&error)) {
        fprintf(stderr, "delay_test: %s\n", error.c_str());
        return 1;
    }
    const struct {
        const char *name;
        card_kind kind;
    } cards[] = { { "register", CARD_REGISTER }, { "dsp", CARD_DSP },
                  { "dsp-slow", CARD_DSP_SLOW }, { "none", CARD_NONE } };
    for (const auto &path : files) {
        std::string file = path.substr(path.rfind('/') + 1);
        for (const auto &c : cards)
            register_case("busy_delay", file + "_" + c.name,
                          [path, c] { check(path, c.name, c.kind); });
    }
    int status = RUN_ALL_TESTS();
    machine_close();
    return status;
}
