#include <stdio.h>
#include <stdlib.h>

#include "dos.h"

void exit(int status)
{
    fflush(stdout);
    dos_exit((uint8_t)status);
}
