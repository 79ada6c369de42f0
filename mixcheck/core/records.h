#ifndef MIXCHECK_CORE_RECORDS_H
#define MIXCHECK_CORE_RECORDS_H

// A file's check as values, from which the renderers (render_text.cpp,
// render_json.cpp) make the output: each diagnostic a finding with its
// code, route, span, entry, fix-its, notes and what it claims the card
// gets; --verbose's lines of the entries read and left unread; the lines
// that are text alone; each route's summary and --levels table. They live
// in fixed arrays in the arena (arena.h), which MIXCHECK.EXE keeps outside
// its data segment, so they are written and read as copies (records.cpp).
//
// Text kept in a record is plain text in which the file's own bytes (a
// word, a name, the start of a comment) stand as runs: FILE_RUN, the
// bytes, RUN_END. In a run a byte below 8 is written as QUOTE and the byte
// plus 0x40, so that a run holds neither a NUL nor a mark. Outside runs,
// CODE_HERE (report.h) is where a note names its code. The text renderer
// shows a run's bytes as add_escaped always has (\xNN for what would not
// show), the JSON renderer each byte as the code point of its number.

#include <stddef.h>
#include <stdint.h>

#include "mixcheck/core/codes.h"
#include "mixcheck/core/record.h"
#include "mixcheck/core/source.h"

const char FILE_RUN = '\x01';
const char RUN_END = '\x02';
const char QUOTE = '\x03';
const char CODE_MARK = '\x05';

// The caps, for one file: its file-wide findings and both routes'. A
// route reads at most 16 times (the probe, the header, 14 entries); a
// read gives at most 7 findings and a line of --verbose, and after the
// reads come at most 2 findings and 19 lines, so a route makes at most
// 150 items. The file-wide findings are 3 and one a comment, which a 16 KB
// file may hold thousands of: they have a cap of their own, so that they
// never crowd out a route's. Measured, the worst file of the corpus (the
// fixtures, traps, --fix inputs, examples, fuzzers' seeds and 3,000
// generated files) needs 65 items, 32 notes, 2 fix-its and 4,429 bytes of
// text, and the worst of 912 files up to 16 KB that fuzz.mixcheck found in
// 4 minutes 96 items (18 of them file-wide), 52 notes, 6 fix-its and 7,154
// bytes, on both routes with --verbose and --levels. Past a cap a finding
// is not kept, though counted; a note at the end of the file's lines
// names the code and how many were left out.
const int MAX_FILE_FINDINGS = 64;
const int MAX_ITEMS = MAX_FILE_FINDINGS + 2 * 150 + 20;
const int MAX_NOTES = 256;
const int MAX_FIXITS = 32;
const int MAX_TEXT = 16384;
static_assert(MAX_FILE_SIZE < 32767, "an item's place is 16 bits");

// A piece of the text pool.
struct text_ref {
    uint16_t at;
    uint16_t length;
};

const int16_t NO_CLAIM = -1;
const int16_t NOT_SENT = -2;

// What a finding, or a line of --verbose, says the card gets, each
// NO_CLAIM unless its text says it: "level N" on the register-port chip
// (with the byte that holds that level), "sent as N", and on a card
// without the chip what the layout's remark says its twelfth channel and
// its masters get (a master's NOT_SENT: "is not sent").
struct claims {
    int8_t read;                // the route's read it is about: 0 the header; NO_CLAIM none
    int8_t chip_level;
    int16_t chip_byte;
    int16_t sent;
    int8_t channel_12;
    int16_t masters[2];
};

enum item_kind : uint8_t {
    ITEM_FINDING,               // a diagnostic
    ITEM_READ,                  // --verbose: an entry the route read, and what it did
    ITEM_PROBE,                 // --verbose: the route's probe
    ITEM_UNREAD,                // --verbose: an entry the route never read
    ITEM_LINE,                  // a line of text alone: --fix's fixed: lines, counts of lines left out
};

// What mending a finding's problem takes: nothing the file's text can
// give (a name MIXLOAD opens, a remark), fix-its that need no guess, or a
// guess (a suggestion it carries, such as a nearest name, is one).
enum mend_kind : uint8_t {
    MEND_NONE,
    MEND_FREE,
    MEND_GUESS,
};

// One line, or a diagnostic with its lines, at a place of the file. The
// items are kept in the order they are shown: each group (report.h's
// flush) sorted by place, the groups in the order they were made.
struct item {
    item_kind kind;
    uint8_t route;              // ROUTE_REGISTER, ROUTE_DSP; ROUTE_COUNT: the file's own
    uint8_t code;               // a finding's
    // A finding's severity, as reported, and what mending it takes: one
    // byte, as the far area holds the items with little to spare.
    uint8_t level : 4;
    mend_kind mend : 4;
    int16_t offset;             // the span's first byte; -1: the file as a whole
    int16_t length;             // the bytes of the span
    // Its line and column, found when the item is made: --fix may hand the
    // file's buffer to the mended text before the lines are shown.
    int16_t line;
    int16_t column;
    text_ref entry;             // ENTRY as the route read it; empty: none
    text_ref text;              // a read's action, an unread entry's note, a line's text
    uint16_t first_note;
    uint8_t note_count;
    uint8_t fixit_count;        // a finding that carries a fix-it has one
    uint16_t first_fixit;
    claims claim;
};

