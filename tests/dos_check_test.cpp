// MIXCHECK.EXE in the emulated machine against the host checker, whose
// core (build/mixcheck less its main) runs in this process with
// MIXCHECK.EXE's ways on (core/screen.h): its screen text, its options,
// DOS's words for errors. Every mix file
// of mixcheck's tests (fixtures, traps, --fix's inputs), the examples and a
// generated corpus is checked by both, on each route and with each set of
// options (--format json among them), each in a folder that holds only that file; then the commands
// without a file (--explain, each code, --help, /?, --version, bad command
// lines), a file too large and a file missing. Each must give the host's
// exit status, and its stdout and stderr with CR LF for every LF. A
// disagreement prints the command, each file's bytes, both outputs and the
// first line that differs. Then --fix on both: at the size limit, and on
// every --fix fixture, the file each leaves must be the fixture's exact
// result.
//
// Then, in a folder tree, against build/mixcheck (MIXCHECK_DOS=1) run by
// the shell on the names it expands: DOS's errors for a missing folder (3), a folder named
// as a file (5) and no handle left (4); wildcards and several patterns;
// and the screen, both streams in the order DOS shows them.
//
//   dos_check_test --exe=MIXCHECK.EXE --dir=DIR... --file=PATH...
//       --generated=N --seed=S --route=both|register|dsp --fix-dir=DIR
//       [--host=build/mixcheck]
// --dir takes every *.mix in DIR (a trap's MXnnn.name gives its name).
// --generated=0 leaves the generated corpus out; the other files stay.
// --fix-dir: each NAME.mix there, fixed, must become NAME.fixed, or stay as
// it was when there is none.
// --route runs the files on that route alone (both: no --route given, the
// default), so that ctest can run the three at once; the commands without
// a file run with --route=both.
// --host: the program the folder tree's cases run.

#include <gtest/gtest.h>

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dos_program.h"
#include "machine.h"
#include "support/generate.h"
#include "support/mix_dir.h"
#include "support/host_check.h"
#include "support/run_case.h"

const unsigned long long BLOCK_BUDGET = 50000000;

static std::string host, exe_path, fix_dir;
static std::vector<std::string> dirs, paths;
static int generated = 0;
static uint32_t seed = 1;
static std::string route_run = "both";

// A mix file under the name it is checked by.

static std::string dos_out, dos_err;
// Both streams as they reach a DOS screen, in the order written.
static std::string dos_screen;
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
    dos_screen.append((const char *)bytes, count);
}

