// Whether DOS's ways are on, and the words that change with them: see
// habits.h.

#include "mixcheck/core/habits.h"

static bool habits;

void keep_dos_habits(bool on)
{
    habits = on;
}

bool dos_habits(void)
{
    return habits;
}

const char *program_word(void)
{
    return habits ? "MIXCHECK" : "mixcheck";
}

const char *help_hint(void)
{
    return habits ? "Type MIXCHECK /? for help." : "Try 'mixcheck --help'.";
}