struct note_record {
    text_ref text;
    uint8_t code;               // the code it names, or CODE_COUNT
    bool card;                  // it says what the card gets: the DOS screen shows it
};

// What to write in place of a span.
struct fixit_record {
    int16_t offset;
    int16_t length;
    text_ref replacement;
};

const int8_t NOT_SET = -1;
const int CHIP_REGISTERS = 14;  // register indexes 0..13
const int MAX_DSP_WRITES = 2 * 12;

// --levels on the register-port chip: what its registers end up holding.
struct chip_levels {
    int8_t mode;                // 1 stereo, 0 mono, NOT_SET
    int8_t level[CHIP_REGISTERS];
};

// --levels on a card without the chip: one row per channel command, in
// the table's order (by register byte, then as sent).
struct dsp_write_row {
    uint8_t reg;
    uint8_t data;
    int8_t position;
    bool right;                 // the second command of a stereo entry
    int8_t row;                 // the level row its bytes name, or -1
    int8_t record;              // the read that sent it (the route's record index)
    bool first;                 // the register byte's first row
    bool last_of_several;       // its last write, when it had more than one
};

// Where a master's value came from.
enum master_source : uint8_t {
    FROM_OWN,                   // its own entry's number
    FROM_START,                 // the starting value: no number had been read
    FROM_AGAIN_AT_END,          // the value held, read again at the end of the file
    FROM_HELD,                  // the value held, for an entry whose word is no number
};

struct dsp_master_row {
    int16_t value;              // NOT_SET: not sent
    master_source source;
    int8_t record;              // the read it came from (FROM_OWN: its own)
    int8_t held_for;            // FROM_HELD: the master's own read
};

// An entry of the route, as read, for the table's from column.
struct table_entry {
    text_ref entry;
    int32_t offset;
};

// --levels on the SB16: the byte each of its level registers, 30h to 3Bh,
// last received, and the read it came from.
const int SB16_TABLE_FIRST = 0x30;
const int SB16_TABLE_REGISTERS = 12;
struct sb16_table {
    int16_t byte[SB16_TABLE_REGISTERS];     // NOT_SET: not written
    int8_t record[SB16_TABLE_REGISTERS];
};

// The rest of the table of a card without the chip.
struct dsp_summary {
    int16_t output;             // the last output-mode byte, or NOT_SET
    int8_t write_count;
    dsp_master_row masters[2];
};

// The arena's layout. One file has one table of each kind: the chip's of
// the register-port route, the other of the DSP-command route.
struct record_store {
    item items[MAX_ITEMS];
    note_record notes[MAX_NOTES];
    fixit_record fixits[MAX_FIXITS];
    chip_levels chip;
    sb16_table sb16;
    dsp_summary dsp;
    dsp_write_row dsp_writes[MAX_DSP_WRITES];
    table_entry table_entries[MAX_RECORDS];     // by the route's record index
    int16_t not_kept[ROUTE_COUNT + 1][CODE_COUNT];  // findings past the caps, by route and code
    char text[MAX_TEXT];
};

// What the lines about one file's route said, for its summary.
struct route_counts {
    int echoes;
    int remarks;
    int warnings;
    int errors;
};

// A route's summary.
struct route_report {
    bool run;
    bool has_levels;            // --levels: its table is kept
    int bytes_sent;             // the probe included
    route_counts counts;
    int hidden;                 // warnings not shown, after a shift or for UTF-16 text
    bool hidden_utf16;
    int32_t shift_at;           // where the shift's word stands
    int unread;                 // entries the route never reads
};

// One file's records as they are kept: the counts used of each array, the
// routes' summaries, and what could not be kept.
struct file_records {
    source *s;
    int items;
    int notes;
    int fixits;
    int text;
    int group_start;            // the first item of the group being made
    code_id first_code;         // the first finding's, as they were made
    route_report routes[ROUTE_COUNT];
    int exit_status;
    int file_findings;          // kept, of the file as a whole
    bool any_not_kept;          // a finding past the caps, counted in the arena
    int lines_not_kept;
};

// The arrays' elements, copied in and out of the arena.
void put_item(int index, const item *it);
void get_item(int index, item *it);
void put_note(int index, const note_record *n);
void get_note(int index, note_record *n);
void put_fixit(int index, const fixit_record *f);
void get_fixit(int index, fixit_record *f);
void put_chip_levels(const chip_levels *c);
void get_chip_levels(chip_levels *c);
void put_sb16_table(const sb16_table *t);
void get_sb16_table(sb16_table *t);
void put_dsp_summary(const dsp_summary *d);
void get_dsp_summary(dsp_summary *d);
void put_dsp_write(int index, const dsp_write_row *w);
void get_dsp_write(int index, dsp_write_row *w);
void put_table_entry(int record, const table_entry *e);
void get_table_entry(int record, table_entry *e);
// The findings not kept, of a route (ROUTE_COUNT: of the file as a whole)
// and a code.
void clear_not_kept(void);
void count_not_kept(int route, int code);
int not_kept(int route, int code);
void put_text(uint16_t at, const char *text, uint16_t length);
// A piece of the pool into text, with a NUL after it; text holds LINE_SIZE.
void get_text(text_ref ref, char *text);

#endif
