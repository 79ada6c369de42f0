// --fix on DOS, as DOS programs do it: the mended text is written to
// NAME.$$$ (a new file, never one that exists), the older NAME.BAK goes
// to NAME.$BK, NAME becomes NAME.BAK and NAME.$$$ becomes NAME; then
// NAME.$BK is deleted. A step that fails undoes the steps before it, so
// that NAME and NAME.BAK are as they were; when an undo fails too, the
// message says where the old text is. Ctrl-Break and critical errors are
// held off meanwhile (INT 23h and 24h hooked), so nothing stops the
// program halfway: a critical error fails the call, and the message names
// it. Two files of one run that would share a .BAK: the second is
// refused.

#include <stdio.h>
#include <string.h>

#include "dos/dos.h"
#include "dos/exe/far.h"
#include "mixcheck/core/dos_errors.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/status.h"
#include "mixcheck/dos/front.h"

const uint16_t FIXED_SIZE = FILE_BYTES_SIZE;
static uint16_t fixed_length;

// The .BAK names this run has filled, each in capitals with '\' for '/'.
static far_list backups = { FAR_BACKUPS_OFFSET, FAR_BACKUPS_SIZE, 0 };

void start_mended(void)
{
    fixed_length = 0;
}

// The mended text, piece by piece, into the far area.
void keep_mended(const char *text, long length)
{
    if (fixed_length + length > FIXED_SIZE)
        internal_error("the mended text is too long");
    far_put(far_segment(), (uint16_t)(FAR_FIXED_OFFSET + fixed_length), text, (uint16_t)length);
    fixed_length = (uint16_t)(fixed_length + length);
}

extern "C" void dos_break_handler(void);
extern "C" void dos_critical_handler(void);

// Set by dos_critical_handler to the critical error's code; NO_CRITICAL
// until it is called.
const uint16_t NO_CRITICAL = 0xFFFF;
extern "C" {
uint16_t dos_critical_code;
}

// A call failed by the handler's Fail; the critical errors' own codes
// follow DOS's extended errors from 19, the write-protected disk.
const uint16_t DOS_FAIL_ON_INT24 = 83;
const uint16_t DOS_CRITICAL_ERRORS = 19;
const uint8_t DOS_LAST_CRITICAL = 12;

// The DOS error of a failed call, the critical error itself when the
// handler failed it.
static uint16_t cause(uint16_t error)
{
    uint8_t code = (uint8_t)dos_critical_code;
    if (error == DOS_FAIL_ON_INT24 && dos_critical_code != NO_CRITICAL && code <= DOS_LAST_CRITICAL)
        return (uint16_t)(DOS_CRITICAL_ERRORS + code);
    return error;
}

static bool hooked;
static uint32_t old_break, old_critical;

const uint8_t BREAK_VECTOR = 0x23;
const uint8_t CRITICAL_VECTOR = 0x24;

static void hold_off_breaks(void)
{
    old_break = dos_get_vector(BREAK_VECTOR);
    old_critical = dos_get_vector(CRITICAL_VECTOR);
    hooked = true;
    uint32_t cs = (uint32_t)code_segment() << 16;
    dos_set_vector(BREAK_VECTOR, cs | (uint16_t)(uintptr_t)dos_break_handler);
    dos_set_vector(CRITICAL_VECTOR, cs | (uint16_t)(uintptr_t)dos_critical_handler);
}

void restore_break_handlers(void)
{
    if (!hooked)
        return;
    dos_set_vector(BREAK_VECTOR, old_break);
    dos_set_vector(CRITICAL_VECTOR, old_critical);
    hooked = false;
}

// name with its extension (from the last part's first '.') replaced.
static void with_extension(const char *name, const char *extension, char to[PATH_SIZE])
{
    size_t folder = folder_length(name);
    const char *dot = strchr(name + folder, '.');
    size_t length = dot ? (size_t)(dot - name) : strlen(name);
    snprintf(to, PATH_SIZE, "%.*s%s", (int)length, name, extension);
}

