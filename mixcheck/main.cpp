// mixcheck: runs a mix file through the real reader and the real routes
// against simulated cards, and explains, entry by entry, what each route
// reads, what it sends and which silent traps it meets; or, with --fix,
// mends the files (fix.cpp). This file holds the command line, the run over
// the files and the exit status.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mixcheck/mixcheck.h"
#include "mixcheck/report.h"

// One route of one file, or a file that could not be read.
struct summary {
    const char *path;
    route_kind route;
    bool unreadable;
    int bytes;
    route_counts counts;
};

static void usage(FILE *to)
{
    fputs("usage: mixcheck [--route register|dsp|both] [--quiet] [--levels] FILE...\n"
          "       mixcheck --fix [--quiet] FILE...\n"
          "\n"
          "Runs each mix file through mixload's own reader and routes against\n"
          "simulated cards and explains, one line per entry read, in the form\n"
          "FILE:LINE:COL: ENTRY: what the route did [PORT: bytes sent], with the\n"
          "silent traps as warnings. Then it lists what the route never reads, and\n"
          "ends with a summary line per file and route, which counts the warning\n"
          "and error lines.\n"
          "\n"
          "  --route register   a card with the register-port mixer chip\n"
          "  --route dsp        a card without it (DSP commands)\n"
          "  --route both       both, one after the other (the default)\n"
          "  --quiet            print only the warning and error lines\n"
          "  --levels           after each route, a table of what the card ends up\n"
          "                     holding\n"
          "  --fix              rewrite each file in place with the fixes that need\n"
          "                     no guess: letter case, one entry per line, the 13\n"
          "                     entries in order, values clamped into range, a line\n"
          "                     end after the last entry; one FILE:LINE:COL: fixed:\n"
          "                     line per change. A file that needs anything else is\n"
          "                     left as it is, with its error: lines\n"
          "  --version          print the version\n"
          "  --help             print this text\n"
          "\n"
          "Exit status: 0 clean, 1 warnings only, 2 a route stopped at a syntax\n"
          "error, 64 bad options, 66 a file cannot be read. With --fix: 0 every\n"
          "file is now clean on the register-port route, 2 a file was left as it\n"
          "is because it needs a guess, 66 a file cannot be read, 73 a file cannot\n"
          "be written (it stays as it was).\n",
          to);
}

static int usage_error(const char *format, const char *what)
{
    fflush(stdout);
    fputs("mixcheck: ", stderr);
    fprintf(stderr, format, what);
    fputs("\nTry 'mixcheck --help'.\n", stderr);
    return EXIT_USAGE;
}

static int worse(int status, int other)
{
    // 73 outranks 66, which outranks 2, which outranks 1.
    return other > status ? other : status;
}

static void file_error(const char *path, const char *what)
{
    char text[256];
    snprintf(text, sizeof text, "%s: %s", what, strerror(errno));
    print_file_error(path, text);
}

static int check_file(const options *opt, const char *path, const bool routes[2],
                      summary *summaries, int *summary_count)
{
    source s;
    if (!load_source(&s, path)) {
        file_error(path, "cannot read the file");
        summary *u = &summaries[(*summary_count)++];
        *u = {};
        u->path = path;
        u->unreadable = true;
        return EXIT_NO_INPUT;
    }
    int status = EXIT_CLEAN;
    route_run run;
    for (int route = ROUTE_REGISTER; route <= ROUTE_DSP; route++) {
        if (!routes[route])
            continue;
        if (!run_route(&run, path, (route_kind)route)) {
            file_error(path, "cannot reopen the file");
            status = worse(status, EXIT_NO_INPUT);
            continue;
        }
        route_counts counts = {};
        explain_run(opt, &s, &run, &counts);
        if (opt->levels)
            print_levels(path, &run);
        summary *u = &summaries[(*summary_count)++];
        *u = { path, (route_kind)route, false, run.bytes, counts };
        status = worse(status, counts.errors ? EXIT_STOPPED : counts.warnings ? EXIT_WARNINGS
                                                                              : EXIT_CLEAN);
    }
    free_source(&s);
    return status;
}

