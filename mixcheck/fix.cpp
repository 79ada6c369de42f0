// --fix: rewrites a mix file in place with the changes that need no guess
// (letter case, one entry per line, the 13 entries in order, values clamped
// into their ranges, a line end after the last entry), or, when the file
// needs anything else, changes nothing and says why. The rewrite goes to a
// temporary file in the same folder, which is renamed over the original.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mixcheck/mixcheck.h"
#include "mixer/mixer.h"

const int ENTRIES = CHANNEL_COUNT;

// The highest value the entry at index k of the channel sequence takes.
static int entry_high(int k)
{
    return channel_sequence[k].scale == SCALE_MASTER ? MASTER_HIGH : CHANNEL_HIGH;
}

// A whitespace-separated word, as the reader splits the file: [start, end).
struct token {
    long start, end;
};

// A message about one place of the file (offset -1: the file as a whole),
// printed in the order of the places.
struct note {
    long offset;
    bool error;
    std::string text;
};

struct fix_job {
    source *s;
    std::vector<token> tokens;
    std::vector<note> notes;
    std::string line_end;
    int errors;
};

static bool is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static void split_tokens(fix_job *job)
{
    const source *s = job->s;
    for (long i = 0; i < s->size;) {
        if (is_space(s->bytes[i])) {
            i++;
            continue;
        }
        token t = { i, i };
        while (t.end < s->size && !is_space(s->bytes[t.end]))
            t.end++;
        job->tokens.push_back(t);
        i = t.end;
    }
}

