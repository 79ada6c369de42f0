#ifndef MIXLOAD_SB16_MIXER_H
#define MIXLOAD_SB16_MIXER_H

#include <stdint.h>

#include "mixer/mixer.h"

// The Sound Blaster 16's DSP ports beside the reset (226h) and the
// write port (22Ch), and its mixer: an index port and a data port.
const uint16_t SB16_DSP_READ_PORT = 0x22A;
const uint16_t SB16_DSP_DATA_PORT = 0x22E;
const uint16_t SB16_MIXER_INDEX_PORT = 0x224;
const uint16_t SB16_MIXER_DATA_PORT = 0x225;

const uint8_t SB16_RESET_ANSWER = 0xAA;
const uint8_t SB16_CMD_VERSION = 0xE1;
const uint8_t SB16_DSP_MAJOR = 4;      // the SB16 family's DSP is 4.xx

// A level's field in its register. Every field's top bit is bit 7; the
// bits below the field are written 0.
enum sb16_field { SB16_CHANNEL, SB16_MASTER, SB16_SPEAKER };

// An entry's register and field. Register 0 (the mixer's reset) stands
// for an entry that is checked but never written.
struct sb16_register {
    uint8_t reg;
    sb16_field field;
};
const uint8_t SB16_NOT_WRITTEN = 0;
extern const sb16_register sb16_map[CHANNEL_COUNT];

// The PC speaker's register: its level is 2 bits, where the others have 5.
const uint8_t SB16_SPEAKER_REGISTER = 0x3B;

// Registers below this one are left and right pairs, left even: the mono
// walk writes a left entry's level to both.
const uint8_t SB16_FIRST_MONO_REGISTER = 0x3A;

// The register byte for a value: clamped into its entry's range, then
// stretched to the field.
uint8_t sb16_level_byte(sb16_field field, int16_t value);

// The DSP route's own (mixer/dsp_mixer.cpp): the reset pulse on 226h
// (raise: 1, a wait, then 0), and a byte written once 22Ch is ready,
// false when it never is.
void reset_dsp(bool raise);
bool dsp_write(uint8_t byte);

// Resets the DSP at 226h and asks its version. For anything but 4.xx it
// prints one line naming what was found and gives false. Touches no
// mixer port.
bool detect_sb16(void);

// Writes the level of the entry at ordinal (2..14) to its registers, both
// of a pair in mono.
void sb16_write_level(int16_t ordinal, int16_t value, bool mono);

#endif
