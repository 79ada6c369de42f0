#include <stdio.h>

#include "mixfile/mixfile.h"
#include "mixfile/observe.h"

FILE *mix_stream;

#ifdef MIXFILE_OBSERVE
const read_observer *mixfile_observer;
#endif

// A store or value that a failed read does not reach keeps what it held:
// the routes go on with it, so every reader below leaves it untouched then.

static bool is_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static int skip_space(void)
{
    int c;
    do
        c = getc(mix_stream);
    while (is_space(c));
    if (c != EOF)
        OBSERVE(token_start);
    return c;
}

// The byte that ends a token is left for the next read. At the end of the
// file there is nothing to give back, and getc has set the indicator.
static void give_back(int c)
{
    if (c != EOF)
        ungetc(c, mix_stream);
}

static bool read_word(char *store)
{
    int c = skip_space();
    if (c == EOF) {
        OBSERVE(word, nullptr, 0);
        return false;
    }
    int length = 0, read = 0;
    do {
        if (length < TOKEN_SIZE - 1)
            store[length++] = (char)c;
        read++;
        c = getc(mix_stream);
    } while (c != EOF && !is_space(c));
    give_back(c);
    store[length] = '\0';
    OBSERVE(word, store, read);
    (void)read;
    return true;
}

// Decimal digits after an optional sign, wrapping to 16 bits. No digit means
// no value, and the sign, if any, is lost.
static bool read_number(int16_t *value)
{
    int c = skip_space();
    bool negative = c == '-';
    if (c == '-' || c == '+')
        c = getc(mix_stream);
    uint32_t number = 0;
    bool any_digit = false;
    while (c >= '0' && c <= '9') {
        number = number * 10 + (uint32_t)(c - '0');
        any_digit = true;
        c = getc(mix_stream);
    }
    give_back(c);
    if (!any_digit) {
        OBSERVE(number, false, 0);
        return false;
    }
    uint16_t low = (uint16_t)number;
    if (negative)
        low = (uint16_t)-low;
    *value = (int16_t)low;
    OBSERVE(number, true, *value);
    return true;
}

void read_header(char *first, char *second)
{
    OBSERVE(read_begin, READ_HEADER, nullptr);
    if (read_word(first))
        read_word(second);
    OBSERVE(read_end, READ_HEADER, first, second, nullptr);
}

void read_entry(char *name, int16_t *value)
{
    OBSERVE(read_begin, READ_ENTRY, value);
    if (read_word(name))
        read_number(value);
    OBSERVE(read_end, READ_ENTRY, name, nullptr, value);
}

static char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

static bool names_equal(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b))
            return false;
    return *a == *b;
}

bool names_match(const char *a, const char *b)
{
    bool matched = names_equal(a, b);
    OBSERVE(compare, a, b, matched);
    return matched;
}
