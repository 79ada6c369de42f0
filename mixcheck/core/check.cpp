// One file through the checker: the file as a whole, then each route run
// and worded in turn, its table, and a summary line per route.

#include "mixcheck/core/check.h"
#include "mixcheck/core/capture.h"
#include "mixcheck/core/explain.h"
#include "mixcheck/core/levels.h"

// Kept out of the stack: the DOS checker's stack is small.
static file_scan scan;
static route_run run;

int worse(int status, int other)
{
    static const int RANK[] = { EXIT_CLEAN, EXIT_WARNINGS, EXIT_STOPPED, EXIT_TOO_LARGE,
                                EXIT_NO_INPUT, EXIT_CANT_WRITE };
    int a = 0, b = 0;
    for (int i = 0; i < (int)(sizeof RANK / sizeof RANK[0]); i++) {
        if (RANK[i] == status)
            a = i;
        if (RANK[i] == other)
            b = i;
    }
    return b > a ? other : status;
}

static int status_of(const route_counts *c)
{
    return c->errors ? EXIT_STOPPED : c->warnings ? EXIT_WARNINGS : EXIT_CLEAN;
}

static const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

static void print_summary(const char *path, route_kind route, int bytes, const route_counts *c)
{
    out("%s: %s: %d byte%s sent (probe included), %d echo line%s, %d warning%s, %d error%s, "
        "%d remark%s\n",
        path, route_title(route), bytes, plural(bytes), c->echoes, plural(c->echoes),
        c->warnings, plural(c->warnings), c->errors, plural(c->errors), c->remarks,
        plural(c->remarks));
}

int check_file(const options *opt, const char *path, const unsigned char *bytes, long size,
               bool name_rule)
{
    source s;
    init_source(&s, path, bytes, size);
    mix_bytes file = { bytes, size, nullptr };
    scan_file(&scan, &file);
    file_facts facts;
    find_file_facts(&facts, &scan, &s);
    route_counts file_counts = {};
    explain_file(opt, &s, &scan, &facts, name_rule, &file_counts);

    route_counts counts[ROUTE_COUNT] = {};
    int sent[ROUTE_COUNT] = {};
    int status = EXIT_CLEAN;
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++) {
        if (!opt->routes[route])
            continue;
        run_route(&run, &file, (route_kind)route);
        counts[route] = file_counts;
        explain_run(opt, &s, &run, &facts, &counts[route]);
        if (opt->levels)
            print_levels(&s, &run);
        sent[route] = bytes_written(&run);
        status = worse(status, status_of(&counts[route]));
    }
    if (!opt->quiet)
        for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++)
            if (opt->routes[route])
                print_summary(path, (route_kind)route, sent[route], &counts[route]);
    return status;
}

int tell_unread(const char *path, const char *read_error, long size, bool quiet)
{
    int status = EXIT_CLEAN;
    if (read_error) {
        line_buf text = {};
        add(&text, "cannot read the file: %s", read_error);
        print_file_error(path, text.text);
        status = EXIT_NO_INPUT;
    } else if (size > MAX_FILE_SIZE) {
        err("%s: error: the file is larger than %ld bytes, too large for a mix file; not checked\n",
            path, MAX_FILE_SIZE);
        status = EXIT_TOO_LARGE;
    }
    if (status != EXIT_CLEAN && !quiet)
        out("%s: not checked\n", path);
    return status;
}

void tell_mix_name(const char *name, const char *opened, bool quiet)
{
    if (!quiet)
        out("%s: the file that MIXLOAD %s opens\n", opened, name);
}
