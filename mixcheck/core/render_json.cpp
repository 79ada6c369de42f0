// --format json: one JSON document for the run, its files' records as
// values; mixcheck(1) gives the schema. A file's bytes are not Unicode:
// each byte of a word, a name or a line shown is written as the code point
// of its number (Latin-1), a NUL and the other control bytes escaped. It
// is written as it goes, two spaces a level, and says the same whatever
// --quiet says.

#include <stdio.h>
#include <string.h>

#include "mixcheck/core/explain.h"
#include "mixcheck/core/render.h"
#include "mixcheck/core/report.h"
#include "mixer/mixer.h"
#include "mixer/read_back.h"

// Streams the report as JSON while it walks the records, holding no tree in memory. A small writer
// at the top keeps the nesting depth and puts in commas, line breaks and indents, so the functions
// below it only name keys and values in order. The first file opens the document and its files
// array, each file adds one object, and end_json closes both. Each begin needs its matching end
// and each key one value after it, as the writer's shared state is all that keeps the punctuation
// right.
const int SCHEMA_VERSION = 1;
// Depth 0 is outside the document, so containers may use depths 1 to 11. The deepest here is 10: a
// position in the from object of a row of a route's levels.
const int MAX_DEPTH = 12;

// The writer: the depth, and whether the container at each depth has had
// its first element yet, and whether it is written on one line; a key just
// written takes the value after it.
static int depth;
// Indexed by depth; the slot is reset when a container opens there, so siblings can share it.
static bool has_element[MAX_DEPTH];
static bool one_line[MAX_DEPTH];
// True only between a key and its value, which then needs no comma or indent of its own.
static bool after_key;
static bool document_open;

// Must run before the first file of a run, or a document left open would keep the new one from
// getting its opening.
void start_json(void)
{
    depth = 0;
    // open_with looks at the level outside the new container, so the outermost one reads this
    // slot.
    one_line[0] = false;
    after_key = false;
    document_open = false;
}

static void raw(const char *text)
{
    write_out(text, strlen(text));
}

// Writes what must stand before a key or a value: nothing, a comma, or a line break and indent.
// The second element of an array at depth 2 gets a comma, a newline and four spaces.
static void next_value(void)
{
    // The key has already been separated and counted as the element, so its value follows on the
    // same line.
    if (after_key) {
        after_key = false;
        return;
    }
    // The document's own brace has nothing before it.
    if (depth == 0)
        return;
    bool first = !has_element[depth];
    has_element[depth] = true;
    if (one_line[depth]) {
        raw(first ? "" : ", ");
        return;
    }
    raw(first ? "\n" : ",\n");
    for (int i = 0; i < depth; i++)
        raw("  ");
}

// The separator belongs to the container around this one, so it is written before depth goes up.
static void open_with(const char *bracket, bool on_one_line)
{
    next_value();
    raw(bracket);
    if (depth + 1 >= MAX_DEPTH)
        internal_error("JSON nested too deep");
    depth++;
    has_element[depth] = false;
    // A container inside a one-line one stays on that line too, whatever it asked for.
    one_line[depth] = on_one_line || one_line[depth - 1];
}

static void close_with(const char *bracket)
{
    // Read before depth drops, while it still names the container being closed. An empty
    // container, or one on one line, closes right after its last byte, as in [].
    bool any = has_element[depth] && !one_line[depth];
    depth--;
    if (any) {
        raw("\n");
        // depth is already the outer one here, which sets the bracket under the start of the line
        // that opened it.
        for (int i = 0; i < depth; i++)
            raw("  ");
    }
    raw(bracket);
}

static void begin_object(void)
{
    open_with("{", false);
}

// A small object, a place, on one line.
static void begin_short_object(void)
{
    open_with("{", true);
}

static void end_object(void)
{
    close_with("}");
}

static void begin_array(void)
{
    open_with("[", false);
}

static void end_array(void)
{
    close_with("]");
}

