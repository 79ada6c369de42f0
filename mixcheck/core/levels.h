#ifndef MIXCHECK_CORE_LEVELS_H
#define MIXCHECK_CORE_LEVELS_H

// --levels: the card's state after a route, from the bytes it sent, kept
// as the values of its table in the file's records.

#include "mixcheck/core/record.h"
#include "mixcheck/core/records.h"

void keep_levels(file_records *f, const route_run *run);

#endif
