#ifndef MIXCHECK_CORE_RUN_H
#define MIXCHECK_CORE_RUN_H

// The whole command, the same for every front end: the command line
// parsed, then each file named read once and checked, or fixed and
// written back in place, through the front end's files (system.h); the
// exit status. The front end sets its writers first.
int mixcheck_main(int argc, char **argv);

#endif
