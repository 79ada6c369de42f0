#ifndef MIXCHECK_HOST_HOST_H
#define MIXCHECK_HOST_HOST_H

// The checker's front end on Linux: main, the files the core's run reads
// and writes (files.cpp, core/system.h), and --fix's safe write.

#include <stddef.h>

// safe_write.cpp: refuses a file the user may not write (errno EACCES, or
// EROFS on a read-only file system);
// else writes the text to a new file in the folder of the file path names
// (through any symbolic link), with its permissions, and renames it over
// that file. On failure the file stays as it was, the temporary file is
// removed, and errno tells why.
bool replace_file(const char *path, const char *text, size_t length);

// error_words.cpp: errno's text for a failure with path, in DOS's words
// when MIXCHECK.EXE's ways are on.
const char *error_words(int error, const char *path);

#endif
