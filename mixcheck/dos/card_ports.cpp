// --card on DOS: MIXLOAD.COM's own port layer, its in, out and delay loop,
// built under the card check's names, since the core's port_read and
// port_write are the routes' simulated cards.

#include "mixcheck/core/card_check.h"

#define port_read card_port_read
#define port_write card_port_write
#define busy_delay card_busy_delay
#include "ports/ports_x86.cpp"

bool card_ports_open(void)
{
    return true;
}

void card_ports_close(void)
{
}
