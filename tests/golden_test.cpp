// Runs every golden case on one build of the tool and diffs its stdout,
// exit status and port trace against the case, exactly.
//
//   golden_test --cases=DIR --tool=build/mixload [--test-build]
//   golden_test --cases=DIR --tool=dosrun --com=MIXLOAD.COM
//
// With --com the tool is the DOS emulator harness running the .COM: its
// stdout is DOS text (CR LF) and its trace has no busy-delay lines.
// --test-build says the tool is the sanitized test build, which can fail its
// close and its Nth getc; cases that need those run only on it.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/run_case.h"

static std::string tool, com, cases_dir;
static bool test_build = false;

class golden : public testing::Test {
public:
    explicit golden(std::string path) : path_(std::move(path)) {}

    void TestBody() override
    {
        run_case c;
        std::string error;
        ASSERT_TRUE(load_case(path_, &c, &error)) << error;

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
        if (!com.empty())
            command.push_back(com);

        run_result r = run_tool(command, c, "", env);
        std::string out = com.empty() ? r.stdout_text : from_dos_text(r.stdout_text);
        std::vector<std::string> trace = com.empty() ? c.trace : without_delays(c.trace);

        EXPECT_EQ(c.status, r.status) << "stderr: " << r.stderr_text;
        EXPECT_EQ("", first_difference(split_lines(c.stdout_text), split_lines(out)))
            << "stdout";
        EXPECT_EQ(c.stdout_text, out) << "stdout bytes";
        EXPECT_EQ("", first_difference(trace, r.trace)) << "trace";
        EXPECT_NE(std::string::npos, r.stderr_text.find(c.stderr_has))
            << "stderr: " << r.stderr_text;
    }

private:
    std::string path_;
};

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
            take_option(argv[i], "--cases", &cases_dir))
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
    std::vector<std::string> files = case_files(cases_dir);
    if (tool.empty() || files.empty()) {
        fprintf(stderr, "golden_test: need --tool and a --cases folder with cases\n");
        return 64;
    }
    for (const auto &path : files) {
        run_case c;
        std::string error;
        // A case that fails a call runs only on the builds that can fail it.
        if (load_case(path, &c, &error) && !runs_on_this_build(c))
            continue;
        std::string name = path.substr(path.rfind('/') + 1);
        testing::RegisterTest("golden", name.c_str(), nullptr, nullptr, __FILE__,
                              __LINE__, [path]() -> testing::Test * {
                                  return new golden(path);
                              });
    }
    return RUN_ALL_TESTS();
}