static void canonical(const char *name, char to[PATH_SIZE])
{
    int i = 0;
    for (; name[i] && i < PATH_SIZE - 1; i++) {
        char c = name[i];
        to[i] = c == '/' ? '\\' : c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    to[i] = '\0';
}

static bool backup_taken(const char *backup)
{
    char name[PATH_SIZE], other[PATH_SIZE];
    canonical(backup, name);
    uint16_t at = 0;
    while (far_list_next(&backups, &at, other))
        if (strcmp(other, name) == 0)
            return true;
    return false;
}

// Room in the list for one more name, so that one filled is always noted.
static bool backup_room(void)
{
    return backups.used + PATH_SIZE <= backups.size;
}

static void note_backup(const char *backup)
{
    char name[PATH_SIZE];
    canonical(backup, name);
    far_list_add(&backups, "", 0, name);
}

// The mended text into a new file; false with the DOS error, and no file
// left behind.
static bool write_new(const char *name, uint16_t *error)
{
    uint16_t handle;
    if (!dos_create_new(name, &handle)) {
        *error = handle;
        return false;
    }
    uint16_t written;
    bool ok = dos_write(handle, file_bytes, fixed_length, &written);
    if (ok && written != fixed_length) {
        ok = false;
        written = DOS_NO_DISK_SPACE;    // a short write: the disk is full
    }
    uint16_t close_error;
    if (!dos_close(handle, &close_error) && ok) {
        ok = false;
        written = close_error;
    }
    if (!ok) {
        *error = written;
        uint16_t ignored;
        dos_delete(name, &ignored);
    }
    return ok;
}

enum replace_result { REPLACED, LEFT_AS_IT_WAS, OLD_TEXT_IN_BACKUP };

// NAME.$$$, then the renames NAME.BAK to NAME.$BK (none when there is no
// NAME.BAK), NAME to NAME.BAK, NAME.$$$ to NAME, then NAME.$BK deleted.
// On a failure the renames done are undone, last first: LEFT_AS_IT_WAS
// when all of them are, else where an undo failed.
static replace_result replace(const char *path, const char *backup, uint16_t *error)
{
    char temp[PATH_SIZE], older[PATH_SIZE];
    with_extension(path, ".$$$", temp);
    with_extension(path, ".$BK", older);
    if (!write_new(temp, error))
        return LEFT_AS_IT_WAS;
    const char *from[] = { backup, path, temp };
    const char *to[] = { older, backup, path };
    const int RENAMES = 3;
    bool had_older = true;
    int done = 0;
    for (; done < RENAMES; done++) {
        if (dos_rename(from[done], to[done], error))
            continue;
        if (done > 0 || *error != DOS_FILE_NOT_FOUND)
            break;
        had_older = false;
    }
    if (done == RENAMES && (!had_older || dos_delete(older, error)))
        return REPLACED;
    uint16_t code;
    while (done-- > (had_older ? 0 : 1)) {
        if (dos_rename(to[done], from[done], &code))
            continue;
        // NAME holds the mended text still: the fix stands.
        if (done == RENAMES - 1)
            return REPLACED;
        dos_delete(temp, &code);
        return done == 1 ? OLD_TEXT_IN_BACKUP : LEFT_AS_IT_WAS;
    }
    dos_delete(temp, &code);
    return LEFT_AS_IT_WAS;
}

static int cannot_write(const char *path, const char *text)
{
    char line[LINE_SIZE];
    snprintf(line, sizeof line, "cannot write the file, left as it was: %s", text);
    print_file_error(path, line);
    return EXIT_CANT_WRITE;
}

// The mended text into the file's place, NAME.BAK keeping the old text.
int replace_with_mended(const char *path)
{
    uint16_t attributes;
    if (!dos_get_attributes(path, &attributes))
        return cannot_write(path, dos_error_text(attributes));
    if (attributes & DOS_READ_ONLY)
        return cannot_write(path, dos_error_text(DOS_ACCESS_DENIED));
    char backup[PATH_SIZE];
    with_extension(path, ".BAK", backup);
    if (backup_taken(backup)) {
        char text[LINE_SIZE];
        snprintf(text, sizeof text, "%s already holds the old text of another file",
                 backup + folder_length(backup));
        return cannot_write(path, text);
    }
    if (!backup_room())
        return cannot_write(path, "too many files fixed in one run");
    far_get(file_bytes, far_segment(), FAR_FIXED_OFFSET, fixed_length);
    uint16_t error = 0;
    dos_critical_code = NO_CRITICAL;
    hold_off_breaks();
    replace_result result = replace(path, backup, &error);
    restore_break_handlers();
    error = cause(error);
    if (result == LEFT_AS_IT_WAS)
        return cannot_write(path, dos_error_text(error));
    note_backup(backup);
    if (result == OLD_TEXT_IN_BACKUP) {
        char line[LINE_SIZE];
        snprintf(line, sizeof line, "cannot write the file; its old text is now %s: %s",
                 backup + folder_length(backup), dos_error_text(error));
        print_file_error(path, line);
        return EXIT_CANT_WRITE;
    }
    return EXIT_CLEAN;
}

// The mended text, from the far area into the file's buffer.
const unsigned char *mended_text(long *length)
{
    far_get(file_bytes, far_segment(), FAR_FIXED_OFFSET, fixed_length);
    *length = fixed_length;
    return file_bytes;
}
