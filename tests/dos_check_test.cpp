// MIXCHECK.EXE in the emulated machine against the host checker, whose
// core (build/mixcheck less its main) runs in this process. Every mix file
// of mixcheck's tests (fixtures, traps, --fix's inputs), the examples and a
// generated corpus is checked by both, on each route and with each set of
// options, each in a folder that holds only that file; then the commands
// without a file (--explain, each code, --help, /?, --version, bad command
// lines), a file too large and a file missing. Each must give the host's
// exit status, and its stdout and stderr with CR LF for every LF. A
// disagreement prints the command, each file's bytes, both outputs and the
// first line that differs.
//
//   dos_check_test --exe=MIXCHECK.EXE --dir=DIR... --file=PATH...
//       --generated=N --seed=S --route=both|register|dsp
// --dir takes every *.mix in DIR (a trap's MXnnn.name gives its name).
// --generated=0 leaves the generated corpus out; the other files stay.
// --route runs the files on that route alone (both: no --route given, the
// default), so that ctest can run the three at once; the commands without
// a file run with --route=both.

#include <gtest/gtest.h>

#include <ctype.h>
#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "dos_program.h"
#include "machine.h"
#include "support/generate.h"
#include "support/host_check.h"
#include "support/run_case.h"

const unsigned long long BLOCK_BUDGET = 50000000;

static std::string exe_path;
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
// Where each checker runs: an empty folder of its own, cleared after each
// run, under one made at the start.
static char work[] = "/tmp/dos_check.XXXXXX";
static std::string host_folder, dos_folder;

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
    return open_counting_blocks(&program, "MIXCHECK.EXE", io, BLOCK_BUDGET, error);
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *at)
{
    if (at->level == 0)
        return 0;
    return remove(path);
}

// Everything in folder goes, the folder stays.
static bool clear_folder(const std::string &folder)
{
    return nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

static bool write_files(const std::string &folder, const std::vector<mix_file> &files)
{
    for (const auto &f : files) {
        std::ofstream o(folder + "/" + f.name, std::ios::binary);
        o << f.bytes;
        if (!o.flush())
            return false;
    }
    return true;
}

struct outcome {
    bool exited;
    int status;
    std::string out;
    std::string err;
    std::string message;        // why MIXCHECK.EXE did not exit
};

// The host with args in its folder, which holds files meanwhile.
static outcome run_host(const std::vector<mix_file> &files, const std::vector<std::string> &args)
{
    outcome o = { true, -1, "", "", "" };
    char previous[4096];
    if (!write_files(host_folder, files) || !getcwd(previous, sizeof previous) ||
        chdir(host_folder.c_str()) != 0) {
        ADD_FAILURE() << "cannot set up " << host_folder;
        return o;
    }
    std::vector<std::string> words = { "mixcheck" };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    host_check result;
    check_in_process((int)words.size(), argv.data(), &result);
    o.status = result.status;
    o.out = result.out;
    o.err = result.err;
    if (chdir(previous) != 0 || !clear_folder(host_folder))
        ADD_FAILURE() << "cannot leave or clear " << host_folder;
    return o;
}

// MIXCHECK.EXE with args in its folder, likewise; false when the
// arguments do not fit a command tail.
static bool run_dos(const std::vector<mix_file> &files, const std::vector<std::string> &args,
                    outcome *o)
{
    *o = { false, -1, "", "", "" };
    char previous[4096];
    if (!write_files(dos_folder, files) || !getcwd(previous, sizeof previous) ||
        chdir(dos_folder.c_str()) != 0) {
        ADD_FAILURE() << "cannot set up " << dos_folder;
        return true;
    }
    std::vector<const char *> argv;
    for (const auto &a : args)
        argv.push_back(a.c_str());
    dos_out.clear();
    dos_err.clear();
    machine_result r = {};
    bool fits = machine_run((int)argv.size(), argv.data(), &r);
    if (chdir(previous) != 0 || !clear_folder(dos_folder))
        ADD_FAILURE() << "cannot leave or clear " << dos_folder;
    o->exited = fits && r.state == RUN_EXITED;
    o->status = r.exit_status;
    o->out = dos_out;
    o->err = dos_err;
    o->message = r.message;
    return fits;
}

// Bytes as C string literals, one a line of the text.
static std::string quoted_lines(const std::string &bytes)
{
    std::string out = "  \"";
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char ch = bytes[i];
        char hex[8];
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += (char)ch;
        } else if (ch == '\n' || ch == '\r' || ch == '\t') {
            out += ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : "\\t";
        } else if (ch < 0x20 || ch >= 0x7F) {
            snprintf(hex, sizeof hex, "\\x%02x", ch);
            out += hex;
            // A hex digit after \xNN would read as part of it.
            if (i + 1 < bytes.size() && isxdigit((unsigned char)bytes[i + 1]))
                out += "\"\"";
        } else {
            out += (char)ch;
        }
        if (ch == '\n' && i + 1 < bytes.size())
            out += "\"\n  \"";
    }
    return out + "\"\n";
}

// An output as its lines, each shown as visible() shows it; CR LF is a
// line end, so a CR left alone shows as \x0d.
static std::string shown_lines(const std::string &text)
{
    if (text.empty())
        return "  (nothing)\n";
    std::string out;
    for (const auto &line : split_lines(from_dos_text(text)))
        out += "  | " + visible(line) + "\n";
    return out;
}

static std::string outcome_text(const char *who, const outcome &o)
{
    std::string out = who;
    if (o.exited)
        out += ": status " + std::to_string(o.status) + "\n";
    else
        out += ": did not exit: " + o.message + "\n";
    return out + " stdout:\n" + shown_lines(o.out) + " stderr:\n" + shown_lines(o.err);
}

