// --levels: what the bytes a route sent say, as a plain ASCII table. For
// the register-port chip, whose registers are known, what it ends up
// holding; for a card without it, what each register byte last received
// and from which entry, every write to it shown where there were two.

#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixcheck/core/levels.h"
#include "mixer/mixer.h"

const int REGISTER_COUNT = 14;          // register indexes 0..13
const int MODE_REGISTER = chip_register(REG_MODE_STEREO);
const int LEVEL_HIGH = 7;
const int MASTER_BAR = 32;
const int NOT_SET = -1;

// "####...." of width cells, filled in proportion to value out of high.
static void print_bar(int value, int high, int width)
{
    char bar[40];
    int filled = (value * width + high / 2) / high;
    for (int i = 0; i < width; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    out("%s", bar);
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
        const record *r = &run->records[i];
        for (int j = 0; j < r->event_count; j++) {
            const port_event *e = &r->events[j];
            if (e->kind != EVENT_OUT || e->number != MIXER_PORT)
                continue;
            int reg = chip_register(e->byte);
            if (reg == MODE_REGISTER)
                mode = chip_level(e->byte);
            else if (reg < REGISTER_COUNT)
                level[reg] = chip_level(e->byte);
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

// One channel command as a table row needs it.
struct channel_write {
    uint8_t reg;
    uint8_t data;
    int8_t position;
    bool right;                 // the second command of a stereo entry
    int8_t row;                 // the row its bytes name, or -1
    int8_t record;
};

const int MAX_WRITES = 2 * CHANNEL_POSITIONS;

struct dsp_writes {
    channel_write channel[MAX_WRITES];
    int count;
    int output;                 // the last output-mode value, or NOT_SET
    int master[MASTER_ENTRIES];
    int master_record[MASTER_ENTRIES];
};

// The DSP commands of one record. A channel entry sends one channel
// command, or two in stereo, the second for the right register.
static void decode_record(dsp_writes *d, const record *r, int index, int position)
{
    uint8_t b[MAX_EVENTS];
    int n = 0;
    for (int i = 0; i < r->event_count; i++)
        if (r->events[i].kind == EVENT_OUT && r->events[i].number == DSP_WRITE_PORT)
            b[n++] = r->events[i].byte;
    int channel_commands = 0;
    for (int j = 0; j < n;) {
        if (b[j] == DSP_CMD_CHANNEL && j + 2 < n && d->count < MAX_WRITES) {
            channel_write *c = &d->channel[d->count++];
            c->reg = b[j + 1];
            c->data = b[j + 2];
            c->position = (int8_t)position;
            c->right = channel_commands++ > 0;
            c->row = (int8_t)(c->right ? d->channel[d->count - 2].row
                                       : dsp_row(b[j + 1], b[j + 2], position));
            c->record = (int8_t)index;
            j += 3;
        } else if (b[j] == DSP_CMD_OUTPUT_MODE && j + 1 < n) {
            d->output = b[j + 1];
            j += 2;
        } else if ((b[j] == DSP_CMD_MASTER_LEFT || b[j] == DSP_CMD_MASTER_RIGHT) && j + 1 < n) {
            int m = b[j] == DSP_CMD_MASTER_RIGHT;
            d->master[m] = b[j + 1];
            d->master_record[m] = index;
            j += 2;
        } else {
            j++;
        }
    }
}

static void add_from(line_buf *b, source *s, const record *r)
{
    add_entry_as_read(b, r);
    int line, column;
    place(s, read_offset(r), &line, &column);
    add(b, " at %d:%d", line, column);
}

static void print_channel_write(source *s, const route_run *run, const channel_write *c,
                                bool first, bool last, bool twice)
{
    line_buf from = {};
    add_from(&from, s, &run->records[c->record]);
    add(&from, ", channel %d%s", c->position, c->right ? " right" : "");
    if (twice && last)
        add(&from, " (last)");
    if (first)
        out("  %02x        ", c->reg);
    else
        out("            ");
    if (c->row >= 0)
        out("%02x    %-4d ", c->data, c->row);
    else
        out("%02x    ?    ", c->data);
    out("%s\n", from.text);
}

static void print_dsp_levels(source *s, const route_run *run)
{
    dsp_writes d = {};
    d.output = d.master[0] = d.master[1] = NOT_SET;
    int position = 0;
    for (int i = 1; i < run->record_count; i++) {
        const record *r = &run->records[i];
        if (r->kind == REC_ENTRY && !r->in_master)
            position++;
        decode_record(&d, r, i, position);
    }
    out("%s: DSP-command route: what each register byte last received\n", s->path);
    if (d.output == NOT_SET)
        out("  output    not set\n");
    else
        out("  output    %s [%02x %02x]\n", d.output == OUTPUT_STEREO ? "stereo" : "mono",
            DSP_CMD_OUTPUT_MODE, d.output);
    out("  register  data  row  from\n");
    // Each register byte once, in order, with every write it received.
    for (int reg = 0; reg < 256; reg++) {
        int writes = 0;
        for (int i = 0; i < d.count; i++)
            writes += d.channel[i].reg == reg;
        int seen = 0;
        for (int i = 0; i < d.count; i++) {
            if (d.channel[i].reg != reg)
                continue;
            seen++;
            print_channel_write(s, run, &d.channel[i], seen == 1, seen == writes, writes > 1);
        }
    }
    const char *sides[MASTER_ENTRIES] = { "left", "right" };
    for (int m = 0; m < MASTER_ENTRIES; m++) {
        out("  master %-5s ", sides[m]);
        if (d.master[m] == NOT_SET) {
            out("not set\n");
            continue;
        }
        out("%-4d ", d.master[m]);
        print_bar(d.master[m], MAX_MASTER_VALUE, MASTER_BAR);
        line_buf from = {};
        const record *r = &run->records[d.master_record[m]];
        // A read at the end of the file sends the value held from before.
        if ((read_failed(r) || !r->read.number.converted) && r->origin == ORIGIN_START) {
            add(&from, "the starting value: no number had been read");
        } else if (read_failed(r) || !r->read.number.converted) {
            add_from(&from, s, &run->records[r->origin_record]);
            add(&from, ", again at the end of the file");
        } else {
            add_from(&from, s, r);
        }
        out("  %s\n", from.text);
    }
}

void print_levels(source *s, const route_run *run)
{
    if (run->route == ROUTE_REGISTER)
        print_chip_levels(s->path, run);
    else
        print_dsp_levels(s, run);
}