// The name goes out unescaped, so it must hold no quote, backslash or control byte.
static void key(const char *name)
{
    next_value();
    raw("\"");
    raw(name);
    raw("\": ");
    // Set last, as next_value above would otherwise take the key itself for a value.
    after_key = true;
}

// The characters of a string go out through a small buffer.
struct string_out {
    char text[128];
    int length;
};

// Pieces are kept whole: with 126 bytes held, a 6-byte escape does not fit in 128, so the 126 go
// out first. One piece must itself fit in the buffer.
static void put(string_out *o, const char *text)
{
    int n = (int)strlen(text);
    if (o->length + n > (int)sizeof o->text) {
        write_out(o->text, (size_t)o->length);
        o->length = 0;
    }
    memcpy(o->text + o->length, text, (size_t)n);
    o->length += n;
}

// One character, the code point c: escaped where JSON asks it, or where it
// would not show (the control bytes, NUL among them, and DEL); from 0x80
// on as UTF-8.
static void put_code_point(string_out *o, unsigned char c)
{
    char text[8];
    if (c == '"' || c == '\\') {
        text[0] = '\\';
        text[1] = (char)c;
        text[2] = '\0';
    } else if (c == '\n' || c == '\r' || c == '\t') {
        snprintf(text, sizeof text, "\\%c", c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
    } else if (c < 0x20 || c == 0x7F) {
        snprintf(text, sizeof text, "\\u%04x", c);
    } else if (c >= 0x80) {
        // Two bytes are enough up to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        text[0] = (char)(0xC0 | c >> 6);
        text[1] = (char)(0x80 | (c & 0x3F));
        text[2] = '\0';
    } else {
        text[0] = (char)c;
        text[1] = '\0';
    }
    put(o, text);
}

static void string_start(string_out *o)
{
    // The separator goes straight to the output while the string is buffered, so it has to come
    // first. For the same reason nothing else may be written before string_end.
    next_value();
    o->length = 0;
    put(o, "\"");
}

static void string_end(string_out *o)
{
    // The quote may itself push out a full buffer; what is left is then at least the quote.
    put(o, "\"");
    write_out(o->text, (size_t)o->length);
}

// Bytes of the file, or of a name, each its own code point.
static void bytes_value(const unsigned char *bytes, long length)
{
    string_out o;
    string_start(&o);
    for (long i = 0; i < length; i++)
        put_code_point(&o, bytes[i]);
    string_end(&o);
}

// Ends at the first NUL, so bytes that may hold one go through bytes_value with their length.
static void text_value(const char *text)
{
    bytes_value((const unsigned char *)text, (long)strlen(text));
}

// A record's text: its runs' bytes as code points, a note's code as
// [MXnnn].
static void record_text_value(text_ref ref, int code)
{
    char text[LINE_SIZE];
    get_text(ref, text);
    string_out o;
    string_start(&o);
    for (const char *p = text; *p; p++) {
        char c = *p;
        // The marks only bound the file's bytes, and JSON shows those like the rest. A file byte
        // of the same number was quoted when stored, so it is not taken for a mark.
        if (c == FILE_RUN || c == RUN_END)
            continue;
        // The one place code is used; callers whose text names no code pass CODE_COUNT.
        if (c == CODE_MARK) {
            put(&o, "[");
            put(&o, CODES[code].code);
            put(&o, "]");
            continue;
        }
        // A NUL of the file is kept as QUOTE and 0x40, and 0x40 - 0x40 gives it back. The test of
        // p[1] keeps a QUOTE at the very end from stepping over the terminator.
        if (c == QUOTE && p[1])
            c = (char)(*++p - 0x40);
        put_code_point(&o, (unsigned char)c);
    }
    string_end(&o);
}

static void number_value(long n)
{
    char text[16];
    snprintf(text, sizeof text, "%ld", n);
    next_value();
    raw(text);
}

static void literal_value(const char *text)
{
    next_value();
    raw(text);
}

static void bool_value(bool b)
{
    literal_value(b ? "true" : "false");
}

// none is the value that stands for absent in the caller's field, such as NOT_SET.
static void number_or_null(long n, long none)
{
    if (n == none)
        literal_value("null");
    else
        number_value(n);
}

static void text_member(const char *name, const char *text)
{
    key(name);
    text_value(text);
}

static void number_member(const char *name, long n)
{
    key(name);
    number_value(n);
}

// A place: its 0-based byte offset, 1-based line and column.
static void position_value(source *s, long offset)
{
    int line, column;
    place(s, offset, &line, &column);
    begin_short_object();
    number_member("offset", offset);
    number_member("line", line);
    number_member("column", column);
    end_object();
}

// [offset, offset + length); null for the file as a whole.
static void span_value(source *s, long offset, long length)
{
    // Tested before any position is worked out, since a finding about the whole file has no place
    // in it.
    if (offset < 0) {
        literal_value("null");
        return;
    }
    begin_object();
    key("start");
    position_value(s, offset);
    key("end");
    // The end is the first byte after the span: offset 10 and length 3 give 10 and 13, and an
    // empty span has equal ends.
    position_value(s, offset + length);
    end_object();
}

// Indexed by route_kind, so the order must follow that enum.
static const char *const ROUTE_NAMES[ROUTE_COUNT] = { "register", "dsp", "sb16" };

static void route_member(int route)
{
    key("route");
    // ROUTE_COUNT marks the file's own findings and is one past the names, so it must not reach
    // the array.
    if (route == ROUTE_COUNT)
        literal_value("null");
    else
        text_value(ROUTE_NAMES[route]);
}

static void entry_member(const item *it)
{
    key("entry");
    // A length of 0 means no entry was recorded, which is told apart from a string by null.
    if (it->entry.length)
        record_text_value(it->entry, CODE_COUNT);
    else
        literal_value("null");
}

// The part of the finding's line that the text shows under it.
static void source_member(source *s, long offset)
{
    key("source");
    if (offset < 0) {
        literal_value("null");
        return;
    }
    excerpt e;
    find_excerpt(s, offset, &e);
    int line, column;
    place(s, e.from, &line, &column);
    begin_object();
    number_member("line", line);
    // Since text has one character a byte, a span's offset less this one is its index in text: 130
    // with a first_offset of 100 is character 30.
    number_member("first_offset", e.from);
    key("text");
    bytes_value(s->bytes + e.from, e.to - e.from);
    key("cut_before");
    // e.from and e.to bound the part shown, e.start and e.end the line, so a difference means the
    // line was cut on that side.
    bool_value(e.from > e.start);
    key("cut_after");
    bool_value(e.to < e.end);
    end_object();
}

static void claim_member(const char *name, int value)
{
    // An unclaimed key is left out rather than given as null, so a reader must allow for its
    // absence.
    if (value == NO_CLAIM)
        return;
    key(name);
    // NOT_SENT is a negative mark, not a level, so it becomes words before it could go out as -2.
    if (value == NOT_SENT)
        text_value("not sent");
    else
        number_value(value);
}

// read and chip_byte are not looked at. A finding with a read but none of these claims gets an
// empty claims object.
static bool any_claim(const claims *c)
{
    return c->chip_level != NO_CLAIM || c->sent != NO_CLAIM || c->channel_12 != NO_CLAIM ||
           c->masters[0] != NO_CLAIM || c->masters[1] != NO_CLAIM;
}

// What the item says the card gets, claimed keys only.
static void claims_member(const claims *c)
{
    key("claims");
    begin_object();
    if (any_claim(c)) {
        claim_member("read_index", c->read);
        claim_member("chip_level", c->chip_level);
        claim_member("chip_byte", c->chip_byte);
        claim_member("value_sent", c->sent);
        claim_member("channel_12", c->channel_12);
        claim_member("left_master", c->masters[0]);
        claim_member("right_master", c->masters[1]);
    }
    end_object();
}

static void finding(source *s, const item *it)
{
    const code_info *c = &CODES[it->code];
    begin_object();
    text_member("code", c->code);
    text_member("severity", severity_name((severity)it->level));
    route_member(it->route);
    entry_member(it);
    // Starts zeroed, so that the expansion is added to an empty line.
    line_buf message = {};
    add_expanded(&message, c->message);
    text_member("message", message.text);
    key("span");
    span_value(s, it->offset, it->length);
    source_member(s, it->offset);
    key("fixits");
    begin_array();
    // A finding's fix-its lie side by side in their array, as its notes do: first_note 5 and
    // note_count 2 mean notes 5 and 6.
    for (int i = 0; i < it->fixit_count; i++) {
        fixit_record fix;
        get_fixit(it->first_fixit + i, &fix);
        begin_object();
        key("span");
        span_value(s, fix.offset, fix.length);
        key("replacement");
        record_text_value(fix.replacement, CODE_COUNT);
        end_object();
    }
    end_array();
    key("notes");
    begin_array();
    for (int i = 0; i < it->note_count; i++) {
        note_record n;
        get_note(it->first_note + i, &n);
        begin_object();
        key("message");
        record_text_value(n.text, n.code);
        // The code already stands in brackets in the message; this key saves a reader from
        // searching the text for it.
        if (n.code != CODE_COUNT)
            text_member("names_code", CODES[n.code].code);
        end_object();
    }
    end_array();
    claims_member(&it->claim);
    end_object();
}

// --verbose: the route's reads, in order, the header's first.
static void reads_member(const file_records *f, int route)
{
    key("reads");
    begin_array();
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        // Items of both kinds and of all routes share one list, so each member function picks out
        // its own and keeps the list's order.
        if (it.kind != ITEM_READ || it.route != route)
            continue;
        begin_object();
        number_member("read_index", it.claim.read);
        key("span");
        span_value(f->s, it.offset, it.length);
        entry_member(&it);
        key("action");
        record_text_value(it.text, CODE_COUNT);
        // These stand in the read's own object, not under claims, and are missing when the read
        // claims no level.
        claim_member("chip_level", it.claim.chip_level);
        claim_member("chip_byte", it.claim.chip_byte);
        end_object();
    }
    end_array();
}