static void write_stderr(const uint8_t *bytes, size_t count)
{
    dos_err.append((const char *)bytes, count);
    dos_screen.append((const char *)bytes, count);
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

// The files of a folder, by name.
typedef std::map<std::string, std::string> folder_files;

static folder_files files_in(const std::string &folder)
{
    folder_files files;
    if (DIR *d = opendir(folder.c_str())) {
        while (struct dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                files[e->d_name] = read_whole(folder + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

struct outcome {
    bool exited;
    int status;
    std::string out;
    std::string err;
    std::string message;        // why MIXCHECK.EXE did not exit
};

// The host with args in its folder, which holds files meanwhile; what it
// left there into *left when asked.
static outcome run_host(const std::vector<mix_file> &files, const std::vector<std::string> &args,
                        folder_files *left = nullptr)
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
    check_in_process((int)words.size(), argv.data(), &result, true);
    o.status = result.status;
    o.out = result.out;
    o.err = result.err;
    if (left)
        *left = files_in(host_folder);
    if (chdir(previous) != 0 || !clear_folder(host_folder))
        ADD_FAILURE() << "cannot leave or clear " << host_folder;
    return o;
}

// MIXCHECK.EXE with args in its folder, likewise; false when the
// arguments do not fit a command tail.
static bool run_dos(const std::vector<mix_file> &files, const std::vector<std::string> &args,
                    outcome *o, folder_files *left = nullptr)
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
    if (left)
        *left = files_in(dos_folder);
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
        std::vector<mix_file> found = read_mix_dir(dir);
        if (found.empty())
            *problems += dir + ": no *.mix files\n";
        files.insert(files.end(), found.begin(), found.end());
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
        // The JSON document holds both routes' values: one run of it.
        if (route_run == "both") {
            compare({ f }, { "--quiet", f.name }, &runs, &disagreements);
            compare({ f }, { "--fix", f.name }, &runs, &disagreements);
            compare({ f }, { "--format", "json", "--levels", "--verbose", f.name }, &runs,
                    &disagreements);
        }
    }
    printf("route %s: %s x %zu option sets%s: %d runs, %d disagreements\n",
           route_run.c_str(), summary.c_str(), OPTION_SETS.size(),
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
        { "/X" }, { "/X", "A.MIX" }, { "--ROUTE", "SIDEWAYS", "A.MIX" }, { "--Explain", "mx105" },
        { "--explain", "A.MIX" }, { "--VERSION" },
    };
    for (int code = 101; code <= 121; code++)
        commands.push_back({ "--explain", "MX" + std::to_string(code) });
    int runs = 0, disagreements = 0;
    for (const auto &args : commands)
        compare({}, args, &runs, &disagreements);
    printf("%d commands without a file: %d disagreements\n", runs, disagreements);
    EXPECT_EQ(disagreements, 0);
}

// Each word for the help gives the host's --help, in any letter case.
TEST(dos_check, help_words)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    outcome h = run_host({}, { "--help" });
    ASSERT_EQ(h.status, 0);
    for (const char *word : { "/?", "/H", "/h", "-?", "-h", "-H", "--HELP", "--Help" }) {
        outcome d;
        ASSERT_TRUE(run_dos({}, { word }, &d));
        ASSERT_TRUE(d.exited) << word << ": " << d.message;
        EXPECT_EQ(d.status, 0) << word;
        EXPECT_EQ(d.out, with_crlf(h.out)) << word;
        EXPECT_EQ(d.err, "") << word;
    }
}

// The largest file the core takes, one byte less, one byte more (refused,
// never cut short), a file missing, and files after it: the worst status
// wins.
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
    compare({ { "LESS.MIX", largest.substr(0, 16383) } }, { "LESS.MIX" }, &runs, &disagreements);
    compare({ { "LARGER.MIX", larger } }, { "LARGER.MIX" }, &runs, &disagreements);
    compare({ { "LARGER.MIX", larger }, { "A.MIX", stereo } }, { "LARGER.MIX", "A.MIX" }, &runs,
            &disagreements);
    compare({ { "A.MIX", stereo } }, { "MISSING.MIX", "A.MIX" }, &runs, &disagreements);
    compare({ { "A.MIX", stereo } }, { "--quiet", "MISSING.MIX" }, &runs, &disagreements);
    compare({ { "A.MIX", stereo } }, { "--fix", "MISSING.MIX" }, &runs, &disagreements);
    compare({ { "LARGER.MIX", larger }, { "A.MIX", stereo } },
            { "--format", "json", "MISSING.MIX", "LARGER.MIX", "A.MIX" }, &runs, &disagreements);
    printf("%d runs of sizes and missing files: %d disagreements\n", runs, disagreements);
    EXPECT_EQ(disagreements, 0);
}

// Names and sizes, for a message: the files themselves may be 16 KB.
static std::string listed(const folder_files &files)
{
    std::string text;
    for (const auto &f : files)
        text += " " + f.first + " (" + std::to_string(f.second.size()) + " bytes)";
    return text.empty() ? " nothing" : text;
}

// name with its extension replaced by .BAK, as MIXCHECK.EXE names the old text.
static std::string backup_of(const std::string &name)
{
    return name.substr(0, name.rfind('.')) + ".BAK";
}

// --fix on one file, on both: the status, what each leaves (the file as
// fixed, or old when left as it was; on DOS also NAME.BAK holding old once
// the file is rewritten) and the same output.
static void expect_fix(const std::string &name, const std::string &old, const std::string &fixed,
                       int status)
{
    std::vector<mix_file> files = { { name, old } };
    std::vector<std::string> args = { "--fix", name };
    folder_files host_left, dos_left;
    outcome h = run_host(files, args, &host_left);
    outcome d;
    bool fits = run_dos(files, args, &d, &dos_left);
    std::string what = "MIXCHECK --fix " + name + " (" + std::to_string(old.size()) + " bytes)";
    ASSERT_TRUE(fits && d.exited) << what << ": " << d.message;
    EXPECT_EQ(h.status, status) << what << " on the host: " << h.err;
    EXPECT_EQ(d.status, status) << what << " on DOS: " << d.err;
    folder_files left = { { name, fixed } };
    EXPECT_TRUE(host_left == left) << what << ": the host left" << listed(host_left) << ", not"
                                   << listed(left);
    if (fixed != old)
        left[backup_of(name)] = old;
    EXPECT_TRUE(dos_left == left) << what << ": DOS left" << listed(dos_left) << ", not"
                                  << listed(left);
    EXPECT_EQ(d.out, with_crlf(h.out)) << what;
    EXPECT_EQ(d.err, with_crlf(h.err)) << what;
}

