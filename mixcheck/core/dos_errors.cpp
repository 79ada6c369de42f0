// DOS's words for its errors: see dos_errors.h.

#include "mixcheck/core/dos_errors.h"

#include <stdio.h>

// Turns a DOS error code into a short phrase, a constant for the codes listed and "DOS error" with
// the number for others; that second text lasts only until the next unlisted code.
const char *dos_error_text(uint16_t code)
{
    // Room for the longest case, "DOS error 65535": 15 characters and the NUL.
    static char other[24];
    switch (code) {
    case DOS_FILE_NOT_FOUND:
        return "File not found";
    case DOS_PATH_NOT_FOUND:
        return "Path not found";
    case DOS_TOO_MANY_FILES:
        return "Too many open files";
    case DOS_ACCESS_DENIED:
        return "Access denied";
    case 6:
        return "Invalid handle";
    case 19:
        return "Write protect error";
    case 21:
        return "Drive not ready";
    case DOS_NO_DISK_SPACE:
        return "Insufficient disk space";
    case 80:
        return "File exists";
    case 83:
        return "Fail on INT 24";
    }
    snprintf(other, sizeof other, "DOS error %u", code);
    return other;
}
