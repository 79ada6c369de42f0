#include <stdint.h>
#include <stdlib.h>

int main(int argc, char **argv);

// The PSP command tail: a length byte at 0x80 (not counting the CR), then
// the text at 0x81, ended by CR. Redirections are already gone.
static const uint8_t *const TAIL_LENGTH = (const uint8_t *)0x80;
static const char *const TAIL_TEXT = (const char *)0x81;
const uint8_t TAIL_SIZE = 127;

// One word per two characters at most, argv[0] and the final null.
const int MAX_ARGS = TAIL_SIZE / 2 + 1;

static char tail[TAIL_SIZE + 1];
static char *args[1 + MAX_ARGS + 1];
static char program_name[] = "MIXLOAD";

// Called from crt0 with .bss cleared. The tail is copied first: it lies in
// the default DTA, which DOS file calls may overwrite. Blanks are left out
// of the copy, so the zeroed buffer already ends every word.
extern "C" [[noreturn]] void dos_start(void)
{
    uint8_t length = *TAIL_LENGTH;
    if (length > TAIL_SIZE)
        length = TAIL_SIZE;

    int argc = 0;
    args[argc++] = program_name;
    bool in_word = false;
    for (uint8_t i = 0; i < length; i++) {
        char c = TAIL_TEXT[i];
        if (c == '\r')
            break;
        if (c == ' ' || c == '\t') {
            in_word = false;
            continue;
        }
        if (!in_word)
            args[argc++] = &tail[i];
        in_word = true;
        tail[i] = c;
    }
    exit(main(argc, args));
}
