// The in-process host run: the program's open, the stdio calls, exit and
// the ports of the program, renamed by run_seam.h, land here.

#include "host_run.h"

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/app.h"
#include "mixfile/mixfile.h"
#include "ports/ports.h"
#include "sim/card.h"

int mixload_main(int argc, char **argv);

const char MIX_NAME[] = "f.mix";

// The mix file as a C stream does it: one byte of push-back, the
// end-of-file and error indicators. A failed read sets both and ends the
// input, as in the test build and the DOS runtime.
struct memory_stream {
    const uint8_t *bytes;
    size_t size;
    size_t position;
    int pushed;                 // EOF: none
    bool at_eof;
    bool error;
    bool open;
    size_t fail_at;             // position whose read fails; SIZE_MAX: none
};

static memory_stream stream;
static FILE *const STREAM = (FILE *)&stream;
static host_run *run;
static sim_card card;
static jmp_buf run_end;
static bool fail_close;

bool split_input(const uint8_t *data, size_t size, run_input *input)
{
    if (size == 0)
        return false;
    const card_kind cards[] = { CARD_REGISTER, CARD_DSP, CARD_DSP_SLOW, CARD_NONE };
    input->card = cards[data[0] & 3];
    input->fail_close = data[0] & 4;
    input->fail_read = data[0] >> 3;
    input->file = data + 1;
    input->size = size - 1;
    return true;
}

[[noreturn]] static void end_run(int status)
{
    run->status = status & 0xFF;
    longjmp(run_end, 1);
}

static void check_open(FILE *s)
{
    if (s != STREAM || !stream.open)
        run->used_after_close = true;
}

// The program's open (app/app.h), which the host build has in
// app/open_host.cpp.
FILE *open_mix_file(const char *name)
{
    if (strcmp(name, MIX_NAME) != 0 || run->opened)
        return nullptr;
    run->opened = true;
    stream.open = true;
    return STREAM;
}

int seam_fclose(FILE *s)
{
    check_open(s);
    stream.open = false;
    run->closes++;
    return fail_close ? EOF : 0;
}

int seam_getc(FILE *s)
{
    check_open(s);
    if (stream.pushed != EOF) {
        int c = stream.pushed;
        stream.pushed = EOF;
        return c;
    }
    if (stream.at_eof || stream.error)
        return EOF;
    if (stream.position == stream.fail_at) {
        stream.error = stream.at_eof = true;
        return EOF;
    }
    if (stream.position == stream.size) {
        stream.at_eof = true;
        return EOF;
    }
    return stream.bytes[stream.position++];
}

int seam_ungetc(int c, FILE *s)
{
    check_open(s);
    if (c == EOF || stream.pushed != EOF)
        return EOF;
    stream.pushed = (unsigned char)c;
    stream.at_eof = false;
    return stream.pushed;
}

int seam_feof(FILE *s)
{
    check_open(s);
    return stream.at_eof;
}

int seam_ferror(FILE *s)
{
    check_open(s);
    return stream.error;
}

int seam_printf(const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    run->out.append(text, n < (int)sizeof text ? n : sizeof text - 1);
    return n;
}

void seam_exit(int status)
{
    end_run(status);
}

static port_index index_of(uint16_t port)
{
    switch (port) {
    case 0x22F: return AT_MIXER;
    case 0x226: return AT_DSP_RESET;
    case 0x22C: return AT_DSP_WRITE;
    }
    return AT_OTHER_PORT;
}

static void count_access(void)
{
    if (++run->port_accesses > MAX_PORT_ACCESSES) {
        run->stopped = true;
        end_run(-1);
    }
}

uint8_t port_read(uint16_t port)
{
    count_access();
    uint8_t byte = card_read(&card, port);
    run->reads[index_of(port)]++;
    if (run->keep_events)
        run->events.push_back(port_event(true, port, byte));
    return byte;
}

void port_write(uint16_t port, uint8_t byte)
{
    count_access();
    card_write(&card, port, byte);
    run->writes[index_of(port)]++;
    if (run->keep_events)
        run->events.push_back(port_event(false, port, byte));
}

void busy_delay(int16_t)
{
}

// Where the DOS runtime's Nth read starts: each read before it filled the
// buffer, and a read that gets nothing ends the reading. SIZE_MAX when
// there is no Nth read.
static size_t read_position(int n, size_t size)
{
    if (n <= 0 || (n > 1 && DOS_READ_SIZE * (size_t)(n - 2) >= size))
        return SIZE_MAX;
    size_t at = DOS_READ_SIZE * (size_t)(n - 1);
    return at < size ? at : size;
}

void run_host(const run_input &input, host_run *out)
{
    run = out;
    run->status = -1;
    run->out.clear();
    run->events.clear();
    for (int i = 0; i < PORT_INDEXES; i++)
        run->reads[i] = run->writes[i] = 0;
    run->port_accesses = 0;
    run->opened = false;
    run->closes = 0;
    run->used_after_close = false;
    run->stopped = false;
    stream = memory_stream{ input.file, input.size, 0, EOF, false, false, false, SIZE_MAX };
    stream.fail_at = read_position(input.fail_read, input.size);
    fail_close = input.fail_close;
    card_reset(&card, input.card);
    mix_stream = nullptr;
    static char program[] = "MIXLOAD", arg[] = "f";
    static char *argv[] = { program, arg, nullptr };
    if (setjmp(run_end) == 0)
        end_run(mixload_main(2, argv));
}
