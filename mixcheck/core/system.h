#ifndef MIXCHECK_CORE_SYSTEM_H
#define MIXCHECK_CORE_SYSTEM_H

// What a front end gives the core: where its lines go and how the program
// ends (pointers it sets before the run), and its files: their names,
// their bytes, and --fix's safe write (functions each front end defines,
// host/files.cpp or dos/files.cpp and dos/safe_write.cpp). Everything
// else of the run over the files is the core's (run.cpp).

#include <stddef.h>

#include "mixcheck/core/record.h"

typedef void (*write_fn)(const char *text, size_t length);
extern write_fn write_out;              // the lines of the run
extern write_fn write_err;              // problems with the command or a file
// Ends the program with a status.
typedef void (*exit_fn)(int status);
extern exit_fn exit_program;

struct command;

// The names of the command's files, after the front end has taken them
// (DOS expands wildcards): EXIT_CLEAN, or the status to end with, told.
int take_names(const command *c);
// What a name of the command is, for the core and the front ends alike
// (run.cpp): "-", standard input; one with '*' or '?', a wildcard.
bool is_stdin(const char *path);
bool has_wildcard(const char *name);
// Room for a name that the front end copies (DOS: a name of the command
// tail, 126 characters at most, with a name found for a wildcard in place
// of its last part).
const int NAME_ROOM = 144;
// The name at *at, *at moved past it; null after the last. It is the
// command's own, or copied into room.
const char *next_name(const command *c, unsigned *at, char room[NAME_ROOM]);

// Why a file was not read: the words of the C library, and whether the
// file (or its folder) is missing.
struct read_failure {
    const char *text;
    bool missing;
};
// The bytes of the file being done, one more than the core takes to tell
// a file too large; the core reads into it. Once --fix has planned a file,
// the front end may use it (DOS brings the mended text here from its far
// area, to write it and have it checked).
const int FILE_BYTES_SIZE = MAX_FILE_SIZE + 1;
extern unsigned char file_bytes[FILE_BYTES_SIZE];

// path's bytes into bytes, room at most ("-": standard input); the count
// read, or -1 with why.
long read_bytes(const char *path, unsigned char *bytes, long room, read_failure *why);

// --fix: the mended text, kept piece by piece (MAX_FILE_SIZE bytes at
// most) from start_mended on, until it is read back or takes the file's
// place; in core/mended.cpp's array but on DOS.
void start_mended(void);
void keep_mended(const char *text, long length);
const unsigned char *mended_text(long *length);
// The mended text in path's place, its old text kept as the front end
// keeps it: EXIT_CLEAN, or the status to end with, its failure told (the
// file then as it was, or as the message says).
int replace_with_mended(const char *path);

#endif
