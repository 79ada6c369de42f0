// The DOS fuzzers' emulated side (see dos_fuzz.h).

#include "dos_fuzz.h"

#include <stdio.h>
#include <stdlib.h>

#include <bitset>
#include <string>

#include "dos_program.h"

// Offsets from the program's segment: a .COM's 64 KiB, an .EXE's memory.
const uint32_t IMAGE_SPACE = 0x40000;
const size_t BLOCK_COUNTERS = 16384;
const size_t PAIR_COUNTERS = 16384;

__attribute__((used, section("__libfuzzer_extra_counters")))
static uint8_t counters[BLOCK_COUNTERS + PAIR_COUNTERS];

static std::bitset<IMAGE_SPACE> blocks_reached;  // every input so far
static std::bitset<IMAGE_SPACE> bytes_reached;
static uint32_t previous_block;
static fuzzed_program opened;
static size_t program_size;

static void on_block(uint32_t offset, uint32_t size)
{
    if (offset < IMAGE_SPACE && !blocks_reached[offset]) {
        blocks_reached[offset] = true;
        for (uint32_t i = offset; i < offset + size && i < IMAGE_SPACE; i++)
            bytes_reached[i] = true;
    }
    uint8_t &block = counters[offset % BLOCK_COUNTERS];
    block += block != 0xFF;
    uint8_t &pair = counters[BLOCK_COUNTERS + ((previous_block * 31) ^ offset) % PAIR_COUNTERS];
    pair += pair != 0xFF;
    previous_block = offset;
}

static void report_coverage(void)
{
    fprintf(stderr, "%s: %s coverage: %zu blocks, %zu of its %zu bytes\n", opened.fuzzer,
            opened.name, blocks_reached.count(), bytes_reached.count(), program_size);
    const char *path = getenv("MIXLOAD_FUZZ_BLOCKS");
    FILE *file = path ? fopen(path, "w") : nullptr;
    if (!file)
        return;
    for (uint32_t i = 0; i < IMAGE_SPACE; i++)
        if (bytes_reached[i])
            fprintf(file, "%04x\n", i);
    fclose(file);
}

void open_fuzzed_program(const fuzzed_program &program, machine_io io)
{
    const char *path = getenv(program.path_variable);
    dos_program file;
    file.path = path ? path : program.path;
    io.on_block = on_block;
    std::string error;
    if (!open_counting_blocks(&file, program.name, io, program.budget, &error)) {
        fprintf(stderr, "%s: cannot run %s\n", program.fuzzer, error.c_str());
        exit(1);
    }
    opened = program;
    program_size = file.image.size();
    atexit(report_coverage);
}

bool run_fuzzed_program(machine_options options, const char *file_name, const uint8_t *file,
                        size_t file_size, int arg_count, const char *const *args,
                        machine_result *result)
{
    options.budget = opened.budget;
    options.plant_divergence = getenv("MIXLOAD_FUZZ_PLANT") != nullptr;
    machine_set_options(options);
    machine_clear_files();
    machine_add_file(file_name, file, file_size);
    previous_block = 0;
    return machine_run(arg_count, args, result);
}
