#include <stdint.h>

#include "dos/exe/start.h"

// The PSP's segment and its command tail, from crt0: a length byte (not
// counting the CR), then the text, ended by CR. Redirections are gone.
uint16_t dos_psp_segment;
uint8_t dos_psp_tail[128];

const uint8_t TAIL_SIZE = 127;

// One word per two characters at most, argv[0] and the final null.
const int MAX_ARGS = TAIL_SIZE / 2 + 1;

static char tail[TAIL_SIZE + 1];
static char *args[1 + MAX_ARGS + 1];

// Called from crt0 with .bss cleared. Blanks are left out of the copy, so
// the zeroed buffer already ends every word.
extern "C" [[noreturn]] void dos_exe_start(void)
{
    uint8_t length = dos_psp_tail[0];
    if (length > TAIL_SIZE)
        length = TAIL_SIZE;
    const char *text = (const char *)dos_psp_tail + 1;

    int argc = 0;
    args[argc++] = (char *)dos_program_name;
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
            args[argc++] = &tail[i];
        in_word = true;
        tail[i] = c;
    }
    dos_main_exit(dos_main(argc, args));
}
