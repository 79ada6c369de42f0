// --fix's mended text in an array (system.h), for the front ends with the
// room for it near; DOS keeps it in its far area instead (dos/safe_write.cpp).

#include <string.h>

#include "mixcheck/core/report.h"
#include "mixcheck/core/system.h"

static char fixed_text[MAX_FILE_SIZE];
static long fixed_length;

void start_mended(void)
{
    fixed_length = 0;
}

void keep_mended(const char *text, long length)
{
    if (fixed_length + length > (long)sizeof fixed_text)
        internal_error("the mended text is too long");
    memcpy(fixed_text + fixed_length, text, (size_t)length);
    fixed_length += length;
}

const unsigned char *mended_text(long *length)
{
    *length = fixed_length;
    return (const unsigned char *)fixed_text;
}
