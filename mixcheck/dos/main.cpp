// MIXCHECK.EXE: the checker's core with a DOS front end. It does what the
// Linux front end (host/files.cpp) does, over INT 21h: the words of the
// command tail, with /? for --help and wildcards expanded here, in full,
// before the first file is read; each file read once and checked, or
// fixed as DOS programs do it (fix.cpp). Output goes to handle 1, problems
// with the command or a file to handle 2, both with CR LF line ends.

#include <stdio.h>
#include <string.h>

#include "app/mix_name.h"
#include "dos/dos.h"
#include "dos/dos_files.h"
#include "dos/exe_start.h"
#include "dos/far.h"
#include "dos/text_out.h"
#include "mixcheck/core/check.h"
#include "mixcheck/core/options.h"
#include "mixcheck/core/screen.h"
#include "mixcheck/dos/front.h"

extern const char dos_program_name[] = "MIXCHECK";

unsigned char file_bytes[FILE_BYTES_SIZE];

// Their handles are set in dos_main: left zero, they take no room in the file.
static text_out stdout_text;
static text_out stderr_text;
const uint16_t STDOUT_HANDLE = 1;
const uint16_t STDERR_HANDLE = 2;

static void write_stdout(const char *text, size_t length)
{
    text_write(&stdout_text, text, length);
}

// As the host has it: what stdout holds goes first.
static void write_stderr(const char *text, size_t length)
{
    text_flush(&stdout_text);
    text_write(&stderr_text, text, length);
    text_flush(&stderr_text);
}

void dos_main_exit(int status)
{
    text_flush(&stdout_text);
    restore_break_handlers();
    dos_exit((uint8_t)status);
}

static void end_program(int status)
{
    dos_main_exit(status);
}

// The texts of the DOS errors a read or a write can meet, in DOS's own
// words.
const char *dos_error_text(uint16_t code)
{
    static char other[24];
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Path not found";
    case 4:
        return "Too many open files";
    case 5:
        return "Access denied";
    case 6:
        return "Invalid handle";
    case 19:
        return "Write protect error";
    case 21:
        return "Drive not ready";
    case DOS_DISK_FULL:
        return "Insufficient disk space";
    case 80:
        return "File exists";
    case 83:
        return "Fail on INT 24";
    }
    snprintf(other, sizeof other, "DOS error %u", code);
    return other;
}

// The far area past the stack (see dos/mixcheck.ld): the list of files to
// do, then the mended text of a --fix.
extern char __far_paragraph[];
extern char __far_size[];

uint16_t far_segment(void)
{
    return (uint16_t)(data_segment() + (uint16_t)(uintptr_t)__far_paragraph);
}

far_list file_list = { FAR_LIST_OFFSET, FAR_LIST_SIZE, 0 };

bool far_list_add(far_list *list, const char *prefix, size_t prefix_length, const char *name)
{
    size_t length = strlen(name);
    if (list->used + prefix_length + length + 1 > list->size)
        return false;
    uint16_t at = (uint16_t)(list->base + list->used);
    far_put(far_segment(), at, prefix, (uint16_t)prefix_length);
    far_put(far_segment(), (uint16_t)(at + prefix_length), name, (uint16_t)(length + 1));
    list->used = (uint16_t)(list->used + prefix_length + length + 1);
    return true;
}

bool far_list_next(const far_list *list, uint16_t *at, char path[PATH_SIZE])
{
    if (*at >= list->used)
        return false;
    int n = 0;
    do
        far_get(&path[n], far_segment(), (uint16_t)(list->base + *at + n), 1);
    while (path[n++] != '\0' && n < PATH_SIZE);
    path[PATH_SIZE - 1] = '\0';
    *at = (uint16_t)(*at + n);
    return true;
}

static bool has_wildcard(const char *name)
{
    return strchr(name, '*') || strchr(name, '?');
}

// The folder part of a name, up to its last '\', '/' or ':'.
size_t folder_length(const char *name)
{
    size_t length = 0;
    for (size_t i = 0; name[i]; i++)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':')
            length = i + 1;
    return length;
}

// What 4Eh and 4Fh fill in: the name found is at offset 30.
struct __attribute__((packed)) find_area {
    uint8_t reserved[21];
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
    char name[13];
};
static find_area found;

