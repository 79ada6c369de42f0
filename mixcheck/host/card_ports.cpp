// --card on Linux: the simulated card that MIXLOAD_CARD names, with the
// trace that MIXLOAD_TRACE names, as build/mixload reaches them. Chosen
// only when the check runs, so a bad setting touches no other command.

#include "mixcheck/core/card_check.h"
#include "sim/sim.h"

bool card_ports_open(void)
{
    return sim_configure_from_env();
}

void card_ports_close(void)
{
    sim_flush();
}

uint8_t card_port_read(uint16_t port)
{
    return sim_in(port);
}

void card_port_write(uint16_t port, uint8_t byte)
{
    sim_out(port, byte);
}

void card_busy_delay(int16_t count)
{
    sim_delay(count);
}
