#ifndef MIXCHECK_CORE_STATUS_H
#define MIXCHECK_CORE_STATUS_H

// The checker's exit statuses.

const int EXIT_CLEAN = 0;
const int EXIT_WARNINGS = 1;
const int EXIT_STOPPED = 2;
const int EXIT_USAGE = 64;
const int EXIT_TOO_LARGE = 65;
const int EXIT_NO_INPUT = 66;
const int EXIT_INTERNAL = 70;
const int EXIT_CANT_WRITE = 73;

#endif
