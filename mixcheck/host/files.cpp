// The front end's run over the files: each read once (FILE "-" is standard
// input, so pipes and FIFOs work), then checked, or fixed and written back
// in place. A name is taken as MIXLOAD takes it: the file read is the one
// that MIXLOAD NAME opens.

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "app/mix_name.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/fix.h"
#include "mixcheck/core/options.h"
#include "mixcheck/host/host.h"

// One byte more than the core takes, to tell a file that is too large.
static unsigned char file_bytes[MAX_FILE_SIZE + 1];
// The mended text, which the core keeps within MAX_FILE_SIZE.
static char fixed_text[MAX_FILE_SIZE];
static long fixed_length;

static bool is_stdin(const char *path)
{
    return strcmp(path, "-") == 0;
}

// The file's bytes into file_bytes; the count, or -1 with errno set.
static long read_file(const char *path)
{
    FILE *f = is_stdin(path) ? stdin : fopen(path, "rb");
    if (!f)
        return -1;
    size_t got = fread(file_bytes, 1, sizeof file_bytes, f);
    bool failed = ferror(f);
    int saved = errno;
    if (!is_stdin(path))
        fclose(f);
    errno = saved;
    return failed ? -1 : (long)got;
}

// The file read, or its problem told: its status then, else EXIT_CLEAN.
static int load(const char *path, long *size, bool quiet)
{
    *size = read_file(path);
    return tell_unread(path, *size < 0 ? error_words(errno, path) : nullptr, *size, quiet);
}

static bool is_missing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The file that MIXLOAD NAME opens (app/mix_name.cpp), read: NAME itself,
// or NAME with the ".mix" the rule adds, which a first line names. Only
// when that file is missing and NAME is not is NAME read, and then its
// MX113 tells what MIXLOAD opens. Standard input, a name too long for the
// rule and a wildcard the shell left as it was are read as they are.
// *path: the name read, which the lines name. not_checked: whether a file
// not read gets its "not checked" line.
static int load_named(const char **path, long *size, bool quiet, bool not_checked)
{
    static char opened[MIX_NAME_SIZE];
    const char *name = *path;
    bool as_it_is = is_stdin(name) || strpbrk(name, "*?") || !make_mix_name(name, opened) ||
                    strcmp(opened, name) == 0;
    if (as_it_is)
        return load(name, size, quiet || !not_checked);
    *size = read_file(opened);
    int error = errno;
    if (*size < 0 && is_missing(error)) {
        *size = read_file(name);
        if (*size >= 0 || !is_missing(errno))
            return tell_unread(name, *size < 0 ? error_words(errno, name) : nullptr, *size,
                               quiet || !not_checked);
    }
    *path = opened;
    tell_mix_name(name, opened, quiet);
    return tell_unread(opened, *size < 0 ? error_words(error, opened) : nullptr, *size,
                       quiet || !not_checked);
}

static int check_files(const command *c)
{
    int status = EXIT_CLEAN;
    for (int i = 0; i < c->file_count; i++) {
        const char *path = c->files[i];
        long size;
        int problem = load_named(&path, &size, c->opt.quiet, true);
        if (problem != EXIT_CLEAN) {
            status = worse(status, problem);
            continue;
        }
        status = worse(status, check_file(&c->opt, path, file_bytes, size, !is_stdin(path)));
    }
    return end_report(&c->opt, status);
}

static void keep(void *, const char *text, long length)
{
    if (fixed_length + length > (long)sizeof fixed_text)
        internal_error("the mended text is too long");
    memcpy(fixed_text + fixed_length, text, (size_t)length);
    fixed_length += length;
}

static void start_text(void)
{
    fixed_length = 0;
}

// The mended text in the file's place, through replace_file's safe write.
static int write_text(const char *path)
{
    if (replace_file(path, fixed_text, (size_t)fixed_length))
        return EXIT_CLEAN;
    char text[256];
    snprintf(text, sizeof text, "cannot write the file, left as it was: %s",
             error_words(errno, path));
    print_file_error(path, text);
    return EXIT_CANT_WRITE;
}

static const unsigned char *mended_text(long *length)
{
    *length = fixed_length;
    return (const unsigned char *)fixed_text;
}

static const fix_front HOST_FIX = { start_text, keep, write_text, mended_text };

static int fix_file(const options *opt, const char *path)
{
    long size;
    int problem = load_named(&path, &size, opt->quiet, false);
    if (problem != EXIT_CLEAN)
        return problem;
    return fix_one(opt, path, file_bytes, size, &HOST_FIX);
}

static int fix_files(const command *c)
{
    for (int i = 0; i < c->file_count; i++)
        if (is_stdin(c->files[i])) {
            err("mixcheck: --fix rewrites files in place, not standard input\n"
                "Try 'mixcheck --help'.\n");
            return EXIT_USAGE;
        }
    int status = EXIT_CLEAN;
    for (int i = 0; i < c->file_count; i++)
        status = worse(status, fix_file(&c->opt, c->files[i]));
    return status;
}

int mixcheck_main(int argc, char **argv)
{
    command c;
    int status = parse_command(argc, argv, &c);
    if (status != PARSED)
        return status;
    return c.opt.fix ? fix_files(&c) : check_files(&c);
}
