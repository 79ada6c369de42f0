// --help on DOS: the options table's rows, each on one line with a short
// text of its own, and the ERRORLEVELs, within 23 lines of 79 columns.

#include <string.h>

#include "mixcheck/core/option_table.h"
#include "mixcheck/core/record.h"
#include "mixcheck/core/screen.h"

struct short_help {
    const char *name;
    const char *text;           // 50 columns at most
};

const short_help SHORT_HELP[] = {
    { "--route", "chip, no chip, both, or sb16 (MIXLOAD /16)" },
    { "--quiet", "only the first line of each diagnostic" },
    { "--verbose", "every note, fix-it and entry read, and totals" },
    { "--levels", "after each route, a table of what it set" },
    { "--ignore", "leave out these codes" },
    { "--format", "these lines, or one JSON document" },
    { "--explain", "what a code means; alone, the list of codes" },
    { "--fix", "mend each file where no guess is needed" },
    { "--card", "what MIXLOAD does with this PC's card" },
    { "--version", "print the version" },
    { "--help", "print this text (also /?, /H, -?, -h)" },
};

// Where an option's text starts.
const int TEXT_COLUMN = 29;

static const char *short_text(const char *name)
{
    for (const short_help &h : SHORT_HELP)
        if (strcmp(h.name, name) == 0)
            return h.text;
    return nullptr;
}

static void option_line(const char *name, const char *value_name, const char *help)
{
    line_buf b = {};
    add(&b, "  %s", name);
    if (value_name)
        add(&b, strcmp(name, "--explain") == 0 ? " [%s]" : " %s", value_name);
    while (b.length < TEXT_COLUMN - 1)
        add_char(&b, ' ');
    add_char(&b, ' ');
    const char *text = short_text(name);
    if (text) {
        add(&b, "%s", text);
    } else {
        // A row with no short text: its own lines, as one.
        for (const char *p = help; *p; p++)
            add_char(&b, *p == '\n' ? ' ' : *p);
    }
    screen_line(b.text, b.length, TEXT_COLUMN);
}

void screen_usage(void)
{
    out("usage: MIXCHECK [options] FILE...      FILE - reads standard input\n"
        "       MIXCHECK --fix [--quiet] FILE...\n"
        "       MIXCHECK --explain [MXnnn]      MIXCHECK --card\n"
        "Runs each mix file through MIXLOAD's own reader, as a card with the\n"
        "register-port mixer chip and a card without it (DSP commands) take it.\n");
    const char *name, *value_name, *help;
    for (int i = 0; option_row(i, &name, &value_name, &help); i++)
        option_line(name, value_name, help);
    out("Options take any letter case. For long output: MIXCHECK FILE | MORE\n"
        "ERRORLEVEL 0 clean on every route, 1 warnings, 2 a route stopped at a syntax\n"
        "error, 64 a bad command line, 65 a file over %ld bytes, 66 a file that\n"
        "cannot be read, 70 an internal limit. With --fix: 0 every file now clean on\n"
        "the register-port route, 2 a file left as it was, 65 also a fixed text over\n"
        "%ld bytes, 73 a file that cannot be written.",
        MAX_FILE_SIZE, MAX_FILE_SIZE);
    // A line of its own: the paragraph would overrun out()'s buffer.
    out(" With --card: 10 the chip, 11 a\n"
        "DSP not of 4.xx (the DSP route), 12 an SB16 (DSP 4.xx), 13 no card.\n");
}
