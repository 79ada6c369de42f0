#ifndef MIXLOAD_TESTS_RUN_CASE_H
#define MIXLOAD_TESTS_RUN_CASE_H

#include <string>
#include <utility>
#include <vector>

// One whole run of the tool: the files it finds, its card and arguments,
// and what it must give back. See tests/golden/README.md for the format.
struct run_case {
    std::string name;                      // the case's file, or TABLE.LINE
    std::string card;                      // empty: the default card
    bool has_args = false;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;
    bool fail_close = false;
    int fail_getc = 0;                     // test build: this getc fails
    int fail_call = 0;                     // harness: this INT 21h call fails
    bool host_only = false;                // arguments no DOS command tail holds
    std::string stderr_has;                // text stderr must contain
    bool has_dos_calls = false;
    std::string dos_calls;                 // harness: the INT 21h calls, "40 4c"
    std::string stdout_text;
    int status = 0;
    std::vector<std::string> trace;        // repeats already expanded
};

// What a run gave back.
struct run_result {
    int status = -1;
    std::string stdout_text;
    std::string stderr_text;
    std::vector<std::string> trace;
};

// Reads a case file; on a format fault returns false with *error set.
// A trace given as another case's with differences is returned whole.
bool load_case(const std::string &path, run_case *c, std::string *error);

// Reads a table of runs: each row becomes a case named TABLE.LINE, LINE
// being the row's line in the table.
bool load_table(const std::string &path, std::vector<run_case> *rows,
                std::string *error);

// One run of a golden folder: a case file, or one row of a table.
struct golden_run {
    std::string name;                      // the case's file, or TABLE.LINE
    std::string path;                      // the case or the table
};

// Every case of a folder, then every row of its tables. A table that does
// not load is one run, which fails.
std::vector<golden_run> golden_runs(const std::string &dir);

// The run as a case; false with *error set on a format fault.
bool load_run(const golden_run &run, run_case *c, std::string *error);

// Runs command + the case's arguments in a fresh directory holding the
// case's files, with MIXLOAD_CARD and MIXLOAD_TRACE set. card overrides
// the case's card when not empty. extra_env entries are "NAME=VALUE".
run_result run_tool(const std::vector<std::string> &command, const run_case &c,
                    const std::string &card,
                    const std::vector<std::string> &extra_env = {});

// Text of the first difference between two line lists, or "" when equal.
std::string first_difference(const std::vector<std::string> &expected,
                             const std::vector<std::string> &actual);

std::vector<std::string> split_lines(const std::string &text);

// A line with each '\\' doubled and each byte below 0x20 or from 0x7F on as \xNN.
std::string visible(const std::string &line);

// A DOS program's output: CR LF becomes LF.
std::string from_dos_text(const std::string &text);

// The trace without its busy-delay lines, as an emulator sees a run.
std::vector<std::string> without_delays(const std::vector<std::string> &trace);

// For "--flag=value" arguments: true, with *value set, when arg is one.
bool take_option(const char *arg, const char *flag, std::string *value);

// The path made absolute, since the tool runs in a scratch directory.
std::string absolute_path(const std::string &path);

// All *.case files in a directory, sorted.
std::vector<std::string> case_files(const std::string &dir);

// All *.table files in a directory, sorted.
std::vector<std::string> table_files(const std::string &dir);

#endif
