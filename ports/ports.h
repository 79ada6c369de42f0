#ifndef MIXLOAD_PORTS_H
#define MIXLOAD_PORTS_H

#include <stdint.h>

// The program's only way to the card. Which file implements these is chosen
// at link time: real in/out instructions on DOS, a simulated card on the host.

// Reads one byte from an I/O port.
uint8_t port_read(uint16_t port);

// Writes one byte to an I/O port.
void port_write(uint16_t port, uint8_t byte);

// An empty loop of count passes; its real length follows the CPU's speed.
void busy_delay(int16_t count);

#endif