// Writes no key at all when the route has no probe item, unlike reads and unread, which are then
// empty arrays.
static void probe_member(const file_records *f, int route)
{
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        if (it.kind == ITEM_PROBE && it.route == route) {
            key("probe");
            record_text_value(it.text, CODE_COUNT);
            return;
        }
    }
}

// --verbose: the entries the route never read, the first MAX_UNREAD.
static void unread_member(const file_records *f, int route)
{
    key("unread");
    begin_array();
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        if (it.kind != ITEM_UNREAD || it.route != route)
            continue;
        begin_object();
        key("span");
        span_value(f->s, it.offset, it.length);
        entry_member(&it);
        key("note");
        record_text_value(it.text, CODE_COUNT);
        end_object();
    }
    end_array();
}

static void level_or_null(int level)
{
    number_or_null(level, NOT_SET);
}

// Reads the one chip table in the arena, which route_value asks for only on the register route
// with has_levels set.
static void chip_levels_value(void)
{
    chip_levels c;
    get_chip_levels(&c);
    begin_object();
    text_member("kind", "chip");
    key("mode");
    // NOT_SET is -1 and would count as true below, so it has to be ruled out before the stereo
    // test.
    if (c.mode == NOT_SET)
        literal_value("null");
    else
        text_value(c.mode ? "stereo" : "mono");
    key("channels");
    begin_array();
    for (const channel &ch : channel_sequence) {
        // One object covers both sides, so the right channels' own rows are passed over, as are
        // rows without a level scale.
        if (ch.scale == SCALE_NONE || ch.reg >= RIGHT_CHANNEL_REGISTER)
            continue;
        char name[TOKEN_SIZE];
        // Drops the name's last character, leaving one name for the pair.
        snprintf(name, sizeof name, "%.*s", (int)strlen(ch.name) - 1, ch.name);
        begin_object();
        text_member("channel", name);
        key("left");
        level_or_null(c.level[ch.reg]);
        key("right");
        // The right side's register lies RIGHT_CHANNEL_REGISTER above the left's.
        level_or_null(c.level[ch.reg + RIGHT_CHANNEL_REGISTER]);
        end_object();
    }
    end_array();
    end_object();
}

