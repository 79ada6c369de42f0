#ifndef MIXCHECK_CORE_OPTION_TABLE_H
#define MIXCHECK_CORE_OPTION_TABLE_H

// The checker's options, one row each: what the parse (command.cpp) takes
// and what both helps (command.cpp, help_screen.cpp) list.

enum option_id {
    OPT_ROUTE, OPT_QUIET, OPT_VERBOSE, OPT_LEVELS, OPT_IGNORE, OPT_FORMAT, OPT_EXPLAIN, OPT_FIX,
    OPT_CARD, OPT_VERSION, OPT_HELP
};

enum value_kind { NO_VALUE, VALUE, OPTIONAL_VALUE };

struct option_spec {
    const char *name;
    option_id id;
    value_kind value;
    const char *value_name;     // in --help and in messages
    const char *help;           // lines of 54 columns at most
};

extern const option_spec OPTIONS[];
extern const int OPTION_COUNT;

// The table's row index, for another --help: false past the last.
bool option_row(int index, const char **name, const char **value_name, const char **help);

#endif
