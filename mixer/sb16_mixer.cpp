#include <stdio.h>

#include "mixer/sb16_mixer.h"
#include "mixfile/mixfile.h"
#include "ports/ports.h"

const uint8_t DSP_FLAG = 0x80;          // bit 7 of 22Ch (busy) and 22Eh (data)

// As the DSP route's ready poll: tens of milliseconds on an ISA bus, far
// past the 100 microseconds a DSP takes to reset.
const uint16_t SB16_POLLS = DSP_READY_POLLS;

const int16_t SB16_FIRST_ORDINAL = 2;

// In the order of channel_sequence. The microphone is mono: MICL sets it,
// MICR is checked and not written.
const sb16_register sb16_map[CHANNEL_COUNT] = {
    { 0x34, SB16_CHANNEL }, // FML: MIDI left
    { 0x35, SB16_CHANNEL }, // FMR: MIDI right
    { 0x32, SB16_CHANNEL }, // DACL: voice left
    { 0x33, SB16_CHANNEL }, // DACR: voice right
    { 0x3A, SB16_CHANNEL }, // MICL: microphone
    { SB16_NOT_WRITTEN, SB16_CHANNEL }, // MICR
    { SB16_SPEAKER_REGISTER, SB16_SPEAKER }, // SPK: PC speaker
    { 0x38, SB16_CHANNEL }, // AUXL: line left
    { 0x39, SB16_CHANNEL }, // AUXR: line right
    { 0x36, SB16_CHANNEL }, // CDROML: CD left
    { 0x37, SB16_CHANNEL }, // CDROMR: CD right
    { 0x30, SB16_MASTER }, // MASTERL: master left
    { 0x31, SB16_MASTER }, // MASTERR: master right
};

// A master's 0..255 is value / 8, a channel's 0..24 is (31 x value + 12) / 24
// for 5 bits and (3 x value + 12) / 24 for the speaker's 2: rounded, so 0
// stays 0 and the top stays the top. 5-bit levels go in bits 7-3, the
// speaker's in bits 7-6; the bits below are 0.
uint8_t sb16_level_byte(sb16_field field, int16_t value)
{
    if (field == SB16_MASTER)
        return (uint8_t)(clamp_value(value, MAX_MASTER_VALUE) / 8 << 3);
    int16_t v = clamp_value(value, MAX_CHANNEL_VALUE);
    if (field == SB16_SPEAKER)
        return (uint8_t)((3 * v + 12) / 24 << 6);
    return (uint8_t)((31 * v + 12) / 24 << 3);
}

// Polls bit 7 of port until it reads as set (want) or clear; false when
// it never does.
static bool wait_flag(uint16_t port, uint8_t want)
{
    for (uint16_t polls = SB16_POLLS; polls > 0; polls--)
        if ((port_read(port) & DSP_FLAG) == want)
            return true;
    return false;
}

// A byte from the DSP once 22Eh says there is one; -1 when it never does.
static int dsp_read(void)
{
    if (!wait_flag(SB16_DSP_DATA_PORT, DSP_FLAG))
        return -1;
    return port_read(SB16_DSP_READ_PORT);
}

bool detect_sb16(void)
{
    reset_dsp(true);
    // With no card both ports read FFh: the answer tells, not the flag.
    int answer = dsp_read();
    int major = -1, minor = -1;
    if (answer == SB16_RESET_ANSWER && dsp_write(SB16_CMD_VERSION)) {
        major = dsp_read();
        minor = dsp_read();
    }
    if (major == SB16_DSP_MAJOR && minor >= 0)
        return true;
    if (answer >= 0 && answer != SB16_RESET_ANSWER)
        printf("no SB16: no DSP at 220h\n");
    else if (major < 0 || minor < 0)
        printf("no SB16: the DSP timed out\n");
    else
        printf("no SB16: DSP version %d.xx\n", major);
    return false;
}

static void write_register(uint8_t reg, uint8_t byte)
{
    port_write(SB16_MIXER_INDEX_PORT, reg);
    port_write(SB16_MIXER_DATA_PORT, byte);
}

void sb16_write_level(int16_t ordinal, int16_t value, bool mono)
{
    const sb16_register *r = &sb16_map[ordinal - SB16_FIRST_ORDINAL];
    if (r->reg == SB16_NOT_WRITTEN)
        return;
    uint8_t byte = sb16_level_byte(r->field, value);
    write_register(r->reg, byte);
    if (mono && r->reg < SB16_FIRST_MONO_REGISTER)
        write_register((uint8_t)(r->reg + 1), byte);
}
