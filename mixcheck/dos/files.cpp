// MIXCHECK.EXE's files (core/system.h), over INT 21h: the names of the
// command tail, each wildcard expanded here, in full, into the far list
// before the first file is read; and each file's bytes.

#include <stdio.h>
#include <string.h>

#include "dos/dos.h"
#include "dos/exe/far.h"
#include "mixcheck/core/command.h"
#include "mixcheck/core/dos_errors.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/status.h"
#include "mixcheck/dos/front.h"

// DOS's "file not found" and "path not found".
static bool is_missing(uint16_t error)
{
    return error == DOS_FILE_NOT_FOUND || error == DOS_PATH_NOT_FOUND;
}

// The far area past the stack (see dos/mixcheck.ld): the core's records,
// the list of files to do, then the mended text of a --fix.
extern char __far_paragraph[];

uint16_t far_segment(void)
{
    return (uint16_t)(data_segment() + (uint16_t)(uintptr_t)__far_paragraph);
}

static far_list file_list = { FAR_LIST_OFFSET, FAR_LIST_SIZE, 0 };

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
        while (dos_find_next(&error));
    }
    return true;
}

int take_names(const command *c)
{
    if (gather(c))
        return EXIT_CLEAN;
    err("MIXCHECK: the files named take more than the %u bytes of its list\n",
        FAR_LIST_SIZE);
    return EXIT_USAGE;
}

const char *next_name(const command *, unsigned *at, char room[NAME_ROOM])
{
    uint16_t next = (uint16_t)*at;
    if (!far_list_next(&file_list, &next, room))
        return nullptr;
    *at = next;
    return room;
}

const uint16_t STDIN_HANDLE = 0;

// The file's bytes into bytes, room at most; false with the DOS error.
static bool read_all(uint16_t handle, unsigned char *bytes, long room, long *size,
                     uint16_t *error)
{
    long got = 0;
    while (got < room) {
        uint16_t n;
        if (!dos_read(handle, bytes + got, (uint16_t)(room - got), &n)) {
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

long read_bytes(const char *path, unsigned char *bytes, long room, read_failure *why)
{
    bool from_stdin = is_stdin(path);
    uint16_t handle = STDIN_HANDLE, error;
    long size = 0;
    bool read = from_stdin || dos_open_read(path, &handle);
    if (!read) {
        error = handle;
    } else {
        read = read_all(handle, bytes, room, &size, &error);
        uint16_t ignored;
        if (!from_stdin)
            dos_close(handle, &ignored);
    }
    if (read)
        return size;
    why->text = dos_error_text(error);
    why->missing = is_missing(error);
    return -1;
}
