#ifndef MIXCHECK_CORE_DOS_ERRORS_H
#define MIXCHECK_CORE_DOS_ERRORS_H

// DOS's words for the errors a read or a write can meet, by DOS's error
// code: MIXCHECK.EXE tells its own failures in them, and the host tells
// the same failures in them with MIXCHECK.EXE's ways on.

#include <stdint.h>

const uint16_t DOS_FILE_NOT_FOUND = 2;
const uint16_t DOS_PATH_NOT_FOUND = 3;
const uint16_t DOS_TOO_MANY_FILES = 4;
const uint16_t DOS_ACCESS_DENIED = 5;
const uint16_t DOS_NO_DISK_SPACE = 39;

const char *dos_error_text(uint16_t code);

#endif
