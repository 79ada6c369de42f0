#include <string.h>

#include "sim/sb16_card.h"

const uint16_t PORT_MIXER_INDEX = 0x224;
const uint16_t PORT_MIXER_DATA = 0x225;
const uint16_t PORT_DSP_RESET = 0x226;
const uint16_t PORT_DSP_READ = 0x22A;
const uint16_t PORT_DSP_WRITE = 0x22C;
const uint16_t PORT_DSP_DATA_READY = 0x22E;

const uint8_t RESET_ANSWER = 0xAA;
const uint8_t CMD_VERSION = 0xE1;
const uint8_t FLAG_SET = 0xFF;          // bit 7 set; the others read as 1
const uint8_t FLAG_CLEAR = 0x7F;

static void reset_mixer(sb16_card *card)
{
    memset(card->registers, 0, sizeof card->registers);
    for (int reg = 0x30; reg <= 0x35; reg++)
        card->registers[reg] = SB16_DEFAULT_LEVEL;
}

void sb16_card_reset(sb16_card *card, uint8_t major, uint8_t minor, bool answers_version)
{
    memset(card, 0, sizeof *card);
    card->major = major;
    card->minor = minor;
    card->answers_version = answers_version;
    card->last_read = 0xFF;
    reset_mixer(card);
}

static void queue(sb16_card *card, uint8_t byte)
{
    if (card->out_count < (int)sizeof card->out)
        card->out[card->out_count++] = byte;
}

static uint8_t take(sb16_card *card)
{
    if (card->out_count > 0) {
        card->last_read = card->out[0];
        card->out[0] = card->out[1];
        card->out_count--;
    }
    return card->last_read;
}

bool sb16_card_read(sb16_card *card, uint16_t port, uint8_t *byte)
{
    switch (port) {
    case PORT_DSP_DATA_READY:
        *byte = card->out_count > 0 ? FLAG_SET : FLAG_CLEAR;
        return true;
    case PORT_DSP_READ:
        *byte = take(card);
        return true;
    case PORT_DSP_WRITE:
        *byte = FLAG_CLEAR;             // always ready for a byte
        return true;
    case PORT_MIXER_INDEX:
        *byte = card->index;
        return true;
    case PORT_MIXER_DATA:
        *byte = card->registers[card->index];
        return true;
    }
    return false;
}

void sb16_card_write(sb16_card *card, uint16_t port, uint8_t byte)
{
    switch (port) {
    case PORT_DSP_RESET:
        // The DSP resets when the line falls: its queue then holds AAh alone.
        if (byte & 1) {
            card->reset_high = true;
        } else if (card->reset_high) {
            card->reset_high = false;
            card->out_count = 0;
            queue(card, RESET_ANSWER);
        }
        break;
    case PORT_DSP_WRITE:
        if (byte == CMD_VERSION && card->answers_version) {
            queue(card, card->major);
            queue(card, card->minor);
        }
        break;
    case PORT_MIXER_INDEX:
        card->index = byte;
        break;
    case PORT_MIXER_DATA:
        if (card->index == 0x00)
            reset_mixer(card);
        else
            card->registers[card->index] = byte;
        break;
    }
}