// --fix at the size limit, on both. A file of up to 16384 bytes is fixed,
// and so is one whose fixed text is up to 16384 bytes; a larger file, or
// one whose fixed text would be larger, is left as it was with status 65,
// since its result could not be checked again. Each file is a mix file
// brought to its size by blanks before its header.
TEST(dos_check, fix_at_the_size_limit)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    std::string stereo = read_whole(paths.empty() ? "" : paths[0]);
    ASSERT_FALSE(stereo.empty());
    ASSERT_EQ(stereo.compare(0, 10, "stereo on\n"), 0);
    ASSERT_EQ(stereo.back(), '\n');
    // The header's letter case: the same size fixed.
    std::string upper = "stereo ON" + stereo.substr(9);
    // No line end after the last entry: one byte more fixed.
    std::string unended = stereo.substr(0, stereo.size() - 1);
    // CR LF line ends, with five of them blanks: five bytes more fixed.
    std::string crlf_text = with_crlf(stereo), joined = crlf_text;
    for (const char *name : { "\r\nFMR", "\r\nDACR", "\r\nMICR", "\r\nAUXR", "\r\nCDROMR" }) {
        size_t at = joined.find(name);
        ASSERT_NE(at, std::string::npos) << name + 2;
        joined.replace(at, 2, " ");
    }
    const struct {
        const char *name;
        long size;
        const std::string *before, *after;
        int status;     // 0: fixed; else left as it was
    } rows[] = {
        { "C16383.MIX", 16383, &upper, &stereo, 0 },
        { "C16384.MIX", 16384, &upper, &stereo, 0 },
        { "C16385.MIX", 16385, &upper, &stereo, 65 },
        { "E16383.MIX", 16383, &unended, &stereo, 0 },
        { "E16384.MIX", 16384, &unended, &stereo, 65 },
        { "J16379.MIX", 16379, &joined, &crlf_text, 0 },
        { "J16380.MIX", 16380, &joined, &crlf_text, 65 },
        { "J16384.MIX", 16384, &joined, &crlf_text, 65 },
    };
    for (const auto &row : rows) {
        std::string blanks((size_t)row.size - row.before->size(), ' ');
        std::string old = blanks + *row.before;
        expect_fix(row.name, old, row.status == 0 ? blanks + *row.after : old, row.status);
    }
}

// Every --fix fixture, fixed by both under its name in capitals: its exact
// result, or the file as it was when the fixture has none, and its case's
// status.
TEST(dos_check, fix_fixtures)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    ASSERT_FALSE(fix_dir.empty()) << "no --fix-dir";
    std::vector<std::string> names;
    if (DIR *d = opendir(fix_dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".mix") == 0)
                names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), 10u);
    for (const auto &n : names) {
        std::string old = read_whole(fix_dir + "/" + n + ".mix");
        std::string fixed_path = fix_dir + "/" + n + ".fixed";
        std::string fixed = access(fixed_path.c_str(), F_OK) == 0 ? read_whole(fixed_path) : old;
        // The case's status, its last line "exit N".
        std::string text = read_whole(fix_dir + "/" + n + ".txt");
        size_t at = text.rfind("\nexit ");
        ASSERT_NE(at, std::string::npos) << n << ".txt has no exit line";
        std::string name = n + ".MIX";
        for (char &c : name)
            c = (char)toupper((unsigned char)c);
        expect_fix(name, old, fixed, atoi(text.c_str() + at + 6));
    }
}

// A folder tree for the cases below: each path (with '/' for its folders)
// and its bytes; a path ending in '/' is a folder.
struct tree_file {
    std::string path;
    std::string bytes;
};

static std::string make_tree(const std::vector<tree_file> &tree)
{
    char folder[] = "/tmp/dos_check_tree.XXXXXX";
    if (!mkdtemp(folder))
        return "";
    for (const auto &f : tree) {
        std::string path = std::string(folder) + "/" + f.path;
        if (path.back() == '/') {
            mkdir(path.c_str(), 0755);
            continue;
        }
        std::ofstream o(path, std::ios::binary);
        o << f.bytes;
    }
    return folder;
}

