#include "ports/ports.h"
#include "ports/x86.h"

// The DOS build talks to the card on the ISA bus with in and out.

uint8_t port_read(uint16_t port)
{
    return inb(port);
}

void port_write(uint16_t port, uint8_t byte)
{
    outb(port, byte);
}

// The counter is volatile so the compiler keeps the empty loop.
void busy_delay(int16_t count)
{
    for (volatile int16_t pass = 0; pass < count; pass++) {
    }
}
