// The parse that every front end shares, over the options table
// (option_table.cpp), --help's text made from the table, and --explain.

#include <string.h>

#include "mixcheck/core/card_check.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/far_text.h"
#include "mixcheck/core/option_table.h"
#include "mixcheck/core/command.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/screen.h"

// Turns argv into a filled command, or ends the run early with an exit status. parse_command walks
// the arguments once: is_option parts options from files, find_option looks a word up in OPTIONS,
// and take_option stores its effect in the command or, for what only the later checks need, in
// parse_state. --help and --version answer during the walk, so arguments after them are not looked
// at. --card and --explain wait for its end, as do the checks on options that exclude each other,
// which makes those independent of the order typed.
static void usage(void)
{
    if (dos_habits()) {
        screen_usage();
        return;
    }
    out("usage: mixcheck [--route register|dsp|both] [--quiet|--verbose] [--levels]\n"
        "                [--ignore MXnnn,...] [--format text|json] FILE...\n"
        "       mixcheck --fix [--quiet] FILE...\n"
        "       mixcheck --explain [MXnnn]\n"
        "\n"
        "Runs each mix file through MIXLOAD's own reader and routes against\n"
        "simulated cards, and reports each trap as a compiler does:\n"
        "FILE:LINE:COL: warning: ROUTE: ENTRY: message [MXnnn], the source line\n"
        "with the word underlined, and note: lines. FILE - reads standard input.\n"
        "\n");
    for (int i = 0; i < OPTION_COUNT; i++) {
        const option_spec &o = OPTIONS[i];
        // The fullest case just fits: a name cut at 38 characters, the space after it, and the NUL
        // in head[39].
        char head[40];
        int n = 0;
        for (const char *p = o.name; *p && n < 38; p++)
            head[n++] = *p;
        if (o.value_name) {
            head[n++] = ' ';
            for (const char *p = o.value_name; *p && n < 38; p++)
                head[n++] = *p;
        }
        head[n] = '\0';
        const char *help = o.help;
        bool first = true;
        // One row for each line of the help text, with the name on the first row and blanks of the
        // same width on the rest. An option with empty help gets no row.
        while (*help) {
            const char *end = strchr(help, '\n');
            int length = end ? (int)(end - help) : (int)strlen(help);
            out("  %-22s %.*s\n", first ? head : "", length, help);
            help += length + (end ? 1 : 0);
            first = false;
        }
    }
    out("\n"
        "Exit status: 0 clean on every route checked, 1 warnings, 2 a route\n"
        "stopped at a syntax error, 64 a bad command line, 65 a file larger than\n"
        "%ld bytes, 66 a file that cannot be read, 70 an internal limit of the\n"
        "checker reached. With --fix: 0 every file is now clean on the\n"
        "register-port route, 2 a file was left as it was, 65 also a file whose\n"
        "fixed text would be larger than %ld bytes (left as it was), 73 a file\n"
        "cannot be written (it stays as it was).",
        MAX_FILE_SIZE, MAX_FILE_SIZE);
    out(" With --card: 10 the chip, 11 a\n"
        "DSP, 12 an SB16 (DSP 4.xx), 13 no card.\n");
}

// format must hold exactly one %s, for what; a fixed message goes in as what, with "%s" as the
// format. The status comes back so that a caller can return the call itself.
static int usage_error(const char *format, const char *what)
{
    err("%s: ", program_word());
    err(format, what);
    err("\n%s\n", help_hint());
    return EXIT_USAGE;
}

static void explain_one(code_id code)
{
    const code_info *c = &CODES[code];
    line_buf message = {};
    add_expanded(&message, c->message);
    out("%s (%s): %s\n\n", c->code, severity_name(c->level), message.text);
    // An explanation is longer than one line buffer; its lines go one by one.
    char piece[LINE_SIZE];
    for (size_t at = 0, length; (length = far_text_line(c->explanation, at, piece, sizeof piece));
         at += length) {
        line_buf b = {};
        add_expanded(&b, piece);
        if (dos_habits()) {
            // The headline in message is printed by now, so the buffer serves again for the DOS
            // wording; emptied each time, or the lines would pile up in it.
            message = {};
            add_dos_words(&message, b.text);
        }
        out("%s", dos_habits() ? message.text : b.text);
    }
}

static void list_codes(void)
{
    for (int i = 0; i < CODE_COUNT; i++) {
        line_buf message = {};
        add_expanded(&message, CODES[i].message);
        out("%s  %-7s  %s\n", CODES[i].code, severity_name(CODES[i].level), message.text);
    }
    out("\nFor one code: %s --explain MXnnn\n", program_word());
}