// The file's first line end, CR LF, LF or CR; LF when it has none.
static std::string line_end_style(const source *s)
{
    for (long i = 0; i < s->size; i++) {
        if (s->bytes[i] == '\n')
            return "\n";
        if (s->bytes[i] == '\r')
            return i + 1 < s->size && s->bytes[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

static std::string text_of(const fix_job *job, long start, long end)
{
    return std::string((const char *)job->s->bytes + start, (size_t)(end - start));
}

static std::string word(const fix_job *job, int index)
{
    const token &t = job->tokens[(size_t)index];
    return text_of(job, t.start, t.end);
}

// A word as a message shows it: bytes that would not show escaped, as in
// the checker's other lines.
static std::string shown(const std::string &text)
{
    std::string out;
    char escape[8];
    for (unsigned char c : text) {
        if (c < ' ' || c >= 0x7F || c == '\\' || c == '"') {
            snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out;
}

static std::string shown_word(const fix_job *job, int index)
{
    return shown(word(job, index));
}

// Whitespace before token index; index == count gives what follows the last.
static std::string gap_before(const fix_job *job, int index)
{
    long start = index == 0 ? 0 : job->tokens[(size_t)index - 1].end;
    long end = index < (int)job->tokens.size() ? job->tokens[(size_t)index].start
                                               : job->s->size;
    return text_of(job, start, end);
}

static bool has_line_end(const std::string &gap)
{
    return gap.find_first_of("\r\n") != std::string::npos;
}

static void add_note(fix_job *job, long offset, bool error, const std::string &text)
{
    job->notes.push_back({ offset, error, text });
    job->errors += error;
}

static std::string folded(std::string text, bool capitals)
{
    for (char &c : text) {
        if (capitals && c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        else if (!capitals && c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return text;
}

static bool same_folded(const std::string &a, const char *b)
{
    return folded(a, false) == folded(b, false);
}

// A word in the case the reader's names are written in. Reports a change.
static std::string in_case(fix_job *job, int index, bool capitals)
{
    std::string was = word(job, index), now = folded(was, capitals);
    if (now != was)
        add_note(job, job->tokens[(size_t)index].start, false,
                 was + " written in " + (capitals ? "capitals" : "small letters") + ": " + now);
    return now;
}

static bool is_number(const std::string &text)
{
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    return i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos;
}

const long WRAP_FREE = 32767;    // the largest magnitude read without wrapping

// The value as the reader converts it (16 bits, wrapping); whether the text
// as written lies within 0..high, and whether the reader's value differs
// from the text's.
static int16_t read_value(const std::string &text, int high, bool *in_range, bool *wrapped)
{
    bool negative = text[0] == '-';
    size_t first = text[0] == '-' || text[0] == '+' ? 1 : 0;
    uint16_t low = 0;
    long exact = 0;                 // stops growing once past WRAP_FREE
    for (size_t i = first; i < text.size(); i++) {
        low = (uint16_t)(low * 10 + (text[i] - '0'));
        if (exact <= WRAP_FREE)
            exact = exact * 10 + (text[i] - '0');
    }
    *in_range = exact <= high && !(negative && exact != 0);
    *wrapped = exact > WRAP_FREE;
    return (int16_t)(negative ? (uint16_t)-low : low);
}

// The value text of an entry, clamped when the text lies outside its range
// to what the reader's value is clamped to. Reports a change.
static std::string clamped(fix_job *job, int index, int high)
{
    std::string was = word(job, index);
    bool in_range, wrapped;
    int16_t value = read_value(was, high, &in_range, &wrapped);
    if (in_range)
        return was;
    int now = value < 0 ? 0 : value > high ? high : value;
    std::string text = was + " is outside 0.." + std::to_string(high);
    if (wrapped)
        text += ", and the reader takes it as " + std::to_string(value);
    add_note(job, job->tokens[(size_t)index].start, false,
             text + ": written as " + std::to_string(now));
    return std::to_string(now);
}

static int kind_of(const std::string &name)
{
    for (int k = 0; k < ENTRIES; k++)
        if (same_folded(name, channel_sequence[k].name))
            return k;
    return -1;
}

static std::string entry_text(const fix_job *job, int name_index)
{
    return shown_word(job, name_index) + " " + shown_word(job, name_index + 1);
}

// Every check that needs a guess to mend. Each entry's kind goes to kinds.
static void check_layout(fix_job *job, int kinds[ENTRIES])
{
    int count = (int)job->tokens.size();
    if (count == 0) {
        add_note(job, -1, true, "the file is empty");
        return;
    }
    if (!same_folded(word(job, 0), "stereo"))
        add_note(job, job->tokens[0].start, true,
                 "the first word is " + shown_word(job, 0) + ", not \"stereo\"");
    if (count < 2) {
        add_note(job, job->s->size, true, "the header has no second word");
        return;
    }
    int seen[ENTRIES] = {};
    int entries = 0;
    for (int i = 2; i < count; i += 2, entries++) {
        long at = job->tokens[(size_t)i].start;
        if (entries == ENTRIES) {
            add_note(job, at, true, "a 14th entry, " + shown_word(job, i) +
                                        ": the file holds more than the 13 channel entries");
            return;
        }
        int kind = kind_of(word(job, i));
        if (kind < 0)
            add_note(job, at, true, shown_word(job, i) + " is not a channel name");
        if (i + 1 == count) {
            add_note(job, job->s->size, true, "the file ends after " + shown_word(job, i) +
                                                  ", with no value");
            return;
        }
        if (!is_number(word(job, i + 1)))
            add_note(job, job->tokens[(size_t)i + 1].start, true,
                     "the value " + shown_word(job, i + 1) + " of " + shown_word(job, i) +
                         " is not a number");
        if (kind >= 0 && seen[kind]++)
            add_note(job, at, true, std::string("a second ") + channel_sequence[kind].name +
                                        " entry: each name must appear once");
        kinds[entries] = kind;
    }
    // A missing name is worth its own line only when nothing above explains it.
    if (job->errors)
        return;
    std::string missing;
    for (int k = 0; k < ENTRIES; k++)
        if (!seen[k])
            missing += std::string(missing.empty() ? "" : ", ") + channel_sequence[k].name;
    if (!missing.empty())
        add_note(job, -1, true, "the file has " + std::to_string(entries) +
                                    " of the 13 channel entries: no " + missing);
}

// The entries of a file that passed check_layout, rebuilt with its fixes.
static std::string fixed_text(fix_job *job, const int kinds[ENTRIES])
{
    std::string slot[ENTRIES];
    std::string header = in_case(job, 0, false);
    std::string inner = gap_before(job, 1);
    std::string second = word(job, 1);
    if (same_folded(second, "on") || same_folded(second, "off"))
        second = in_case(job, 1, false);
    if (has_line_end(inner)) {
        add_note(job, job->tokens[0].start, false, "the header joined onto one line");
        inner = " ";
    }
    header += inner + second;

    for (int e = 0; e < ENTRIES; e++) {
        int name = 2 + 2 * e;
        std::string gap = gap_before(job, name + 1);
        if (has_line_end(gap)) {
            add_note(job, job->tokens[(size_t)name].start, false,
                     entry_text(job, name) + " joined onto one line");
            gap = " ";
        }
        std::string text = in_case(job, name, true) + gap + clamped(job, name + 1, entry_high(kinds[e]));
        if (kinds[e] != e) {
            std::string after = kinds[e] == 0 ? std::string("the header")
                                              : channel_sequence[kinds[e] - 1].name;
            add_note(job, job->tokens[(size_t)name].start, false,
                     entry_text(job, name) + " moved to its place in the order, after " + after);
        }
        slot[kinds[e]] = text;
    }

    // The whitespace between entries stays where it was; only a missing
    // line end is added.
    std::string out = gap_before(job, 0) + header;
    for (int e = 0; e < ENTRIES; e++) {
        int name = 2 + 2 * e;
        std::string gap = gap_before(job, name);
        if (!has_line_end(gap)) {
            add_note(job, job->tokens[(size_t)name].start, false,
                     "a line end put before " + entry_text(job, name) +
                         ", one entry per line");
            gap = job->line_end;
        }
        out += gap + slot[e];
    }
    std::string tail = gap_before(job, (int)job->tokens.size());
    if (!has_line_end(tail)) {
        add_note(job, job->s->size, false, "a line end added after the last entry");
        tail += job->line_end;
    }
    return out + tail;
}

static void print_notes(const options *opt, fix_job *job)
{
    std::stable_sort(job->notes.begin(), job->notes.end(),
                     [](const note &a, const note &b) { return a.offset < b.offset; });
    for (const note &n : job->notes) {
        if (opt->quiet && !n.error)
            continue;
        if (n.offset < 0) {
            fprintf(stdout, "%s: ", job->s->path);
        } else {
            int line, column;
            place(job->s, n.offset, &line, &column);
            fprintf(stdout, "%s:%d:%d: ", job->s->path, line, column);
        }
        fprintf(stdout, "%s%s\n", n.error ? "error: " : "fixed: ", n.text.c_str());
    }
}

// The folder part of path, for the temporary file: "." when it has none.
static std::string folder_of(const char *path)
{
    const char *slash = strrchr(path, '/');
    if (!slash)
        return ".";
    return slash == path ? "/" : std::string(path, (size_t)(slash - path));
}

static bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Writes text to a new file in the folder of the file path names (through
// any symbolic link), with its permissions, and renames it over that file.
// On failure the file stays as it was, the temporary file is removed, and
// errno tells why.
static bool replace_file(const char *path, const std::string &text)
{
    char *real = realpath(path, nullptr);
    if (!real)
        return false;
    std::string target = real;
    free(real);
    struct stat st;
    if (stat(target.c_str(), &st) != 0)
        return false;
    std::string temp = folder_of(target.c_str()) + "/.mixcheck-fix-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    // The owner is kept where the system allows it; the mode always.
    bool owner_kept = fchown(fd, st.st_uid, st.st_gid) == 0;
    (void)owner_kept;
    bool ok = fchmod(fd, st.st_mode & 07777) == 0 && write_all(fd, text) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok)
        unlink(temp.c_str());
    errno = saved;
    return ok;
}

// The register-port route on the file as it now stands; its warning and
// error lines are printed, and none is expected.
static int check_register_route(const char *path)
{
    source s;
    if (!load_source(&s, path))
        return EXIT_NO_INPUT;
    route_run run;
    route_counts counts = {};
    options quiet = {};
    quiet.quiet = true;
    int status = EXIT_NO_INPUT;
    if (run_route(&run, path, ROUTE_REGISTER)) {
        explain_run(&quiet, &s, &run, &counts);
        end_route();
        status = counts.errors ? EXIT_STOPPED : counts.warnings ? EXIT_WARNINGS : EXIT_CLEAN;
    }
    free_source(&s);
    return status;
}

static int fix_file(const options *opt, const char *path)
{
    source s;
    if (!load_source(&s, path)) {
        std::string text = std::string("cannot read the file: ") + strerror(errno);
        print_file_error(path, text.c_str());
        return EXIT_NO_INPUT;
    }
    fix_job job;
    job.s = &s;
    job.errors = 0;
    job.line_end = line_end_style(&s);
    split_tokens(&job);
    int kinds[ENTRIES];
    check_layout(&job, kinds);
    int status = EXIT_CLEAN;
    if (job.errors) {
        print_notes(opt, &job);
        if (!opt->quiet)
            fprintf(stdout, "%s: not changed: it needs a change that cannot be made without a "
                            "guess\n", path);
        status = EXIT_STOPPED;
    } else {
        // The fixes are told once they are made.
        std::string text = fixed_text(&job, kinds);
        if (job.notes.empty()) {
            if (!opt->quiet)
                fprintf(stdout, "%s: nothing to fix\n", path);
        } else if (!replace_file(path, text)) {
            std::string error = std::string("cannot write the file, left as it was: ") +
                                strerror(errno);
            print_file_error(path, error.c_str());
            status = EXIT_CANT_WRITE;
        } else {
            print_notes(opt, &job);
            if (!opt->quiet)
                fprintf(stdout, "%s: rewritten with %d fix%s\n", path, (int)job.notes.size(),
                        job.notes.size() == 1 ? "" : "es");
        }
        if (status == EXIT_CLEAN)
            status = check_register_route(path);
    }
    free_source(&s);
    return status;
}

int fix_files(const options *opt, char **files, int count)
{
    int status = EXIT_CLEAN;
    for (int i = 0; i < count; i++) {
        int one = fix_file(opt, files[i]);
        status = one > status ? one : status;
    }
    return status;
}
