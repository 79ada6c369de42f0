#ifndef MIXCHECK_CODES_H
#define MIXCHECK_CODES_H

// The diagnostics mixcheck gives, each with a stable code. The one table
// of them is in codes.cpp.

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
    CODE_COUNT
};

enum severity { WARNING, ERROR };

struct code_info {
    const char *code;
    severity level;
    const char *message;        // the first line's text, after the entry
    const char *explanation;    // --explain; lines end in \n
};

extern const code_info CODES[CODE_COUNT];

// The code named by text ("MX103", in any letter case), or CODE_COUNT.
code_id find_code(const char *text);

#endif
