#include <stdio.h>

#include "app/app.h"
#include "mixer/mixer.h"
#include "mixfile/mixfile.h"

// Room for an ordinary DOS path such as C:\SOUND\GAME.MIX and its NUL.
const int MIX_NAME_SIZE = 128;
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

// The argument with ".mix" appended unless it holds ".mix" (small letters)
// anywhere or ends in ".mix" in any letter case. Fails when the result does
// not fit the buffer.
static bool make_mix_name(const char *arg, char *name)
{
    int length = 0;
    name[0] = '\0';
    if (!append(name, &length, arg))
        return false;
    if (contains(name, MIX_EXTENSION) || ends_in_extension(name, length))
        return true;
    return append(name, &length, MIX_EXTENSION);
}

int main(int argc, char **argv)
{
    char name[MIX_NAME_SIZE];
    const char *arg = argc > 1 ? argv[1] : "";

    // An overlong name is an open failure: nothing is read, no port touched.
    if (make_mix_name(arg, name))
        mix_stream = fopen(name, "rb");
    if (!mix_stream) {
        printf("fopen failed.\n");
        return EXIT_OPEN_FAILED;
    }

    if (detect_register_mixer()) {
        program_register_mixer();
    } else if (!program_dsp_mixer()) {
        printf("DSP not responding.\n");
        fclose(mix_stream);
        return EXIT_DSP_NOT_RESPONDING;
    }
    // The routes never test their reads, and a failed read looks like the
    // end of the file to them; the error indicator tells the two apart. It
    // outranks a failed close: the levels themselves may be wrong.
    bool read_failed = ferror(mix_stream);
    int closed = fclose(mix_stream);
    if (read_failed) {
        printf("read failed.\n");
        return EXIT_READ_FAILED;
    }
    return closed;
}
