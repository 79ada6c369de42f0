#ifndef MIXCHECK_CORE_CHECK_H
#define MIXCHECK_CORE_CHECK_H

// The checker's core: a mix file's bytes in, its diagnostics, tables and
// summaries out through write_out, and the exit status. No heap, no file
// of its own: the front end reads the file (once) and hands its bytes in.

#include "mixcheck/core/report.h"
#include "mixcheck/core/status.h"

// The worse of two statuses: 73 outranks 66, then 65, 2, 1 and 0.
int worse(int status, int other);

// Checks one file on the routes opt chooses. path names it in the lines;
// name_rule: whether the name MIXLOAD would open for it is checked (not
// for standard input). size is at most MAX_FILE_SIZE.
int check_file(const options *opt, const char *path, const unsigned char *bytes, long size,
               bool name_rule);

// The room for one route run, which the check and --fix's planner take in
// turn: the DOS checker's data segment holds one.
struct route_run;
route_run *route_room(void);

// After a front end has read path, or tried to: read_error is why it could
// not be read (null when it was), size what it read. A read failure or a
// size beyond MAX_FILE_SIZE is told, with "not checked" unless quiet, and
// its status returned; else EXIT_CLEAN.
int tell_unread(const char *path, const char *read_error, long size, bool quiet);

// The first line for a file that the front end read by MIXLOAD's name rule
// (app/mix_name.cpp) in place of the name typed: the name read, opened,
// and the name typed, name. Nothing when quiet.
void tell_mix_name(const char *name, const char *opened, bool quiet);

#endif
