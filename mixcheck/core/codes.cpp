// The table of the checker's diagnostics, made from codes.def; and the
// marks their texts use.

#include "mixcheck/core/codes.h"
#include "mixcheck/core/far_text.h"
#include "mixcheck/core/record.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixfile/mixfile.h"

// The explanations are far texts (far_text.h): MIXCHECK.EXE keeps them out
// of its data segment.
#define CODE(id, level, message, explanation) static const char EXPLAIN_##id[] FAR_TEXT = explanation;
#include "mixcheck/core/codes.def"
#undef CODE

const code_info CODES[CODE_COUNT] = {
#define CODE(id, level, message, explanation) { #id, level, message, EXPLAIN_##id },
#include "mixcheck/core/codes.def"
#undef CODE
};

const mark MARKS[] = {
    { "ENTRIES", CHANNEL_COUNT, false },
    { "POSITIONS", CHANNEL_POSITIONS, false },
    { "MASTERS", MASTER_ENTRIES, false },
    { "DSP_ENTRIES", CHANNEL_POSITIONS + MASTER_ENTRIES, false },
    { "CHANNEL_MAX", MAX_CHANNEL_VALUE, false },
    { "MASTER_MAX", MAX_MASTER_VALUE, false },
    { "KEPT", TOKEN_SIZE - 1, false },
    { "FILE_MAX", MAX_FILE_SIZE, false },
    { "LAYOUT", 0, true },
};
const int MARK_COUNT = sizeof MARKS / sizeof MARKS[0];

const char *severity_name(severity level)
{
    return level == ERROR ? "error" : level == WARNING ? "warning" : "remark";
}

static char upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

code_id find_code(const char *text)
{
    for (int i = 0; i < CODE_COUNT; i++) {
        const char *a = text, *b = CODES[i].code;
        while (*a && upper(*a) == *b) {
            a++;
            b++;
        }
        if (!*a && !*b)
            return (code_id)i;
    }
    return CODE_COUNT;
}
