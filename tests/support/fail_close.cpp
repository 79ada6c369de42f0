#include <stdio.h>
#include <stdlib.h>

// Linked into the test build only, through ld's --wrap: with
// MIXLOAD_TEST_FAIL_CLOSE set, every close of a file closes it and then
// reports failure, as a full or vanished disk would.
extern "C" int __real_fclose(FILE *stream);

extern "C" int __wrap_fclose(FILE *stream)
{
    int result = __real_fclose(stream);
    return getenv("MIXLOAD_TEST_FAIL_CLOSE") ? EOF : result;
}
