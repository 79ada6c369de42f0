// build/mixcheck: the checker's core with the Linux front end. Output goes
// to stdout, problems with the command or a file to stderr.

#include <stdio.h>
#include <stdlib.h>

#include "mixcheck/core/report.h"
#include "mixcheck/core/run.h"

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
    return mixcheck_main(argc, argv);
}
