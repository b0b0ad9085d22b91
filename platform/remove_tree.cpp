#include "platform/remove_tree.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

bool isFolderEntry(int folder, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat st;
    return ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Empties the open folder (the descriptor is taken over). True when nothing is left in it.
bool removeContents(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    const int folder = ::dirfd(dir);
    bool ok = true;
    // Entries removed while the folder is read may make the reading skip others: read again
    // until a pass finds nothing left, or removes nothing.
    for (bool removedAny = true; removedAny;) {
        removedAny = false;
        bool left = false;
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            bool removed;
            if (isFolderEntry(folder, entry)) {
                const int child = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                removed = child >= 0 && removeContents(child) && ::unlinkat(folder, entry->d_name, AT_REMOVEDIR) == 0;
            } else {
                removed = ::unlinkat(folder, entry->d_name, 0) == 0;
            }
            removedAny = removedAny || removed;
            left = left || !removed;
        }
        ok = !left;
        if (ok)
            break;
    }
    ::closedir(dir);
    return ok;
}

}  // namespace

bool removePathTree(const QString& path)
{
    if (failureInjected(FsOp::Remove, path))
        return false;
    const QByteArray bytes = pathToBytes(path);
    if (bytes.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    if (::unlink(bytes.constData()) == 0)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = removeContents(fd);
    return ::rmdir(bytes.constData()) == 0 && emptied;
}

}  // namespace plat
