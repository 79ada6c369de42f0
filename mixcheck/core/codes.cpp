// The table of the checker's diagnostics: code, severity and the one-line
// message; and the marks their texts use.

#include "mixcheck/core/codes.h"
#include "mixcheck/core/record.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

const code_info CODES[CODE_COUNT] = {
    { "MX101", WARNING, "first header word is not \"stereo\"" },
    { "MX102", WARNING, "second header word is neither \"on\" nor \"off\"" },
    { "MX103", WARNING, "value outside its range, sent clamped" },
    { "MX104", WARNING, "not a number; the value held is kept" },
    { "MX105", ERROR, "not the name expected here; the route stops" },
    { "MX106", WARNING, "not a channel name; taken by its place" },
    { "MX107", WARNING, "entry taken by its place, not its name" },
    { "MX108", WARNING, "the file ends before the route's last read" },
    { "MX109", WARNING, "master section skipped at the end of the file" },
    { "MX110", WARNING, "master value outside 0..@MASTER_MAX@; not sent" },
    { "MX111", WARNING, "Ctrl-Z end mark read as an entry name" },
    { "MX112", WARNING, "word longer than @KEPT@ characters, cut to @KEPT@" },
    { "MX113", WARNING, "MIXLOAD opens another file for this name" },
    { "MX114", WARNING, "number beyond 16 bits, read wrapped" },
    { "MX115", WARNING, "never read: the route ends before it" },
    { "MX116", WARNING, "right entry read past unchecked by the mono walk" },
    { "MX117", WARNING, "UTF-8 byte-order mark before the header" },
    { "MX118", WARNING, "UTF-16 text, not plain ASCII" },
    { "MX119", WARNING, "a comment: mix files have none" },
    { "MX120", REMARK, "the @ENTRIES@-entry layout, taken by place on a card without the chip" },
    { "MX121", WARNING, "no value after the name on its line" },
    { "MX122", WARNING, "name glued to the number before it" },
    { "MX123", WARNING, "NUL byte inside a word; the word ends there" },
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
