#include <stdio.h>
#include <sys/stat.h>

#include "app/app.h"

// glibc opens a folder for reading, and only its first read fails; DOS
// refuses to open one. A folder is refused here too, so that the host
// build says "fopen failed." where MIXLOAD.COM does, and touches no port.
FILE *open_mix_file(const char *name)
{
    FILE *stream = fopen(name, "rb");
    struct stat st;
    if (stream && (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}
