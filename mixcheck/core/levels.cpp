// --levels: what the bytes a route sent say, as a table's values. For the
// register-port chip, whose registers are known, what it ends up holding;
// for a card without it, what each register byte last received and from
// which entry, every write to it kept where there were two.

#include "mixcheck/core/explain.h"
#include "mixcheck/core/levels.h"
#include "mixcheck/core/report.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"
#include "mixer/sb16_mixer.h"

const int MODE_REGISTER = chip_register(REG_MODE_STEREO);

static void keep_chip_levels(const route_run *run)
{
    chip_levels c;
    c.mode = NOT_SET;
    for (int i = 0; i < CHIP_REGISTERS; i++)
        c.level[i] = NOT_SET;
    // The probe's record holds only the probe byte.
    for (int i = 1; i < run->record_count; i++) {
        const record *r = &run->records[i];
        for (int j = 0; j < r->event_count; j++) {
            const port_event *e = &r->events[j];
            if (e->kind != EVENT_OUT || e->number != MIXER_PORT)
                continue;
            int reg = chip_register(e->byte);
            if (reg == MODE_REGISTER)
                c.mode = (int8_t)chip_level(e->byte);
            else if (reg < CHIP_REGISTERS)
                c.level[reg] = (int8_t)chip_level(e->byte);
        }
    }
    put_chip_levels(&c);
}

// The SB16's level registers: each pair of writes, a register number to
// 224h and a byte to 225h, after the card check's record.
static void keep_sb16_table(const route_run *run)
{
    sb16_table t;
    for (int i = 0; i < SB16_TABLE_REGISTERS; i++) {
        t.byte[i] = NOT_SET;
        t.record[i] = NOT_SET;
    }
    for (int i = 1; i < run->record_count; i++) {
        const record *r = &run->records[i];
        int reg = -1;
        for (int j = 0; j < r->event_count; j++) {
            const port_event *e = &r->events[j];
            if (e->kind != EVENT_OUT)
                continue;
            if (e->number == SB16_MIXER_INDEX_PORT) {
                reg = e->byte - SB16_TABLE_FIRST;
            } else if (e->number == SB16_MIXER_DATA_PORT && reg >= 0 &&
                       reg < SB16_TABLE_REGISTERS) {
                t.byte[reg] = e->byte;
                t.record[reg] = (int8_t)i;
            }
        }
    }
    put_sb16_table(&t);
}

// One channel command as the table needs it.
struct channel_write {
    uint8_t reg;
    uint8_t data;
    int8_t position;
    bool right;                 // the second command of a stereo entry
    int8_t row;                 // the row its bytes name, or -1
    int8_t record;
};

struct dsp_writes {
    channel_write channel[MAX_DSP_WRITES];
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
        if (b[j] == DSP_CMD_CHANNEL && j + 2 < n && d->count < MAX_DSP_WRITES) {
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

// Where a master's value came from, as the record that sent it read.
static dsp_master_row master_row(const route_run *run, int value, int index)
{
    dsp_master_row row = { (int16_t)value, FROM_OWN, (int8_t)index, -1 };
    if (value == NOT_SET)
        return row;
    const record *r = &run->records[index];
    // A read at the end of the file sends the value held from before.
    if ((read_failed(r) || !r->read.number.converted) && r->origin == ORIGIN_START) {
        row.source = FROM_START;
    } else if (read_failed(r) || r->read.number.at_end) {
        row.source = FROM_AGAIN_AT_END;
        row.record = r->origin_record;
    } else if (!r->read.number.converted) {
        // A word that is no number leaves the value held in place.
        row.source = FROM_HELD;
        row.record = r->origin_record;
        row.held_for = (int8_t)index;
    }
    return row;
}

static void keep_dsp_levels(const route_run *run)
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
    // Each register byte once, in order, with every write it received.
    int rows = 0;
    for (int reg = 0; reg < 256; reg++) {
        int writes = 0;
        for (int i = 0; i < d.count; i++)
            writes += d.channel[i].reg == reg;
        int seen = 0;
        for (int i = 0; i < d.count; i++) {
            const channel_write *c = &d.channel[i];
            if (c->reg != reg)
                continue;
            seen++;
            dsp_write_row w = { c->reg,   c->data,   c->position,
                                c->right, c->row,    c->record,
                                seen == 1, writes > 1 && seen == writes };
            put_dsp_write(rows++, &w);
        }
    }
    dsp_summary s = {};
    s.output = (int16_t)d.output;
    s.write_count = (int8_t)rows;
    for (int m = 0; m < MASTER_ENTRIES; m++)
        s.masters[m] = master_row(run, d.master[m], d.master_record[m]);
    put_dsp_summary(&s);
}

void keep_levels(file_records *f, const route_run *run)
{
    route_report *report = &f->routes[run->route];
    // The entries as read, for the from column.
    for (int i = 0; i < run->record_count; i++) {
        line_buf entry = {};
        add_entry_as_read(&entry, &run->records[i]);
        table_entry e = { {}, (int32_t)read_offset(&run->records[i]) };
        if (!keep_pool_text(f, entry.text, &e.entry)) {
            f->lines_not_kept++;
            return;
        }
        put_table_entry(i, &e);
    }
    if (run->route == ROUTE_REGISTER)
        keep_chip_levels(run);
    else if (run->route == ROUTE_SB16)
        keep_sb16_table(run);
    else
        keep_dsp_levels(run);
    report->has_levels = true;
}