// An entry of the table's from column: as read, and where.
static void table_entry_value(source *s, int record)
{
    // record is the route's read index, the same index the table rows keep, so a row leads back to
    // its entry.
    table_entry e;
    get_table_entry(record, &e);
    begin_object();
    key("entry");
    record_text_value(e.entry, CODE_COUNT);
    key("position");
    position_value(s, e.offset);
    end_object();
}

static void dsp_levels_value(source *s)
{
    // Indexed by master_source, in that enum's order.
    static const char *const SOURCES[] = { "own entry", "starting value", "again at the end",
                                           "held" };
    dsp_summary d;
    get_dsp_summary(&d);
    begin_object();
    text_member("kind", "dsp");
    key("output");
    // An unset output is neither stereo nor mono, and without this test would be called mono.
    if (d.output == NOT_SET)
        literal_value("null");
    else
        text_value(d.output == OUTPUT_STEREO ? "stereo" : "mono");
    key("output_byte");
    number_or_null(d.output, NOT_SET);
    key("writes");
    begin_array();
    for (int i = 0; i < d.write_count; i++) {
        dsp_write_row w;
        get_dsp_write(i, &w);
        begin_object();
        number_member("register", w.reg);
        number_member("data", w.data);
        key("row");
        // A row of -1 means the bytes name no level row.
        number_or_null(w.row, -1);
        number_member("channel", w.position);
        key("right");
        bool_value(w.right);
        key("last_of_several");
        bool_value(w.last_of_several);
        key("from");
        table_entry_value(s, w.record);
        end_object();
    }
    end_array();
    key("masters");
    begin_array();
    for (int m = 0; m < MASTER_ENTRIES; m++) {
        const dsp_master_row *row = &d.masters[m];
        begin_object();
        text_member("side", m ? "right" : "left");
        key("value");
        number_or_null(row->value, NOT_SET);
        // A master that was not sent has only side and a null value; the source keys would have
        // nothing to tell.
        if (row->value != NOT_SET) {
            text_member("source", SOURCES[row->source]);
            key("from");
            // The starting value came from no read, so there is no entry to look up.
            if (row->source == FROM_START)
                literal_value("null");
            else
                table_entry_value(s, row->record);
            // Two entries matter for a held value: from is the read that gave the number, held_for
            // the master's own read that gave none.
            if (row->source == FROM_HELD) {
                key("held_for");
                table_entry_value(s, row->held_for);
            }
        }
        end_object();
    }
    end_array();
    end_object();
}

