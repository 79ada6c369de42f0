#ifndef MIXLOAD_PORTS_H
#define MIXLOAD_PORTS_H

#include <stdint.h>

// What the reader and the routes call but do not define: each build links
// its own, and the code above never knows which.
// - port_read, port_write, busy_delay: the program's only way to the card.
//   DOS: real in/out instructions (ports/ports_x86.cpp). The host: the
//   simulated card (ports/ports_sim.cpp). The checker: the simulated card,
//   each access recorded (mixcheck/core/capture.cpp).
// - syntax_error. DOS and the host: app/syntax_error.cpp ends the program.
//   The checker: capture.cpp ends only the route being recorded.
// - getc, ungetc, feof, printf, from <stdio.h>. DOS: dos/. The host: the C
//   library. The checker: capture.cpp, under the names that
//   mixcheck/core/route_seam.h gives them.

// Reads one byte from an I/O port.
uint8_t port_read(uint16_t port);

// Writes one byte to an I/O port.
void port_write(uint16_t port, uint8_t byte);

// An empty loop of count passes; its real length follows the CPU's speed.
void busy_delay(int16_t count);

// Prints "syntax error", closes mix_stream and ends the program.
[[noreturn]] void syntax_error(void);

#endif
