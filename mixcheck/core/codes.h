#ifndef MIXCHECK_CORE_CODES_H
#define MIXCHECK_CORE_CODES_H

// The diagnostics the checker gives, each with a stable code. The one table
// of them is in codes.cpp, their explanations in explanations.cpp.

enum code_id {
    MX101,  // first header word not "stereo"
    MX102,  // second header word neither "on" nor "off"
    MX103,  // value clamped
    MX104,  // value not a number
    MX105,  // name not the expected one: the route stops
    MX106,  // not a channel name, sent by place
    MX107,  // entry taken by its place, not its name
    MX108,  // the file ends before the route's last read
    MX109,  // master section skipped
    MX110,  // master value out of range, not sent
    MX111,  // Ctrl-Z end mark read as a name
    MX112,  // word cut to 9 characters
    MX113,  // MIXLOAD opens another file for this name
    MX114,  // number beyond 16 bits, read wrapped
    MX115,  // words the route never reads
    MX116,  // mono walk: a right entry read past unchecked
    MX117,  // UTF-8 byte-order mark
    MX118,  // UTF-16 text
    MX119,  // a comment
    MX120,  // the 13-entry layout on a card without the chip
    MX121,  // a name with no value on its line
    MX122,  // a name glued to the number before it
    MX123,  // a NUL byte inside a word
    CODE_COUNT
};

enum severity { REMARK, WARNING, ERROR };

struct code_info {
    const char *code;
    severity level;
    const char *message;        // the first line's text, after the entry
};

extern const code_info CODES[CODE_COUNT];
// --explain's text of each code; lines end in \n.
extern const char *const EXPLANATIONS[CODE_COUNT];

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
