#ifndef MIXCHECK_CORE_FIX_PLAN_H
#define MIXCHECK_CORE_FIX_PLAN_H

// --fix's planner: the mended text of a mix file, made from the tokens the
// program's own reader finds in it, with the changes that need no guess;
// or the reasons it cannot be mended. Writing the file is the run's
// (run.cpp), through the front end.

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

#endif
