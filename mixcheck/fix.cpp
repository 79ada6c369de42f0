// --fix: rewrites a mix file in place with the changes that need no guess
// (letter case, one entry per line, the 13 entries in order, values clamped
// into their ranges, a line end after the last entry), or, when the file
// needs anything else, changes nothing and says why. The rewrite goes to a
// temporary file in the same folder, which is renamed over the original.

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "mixcheck/fix.h"
#include "mixcheck/report.h"

static void print_notes(const options *opt, fix_job *job)
{
    std::stable_sort(job->notes.begin(), job->notes.end(),
                     [](const fix_note &a, const fix_note &b) { return a.offset < b.offset; });
    for (const fix_note &n : job->notes) {
        if (opt->quiet && !n.error)
            continue;
        if (n.offset < 0) {
            out("%s: ", job->s->path);
        } else {
            int line, column;
            place(job->s, n.offset, &line, &column);
            out("%s:%d:%d: ", job->s->path, line, column);
        }
        out("%s%s\n", n.error ? "error: " : "fixed: ", n.text.c_str());
    }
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
        status = counts.errors ? EXIT_STOPPED : counts.warnings ? EXIT_WARNINGS : EXIT_CLEAN;
    }
    free_source(&s);
    return status;
}

bool mend(fix_job *job, int kinds[ENTRIES], std::string *text)
{
    job->errors = 0;
    job->line_end = line_end_style(job->s);
    split_tokens(job);
    check_layout(job, kinds);
    if (job->errors)
        return false;
    *text = fixed_text(job, kinds);
    return true;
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
    int kinds[ENTRIES];
    std::string text;
    int status = EXIT_CLEAN;
    if (!mend(&job, kinds, &text)) {
        print_notes(opt, &job);
        if (!opt->quiet)
            out("%s: not changed: it needs a change that cannot be made without a guess\n",
                path);
        status = EXIT_STOPPED;
    } else {
        // The fixes are told once they are made.
        if (job.notes.empty()) {
            if (!opt->quiet)
                out("%s: nothing to fix\n", path);
        } else if (!replace_file(path, text)) {
            std::string error = std::string("cannot write the file, left as it was: ") +
                                strerror(errno);
            print_file_error(path, error.c_str());
            status = EXIT_CANT_WRITE;
        } else {
            print_notes(opt, &job);
            if (!opt->quiet)
                out("%s: rewritten with %d fix%s\n", path, (int)job.notes.size(),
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
