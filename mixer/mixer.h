#ifndef MIXLOAD_MIXER_H
#define MIXLOAD_MIXER_H

#include <stdint.h>

const uint16_t DSP_RESET_PORT = 0x226;
const uint16_t DSP_WRITE_PORT = 0x22C;
const uint16_t MIXER_PORT = 0x22F;

// Register index of an entry that is checked but never written ("SPK").
const int16_t CHANNEL_NOT_PROGRAMMED = -2;

enum scaling { SCALE_NONE, SCALE_CHANNEL, SCALE_MASTER };

// The entries after the header, in file order from ordinal 2. A right
// channel's register is its left one's plus 8.
struct channel {
    char name[8];
    int8_t reg;
    scaling scale;
};
const int CHANNEL_COUNT = 13;
extern const channel channel_sequence[CHANNEL_COUNT];

// The DSP's level rows 0..24. The register byte is the base plus the
// channel's position; the code is the data byte as it stands.
struct dsp_level_row {
    uint8_t base;
    uint8_t code;
};
const int16_t MAX_CHANNEL_ROW = 24;
extern const dsp_level_row dsp_level[MAX_CHANNEL_ROW + 1];

// 1 when the register-port mixer chip answers the probe, else 0.
int detect_register_mixer(void);

// Reads the mix file and writes its levels to the register-port chip.
void program_register_mixer(void);

// Register index for an ordinal 2..14; a misnamed entry ends the program.
int16_t channel_register(const char *name, int16_t ordinal);

// 3-bit levels from a channel value (0..24) or a master value (0..255).
int16_t scale_channel_level(int16_t value);
int16_t scale_master_level(int16_t value);

// Reads the mix file and sends its levels as DSP commands. False when the
// DSP stopped taking bytes; the route then stopped at once.
bool program_dsp_mixer(void);

#endif
