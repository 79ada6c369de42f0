#ifndef MIXLOAD_SIM_CARD_H
#define MIXLOAD_SIM_CARD_H

#include <stdint.h>

#include "sim/sb16_card.h"
#include "sim/sim.h"

// The bytes a simulated DSP holds for reads of 0x22A at most (E1h's two).
const int DSP_ANSWER_SIZE = 2;

// What one simulated card answers on its ports.
struct sim_card {
    card_kind kind;
    bool probe_written;     // 0x80 has reached 0x22F (register card)
    int busy_reads_left;    // reads of 0x22C still to answer busy (dsp-slow)
    // The DSP cards' reset line, answer bytes and command state.
    bool reset_raised;      // 1 written to 0x226 and not yet lowered
    uint8_t answer[DSP_ANSWER_SIZE];
    int answer_count;       // bytes of answer still to read at 0x22A
    int answer_at;          // the next of them
    int empty_reads_left;   // reads of 0x22E still to answer "no byte" (dsp-slow)
    int parameters_left;    // bytes at 0x22C that the last command still takes
    sb16_card sb16;         // the sb16 and sb16-mute cards
};

// How many reads of 0x22C the slow DSP answers busy after each write.
const int SLOW_DSP_BUSY_READS = 3;
// How many reads of 0x22E the slow DSP answers "no byte" before each byte
// it has for 0x22A shows.
const int SLOW_DSP_EMPTY_READS = 3;

// The byte a DSP gives at 0x22A after its reset, and the version the
// simulated DSP cards give for E1h: 3.02.
const uint8_t DSP_RESET_ANSWER = 0xAA;
const uint8_t DSP_CMD_VERSION = 0xE1;
const uint8_t SIM_DSP_MAJOR = 3;
const uint8_t SIM_DSP_MINOR = 2;

void card_reset(sim_card *card, card_kind kind);
uint8_t card_read(sim_card *card, uint16_t port);
void card_write(sim_card *card, uint16_t port, uint8_t byte);

#endif
