// build/mixcheck: the checker's core with the Linux front end. Output goes
// to stdout, problems with the command or a file to stderr. For the tests,
// MIXCHECK_DOS=1 turns on MIXCHECK.EXE's ways (core/screen.h): its screen
// text, its options and DOS's words for a file's errors.

#include <stdio.h>
#include <stdlib.h>

#include "mixcheck/core/report.h"
#include "mixcheck/core/run.h"
#include "mixcheck/core/screen.h"
#include "mixcheck/host/host.h"

static void write_stdout(const char *text, size_t length)
{
    fwrite(text, 1, length, stdout);
}

static void write_stderr(const char *text, size_t length)
{
    fflush(stdout);
    fwrite(text, 1, length, stderr);
}

static void end_program(int status)
{
    fflush(stdout);
    exit(status);
}

int main(int argc, char **argv)
{
    write_out = write_stdout;
    write_err = write_stderr;
    exit_program = end_program;
    const char *dos = getenv("MIXCHECK_DOS");
    set_dos_habits(dos && dos[0] == '1');
    return mixcheck_main(argc, argv);
}
