// The Linux front end's files (core/system.h): the names as the shell
// handed them over, each file's bytes (FILE "-" is standard input, so
// pipes and FIFOs work), and --fix's mended text (core/mended.cpp) written
// in place through replace_file's safe write.

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/core/report.h"
#include "mixcheck/core/status.h"
#include "mixcheck/host/host.h"

long read_bytes(const char *path, unsigned char *bytes, long room, read_failure *why)
{
    FILE *f = is_stdin(path) ? stdin : fopen(path, "rb");
    size_t got = 0;
    bool failed = !f;
    if (f) {
        got = fread(bytes, 1, (size_t)room, f);
        failed = ferror(f);
        int saved = errno;
        if (!is_stdin(path))
            fclose(f);
        errno = saved;
    }
    if (!failed)
        return (long)got;
    int error = errno;
    why->missing = error == ENOENT || error == ENOTDIR;
    why->text = error_words(error, path);
    return -1;
}

int replace_with_mended(const char *path)
{
    long length;
    const unsigned char *mended = mended_text(&length);
    if (replace_file(path, (const char *)mended, (size_t)length))
        return EXIT_CLEAN;
    char text[256];
    snprintf(text, sizeof text, "cannot write the file, left as it was: %s",
             error_words(errno, path));
    print_file_error(path, text);
    return EXIT_CANT_WRITE;
}
