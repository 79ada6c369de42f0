#ifndef MIXCHECK_CORE_CARD_CHECK_H
#define MIXCHECK_CORE_CARD_CHECK_H

// mixcheck --card: what MIXLOAD does with the card at 220h, found with the
// bytes MIXLOAD itself sends first, then the DSP's reset and version
// answers for information. It writes no level.

#include <stdint.h>

// The card the check talks to. The core's port_read and port_write are the
// routes' simulated cards (capture.cpp), so each front end gives these:
// MIXLOAD.COM's own in, out and delay loop on DOS, the simulated card that
// MIXLOAD_CARD names (and MIXLOAD_TRACE's trace) on Linux.
// card_ports_open: false when the card cannot be had; it has said why.
bool card_ports_open(void);
void card_ports_close(void);
uint8_t card_port_read(uint16_t port);
void card_port_write(uint16_t port, uint8_t byte);
void card_busy_delay(int16_t count);

// Prints the check's lines and returns its status: EXIT_CARD_* (status.h),
// or EXIT_USAGE when the card cannot be had.
int check_card(void);

#endif
