// mixcheck: runs a mix file through the real reader and the real routes
// against simulated cards and reports the silent traps each route meets,
// as a compiler reports its warnings; or, with --fix, mends the files
// (fix.cpp). This file holds the command line, the run over the files and
// the exit status.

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

static void usage(void)
{
    out("usage: mixcheck [--route register|dsp|both] [--quiet|--verbose] [--levels]\n"
        "                [--ignore MXnnn[,MXnnn...]] FILE...\n"
        "       mixcheck --fix [--quiet] FILE...\n"
        "       mixcheck --explain MXnnn\n"
        "\n"
        "Runs each mix file through mixload's own reader and routes against\n"
        "simulated cards and reports each silent trap as a compiler does:\n"
        "FILE:LINE:COL: warning: ROUTE: ENTRY: message [MXnnn], the source line\n"
        "with a caret, and note: lines that explain it. A misnamed entry that\n"
        "stops the register-port route is an error. It ends with a summary line\n"
        "per file and route, which counts the warning and error lines.\n"
        "\n"
        "  --route register   a card with the register-port mixer chip\n"
        "  --route dsp        a card without it (DSP commands)\n"
        "  --route both       both, one after the other (the default)\n"
        "  --quiet            print only the warning and error lines\n"
        "  --verbose          also every entry each route reads, with the port\n"
        "                     bytes it sent, and every entry it never reads\n"
        "  --levels           after each route, a table of what the card ends up\n"
        "                     holding\n"
        "  --ignore CODES     leave out these codes (comma-separated): they are\n"
        "                     not printed and count in neither the summary nor\n"
        "                     the exit status\n"
        "  --explain MXnnn    print what a code means\n"
        "  --fix              rewrite each file in place with the fixes that need\n"
        "                     no guess: letter case, one entry per line, the 13\n"
        "                     entries in order, values clamped into range, a line\n"
        "                     end after the last entry, a final Ctrl-Z dropped;\n"
        "                     one FILE:LINE:COL: fixed: line per change. A file\n"
        "                     that needs anything else is left as it is, with its\n"
        "                     error: lines\n"
        "  --version          print the version\n"
        "  --help             print this text\n"
        "\n"
        "Exit status: 0 clean, 1 warnings only, 2 a route stopped at a syntax\n"
        "error, 64 bad options, 66 a file cannot be read. With --fix: 0 every\n"
        "file is now clean on the register-port route, 2 a file was left as it\n"
        "is because it needs a guess, 66 a file cannot be read, 73 a file cannot\n"
        "be written (it stays as it was).\n");
}

static int usage_error(const char *format, const char *what)
{
    fflush(report_out);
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
            out("%s: not checked: the file cannot be read\n", u->path);
            continue;
        }
        const route_counts *c = &u->counts;
        out("%s: %s: %d byte%s sent (probe included), %d echo line%s, %d warning%s, "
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
    bool ignore_given;
    bool fix;
    char **files;
    int file_count;
};

const int PARSED = -1;

// The value of an option of name_length characters, given as --name=VALUE
// or as the next argument; null when there is none.
static const char *option_value(int argc, char **argv, int *i, int name_length)
{
    const char *arg = argv[*i];
    if (arg[name_length] == '=')
        return arg + name_length + 1;
    return *i + 1 < argc ? argv[++*i] : nullptr;
}

// --explain: the code's line of the table and its explanation.
static int explain_code(const char *text)
{
    code_id code = find_code(text);
    if (code == CODE_COUNT)
        return usage_error("--explain %s: not a mixcheck code", text);
    const code_info *c = &CODES[code];
    line_buf message = {}, explanation = {};
    add_expanded(&message, c->message);
    add_expanded(&explanation, c->explanation);
    out("%s (%s): %s\n\n%s", c->code, c->level == ERROR ? "error" : "warning", message.text,
        explanation.text);
    return EXIT_CLEAN;
}

// Marks each code of a comma-separated list; false when one is unknown.
static bool ignore_codes(const char *list, bool ignored[CODE_COUNT])
{
    char code[8];
    while (*list) {
        size_t length = strcspn(list, ",");
        if (length == 0 || length >= sizeof code)
            return false;
        memcpy(code, list, length);
        code[length] = '\0';
        code_id id = find_code(code);
        if (id == CODE_COUNT)
            return false;
        ignored[id] = true;
        list += length;
        if (*list == ',' && *++list == '\0')
            return false;
    }
    return true;
}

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
            usage();
            return EXIT_CLEAN;
        } else if (strcmp(arg, "--version") == 0) {
            // The C library's own printf: the routes' capture never sees
            // mixcheck's calls, which the tests show with this line.
            printf("mixcheck %s\n", MIXCHECK_VERSION);
            return EXIT_CLEAN;
        } else if (strcmp(arg, "--explain") == 0 || strncmp(arg, "--explain=", 10) == 0) {
            const char *value = option_value(argc, argv, &i, 9);
            if (!value)
                return usage_error("%s needs a code, such as MX101", "--explain");
            return explain_code(value);
        } else if (strcmp(arg, "--ignore") == 0 || strncmp(arg, "--ignore=", 9) == 0) {
            const char *value = option_value(argc, argv, &i, 8);
            if (!value)
                return usage_error("%s needs codes, such as MX103,MX107", "--ignore");
            if (!ignore_codes(value, c->opt.ignored))
                return usage_error("--ignore %s: not a list of mixcheck codes", value);
            c->ignore_given = true;
        } else if (strcmp(arg, "--verbose") == 0) {
            c->opt.verbose = true;
        } else if (strcmp(arg, "--fix") == 0) {
            c->fix = true;
        } else if (strcmp(arg, "--levels") == 0) {
            c->opt.levels = true;
        } else if (strcmp(arg, "--quiet") == 0) {
            c->opt.quiet = true;
        } else if (strcmp(arg, "--route") == 0 || strncmp(arg, "--route=", 8) == 0) {
            const char *value = option_value(argc, argv, &i, 7);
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
    if (c->fix && (c->route_given || c->opt.levels || c->opt.verbose || c->ignore_given))
        return usage_error("%s takes no --route, --levels, --verbose or --ignore", "--fix");
    if (c->opt.quiet && c->opt.verbose)
        return usage_error("%s", "--quiet and --verbose cannot go together");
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
