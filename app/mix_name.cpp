#include "app/mix_name.h"
#include "mixfile/mixfile.h"

const char MIX_EXTENSION[] = ".mix";

static bool contains(const char *text, const char *part)
{
    for (; *text; text++) {
        int i = 0;
        while (part[i] && text[i] == part[i])
            i++;
        if (!part[i])
            return true;
    }
    return false;
}

// Appends src to name at *length; fails rather than overrun the buffer.
static bool append(char *name, int *length, const char *src)
{
    for (; *src; src++) {
        if (*length >= MIX_NAME_SIZE - 1)
            return false;
        name[(*length)++] = *src;
    }
    name[*length] = '\0';
    return true;
}

// DOS names have no letter case, so SETUP.MIX already names the file.
static bool ends_in_extension(const char *name, int length)
{
    const int size = sizeof MIX_EXTENSION - 1;
    return length >= size && names_match(name + length - size, MIX_EXTENSION);
}

bool make_mix_name(const char *arg, char *name)
{
    int length = 0;
    name[0] = '\0';
    if (!append(name, &length, arg))
        return false;
    if (contains(name, MIX_EXTENSION) || ends_in_extension(name, length))
        return true;
    return append(name, &length, MIX_EXTENSION);
}
