#include "dos/args.h"

const uint8_t TAIL_SIZE = 127;

// One word per two characters at most, argv[0] and the final null.
const int MAX_ARGS = TAIL_SIZE / 2 + 1;

static char words[TAIL_SIZE + 1];
char *dos_args[1 + MAX_ARGS + 1];

// Runs with .bss cleared. Blanks are left out of the copy, so the zeroed
// buffer already ends every word.
int dos_split_tail(const uint8_t *tail, char *program_name)
{
    uint8_t length = tail[0];
    if (length > TAIL_SIZE)
        length = TAIL_SIZE;
    const char *text = (const char *)tail + 1;

    int argc = 0;
    dos_args[argc++] = program_name;
    bool in_word = false;
    for (uint8_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '\r')
            break;
        if (c == ' ' || c == '\t') {
            in_word = false;
            continue;
        }
        if (!in_word)
            dos_args[argc++] = &words[i];
        in_word = true;
        words[i] = c;
    }
    return argc;
}