static const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

static void print_summaries(const summary *summaries, int count)
{
    for (int i = 0; i < count; i++) {
        const summary *u = &summaries[i];
        if (u->unreadable) {
            fprintf(stdout, "%s: not checked: the file cannot be read\n", u->path);
            continue;
        }
        const route_counts *c = &u->counts;
        fprintf(stdout, "%s: %s: %d byte%s sent (probe included), %d echo line%s, %d warning%s, "
                        "%d error%s\n",
                u->path, route_title(u->route), u->bytes, plural(u->bytes), c->echoes,
                plural(c->echoes), c->warnings, plural(c->warnings), c->errors,
                plural(c->errors));
    }
}

// What the command line asks for.
struct command {
    options opt;
    bool routes[2];
    bool route_given;
    bool fix;
    char **files;
    int file_count;
};

const int PARSED = -1;

// PARSED, or the exit status to end with at once (--help, --version, a
// bad option).
static int parse_command(int argc, char **argv, command *c)
{
    *c = {};
    c->routes[ROUTE_REGISTER] = c->routes[ROUTE_DSP] = true;
    // The file names are gathered at the front of argv, which they never
    // overtake.
    c->files = argv + 1;
    bool options_done = false;

    for (int i = 1; i < argc; i++) {
        char *arg = argv[i];
        if (options_done || arg[0] != '-' || arg[1] == '\0') {
            c->files[c->file_count++] = arg;
        } else if (strcmp(arg, "--") == 0) {
            options_done = true;
        } else if (strcmp(arg, "--help") == 0) {
            usage(stdout);
            return EXIT_CLEAN;
        } else if (strcmp(arg, "--version") == 0) {
            fprintf(stdout, "mixcheck %s\n", MIXCHECK_VERSION);
            return EXIT_CLEAN;
        } else if (strcmp(arg, "--fix") == 0) {
            c->fix = true;
        } else if (strcmp(arg, "--levels") == 0) {
            c->opt.levels = true;
        } else if (strcmp(arg, "--quiet") == 0) {
            c->opt.quiet = true;
        } else if (strcmp(arg, "--route") == 0 || strncmp(arg, "--route=", 8) == 0) {
            const char *value = arg[7] == '=' ? arg + 8 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value)
                return usage_error("%s needs a value: register, dsp or both", "--route");
            bool both = strcmp(value, "both") == 0;
            c->routes[ROUTE_REGISTER] = both || strcmp(value, "register") == 0;
            c->routes[ROUTE_DSP] = both || strcmp(value, "dsp") == 0;
            if (!c->routes[ROUTE_REGISTER] && !c->routes[ROUTE_DSP])
                return usage_error("--route %s: use register, dsp or both", value);
            c->route_given = true;
        } else {
            return usage_error("unknown option %s", arg);
        }
    }
    if (c->file_count == 0)
        return usage_error("%s", "no mix file given");
    if (c->fix && (c->route_given || c->opt.levels))
        return usage_error("%s takes no --route or --levels", "--fix");
    return PARSED;
}

static int check_files(const command *c)
{
    summary *summaries = (summary *)calloc((size_t)c->file_count * 2, sizeof *summaries);
    if (!summaries)
        internal_error("out of memory");
    int summary_count = 0;
    int status = EXIT_CLEAN;
    for (int i = 0; i < c->file_count; i++)
        status = worse(status,
                       check_file(&c->opt, c->files[i], c->routes, summaries, &summary_count));
    if (!c->opt.quiet)
        print_summaries(summaries, summary_count);
    free(summaries);
    return status;
}

int main(int argc, char **argv)
{
    command c;
    int status = parse_command(argc, argv, &c);
    if (status != PARSED)
        return status;
    return c.fix ? fix_files(&c.opt, c.files, c.file_count) : check_files(&c);
}
