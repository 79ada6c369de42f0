// The run of one --fix, the same for every front end: the plan, the write
// the front end does, the fixed: lines told only once the file is
// written, and the check of the result.

#include "mixcheck/core/check.h"
#include "mixcheck/core/fix.h"

// The register-port route on the mended text: its warning and error lines
// are printed, and none is expected.
static int check_mended(const char *path, const fix_front *front)
{
    options quiet = {};
    quiet.quiet = true;
    quiet.routes[ROUTE_REGISTER] = true;
    long length;
    const unsigned char *text = front->mended(&length);
    return check_file(&quiet, path, text, length, true);
}

// The mended text's length as planned; the front end keeps it only while
// it is within MAX_FILE_SIZE, as a larger file could not be checked again.
struct kept_text {
    const fix_front *front;
    long length;
};

static void keep_within(void *context, const char *text, long length)
{
    kept_text *kept = (kept_text *)context;
    kept->length += length;
    if (kept->length <= MAX_FILE_SIZE)
        kept->front->keep(nullptr, text, length);
}

// The plan's records: rendered, or forgotten, before the mended text is
// checked into the arena again.
static file_records records;

// The plan's lines, sorted by place.
static void tell(reporter *rep, const options *opt)
{
    flush(rep);
    render_file(&records, opt);
}

int fix_one(const options *opt, const char *path, const unsigned char *bytes, long size,
            const fix_front *front)
{
    source s;
    init_source(&s, path, bytes, size);
    start_records(&records, &s);
    route_counts counts = {};
    reporter rep;
    init_reporter(&rep, opt, &records, ROUTE_COUNT, &counts);
    front->start();
    kept_text kept = { front, 0 };
    fix_result result = plan_fix(&rep, &s, true, keep_within, &kept);
    if (result.mended && kept.length > MAX_FILE_SIZE) {
        discard(&rep);
        err("%s: error: the fixed file would be larger than %ld bytes, too large for a mix "
            "file; left as it was\n", path, MAX_FILE_SIZE);
        return EXIT_TOO_LARGE;
    }
    if (!result.mended) {
        tell(&rep, opt);
        if (!opt->quiet)
            out("%s: not changed: it needs a change that cannot be made without a guess\n",
                path);
        return EXIT_STOPPED;
    }
    if (result.fixes == 0) {
        discard(&rep);
        if (!opt->quiet)
            out("%s: nothing to fix\n", path);
        return check_mended(path, front);
    }
    int status = front->write(path);
    if (status != EXIT_CLEAN) {
        discard(&rep);
        return status;
    }
    tell(&rep, opt);
    if (!opt->quiet)
        out("%s: rewritten with %d fix%s\n", path, result.fixes, result.fixes == 1 ? "" : "es");
    return check_mended(path, front);
}
