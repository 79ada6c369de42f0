// The line ends and end marks table: each example, whole and cut short,
// written with each way a file can end, run on both routes. Every cell
// states what its run gives against the same text with LF line ends, and
// the LF run is checked against figures of its own, so that a broken run
// is never the measure of the others.
//
//   line_end_test --examples=DIR --tool=build/mixload
//   line_end_test --examples=DIR --tool=dosrun --com=MIXLOAD.COM
//
// DIR holds stereo.mix and mono.mix, each a header line and 13 entry
// lines. With --com the tool is the emulator harness running the .COM: its
// stdout is DOS text (CR LF), read as LF before it is compared.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/register_case.h"
#include "support/run_case.h"

static std::string tool, com, examples_dir;

enum example { STEREO, MONO };
enum route { REGISTER, DSP };
enum ending { LF, CRLF, NO_END, Z_AFTER_END, Z_AFTER_VALUE, ENDINGS };

// What a cell's run gives, against the run of the same entries with LF
// line ends.
enum expect {
    // The same out lines, stdout and status.
    SAME,
    // The same out lines and status; the Ctrl-Z is read as a name, so
    // every echo line after those of the file's own entries (the reads that
    // found the file ended) shows the mark as its name.
    MARK_NAMED,
    // The file has ended by the twelfth channel value, so the master
    // section is skipped: the LF run's out lines without its last four, the
    // two master commands with their values, and its stdout without their
    // two echo lines. The status is the same.
    MASTERS_SKIPPED,
};

struct row {
    example file;
    int entries;        // entry lines kept after the header: 13 is the whole file
    route card;
    // The LF file: its out lines counted. Register-port route: the probe,
    // the mode byte, one byte per level written before the walk ends or
    // stops. DSP route: the probe, the two reset bytes, 8 bytes for each
    // of the 12 channels with "stereo on" (two 43h commands and 56h with
    // its mode), 5 with "stereo off", and 4 for the masters when sent.
    int lf_outs;
    int lf_status;      // 2: a missing entry on the register-port route
    expect crlf, no_end, z_after_end, z_after_value;
};

// Rows: each example whole (its last master is MASTERR, its 13th entry),
// cut after its twelfth entry (MASTERL: the last master the mono walk
// reads, and the value the DSP route takes for its twelfth channel), and
// cut after its eleventh (the file runs out before the twelfth channel).
// Endings: LF; CR LF; LF but none after the last value; LF and a Ctrl-Z
// (0x1A) after the last line end; a Ctrl-Z straight after the last value.
static const row TABLE[] = {
    //file    entries  route     LF: outs  status  CR LF  no end           Z after end  Z after value
    { STEREO, 13,      REGISTER, 14,       0,      SAME,  SAME,            SAME,        SAME },
    { STEREO, 12,      REGISTER, 13,       2,      SAME,  SAME,            SAME,        SAME },
    { STEREO, 11,      REGISTER, 12,       2,      SAME,  SAME,            SAME,        SAME },
    { MONO,   13,      REGISTER, 8,        0,      SAME,  SAME,            SAME,        SAME },
    { MONO,   12,      REGISTER, 8,        0,      SAME,  SAME,            SAME,        SAME },
    { MONO,   11,      REGISTER, 7,        2,      SAME,  SAME,            SAME,        SAME },
    { STEREO, 13,      DSP,      103,      0,      SAME,  SAME,            MARK_NAMED,  MARK_NAMED },
    { STEREO, 12,      DSP,      103,      0,      SAME,  MASTERS_SKIPPED, MARK_NAMED,  MARK_NAMED },
    { STEREO, 11,      DSP,      99,       0,      SAME,  SAME,            MARK_NAMED,  MARK_NAMED },
    { MONO,   13,      DSP,      67,       0,      SAME,  SAME,            MARK_NAMED,  MARK_NAMED },
    { MONO,   12,      DSP,      67,       0,      SAME,  MASTERS_SKIPPED, MARK_NAMED,  MARK_NAMED },
    { MONO,   11,      DSP,      63,       0,      SAME,  SAME,            MARK_NAMED,  MARK_NAMED },
};

static const char *const ENDING_NAME[ENDINGS] = { "lf", "crlf", "no_end", "z_after_end",
                                                  "z_after_value" };

