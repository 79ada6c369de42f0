// What --explain prints for each code: what MIXLOAD does, and a short
// before and after. Lines stay within 79 columns, for an 80-column screen.

#include "mixcheck/core/codes.h"
#include "mixer/mixer.h"

const char *const EXPLANATIONS[CODE_COUNT] = {
    // MX101
    "The first word of a mix file must be \"stereo\", in any letter case. With\n"
    "any other word, a card with the register-port chip gets nothing written:\n"
    "MIXLOAD reads the header, stops and exits with status 0. A card without\n"
    "the chip gets no reset and no channel level; the two entries after the\n"
    "header are sent as its left and right master levels.\n"
    "\n"
    "  before:  sterio on\n"
    "  after:   stereo on\n",
    // MX102
    "The second word says stereo (\"on\") or mono (\"off\"). Any other word runs\n"
    "the mono walk on the register-port chip, as \"off\" does, and on a card\n"
    "without the chip sets mono output without the reset pulse: the reset line\n"
    "is only lowered.\n"
    "\n"
    "  before:  stereo of\n"
    "  after:   stereo off\n",
    // MX103
    "Channel levels run 0 to @CHANNEL_MAX@, master levels 0 to @MASTER_MAX@. A value outside\n"
    "its range is sent as 0 or as the top of the range, with no message. The\n"
    "register-port chip then scales it to a level of 0 to 7.\n"
    "\n"
    "  before:  FML 30\n"
    "  after:   FML 24\n",
    // MX104
    "When the word after a name is not a number, MIXLOAD keeps the value it\n"
    "held and uses it for this entry: the last number read, or on the\n"
    "register-port chip what the entry before left (its level times 16). The\n"
    "word is then read as the next entry's name, so every entry after it\n"
    "arrives one place later. Only the first shifted entry is reported.\n"
    "\n"
    "  before:  FMR loud\n"
    "  after:   FMR 18\n",
    // MX105
    "The register-port chip's walk checks each name in the order of the\n"
    "@ENTRIES@-entry layout:\n"
    "  @LAYOUT@\n"
    "(the mono walk checks only the left channels and MASTERL). At the first\n"
    "other name MIXLOAD prints \"syntax error\" and exits with status 2; the\n"
    "levels already written stay written.\n"
    "\n"
    "  before:  FLM 18\n"
    "  after:   FML 18\n",
    // MX106
    "A card without the chip takes @POSITIONS@ channel entries, then @MASTERS@ master entries,\n"
    "by their place alone and never looks at the names. A word that names no\n"
    "entry is sent and echoed like any other; on a card with the chip the same\n"
    "entry stops the walk (MX105).\n"
    "\n"
    "  before:  FLM 18\n"
    "  after:   FML 18\n",
    // MX107
    "A card without the chip takes the @POSITIONS@ entries after the header as channel\n"
    "levels 1 to @POSITIONS@ and the next two as its left and right master, whatever\n"
    "their names. An entry out of its place sets the level of the place, not\n"
    "the one its name says.\n"
    "\n"
    "  before:  FMR 18\n"
    "           FML 20\n"
    "  after:   FML 20\n"
    "           FMR 18\n",
    // MX108
    "A read at the end of the file finds nothing, and MIXLOAD goes on with the\n"
    "name and value it held from the last entry read: a card without the chip\n"
    "gets that level again and MIXLOAD echoes it; the register-port chip\n"
    "compares the old name with the one it expects, and stops.\n"
    "\n"
    "  before:  MASTERL 200         (and the file ends)\n"
    "  after:   MASTERL 200\n"
    "           MASTERR 200\n",
    // MX109
    "Before its two master entries, the route for a card without the chip asks\n"
    "whether the file has ended. When the value read for channel @POSITIONS@ is the\n"
    "file's last byte (no line end after it), or the reads already met the end,\n"
    "the answer is yes and no master level is sent.\n"
    "\n"
    "  before:  CH12 24             (the last byte of the file)\n"
    "  after:   CH12 24\n"
    "           MASTERL 200\n"
    "           MASTERR 200\n",
    // MX110
    "On a card without the chip a master value below 0 or above @MASTER_MAX@ is not\n"
    "clamped: MIXLOAD prints \"" DSP_INVALID_MASTER_MESSAGE "\" and sends nothing\n"
    "for it. The other master is still sent.\n"
    "\n"
    "  before:  MASTERR 300\n"
    "  after:   MASTERR 255\n",
    // MX111
    "COPY CON and old DOS editors end a file with Ctrl-Z (byte 0x1A). MIXLOAD\n"
    "reads it as a word like any other: a card without the chip gets an entry\n"
    "for it, echoed with the value held; the register-port chip stops on it\n"
    "where it checks a name. mixcheck --fix drops a final one.\n"
    "\n"
    "  before:  MASTERR 200^Z\n"
    "  after:   MASTERR 200\n",
    // MX112
    "MIXLOAD keeps the first @KEPT@ characters of a word and reads past the rest. A\n"
    "name that differs only after its @KEPT@th character is taken as the same.\n"
    "\n"
    "  before:  MASTERLEFT 200      (kept as MASTERLEF)\n"
    "  after:   MASTERL 200\n",
    // MX113
    "MIXLOAD adds \".mix\" to its argument unless the name ends in .MIX (in any\n"
    "letter case) or holds \".mix\" in small letters. So MIXLOAD SOUND.CFG opens\n"
    "SOUND.CFG.mix, not SOUND.CFG: it prints \"fopen failed.\" and \"cannot open\n"
    "SOUND.CFG.mix\", and sets nothing; mixcheck SOUND.CFG checks SOUND.CFG.mix.\n"
    "Give the file an 8.3 name that ends in .MIX.\n"
    "\n"
    "  before:  MIXLOAD SOUND.CFG\n"
    "  after:   REN SOUND.CFG SOUND.MIX\n"
    "           MIXLOAD SOUND.MIX\n",
    // MX114
    "MIXLOAD keeps the low 16 bits of a number, as a signed value: 65536 is read\n"
    "as 0, 65554 as 18 and 40000 as -25536, which is then clamped to 0. The\n"
    "level the card gets is not the one the file says.\n"
    "\n"
    "  before:  FML 65554\n"
    "  after:   FML 18\n",
    // MX115
    "Each route reads a fixed number of entries: the register-port chip's\n"
    "stereo walk @ENTRIES@ (its mono walk stops at MASTERL, before MASTERR), a card\n"
    "without the chip @DSP_ENTRIES@. What comes after is never read: a 14th line, a\n"
    "comment at the end, a unit glued to a number (200dB reads as 200, then the\n"
    "word dB).\n"
    "\n"
    "  before:  MASTERR 200 ; my levels\n"
    "  after:   MASTERR 200\n",
    // MX116
    "With \"stereo off\", the register-port chip's walk writes only the left\n"
    "entry of each pair and MASTERL, for both sides. It reads each right entry\n"
    "(and SPK) past without comparing its name, and never reads MASTERR. A\n"
    "right entry that asks for another level than its left one, or bears\n"
    "another name, is not what the card gets.\n"
    "\n"
    "  before:  FML 20\n"
    "           FMR 5\n"
    "  after:   FML 20\n"
    "           FMR 20\n",
    // MX117
    "Some editors open a text file with a UTF-8 byte-order mark, the bytes\n"
    "EF BB BF. MIXLOAD reads them as the start of the first word, which is then\n"
    "not \"stereo\", so the file sets nothing on a card with the chip. Save the\n"
    "file as plain text (ASCII); mixcheck --fix drops the mark.\n"
    "\n"
    "  before:  <EF BB BF>stereo on\n"
    "  after:   stereo on\n",
    // MX118
    "A file saved as UTF-16 (\"Unicode\" in some editors) holds a 0 byte after\n"
    "every letter. MIXLOAD reads bytes, so no word is what it looks like and\n"
    "the file sets nothing it says. Save it as plain text (ASCII).\n"
    "\n"
    "  before:  <FF FE>s<00>t<00>e<00>...\n"
    "  after:   stereo on\n",
    // MX119
    "Mix files have no comments. MIXLOAD reads a comment's words as entries\n"
    "like any others: on the chip a comment line stops the walk, and on a card\n"
    "without it a comment line at the top sets both masters to 0. mixcheck\n"
    "--fix drops comments, from a word that begins with ';' or '#' to the end\n"
    "of its line.\n"
    "\n"
    "  before:  ; my levels\n"
    "           stereo on\n"
    "  after:   stereo on\n",
    // MX120
    "A card with the register-port chip reads the @ENTRIES@ entries by name; a card\n"
    "without it reads them by place: @POSITIONS@ channel entries, then @MASTERS@ masters. So\n"
    "MASTERL becomes its channel @POSITIONS@ (clamped to @CHANNEL_MAX@), MASTERR its left master,\n"
    "and the right master read meets the end of the file and gets MASTERR's\n"
    "value again. One file cannot suit both kinds of card: under --route both\n"
    "this is a remark, which leaves the status alone; with --route dsp it is a\n"
    "warning. For a card without the chip alone:\n"
    "\n"
    "  before:  CDROMR 16\n"
    "           MASTERL 200\n"
    "  after:   CDROMR 16\n"
    "           CH12 24\n"
    "           MASTERL 200\n",
    // MX121
    "A name alone on its line has no value. MIXLOAD keeps the value it held\n"
    "for it: on the chip the level the entry before left (times 16), on a card\n"
    "without the chip the last number read. The next line's name is read as\n"
    "the next entry, as it should be: nothing shifts.\n"
    "\n"
    "  before:  FMR\n"
    "  after:   FMR 18\n",
    // MX122
    "MIXLOAD ends a number at its last digit, and the next word may begin\n"
    "right there: \"FML 18FMR 18\" is read as two entries. The card gets them,\n"
    "but the file does not say what a reader sees in it. Put a blank or a line\n"
    "end between the number and the name.\n"
    "\n"
    "  before:  FML 18FMR 18\n"
    "  after:   FML 18\n"
    "           FMR 18\n",
    // MX123
    "A NUL byte (0) is part of a word like any other byte, but MIXLOAD compares\n"
    "and echoes a word only up to it: \"MICR<NUL>X\" passes as MICR. An editor\n"
    "that shows no such byte hides what the file holds. Delete it.\n"
    "\n"
    "  before:  MICR<00> 0\n"
    "  after:   MICR 0\n",
};
