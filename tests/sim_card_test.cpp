// The simulated cards' answers, each case a card and a port script in the
// trace's own form: "out PORT BYTE" writes, "in PORT BYTE" reads and must
// give that byte.

#include <stdio.h>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "sim/card.h"

struct script_case {
    const char *name;
    card_kind card;
    const char *script;
};

// The standard reset (1, then 0 to 226h), then 22Eh and 22Ah.
#define RESET "out 226 01\nout 226 00\n"

static const script_case CASES[] = {
    // Reset: AAh once, then nothing waits.
    { "dsp_reset_answers_aa", CARD_DSP, RESET "in 22e ff\nin 22a aa\nin 22e 7f\nin 22a ff\n" },
    { "dsp_nothing_before_reset", CARD_DSP, "in 22e 7f\nin 22a ff\n" },
    // MIXLOAD lowers the line without raising it for most headers.
    { "dsp_lowering_only_is_no_reset", CARD_DSP, "out 226 00\nin 22e 7f\n" },
    { "dsp_raised_line_holds_no_byte", CARD_DSP, "out 226 01\nin 22e 7f\nout 226 00\nin 22e ff\n" },
    { "dsp_slow_reset_shows_late", CARD_DSP_SLOW,
      RESET "in 22e 7f\nin 22e 7f\nin 22e 7f\nin 22e ff\nin 22a aa\nin 22e 7f\n" },
    // E1h: the version, 3.02, one byte at a time.
    { "dsp_version", CARD_DSP,
      "in 22c 7f\nout 22c e1\nin 22e ff\nin 22a 03\nin 22e ff\nin 22a 02\nin 22e 7f\n" },
    { "dsp_slow_version", CARD_DSP_SLOW,
      "in 22c ff\nin 22c ff\nin 22c ff\nin 22c 7f\nout 22c e1\n"
      "in 22e 7f\nin 22e 7f\nin 22e 7f\nin 22e ff\nin 22a 03\n"
      "in 22e 7f\nin 22e 7f\nin 22e 7f\nin 22e ff\nin 22a 02\nin 22e 7f\n" },
    { "dsp_version_after_reset_answer", CARD_DSP,
      RESET "in 22e ff\nin 22a aa\nout 22c e1\nin 22e ff\nin 22a 03\nin 22e ff\nin 22a 02\n" },
    // E1h as a parameter of MIXLOAD's commands is no query.
    { "dsp_e1_as_master_value", CARD_DSP, "out 22c 41\nout 22c e1\nin 22e 7f\n" },
    { "dsp_e1_as_channel_bytes", CARD_DSP,
      "out 22c 43\nout 22c e1\nout 22c e1\nin 22e 7f\nout 22c e1\nin 22e ff\nin 22a 03\n" },
    { "dsp_e1_as_output_mode", CARD_DSP, "out 22c 56\nout 22c e1\nin 22e 7f\n" },
    { "dsp_unknown_command_takes_none", CARD_DSP, "out 22c 99\nout 22c e1\nin 22e ff\n" },
    // A reset drops an unread answer and a command's parameters.
    { "dsp_reset_drops_answer", CARD_DSP,
      "out 22c e1\nout 226 01\nin 22e 7f\nout 226 00\nin 22e ff\nin 22a aa\nin 22e 7f\n" },
    { "dsp_reset_drops_parameters", CARD_DSP, "out 22c 43\n" RESET "in 22a aa\nout 22c e1\nin 22e ff\n" },
    // The other cards have no DSP: every DSP port floats.
    { "register_has_no_dsp", CARD_REGISTER,
      RESET "in 22e ff\nin 22a ff\nout 22c e1\nin 22c ff\nin 22e ff\nin 22a ff\nin 22f ff\n" },
    { "register_chip_answers", CARD_REGISTER, "out 22f 80\nin 22f cc\n" },
    { "none_floats", CARD_NONE,
      RESET "in 22e ff\nin 22a ff\nout 22c e1\nin 22c ff\nin 22e ff\nin 22a ff\n"
      "out 22f 80\nin 22f ff\n" },
    // The DSP cards keep their ready flag as before.
    { "dsp_always_ready", CARD_DSP, RESET "in 22c 7f\nout 22c 43\nin 22c 7f\n" },
    { "dsp_slow_busy_after_write", CARD_DSP_SLOW,
      "in 22c ff\nin 22c ff\nin 22c ff\nin 22c 7f\nin 22c 7f\nout 22c 56\nin 22c ff\n" },
};

void PrintTo(const script_case &c, std::ostream *os)
{
    *os << c.name;
}

class sim_card_script : public testing::TestWithParam<script_case> {};

TEST_P(sim_card_script, answers)
{
    const script_case &c = GetParam();
    sim_card card;
    card_reset(&card, c.card);
    std::istringstream lines(c.script);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        char kind[4];
        unsigned port, byte;
        ASSERT_EQ(sscanf(line.c_str(), "%3s %x %x", kind, &port, &byte), 3) << line;
        if (std::string(kind) == "out") {
            card_write(&card, (uint16_t)port, (uint8_t)byte);
            continue;
        }
        ASSERT_EQ(std::string(kind), "in") << line;
        EXPECT_EQ(card_read(&card, (uint16_t)port), byte)
            << "line " << number << ": " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, sim_card_script, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<script_case> &info) {
                             return std::string(info.param.name);
                         });
