#include "run_case.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

static bool decode_escapes(const std::string &line, std::string *out,
                           bool *line_end)
{
    *line_end = true;
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] != '\\') {
            *out += line[i];
            continue;
        }
        if (i + 1 == line.size()) {
            *line_end = false;
            return true;
        }
        char e = line[++i];
        switch (e) {
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case '0': *out += '\0'; break;
        case '\\': *out += '\\'; break;
        case 'x':
            if (i + 2 >= line.size() ||
                !isxdigit((unsigned char)line[i + 1]) ||
                !isxdigit((unsigned char)line[i + 2]))
                return false;
            *out += (char)strtol(line.substr(i + 1, 2).c_str(), nullptr, 16);
            i += 2;
            break;
        default:
            return false;
        }
    }
    return true;
}

static bool expand_trace_line(const std::string &line,
                              std::vector<std::string> *trace)
{
    size_t star = line.rfind(" *");
    if (star == std::string::npos) {
        trace->push_back(line);
        return true;
    }
    char *end = nullptr;
    long count = strtol(line.c_str() + star + 2, &end, 10);
    if (*end || count < 1)
        return false;
    trace->insert(trace->end(), (size_t)count, line.substr(0, star));
    return true;
}

static std::vector<std::string> split_words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word == "''" ? "" : word);
    return words;
}

static std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

static std::string file_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

static bool take_number(const std::string &text, size_t *at, int *number)
{
    size_t start = *at;
    while (*at < text.size() && isdigit((unsigned char)text[*at]))
        (*at)++;
    if (*at == start || *at - start > 6)
        return false;
    *number = atoi(text.substr(start, *at - start).c_str());
    return true;
}

// "-START" or "-START,COUNT" (with '+' for the new side), as diff -u
// writes them; a missing count is 1.
static bool take_range(const std::string &text, size_t *at, char sign, int *start,
                       int *count)
{
    if (*at >= text.size() || text[*at] != sign)
        return false;
    (*at)++;
    if (!take_number(text, at, start))
        return false;
    *count = 1;
    if (*at < text.size() && text[*at] == ',') {
        (*at)++;
        return take_number(text, at, count);
    }
    return true;
}

// "@@ -FROM,FROM_COUNT +TO,TO_COUNT @@".
static bool hunk_header(const std::string &line, int *from, int *from_count, int *to,
                        int *to_count)
{
    if (line.compare(0, 3, "@@ ") != 0)
        return false;
    size_t at = 3;
    if (!take_range(line, &at, '-', from, from_count) || line.compare(at, 1, " ") != 0)
        return false;
    at++;
    if (!take_range(line, &at, '+', to, to_count))
        return false;
    return line.compare(at, std::string::npos, " @@") == 0;
}

// A line of a trace's differences, with its line in the case file.
struct difference_line {
    int number;
    std::string text;
};

// The base trace with the hunks applied. Every kept and dropped line must
// be the base's line at that place, and every count and line number right,
// so a base that changes under its differences is a format fault, not a
// trace quietly built wrong.
static bool apply_differences(const std::vector<std::string> &base,
                              const std::vector<difference_line> &lines,
                              const std::string &path, std::vector<std::string> *out,
                              std::string *error)
{
    size_t used = 0;
    for (size_t i = 0; i < lines.size();) {
        std::string where = path + ":" + std::to_string(lines[i].number) + ": ";
        int from, from_count, to, to_count;
        if (!hunk_header(lines[i].text, &from, &from_count, &to, &to_count)) {
            *error = where + "a trace's differences start with \"@@ -LINE,COUNT +LINE,COUNT @@\"";
            return false;
        }
        // With a count of 0, LINE is the line before the hunk.
        size_t start = from_count == 0 ? (size_t)from : (size_t)from - 1;
        if ((from_count > 0 && from < 1) || start < used ||
            start + (size_t)from_count > base.size()) {
            *error = where + "the hunk is not in the base trace, after the hunk before it";
            return false;
        }
        out->insert(out->end(), base.begin() + (long)used, base.begin() + (long)start);
        used = start;
        size_t new_start = to_count == 0 ? (size_t)to : (size_t)to - 1;
        if ((to_count > 0 && to < 1) || new_start != out->size()) {
            *error = where + "the hunk's new line is not " + std::to_string(out->size() + 1);
            return false;
        }
        int old_lines = 0, new_lines = 0;
        for (i++; i < lines.size() && lines[i].text.compare(0, 3, "@@ ") != 0; i++) {
            const std::string &text = lines[i].text;
            where = path + ":" + std::to_string(lines[i].number) + ": ";
            std::string rest = text.substr(1);
            if (text[0] == '+') {
                out->push_back(rest);
                new_lines++;
                continue;
            }
            if (text[0] != ' ' && text[0] != '-') {
                *error = where + "a difference line starts with ' ', '-' or '+'";
                return false;
            }
            if (used >= base.size() || base[used] != rest) {
                *error = where + "line " + std::to_string(used + 1) + " of the base trace is \"" +
                         (used < base.size() ? base[used] : "") + "\", not \"" + rest + "\"";
                return false;
            }
            used++;
            old_lines++;
            if (text[0] == ' ') {
                out->push_back(rest);
                new_lines++;
            }
        }
        if (old_lines != from_count || new_lines != to_count) {
            *error = where + "the hunk has " + std::to_string(old_lines) + " old and " +
                     std::to_string(new_lines) + " new lines, not as its header says";
            return false;
        }
    }
    out->insert(out->end(), base.begin() + (long)used, base.end());
    return true;
}

