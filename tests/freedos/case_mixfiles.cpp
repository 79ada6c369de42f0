// Writes the mix files of the golden cases that run on a DSP card (`dsp`
// or `dsp-slow`) into one folder under 8.3 names, G01.MIX, G02.MIX, ...,
// for a DOS run of them all, and prints one "NAME CASE" line per file.
// A case qualifies when its one argument names its one file (".mix" added
// as the tool adds it); its fail-getc or fail-call, if any, is not made on
// DOS, so the file is run as it is.
//
//   case_mixfiles CASES_DIR OUT_DIR

#include <stdio.h>

#include <fstream>
#include <string>

#include "support/run_case.h"

static bool on_dsp_card(const run_case &c)
{
    return c.card == "dsp" || c.card == "dsp-slow";
}

static bool argument_names_file(const run_case &c)
{
    if (!c.has_args || c.args.size() != 1 || c.files.size() != 1)
        return false;
    const std::string &arg = c.args[0];
    std::string opened = arg.find(".mix") == std::string::npos ? arg + ".mix" : arg;
    return opened == c.files[0].first;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: case_mixfiles CASES_DIR OUT_DIR\n");
        return 2;
    }
    int count = 0;
    for (const std::string &path : case_files(argv[1])) {
        run_case c;
        std::string error;
        if (!load_case(path, &c, &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (!on_dsp_card(c) || !argument_names_file(c))
            continue;
        char name[16];
        snprintf(name, sizeof name, "G%02d", ++count);
        std::ofstream out(std::string(argv[2]) + "/" + name + ".MIX", std::ios::binary);
        out << c.files[0].second;
        if (!out.flush()) {
            fprintf(stderr, "cannot write %s.MIX\n", name);
            return 1;
        }
        printf("%s %s\n", name, c.name.c_str());
    }
    if (count == 0 || count > 99) {
        fprintf(stderr, "%d golden cases on a DSP card in %s\n", count, argv[1]);
        return 1;
    }
    return 0;
}
