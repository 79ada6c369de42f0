#ifndef MIXLOAD_MIXER_READ_BACK_H
#define MIXLOAD_MIXER_READ_BACK_H

#include "mixer/mixer.h"
#include "mixer/sb16_mixer.h"

// What mixcheck needs to read the routes' bytes back; the routes themselves
// never use it.

// The level (0..7) and the register index of a chip_byte.
constexpr int chip_level(uint8_t byte)
{
    return (byte >> 4) & 7;
}
constexpr int chip_register(uint8_t byte)
{
    return byte & 0x0F;
}

// In channel_sequence, a right channel's register is its left one's plus
// this.
const int8_t RIGHT_CHANNEL_REGISTER = 8;

// The masters the DSP route takes after its channel entries.
const int MASTER_ENTRIES = 2;

// The row whose register byte at a position (1..12) and data byte these
// are, or -1: what a channel command's bytes say, taken apart again.
inline int dsp_row(uint8_t reg, uint8_t code, int position)
{
    for (int row = 0; row <= MAX_CHANNEL_VALUE; row++)
        if ((uint8_t)(dsp_level[row].base + position) == reg && dsp_level[row].code == code)
            return row;
    return -1;
}

// The level an SB16 level register's byte holds, and the top of its
// field: the PC speaker's 2 bits, or 5.
inline int sb16_byte_level(uint8_t reg, uint8_t byte)
{
    return byte >> (reg == SB16_SPEAKER_REGISTER ? 6 : 3);
}
inline int sb16_level_top(uint8_t reg)
{
    return reg == SB16_SPEAKER_REGISTER ? 3 : 31;
}

#endif
