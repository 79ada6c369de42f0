#ifndef MIXCHECK_CORE_CODES_H
#define MIXCHECK_CORE_CODES_H

// The diagnostics the checker gives, each with a stable code: one row each
// in codes.def, from which the enum and the table come.

enum severity { REMARK, WARNING, ERROR };

enum code_id {
#define CODE(id, level, message, explanation) id,
#include "mixcheck/core/codes.def"
#undef CODE
    CODE_COUNT
};

struct code_info {
    const char *code;           // "MX101"
    severity level;
    const char *message;        // the first line's text, after the entry
    const char *explanation;    // --explain's text, a far text (far_text.h); lines end in \n
};

extern const code_info CODES[CODE_COUNT];

// The numbers the texts name, as @NAME@ marks, filled in when printed.
struct mark {
    const char *name;
    long value;
    bool layout;                // the names of the entry layout instead
};
extern const mark MARKS[];
extern const int MARK_COUNT;

const char *severity_name(severity level);

// The code named by text ("MX103", in any letter case), or CODE_COUNT.
code_id find_code(const char *text);

#endif