// Each name into the list, a wildcard as the files it matches in DOS's
// order. A wildcard that matches nothing goes in as it is, and its read
// fails as the host's does when the shell hands it over unexpanded.
static bool gather(const command *c)
{
    dos_set_dta(&found);
    for (int i = 0; i < c->file_count; i++) {
        const char *name = c->files[i];
        uint16_t error;
        if (!has_wildcard(name) || !dos_find_first(name, &error)) {
            if (!far_list_add(&file_list, "", 0, name))
                return false;
            continue;
        }
        do
            if (!far_list_add(&file_list, name, folder_length(name), found.name))
                return false;
        while (dos_find_next());
    }
    return true;
}

bool is_stdin(const char *path)
{
    return strcmp(path, "-") == 0;
}

const uint16_t STDIN_HANDLE = 0;

// The file's bytes into file_bytes, one more than the core takes at most
// to tell a file too large; false with the DOS error code.
static bool read_all(uint16_t handle, long *size, uint16_t *error)
{
    long got = 0;
    while (got < MAX_FILE_SIZE + 1) {
        uint16_t n;
        if (!dos_read_handle(handle, file_bytes + got, (uint16_t)(MAX_FILE_SIZE + 1 - got), &n)) {
            *error = n;
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    *size = got;
    return true;
}

static bool read_file(const char *path, long *size, uint16_t *error)
{
    if (is_stdin(path))
        return read_all(STDIN_HANDLE, size, error);
    uint16_t handle;
    if (!dos_open(path, 0, &handle)) {
        *error = handle;
        return false;
    }
    bool ok = read_all(handle, size, error);
    uint16_t ignored;
    dos_close_handle(handle, &ignored);
    return ok;
}

int load(const char *path, long *size, bool quiet)
{
    uint16_t error;
    *size = 0;
    bool read = read_file(path, size, &error);
    return tell_unread(path, read ? nullptr : dos_error_text(error), *size, quiet);
}

// DOS's "file not found" and "path not found".
static bool is_missing(uint16_t error)
{
    return error == 2 || error == 3;
}

// As the host has it (host/files.cpp): the file that MIXLOAD NAME opens is
// read, NAME or NAME with the ".mix" the rule adds, which a first line
// names; NAME itself, with its MX113, only when that file is missing and
// NAME is not. A wildcard that matched nothing is read as it is. The
// opened name's buffer is this frame's, not that of the check after it.
int load_named(char path[PATH_SIZE], long *size, bool quiet, bool not_checked)
{
    char opened[MIX_NAME_SIZE];
    bool unread_quiet = quiet || !not_checked;
    if (is_stdin(path) || has_wildcard(path) || !make_mix_name(path, opened) ||
        strcmp(opened, path) == 0)
        return load(path, size, unread_quiet);
    uint16_t error, own_error;
    *size = 0;
    bool read = read_file(opened, size, &error);
    if (!read && is_missing(error)) {
        bool own = read_file(path, size, &own_error);
        if (own || !is_missing(own_error))
            return tell_unread(path, own ? nullptr : dos_error_text(own_error), *size,
                               unread_quiet);
    }
    tell_mix_name(path, opened, quiet);
    memcpy(path, opened, strlen(opened) + 1);
    return tell_unread(path, read ? nullptr : dos_error_text(error), *size, unread_quiet);
}

static int check_files(const command *c)
{
    int status = EXIT_CLEAN;
    uint16_t at = 0;
    char path[PATH_SIZE];
    while (far_list_next(&file_list, &at, path)) {
        long size;
        int problem = load_named(path, &size, c->opt.quiet, true);
        if (problem != EXIT_CLEAN) {
            status = worse(status, problem);
            continue;
        }
        status = worse(status, check_file(&c->opt, path, file_bytes, size, !is_stdin(path)));
    }
    return end_report(&c->opt, status);
}

int dos_main(int argc, char **argv)
{
    stdout_text.handle = STDOUT_HANDLE;
    stderr_text.handle = STDERR_HANDLE;
    write_out = write_stdout;
    write_err = write_stderr;
    exit_program = end_program;
    set_dos_habits(true);
    if ((uintptr_t)__far_size < FAR_END)
        internal_error("the far area is smaller than the front end's lists");
    command c;
    int status = parse_command(argc, argv, &c);
    if (status != PARSED)
        return status;
    if (!gather(&c)) {
        err("mixcheck: the files named take more than the %u bytes of MIXCHECK's list\n",
            FAR_LIST_SIZE);
        return EXIT_USAGE;
    }
    return c.opt.fix ? fix_files(&c.opt) : check_files(&c);
}
