// A file's error as the host words it: the C library's text, or, with
// MIXCHECK.EXE's ways on (core/screen.h), DOS's words for the same failure,
// so that the tests can hold MIXCHECK.EXE to the host.

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "mixcheck/core/dos_errors.h"
#include "mixcheck/core/screen.h"
#include "mixcheck/host/host.h"

// Whether the folder that path names its file in is there: DOS tells a
// missing folder ("Path not found") from a missing file.
static bool folder_is_there(const char *path)
{
    const char *slash = strrchr(path, '/');
    if (!slash)
        return true;
    std::string folder(path, (size_t)(slash - path));
    struct stat st;
    return folder.empty() || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

const char *error_words(int error, const char *path)
{
    if (!dos_habits())
        return strerror(error);
    switch (error) {
    case ENOENT:
        return dos_error_text(folder_is_there(path) ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND);
    case ENOTDIR:
        return dos_error_text(DOS_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return dos_error_text(DOS_ACCESS_DENIED);
    case EMFILE:
    case ENFILE:
        return dos_error_text(DOS_TOO_MANY_FILES);
    case ENOSPC:
        return dos_error_text(DOS_NO_DISK_SPACE);
    }
    return strerror(error);
}
