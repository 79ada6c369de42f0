#include <stdint.h>
#include <stdlib.h>

int main(int argc, char **argv);

// The PSP command tail: a length byte at 0x80 (not counting the CR), then
// the text at 0x81, ended by CR. Redirections are already gone.
static const uint8_t *const TAIL_LENGTH = (const uint8_t *)0x80;
static const char *const TAIL_TEXT = (const char *)0x81;
const int TAIL_SIZE = 127;

// One word per two characters at most, argv[0] and the final null.
const int MAX_ARGS = TAIL_SIZE / 2 + 1;

static char tail[TAIL_SIZE + 1];
static char *args[1 + MAX_ARGS + 1];
static char program_name[] = "MIXLOAD";

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Called from crt0 with .bss cleared. The tail is copied first: the PSP
// holds it in the default DTA, which DOS file calls may overwrite.
extern "C" [[noreturn]] void dos_start(void)
{
    int length = *TAIL_LENGTH;
    if (length > TAIL_SIZE)
        length = TAIL_SIZE;
    for (int i = 0; i < length && TAIL_TEXT[i] != '\r'; i++)
        tail[i] = TAIL_TEXT[i];

    int argc = 0;
    args[argc++] = program_name;
    bool in_word = false;
    for (char *p = tail; *p; p++) {
        if (is_blank(*p)) {
            *p = '\0';
            in_word = false;
        } else if (!in_word) {
            args[argc++] = p;
            in_word = true;
        }
    }
    exit(main(argc, args));
}
