// The run over the files, the same for every front end, which gives the
// names, the bytes and --fix's write (system.h). A name is taken as
// MIXLOAD takes it: the file read is the one that MIXLOAD NAME opens. Each
// file is read once, then checked; or, with --fix, planned and told,
// written by the front end when the plan changes anything (the fixed:
// lines told only once the file is written), and checked again.

#include <string.h>

#include "app/mix_name.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/fix_plan.h"
#include "mixcheck/core/command.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/run.h"
#include "mixcheck/core/screen.h"

unsigned char file_bytes[FILE_BYTES_SIZE];

bool is_stdin(const char *path)
{
    return strcmp(path, "-") == 0;
}

bool has_wildcard(const char *name)
{
    return strchr(name, '*') || strchr(name, '?');
}

// The file read, or its problem told: its status then, else EXIT_CLEAN.
static int load(const char *path, long *size, bool quiet)
{
    read_failure why = {};
    *size = read_bytes(path, file_bytes, sizeof file_bytes, &why);
    return tell_unread(path, *size < 0 ? why.text : nullptr, *size, quiet);
}

// The file that MIXLOAD NAME opens (app/mix_name.cpp), read: NAME itself,
// or NAME with the ".mix" the rule adds, which a first line names. Only
// when that file is missing and NAME is not is NAME read, and then its
// MX113 tells what MIXLOAD opens. Standard input, a name too long for the
// rule and a wildcard left as it was are read as they are. *path: the name
// read, which the lines name, then name or opened. not_checked: whether a
// file not read gets its "not checked" line.
static int load_named(const char **path, char opened[MIX_NAME_SIZE], long *size, bool quiet,
                      bool not_checked)
{
    const char *name = *path;
    bool unread_quiet = quiet || !not_checked;
    if (is_stdin(name) || has_wildcard(name) || !make_mix_name(name, opened) ||
        strcmp(opened, name) == 0)
        return load(name, size, unread_quiet);
    read_failure why = {}, own_why = {};
    *size = read_bytes(opened, file_bytes, sizeof file_bytes, &why);
    if (*size < 0 && why.missing) {
        *size = read_bytes(name, file_bytes, sizeof file_bytes, &own_why);
        if (*size >= 0 || !own_why.missing)
            return tell_unread(name, *size < 0 ? own_why.text : nullptr, *size, unread_quiet);
    }
    *path = opened;
    tell_mix_name(name, opened, quiet);
    return tell_unread(opened, *size < 0 ? why.text : nullptr, *size, unread_quiet);
}

static int check_files(const command *c)
{
    int status = EXIT_CLEAN;
    unsigned at = 0;
    char room[NAME_ROOM], opened[MIX_NAME_SIZE];
    for (const char *path; (path = next_name(c, &at, room));) {
        long size;
        int problem = load_named(&path, opened, &size, c->opt.quiet, true);
        if (problem != EXIT_CLEAN) {
            status = worse(status, problem);
            continue;
        }
        status = worse(status, check_file(&c->opt, path, file_bytes, size, !is_stdin(path)));
    }
    return end_report(&c->opt, status);
}

// The register-port route on the mended text: its warning and error lines
// are printed, and none is expected.
static int check_mended(const char *path)
{
    options quiet = {};
    quiet.quiet = true;
    quiet.routes[ROUTE_REGISTER] = true;
    long length;
    const unsigned char *text = mended_text(&length);
    return check_file(&quiet, path, text, length, true);
}

// The mended text's length as planned; the front end keeps it only while
// it is within MAX_FILE_SIZE, as a larger file could not be checked again.
static void keep_within(void *context, const char *text, long length)
{
    long *planned = (long *)context;
    *planned += length;
    if (*planned <= MAX_FILE_SIZE)
        keep_mended(text, length);
}

// The plan's records: rendered, or forgotten, before the mended text is
// checked into the arena again.
static file_records records;

// The plan's lines, sorted by place.
static void tell(reporter *rep, const options *opt)
{
    flush(rep);
    render_file(&records, opt);
}

// --fix on one file's bytes: planned and told, written when it changes
// anything, then the register-port route on the mended text. A mended
// text larger than MAX_FILE_SIZE is told and not written (EXIT_TOO_LARGE).
static int fix_one(const options *opt, const char *path, long size)
{
    source s;
    init_source(&s, path, file_bytes, size);
    start_records(&records, &s);
    route_counts counts = {};
    reporter rep;
    init_reporter(&rep, opt, &records, ROUTE_COUNT, &counts);
    start_mended();
    long planned = 0;
    fix_result result = plan_fix(&rep, &s, true, keep_within, &planned);
    if (result.mended && planned > MAX_FILE_SIZE) {
        discard(&rep);
        err("%s: error: the fixed file would be larger than %ld bytes, too large for a mix "
            "file; left as it was\n", path, MAX_FILE_SIZE);
        return EXIT_TOO_LARGE;
    }
    if (!result.mended) {
        tell(&rep, opt);
        if (!opt->quiet)
            out("%s: not changed: it needs a change that cannot be made without a guess\n",
                path);
        return EXIT_STOPPED;
    }
    if (result.fixes == 0) {
        discard(&rep);
        if (!opt->quiet)
            out("%s: nothing to fix\n", path);
        return check_mended(path);
    }
    int status = replace_with_mended(path);
    if (status != EXIT_CLEAN) {
        discard(&rep);
        return status;
    }
    tell(&rep, opt);
    if (!opt->quiet)
        out("%s: rewritten with %d fix%s\n", path, result.fixes, result.fixes == 1 ? "" : "es");
    return check_mended(path);
}

static int fix_files(const command *c)
{
    unsigned at = 0;
    char room[NAME_ROOM], opened[MIX_NAME_SIZE];
    for (const char *path; (path = next_name(c, &at, room));)
        if (is_stdin(path)) {
            err("%s: --fix rewrites files in place, not standard input\n%s\n", program_word(),
                help_hint());
            return EXIT_USAGE;
        }
    int status = EXIT_CLEAN;
    at = 0;
    for (const char *path; (path = next_name(c, &at, room));) {
        long size;
        int problem = load_named(&path, opened, &size, c->opt.quiet, false);
        status = worse(status, problem != EXIT_CLEAN ? problem : fix_one(&c->opt, path, size));
    }
    return status;
}

int mixcheck_main(int argc, char **argv)
{
    command c;
    int status = parse_command(argc, argv, &c);
    if (status != PARSED)
        return status;
    status = take_names(&c);
    if (status != EXIT_CLEAN)
        return status;
    return c.opt.fix ? fix_files(&c) : check_files(&c);
}
