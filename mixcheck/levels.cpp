// --levels: what the card ends up holding after a route, as a plain ASCII
// table, decoded from the port bytes the run recorded.

#include <stdio.h>
#include <string.h>

#include "mixcheck/mixcheck.h"
#include "mixcheck/report.h"
#include "mixer/mixer.h"

const int REGISTER_COUNT = 14;          // register indexes 0..13
const int MODE_REGISTER = REG_MODE_STEREO & 0x0F;
const int LEVEL_HIGH = 7;
const int MASTER_BAR = 32;
const int NOT_SET = -1;

// "####...." of width cells, filled in proportion to value out of high.
static void print_bar(int value, int high, int width)
{
    int filled = (value * width + high / 2) / high;
    for (int i = 0; i < width; i++)
        out("%c", i < filled ? '#' : '.');
}

// The bytes a record wrote to port, in order; returns how many.
static int outs_to(const record *r, uint16_t port, uint8_t *bytes, int room)
{
    int n = 0;
    for (int i = 0; i < r->event_count && n < room; i++)
        if (r->events[i].kind == 'o' && r->events[i].port == port)
            bytes[n++] = (uint8_t)r->events[i].value;
    return n;
}

static void print_chip_side(int level, bool pad)
{
    if (level == NOT_SET) {
        out(pad ? "%-14s" : "%s", "not set");
        return;
    }
    out("%d ", level);
    print_bar(level, LEVEL_HIGH, LEVEL_HIGH);
    if (pad)
        out("     ");
}

static void print_chip_levels(const char *path, const route_run *run)
{
    int level[REGISTER_COUNT];
    for (int i = 0; i < REGISTER_COUNT; i++)
        level[i] = NOT_SET;
    int mode = NOT_SET;
    // The probe's record holds only the probe byte.
    for (int i = 1; i < run->record_count; i++) {
        uint8_t bytes[MAX_EVENTS];
        int n = outs_to(&run->records[i], MIXER_PORT, bytes, MAX_EVENTS);
        for (int j = 0; j < n; j++) {
            int reg = bytes[j] & 0x0F, field = (bytes[j] >> 4) & 7;
            if (reg == MODE_REGISTER)
                mode = field;
            else if (reg < REGISTER_COUNT)
                level[reg] = field;
        }
    }
    out("%s: register-port route: the chip ends up holding\n", path);
    out("  mode      %s\n", mode == NOT_SET ? "not set" : mode ? "stereo" : "mono");
    out("  channel   left          right\n");
    // One row per source, named by its left entry without the L.
    for (const channel &c : channel_sequence) {
        if (c.scale == SCALE_NONE || c.reg >= RIGHT_CHANNEL_REGISTER)
            continue;
        out("  %-9.*s ", (int)strlen(c.name) - 1, c.name);
        print_chip_side(level[c.reg], true);
        print_chip_side(level[c.reg + RIGHT_CHANNEL_REGISTER], false);
        out("\n");
    }
}

static int dsp_row_of(uint8_t base, uint8_t code)
{
    for (int i = 0; i <= MAX_CHANNEL_ROW; i++)
        if (dsp_level[i].base == base && dsp_level[i].code == code)
            return i;
    return NOT_SET;
}

struct dsp_state {
    int row[CHANNEL_POSITIONS + 1];          // by position, 1..12
    int left_reg[CHANNEL_POSITIONS + 1];
    int right_reg[CHANNEL_POSITIONS + 1];
    int output;
    int master[2];
};

// One record's DSP commands. Its first channel command names the position
// (the left register); a second one is the right register of the same.
static void decode_dsp_record(dsp_state *st, const record *r)
{
    uint8_t b[MAX_EVENTS];
    int n = outs_to(r, DSP_WRITE_PORT, b, MAX_EVENTS);
    int position = NOT_SET;
    for (int j = 0; j < n;) {
        if (b[j] == DSP_CMD_CHANNEL && j + 2 < n) {
            if (position == NOT_SET) {
                position = b[j + 1] & 0x0F;
                if (position >= 1 && position <= CHANNEL_POSITIONS) {
                    st->row[position] = dsp_row_of(b[j + 1] & 0xF0, b[j + 2]);
                    st->left_reg[position] = b[j + 1];
                    st->right_reg[position] = NOT_SET;
                }
            } else if (position >= 1 && position <= CHANNEL_POSITIONS) {
                st->right_reg[position] = b[j + 1];
            }
            j += 3;
        } else if (b[j] == DSP_CMD_OUTPUT_MODE && j + 1 < n) {
            st->output = b[j + 1];
            j += 2;
        } else if ((b[j] == DSP_CMD_MASTER_LEFT || b[j] == DSP_CMD_MASTER_RIGHT) && j + 1 < n) {
            st->master[b[j] == DSP_CMD_MASTER_RIGHT] = b[j + 1];
            j += 2;
        } else {
            j++;                        // a command cut short
        }
    }
}

static void print_dsp_levels(const char *path, const route_run *run)
{
    dsp_state st;
    for (int p = 0; p <= CHANNEL_POSITIONS; p++)
        st.row[p] = st.left_reg[p] = st.right_reg[p] = NOT_SET;
    st.output = NOT_SET;
    st.master[0] = st.master[1] = NOT_SET;
    for (int i = 1; i < run->record_count; i++)
        decode_dsp_record(&st, &run->records[i]);

    out("%s: DSP-command route: the card ends up holding\n", path);
    if (st.output == NOT_SET)
        out("  output    not set\n");
    else
        out("  output    %s [%02x %02x]\n", st.output == OUTPUT_STEREO ? "stereo" : "mono",
            DSP_CMD_OUTPUT_MODE, st.output);
    // Each position also names the entry the usual layout puts there: the
    // card takes it by its place, whatever name the file gives it.
    out("  channel   row  level                     registers  by place, %d-entry layout\n",
        CHANNEL_COUNT);
    for (int p = 1; p <= CHANNEL_POSITIONS; p++) {
        out("  %-9d ", p);
        if (st.left_reg[p] == NOT_SET) {
            out("%-42s", "not set");
        } else {
            if (st.row[p] == NOT_SET) {
                out("?    %-24s  ", "(unknown code)");
            } else {
                out("%-4d ", st.row[p]);
                print_bar(st.row[p], MAX_CHANNEL_VALUE, MAX_CHANNEL_VALUE);
                out("  ");
            }
            char regs[8];
            if (st.right_reg[p] != NOT_SET)
                snprintf(regs, sizeof regs, "%02x %02x", st.left_reg[p], st.right_reg[p]);
            else
                snprintf(regs, sizeof regs, "%02x", st.left_reg[p]);
            out("%-9s", regs);
        }
        out("  %s\n", channel_sequence[p - 1].name);
    }
    const char *sides[2] = { "left", "right" };
    for (int m = 0; m < 2; m++) {
        out("  master %-5s ", sides[m]);
        if (st.master[m] == NOT_SET) {
            out("not set\n");
            continue;
        }
        out("%-4d ", st.master[m]);
        print_bar(st.master[m], MAX_MASTER_VALUE, MASTER_BAR);
        out("\n");
    }
}

void print_levels(const char *path, const route_run *run)
{
    if (run->route == ROUTE_REGISTER)
        print_chip_levels(path, run);
    else
        print_dsp_levels(path, run);
}