// The SB16's level registers, 30h to 3Bh: each one's byte, its level and
// the read it came from, or null for one not written.
static void sb16_levels_value(source *s)
{
    sb16_table t;
    get_sb16_table(&t);
    begin_object();
    text_member("kind", "sb16");
    key("registers");
    begin_array();
    for (int i = 0; i < SB16_TABLE_REGISTERS; i++) {
        uint8_t reg = (uint8_t)(SB16_TABLE_FIRST + i);
        begin_object();
        // JSON numbers are decimal, so 30h to 3Bh appear as 48 to 59.
        number_member("register", SB16_TABLE_FIRST + i);
        key("byte");
        number_or_null(t.byte[i], NOT_SET);
        key("level");
        // The test comes before the cast, which would turn NOT_SET, -1, into a byte of 255 and so
        // into a level.
        number_or_null(t.byte[i] == NOT_SET ? NOT_SET : sb16_byte_level(reg, (uint8_t)t.byte[i]),
                       NOT_SET);
        // Given for unwritten registers too, as it depends on the register alone.
        number_member("top", sb16_level_top(reg));
        key("from");
        if (t.byte[i] == NOT_SET)
            literal_value("null");
        else
            table_entry_value(s, t.record[i]);
        end_object();
    }
    end_array();
    end_object();
}

