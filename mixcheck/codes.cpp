// The table of mixcheck's diagnostics: code, severity, the one-line message
// and the explanation that --explain prints. The counts, ranges and the
// layout in the texts are @NAME@ marks, filled from mixer.h and mixfile.h
// when printed (report.cpp).

#include <strings.h>

#include "mixcheck/codes.h"
#include "mixer/mixer.h"

const code_info CODES[CODE_COUNT] = {
    { "MX101", WARNING, "first header word is not \"stereo\"",
      "The first word of a mix file must be \"stereo\" (in any letter case).\n"
      "With any other word, a card with the register-port chip gets nothing\n"
      "written: MIXLOAD reads the header and stops, and exits with status 0.\n"
      "A DSP card gets no reset and no channel level; the two entries after\n"
      "the header are sent as its left and right master levels.\n" },
    { "MX102", WARNING, "second header word is neither \"on\" nor \"off\"",
      "The second word says stereo (\"on\") or mono (\"off\"). Any other word\n"
      "runs the mono walk on the register-port chip, as \"off\" does, and on a\n"
      "DSP card sets mono output without the reset pulse: the reset line is\n"
      "only lowered.\n" },
    { "MX103", WARNING, "value outside its range, sent clamped",
      "Channel levels run 0 to @CHANNEL_MAX@, master levels 0 to @MASTER_MAX@\n"
      "(the register-port chip scales both to 0..7). A value outside is sent\n"
      "as 0 or as the top of its range. A number beyond 16 bits wraps first:\n"
      "65560 is read as 24.\n" },
    { "MX104", WARNING, "not a number; the value held is sent",
      "When the word after a name is not a number, MIXLOAD keeps the value it\n"
      "held and sends that level for this entry: the last number read, or on\n"
      "the register-port chip what the previous entry left (its level times\n"
      "16). The word is then read as the next entry's name, so every entry\n"
      "after it arrives one place later.\n" },
    { "MX105", ERROR, "not the name expected here; the route stops",
      "The register-port chip's walk checks each name in the order of the\n"
      "@ENTRIES@-entry layout:\n"
      "  @LAYOUT@\n"
      "(the mono walk checks only the left channels and MASTERL). At the first other name MIXLOAD prints its syntax error\n"
      "and exits with status 2; the levels already written stay written.\n" },
    { "MX106", WARNING, "not a channel name; taken by its place",
      "A DSP card takes @POSITIONS@ channel entries and then @MASTERS@ master entries by their\n"
      "place alone and never looks at the names. A word that is no channel\n"
      "name is sent and echoed like any other; on a card with the\n"
      "register-port chip the same entry stops the walk (MX105).\n" },
    { "MX107", WARNING, "entry taken by its place, not its name",
      "A DSP card takes the @POSITIONS@ entries after the header as channel levels\n"
      "1 to @POSITIONS@ and the next two as the left and the right master, whatever their\n"
      "names. In the usual @ENTRIES@-entry layout MASTERL lands on channel\n"
      "@POSITIONS@ (its value clamped to @CHANNEL_MAX@) and MASTERR becomes the left master. The level\n"
      "goes where the place says, not where the name says.\n" },
    { "MX108", WARNING, "the file ends before the route's last read",
      "A read at the end of the file finds nothing, and MIXLOAD goes on with\n"
      "the name and value it held from the last entry read: a DSP card gets\n"
      "that level again and echoes it; the register-port chip compares the\n"
      "old name with the one it expects. A DSP card reads @DSP_ENTRIES@ entries\n"
      "after the header, one more than the @ENTRIES@-entry layout holds.\n" },
    { "MX109", WARNING, "master section skipped at the end of the file",
      "Before its two master entries a DSP card's route asks whether the file\n"
      "has ended. When the value read for channel @POSITIONS@ is the file's last\n"
      "byte (no line end after it), or the reads already met the end, the\n"
      "answer is yes and no master level is sent. A line end after that\n"
      "value avoids it; the @ENTRIES@-entry layout sends its masters either way.\n" },
    { "MX110", WARNING, "master value outside 0..@MASTER_MAX@; not sent",
      "On a DSP card a master value below 0 or above @MASTER_MAX@ is not\n"
      "clamped: the route prints \"" DSP_INVALID_MASTER_MESSAGE "\" and\n"
      "sends nothing for it. The other master is still sent.\n" },
    { "MX111", WARNING, "Ctrl-Z end mark read as an entry name",
      "COPY CON and old DOS editors end a file with Ctrl-Z (byte 0x1A). MIXLOAD\n"
      "reads it as a word like any other: a DSP card sends an entry for it\n"
      "and echoes the byte with the value it held; the register-port chip\n"
      "stops on it where it checks a name. mixcheck --fix drops a final one.\n" },
    { "MX112", WARNING, "word longer than @KEPT@ characters, cut to @KEPT@",
      "MIXLOAD keeps the first @KEPT@ characters of a word and reads past the\n"
      "rest. A name that differs only after its @KEPT@th character is taken as\n"
      "the same.\n" },
};

code_id find_code(const char *text)
{
    for (int i = 0; i < CODE_COUNT; i++)
        if (strcasecmp(text, CODES[i].code) == 0)
            return (code_id)i;
    return CODE_COUNT;
}
