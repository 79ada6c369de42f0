// The checker for the browser page: the core's own command line run over
// one file whose bytes the page has put in the input buffer, its lines
// (the JSON of --format json, --fix's lines, --explain's text) into one
// output buffer, and --fix's mended bytes kept instead of written. Each
// call's output stays valid until the next call; the page reads it
// through out_text and out_length.

#include <emscripten/emscripten.h>
#include <stdlib.h>
#include <string.h>

#include "mixcheck/core/card_check.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/command.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/run.h"
#include "mixcheck/core/status.h"
#include "mixcheck/core/system.h"

// A check of a 16 KB file on every route with --verbose and --levels
// writes some 300 KB of JSON: room for more than twice that.
const long OUT_SIZE = 1 << 20;
static char out_buf[OUT_SIZE];
static long out_used;
static bool out_full;

// The file's bytes as the page gives them: one byte more than the core
// takes, as a front end reads them, so that a larger file is told as such.
static unsigned char input[FILE_BYTES_SIZE];
static long input_used;

static bool fix_written;

// The page's one file is read from the input; its name is the command's
// (mixcheck/host/names.cpp).
long read_bytes(const char *, unsigned char *bytes, long room, read_failure *)
{
    long n = input_used < room ? input_used : room;
    memcpy(bytes, input, (size_t)n);
    return n;
}

// The page takes the mended text into its editor instead.
int replace_with_mended(const char *)
{
    fix_written = true;
    return EXIT_CLEAN;
}

// The page has no card: --card is never on its command lines.
bool card_ports_open(void)
{
    return false;
}

void card_ports_close(void) {}

uint8_t card_port_read(uint16_t)
{
    return 0xFF;
}

void card_port_write(uint16_t, uint8_t) {}

void card_busy_delay(int16_t) {}

static void to_out(const char *text, size_t length)
{
    if (out_used + (long)length > OUT_SIZE) {
        out_full = true;
        return;
    }
    memcpy(out_buf + out_used, text, length);
    out_used += (long)length;
}

// A fault of the core's own aborts the call, which the page reports.
static void end_call(int)
{
    abort();
}

static int run(int argc, const char **argv)
{
    write_out = to_out;
    write_err = to_out;
    exit_program = end_call;
    out_used = 0;
    out_full = false;
    return mixcheck_main(argc, (char **)argv);
}

extern "C" {

EMSCRIPTEN_KEEPALIVE unsigned char *input_buffer(void)
{
    return input;
}

EMSCRIPTEN_KEEPALIVE long input_size(void)
{
    return (long)sizeof input;
}

EMSCRIPTEN_KEEPALIVE const char *out_text(void)
{
    return out_buf;
}

// The bytes of the last call's output; -1 when it did not fit.
EMSCRIPTEN_KEEPALIVE long out_length(void)
{
    return out_full ? -1 : out_used;
}

// mixcheck --format json --verbose --levels --route ROUTE NAME, on the
// file of size bytes in the input buffer (a size beyond MAX_FILE_SIZE is
// told as too large); the exit status.
EMSCRIPTEN_KEEPALIVE int check_bytes(long size, const char *route, const char *name)
{
    input_used = size;
    const char *argv[] = { "mixcheck", "--format=json", "--verbose", "--levels", "--route",
                           route, "--", name };
    return run(8, argv);
}

// Every route the core has, on no bytes: its JSON names them with their
// titles, for the page's choice of route.
EMSCRIPTEN_KEEPALIVE int check_all_routes(void)
{
    write_out = to_out;
    write_err = to_out;
    exit_program = end_call;
    out_used = 0;
    out_full = false;
    const char *argv[] = { "mixcheck", "--format=json", "--", "SETUP.MIX" };
    command c;
    parse_command(4, (char **)argv, &c);
    for (int route = 0; route < ROUTE_COUNT; route++)
        c.opt.routes[route] = true;
    static const unsigned char none[1] = { 0 };
    int status = check_file(&c.opt, "SETUP.MIX", none, 0, false);
    return end_report(&c.opt, status);
}

// mixcheck --fix NAME on the input buffer's size bytes: its lines in the
// output, its status returned; fixed_bytes and fixed_size then give the
// mended bytes when it changed anything (fixed_size -1 when it did not).
EMSCRIPTEN_KEEPALIVE int fix_bytes(long size, const char *name)
{
    input_used = size;
    fix_written = false;
    const char *argv[] = { "mixcheck", "--fix", "--", name };
    return run(4, argv);
}

EMSCRIPTEN_KEEPALIVE const char *fixed_bytes(void)
{
    long length;
    return (const char *)mended_text(&length);
}

EMSCRIPTEN_KEEPALIVE long fixed_size(void)
{
    long length;
    mended_text(&length);
    return fix_written ? length : -1;
}

// mixcheck --explain CODE: its text in the output; the status (64 for a
// word that is no code, with the message).
EMSCRIPTEN_KEEPALIVE int explain_code(const char *code)
{
    const char *argv[] = { "mixcheck", "--explain", code };
    return run(3, argv);
}

}
