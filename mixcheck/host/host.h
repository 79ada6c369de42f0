#ifndef MIXCHECK_HOST_HOST_H
#define MIXCHECK_HOST_HOST_H

// The checker's front end on Linux: the files, read once each, and --fix's
// safe write, around the core.

#include <stddef.h>

// The whole command: the core's parse, then each file checked or fixed;
// the exit status. main and the fuzzer set the core's writers first.
int mixcheck_main(int argc, char **argv);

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
