#ifndef MIXLOAD_SIM_CARD_H
#define MIXLOAD_SIM_CARD_H

#include <stdint.h>

#include "sim/sb16_card.h"
#include "sim/sim.h"

// What one simulated card answers on its ports.
struct sim_card {
    card_kind kind;
    bool probe_written;     // 0x80 has reached 0x22F (register card)
    int busy_reads_left;    // reads of 0x22C still to answer busy (dsp-slow)
    sb16_card sb16;         // the sb16, sbpro and sb16-mute cards
};

// How many reads of 0x22C the slow DSP answers busy after each write.
const int SLOW_DSP_BUSY_READS = 3;

void card_reset(sim_card *card, card_kind kind);
uint8_t card_read(sim_card *card, uint16_t port);
void card_write(sim_card *card, uint16_t port, uint8_t byte);

#endif
