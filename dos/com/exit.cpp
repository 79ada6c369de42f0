#include <stdio.h>
#include <stdlib.h>

#include "dos/dos.h"

// Not inlined: it is reached from two places.
__attribute__((noinline)) void exit(int status)
{
    fflush(nullptr);        // every output stream, which is stdout
    dos_exit((uint8_t)status);
}
