#ifndef MIXCHECK_CORE_HABITS_H
#define MIXCHECK_CORE_HABITS_H

// Whether MIXCHECK.EXE's ways on DOS are on (screen.h's set_dos_habits
// turns them on), and the words that change with them, which the messages
// of every part of the checker use.

// Kept by set_dos_habits alone.
void keep_dos_habits(bool on);
bool dos_habits(void);
// The program's name in its messages, and where to find its help: DOS's
// MIXCHECK and /? with MIXCHECK.EXE's ways on, else mixcheck and --help.
const char *program_word(void);
const char *help_hint(void);

#endif
