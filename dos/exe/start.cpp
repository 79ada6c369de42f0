#include <stdint.h>

#include "dos/args.h"
#include "dos/exe/start.h"

// The PSP's segment and its command tail, copied there by crt0 before any
// DOS call could overwrite it.
uint16_t dos_psp_segment;
uint8_t dos_psp_tail[128];

// Called from crt0 with .bss cleared.
extern "C" [[noreturn]] void dos_exe_start(void)
{
    dos_main_exit(dos_main(dos_split_tail(dos_psp_tail, (char *)dos_program_name), dos_args));
}
