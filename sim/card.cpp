#include "sim/card.h"

const uint16_t SIM_MIXER_PORT = 0x22F;
const uint16_t SIM_DSP_RESET_PORT = 0x226;
const uint16_t SIM_DSP_READ_PORT = 0x22A;
const uint16_t SIM_DSP_WRITE_PORT = 0x22C;
const uint16_t SIM_DSP_DATA_PORT = 0x22E;
const uint8_t FLOATING_BUS = 0xFF;   // what an ISA read of an empty port gives
const uint8_t CHIP_ANSWER = 0xCC;
const uint8_t CHIP_PROBE = 0x80;
const uint8_t DSP_READY = 0x7F;      // bit 7 clear; the other bits float
const uint8_t DSP_BUSY = 0xFF;
const uint8_t DSP_HAS_BYTE = 0xFF;   // 0x22E: bit 7 set, a byte waits at 0x22A
const uint8_t DSP_NO_BYTE = 0x7F;
const uint8_t RESET_LINE = 0x01;     // bit 0 of 0x226

// The commands the simulated DSP knows and the parameter bytes each takes
// after it: MIXLOAD's channel, output mode and master commands, and the
// version query. Any other byte is a command with none, and is ignored.
static const struct {
    uint8_t command;
    int parameters;
} DSP_COMMANDS[] = {
    { 0x43, 2 },
    { 0x56, 1 },
    { 0x41, 1 },
    { 0x42, 1 },
    { DSP_CMD_VERSION, 0 },
};

static bool is_dsp(const sim_card *card)
{
    return card->kind == CARD_DSP || card->kind == CARD_DSP_SLOW;
}

void card_reset(sim_card *card, card_kind kind)
{
    *card = {};
    card->kind = kind;
    card->busy_reads_left = SLOW_DSP_BUSY_READS;
    sb16_card_reset(&card->sb16, SIM_SB16_MAJOR, SIM_SB16_MINOR, kind == CARD_SB16);
}

static bool is_sb16_kind(card_kind kind)
{
    return kind == CARD_SB16 || kind == CARD_SB16_MUTE;
}

static uint8_t dsp_status(sim_card *card)
{
    if (card->kind == CARD_DSP_SLOW && card->busy_reads_left > 0) {
        card->busy_reads_left--;
        return DSP_BUSY;
    }
    return DSP_READY;
}

// The bytes the DSP has for 0x22A, replacing any not yet read.
static void dsp_answer(sim_card *card, const uint8_t *bytes, int count)
{
    for (int i = 0; i < count; i++)
        card->answer[i] = bytes[i];
    card->answer_count = count;
    card->answer_at = 0;
    card->empty_reads_left = card->kind == CARD_DSP_SLOW ? SLOW_DSP_EMPTY_READS : 0;
}

static uint8_t dsp_data_status(sim_card *card)
{
    if (card->answer_count == 0)
        return DSP_NO_BYTE;
    if (card->empty_reads_left > 0) {
        card->empty_reads_left--;
        return DSP_NO_BYTE;
    }
    return DSP_HAS_BYTE;
}

// The next answer byte; with none waiting, the bus floats.
static uint8_t dsp_read(sim_card *card)
{
    if (card->answer_count == 0)
        return FLOATING_BUS;
    uint8_t byte = card->answer[card->answer_at++];
    card->answer_count--;
    if (card->answer_count > 0 && card->kind == CARD_DSP_SLOW)
        card->empty_reads_left = SLOW_DSP_EMPTY_READS;
    return byte;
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
        if (port == SIM_DSP_DATA_PORT)
            return dsp_data_status(card);
        if (port == SIM_DSP_READ_PORT)
            return dsp_read(card);
        return FLOATING_BUS;
    case CARD_SB16:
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

// A command byte, or a parameter of the command before it.
static void dsp_take(sim_card *card, uint8_t byte)
{
    if (card->parameters_left > 0) {
        card->parameters_left--;
        return;
    }
    for (const auto &row : DSP_COMMANDS)
        if (row.command == byte)
            card->parameters_left = row.parameters;
    if (byte == DSP_CMD_VERSION) {
        const uint8_t version[DSP_ANSWER_SIZE] = { SIM_DSP_MAJOR, SIM_DSP_MINOR };
        dsp_answer(card, version, DSP_ANSWER_SIZE);
    }
}

// Raising the reset line drops what the DSP held; lowering it again ends
// the reset, and the DSP answers AAh. Lowering a line that is already low
// does nothing.
static void dsp_reset_line(sim_card *card, uint8_t byte)
{
    if (byte & RESET_LINE) {
        card->reset_raised = true;
        card->answer_count = 0;
        card->parameters_left = 0;
        return;
    }
    if (!card->reset_raised)
        return;
    card->reset_raised = false;
    dsp_answer(card, &DSP_RESET_ANSWER, 1);
}

void card_write(sim_card *card, uint16_t port, uint8_t byte)
{
    if (is_sb16_kind(card->kind)) {
        sb16_card_write(&card->sb16, port, byte);
        return;
    }
    if (port == SIM_MIXER_PORT && byte == CHIP_PROBE)
        card->probe_written = true;
    if (port == SIM_DSP_WRITE_PORT) {
        card->busy_reads_left = SLOW_DSP_BUSY_READS;
        if (is_dsp(card))
            dsp_take(card, byte);
    }
    if (port == SIM_DSP_RESET_PORT && is_dsp(card))
        dsp_reset_line(card, byte);
}
