#include <stdio.h>
#include <stdlib.h>

#include "app/app.h"
#include "mixfile/mixfile.h"
#include "ports/ports.h"

void syntax_error(void)
{
    printf("syntax error\n");
    fclose(mix_stream);     // the program ends here; its result changes nothing
    exit(EXIT_SYNTAX_ERROR);
}
