// One file through the checker: the file as a whole, then each route run
// and worded in turn, with its table and its summary, into the file's
// records; then those rendered.

#include "mixcheck/core/check.h"
#include "mixcheck/core/capture.h"
#include "mixcheck/core/explain.h"
#include "mixcheck/core/levels.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/report.h"

// Kept out of the stack: the DOS checker's stack is small.
static file_scan scan;
static route_run run;
static file_records records;

route_run *route_room(void)
{
    return &run;
}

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

int check_file(const options *opt, const char *path, const unsigned char *bytes, long size,
               bool name_rule)
{
    source s;
    init_source(&s, path, bytes, size);
    start_records(&records, &s);
    mix_bytes file = { bytes, size, nullptr };
    scan_file(&scan, &file);
    file_facts facts;
    find_file_facts(&facts, &scan, &s);
    route_counts file_counts = {};
    explain_file(opt, &records, &scan, &facts, name_rule, &file_counts);

    int status = EXIT_CLEAN;
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++) {
        if (!opt->routes[route])
            continue;
        run_route(&run, &file, (route_kind)route, &scan);
        route_report *report = &records.routes[route];
        report->run = true;
        report->counts = file_counts;
        explain_run(opt, &records, &run, &facts, &report->counts, nullptr);
        if (opt->levels)
            keep_levels(&records, &run);
        report->bytes_sent = bytes_written(&run);
        status = worse(status, status_of(&report->counts));
    }
    records.exit_status = status;
    render_file(&records, opt);
    return status;
}

int tell_unread(const char *path, const char *read_error, long size, bool quiet)
{
    int status = EXIT_CLEAN;
    line_buf text = {};
    if (read_error) {
        add(&text, "cannot read the file: %s", read_error);
        status = EXIT_NO_INPUT;
    } else if (size > MAX_FILE_SIZE) {
        add(&text, "the file is larger than %ld bytes, too large for a mix file; not checked",
            MAX_FILE_SIZE);
        status = EXIT_TOO_LARGE;
    }
    if (status != EXIT_CLEAN)
        render_unread(path, text.text, status, quiet);
    return status;
}

void tell_mix_name(const char *name, const char *opened, bool quiet)
{
    // The JSON document names the file checked in its "path".
    if (!quiet && report_format() != FORMAT_JSON)
        out("%s: the file that MIXLOAD %s opens\n", opened, name);
}
