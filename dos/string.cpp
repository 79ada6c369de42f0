#include <stddef.h>
#include <stdint.h>

// gcc may call these for struct copies and array set-up even in
// freestanding code. Built with -fno-tree-loop-distribute-patterns so the
// loops are not turned back into calls to themselves, and without link-time
// optimisation so they are still there when code generation calls them.

extern "C" {

void *memcpy(void *dest, const void *src, size_t n)
{
    char *d = (char *)dest;
    const char *s = (const char *)src;
    while (n--)
        *d++ = *s++;
    return dest;
}

void *memmove(void *dest, const void *src, size_t n)
{
    char *d = (char *)dest;
    const char *s = (const char *)src;
    if (d < s) {
        while (n--)
            *d++ = *s++;
    } else {
        while (n--)
            d[n] = s[n];
    }
    return dest;
}

// Four bytes a store (REP STOSL), then the one to three left (REP STOSB):
// the checker clears its records with it, thousands of bytes a file.
void *memset(void *dest, int c, size_t n)
{
    uint32_t word = (uint8_t)c * 0x01010101u;
    void *d = dest;
    size_t count = n / 4;
    asm volatile("rep stosl" : "+D"(d), "+c"(count) : "a"(word) : "memory");
    count = n % 4;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(word) : "memory");
    return dest;
}

int memcmp(const void *a, const void *b, size_t n)
{
    const unsigned char *p = (const unsigned char *)a;
    const unsigned char *q = (const unsigned char *)b;
    for (; n; n--, p++, q++)
        if (*p != *q)
            return *p - *q;
    return 0;
}

}