static void route_value(const file_records *f, const options *opt, int route)
{
    const route_report *r = &f->routes[route];
    begin_object();
    text_member("route", ROUTE_NAMES[route]);
    text_member("title", route_title((route_kind)route));
    number_member("bytes_sent", r->bytes_sent);
    number_member("echo_lines", r->counts.echoes);
    number_member("warnings", r->counts.warnings);
    number_member("errors", r->counts.errors);
    number_member("remarks", r->counts.remarks);
    number_member("hidden_warnings", r->hidden);
    key("hidden_because");
    // With no warnings hidden there is no reason to give, whatever hidden_utf16 holds.
    if (!r->hidden)
        literal_value("null");
    else
        text_value(r->hidden_utf16 ? "utf-16" : "shift");
    key("shift_at");
    // A place is given only when a shift is the reason: for UTF-16 text, or with nothing hidden,
    // it is null even if shift_at is set.
    if (r->shift_at < 0 || !r->hidden || r->hidden_utf16)
        literal_value("null");
    else
        position_value(f->s, r->shift_at);
    number_member("unread_entries", r->unread);
    // These keys are present only with --verbose, so an absent reads key differs from an empty
    // one, which says no read was kept.
    if (opt->verbose) {
        probe_member(f, route);
        reads_member(f, route);
        unread_member(f, route);
    }
    // The table's shape depends on the route, and its kind member tells a reader which one
    // follows.
    if (opt->levels && r->has_levels) {
        key("levels");
        if (route == ROUTE_REGISTER)
            chip_levels_value();
        else if (route == ROUTE_SB16)
            sb16_levels_value(f->s);
        else
            dsp_levels_value(f->s);
    }
    end_object();
}

static void open_document(void)
{
    // Each function that writes to the document calls this first, so whichever comes first opens
    // it and later calls do nothing.
    if (document_open)
        return;
    document_open = true;
    begin_object();
    text_member("schema", "mixcheck-report");
    number_member("schema_version", SCHEMA_VERSION);
    text_member("mixcheck_version", MIXCHECK_VERSION);
    key("files");
    // Left open on purpose: the file objects become its elements, and end_json closes it.
    begin_array();
}

void render_json(const file_records *f, const options *opt)
{
    open_document();
    begin_object();
    key("path");
    text_value(f->s->path);
    key("checked");
    bool_value(true);
    number_member("size_bytes", f->s->size);
    number_member("exit_status", f->exit_status);
    key("findings");
    begin_array();
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        // Only findings here; the read, probe and unread items of the same list come out under
        // their routes.
        if (it.kind == ITEM_FINDING)
            finding(f->s, &it);
    }
    end_array();
    key("not_kept");
    begin_array();
    // With nothing left out the condition fails at once and the arena's counts are not read. The
    // last row, ROUTE_COUNT, is the file's own and comes out with a null route.
    for (int route = 0; route <= ROUTE_COUNT && f->any_not_kept; route++)
        for (int code = 0; code < CODE_COUNT; code++) {
            int n = not_kept(route, code);
            if (!n)
                continue;
            begin_object();
            route_member(route);
            text_member("code", CODES[code].code);
            number_member("count", n);
            end_object();
        }
    end_array();
    number_member("lines_not_kept", f->lines_not_kept);
    key("routes");
    begin_array();
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++)
        if (f->routes[route].run)
            route_value(f, opt, route);
    end_array();
    end_object();
}

// The object has no findings or routes, so a reader should look at checked before anything else.
void render_json_unread(const char *path, const char *problem, int status)
{
    open_document();
    begin_object();
    text_member("path", path);
    key("checked");
    bool_value(false);
    text_member("problem", problem);
    number_member("exit_status", status);
    end_object();
}

void end_json(int status, int first_code)
{
    // A run that told no file still gets a whole document, with an empty files array.
    open_document();
    // Closes files, so the members after it belong to the document's outer object.
    end_array();
    key("first_code_found");
    if (first_code == CODE_COUNT)
        literal_value("null");
    else
        text_value(CODES[first_code].code);
    number_member("exit_status", status);
    end_object();
    // Closing the outermost object ends no line, so the last newline is written here.
    raw("\n");
}
