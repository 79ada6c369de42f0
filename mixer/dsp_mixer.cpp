#include <stdio.h>

#include "mixer/mixer.h"
#include "mixfile/mixfile.h"
#include "ports/ports.h"

const uint8_t DSP_BUSY = 0x80;       // bit 7 of the write port

const int16_t ENTRY_DELAY = 1000;
const int16_t COMMAND_DELAY = 800;
const int16_t MASTER_VALUE_DELAY = 100;

const dsp_level_row dsp_level[MAX_CHANNEL_VALUE + 1] = {
    /*  0 */ { 0xB0, 0x00 },
    /*  1 */ { 0xB0, 0x60 },
    /*  2 */ { 0x80, 0x60 },
    /*  3 */ { 0xB0, 0x50 },
    /*  4 */ { 0x80, 0x50 },
    /*  5 */ { 0xB0, 0x48 },
    /*  6 */ { 0x80, 0x48 },
    /*  7 */ { 0xB0, 0x44 },
    /*  8 */ { 0x80, 0x44 },
    /*  9 */ { 0xB0, 0x42 },
    /* 10 */ { 0x80, 0x42 },
    /* 11 */ { 0xB0, 0x52 },
    /* 12 */ { 0x80, 0x52 },
    /* 13 */ { 0xB0, 0x6A },
    /* 14 */ { 0x80, 0x6A },
    /* 15 */ { 0xB0, 0x56 },
    /* 16 */ { 0x80, 0x56 },
    /* 17 */ { 0xB0, 0x41 },
    /* 18 */ { 0x80, 0x41 },
    /* 19 */ { 0xB0, 0x69 },
    /* 20 */ { 0x80, 0x69 },
    /* 21 */ { 0x80, 0x6C },
    /* 22 */ { 0xB0, 0x6C },
    /* 23 */ { 0xB0, 0x6F },
    /* 24 */ { 0x80, 0x6F },
};

// Waits for bit 7 of the write port to clear, then writes the byte. False,
// with nothing written, when the DSP never gets ready.
bool dsp_write(uint8_t byte)
{
    for (uint16_t polls = DSP_READY_POLLS; polls > 0; polls--) {
        if (!(port_read(DSP_WRITE_PORT) & DSP_BUSY)) {
            port_write(DSP_WRITE_PORT, byte);
            return true;
        }
    }
    return false;
}

static void echo(const char *name, int16_t value)
{
    printf("%s %d\n", name, value);
}

// "on" and "off" pulse the reset line 1, 0; any other word only lowers it.
void reset_dsp(bool raise)
{
    if (raise)
        port_write(DSP_RESET_PORT, 1);
    busy_delay(DSP_RESET_DELAY);
    port_write(DSP_RESET_PORT, 0);
}

static const dsp_level_row *level_row(int16_t value)
{
    return &dsp_level[clamp_value(value, MAX_CHANNEL_VALUE)];
}

static bool send_channel(uint8_t reg, uint8_t code)
{
    return dsp_write(DSP_CMD_CHANNEL) && dsp_write(reg) && dsp_write(code);
}

// Stereo sends the left register and the right one (R + 7) and waits once
// more at the end; mono sends only R and no final wait.
static bool channel_entry(int position, bool stereo, char *name, int16_t *value)
{
    read_entry(name, value);
    busy_delay(ENTRY_DELAY);
    const dsp_level_row *row = level_row(*value);
    uint8_t reg = (uint8_t)(row->base + position);
    if (!send_channel(reg, row->code))
        return false;
    if (stereo && !send_channel((uint8_t)(reg + RIGHT_REGISTER_OFFSET), row->code))
        return false;
    busy_delay(COMMAND_DELAY);
    if (!dsp_write(DSP_CMD_OUTPUT_MODE))
        return false;
    busy_delay(COMMAND_DELAY);
    if (!dsp_write(stereo ? OUTPUT_STEREO : OUTPUT_MONO))
        return false;
    if (stereo)
        busy_delay(COMMAND_DELAY);
    echo(name, *value);
    return true;
}

// A value outside 0..255 is reported and not sent; the entry after it is
// still handled.
static bool master_entry(uint8_t command, char *name, int16_t *value)
{
    read_entry(name, value);
    if (*value < 0 || *value > MAX_MASTER_VALUE) {
        printf(DSP_INVALID_MASTER_MESSAGE "\n");
        return true;
    }
    busy_delay(COMMAND_DELAY);
    if (!dsp_write(command))
        return false;
    busy_delay(MASTER_VALUE_DELAY);
    if (!dsp_write((uint8_t)*value))
        return false;
    echo(name, *value);
    return true;
}

// The value store is the channel section's, so a failed master read sends
// what the channel section left in it.
static bool program_dsp_master(int16_t *value)
{
    char master_name[TOKEN_SIZE];

    master_name[0] = '\0';
    if (feof(mix_stream))
        return true;
    return master_entry(DSP_CMD_MASTER_LEFT, master_name, value) &&
           master_entry(DSP_CMD_MASTER_RIGHT, master_name, value);
}

bool program_dsp_mixer(void)
{
    char first[TOKEN_SIZE], second[TOKEN_SIZE], channel_name[TOKEN_SIZE];
    int16_t value = 0;

    // Empty text until a read fills them; only the first byte matters.
    first[0] = second[0] = channel_name[0] = '\0';

    read_header(first, second);
    if (names_match(first, HEADER_STEREO)) {
        bool stereo = names_match(second, HEADER_ON);
        reset_dsp(stereo || names_match(second, HEADER_OFF));
        for (int position = 1; position <= CHANNEL_POSITIONS; position++)
            if (!channel_entry(position, stereo, channel_name, &value))
                return false;
    }
    return program_dsp_master(&value);
}
