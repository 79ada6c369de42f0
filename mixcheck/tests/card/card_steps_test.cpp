// mixcheck.card_steps: check_card against scripted cards, in process, for
// the answers no simulated card gives: each step's timeout, a reset that
// does not answer AAh, versions of each family. Each case gives what each
// port reads, in turn (the last answer stays), and the whole output, the
// status and every byte the check writes, with its waits.

#include <stdio.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mixcheck/core/card_check.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/status.h"

namespace {

std::map<uint16_t, std::vector<uint8_t>> answers;
std::map<uint16_t, size_t> reads;
std::string writes;
std::string output;
int opened, closed;

void keep_output(const char *text, size_t length)
{
    output.append(text, length);
}

struct step_case {
    const char *name;
    // "PORT: BYTE BYTE..." lines; a port not named reads FFh.
    const char *card;
    int status;
    const char *writes;     // "PORT=BYTE" for each write, "DCOUNT" for each wait, in order
    const char *output;
};

#define PROBE "The card at 220h, as MIXLOAD finds it (no level is written):\n" \
              "probe: 80h to 22Fh, busy_delay(199); 22Fh reads FFh\n"
#define READY "ready test: 22Ch bit 7 clear at read 1 of 65535\n"
#define RESET "reset, as MIXLOAD gives it: 1 to 226h, busy_delay(100), 0 to 226h\n"
#define RESET_OK RESET "  22Eh bit 7 set at read 1 of 65535; 22Ah reads AAh\n"
#define E1 "E1h: 22Ch bit 7 clear at read 1 of 65535; E1h to 22Ch\n"
#define BYTE(b) "  22Eh bit 7 set at read 1 of 65535; 22Ah reads " b "\n"
#define PROBE_WRITES "22F=80 D199 "
#define RESET_WRITES "226=01 D100 226=00 "
#define ALL_WRITES PROBE_WRITES RESET_WRITES "22C=E1 "
#define WHETHER "Whether this DSP takes those bytes as mixer levels cannot be told from here.\n"
#define OTHER(v) "DSP " v ": MIXLOAD takes the DSP route.\n" WHETHER
#define UNREAD "A DSP, its version not read: MIXLOAD takes the DSP route.\n" WHETHER
#define SB16(v) "DSP " v ", of the SB16 family that DOSBox, QEMU and Bochs emulate:\n" \
                "MIXLOAD's DSP commands are other commands there, and no level is set.\n" \
                "Use MIXLOAD /16 for it, and check the mix file with MIXCHECK --route sb16.\n"

const step_case CASES[] = {
    { "chip_ends_the_check", "22F: CC", EXIT_CARD_CHIP, PROBE_WRITES,
      "The card at 220h, as MIXLOAD finds it (no level is written):\n"
      "probe: 80h to 22Fh, busy_delay(199); 22Fh reads CCh\n"
      "The chip answers: MIXLOAD sets this card through it.\n" },
    // Only CCh is the chip's answer.
    { "other_byte_is_no_chip", "22F: CD\n22C: 7F\n22E: FF\n22A: AA 04 05", EXIT_CARD_SB16,
      ALL_WRITES,
      "The card at 220h, as MIXLOAD finds it (no level is written):\n"
      "probe: 80h to 22Fh, busy_delay(199); 22Fh reads CDh\n"
      READY RESET_OK E1 BYTE("04h") BYTE("05h") SB16("4.05") },
    { "sb16_4_13", "22C: 7F\n22E: FF\n22A: AA 04 0D", EXIT_CARD_SB16, ALL_WRITES,
      PROBE READY RESET_OK E1 BYTE("04h") BYTE("0Dh") SB16("4.13") },
    { "sb_2_01", "22C: 7F\n22E: FF\n22A: AA 02 01", EXIT_CARD_DSP, ALL_WRITES,
      PROBE READY RESET_OK E1 BYTE("02h") BYTE("01h") OTHER("2.01") },
    { "dsp_5_00", "22C: 7F\n22E: FF\n22A: AA 05 00", EXIT_CARD_DSP, ALL_WRITES,
      PROBE READY RESET_OK E1 BYTE("05h") BYTE("00h") OTHER("5.00") },
    // MIXLOAD's ready test waits out a busy DSP, as its own poll does.
    { "ready_after_busy_reads", "22C: FF FF FF FF FF 7F\n22E: 7F 7F FF\n22A: AA 03 02",
      EXIT_CARD_DSP, ALL_WRITES,
      PROBE "ready test: 22Ch bit 7 clear at read 6 of 65535\n" RESET
      "  22Eh bit 7 set at read 3 of 65535; 22Ah reads AAh\n" E1 BYTE("03h") BYTE("02h")
      OTHER("3.02") },
    // A timeout at each step, told as such.
    { "no_card", "", EXIT_CARD_NONE, PROBE_WRITES RESET_WRITES,
      PROBE "ready test: 22Ch bit 7 not clear in 65535 reads: timeout\n" RESET
      "  22Eh bit 7 set at read 1 of 65535; 22Ah reads FFh, not AAh\n"
      "E1h: 22Ch bit 7 not clear in 65535 reads: timeout\n"
      "No card answers: MIXLOAD ends with \"DSP not responding.\"\n" },
    { "reset_unanswered", "22C: 7F\n22E: 7F\n22A: 03", EXIT_CARD_DSP, ALL_WRITES,
      PROBE READY RESET "  22Eh bit 7 not set in 65535 reads: timeout\n"
      "E1h: 22Ch bit 7 clear at read 1 of 65535; E1h to 22Ch\n"
      "  22Eh bit 7 not set in 65535 reads: timeout\n"
      UNREAD },
    { "reset_answers_other", "22C: 7F\n22E: FF\n22A: 55 03 01", EXIT_CARD_DSP, ALL_WRITES,
      PROBE READY RESET "  22Eh bit 7 set at read 1 of 65535; 22Ah reads 55h, not AAh\n" E1
      BYTE("03h") BYTE("01h") OTHER("3.01") },
    // Ready for MIXLOAD's test, then busy for good: E1h is never written.
    { "e1_never_ready", "22C: 7F FF\n22E: FF\n22A: AA", EXIT_CARD_DSP, PROBE_WRITES RESET_WRITES,
      PROBE READY RESET_OK "E1h: 22Ch bit 7 not clear in 65535 reads: timeout\n"
      UNREAD },
    // The major version comes, the minor never does.
    { "minor_never_comes", "22C: 7F\n22E: FF FF 7F\n22A: AA 04", EXIT_CARD_DSP, ALL_WRITES,
      PROBE READY RESET_OK E1 BYTE("04h") "  22Eh bit 7 not set in 65535 reads: timeout\n"
      UNREAD },
};

void load_card(const char *text)
{
    answers.clear();
    reads.clear();
    writes.clear();
    output.clear();
    opened = closed = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string port;
        words >> port;
        unsigned byte;
        std::vector<uint8_t> &list = answers[(uint16_t)std::stoul(port, nullptr, 16)];
        while (words >> std::hex >> byte)
            list.push_back((uint8_t)byte);
    }
}

