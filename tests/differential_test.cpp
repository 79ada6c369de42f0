// Runs the same mix files through build/mixload and through MIXLOAD.COM in
// the DOS emulator harness, on one card, and requires the same exit
// status, the same stdout (CR LF read as LF) and the same port trace (the
// host's without its busy-delay lines). The files are every golden case,
// every row of the golden tables, and a seeded generated corpus.
//
//   differential_test --card=dsp --host=build/mixload
//       --host-test=build/tests/mixload_test --dosrun=dosrun --com=MIXLOAD.COM
//       --cases=DIR --generated=N --seed=S [--option=/16] [--cases-named=PREFIX]
//
// --option puts a first argument before the generated files' name, and
// --cases-named takes only the golden runs whose name starts with PREFIX.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/generate.h"
#include "support/register_case.h"
#include "support/run_case.h"

static std::string card, host, host_test, dosrun, com, cases_dir, option, cases_named;
static int generated = 0;
static uint32_t seed = 1;

static std::string visible_bytes(const std::string &bytes)
{
    std::ostringstream out;
    for (unsigned char c : bytes) {
        if (c == '\n')
            out << "\\n\n";
        else if (c < 0x20 || c > 0x7e || c == '\\')
            out << "\\x" << std::hex << (c >> 4) << (c & 15) << std::dec;
        else
            out << c;
    }
    return out.str();
}

static void compare(const run_case &c, const std::string &label)
{
    // A failed read is placed by a getc count on the host and by a call
    // count in the harness; only a case that gives both can be compared.
    if (c.host_only)
        GTEST_SKIP() << "its arguments do not fit a DOS command tail";
    if (!c.fail_getc != !c.fail_call)
        GTEST_SKIP() << "fails a read on one build only";
    // The two counts meet at the same read only on the card the case was
    // written for: another route makes other calls.
    if (c.fail_getc && (c.card.empty() ? "register" : c.card) != card)
        GTEST_SKIP() << "fails a read counted for another card";
    bool faults = c.fail_close || c.fail_getc;
    std::vector<std::string> host_cmd{ faults ? host_test : host };
    std::vector<std::string> host_env;
    std::vector<std::string> dos_cmd{ dosrun };
    if (c.fail_close) {
        host_env.push_back("MIXLOAD_TEST_FAIL_CLOSE=1");
        dos_cmd.push_back("--fail-close");
    }
    if (c.fail_getc) {
        host_env.push_back("MIXLOAD_TEST_FAIL_GETC=" + std::to_string(c.fail_getc));
        dos_cmd.push_back("--fail-call");
        dos_cmd.push_back(std::to_string(c.fail_call));
    }
    dos_cmd.push_back(com);

    run_result h = run_tool(host_cmd, c, card, host_env);
    run_result d = run_tool(dos_cmd, c, card);
    std::string files;
    for (const auto &f : c.files)
        files += "file " + f.first + ":\n" + visible_bytes(f.second) + "\n";
    SCOPED_TRACE(label + " on " + card + "\n" + files);
    EXPECT_EQ(h.status, d.status) << "host stderr: " << h.stderr_text
                                  << "\nharness stderr: " << d.stderr_text;
    EXPECT_EQ("", first_difference(split_lines(h.stdout_text),
                                   split_lines(from_dos_text(d.stdout_text))))
        << "stdout, host first";
    EXPECT_EQ(h.stdout_text, from_dos_text(d.stdout_text)) << "stdout bytes";
    EXPECT_EQ("", first_difference(without_delays(h.trace), d.trace))
        << "trace, host first";
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string count, seed_text;
    for (int i = 1; i < argc; i++) {
        if (take_option(argv[i], "--card", &card) || take_option(argv[i], "--host", &host) ||
            take_option(argv[i], "--host-test", &host_test) || take_option(argv[i], "--dosrun", &dosrun) ||
            take_option(argv[i], "--com", &com) || take_option(argv[i], "--cases", &cases_dir) ||
            take_option(argv[i], "--generated", &count) || take_option(argv[i], "--seed", &seed_text) ||
            take_option(argv[i], "--option", &option) ||
            take_option(argv[i], "--cases-named", &cases_named))
            continue;
        fprintf(stderr, "differential_test: unknown option %s\n", argv[i]);
        return 64;
    }
    if (card.empty() || host.empty() || host_test.empty() || dosrun.empty() || com.empty()) {
        fprintf(stderr, "differential_test: need --card, --host, --host-test, --dosrun, --com\n");
        return 64;
    }
    host = absolute_path(host);
    host_test = absolute_path(host_test);
    dosrun = absolute_path(dosrun);
    com = absolute_path(com);
    generated = atoi(count.c_str());
    if (!seed_text.empty())
        seed = (uint32_t)strtoul(seed_text.c_str(), nullptr, 10);

    for (const auto &run : golden_runs(cases_dir)) {
        std::string name = run.name;
        if (name.compare(0, cases_named.size(), cases_named) != 0)
            continue;
        register_case("golden", name, [run, name] {
            run_case c;
            std::string error;
            ASSERT_TRUE(load_run(run, &c, &error)) << error;
            compare(c, name);
        });
    }
    for (int i = 0; i < generated; i++) {
        uint32_t file_seed = seed + (uint32_t)i;
        std::string name = "seed_" + std::to_string(file_seed);
        register_case("generated", name, [file_seed, name] {
            generated_file g = generate_mix_file(file_seed);
            run_case c;
            c.has_args = true;
            c.args = { "gen" };
            if (!option.empty())
                c.args.insert(c.args.begin(), option);
            c.files = { { "gen.mix", g.bytes } };
            compare(c, name + " (" + g.kind + ")");
        });
    }
    return RUN_ALL_TESTS();
}
