#include "mixer/mixer.h"
#include "mixer/sb16_mixer.h"
#include "mixfile/mixfile.h"
#include "ports/ports.h"

const int16_t FIRST_ORDINAL = 2;
const int16_t SPK_ORDINAL = 8;
const int16_t MASTERL_ORDINAL = 13;
const int16_t LAST_ORDINAL = 14;
const int MONO_PASSES = 6;

bool sb16_levels;

const channel channel_sequence[CHANNEL_COUNT] = {
    { "FML",     4,                      SCALE_CHANNEL },
    { "FMR",     12,                     SCALE_CHANNEL },
    { "DACL",    3,                      SCALE_CHANNEL },
    { "DACR",    11,                     SCALE_CHANNEL },
    { "MICL",    0,                      SCALE_CHANNEL },
    { "MICR",    8,                      SCALE_CHANNEL },
    { "SPK",     CHANNEL_NOT_PROGRAMMED, SCALE_NONE },
    { "AUXL",    2,                      SCALE_CHANNEL },
    { "AUXR",    10,                     SCALE_CHANNEL },
    { "CDROML",  1,                      SCALE_CHANNEL },
    { "CDROMR",  9,                      SCALE_CHANNEL },
    { "MASTERL", 5,                      SCALE_MASTER },
    { "MASTERR", 13,                     SCALE_MASTER },
};

static const channel *channel_at(int16_t ordinal)
{
    return &channel_sequence[ordinal - FIRST_ORDINAL];
}

int detect_register_mixer(void)
{
    port_write(MIXER_PORT, PROBE_VALUE);
    busy_delay(PROBE_DELAY);
    return port_read(MIXER_PORT) == PROBE_ANSWER;
}

int16_t channel_register(const char *name, int16_t ordinal)
{
    const channel *expected = channel_at(ordinal);
    if (!names_match(name, expected->name))
        syntax_error();
    return expected->reg;
}

static int16_t cap_level(int16_t level)
{
    return level > 7 ? 7 : level;
}

int16_t scale_channel_level(int16_t value)
{
    return cap_level((int16_t)((10 * clamp_value(value, MAX_CHANNEL_VALUE) + 21) / 33));
}

int16_t scale_master_level(int16_t value)
{
    return cap_level((int16_t)((clamp_value(value, MAX_MASTER_VALUE) + 30) / 36));
}

int16_t scale_level(const channel *c, int16_t value)
{
    return c->scale == SCALE_MASTER ? scale_master_level(value) : scale_channel_level(value);
}

// Writes one level byte. The value variable then holds the level field, and
// an entry whose number does not convert is programmed from it.
static void write_level(int16_t ordinal, int16_t reg, int16_t *value)
{
    int16_t level = scale_level(channel_at(ordinal), *value);
    *value = (int16_t)(level * 16);
    port_write(MIXER_PORT, chip_byte(*value, reg));
}

// MIXLOAD /16 walks the file alike, and the levels go to the SB16's
// mixer: no mode byte, and the value read stays as it was.
static void write_mode(uint8_t mode)
{
    if (!sb16_levels)
        port_write(MIXER_PORT, mode);
}

static void set_level(int16_t ordinal, int16_t reg, int16_t *value, bool mono)
{
    if (sb16_levels)
        sb16_write_level(ordinal, *value, mono);
    else if (reg != CHANNEL_NOT_PROGRAMMED)
        write_level(ordinal, reg, value);
}

// Every entry is checked; "SPK" is checked but not written to the chip.
static void stereo_walk(char *name, int16_t *value)
{
    write_mode(REG_MODE_STEREO);
    for (int16_t ordinal = FIRST_ORDINAL; ordinal <= LAST_ORDINAL; ordinal++) {
        read_entry(name, value);
        set_level(ordinal, channel_register(name, ordinal), value, false);
    }
}

// Only left channels are checked and written; the right one of each pair
// and "SPK" are read past, and "MASTERR" is never read.
static void mono_walk(char *name, int16_t *value)
{
    write_mode(REG_MODE_MONO);
    int16_t ordinal = FIRST_ORDINAL;
    for (int pass = 1; pass <= MONO_PASSES; pass++) {
        read_entry(name, value);
        if (ordinal == SPK_ORDINAL) {
            ordinal++;
            continue;
        }
        set_level(ordinal, channel_register(name, ordinal), value, true);
        read_entry(name, value);
        ordinal += 2;
    }
    read_entry(name, value);
    set_level(MASTERL_ORDINAL, channel_register(name, MASTERL_ORDINAL), value, true);
}

void program_register_mixer(void)
{
    char first[TOKEN_SIZE], second[TOKEN_SIZE], name[TOKEN_SIZE];
    int16_t value = 0;

    // Empty text until a read fills them; only the first byte matters.
    first[0] = second[0] = name[0] = '\0';

    read_header(first, second);
    if (!names_match(first, HEADER_STEREO))
        return;
    if (names_match(second, HEADER_ON))
        stereo_walk(name, &value);
    else
        mono_walk(name, &value);
}

void program_sb16_mixer(void)
{
    sb16_levels = true;
    program_register_mixer();
}
