// The checker's core for the browser page: a mix file's bytes in, the
// core's own JSON, --fix's mended bytes or --explain's text out. Each call
// gives its output in one buffer of its own, which stays valid until the
// next call; the page reads it through out_text and out_length.

#include <emscripten/emscripten.h>
#include <stdlib.h>
#include <string.h>

#include "mixcheck/core/check.h"
#include "mixcheck/core/fix.h"
#include "mixcheck/core/options.h"
#include "mixcheck/core/report.h"

// A check of a 16 KB file on every route with --verbose and --levels
// writes some 300 KB of JSON: room for more than twice that.
const long OUT_SIZE = 1 << 20;
static char out_buf[OUT_SIZE];
static long out_used;
static bool out_full;

// The file's bytes, written by the page: one byte more than the core
// takes, as a front end reads them, so that a larger file is told as such.
static unsigned char input[MAX_FILE_SIZE + 1];

static char fixed_text[MAX_FILE_SIZE];
static long fixed_length;
static bool fix_written;

static void to_out(const char *text, size_t length)
{
    if (out_used + (long)length > OUT_SIZE) {
        out_full = true;
        return;
    }
    memcpy(out_buf + out_used, text, length);
    out_used += (long)length;
}

// Nothing of the core's own ends the page: a fault of the core aborts the
// call, which the page reports.
static void end_call(int)
{
    abort();
}

static void start_call(void)
{
    write_out = to_out;
    write_err = to_out;
    exit_program = end_call;
    out_used = 0;
    out_full = false;
}

// The checker's command line, with the file's name and the route as given
// ("both", or one route's name); PARSED or the status it ended with.
static int parse(command *c, const char *route, const char *name, bool json)
{
    static char *argv[8];
    int argc = 0;
    argv[argc++] = (char *)"mixcheck";
    if (json) {
        argv[argc++] = (char *)"--format=json";
        argv[argc++] = (char *)"--verbose";
        argv[argc++] = (char *)"--levels";
        argv[argc++] = (char *)"--route";
        argv[argc++] = (char *)route;
    } else {
        argv[argc++] = (char *)"--fix";
    }
    argv[argc++] = (char *)"--";
    argv[argc++] = (char *)name;
    return parse_command(argc, argv, c);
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
// told as too large), NAME checked by MIXLOAD's name rule; the status.
EMSCRIPTEN_KEEPALIVE int check_bytes(long size, const char *route, const char *name)
{
    start_call();
    command c;
    int status = parse(&c, route, name, true);
    if (status != PARSED)
        return status;
    status = tell_unread(name, nullptr, size, false);
    if (status == EXIT_CLEAN)
        status = check_file(&c.opt, name, input, size, true);
    return end_report(&c.opt, status);
}

// Every route the core has, on no bytes: its JSON names them with their
// titles, for the page's choice of route.
EMSCRIPTEN_KEEPALIVE int check_all_routes(void)
{
    start_call();
    command c;
    parse(&c, "both", "SETUP.MIX", true);
    for (int route = 0; route < ROUTE_COUNT; route++)
        c.opt.routes[route] = true;
    static const unsigned char none[1] = { 0 };
    int status = check_file(&c.opt, "SETUP.MIX", none, 0, false);
    return end_report(&c.opt, status);
}

static void start_text(void)
{
    fixed_length = 0;
    fix_written = false;
}

static void keep(void *, const char *text, long length)
{
    if (fixed_length + length > (long)sizeof fixed_text)
        internal_error("the mended text is too long");
    memcpy(fixed_text + fixed_length, text, (size_t)length);
    fixed_length += length;
}

static int write_text(const char *)
{
    fix_written = true;
    return EXIT_CLEAN;
}

static const unsigned char *mended_text(long *length)
{
    *length = fixed_length;
    return (const unsigned char *)fixed_text;
}

static const fix_front PAGE_FIX = { start_text, keep, write_text, mended_text };

// mixcheck --fix NAME on the input buffer's size bytes: its lines in the
// output, its status returned; fixed_bytes and fixed_size then give the
// mended bytes when it changed anything (fixed_size -1 when it did not).
EMSCRIPTEN_KEEPALIVE int fix_bytes(long size, const char *name)
{
    start_call();
    start_text();
    command c;
    int status = parse(&c, "both", name, false);
    if (status != PARSED)
        return status;
    status = tell_unread(name, nullptr, size, false);
    if (status != EXIT_CLEAN)
        return status;
    return fix_one(&c.opt, name, input, size, &PAGE_FIX);
}

EMSCRIPTEN_KEEPALIVE const char *fixed_bytes(void)
{
    return fixed_text;
}

EMSCRIPTEN_KEEPALIVE long fixed_size(void)
{
    return fix_written ? fixed_length : -1;
}

// mixcheck --explain CODE: its text in the output; the status (64 for a
// word that is no code, with the message).
EMSCRIPTEN_KEEPALIVE int explain_code(const char *code)
{
    start_call();
    static char *argv[3];
    argv[0] = (char *)"mixcheck";
    argv[1] = (char *)"--explain";
    argv[2] = (char *)code;
    command c;
    return parse_command(3, argv, &c);
}

}
