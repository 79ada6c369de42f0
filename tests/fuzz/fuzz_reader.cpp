// libFuzzer target: arbitrary bytes through the mix file reader. The
// sanitizers catch any overrun of a store; the checks below catch a reader
// that stops consuming input or leaves a store without its terminator.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mixfile/mixfile.h"

static void check_store(const char *store)
{
    if (!memchr(store, '\0', TOKEN_SIZE))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    mix_stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!mix_stream)
        return 0;
    char first[TOKEN_SIZE] = "", second[TOKEN_SIZE] = "", name[TOKEN_SIZE] = "";
    int16_t value = 0;
    read_header(first, second);
    check_store(first);
    check_store(second);
    // Every read that does not meet the end consumes at least one byte.
    size_t reads = 0;
    while (!feof(mix_stream)) {
        if (++reads > size + 1)
            abort();
        read_entry(name, &value);
        check_store(name);
        if (!names_match(name, name))
            abort();
    }
    fclose(mix_stream);
    mix_stream = nullptr;
    return 0;
}
