#include <stdio.h>
#include <stdlib.h>

// Linked into the test build only, through ld's --wrap: with
// MIXLOAD_TEST_FAIL_GETC=N, the Nth getc of the run fails as a read from a
// bad sector would. It then behaves as the DOS runtime does: getc returns
// EOF, both the error and the end-of-file indicators are set, and no later
// getc tries the file again. The indicators are glibc's own flags, so
// ferror and feof report them as for a real failure.
extern "C" int __real_getc(FILE *stream);

static long getc_calls;

static long fail_at(void)
{
    static long n = -1;
    if (n < 0) {
        const char *text = getenv("MIXLOAD_TEST_FAIL_GETC");
        n = text ? atol(text) : 0;
    }
    return n;
}

extern "C" int __wrap_getc(FILE *stream)
{
    getc_calls++;
    if (ferror(stream))
        return EOF;
    if (getc_calls == fail_at()) {
        stream->_flags |= _IO_ERR_SEEN | _IO_EOF_SEEN;
        return EOF;
    }
    return __real_getc(stream);
}