// Marks each code of a comma-separated list; false when one is unknown.
static bool ignore_codes(const char *list, bool ignored[CODE_COUNT])
{
    char code[8];
    while (*list) {
        size_t length = strcspn(list, ",");
        // Length 0 is a leading or doubled comma, as in "MX103,,MX107"; a word of 8 characters or
        // more would leave no room for the NUL in code.
        if (length == 0 || length >= sizeof code)
            return false;
        memcpy(code, list, length);
        code[length] = '\0';
        code_id id = find_code(code);
        if (id == CODE_COUNT)
            return false;
        ignored[id] = true;
        list += length;
        // Steps over the comma and refuses a list that ends in one: after "MX103," the loop would
        // otherwise just stop and accept it.
        if (*list == ',' && *++list == '\0')
            return false;
    }
    return true;
}

static char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Whether the first n characters of a and b are the same, in any letter
// case on DOS.
static bool same_start(const char *a, const char *b, size_t n)
{
    if (!dos_habits())
        return strncmp(a, b, n) == 0;
    for (size_t i = 0; i < n; i++) {
        if (lower(a[i]) != lower(b[i]))
            return false;
        // Both strings end here, since the characters were equal; going on would read past their
        // ends.
        if (!a[i])
            break;
    }
    return true;
}

static bool same(const char *a, const char *b)
{
    size_t n = strlen(b);
    // The order matters: once n characters match, a is at least n long and a[n] can be read. It
    // then refuses a longer word, such as "dspx" for "dsp".
    return same_start(a, b, n) && a[n] == '\0';
}

// The option an argument names, as --name or --name=VALUE; null if none.
static const option_spec *find_option(const char *arg, const char **inline_value)
{
    *inline_value = nullptr;
    for (int i = 0; i < OPTION_COUNT; i++) {
        const option_spec &o = OPTIONS[i];
        size_t n = strlen(o.name);
        if (!same_start(arg, o.name, n))
            continue;
        if (arg[n] == '\0')
            return &o;
        // An option without a value does not match here, so "--quiet=1" ends as an unknown option.
        // "--ignore=" yields an empty value, not null, and so does not take the next argument as
        // its value.
        if (arg[n] == '=' && o.value != NO_VALUE) {
            *inline_value = arg + n + 1;
            return &o;
        }
    }
    return nullptr;
}

// On DOS a word that begins with '/' is an option too, never a file.
static bool is_option(const char *arg)
{
    return (arg[0] == '-' && arg[1] != '\0') || (arg[0] == '/' && dos_habits());
}

// The short words for --help: -h and -?, and on DOS /? and /H.
static bool asks_help(const char *arg)
{
    return same(arg, "-h") || same(arg, "-?") ||
           (dos_habits() && (same(arg, "/?") || same(arg, "/h")));
}

struct parse_state {
    // Kept apart from the routes themselves, because --route both sets the same values as the
    // default and --fix must refuse it all the same.
    bool route_given;
    bool ignore_given;
    bool explain;
    const char *explain_code;
    bool card;
    // Counts options from the table, repeats included; the short help words and "--" are not
    // counted.
    int option_count;
    const char *explain_word;   // the argument that gave --explain
};

// One option with its value; PARSED, or the status to end with.
static int take_option(const option_spec *o, const char *value, command *c, parse_state *p)
{
    switch (o->id) {
    case OPT_ROUTE: {
        bool both = same(value, "both");
        c->opt.routes[ROUTE_REGISTER] = both || same(value, "register");
        c->opt.routes[ROUTE_DSP] = both || same(value, "dsp");
        c->opt.routes[ROUTE_SB16] = same(value, "sb16");
        // None set means that value was none of the four words. All three are assigned each time,
        // so the last --route wins, and "both" leaves SB16 off.
        if (!c->opt.routes[ROUTE_REGISTER] && !c->opt.routes[ROUTE_DSP] &&
            !c->opt.routes[ROUTE_SB16])
            return usage_error("--route %s: use register, dsp, both or sb16", value);
        p->route_given = true;
        break;
    }
    case OPT_IGNORE:
        // Marks are only ever set, so several --ignore options add up.
        if (!ignore_codes(value, c->opt.ignored))
            return usage_error("--ignore %s: not a list of mixcheck codes", value);
        p->ignore_given = true;
        break;
    case OPT_FORMAT:
        if (same(value, "text"))
            c->opt.format = FORMAT_TEXT;
        else if (same(value, "json"))
            c->opt.format = FORMAT_JSON;
        else
            return usage_error("--format %s: use text or json", value);
        break;
    case OPT_QUIET:
        c->opt.quiet = true;
        break;
    case OPT_VERBOSE:
        c->opt.verbose = true;
        break;
    case OPT_LEVELS:
        c->opt.levels = true;
        break;
    case OPT_FIX:
        c->opt.fix = true;
        break;
    case OPT_CARD:
        p->card = true;
        break;
    case OPT_EXPLAIN:
        p->explain = true;
        p->explain_code = value;
        break;
    case OPT_VERSION:
        out("mixcheck %s\n", MIXCHECK_VERSION);
        return EXIT_CLEAN;
    case OPT_HELP:
        usage();
        return EXIT_CLEAN;
    }
    return PARSED;
}