static void remove_folder(const std::string &folder)
{
    if (!clear_folder(folder) || rmdir(folder.c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << folder;
}

// The host in folder, run by the shell on the command line `line` (so that
// the shell expands its wildcards as a user's shell does): stdout and
// stderr apart, then once more with both into one file, the order a
// terminal shows them in.
static outcome run_host_line(const std::string &folder, const std::string &line,
                             std::string *screen)
{
    std::string base = folder + ".host";
    std::string command = "cd '" + folder + "' && MIXCHECK_DOS=1 exec '" + host + "' " + line;
    std::string apart = command + " >'" + base + ".out' 2>'" + base + ".err'";
    std::string together = command + " >'" + base + ".screen' 2>&1";
    int status = system(apart.c_str());
    outcome o = { true, -1, "", "", "" };
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = read_whole(base + ".out");
    o.err = read_whole(base + ".err");
    if (system(together.c_str()) != status)
        ADD_FAILURE() << line << ": the host's second run gave another status";
    *screen = read_whole(base + ".screen");
    for (const char *end : { ".out", ".err", ".screen" })
        if (unlink((base + end).c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << base << end;
    return o;
}

// MIXCHECK.EXE in folder with these words for its command tail.
static outcome run_dos_words(const std::string &folder, const std::vector<std::string> &words)
{
    char previous[4096];
    outcome o = { false, -1, "", "", "" };
    if (!getcwd(previous, sizeof previous) || chdir(folder.c_str()) != 0) {
        ADD_FAILURE() << "cannot go to " << folder;
        return o;
    }
    std::vector<const char *> argv;
    for (const auto &w : words)
        argv.push_back(w.c_str());
    dos_out.clear();
    dos_err.clear();
    dos_screen.clear();
    machine_result r;
    bool fits = machine_run((int)argv.size(), argv.data(), &r);
    if (chdir(previous) != 0)
        ADD_FAILURE() << "cannot go back to " << previous;
    if (!fits || r.state != RUN_EXITED) {
        ADD_FAILURE() << words.size() << " words: " << (fits ? r.message : "too long a tail");
        return o;
    }
    o.exited = true;
    o.status = r.exit_status;
    o.out = dos_out;
    o.err = dos_err;
    return o;
}

// text with every `from` replaced by `to`.
static std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    if (from.empty())
        return text;
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

static std::string joined(const std::vector<std::string> &words)
{
    std::string line;
    for (const auto &w : words)
        line += (line.empty() ? "" : " ") + w;
    return line;
}

// A DOS command against the host's: the DOS words, the host's shell line,
// how the start of a line that names a file is written on DOS (the folder
// "SOUND/" as "SOUND\", say), and a difference the manual lists in a
// message's text; both applied to the host's output.
struct paired_run {
    std::vector<std::string> dos;
    std::string host_line;
    std::string host_prefix = "", dos_prefix = "";
    std::string host_text = "", dos_text = "";
};

static std::string as_on_dos(const std::string &host_output, const paired_run &p)
{
    std::string text = replaced(host_output, p.host_text, p.dos_text);
    if (!p.host_prefix.empty())
        text = replaced("\n" + text, "\n" + p.host_prefix, "\n" + p.dos_prefix).substr(1);
    return with_crlf(text);
}

// Whether a screen line goes on the line before it: wrapped, it is
// indented, and it is neither a source line ("   12 | ") nor an underline.
static bool continues(const std::string &line)
{
    if (line.compare(0, 4, "    ") != 0 || line.size() < 5)
        return false;
    size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line[at] == '|')
        return false;
    size_t digits = line.find_first_not_of("0123456789", at);
    return !(digits > at && line.compare(digits, 3, " | ") == 0);
}

// CR LF text with its wrapped lines joined again: the DOS names are longer
// or shorter than the host's, so each wraps at other blanks.
static std::string unwrapped(const std::string &text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!out.empty() && continues(line))
            out.insert(out.size() - 2, " " + line.substr(line.find_first_not_of(' ')));
        else
            out += line + (end < text.size() ? "\r\n" : "");
        at = end + 2;
    }
    return out;
}

static void compare_paired(const std::string &folder, const paired_run &p)
{
    std::string host_screen;
    outcome h = run_host_line(folder, p.host_line, &host_screen);
    outcome d = run_dos_words(folder, p.dos);
    std::string what = "MIXCHECK " + joined(p.dos) + " against mixcheck " + p.host_line;
    EXPECT_EQ(d.status, h.status) << what;
    bool same_widths = p.host_prefix.size() == p.dos_prefix.size() &&
                       p.host_text.size() == p.dos_text.size();
    auto shown = [&](const std::string &text) { return same_widths ? text : unwrapped(text); };
    EXPECT_EQ(shown(d.out), shown(as_on_dos(h.out, p))) << what;
    EXPECT_EQ(shown(d.err), shown(as_on_dos(h.err, p))) << what;
    EXPECT_EQ(shown(dos_screen), shown(as_on_dos(host_screen, p))) << what;
}

static std::string example(void)
{
    return read_whole(paths.empty() ? "" : paths[0]);
}

// Wildcards: a pattern that matches nothing, one with a folder (either
// slash), with a drive, in a folder that is not there, several in one
// command; each gives the files, statuses and messages of the names the
// host's shell makes of it. Then the differences the manual lists: DOS
// matches without letter case, takes '*' for the rest of a name's part,
// and expands no wildcard in a folder's name.
TEST(dos_check, wildcards)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    ASSERT_FALSE(host.empty()) << "no --host";
    std::string stereo = example();
    ASSERT_FALSE(stereo.empty());
    std::string sterio = "sterio" + stereo.substr(6);
    std::string comment = "; my levels\n" + stereo;
    std::string folder = make_tree({ { "SETUP.MIX", stereo }, { "A.MIX", sterio },
                                     { "NOTES.TXT", "stereo\n" }, { "SOUND/", "" },
                                     { "SOUND/C.MIX", stereo }, { "SOUND/D.MIX", comment } });
    ASSERT_FALSE(folder.empty());
    std::vector<paired_run> runs = {
        { { "*.XYZ" }, "*.XYZ", "", "" },
        { { "SOUND\\*.MIX" }, "SOUND/*.MIX", "SOUND/", "SOUND\\" },
        { { "SOUND/*.MIX" }, "SOUND/*.MIX", "", "" },
        { { "C:\\SOUND\\*.MIX" }, "SOUND/*.MIX", "SOUND/", "C:\\SOUND\\" },
        // MX113 names the whole name, drive included.
        { { "C:*.TXT" }, "*.TXT", "NOTES", "C:NOTES", "MIXLOAD NOTES.TXT opens NOTES.TXT.mix",
          "MIXLOAD C:NOTES.TXT opens C:NOTES.TXT.mix" },
        { { "NOSUCH\\*.MIX" }, "NOSUCH/*.MIX", "NOSUCH/", "NOSUCH\\" },
        { { "--quiet", "*.MIX", "SOUND\\?.MIX", "*.XYZ", "A.MIX" },
          "--quiet *.MIX SOUND/?.MIX *.XYZ A.MIX", "SOUND/", "SOUND\\" },
        { { "--fix", "NOSUCH\\*.MIX", "*.XYZ" }, "--fix NOSUCH/*.MIX *.XYZ", "NOSUCH/", "NOSUCH\\" },
        { { "*.mix" }, "*.MIX", "", "" },
        { { "S*X.MIX" }, "S*.MIX", "", "" },
        { { "*\\C.MIX" }, "'*/C.MIX'", "*/", "*\\" },
    };
    for (const auto &r : runs)
        compare_paired(folder, r);
    remove_folder(folder);
}

