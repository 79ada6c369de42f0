// --fix, the safe write: the new text replaces the file whole or not at all.

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "mixcheck/host/host.h"

// The folder part of path, for the temporary file: "." when it has none.
static std::string folder_of(const char *path)
{
    const char *slash = strrchr(path, '/');
    if (!slash)
        return ".";
    return slash == path ? "/" : std::string(path, (size_t)(slash - path));
}

static bool write_all(int fd, const char *text, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, text + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Writes text to a new file in the folder of the file path names (through
// any symbolic link), with its permissions, and renames it over that file.
// On failure the file stays as it was, the temporary file is removed, and
// errno tells why.
bool replace_file(const char *path, const char *text, size_t length)
{
    char *real = realpath(path, nullptr);
    if (!real)
        return false;
    std::string target = real;
    free(real);
    struct stat st;
    if (stat(target.c_str(), &st) != 0)
        return false;
    // The rename would replace a file the user may not write whenever the
    // folder is writable; such a file is refused as it stands, with
    // access()'s reason (EROFS on a read-only file system). Root passes
    // access() for any file on a writable one, so a file with no write
    // permission at all is refused too.
    if (access(target.c_str(), W_OK) != 0)
        return false;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
        errno = EACCES;
        return false;
    }
    std::string temp = folder_of(target.c_str()) + "/.mixcheck-fix-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    // The owner is kept where the system allows it; the mode always.
    bool owner_kept = fchown(fd, st.st_uid, st.st_gid) == 0;
    (void)owner_kept;
    bool ok = fchmod(fd, st.st_mode & 07777) == 0 && write_all(fd, text, length) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok)
        unlink(temp.c_str());
    errno = saved;
    return ok;
}
