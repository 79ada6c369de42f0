#ifndef MIXCHECK_CORE_STATUS_H
#define MIXCHECK_CORE_STATUS_H

// The checker's exit statuses.

const int EXIT_CLEAN = 0;
const int EXIT_WARNINGS = 1;
const int EXIT_STOPPED = 2;
const int EXIT_USAGE = 64;
const int EXIT_TOO_LARGE = 65;
const int EXIT_NO_INPUT = 66;
const int EXIT_INTERNAL = 70;
const int EXIT_CANT_WRITE = 73;

// --card's verdicts, one each: the chip answers; a DSP not of the SB16
// family; a DSP of the SB16 family (version 4.xx); no card answers.
const int EXIT_CARD_CHIP = 10;
const int EXIT_CARD_DSP = 11;
const int EXIT_CARD_SB16 = 12;
const int EXIT_CARD_NONE = 13;

#endif