// The name MIXLOAD takes: MIXCHECK NAME checks NAME.mix, which its first
// line names, and --fix mends that file too; with both missing, the
// missing NAME.mix is told; NAME itself, with MX113, only when NAME.mix
// is missing; a name that holds ".mix" (a folder's included) is checked as
// it is, with no MX113; a folder named by the rule is not read ("Access
// denied"). The harness's names
// keep their letter case, so the files are named as the rule makes them.
TEST(dos_check, mix_names)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    std::string stereo = example();
    ASSERT_FALSE(stereo.empty());
    std::string sterio = "sterio" + stereo.substr(6);
    std::string folder = make_tree({ { "setup.mix", stereo }, { "setup", sterio },
                                     { "sterio.mix", sterio }, { "ONLY.CFG", stereo },
                                     { "my.mix/", "" }, { "my.mix/setup", stereo },
                                     { "adir.mix/", "" } });
    ASSERT_FALSE(folder.empty());
    std::vector<paired_run> runs = {
        { { "setup" }, "setup", "", "" },
        { { "--quiet", "setup", "nosuch" }, "--quiet setup nosuch", "", "" },
        { { "--fix", "sterio" }, "--fix sterio", "", "" },
        { { "nosuch", "ONLY.CFG" }, "nosuch ONLY.CFG", "", "" },
        { { "--route", "register", "my.mix\\setup" }, "--route register my.mix/setup", "my.mix/",
          "my.mix\\" },
        { { "adir" }, "adir", "", "" },
    };
    for (const auto &r : runs)
        compare_paired(folder, r);
    remove_folder(folder);
}