static int finish_explain(const parse_state *p, const command *c)
{
    if (c->file_count)
        return usage_error("--explain takes one code, not %s", c->files[0]);
    if (!p->explain_code) {
        list_codes();
        return EXIT_CLEAN;
    }
    code_id code = find_code(p->explain_code);
    if (code == CODE_COUNT) {
        // Written out here because usage_error passes a single argument to its format, and this
        // message takes six.
        err("%s: --explain %s: %s is no mixcheck code; the codes run from %s to %s, and "
            "%s --explain lists them\n",
            program_word(), p->explain_code, p->explain_code, CODES[0].code,
            CODES[CODE_COUNT - 1].code, program_word());
        err("%s\n", help_hint());
        return EXIT_USAGE;
    }
    explain_one(code);
    return EXIT_CLEAN;
}

int parse_command(int argc, char **argv, command *c)
{
    start_report();
    *c = {};
    c->opt.routes[ROUTE_REGISTER] = c->opt.routes[ROUTE_DSP] = true;
    // The files are gathered in argv itself, so it must outlive c. A slot is overwritten only
    // after it was read, as at argument i at most i - 1 files came before: with "--quiet a.mix",
    // argv[1] becomes a.mix.
    c->files = argv + 1;
    parse_state p = {};
    bool options_done = false;
    for (int i = 1; i < argc; i++) {
        char *arg = argv[i];
        if (options_done || !is_option(arg)) {
            // --explain's code is the word right after it.
            if (p.explain && !p.explain_code && c->file_count == 0 && argv[i - 1] == p.explain_word) {
                // Pointers are compared, not text, so only the very next word counts. In
                // "--explain --quiet MX103" the code lands among the files, and finish_explain
                // then refuses it by name.
                p.explain_code = arg;
                continue;
            }
            c->files[c->file_count++] = arg;
            continue;
        }
        // Must come before the table lookup, which would call "--" unknown. A name such as -x.mix
        // can follow it as a file.
        if (strcmp(arg, "--") == 0) {
            options_done = true;
            continue;
        }
        if (asks_help(arg)) {
            usage();
            return EXIT_CLEAN;
        }
        const char *value;
        const option_spec *o = find_option(arg, &value);
        if (!o)
            return usage_error("unknown option %s", arg);
        if (o->id == OPT_EXPLAIN)
            p.explain_word = arg;
        // "--route=dsp" has its value already. Otherwise the next argument is taken whatever it
        // looks like: "--ignore --quiet" reads --quiet as the list, and ignore_codes refuses it.
        if (o->value == VALUE && !value) {
            if (i + 1 == argc)
                return o->id == OPT_ROUTE
                           ? usage_error("%s needs a value: register, dsp or both", o->name)
                       : o->id == OPT_FORMAT
                           ? usage_error("%s needs a value: text or json", o->name)
                           : usage_error("%s needs codes, such as MX103,MX107", o->name);
            value = argv[++i];
        }
        p.option_count++;
        int status = take_option(o, value, c, &p);
        if (status != PARSED)
            return status;
    }
    if (p.card) {
        // --card has counted itself, so more than 1 means another option, or --card twice.
        if (p.option_count > 1 || c->file_count)
            return usage_error("%s takes no file and no other option", "--card");
        return check_card();
    }
    // JSON is the checks' findings: --explain and --fix have none to give.
    if (c->opt.format == FORMAT_JSON && (p.explain || c->opt.fix))
        return usage_error("%s", "--format json takes no --explain or --fix");
    if (p.explain)
        return finish_explain(&p, c);
    if (c->file_count == 0)
        return usage_error("%s", "no mix file given");
    if (c->opt.fix && (p.route_given || c->opt.levels || c->opt.verbose || p.ignore_given))
        return usage_error("%s takes no --route, --levels, --verbose or --ignore", "--fix");
    if (c->opt.quiet && c->opt.verbose)
        return usage_error("%s", "--quiet and --verbose cannot go together");
    set_report_format(c->opt.format);
    return PARSED;
}
