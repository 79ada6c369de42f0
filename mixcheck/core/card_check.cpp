// mixcheck --card. MIXLOAD's own steps decide: its probe of the chip, then
// its ready test of the DSP. The reset and the version query after them
// are told for information; every wait has a bound, and a timeout is told.

#include "mixcheck/core/card_check.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/status.h"
#include "mixer/mixer.h"
#include "mixer/sb16_mixer.h"

// The waits are MIXLOAD's own (mixer.h), and DSP_READY_POLLS bounds the
// waits for a byte at 22Ah too; the ports and answers of the SB16's check
// are sb16_mixer.h's.
const uint8_t BIT_7 = 0x80;

// value as hex digits with an "h", as the manuals write ports and bytes.
static void out_hex(unsigned value, int digits)
{
    char text[8];
    text[digits] = 'h';
    text[digits + 1] = '\0';
    for (int i = digits - 1; i >= 0; i--, value >>= 4)
        text[i] = "0123456789ABCDEF"[value & 15];
    out("%s", text);
}

// Reads port until bit 7 is as wanted, at most DSP_READY_POLLS times, and
// tells it.
static bool poll(uint16_t port, bool set)
{
    const char *state = set ? "set" : "clear";
    out_hex(port, 3);
    for (uint16_t left = DSP_READY_POLLS; left > 0; left--) {
        if (((card_port_read(port) & BIT_7) != 0) == set) {
            out(" bit 7 %s at read %u of %u", state, (unsigned)(DSP_READY_POLLS - left + 1),
                (unsigned)DSP_READY_POLLS);
            return true;
        }
    }
    out(" bit 7 not %s in %u reads: timeout", state, (unsigned)DSP_READY_POLLS);
    return false;
}

// MIXLOAD's ready test, then the byte to 22Ch when it passes.
static bool dsp_ready(void)
{
    return poll(DSP_WRITE_PORT, false);
}

// A byte from 22Ah once 22Eh says one waits; -1 on a timeout.
static int dsp_read(void)
{
    out("\n  ");
    if (!poll(SB16_DSP_DATA_PORT, true))
        return -1;
    uint8_t byte = card_port_read(SB16_DSP_READ_PORT);
    out("; 22Ah reads ");
    out_hex(byte, 2);
    return byte;
}

static int verdict(int major, int minor)
{
    if (major == SB16_DSP_MAJOR) {
        out("DSP %d.%02d, of the SB16 family that DOSBox, QEMU and Bochs emulate:\n"
            "MIXLOAD's DSP commands are other commands there, and no level is set.\n"
            "Use MIXLOAD /16 for it, and check the mix file with MIXCHECK --route sb16.\n",
            major, minor);
        return EXIT_CARD_SB16;
    }
    if (major < 0)
        out("A DSP, its version not read");
    else
        out("DSP %d.%02d", major, minor);
    out(": MIXLOAD takes the DSP route.\n"
        "Whether this DSP takes those bytes as mixer levels cannot be told from here.\n");
    return EXIT_CARD_DSP;
}

int check_card(void)
{
    if (!card_ports_open())
        return EXIT_USAGE;
    out("The card at 220h, as MIXLOAD finds it (no level is written):\n");
    card_port_write(MIXER_PORT, PROBE_VALUE);
    card_busy_delay(PROBE_DELAY);
    uint8_t answer = card_port_read(MIXER_PORT);
    out("probe: 80h to 22Fh, busy_delay(199); 22Fh reads ");
    out_hex(answer, 2);
    out("\n");
    if (answer == PROBE_ANSWER) {
        out("The chip answers: MIXLOAD sets this card through it.\n");
        card_ports_close();
        return EXIT_CARD_CHIP;
    }
    out("ready test: ");
    bool ready = dsp_ready();

    // For information: the reset of a "stereo on" or "stereo off" file,
    // then E1h through the same ready test, and its two bytes.
    out("\nreset, as MIXLOAD gives it: 1 to 226h, busy_delay(100), 0 to 226h");
    card_port_write(DSP_RESET_PORT, 1);
    card_busy_delay(DSP_RESET_DELAY);
    card_port_write(DSP_RESET_PORT, 0);
    int reset = dsp_read();
    if (reset >= 0 && reset != SB16_RESET_ANSWER)
        out(", not AAh");
    out("\nE1h: ");
    int major = -1, minor = -1;
    if (dsp_ready()) {
        card_port_write(DSP_WRITE_PORT, SB16_CMD_VERSION);
        out("; E1h to 22Ch");
        major = dsp_read();
        if (major >= 0)
            minor = dsp_read();
        if (minor < 0)
            major = -1;
    }
    out("\n");
    card_ports_close();
    if (!ready) {
        out("No card answers: MIXLOAD ends with \"DSP not responding.\"\n");
        return EXIT_CARD_NONE;
    }
    return verdict(major, minor);
}
