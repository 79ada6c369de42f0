// Runs every golden case, and every row of the golden tables, on one build
// of the tool and diffs its stdout, exit status and port trace against the
// case, exactly.
//
//   golden_test --cases=DIR --tool=build/mixload [--test-build] [--version=X.Y.Z]
//   golden_test --cases=DIR --tool=dosrun --com=MIXLOAD.COM [--version=X.Y.Z]
//
// With --com the tool is the DOS emulator harness running the .COM: its
// stdout is DOS text (CR LF) and its trace has no busy-delay lines.
// --test-build says the tool is the sanitized test build, which can fail its
// close and its Nth getc; cases that need those run only on it.
// --version is the project's version, which a case's stdout names as
// @PROJECT_VERSION@.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/register_case.h"
#include "support/run_case.h"

static std::string tool, com, cases_dir, version;

const char VERSION_MARK[] = "@PROJECT_VERSION@";

// The case's stdout with the version mark filled in; false when the case
// has a mark and no --version was given.
static bool expected_stdout(const std::string &text, std::string *out)
{
    *out = text;
    for (size_t at; (at = out->find(VERSION_MARK)) != std::string::npos;) {
        if (version.empty())
            return false;
        out->replace(at, sizeof VERSION_MARK - 1, version);
    }
    return true;
}

// The INT 21h calls dosrun --stats lists on stderr ("int 21h calls: N: 40
// 4c"), as "40 4c"; "(none)" when the line is missing.
static std::string dos_calls(const std::string &stderr_text)
{
    const std::string head = "int 21h calls: ";
    size_t at = stderr_text.find(head);
    if (at == std::string::npos)
        return "(none)";
    size_t end = stderr_text.find('\n', at);
    std::string line = stderr_text.substr(at + head.size(), end - at - head.size());
    size_t colon = line.find(": ");
    return colon == std::string::npos ? "" : line.substr(colon + 2);
}
static bool test_build = false;

static void run_golden(const golden_run &run)
{
    run_case c;
    std::string error;
    ASSERT_TRUE(load_run(run, &c, &error)) << error;

    std::vector<std::string> command{ tool };
    std::vector<std::string> env;
    if (c.fail_close) {
        if (!com.empty())
            command.push_back("--fail-close");
        else
            env.push_back("MIXLOAD_TEST_FAIL_CLOSE=1");
    }
    if (!com.empty() && c.fail_call) {
        command.push_back("--fail-call");
        command.push_back(std::to_string(c.fail_call));
    }
    if (com.empty() && c.fail_getc)
        env.push_back("MIXLOAD_TEST_FAIL_GETC=" + std::to_string(c.fail_getc));
    bool check_calls = !com.empty() && c.has_dos_calls;
    if (check_calls)
        command.push_back("--stats");
    if (!com.empty())
        command.push_back(com);
    std::string want_stdout;
    ASSERT_TRUE(expected_stdout(c.stdout_text, &want_stdout))
        << "the case's stdout names " << VERSION_MARK << ": give --version";

    run_result r = run_tool(command, c, "", env);
    std::string out = com.empty() ? r.stdout_text : from_dos_text(r.stdout_text);
    std::vector<std::string> trace = com.empty() ? c.trace : without_delays(c.trace);

    EXPECT_EQ(c.status, r.status) << "stderr: " << r.stderr_text;
    EXPECT_EQ("", first_difference(split_lines(want_stdout), split_lines(out)))
        << "stdout";
    EXPECT_EQ(want_stdout, out) << "stdout bytes";
    EXPECT_EQ("", first_difference(trace, r.trace)) << "trace";
    if (check_calls) {
        EXPECT_EQ(c.dos_calls, dos_calls(r.stderr_text)) << "INT 21h calls";
    }
    EXPECT_NE(std::string::npos, r.stderr_text.find(c.stderr_has))
        << "stderr: " << r.stderr_text;
}

static bool runs_on_this_build(const run_case &c)
{
    if (!com.empty())
        return !c.host_only && (c.fail_call || !c.fail_getc);
    if (c.fail_close && !test_build)
        return false;
    return test_build ? c.fail_getc || !c.fail_call : !c.fail_getc && !c.fail_call;
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (take_option(argv[i], "--tool", &tool) || take_option(argv[i], "--com", &com) ||
            take_option(argv[i], "--cases", &cases_dir) ||
            take_option(argv[i], "--version", &version))
            continue;
        if (std::string(argv[i]) == "--test-build") {
            test_build = true;
            continue;
        }
        fprintf(stderr, "golden_test: unknown option %s\n", argv[i]);
        return 64;
    }
    tool = absolute_path(tool);
    com = absolute_path(com);
    std::vector<golden_run> runs = golden_runs(cases_dir);
    if (tool.empty() || runs.empty()) {
        fprintf(stderr, "golden_test: need --tool and a --cases folder with cases\n");
        return 64;
    }
    for (const auto &run : runs) {
        run_case c;
        std::string error;
        // A case that fails a call runs only on the builds that can fail it.
        if (load_run(run, &c, &error) && !runs_on_this_build(c))
            continue;
        register_case("golden", run.name, [run] { run_golden(run); });
    }
    return RUN_ALL_TESTS();
}
