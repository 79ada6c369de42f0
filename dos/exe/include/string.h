#ifndef MIXLOAD_DOS_CHECK_STRING_H
#define MIXLOAD_DOS_CHECK_STRING_H

#include <stddef.h>

// The string and memory calls MIXCHECK uses: dos/string.cpp (the mem
// calls, shared with MIXLOAD) and dos/exe/strings.cpp.

#ifdef __cplusplus
extern "C" {
#endif

void *memcpy(void *dest, const void *src, size_t n);
void *memmove(void *dest, const void *src, size_t n);
void *memset(void *dest, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
size_t strlen(const char *s);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
size_t strcspn(const char *s, const char *reject);

#ifdef __cplusplus
}
#endif

#endif
