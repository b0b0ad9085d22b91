#include "platform/remove_tree.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"

#include <QList>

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

// Opens the folder that holds the last component of the path, one component after another from the
// root (or the working folder), never through a link: a folder on the way that was swapped for a
// link between the listing and the delete fails here instead of leading elsewhere. `last` receives
// the last component. -1 with errno set on failure.
int openHoldingFolder(const QByteArray& path, QByteArray& last)
{
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    if (parts.isEmpty() || parts.last() == "." || parts.last() == "..") {
        errno = EINVAL;  // the root, or a name that is not an entry of its folder
        return -1;
    }
    last = parts.takeLast();
    int folder = ::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& part : parts) {
        if (folder < 0)
            return -1;
        if (part == ".")
            continue;
        const int next = ::openat(folder, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        struct stat st;
        // A link opened as itself is no folder to go through.
        const bool isFolder = next >= 0 && ::fstat(next, &st) == 0 && S_ISDIR(st.st_mode);
        ::close(folder);
        if (!isFolder) {
            if (next >= 0)
                ::close(next);
            errno = next >= 0 ? ELOOP : err;
            return -1;
        }
        folder = next;
    }
    return folder;
}

}  // namespace

bool removePathTree(const QString& path, QString* error)
{
    // errno stays the cause for callers that read it.
    const auto failed = [error](int err, const QString& reason = QString()) {
        if (error)
            *error = reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(err)) : reason;
        errno = err;
        return false;
    };
    if (failureInjected(FsOp::Remove, path))
        return failed(errno);
    const QByteArray bytes = pathToBytes(path);
    if (bytes.isEmpty())
        return failed(ENOENT);
    if (isGuardedFromRemoval(path))
        return failed(EPERM, removalGuardReason());
    QByteArray last;
    const int parent = openHoldingFolder(bytes, last);
    if (parent < 0)
        return failed(errno);
    bool ok = ::unlinkat(parent, last.constData(), 0) == 0;
    if (!ok && (errno == EISDIR || errno == EPERM)) {
        const int fd = ::openat(parent, last.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool emptied = removeContents(fd);
            ok = ::unlinkat(parent, last.constData(), AT_REMOVEDIR) == 0 && emptied;
        }
    }
    const int err = errno;
    ::close(parent);
    return ok || failed(err);
}

}  // namespace plat