static bool load_case_file(const std::string &path, run_case *c, std::string *error,
                           bool is_base);

// Reads the sections of a case from in. A table's head ends at its
// "--- rows" line (*rows set); in a case that line is an unknown section.
static bool parse_case(std::istream &in, const std::string &path, int *line_number,
                       run_case *c, std::string *error, bool is_base, bool *rows)
{
    c->name = file_name(path);
    std::string section, line;
    std::string *text = nullptr;
    bool seen_status = false, seen_trace = false;
    std::string trace_from;
    run_case base;
    std::vector<difference_line> differences;
    while (std::getline(in, line)) {
        ++*line_number;
        std::string where = path + ":" + std::to_string(*line_number) + ": ";
        if (line.compare(0, 4, "--- ") == 0) {
            std::string rest = line.substr(4);
            size_t space = rest.find(' ');
            section = rest.substr(0, space);
            std::string value =
                space == std::string::npos ? "" : rest.substr(space + 1);
            text = nullptr;
            if (section == "card") {
                c->card = value;
            } else if (section == "args") {
                c->has_args = true;
                c->args = split_words(value);
            } else if (section == "file") {
                c->files.emplace_back(value, "");
                text = &c->files.back().second;
            } else if (section == "stdout") {
                text = &c->stdout_text;
            } else if (section == "status") {
                c->status = atoi(value.c_str());
                seen_status = true;
            } else if (section == "stderr-has") {
                c->stderr_has = value;
            } else if (section == "fail-close") {
                c->fail_close = true;
            } else if (section == "fail-getc") {
                c->fail_getc = atoi(value.c_str());
            } else if (section == "fail-call") {
                c->fail_call = atoi(value.c_str());
            } else if (section == "host-only") {
                c->host_only = true;
            } else if (section == "dos-calls") {
                c->has_dos_calls = true;
                for (const auto &word : split_words(value))
                    c->dos_calls += (c->dos_calls.empty() ? "" : " ") + word;
            } else if (section == "trace") {
                seen_trace = true;
            } else if (section == "trace-from") {
                if (is_base) {
                    *error = where + "a trace that others start from is written out whole";
                    return false;
                }
                trace_from = value;
                if (!load_case_file(folder_of(path) + "/" + value, &base, error, true))
                    return false;
            } else if (section == "rows" && rows) {
                *rows = true;
                break;
            } else {
                *error = where + "unknown section " + section;
                return false;
            }
            continue;
        }
        if (section.empty()) {
            if (!line.empty() && line[0] != '#') {
                *error = where + "text before the first section";
                return false;
            }
            continue;
        }
        if (section == "trace") {
            if (!line.empty() && !expand_trace_line(line, &c->trace)) {
                *error = where + "bad repeat count";
                return false;
            }
            continue;
        }
        if (section == "trace-from") {
            if (!line.empty())
                differences.push_back({ *line_number, line });
            continue;
        }
        if (!text) {
            *error = where + "section " + section + " takes no lines";
            return false;
        }
        bool line_end;
        if (!decode_escapes(line, text, &line_end)) {
            *error = where + "bad escape";
            return false;
        }
        if (line_end)
            *text += '\n';
    }
    if (!seen_status) {
        *error = path + ": no --- status section";
        return false;
    }
    if (!trace_from.empty()) {
        if (seen_trace) {
            *error = path + ": both --- trace and --- trace-from";
            return false;
        }
        return apply_differences(base.trace, differences, path, &c->trace, error);
    }
    return true;
}

static bool load_case_file(const std::string &path, run_case *c, std::string *error,
                           bool is_base)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    int line_number = 0;
    return parse_case(in, path, &line_number, c, error, is_base, nullptr);
}

