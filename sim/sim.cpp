#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sim/card.h"
#include "sim/sim.h"

const char SIM_CARD_NAMES[] = "register, dsp, dsp-slow, none, sb16, sb16-mute";

static const struct {
    const char *name;
    card_kind kind;
} CARD_TABLE[] = {
    { "register", CARD_REGISTER },
    { "dsp",      CARD_DSP },
    { "dsp-slow", CARD_DSP_SLOW },
    { "none",     CARD_NONE },
    { "sb16",     CARD_SB16 },
    { "sb16-mute", CARD_SB16_MUTE },
};

static sim_card card;
static FILE *trace_file;

static bool card_by_name(const char *name, card_kind *kind)
{
    for (const auto &row : CARD_TABLE) {
        if (strcmp(row.name, name) == 0) {
            *kind = row.kind;
            return true;
        }
    }
    return false;
}

bool sim_configure(const char *card_name, const char *trace_path)
{
    card_kind kind = CARD_REGISTER;
    if (card_name && !card_by_name(card_name, &kind)) {
        fprintf(stderr, "MIXLOAD_CARD=%s is not a card; use one of: %s\n",
                card_name, SIM_CARD_NAMES);
        return false;
    }
    card_reset(&card, kind);

    if (trace_file && trace_file != stderr)
        fclose(trace_file);
    trace_file = nullptr;
    if (!trace_path)
        return true;
    if (strcmp(trace_path, "-") == 0) {
        trace_file = stderr;
        return true;
    }
    trace_file = fopen(trace_path, "w");
    if (!trace_file) {
        fprintf(stderr, "MIXLOAD_TRACE=%s: cannot create the trace file\n",
                trace_path);
        return false;
    }
    return true;
}

bool sim_configure_from_env(void)
{
    return sim_configure(getenv("MIXLOAD_CARD"), getenv("MIXLOAD_TRACE"));
}

uint8_t sim_in(uint16_t port)
{
    uint8_t byte = card_read(&card, port);
    if (trace_file)
        fprintf(trace_file, "in %03x %02x\n", port, byte);
    return byte;
}

void sim_out(uint16_t port, uint8_t byte)
{
    card_write(&card, port, byte);
    if (trace_file)
        fprintf(trace_file, "out %03x %02x\n", port, byte);
}

void sim_delay(int count)
{
    if (trace_file)
        fprintf(trace_file, "delay %d\n", count);
}

void sim_flush(void)
{
    if (trace_file)
        fflush(trace_file);
}
