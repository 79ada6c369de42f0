#ifndef MIXCHECK_CORE_LEVELS_H
#define MIXCHECK_CORE_LEVELS_H

// --levels: the card's state after a route, from the bytes it sent.

#include "mixcheck/core/record.h"
#include "mixcheck/core/source.h"

void print_levels(source *s, const route_run *run);

#endif
