#include <stdlib.h>

#include "ports/ports.h"
#include "sim/sim.h"

// The host build reaches a simulated card instead of the ISA bus. The card
// is chosen from the environment before main runs, so the tool's own
// command line stays exactly as on DOS.

const int EXIT_BAD_SETTING = 64;

__attribute__((constructor)) static void choose_card(void)
{
    if (!sim_configure_from_env())
        exit(EXIT_BAD_SETTING);
    atexit(sim_flush);
}

uint8_t port_read(uint16_t port)
{
    return sim_in(port);
}

void port_write(uint16_t port, uint8_t byte)
{
    sim_out(port, byte);
}

void busy_delay(int16_t count)
{
    sim_delay(count);
}