void PrintTo(const step_case &c, std::ostream *os)
{
    *os << c.name;
}

class card_steps : public testing::TestWithParam<step_case> {};

TEST_P(card_steps, output_status_and_writes)
{
    const step_case &c = GetParam();
    load_card(c.card);
    write_out = keep_output;
    write_err = keep_output;
    EXPECT_EQ(check_card(), c.status);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    // As every line of MIXCHECK.EXE, within 79 columns.
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_LE(line.size(), 79u) << line;
}

INSTANTIATE_TEST_SUITE_P(cases, card_steps, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<step_case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

bool card_ports_open(void)
{
    opened++;
    return true;
}

void card_ports_close(void)
{
    closed++;
}

uint8_t card_port_read(uint16_t port)
{
    auto found = answers.find(port);
    if (found == answers.end() || found->second.empty())
        return 0xFF;
    size_t at = reads[port]++;
    const std::vector<uint8_t> &list = found->second;
    return list[at < list.size() ? at : list.size() - 1];
}

void card_port_write(uint16_t port, uint8_t byte)
{
    char text[16];
    snprintf(text, sizeof text, "%03X=%02X ", port, byte);
    writes += text;
}

void card_busy_delay(int16_t count)
{
    writes += "D" + std::to_string(count) + " ";
}
