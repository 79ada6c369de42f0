// Runs every golden case on one build of the tool and diffs its stdout,
// exit status and port trace against the case, exactly.
//
//   golden_test --cases=DIR --tool=build/mixload [--fail-close-env]
//   golden_test --cases=DIR --tool=dosrun --com=MIXLOAD.COM
//
// With --com the tool is the DOS emulator harness running the .COM: its
// stdout is DOS text (CR LF) and its trace has no busy-delay lines.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/run_case.h"

static std::string tool, com, cases_dir;
static bool fail_close_env = false;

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

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (take_option(argv[i], "--tool", &tool) || take_option(argv[i], "--com", &com) ||
            take_option(argv[i], "--cases", &cases_dir))
            continue;
        if (std::string(argv[i]) == "--fail-close-env") {
            fail_close_env = true;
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
        // A fail-close case needs a build that can fail its close.
        if (load_case(path, &c, &error) && c.fail_close && com.empty() && !fail_close_env)
            continue;
        std::string name = path.substr(path.rfind('/') + 1);
        testing::RegisterTest("golden", name.c_str(), nullptr, nullptr, __FILE__,
                              __LINE__, [path]() -> testing::Test * {
                                  return new golden(path);
                              });
    }
    return RUN_ALL_TESTS();
}
