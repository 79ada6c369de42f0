#ifndef MIXCHECK_CORE_FIX_H
#define MIXCHECK_CORE_FIX_H

// --fix's planner: the mended text of a mix file, made from the tokens the
// program's own reader finds in it, with the changes that need no guess;
// or the reasons it cannot be mended. Writing the file is the front end's.

#include "mixcheck/core/report.h"

// Takes the mended text, piece by piece.
typedef void (*emit_fn)(void *context, const char *text, long length);

struct fix_result {
    bool mended;                // false: the file needs a guess; nothing was emitted
    int fixes;                  // the fixed: lines, 0 when nothing needed a change
};

// Plans the fix of the file in s. Its error: and fixed: lines are kept in
// the reporter's records until they are rendered (the fixed: lines only
// once the file is written) or discarded. name_rule: whether the name
// MIXLOAD would open for the file is checked.
fix_result plan_fix(reporter *rep, source *s, bool name_rule, emit_fn emit, void *context);

// What a front end gives the run of one --fix: where the mended text is
// kept, how it takes the file's place, and where it is read back.
struct fix_front {
    void (*start)(void);                // the kept text emptied
    emit_fn keep;                       // given MAX_FILE_SIZE bytes at most
    // The kept text in the file's place, a failure told: EXIT_CLEAN, or the
    // status to end with (the file then as it was, or as the message says).
    int (*write)(const char *path);
    const unsigned char *(*mended)(long *length);
};

// --fix on one file's bytes: planned and told, written by the front end
// when it changes anything, then the register-port route on the mended
// text, whose warning and error lines are printed; the status. A mended
// text larger than MAX_FILE_SIZE is told and not written (EXIT_TOO_LARGE).
int fix_one(const options *opt, const char *path, const unsigned char *bytes, long size,
            const fix_front *front);

#endif