bool load_case(const std::string &path, run_case *c, std::string *error)
{
    return load_case_file(path, c, error, false);
}

// The longest command tail DOS holds, the blank before the argument included.
const size_t DOS_TAIL_MAX = 126;

// "n{123}" is 123 n's: a table's long names stay readable.
static std::string expand_runs(const std::string &word)
{
    std::string out;
    for (size_t i = 0; i < word.size(); i++) {
        size_t close = word.find('}', i);
        if (word[i] == '{' && !out.empty() && close != std::string::npos && close > i + 1 &&
            word.find_first_not_of("0123456789", i + 1) == close) {
            size_t count = strtoul(word.substr(i + 1, close - i - 1).c_str(), nullptr, 10);
            if (count > 0) {
                out.append(count - 1, out.back());
                i = close;
                continue;
            }
        }
        out += word[i];
    }
    return out;
}

// A failing row's STDOUT as the bytes it stands for: its lines with "\n"
// between two, each ended by a line end.
static std::string row_stdout(const std::string &text)
{
    std::string out;
    for (size_t at = 0;;) {
        size_t mark = text.find("\\n", at);
        out += text.substr(at, mark == std::string::npos ? mark : mark - at) + "\n";
        if (mark == std::string::npos)
            return out;
        at = mark + 2;
    }
}

// One row: "ARGUMENT FILE... -> OPENED" or "ARGUMENT FILE... -> status N: STDOUT".
static bool parse_row(const std::string &line, const run_case &head, run_case *row,
                      std::string *error)
{
    const std::string arrow = " -> ";
    size_t at = line.find(arrow);
    if (at == std::string::npos) {
        *error = "a row is ARGUMENT FILE... -> NAME, or -> status N: STDOUT";
        return false;
    }
    std::vector<std::string> words = split_words(line.substr(0, at));
    std::string result = line.substr(at + arrow.size());
    result.erase(0, result.find_first_not_of(' '));
    result.erase(result.find_last_not_of(' ') + 1);
    if (words.empty()) {
        *error = "a row with no argument";
        return false;
    }
    *row = head;
    row->has_args = true;
    row->args = { expand_runs(words[0]) };
    row->host_only = row->args[0].size() + 1 > DOS_TAIL_MAX;
    std::string opened;
    if (result.compare(0, 7, "status ") == 0) {
        size_t colon = result.find(": ");
        std::string number = result.substr(7, colon == std::string::npos ? colon : colon - 7);
        if (colon == std::string::npos || number.empty() ||
            number.find_first_not_of("0123456789") != std::string::npos) {
            *error = "a failing row ends in -> status N: STDOUT";
            return false;
        }
        row->status = atoi(number.c_str());
        row->stdout_text = row_stdout(expand_runs(result.substr(colon + 2)));
        row->trace.clear();
        row->has_dos_calls = false;
    } else {
        opened = expand_runs(result);
    }
    const std::string *opened_bytes = nullptr, *other_bytes = nullptr;
    for (const auto &file : head.files) {
        if (file.first == "opened")
            opened_bytes = &file.second;
        else if (file.first == "other")
            other_bytes = &file.second;
    }
    row->files.clear();
    bool found = opened.empty();
    for (size_t i = 1; i < words.size(); i++) {
        std::string name = expand_runs(words[i]);
        bool is_opened = name == opened;
        found = found || is_opened;
        row->files.emplace_back(name, is_opened ? *opened_bytes : *other_bytes);
    }
    if (!found) {
        *error = "the row opens " + opened + ", which is not one of its files";
        return false;
    }
    return true;
}

bool load_table(const std::string &path, std::vector<run_case> *rows, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    run_case head;
    int line_number = 0;
    bool seen_rows = false;
    if (!parse_case(in, path, &line_number, &head, error, false, &seen_rows))
        return false;
    int opened = 0, other = 0;
    for (const auto &file : head.files) {
        opened += file.first == "opened";
        other += file.first == "other";
    }
    if (!seen_rows || head.has_args || opened != 1 || other != 1 || head.files.size() != 2) {
        *error = path + ": a table is a head with --- file opened, --- file other and no "
                        "--- args, then --- rows";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        line_number++;
        if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#')
            continue;
        run_case row;
        if (!parse_row(line, head, &row, error)) {
            *error = path + ":" + std::to_string(line_number) + ": " + *error;
            return false;
        }
        row.name = file_name(path) + "." + std::to_string(line_number);
        rows->push_back(row);
    }
    if (rows->empty()) {
        *error = path + ": a table with no row";
        return false;
    }
    return true;
}

static bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<golden_run> golden_runs(const std::string &dir)
{
    std::vector<golden_run> runs;
    for (const auto &path : case_files(dir))
        runs.push_back({ file_name(path), path });
    for (const auto &path : table_files(dir)) {
        std::vector<run_case> rows;
        std::string error;
        if (!load_table(path, &rows, &error)) {
            runs.push_back({ file_name(path), path });
            continue;
        }
        for (const auto &row : rows)
            runs.push_back({ row.name, path });
    }
    return runs;
}

bool load_run(const golden_run &run, run_case *c, std::string *error)
{
    if (!ends_with(run.path, ".table"))
        return load_case(run.path, c, error);
    std::vector<run_case> rows;
    if (!load_table(run.path, &rows, error))
        return false;
    for (const auto &row : rows) {
        if (row.name == run.name) {
            *c = row;
            return true;
        }
    }
    *error = run.path + ": no row " + run.name;
    return false;
}

static std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A case's file may sit in a folder (X.MIX/SETUP.mix); the folders are made
// on the way.
static void write_file(const std::string &path, const std::string &bytes)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

static int remove_one(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

static void remove_tree(const std::string &dir)
{
    if (nftw(dir.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS) != 0)
        fprintf(stderr, "could not remove %s\n", dir.c_str());
}

run_result run_tool(const std::vector<std::string> &command, const run_case &c,
                    const std::string &card,
                    const std::vector<std::string> &extra_env)
{
    run_result result;
    char base_template[] = "/tmp/mixload-case-XXXXXX";
    std::string base = mkdtemp(base_template);
    std::string work = base + "/run";
    mkdir(work.c_str(), 0755);
    for (const auto &file : c.files)
        write_file(work + "/" + file.first, file.second);
    std::string trace_path = base + "/trace";

    std::vector<std::string> argv = command;
    if (c.has_args)
        argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string use_card = card.empty() ? c.card : card;

    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work.c_str()) != 0)
            _exit(120);
        int out = open((base + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((base + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (use_card.empty())
            unsetenv("MIXLOAD_CARD");
        else
            setenv("MIXLOAD_CARD", use_card.c_str(), 1);
        setenv("MIXLOAD_TRACE", trace_path.c_str(), 1);
        for (const auto &env : extra_env)
            putenv(strdup(env.c_str()));
        std::vector<char *> args;
        for (auto &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(121);
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                           : 128 + WTERMSIG(wait_status);
    result.stdout_text = read_file(base + "/stdout");
    result.stderr_text = read_file(base + "/stderr");
    result.trace = split_lines(read_file(trace_path));
    remove_tree(base);
    return result;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string visible(const std::string &line)
{
    std::string out;
    for (unsigned char ch : line) {
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch < 0x20 || ch >= 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", ch);
            out += hex;
        } else {
            out += (char)ch;
        }
    }
    return out;
}

std::string first_difference(const std::vector<std::string> &expected,
                             const std::vector<std::string> &actual)
{
    size_t n = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < n; i++) {
        bool have_e = i < expected.size(), have_a = i < actual.size();
        if (have_e && have_a && expected[i] == actual[i])
            continue;
        std::ostringstream out;
        out << "line " << i + 1 << " (of " << expected.size() << " expected, "
            << actual.size() << " actual): expected "
            << (have_e ? "\"" + visible(expected[i]) + "\"" : "nothing")
            << ", got " << (have_a ? "\"" + visible(actual[i]) + "\"" : "nothing");
        return out.str();
    }
    return "";
}

std::string from_dos_text(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

std::vector<std::string> without_delays(const std::vector<std::string> &trace)
{
    std::vector<std::string> out;
    for (const auto &line : trace)
        if (line.compare(0, 6, "delay ") != 0)
            out.push_back(line);
    return out;
}

static std::vector<std::string> files_ending(const std::string &dir, const std::string &end)
{
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return files;
    while (dirent *entry = readdir(d)) {
        std::string name = entry->d_name;
        if (ends_with(name, end))
            files.push_back(dir + "/" + name);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> case_files(const std::string &dir)
{
    return files_ending(dir, ".case");
}

std::vector<std::string> table_files(const std::string &dir)
{
    return files_ending(dir, ".table");
}

bool take_option(const char *arg, const char *flag, std::string *value)
{
    std::string prefix = std::string(flag) + "=";
    if (std::string(arg).compare(0, prefix.size(), prefix) != 0)
        return false;
    *value = arg + prefix.size();
    return true;
}

std::string absolute_path(const std::string &path)
{
    char *full = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
    std::string out = full ? full : path;
    free(full);
    return out;
}
