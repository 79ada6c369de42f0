// The records' arrays in the arena, element by element.

#include <stddef.h>

#include "mixcheck/core/arena.h"
#include "mixcheck/core/records.h"

// Moves records between the caller's memory and the arena, whose bytes are laid out as one
// record_store. AT turns an array and an index into a byte offset, and each put and get pair
// copies a whole element there. Since a get fills a copy, a change to it is lost unless it is put
// back. An index must stay below its array's cap: one past the end lands in the next array.
#define AT(array, index) (unsigned)(offsetof(record_store, array) + (index) * sizeof(record_store::array[0]))

void put_item(int index, const item *it)
{
    arena_store(AT(items, index), it, sizeof *it);
}

void get_item(int index, item *it)
{
    arena_load(it, AT(items, index), sizeof *it);
}

void put_note(int index, const note_record *n)
{
    arena_store(AT(notes, index), n, sizeof *n);
}

void get_note(int index, note_record *n)
{
    arena_load(n, AT(notes, index), sizeof *n);
}

void put_fixit(int index, const fixit_record *f)
{
    arena_store(AT(fixits, index), f, sizeof *f);
}

void get_fixit(int index, fixit_record *f)
{
    arena_load(f, AT(fixits, index), sizeof *f);
}

void put_chip_levels(const chip_levels *c)
{
    arena_store(offsetof(record_store, chip), c, sizeof *c);
}

void get_chip_levels(chip_levels *c)
{
    arena_load(c, offsetof(record_store, chip), sizeof *c);
}

void put_sb16_table(const sb16_table *t)
{
    arena_store(offsetof(record_store, sb16), t, sizeof *t);
}

void get_sb16_table(sb16_table *t)
{
    arena_load(t, offsetof(record_store, sb16), sizeof *t);
}

void put_dsp_summary(const dsp_summary *d)
{
    arena_store(offsetof(record_store, dsp), d, sizeof *d);
}

void get_dsp_summary(dsp_summary *d)
{
    arena_load(d, offsetof(record_store, dsp), sizeof *d);
}

void put_dsp_write(int index, const dsp_write_row *w)
{
    arena_store(AT(dsp_writes, index), w, sizeof *w);
}

void get_dsp_write(int index, dsp_write_row *w)
{
    arena_load(w, AT(dsp_writes, index), sizeof *w);
}

void put_table_entry(int record, const table_entry *e)
{
    arena_store(AT(table_entries, record), e, sizeof *e);
}

void get_table_entry(int record, table_entry *e)
{
    arena_load(e, AT(table_entries, record), sizeof *e);
}

// Row by row, as the two-dimensional array lies: route 1, code 3 is element CODE_COUNT + 3.
static unsigned not_kept_at(int route, int code)
{
    return (unsigned)(offsetof(record_store, not_kept) +
                       (route * CODE_COUNT + code) * sizeof(int16_t));
}

void clear_not_kept(void)
{
    static const int16_t NONE[CODE_COUNT] = {};
    // Runs to ROUTE_COUNT itself, the row for findings of the file as a whole.
    for (int route = 0; route <= ROUTE_COUNT; route++)
        arena_store(not_kept_at(route, 0), NONE, sizeof NONE);
}

// Adds one to what the arena holds, so clear_not_kept must have run before the first count.
void count_not_kept(int route, int code)
{
    int16_t n;
    arena_load(&n, not_kept_at(route, code), sizeof n);
    n++;
    arena_store(not_kept_at(route, code), &n, sizeof n);
}

int not_kept(int route, int code)
{
    int16_t n;
    arena_load(&n, not_kept_at(route, code), sizeof n);
    return n;
}

// Stores length bytes and no NUL; the text_ref made for them has to carry the length.
void put_text(uint16_t at, const char *text, uint16_t length)
{
    arena_store(AT(text, at), text, length);
}

void get_text(text_ref ref, char *text)
{
    arena_load(text, AT(text, ref.at), ref.length);
    // The NUL goes just past the piece, so text needs ref.length + 1 bytes.
    text[ref.length] = '\0';
}
