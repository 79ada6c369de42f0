#include <stdio.h>

#include "app/app.h"
#include "mixfile/mixfile.h"

// "/?" can name no DOS file, so as the first argument it always asks for
// this help. It has no letter, so names_match compares it exactly.
bool is_help_request(const char *arg)
{
    return names_match(arg, "/?");
}

bool is_sb16_request(const char *arg)
{
    return names_match(arg, "/16");
}

void print_help(void)
{
    printf("%s: sets a sound card's mixer levels from a mix file\n"
           "Usage: MIXLOAD [/16] [drive:][path]name[.MIX]\n"
           ".mix is added unless name ends in .mix (any case) or has .mix in small letters\n"
           "ERRORLEVEL: see MIXLOAD.TXT\n",
           mixload_version);
}
