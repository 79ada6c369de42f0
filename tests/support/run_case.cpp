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

bool load_case(const std::string &path, run_case *c, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    size_t slash = path.rfind('/');
    c->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string section, line;
    std::string *text = nullptr;
    int line_number = 0;
    bool seen_status = false;
    while (std::getline(in, line)) {
        line_number++;
        std::string where = path + ":" + std::to_string(line_number) + ": ";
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
            } else if (section != "trace") {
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
    return true;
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

static std::string visible(const std::string &line)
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

std::vector<std::string> case_files(const std::string &dir)
{
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return files;
    while (dirent *entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".case") == 0)
            files.push_back(dir + "/" + name);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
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
