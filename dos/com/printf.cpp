#include <stdarg.h>
#include <stdio.h>

#include "dos/dos.h"
#include "dos/com/stream.h"
#include "dos/text.h"

const uint16_t STDOUT_HANDLE = 1;

// Output is held until the buffer fills, fflush, or exit. Only pos and
// buffer are used; left zero, the stream takes no room in the file.
FILE dos_stdout;

// Characters handed to put_char so far, for printf's result.
static int put_count;

// Only stdout is ever written, so whatever the argument, that is flushed.
int fflush(FILE *stream)
{
    (void)stream;
    uint8_t count = dos_stdout.pos;
    dos_stdout.pos = 0;
    uint16_t written;
    // A short write is a full disk.
    if (count && !(dos_write(STDOUT_HANDLE, dos_stdout.buffer, count, &written) &&
                   written == count))
        return EOF;
    return 0;
}

static void put_byte(char c)
{
    if (dos_stdout.pos == STREAM_BUFFER_SIZE)
        fflush(stdout);
    dos_stdout.buffer[dos_stdout.pos++] = (unsigned char)c;
}

static void put_char(char c)
{
    put_text_char(c, put_byte);
    put_count++;
}

static void put_text(const char *text)
{
    while (*text)
        put_char(*text++);
}

// Writes value in decimal backwards from end, which gets the NUL; returns
// where the text starts. Room for "-2147483648".
const int DECIMAL_SIZE = 12;

static char *decimal(int value, char *end)
{
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    *end = '\0';
    do {
        *--end = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--end = '-';
    return end;
}

// Knows %s, %d and %%. Any other character after a % is printed as it is.
int printf(const char *format, ...)
{
    char digits[DECIMAL_SIZE];
    int start = put_count;
    va_list ap;
    va_start(ap, format);
    for (char c; (c = *format) != '\0'; format++) {
        if (c == '%') {
            c = *++format;
            if (c == '\0')
                break;
            if (c == 's') {
                put_text(va_arg(ap, const char *));
                continue;
            }
            if (c == 'd') {
                put_text(decimal(va_arg(ap, int), digits + DECIMAL_SIZE - 1));
                continue;
            }
        }
        put_char(c);
    }
    va_end(ap);
    return put_count - start;
}
