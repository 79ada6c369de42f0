#include "sim/card.h"

const uint16_t SIM_MIXER_PORT = 0x22F;
const uint16_t SIM_DSP_WRITE_PORT = 0x22C;
const uint8_t FLOATING_BUS = 0xFF;   // what an ISA read of an empty port gives
const uint8_t CHIP_ANSWER = 0xCC;
const uint8_t CHIP_PROBE = 0x80;
const uint8_t DSP_READY = 0x7F;      // bit 7 clear; the other bits float
const uint8_t DSP_BUSY = 0xFF;

void card_reset(sim_card *card, card_kind kind)
{
    card->kind = kind;
    card->probe_written = false;
    card->busy_reads_left = SLOW_DSP_BUSY_READS;
    sb16_card_reset(&card->sb16, kind == CARD_SBPRO ? 3 : 4, kind == CARD_SBPRO ? 2 : 5,
                    kind != CARD_SB16_MUTE, kind != CARD_SBPRO);
}

static bool is_sb16_kind(card_kind kind)
{
    return kind == CARD_SB16 || kind == CARD_SBPRO || kind == CARD_SB16_MUTE;
}

static uint8_t dsp_status(sim_card *card)
{
    if (card->kind == CARD_DSP_SLOW && card->busy_reads_left > 0) {
        card->busy_reads_left--;
        return DSP_BUSY;
    }
    return DSP_READY;
}

uint8_t card_read(sim_card *card, uint16_t port)
{
    switch (card->kind) {
    case CARD_REGISTER:
        if (port == SIM_MIXER_PORT && card->probe_written)
            return CHIP_ANSWER;
        return FLOATING_BUS;
    case CARD_DSP:
    case CARD_DSP_SLOW:
        if (port == SIM_DSP_WRITE_PORT)
            return dsp_status(card);
        return FLOATING_BUS;
    case CARD_SB16:
    case CARD_SBPRO:
    case CARD_SB16_MUTE: {
        uint8_t byte;
        if (sb16_card_read(&card->sb16, port, &byte))
            return byte;
        return FLOATING_BUS;
    }
    case CARD_NONE:
        break;
    }
    return FLOATING_BUS;
}

void card_write(sim_card *card, uint16_t port, uint8_t byte)
{
    if (is_sb16_kind(card->kind)) {
        sb16_card_write(&card->sb16, port, byte);
        return;
    }
    if (port == SIM_MIXER_PORT && byte == CHIP_PROBE)
        card->probe_written = true;
    if (port == SIM_DSP_WRITE_PORT)
        card->busy_reads_left = SLOW_DSP_BUSY_READS;
}