static expect cell_expect(const row &r, ending e)
{
    switch (e) {
    case CRLF: return r.crlf;
    case NO_END: return r.no_end;
    case Z_AFTER_END: return r.z_after_end;
    default: return r.z_after_value;
    }
}

static std::string row_name(const row &r)
{
    std::string name = r.file == STEREO ? "stereo" : "mono";
    if (r.entries < 13)
        name += "_cut_" + std::to_string(r.entries) + "th";
    return name;
}

static std::string card_name(route card)
{
    return card == REGISTER ? "register" : "dsp";
}

static std::vector<std::string> example_lines(example file)
{
    std::ifstream in(examples_dir + (file == STEREO ? "/stereo.mix" : "/mono.mix"),
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return split_lines(text.str());
}

// The header and the first `entries` entry lines, ended as e says.
static std::string file_bytes(const std::vector<std::string> &lines, ending e)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); i++) {
        bool last = i + 1 == lines.size();
        text += lines[i];
        if (e == CRLF)
            text += "\r\n";
        else if (!last || (e != NO_END && e != Z_AFTER_VALUE))
            text += "\n";
    }
    if (e == Z_AFTER_END || e == Z_AFTER_VALUE)
        text += '\x1a';
    return text;
}

static std::vector<std::string> out_lines(const std::vector<std::string> &trace)
{
    std::vector<std::string> out;
    for (const auto &line : trace)
        if (line.compare(0, 4, "out ") == 0)
            out.push_back(line);
    return out;
}

struct run_outcome {
    std::vector<std::string> out;
    std::vector<std::string> stdout_lines;
    std::string stdout_text;
    int status = -1;
    std::string stderr_text;
};

static run_outcome run_file(const std::string &bytes, route card)
{
    run_case c;
    c.has_args = true;
    c.args = { "z" };
    c.files = { { "z.mix", bytes } };
    std::vector<std::string> command{ tool };
    if (!com.empty())
        command.push_back(com);
    run_result r = run_tool(command, c, card_name(card));
    run_outcome o;
    o.stdout_text = com.empty() ? r.stdout_text : from_dos_text(r.stdout_text);
    o.stdout_lines = split_lines(o.stdout_text);
    o.out = out_lines(r.trace);
    o.status = r.status;
    o.stderr_text = r.stderr_text;
    return o;
}

// Each row's LF run, made once and shared by the row's other cells.
static const run_outcome &lf_run(const row &r, const std::vector<std::string> &lines)
{
    static std::map<std::string, run_outcome> runs;
    std::string key = row_name(r) + "_" + card_name(r.card);
    auto found = runs.find(key);
    if (found == runs.end())
        found = runs.emplace(key, run_file(file_bytes(lines, LF), r.card)).first;
    return found->second;
}

// What the DSP route echoes for these lines with LF line ends, each entry
// a name and a plain number. Twelve channel entries, then two masters, by
// place; a read that finds the file ended keeps the name and value it
// holds. The channels share one name store, the masters have their own,
// empty until a master entry is read, and the value store is shared. With
// fewer than 12 entries the file has ended by the twelfth channel, and the
// master section is skipped.
static std::vector<std::string> dsp_echo(const std::vector<std::string> &lines)
{
    std::vector<std::string> echo;
    std::string channel_name, master_name, value = "0";
    size_t entries = lines.size() - 1;
    for (size_t i = 1; i <= 14; i++) {
        if (i == 13 && entries < 12)
            break;
        std::string &name = i <= 12 ? channel_name : master_name;
        if (i <= entries) {
            std::istringstream words(lines[i]);
            int number = 0;
            words >> name >> number;
            value = std::to_string(number);
        }
        echo.push_back(name + " " + value);
    }
    return echo;
}

// "out 22c XX" for the value of an echo line, "NAME VALUE".
static std::string out_byte(const std::string &echo_line)
{
    char text[16];
    snprintf(text, sizeof text, "out 22c %02x",
             atoi(echo_line.c_str() + echo_line.rfind(' ') + 1) & 0xff);
    return text;
}

