#include <stdio.h>

#include "app/app.h"
#include "app/mix_name.h"
#include "mixer/mixer.h"
#include "mixer/sb16_mixer.h"
#include "mixfile/mixfile.h"

int main(int argc, char **argv)
{
    char name[MIX_NAME_SIZE];
    const char *arg = argc > 1 ? argv[1] : "";

    // Before anything else: the help opens nothing and touches no port.
    if (is_help_request(arg)) {
        print_help();
        return 0;
    }
    // "/16" chooses the SB16's mixer; the name is the next argument.
    bool sb16 = is_sb16_request(arg);
    if (sb16)
        arg = argc > 2 ? argv[2] : "";

    // An overlong name is an open failure: nothing is read, no port touched.
    // The second line names what was tried: the name the rule made, or the
    // argument as typed when that name does not fit.
    const char *tried = arg;
    if (make_mix_name(arg, name)) {
        tried = name;
        mix_stream = open_mix_file(name);
    }
    if (!mix_stream) {
        printf("fopen failed.\ncannot open %s; MIXLOAD /? for help\n", tried);
        return EXIT_OPEN_FAILED;
    }

    if (sb16) {
        // Nothing reaches the mixer unless the DSP is an SB16's.
        if (!detect_sb16()) {
            fclose(mix_stream);
            return EXIT_NOT_SB16;
        }
        program_sb16_mixer();
    } else if (detect_register_mixer()) {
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
