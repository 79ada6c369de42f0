#ifndef MIXLOAD_SIM_SB16_CARD_H
#define MIXLOAD_SIM_SB16_CARD_H

#include <stdint.h>

// A simulated card of the Sound Blaster 16's kind: a DSP that answers its
// reset at 226h with AAh and E1h with its version, both read from 22Ah
// while 22Eh bit 7 says a byte is there; and the SB16's mixer, a file of
// 256 registers behind 224h (index) and 225h (data), every bit kept,
// readable. The sb16-mute card's DSP never answers E1h.
struct sb16_card {
    uint8_t major, minor;       // the version E1h answers
    bool answers_version;       // false: E1h gets no answer
    bool reset_high;            // 1 was written to 226h, 0 not yet
    uint8_t out[2];             // bytes for 22Ah, oldest first
    int out_count;
    uint8_t last_read;          // 22Ah with nothing new gives the last byte again
    uint8_t index;
    uint8_t registers[256];
};

// The mixer's values at power-on and after a write to register 00h: the
// levels at the SB16 programming guide's defaults (master, voice and MIDI
// at 24 of 31, the rest 0), every other register 0.
const uint8_t SB16_DEFAULT_LEVEL = 0xC0;

// The sb16 card's version, that of the SB16 in DOSBox, QEMU and Bochs.
const uint8_t SIM_SB16_MAJOR = 4;
const uint8_t SIM_SB16_MINOR = 5;

void sb16_card_reset(sb16_card *card, uint8_t major, uint8_t minor, bool answers_version);
// False when the card does not decode port: the bus then floats (FFh).
bool sb16_card_read(sb16_card *card, uint16_t port, uint8_t *byte);
void sb16_card_write(sb16_card *card, uint16_t port, uint8_t byte);

#endif