static void check_lf(const row &r, const std::vector<std::string> &lines, const run_outcome &lf)
{
    EXPECT_EQ(r.lf_status, lf.status) << "stderr: " << lf.stderr_text;
    EXPECT_EQ((size_t)r.lf_outs, lf.out.size()) << "out lines of the LF file";
    ASSERT_FALSE(lf.out.empty());
    EXPECT_EQ("out 22f 80", lf.out[0]) << "the probe comes first";
    if (r.card == REGISTER) {
        EXPECT_EQ(r.lf_status == 2 ? "syntax error\n" : "", lf.stdout_text);
    } else {
        std::vector<std::string> echo = dsp_echo(lines);
        std::string text;
        for (const auto &line : echo)
            text += line + "\n";
        EXPECT_EQ("", first_difference(echo, lf.stdout_lines)) << "echo lines";
        EXPECT_EQ(text, lf.stdout_text) << "stdout bytes";
        // The master section, when sent, ends the run: 41h and 42h, each
        // with the value its echo line shows, as a byte.
        if (echo.size() == 14 && lf.out.size() >= 4) {
            std::vector<std::string> masters(lf.out.end() - 4, lf.out.end());
            std::vector<std::string> want = { "out 22c 41", out_byte(echo[12]), "out 22c 42",
                                              out_byte(echo[13]) };
            EXPECT_EQ("", first_difference(want, masters)) << "the master commands";
        }
    }
}

// The cell's expected out lines and stdout, made from the LF run's.
static void derive(expect rule, size_t entries, const run_outcome &lf,
                   std::vector<std::string> *out, std::vector<std::string> *echo)
{
    *out = lf.out;
    *echo = lf.stdout_lines;
    if (rule == MARK_NAMED) {
        ASSERT_GT(echo->size(), entries) << "no echo line past the file's entries to name";
        for (size_t i = entries; i < echo->size(); i++)
            (*echo)[i] = "\x1a" + (*echo)[i].substr((*echo)[i].rfind(' '));
    } else if (rule == MASTERS_SKIPPED) {
        ASSERT_GE(out->size(), 4u);
        ASSERT_GE(echo->size(), 2u);
        const std::string *masters = &(*out)[out->size() - 4];
        EXPECT_EQ("out 22c 41", masters[0]) << "the LF run's left master command";
        EXPECT_EQ("out 22c 42", masters[2]) << "the LF run's right master command";
        out->resize(out->size() - 4);
        echo->resize(echo->size() - 2);
    }
}

static void check_cell(const row &r, ending e)
{
    std::vector<std::string> lines = example_lines(r.file);
    ASSERT_EQ(14u, lines.size()) << "an example is a header and 13 entries";
    lines.resize((size_t)r.entries + 1);
    const run_outcome &lf = lf_run(r, lines);
    if (e == LF) {
        check_lf(r, lines, lf);
        return;
    }
    std::vector<std::string> want_out, want_echo;
    derive(cell_expect(r, e), (size_t)r.entries, lf, &want_out, &want_echo);
    if (testing::Test::HasFatalFailure())
        return;
    run_outcome got = run_file(file_bytes(lines, e), r.card);
    EXPECT_EQ(lf.status, got.status) << "stderr: " << got.stderr_text;
    EXPECT_EQ("", first_difference(want_out, got.out)) << "out lines";
    EXPECT_EQ("", first_difference(want_echo, got.stdout_lines)) << "stdout";
    std::string want_stdout;
    for (const auto &line : want_echo)
        want_stdout += line + "\n";
    EXPECT_EQ(want_stdout, got.stdout_text) << "stdout bytes";
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (take_option(argv[i], "--tool", &tool) || take_option(argv[i], "--com", &com) ||
            take_option(argv[i], "--examples", &examples_dir))
            continue;
        fprintf(stderr, "line_end_test: unknown option %s\n", argv[i]);
        return 64;
    }
    if (tool.empty() || examples_dir.empty()) {
        fprintf(stderr, "line_end_test: need --tool and --examples\n");
        return 64;
    }
    tool = absolute_path(tool);
    if (!com.empty())
        com = absolute_path(com);
    for (const row &r : TABLE)
        for (int e = LF; e < ENDINGS; e++)
            register_case("line_ends",
                          row_name(r) + "_" + ENDING_NAME[e] + "_" + card_name(r.card),
                          [&r, e] { check_cell(r, (ending)e); });
    return RUN_ALL_TESTS();
}
