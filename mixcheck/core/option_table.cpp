// The checker's options table.

#include "mixcheck/core/option_table.h"

// Fixes the command line's vocabulary in one constant array, where each row ties an option's
// spelling and id to whether it takes a value and to its help lines. option_row gives out a row's
// strings by index, so a caller can start at 0 and stop at the first false. A row added to the
// array is counted and given out with no other change in this code.
const option_spec OPTIONS[] = {
    { "--route", OPT_ROUTE, VALUE, "register|dsp|both",
      "the card with the register-port mixer chip, the\n"
      "card without it (DSP commands), both in turn (the\n"
      "default), or sb16: the SB16 as MIXLOAD /16 sets it" },
    { "--quiet", OPT_QUIET, NO_VALUE, nullptr, "print only the first line of each warning and error" },
    { "--verbose", OPT_VERBOSE, NO_VALUE, nullptr,
      "also every entry each route reads, with the port\n"
      "bytes it sent, and every entry it never reads" },
    { "--levels", OPT_LEVELS, NO_VALUE, nullptr,
      "after each route, a table of what its bytes set" },
    { "--ignore", OPT_IGNORE, VALUE, "MXnnn,...",
      "leave out these codes: not printed, and counted in\n"
      "neither the summary nor the exit status" },
    { "--format", OPT_FORMAT, VALUE, "text|json",
      "the lines above (the default), or one JSON document\n"
      "of the same findings, whose schema mixcheck(1) gives" },
    { "--explain", OPT_EXPLAIN, OPTIONAL_VALUE, "MXnnn",
      "what a code means, with an example; with no code,\n"
      "the list of codes" },
    { "--fix", OPT_FIX, NO_VALUE, nullptr,
      "rewrite each file with the fixes that need no guess,\n"
      "or leave it as it is and say why" },
    { "--card", OPT_CARD, NO_VALUE, nullptr, "what MIXLOAD does with this PC's card; writes no level" },
    { "--version", OPT_VERSION, NO_VALUE, nullptr, "print the version" },
    { "--help", OPT_HELP, NO_VALUE, nullptr, "print this text" },
};

// Taken from the array's size, so the 11 rows here give 11.
const int OPTION_COUNT = (int)(sizeof OPTIONS / sizeof OPTIONS[0]);

// The strings stay the table's own. value_name comes back null for a row that names no value.
bool option_row(int index, const char **name, const char **value_name, const char **help)
{
    // Index 10 is the last row, --help; 11 returns false and leaves the three outputs untouched.
    if (index < 0 || index >= OPTION_COUNT)
        return false;
    *name = OPTIONS[index].name;
    *value_name = OPTIONS[index].value_name;
    *help = OPTIONS[index].help;
    return true;
}
