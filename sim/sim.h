#ifndef MIXLOAD_SIM_H
#define MIXLOAD_SIM_H

#include <stdint.h>

// A simulated sound card at base 0x220 and a trace of every access to it.
// Shared by the host port layer and the DOS emulator harness, so it knows
// nothing about how the ports are reached.

enum card_kind {
    CARD_REGISTER, CARD_DSP, CARD_DSP_SLOW, CARD_NONE,
    CARD_SB16,          // DSP 4.05 and the SB16's mixer
    CARD_SB16_MUTE,     // answers its reset, never E1h: a timeout
};

// The valid MIXLOAD_CARD values, for messages.
extern const char SIM_CARD_NAMES[];

// Picks the card and the trace from MIXLOAD_CARD and MIXLOAD_TRACE.
// On a bad setting prints a message on stderr and returns false.
bool sim_configure_from_env(void);

// Same, from explicit values; a null card name means the default card,
// a null trace path means no trace.
bool sim_configure(const char *card_name, const char *trace_path);

// A port read or write on the configured card, traced.
uint8_t sim_in(uint16_t port);
void sim_out(uint16_t port, uint8_t byte);

// Records a busy_delay call in the trace.
void sim_delay(int count);

// Flushes the trace; called on every exit path.
void sim_flush(void);

#endif
