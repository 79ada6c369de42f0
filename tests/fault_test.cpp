// Fails each INT 21h call of a run of MIXLOAD.COM in turn, one at a time,
// in the emulator harness (dosrun --fail-call N): the example mix file on
// every card, every call but the final 4Ch. Each outcome is checked
// against what that failure must give:
//   - a failed open: "fopen failed." and the line that names the file
//     tried, status 1, no port touched;
//   - a failed read: exactly the run of the file cut where that read
//     starts, then "read failed." and status 5; a syntax error (2) or a
//     DSP that does not answer (3) keeps its own status;
//   - a failed close: the whole run, then status 255 where it would be 0;
//   - a failed write of stdout: the program does not check its prints, so
//     that write's bytes are missing and nothing else changes.
// The outcomes are also listed as a table that must match the committed
// one exactly.
//
//   fault_test --dosrun=dosrun --com=MIXLOAD.COM --mix=stereo.mix --table=FILE

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_case.h"

static std::string dosrun, com, mix_path, table_path;
static std::string mix_bytes;

const char *const CARDS[] = { "register", "dsp", "dsp-slow", "none" };
const size_t READ_SIZE = 128;       // the runtime's input buffer
const size_t WRITE_SIZE = 128;      // and its output buffer
const int STATUS_OPEN_FAILED = 1;
const int STATUS_READ_FAILED = 5;
const int STATUS_CLOSE_FAILED = 255;

struct outcome {
    run_result result;
    std::vector<int> calls;         // function numbers, from --stats
};

static std::vector<int> parse_calls(const std::string &stderr_text)
{
    std::vector<int> calls;
    size_t at = stderr_text.find("int 21h calls: ");
    if (at == std::string::npos)
        return calls;
    std::istringstream line(stderr_text.substr(at + 15));
    int count = 0;
    char colon = 0;
    line >> count >> colon;
    for (int i = 0; i < count; i++) {
        int function = 0;
        line >> std::hex >> function;
        calls.push_back(function);
    }
    return calls;
}

static outcome run_com(const std::string &card, const std::string &file_bytes, int fail_call)
{
    run_case c;
    c.has_args = true;
    c.args = { "stereo" };
    c.files = { { "stereo.mix", file_bytes } };
    std::vector<std::string> command{ dosrun, "--stats" };
    if (fail_call) {
        command.push_back("--fail-call");
        command.push_back(std::to_string(fail_call));
    }
    command.push_back(com);
    outcome o;
    o.result = run_tool(command, c, card);
    o.calls = parse_calls(o.result.stderr_text);
    return o;
}

static std::string function_name(int function)
{
    switch (function) {
    case 0x3D: return "3Dh open";
    case 0x3E: return "3Eh close";
    case 0x3F: return "3Fh read";
    case 0x40: return "40h write";
    case 0x4C: return "4Ch exit";
    }
    char text[16];
    snprintf(text, sizeof text, "%02Xh", function);
    return text;
}

static bool is_echo_line(const std::string &line)
{
    const char *const names[] = { "FML",  "FMR",    "DACL",   "DACR",    "MICL",
                                  "MICR", "SPK",    "AUXL",   "AUXR",    "CDROML",
                                  "CDROMR", "MASTERL", "MASTERR" };
    size_t space = line.find(' ');
    if (space == std::string::npos)
        return false;
    bool known = false;
    for (const char *name : names)
        known = known || line.compare(0, space, name) == 0;
    char *end = nullptr;
    strtol(line.c_str() + space + 1, &end, 10);
    return known && end != line.c_str() + space + 1 && *end == '\0';
}

// The output in a table cell: runs of echo lines as a count, every other
// line quoted.
static std::string summary(const std::string &dos_text)
{
    std::vector<std::string> parts;
    int echoes = 0;
    auto flush = [&] {
        if (echoes)
            parts.push_back(std::to_string(echoes) + (echoes == 1 ? " echo line" : " echo lines"));
        echoes = 0;
    };
    for (const auto &line : split_lines(from_dos_text(dos_text))) {
        if (is_echo_line(line)) {
            echoes++;
            continue;
        }
        flush();
        parts.push_back("\"" + line + "\"");
    }
    flush();
    if (parts.empty())
        return "(nothing)";
    std::string text = parts[0];
    for (size_t i = 1; i < parts.size(); i++)
        text += ", " + parts[i];
    return text;
}

static std::map<std::string, std::string> table_rows;   // card -> its rows

// The number of the call among those of the same function, 1 for the first.
static int ordinal_of(const std::vector<int> &calls, size_t index)
{
    int n = 0;
    for (size_t i = 0; i <= index; i++)
        n += calls[i] == calls[index];
    return n;
}

