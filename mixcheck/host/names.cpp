// The names of the files as the command gives them, for a front end with
// no wildcards of its own to expand: the host's shell expands them, and
// the page has one name.

#include "mixcheck/core/command.h"
#include "mixcheck/core/status.h"
#include "mixcheck/core/system.h"

int take_names(const command *)
{
    return EXIT_CLEAN;
}

const char *next_name(const command *c, unsigned *at, char *)
{
    return *at < (unsigned)c->file_count ? c->files[(*at)++] : nullptr;
}
