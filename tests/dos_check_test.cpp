// MIXCHECK.EXE in the emulated machine against build/mixcheck. Every mix
// file of mixcheck's tests (fixtures, traps, --fix's inputs), the examples
// and a generated corpus is checked by both, on each route and with each
// set of options (--format json among them), in a folder that holds only
// that file; then the commands without a file (--explain, each code,
// --help, /?, --version, bad command lines), a file too large and a file
// missing. Each must give the host's
// exit status, and its stdout and stderr with CR LF for every LF.
//
//   dos_check_test --host=build/mixcheck --exe=MIXCHECK.EXE --dir=DIR...
//       --file=PATH... --generated=N --seed=S --route=both|register|dsp
// --dir takes every *.mix in DIR (a trap's MXnnn.name gives its name).
// --route runs the files on that route alone (both: no --route given, the
// default), so that ctest can run the three at once; the commands without
// a file run with --route=both.

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "dos_program.h"
#include "machine.h"
#include "support/generate.h"
#include "support/run_case.h"

const unsigned long long BLOCK_BUDGET = 50000000;

static std::string host, exe_path;
static std::vector<std::string> dirs, paths;
static int generated = 0;
static uint32_t seed = 1;
static std::string route_run = "both";

// A mix file under the name it is checked by.
struct mix_file {
    std::string name;
    std::string bytes;
};

static std::string dos_out, dos_err;

static uint8_t no_card(uint16_t)
{
    return 0xFF;
}

static void port_out(uint16_t port, uint8_t)
{
    ADD_FAILURE() << "MIXCHECK.EXE wrote port " << std::hex << port;
}

static void write_stdout(const uint8_t *bytes, size_t count)
{
    dos_out.append((const char *)bytes, count);
}

static void write_stderr(const uint8_t *bytes, size_t count)
{
    dos_err.append((const char *)bytes, count);
}

static std::string read_whole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static bool open_machine(std::string *error)
{
    dos_program program;
    program.path = exe_path;
    machine_io io = {};
    io.port_in = no_card;
    io.port_out = port_out;
    io.write_stdout = write_stdout;
    io.write_stderr = write_stderr;
    machine_options options;
    options.exact = false;
    options.budget = BLOCK_BUDGET;
    return open_program(&program, "MIXCHECK.EXE", io, options, error);
}

// Text as a DOS program writes it: CR LF for each LF.
static std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct outcome {
    int status;
    std::string out;
    std::string err;
};

// Both checkers in a folder of their own holding files, with args.
static void compare(const std::vector<mix_file> &files, const std::vector<std::string> &args,
                    int *runs, int *disagreements)
{
    run_case c;
    c.has_args = true;
    c.args = args;
    for (const auto &f : files)
        c.files.push_back({ f.name, f.bytes });
    run_result h = run_tool({ host }, c, "");

    char folder[] = "/tmp/dos_check.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    for (const auto &f : files) {
        std::ofstream o(std::string(folder) + "/" + f.name, std::ios::binary);
        o << f.bytes;
    }
    ASSERT_EQ(chdir(folder), 0);
    std::vector<const char *> argv;
    for (const auto &a : args)
        argv.push_back(a.c_str());
    dos_out.clear();
    dos_err.clear();
    machine_result r;
    bool fits = machine_run((int)argv.size(), argv.data(), &r);
    ASSERT_EQ(chdir(previous), 0);
    std::string remove = std::string("rm -rf '") + folder + "'";
    ASSERT_EQ(system(remove.c_str()), 0);
    ASSERT_TRUE(fits) << "the arguments do not fit a command tail";

    std::string what = "MIXCHECK";
    for (const auto &a : args)
        what += " " + a;
    ++*runs;
    bool same = r.state == RUN_EXITED && r.exit_status == h.status &&
                dos_out == crlf(h.stdout_text) && dos_err == crlf(h.stderr_text);
    if (same)
        return;
    ++*disagreements;
    if (r.state != RUN_EXITED) {
        ADD_FAILURE() << what << ": " << r.message;
        return;
    }
    EXPECT_EQ(r.exit_status, h.status) << what;
    EXPECT_EQ(dos_out, crlf(h.stdout_text)) << what;
    EXPECT_EQ(dos_err, crlf(h.stderr_text)) << what;
}

static std::vector<mix_file> all_files(void)
{
    std::vector<mix_file> files;
    for (const auto &dir : dirs) {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir.c_str())) {
            while (struct dirent *e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".mix") == 0)
                    names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const auto &n : names) {
            std::string name = n;
            std::string given = read_whole(dir + "/" + n.substr(0, n.size() - 4) + ".name");
            if (!given.empty())
                name = given.substr(0, given.find('\n'));
            files.push_back({ name, read_whole(dir + "/" + n) });
        }
    }
    for (const auto &p : paths)
        files.push_back({ p.substr(p.rfind('/') + 1), read_whole(p) });
    for (int i = 0; i < generated; i++) {
        char name[16];
        snprintf(name, sizeof name, "G%04d.MIX", i);
        files.push_back({ name, generate_mix_file(seed + i).bytes });
    }
    return files;
}

const std::vector<std::vector<std::string>> OPTION_SETS = {
    {}, { "--levels" }, { "--verbose" }, { "--levels", "--verbose" },
};