// DOS's own errors, as the harness gives them, in DOS's words: a name in
// a folder that is not there (3, "Path not found"), a folder named as a
// file (5, "Access denied", where the host's read fails with EISDIR), no
// handle left (4, which the host meets as EMFILE); a read-only file for
// --fix (5).
TEST(dos_check, dos_errors)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    ASSERT_FALSE(host.empty()) << "no --host";
    std::string stereo = example();
    ASSERT_FALSE(stereo.empty());
    std::string folder = make_tree({ { "SETUP.MIX", stereo }, { "LOCKED.MIX", stereo },
                                     { "SOUND/", "" } });
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(chmod((folder + "/LOCKED.MIX").c_str(), 0444), 0);
    std::vector<paired_run> runs = {
        { { "NOSUCH\\SETUP.MIX", "SETUP.MIX" }, "NOSUCH/SETUP.MIX SETUP.MIX", "NOSUCH/", "NOSUCH\\" },
        { { "--fix", "NOSUCH\\SETUP.MIX" }, "--fix NOSUCH/SETUP.MIX", "NOSUCH/", "NOSUCH\\" },
        { { "--fix", "LOCKED.MIX" }, "--fix LOCKED.MIX", "", "" },
        { { "SOUND" }, "SOUND", "", "" },
        { { "--fix", "SOUND" }, "--fix SOUND", "", "" },
    };
    for (const auto &r : runs)
        compare_paired(folder, r);

    machine_options options;
    options.exact = false;
    options.budget = BLOCK_BUDGET;
    options.handles = 0;
    machine_set_options(options);
    for (bool fix : { false, true }) {
        std::vector<std::string> words = { "SETUP.MIX" };
        if (fix)
            words.insert(words.begin(), "--fix");
        outcome d = run_dos_words(folder, words);
        std::string error = "SETUP.MIX: error: cannot read the file: Too many open files\n";
        EXPECT_EQ(d.status, 66) << joined(words) << ", no handle left";
        EXPECT_EQ(d.err, with_crlf(error)) << joined(words) << ", no handle left";
        EXPECT_EQ(d.out, fix ? "" : with_crlf("SETUP.MIX: not checked\n")) << joined(words) << ", no handle left";
    }
    options.handles = machine_options().handles;
    machine_set_options(options);
    remove_folder(folder);
}

// What a DOS screen shows: both streams, in the order written, for a good
// file and a missing one, and with a bad option; the same as the host's
// terminal (stdout flushed before each line to stderr). The manual's
// blocks of these runs are checked against the host by
// dosbox_manual_check.
TEST(dos_check, screen_order)
{
    if (route_run != "both")
        GTEST_SKIP() << "run with --route=both";
    ASSERT_FALSE(host.empty()) << "no --host";
    std::string stereo = example();
    ASSERT_FALSE(stereo.empty());
    std::string folder = make_tree({ { "SETUP.MIX", stereo } });
    ASSERT_FALSE(folder.empty());
    std::vector<paired_run> runs = {
        { { "SETUP.MIX", "MISSING.MIX" }, "SETUP.MIX MISSING.MIX", "", "" },
        { { "MISSING.MIX", "SETUP.MIX" }, "MISSING.MIX SETUP.MIX", "", "" },
        { { "SETUP.MIX", "MISSING.MIX", "--levle" }, "SETUP.MIX MISSING.MIX --levle", "", "" },
        { { "--fix", "MISSING.MIX", "SETUP.MIX" }, "--fix MISSING.MIX SETUP.MIX", "", "" },
    };
    for (const auto &r : runs) {
        compare_paired(folder, r);
        EXPECT_FALSE(dos_err.empty()) << joined(r.dos) << ": nothing on stderr to order";
    }
    remove_folder(folder);
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        std::string value;
        char *end;
        if (take_option(argv[i], "--host", &value))
            host = absolute_path(value);
        else if (take_option(argv[i], "--exe", &exe_path))
            ;
        else if (take_option(argv[i], "--fix-dir", &fix_dir))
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