static void check_failed_read(const std::string &card, const outcome &failed, int read_number)
{
    // The reads before it each filled the buffer, so the cut is where it starts.
    size_t cut = std::min(mix_bytes.size(), READ_SIZE * (size_t)(read_number - 1));
    outcome cut_run = run_com(card, mix_bytes.substr(0, cut), 0);
    std::string want = cut_run.result.stdout_text;
    int want_status = cut_run.result.status;
    if (want_status == 0) {
        want += "read failed.\r\n";
        want_status = STATUS_READ_FAILED;
    }
    EXPECT_EQ(want_status, failed.result.status) << "the file cut at byte " << cut;
    EXPECT_EQ(want, failed.result.stdout_text) << "the file cut at byte " << cut;
    EXPECT_EQ("", first_difference(cut_run.result.trace, failed.result.trace))
        << "trace, the file cut at byte " << cut;
}

static void check_card(const std::string &card)
{
    outcome normal = run_com(card, mix_bytes, 0);
    const std::vector<int> &calls = normal.calls;
    ASSERT_FALSE(calls.empty()) << normal.result.stderr_text;
    ASSERT_EQ(0x4C, calls.back());
    std::string rows;
    for (size_t n = 1; n < calls.size(); n++) {
        SCOPED_TRACE(card + ", call " + std::to_string(n) + ", " + function_name(calls[n - 1]));
        outcome failed = run_com(card, mix_bytes, (int)n);
        const run_result &r = failed.result;
        // Each call up to the failed one is the same call as in the normal run.
        ASSERT_GE(failed.calls.size(), n);
        EXPECT_TRUE(std::equal(calls.begin(), calls.begin() + n, failed.calls.begin()));
        int function = calls[n - 1];
        switch (function) {
        case 0x3D:
            EXPECT_EQ(STATUS_OPEN_FAILED, r.status);
            EXPECT_EQ("fopen failed.\r\ncannot open stereo.mix; MIXLOAD /? for help\r\n",
                      r.stdout_text);
            EXPECT_TRUE(r.trace.empty());
            break;
        case 0x3F:
            check_failed_read(card, failed, ordinal_of(calls, n - 1));
            break;
        case 0x3E:
            EXPECT_EQ(normal.result.status == 0 ? STATUS_CLOSE_FAILED : normal.result.status,
                      r.status);
            EXPECT_EQ(normal.result.stdout_text, r.stdout_text);
            EXPECT_EQ("", first_difference(normal.result.trace, r.trace));
            break;
        case 0x40: {
            size_t from = WRITE_SIZE * (size_t)(ordinal_of(calls, n - 1) - 1);
            std::string want = normal.result.stdout_text;
            want.erase(from, WRITE_SIZE);
            EXPECT_EQ(normal.result.status, r.status);
            EXPECT_EQ(want, r.stdout_text);
            EXPECT_EQ("", first_difference(normal.result.trace, r.trace));
            break;
        }
        default:
            ADD_FAILURE() << "a call the runtime does not make";
        }
        rows += "| " + std::to_string(n) + " | " + function_name(function) + " | " + card +
                " | " + std::to_string(r.status) + " | " + summary(r.stdout_text) + " |\n";
    }
    // Past the last call nothing fails: the normal run again.
    outcome past = run_com(card, mix_bytes, (int)calls.size() + 1);
    EXPECT_EQ(normal.result.status, past.result.status);
    EXPECT_EQ(normal.result.stdout_text, past.result.stdout_text);
    EXPECT_EQ(normal.calls, past.calls);
    table_rows[card] = rows;
}

TEST(fail_each_call, register) { check_card("register"); }
TEST(fail_each_call, dsp) { check_card("dsp"); }
TEST(fail_each_call, dsp_slow) { check_card("dsp-slow"); }
TEST(fail_each_call, none) { check_card("none"); }

// Runs last: gtest keeps the order of definition.
TEST(fail_each_call, table)
{
    std::string table = "| call | function | card | status | output |\n|---|---|---|---|---|\n";
    for (const char *card : CARDS) {
        ASSERT_TRUE(table_rows.count(card)) << card << " did not finish";
        table += table_rows[card];
    }
    std::ifstream in(table_path, std::ios::binary);
    std::ostringstream want;
    want << in.rdbuf();
    EXPECT_EQ("", first_difference(split_lines(want.str()), split_lines(table)))
        << "table, committed first; the whole table:\n" << table;
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (take_option(argv[i], "--dosrun", &dosrun) || take_option(argv[i], "--com", &com) ||
            take_option(argv[i], "--mix", &mix_path) || take_option(argv[i], "--table", &table_path))
            continue;
        fprintf(stderr, "fault_test: unknown option %s\n", argv[i]);
        return 64;
    }
    std::ifstream in(mix_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    mix_bytes = bytes.str();
    if (dosrun.empty() || com.empty() || mix_bytes.empty() || table_path.empty()) {
        fprintf(stderr, "fault_test: need --dosrun, --com, --mix (not empty) and --table\n");
        return 64;
    }
    dosrun = absolute_path(dosrun);
    com = absolute_path(com);
    return RUN_ALL_TESTS();
}
