#include <stdarg.h>
#include <stdio.h>

#include "dos.h"
#include "stream.h"

const uint16_t STDOUT_HANDLE = 1;

// Output is held until the buffer fills, fflush, or exit.
FILE dos_stdout = { STDOUT_HANDLE, 0, 0, STREAM_OPEN, {} };

int fflush(FILE *stream)
{
    (void)stream;           // stdout is the only stream that is written
    uint16_t count = dos_stdout.pos;
    dos_stdout.pos = 0;
    if (count && !dos_write(STDOUT_HANDLE, dos_stdout.buffer, count))
        return EOF;
    return 0;
}

static void put(char c)
{
    if (dos_stdout.pos == STREAM_BUFFER_SIZE)
        fflush(stdout);
    dos_stdout.buffer[dos_stdout.pos++] = (unsigned char)c;
}

// Text mode, as DOS C runtimes have it: "\n" goes out as CR LF.
static int put_text(const char *text)
{
    int length = 0;
    for (; *text; text++, length++) {
        if (*text == '\n') {
            put('\r');
            length++;
        }
        put(*text);
    }
    return length;
}

static int put_decimal(int value)
{
    char digits[12];
    char *p = digits + sizeof digits - 1;
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    *p = '\0';
    do {
        *--p = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    return put_text(p);
}

// Knows %s, %d and %%. Anything else after a % is printed as it stands.
int printf(const char *format, ...)
{
    va_list ap;
    int length = 0;
    char one[2] = "";
    va_start(ap, format);
    for (; *format; format++) {
        if (*format == '%' && format[1] == 's') {
            format++;
            length += put_text(va_arg(ap, const char *));
        } else if (*format == '%' && format[1] == 'd') {
            format++;
            length += put_decimal(va_arg(ap, int));
        } else {
            if (*format == '%' && format[1] == '%')
                format++;
            one[0] = *format;
            length += put_text(one);
        }
    }
    va_end(ap);
    return length;
}
