#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// vsnprintf and snprintf for MIXCHECK: %s %d %ld %u %c %x %%, with the
// flags '-' and '0', a width and a precision (digits or '*'). That covers
// every format the checker's core uses. The result is the length the
// whole text would have, as C99 has it; at most size - 1 bytes are stored,
// then a NUL when size is not 0.

struct sink {
    char *buffer;
    size_t size;
    size_t length;          // every byte asked for, stored or not
};

static void put(sink *s, char c)
{
    if (s->length + 1 < s->size)
        s->buffer[s->length] = c;
    s->length++;
}

static void pad(sink *s, char c, int count)
{
    for (; count > 0; count--)
        put(s, c);
}

// Digits of value in base 10 or 16 before end; returns where they start.
static char *digits_of(unsigned long value, unsigned base, char *end)
{
    do {
        unsigned d = (unsigned)(value % base);
        *--end = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value);
    return end;
}

static int read_number(const char **format, va_list *args)
{
    if (**format == '*') {
        (*format)++;
        return va_arg(*args, int);
    }
    int n = 0;
    while (**format >= '0' && **format <= '9')
        n = n * 10 + *(*format)++ - '0';
    return n;
}

int vsnprintf(char *buffer, size_t size, const char *format, va_list ap)
{
    sink s = { buffer, size, 0 };
    va_list args;
    va_copy(args, ap);
    for (; *format; format++) {
        if (*format != '%') {
            put(&s, *format);
            continue;
        }
        format++;
        bool left = false, zero = false;
        for (;; format++) {
            if (*format == '-')
                left = true;
            else if (*format == '0')
                zero = true;
            else
                break;
        }
        int width = read_number(&format, &args);
        if (width < 0) {
            left = true;
            width = -width;
        }
        int precision = -1;
        if (*format == '.') {
            format++;
            precision = read_number(&format, &args);
        }
        bool is_long = *format == 'l';
        if (is_long)
            format++;
        char conversion = *format;
        char digits[24];         // the most digits a long has, in base 10
        char *end = digits + sizeof digits;
        const char *text = end;
        int length;
        bool negative = false;
        switch (conversion) {
        case 's':
            text = va_arg(args, const char *);
            length = (int)strlen(text);
            if (precision >= 0 && length > precision)
                length = precision;
            break;
        case 'c':
            digits[0] = (char)va_arg(args, int);
            text = digits;
            length = 1;
            break;
        case 'd': {
            long value = is_long ? va_arg(args, long) : va_arg(args, int);
            negative = value < 0;
            text = digits_of(negative ? 0ul - (unsigned long)value : (unsigned long)value, 10,
                             end);
            length = (int)(end - text);
            break;
        }
        case 'u':
        case 'x':
            text = digits_of(is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned), conversion == 'x' ? 16 : 10, end);
            length = (int)(end - text);
            break;
        case '\0':
            format--;       // a lone % at the end: nothing more to print
            continue;
        default:            // %% and anything unknown print the character
            digits[0] = conversion;
            text = digits;
            length = 1;
            break;
        }
        int fill = width - length - negative;
        if (!left && !zero)
            pad(&s, ' ', fill);
        if (negative)
            put(&s, '-');
        if (!left && zero)
            pad(&s, '0', fill);
        for (int i = 0; i < length; i++)
            put(&s, text[i]);
        if (left)
            pad(&s, ' ', fill);
    }
    va_end(args);
    if (size)
        buffer[s.length < size ? s.length : size - 1] = '\0';
    return (int)s.length;
}

int snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}
