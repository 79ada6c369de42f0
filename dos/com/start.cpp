#include <stdint.h>
#include <stdlib.h>

#include "dos/args.h"

int main(int argc, char **argv);

// The PSP's command tail, at 0x80 in a .COM's one segment.
static const uint8_t *const TAIL = (const uint8_t *)0x80;

static char program_name[] = "MIXLOAD";

// Called from crt0 with .bss cleared. The tail is split first: it lies in
// the default DTA, which DOS file calls may overwrite.
extern "C" [[noreturn]] void dos_start(void)
{
    exit(main(dos_split_tail(TAIL, program_name), dos_args));
}
