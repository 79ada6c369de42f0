#ifndef MIXLOAD_MIXER_H
#define MIXLOAD_MIXER_H

#include <stdint.h>

const uint16_t DSP_RESET_PORT = 0x226;
const uint16_t DSP_WRITE_PORT = 0x22C;
const uint16_t MIXER_PORT = 0x22F;

// The header words, as the routes compare them. Macros, so that each route
// keeps the string literal it was built with.
#define HEADER_STEREO "stereo"
#define HEADER_ON "on"
#define HEADER_OFF "off"

// What the DSP route prints for a master value outside 0..255.
#define DSP_INVALID_MASTER_MESSAGE "invalid master volume input!"

// The register-port chip: the probe byte and its answer, and the mode byte
// of each walk (register 6).
const uint8_t PROBE_VALUE = 0x80;
const uint8_t PROBE_ANSWER = 0xCC;
const uint8_t REG_MODE_STEREO = 0x16;
const uint8_t REG_MODE_MONO = 0x06;

// The waits: after the probe byte, in busy_delay's passes; the DSP's reset
// pulse; and the reads of a DSP port before it is given up: a working DSP
// is ready within microseconds, and this many reads is tens of
// milliseconds on an ISA bus.
const int16_t PROBE_DELAY = 199;
const int16_t DSP_RESET_DELAY = 100;
const uint16_t DSP_READY_POLLS = 65535;

// A byte for the chip: the level field (the 3-bit level times 16) plus the
// register index, 0 to 13.
constexpr uint8_t chip_byte(int16_t level_field, int16_t reg)
{
    return (uint8_t)(level_field + reg);
}

// The DSP's command bytes and the output mode values.
const uint8_t DSP_CMD_CHANNEL = 0x43;
const uint8_t DSP_CMD_OUTPUT_MODE = 0x56;
const uint8_t DSP_CMD_MASTER_LEFT = 0x41;
const uint8_t DSP_CMD_MASTER_RIGHT = 0x42;
const uint8_t OUTPUT_STEREO = 2;
const uint8_t OUTPUT_MONO = 4;
// A stereo channel's right register is its left one's plus this.
const uint8_t RIGHT_REGISTER_OFFSET = 7;

// The DSP route takes this many channel entries, then the two masters.
const int CHANNEL_POSITIONS = 12;

// The ranges values are clamped into: a channel's 0..24, a master's 0..255.
const int16_t MAX_CHANNEL_VALUE = 24;
const int16_t MAX_MASTER_VALUE = 255;

// A value as the routes take it, clamped into 0..high.
inline int16_t clamp_value(int16_t value, int16_t high)
{
    if (value > high)
        return high;
    if (value < 0)
        return 0;
    return value;
}

// Register index of an entry that is checked but never written ("SPK").
const int16_t CHANNEL_NOT_PROGRAMMED = -2;

enum scaling { SCALE_NONE, SCALE_CHANNEL, SCALE_MASTER };

// The entries after the header, in file order from ordinal 2.
struct channel {
    char name[8];
    int8_t reg;
    scaling scale;
};
const int CHANNEL_COUNT = 13;
extern const channel channel_sequence[CHANNEL_COUNT];

// The top of an entry's range: a master's, else a channel's.
inline int16_t value_top(const channel *c)
{
    return c->scale == SCALE_MASTER ? MAX_MASTER_VALUE : MAX_CHANNEL_VALUE;
}

// The DSP's level rows, one for each channel value. The register byte is
// the base plus the channel's position; the code is the data byte as it
// stands.
struct dsp_level_row {
    uint8_t base;
    uint8_t code;
};
extern const dsp_level_row dsp_level[MAX_CHANNEL_VALUE + 1];

// 1 when the register-port mixer chip answers the probe, else 0.
int detect_register_mixer(void);

// Reads the mix file and writes its levels to the register-port chip.
void program_register_mixer(void);

// Reads the mix file through the same walks and writes its levels to the
// SB16's mixer registers (sb16_write_level, mixer/sb16_mixer.cpp).
void program_sb16_mixer(void);
// Set by program_sb16_mixer, and by the checker's run of that route.
extern bool sb16_levels;

// Register index for an ordinal 2..14; a misnamed entry ends the program.
int16_t channel_register(const char *name, int16_t ordinal);

// 3-bit levels from a channel value (0..24) or a master value (0..255).
int16_t scale_channel_level(int16_t value);
int16_t scale_master_level(int16_t value);
// The level the register-port route writes for an entry of channel c.
int16_t scale_level(const channel *c, int16_t value);

// Reads the mix file and sends its levels as DSP commands. False when the
// DSP stopped taking bytes; the route then stopped at once.
bool program_dsp_mixer(void);

#endif
