// --fix's planner, which finds nothing itself: the checker's findings say
// what needs a guess and carry the fix-its that need none. The byte-order
// mark's and the comments' (explain_file.cpp) are taken first, and read as
// blanks. Then both routes run on the file so, and their findings that
// need a guess are its refusals, each told once (explain_run.cpp's run for
// --fix); so are those of the look at the layout (explain_layout.cpp),
// whose fix-its come last. The fix-its are applied in the order of their
// places: one that another finding made too is applied once, and two that
// overlap otherwise are a fault of the checker's.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mixcheck/core/capture.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/explain.h"
#include "mixcheck/core/fix_plan.h"

// A fix-it that writes bytes: a text of its own, in the pool, or a copy of
// the file's bytes [from, to) as --fix keeps them. Offsets fit 16 bits, as
// a mix file is at most MAX_FILE_SIZE bytes. Deletions go to the dropped
// bytes instead, so that a file of thousands of comments fits.
struct planned_fixit {
    int16_t offset, length;
    int16_t from, to;           // the copy; from -1: the text
    int16_t text, text_length;
};

// Per entry its name, gap, value and the line end before it, and the
// header's words and gap and the last line end: 56 at most, as a second
// finding's fix-it of the same place is dropped when it is taken. The
// texts are names, digits, a blank or a line end.
const int MAX_PLANNED = 64;
const int FIX_POOL = 8 * MAX_PLANNED;

struct fix_job {
    reporter *rep;
    source *s;
    file_scan scan;
    uint8_t dropped[MAX_FILE_SIZE / 8];
    planned_fixit fixits[MAX_PLANNED];
    int fixit_count;
    char pool[FIX_POOL];
    int pool_used;
    int fixes;
    emit_fn emit;
    void *context;
};

static fix_job job;

