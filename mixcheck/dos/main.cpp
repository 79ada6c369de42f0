// MIXCHECK.EXE: the checker's core (core/run.cpp) with a DOS front end:
// its files (files.cpp), --fix as DOS programs do it (safe_write.cpp), and
// /? for --help. Output goes to handle 1, problems with the command or a
// file to handle 2, both with CR LF line ends.

#include <string.h>

#include "dos/dos.h"
#include "dos/exe/start.h"
#include "dos/text_out.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/run.h"
#include "mixcheck/core/screen.h"
#include "mixcheck/dos/front.h"

extern const char dos_program_name[] = "MIXCHECK";

// Their handles are set in dos_main: left zero, they take no room in the file.
static text_out stdout_text;
static text_out stderr_text;
const uint16_t STDOUT_HANDLE = 1;
const uint16_t STDERR_HANDLE = 2;

static void write_stdout(const char *text, size_t length)
{
    text_write(&stdout_text, text, length);
}

// As the host has it: what stdout holds goes first.
static void write_stderr(const char *text, size_t length)
{
    text_flush(&stdout_text);
    text_write(&stderr_text, text, length);
    text_flush(&stderr_text);
}

void dos_main_exit(int status)
{
    text_flush(&stdout_text);
    restore_break_handlers();
    dos_exit((uint8_t)status);
}

static void end_program(int status)
{
    dos_main_exit(status);
}

// The far area's size (see dos/mixcheck.ld).
extern char __far_size[];


int dos_main(int argc, char **argv)
{
    stdout_text.handle = STDOUT_HANDLE;
    stderr_text.handle = STDERR_HANDLE;
    write_out = write_stdout;
    write_err = write_stderr;
    exit_program = end_program;
    set_dos_habits(true);
    if ((uintptr_t)__far_size < FAR_END)
        internal_error("the far area is smaller than the front end's lists");
    return mixcheck_main(argc, argv);
}