// The first difference of one output, CR LF as MIXCHECK.EXE must write it.
static std::string output_difference(const char *stream, const std::string &host,
                                      const std::string &dos)
{
    if (with_crlf(host) == dos)
        return "";
    std::string line = first_difference(split_lines(with_crlf(host)), split_lines(dos));
    if (line.empty())
        line = "the same lines, but one ends with a line end and the other does not";
    return std::string("first difference in ") + stream + " (expected: the host's): " + line +
           "\n";
}

// Both checkers in a folder of their own holding files, with args.
static void compare(const std::vector<mix_file> &files, const std::vector<std::string> &args,
                    int *runs, int *disagreements)
{
    outcome h = run_host(files, args);
    outcome d;
    bool fits = run_dos(files, args, &d);
    ++*runs;
    if (fits && d.exited && d.status == h.status && d.out == with_crlf(h.out) &&
        d.err == with_crlf(h.err))
        return;
    ++*disagreements;
    std::string what = "MIXCHECK";
    for (const auto &a : args)
        what += " " + a;
    std::string text = what + ": MIXCHECK.EXE and the host checker disagree\n";
    if (!fits)
        text += "the arguments do not fit a command tail\n";
    for (const auto &f : files)
        text += "file " + f.name + ", " + std::to_string(f.bytes.size()) + " bytes:\n" +
                quoted_lines(f.bytes);
    text += outcome_text("host", h) + outcome_text("MIXCHECK.EXE", d);
    if (d.exited && d.status != h.status)
        text += "first difference: the exit status\n";
    text += output_difference("stdout", h.out, d.out) + output_difference("stderr", h.err, d.err);
    ADD_FAILURE() << text;
}

// The files: each --dir's *.mix, each --file, then the generated ones.
// Each --dir must give a file and each --file must have bytes, so that
// every fixture, trap, fix input and example is checked whatever the
// generated count; *problems says which did not.
static std::vector<mix_file> all_files(std::string *summary, std::string *problems)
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
        if (names.empty())
            *problems += dir + ": no *.mix files\n";
        std::sort(names.begin(), names.end());
        for (const auto &n : names) {
            std::string name = n;
            std::string given = read_whole(dir + "/" + n.substr(0, n.size() - 4) + ".name");
            if (!given.empty())
                name = given.substr(0, given.find('\n'));
            files.push_back({ name, read_whole(dir + "/" + n) });
        }
    }
    size_t from_dirs = files.size();
    for (const auto &p : paths) {
        files.push_back({ p.substr(p.rfind('/') + 1), read_whole(p) });
        if (files.back().bytes.empty())
            *problems += p + ": missing or empty\n";
    }
    for (int i = 0; i < generated; i++) {
        char name[16];
        snprintf(name, sizeof name, "G%04d.MIX", i);
        files.push_back({ name, generate_mix_file(seed + i).bytes });
    }
    *summary = std::to_string(files.size()) + " files (" + std::to_string(from_dirs) +
               " from " + std::to_string(dirs.size()) + " folders, " +
               std::to_string(paths.size()) + " named, " + std::to_string(generated) +
               " generated)";
    return files;
}

const std::vector<std::vector<std::string>> OPTION_SETS = {
    {}, { "--levels" }, { "--verbose" }, { "--levels", "--verbose" },
};

TEST(dos_check, every_file_route_and_option)
{
    std::string summary, problems;
    std::vector<mix_file> files = all_files(&summary, &problems);
    ASSERT_EQ(problems, "");
    ASSERT_GT(files.size() - (size_t)generated, 40u);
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
        if (route_run == "both")
            compare({ f }, { "--quiet", f.name }, &runs, &disagreements);
    }
    printf("route %s: %s x %zu option sets%s: %d runs, %d disagreements\n",
           route_run.c_str(), summary.c_str(), OPTION_SETS.size(),
           route_run == "both" ? ", and --quiet" : "", runs, disagreements);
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
        { "--fix", "--levels", "A.MIX" }, { "--route" },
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
    outcome h = run_host({}, { "--help" });
    ASSERT_EQ(h.status, 0);
    outcome d;
    ASSERT_TRUE(run_dos({}, { "/?" }, &d));
    ASSERT_TRUE(d.exited) << d.message;
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out, with_crlf(h.out));
    EXPECT_EQ(d.err, "");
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
    printf("%d runs of sizes and missing files: %d disagreements\n", runs, disagreements);
    EXPECT_EQ(disagreements, 0);
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        std::string value;
        char *end;
        if (take_option(argv[i], "--exe", &exe_path))
            ;
        else if (take_option(argv[i], "--dir", &value))
            dirs.push_back(value);
        else if (take_option(argv[i], "--file", &value))
            paths.push_back(value);
        else if (take_option(argv[i], "--generated", &value)) {
            long n = strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || n < 0 || n > 100000) {
                fprintf(stderr, "dos_check_test: --generated takes a count, not %s\n",
                        value.c_str());
                return 2;
            }
            generated = (int)n;
        } else if (take_option(argv[i], "--route", &route_run))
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
    if (!mkdtemp(work)) {
        perror(work);
        return 2;
    }
    host_folder = std::string(work) + "/host";
    dos_folder = std::string(work) + "/dos";
    if (mkdir(host_folder.c_str(), 0755) != 0 || mkdir(dos_folder.c_str(), 0755) != 0) {
        perror(work);
        return 2;
    }
    int status = RUN_ALL_TESTS();
    machine_close();
    if (nftw(work, remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0 || rmdir(work) != 0) {
        perror(work);
        return 2;
    }
    return status;
}