static void fixed(long offset, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void fixed(long offset, const char *format, ...)
{
    char text[LINE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!job.rep->opt->quiet)
        line_at(job.rep, offset, "fixed: %s", text);
    job.fixes++;
}

// A file refused shows its first problems; the rest are counted, so that
// a file of garbage fits the kept lines.
const int MAX_SHOWN_ERRORS = 8;

// The refusals, the routes' and the layout's, in the order of their
// places; those past the first MAX_SHOWN_ERRORS left out and counted. The
// changes told before the refusals were known (the mark's, the comments')
// are left out: nothing is changed.
static void keep_first_refusals(void)
{
    reporter *rep = job.rep;
    file_records *f = rep->file;
    flush(rep);
    f->group_start = 0;
    flush(rep);
    int found = 0, kept = 0;
    item it;
    for (int i = 0; i < f->items; i++) {
        get_item(i, &it);
        if (it.kind == ITEM_LINE || (it.kind == ITEM_FINDING && found++ >= MAX_SHOWN_ERRORS))
            continue;
        if (kept != i)
            put_item(kept, &it);
        kept++;
    }
    f->items = f->group_start = kept;
    if (found > MAX_SHOWN_ERRORS && !rep->opt->quiet)
        line_at(rep, job.s->size, "note: %d more problems that need a guess are not shown",
                found - MAX_SHOWN_ERRORS);
}

static void drop(long from, long to)
{
    for (long i = from; i < to; i++)
        set_bit(job.dropped, i);
}

static bool same_fixit(const planned_fixit *a, const planned_fixit *b)
{
    if (a->offset != b->offset || a->length != b->length || a->from != b->from)
        return false;
    if (a->from >= 0)
        return a->to == b->to;
    return a->text_length == b->text_length &&
           memcmp(job.pool + a->text, job.pool + b->text, (size_t)a->text_length) == 0;
}

static void keep_fixit(const mend_spec *m)
{
    planned_fixit f = { (int16_t)m->offset, (int16_t)m->length, -1, 0, 0, 0 };
    if (m->text) {
        long length = (long)strlen(m->text);
        if (job.pool_used + length > FIX_POOL)
            internal_error("--fix: the fix-its' texts do not fit");
        memcpy(job.pool + job.pool_used, m->text, (size_t)length);
        f.text = (int16_t)job.pool_used;
        f.text_length = (int16_t)length;
    } else {
        f.from = (int16_t)m->from;
        f.to = (int16_t)m->to;
    }
    for (int i = 0; i < job.fixit_count; i++)
        if (same_fixit(&job.fixits[i], &f))
            return;
    if (job.fixit_count == MAX_PLANNED)
        internal_error("--fix: too many fix-its");
    job.pool_used += f.text_length;
    job.fixits[job.fixit_count++] = f;
}

// A guess-free fix-it of a finding, or a change. One that writes nothing
// drops its bytes.
static void take_mend(void *, const reporter *, const mend_spec *m)
{
    if (m->text && !*m->text)
        drop(m->offset, m->offset + m->length);
    else
        keep_fixit(m);
    if (m->told)
        fixed(m->told_at, "%s", m->told);
}

// The bytes [from, to) that are not dropped, through emit.
static void emit_kept(long from, long to)
{
    long run = from;
    for (long i = from; i <= to; i++) {
        if (i == to || bit_set(job.dropped, i)) {
            if (i > run)
                job.emit(job.context, (const char *)job.s->bytes + run, i - run);
            run = i + 1;
        }
    }
}

// The fix-its in the order of their places, a text put in before one
// that replaces bytes at the same place.
static void sort_fixits(void)
{
    for (int i = 1; i < job.fixit_count; i++) {
        planned_fixit moving = job.fixits[i];
        int j = i;
        for (; j > 0; j--) {
            const planned_fixit *before = &job.fixits[j - 1];
            if (before->offset < moving.offset ||
                (before->offset == moving.offset && before->length <= moving.length))
                break;
            job.fixits[j] = *before;
        }
        job.fixits[j] = moving;
    }
}

// The file, its dropped bytes left out and the fix-its applied, through
// emit. Two fix-its of one place that disagree are the checker's fault:
// the file is left as it was.
static void apply_fixits(void)
{
    sort_fixits();
    long at = 0;
    for (int i = 0; i < job.fixit_count; i++) {
        const planned_fixit *f = &job.fixits[i];
        if (f->offset < at)
            internal_error("--fix: two fix-its of one place disagree");
        emit_kept(at, f->offset);
        if (f->from >= 0)
            emit_kept(f->from, f->to);
        else
            job.emit(job.context, job.pool + f->text, f->text_length);
        at = f->offset + f->length;
    }
    emit_kept(at, job.s->size);
}

fix_result plan_fix(reporter *rep, source *s, bool name_rule, emit_fn emit, void *context)
{
    memset(&job, 0, sizeof job);
    job.rep = rep;
    job.s = s;
    job.emit = emit;
    job.context = context;
    rep->all_errors = true;
    rep->on_mend = take_mend;
    if (name_rule)
        check_mix_name(rep, s->path);
    mix_bytes file = { s->bytes, s->size, nullptr };
    scan_file(&job.scan, &file);
    file_facts facts;
    find_file_facts(&facts, &job.scan, s);
    explain_marks(rep, &facts);
    fix_result result = {};
    if (rep->counts->errors)
        return result;
    // The comments are found with the mark read as blanks, then the tokens
    // to mend with the comments too.
    mix_bytes cleaned = { s->bytes, s->size, job.dropped };
    if (facts.bom)
        scan_file(&job.scan, &cleaned);
    explain_comments(rep, &job.scan);
    scan_file(&job.scan, &cleaned);
    find_file_facts(&facts, &job.scan, s);
    // Both routes, whatever card the file is for: MIXLOAD reads it so on
    // one card or the other.
    route_run *run = route_room();
    int refused = 0;
    for (int route = ROUTE_REGISTER; route < ROUTE_COUNT; route++) {
        route_counts counts = {};
        run_route(run, &cleaned, (route_kind)route, &job.scan);
        explain_run(rep->opt, rep->file, run, &facts, &counts, &job.scan);
        refused += counts.errors;
    }
    if (!explain_layout_guesses(rep, &cleaned, &job.scan, refused > 0)) {
        keep_first_refusals();
        return result;
    }
    result.mended = true;
    explain_layout_mends();
    apply_fixits();
    // Its lines are told in the order of their places, as one group: the
    // comments' were made in groups of their own.
    rep->file->group_start = 0;
    result.fixes = job.fixes;
    return result;
}