TEST(dos_check, every_file_route_and_option)
{
    std::vector<mix_file> files = all_files();
    ASSERT_GT(files.size(), 40u);
    int runs = 0, disagreements = 0;
    for (const auto &f : files) {
        for (const auto &set : OPTION_SETS) {
            std::vector<std::string> args;
            if (route_run != "both")
                args = { "--route", route_run };
            args.insert(args.end(), set.begin(), set.end());
            args.push_back(f.name);
            compare({ f }, args, &runs, &disagreements);
        }
        // The JSON document holds both routes' values: one run of it.
        if (route_run == "both") {
            compare({ f }, { "--quiet", f.name }, &runs, &disagreements);
            compare({ f }, { "--fix", f.name }, &runs, &disagreements);
            compare({ f }, { "--format", "json", "--levels", "--verbose", f.name }, &runs,
                    &disagreements);
        }
    }
    printf("route %s: %zu files x %zu option sets%s: %d runs, %d disagreements\n",
           route_run.c_str(), files.size(), OPTION_SETS.size(),
           route_run == "both" ? ", and --quiet, --fix and --format json" : "", runs,
           disagreements);
    EXPECT_EQ(disagreements, 0);
}

TEST(dos_check, commands_without_a_file)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    std::vector<std::vector<std::string>> commands = {
        { "--explain" }, { "--help" }, { "--version" }, { "--explain", "MX999" },
        { "--explain", "MX101", "MX102" }, { "--route", "sideways", "A.MIX" }, {},
        { "--quiet", "--verbose", "A.MIX" }, { "--frobnicate" }, { "--ignore", "MX1" },
        { "--fix", "--levels", "A.MIX" }, { "--route" }, { "--format", "json", "--fix", "A.MIX" },
        { "--format", "json", "--explain" }, { "--format", "yaml", "A.MIX" }, { "--format" },
    };
    for (int code = 101; code <= 121; code++)
        commands.push_back({ "--explain", "MX" + std::to_string(code) });
    int runs = 0, disagreements = 0;
    for (const auto &args : commands)
        compare({}, args, &runs, &disagreements);
    printf("%d commands without a file: %d disagreements\n", runs, disagreements);
    EXPECT_EQ(disagreements, 0);
}

// /? is --help on DOS; the host has no /?, so its --help is the reference.
TEST(dos_check, slash_question_is_help)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    run_case c;
    c.has_args = true;
    c.args = { "--help" };
    run_result h = run_tool({ host }, c, "");
    ASSERT_EQ(h.status, 0);
    dos_out.clear();
    dos_err.clear();
    const char *args[] = { "/?" };
    machine_result r;
    ASSERT_TRUE(machine_run(1, args, &r));
    ASSERT_EQ(r.state, RUN_EXITED) << r.message;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(dos_out, crlf(h.stdout_text));
    EXPECT_EQ(dos_err, "");
}

// The largest file the core takes, one byte more (refused, never cut
// short), a file missing, and files after it: the worst status wins.
TEST(dos_check, sizes_and_missing_files)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    std::string stereo = read_whole(paths.empty() ? "" : paths[0]);
    ASSERT_FALSE(stereo.empty());
    std::string largest = stereo + std::string(16384 - stereo.size(), ' ');
    std::string larger = largest + " ";
    int runs = 0, disagreements = 0;
    compare({ { "LARGEST.MIX", largest } }, { "LARGEST.MIX" }, &runs, &disagreements);
    compare({ { "LARGER.MIX", larger } }, { "LARGER.MIX" }, &runs, &disagreements);
    compare({ { "LARGER.MIX", larger }, { "A.MIX", stereo } }, { "LARGER.MIX", "A.MIX" }, &runs,
            &disagreements);
    compare({ { "A.MIX", stereo } }, { "MISSING.MIX", "A.MIX" }, &runs, &disagreements);
    compare({ { "A.MIX", stereo } }, { "--quiet", "MISSING.MIX" }, &runs, &disagreements);
    compare({ { "A.MIX", stereo } }, { "--fix", "MISSING.MIX" }, &runs, &disagreements);
    compare({ { "LARGER.MIX", larger }, { "A.MIX", stereo } },
            { "--format", "json", "MISSING.MIX", "LARGER.MIX", "A.MIX" }, &runs, &disagreements);
    EXPECT_EQ(disagreements, 0);
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        std::string value;
        if (take_option(argv[i], "--host", &value))
            host = absolute_path(value);
        else if (take_option(argv[i], "--exe", &exe_path))
            ;
        else if (take_option(argv[i], "--dir", &value))
            dirs.push_back(value);
        else if (take_option(argv[i], "--file", &value))
            paths.push_back(value);
        else if (take_option(argv[i], "--generated", &value))
            generated = atoi(value.c_str());
        else if (take_option(argv[i], "--route", &route_run))
            ;
        else if (take_option(argv[i], "--seed", &value))
            seed = (uint32_t)strtoul(value.c_str(), nullptr, 10);
        else {
            fprintf(stderr, "dos_check_test: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    std::string error;
    if (!open_machine(&error)) {
        fprintf(stderr, "dos_check_test: %s\n", error.c_str());
        return 2;
    }
    int status = RUN_ALL_TESTS();
    machine_close();
    return status;
}
