// build/mixcheck's command in process (see host_check.h).

#include "host_check.h"

#include <setjmp.h>

#include "mixcheck/core/report.h"
#include "mixcheck/core/run.h"
#include "mixcheck/core/screen.h"
#include "mixcheck/host/host.h"

static host_check *current;
static jmp_buf host_exit;

static void keep_out(const char *text, size_t length)
{
    current->out.append(text, length);
}

static void keep_err(const char *text, size_t length)
{
    current->err.append(text, length);
}

static void end_run(int status)
{
    longjmp(host_exit, status + 1);
}

// setjmp in a frame of its own, which holds nothing the jump back could
// leave stale.
static int run(int argc, char **argv)
{
    int ended = setjmp(host_exit);
    if (ended)
        return ended - 1;
    return mixcheck_main(argc, argv);
}

void check_in_process(int argc, char **argv, host_check *result, bool as_dos)
{
    result->out.clear();
    result->err.clear();
    current = result;
    set_dos_habits(false);
    write_out = keep_out;
    write_err = keep_err;
    exit_program = end_run;
    set_dos_habits(as_dos);
    result->status = run(argc, argv);
    set_dos_habits(false);
}

std::string with_crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
