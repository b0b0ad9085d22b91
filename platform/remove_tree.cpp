#include "platform/remove_tree.h"

#include "platform/files.h"
#include "platform/long_paths.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/tree_walk.h"

#include <QList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

const QString& folderReplacedReason()
{
    static const QString reason = QStringLiteral("所在文件夹已被替换，不是列出时的那个文件夹");
    return reason;
}

const QString& linkOnTheWayReason()
{
    static const QString reason = QStringLiteral("路径经过链接，无法确认所在文件夹仍是列出时的那个");
    return reason;
}

// relative: where the mount point lies below the removed folder; empty for that folder itself.
QString mountPointReason(const QByteArray& relative)
{
    const QString tail = QStringLiteral("是另一个文件系统的挂载点，没有删除其中的文件");
    return relative.isEmpty() ? QStringLiteral("这") + tail
                              : shownInMessage(pathFromBytes(relative)) + QStringLiteral(" ") + tail;
}

const QString& folderMovedReason()
{
    static const QString reason = QStringLiteral("删除中的文件夹被移走或替换，没有继续");
    return reason;
}

bool isFolderEntry(int folder, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat st;
    return ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// A whole-tree remove: the file system of the folder that holds the removed entry, which it keeps
// to; the first folder met that lies on another (relative to the removed folder); and the cause of
// the first thing that could not be removed.
struct TreeRemoval {
    dev_t device = 0;
    bool mountMet = false;
    QByteArray mountPoint;
    int firstError = 0;
    bool lost = false;  // a folder above could not be opened again on the way up: the walk stopped
    int lostError = 0;  // why (ESTALE: it was moved away or swapped)
    QString topPath;    // of the removed folder, for the failure switch

    void failedWith(int err)
    {
        if (firstError == 0)
            firstError = err;
    }
};

// The entries of a folder, read whole before any goes (a removal while the folder is read may make
// the reading skip others): their names one after another, and which are folders.
struct Listing {
    QByteArray names;
    std::vector<qsizetype> starts;
    std::vector<bool> folders;

    size_t size() const { return starts.size(); }
    const char* name(size_t i) const { return names.constData() + starts[i]; }
    // Reads the open folder (readable); false, errno set, when it cannot be read whole.
    bool read(int folder)
    {
        names.clear();
        starts.clear();
        folders.clear();
        // A second descriptor of the same open folder, read from its start.
        const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
        if (dir)
            ::rewinddir(dir);
        if (!dir) {
            const int err = errno;
            if (own >= 0)
                ::close(own);
            errno = err;
            return false;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                starts.push_back(names.size());
                names.append(entry->d_name, qsizetype(std::strlen(entry->d_name)) + 1);
                folders.push_back(isFolderEntry(folder, entry));
            }
            errno = 0;
        }
        const int err = errno;
        ::closedir(dir);
        errno = err;
        return err == 0;
    }
};

// Empties the open folder (readable), never entering a folder of another file system. The walk
// keeps no recursion on the stack and at most kOpenWalkLevels folders open: folders further up are
// reopened through ".." on the way back, and only while each is the folder it left; where one is
// not, the walk stops. True when nothing is left in it.
bool removeContents(int top, TreeRemoval& removal)
{
    struct Level {
        HeldFolder fd;
        EntryIdentity identity;
        QByteArray name;  // in the folder above
        Listing listing;
        size_t next = 0;
        bool removedAny = false;
        bool left = false;
        qsizetype relativeAt = 0;
    };
    QByteArray relative;  // the folder's path below the removed one
    std::vector<Level> levels;
    const auto enter = [&](HeldFolder fd, const QByteArray& name) {
        Level& level = levels.emplace_back();
        level.fd = std::move(fd);
        level.name = name;
        struct stat st;
        if (::fstat(level.fd.fd(), &st) == 0)
            level.identity = identityOf(st);
        if (!level.listing.read(level.fd.fd())) {
            removal.failedWith(errno);
            level.left = true;
        }
        if (levels.size() > kOpenWalkLevels + 1)
            levels[levels.size() - 1 - kOpenWalkLevels].fd.reset();  // reopened on the way back
    };
    enter(HeldFolder(::fcntl(top, F_DUPFD_CLOEXEC, 0)), QByteArray());
    while (true) {
        Level& level = levels.back();
        if (level.next < level.listing.size()) {
            const size_t i = level.next++;
            const char* name = level.listing.name(i);
            if (!level.listing.folders[i]) {
                const bool removed = ::unlinkat(level.fd.fd(), name, 0) == 0;
                if (!removed)
                    removal.failedWith(errno);
                level.removedAny = level.removedAny || removed;
                level.left = level.left || !removed;
                continue;
            }
            HeldFolder child(openSubfolder(level.fd.fd(), name, true));
            const FileSystemCheck check =
                child.ok() ? fileSystemOf(child.fd(), removal.device) : FileSystemCheck::Unknown;
            if (check == FileSystemCheck::Same) {
                const qsizetype at = relative.size();
                if (!relative.isEmpty())
                    relative += '/';
                relative += name;
                enter(std::move(child), QByteArray(name));
                levels.back().relativeAt = at;
                continue;
            }
            level.left = true;
            if (check == FileSystemCheck::Other) {
                if (!removal.mountMet) {
                    removal.mountMet = true;
                    removal.mountPoint = relative.isEmpty() ? QByteArray(name) : relative + '/' + name;
                }
            } else {
                removal.failedWith(errno);
            }
            continue;
        }
        // What stayed is tried once more after a pass that removed something.
        const bool emptied = !level.left;
        if (level.left && level.removedAny) {
            level.next = 0;
            level.removedAny = level.left = false;
            if (!level.listing.read(level.fd.fd())) {
                removal.failedWith(errno);
                level.left = true;
            }
            continue;
        }
        if (levels.size() == 1)
            return emptied;
        Level& above = levels[levels.size() - 2];
        if (!above.fd.ok()) {
            QString abovePath;
            if (failuresForTesting())
                abovePath = level.relativeAt == 0
                                ? removal.topPath
                                : joinPath(removal.topPath, pathFromBytes(relative.left(level.relativeAt)));
            above.fd.reset(openFolderAbove(level.fd.fd(), above.identity, true, abovePath));
            if (!above.fd.ok()) {
                removal.lostError = errno;
                removal.failedWith(errno);
                removal.lost = true;
                return false;  // where the walk would go on is unknown: nothing more goes
            }
        }
        const QByteArray name = level.name;
        relative.truncate(level.relativeAt);
        levels.pop_back();
        Level& up = levels.back();
        const bool removed = emptied && ::unlinkat(up.fd.fd(), name.constData(), AT_REMOVEDIR) == 0;
        if (emptied && !removed)
            removal.failedWith(errno);
        up.removedAny = up.removedAny || removed;
        up.left = up.left || !removed;
    }
}

// openHoldingFolder's road for a path the kernel does not take whole (or a kernel without openat2):
// one component after another from the root (or the working folder), through links only with
// followLinks. -1 with errno set, and error the reason.
int openFolderOneByOne(const QByteArray& path, bool followLinks, QString* error)
{
    const auto failed = [error](int err, const QString& reason = QString()) {
        if (error)
            *error = reason.isEmpty() ? errorText(err) : reason;
        errno = err;
        return -1;
    };
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    parts.removeLast();
    int folder = ::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& part : parts) {
        if (folder < 0)
            return failed(errno);
        if (part == ".")
            continue;
        const int next =
            ::openat(folder, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
        int err = errno;
        struct stat st;
        // A link opened as itself is no folder to go through.
        const bool examined = next < 0 || followLinks || ::fstat(next, &st) == 0;
        if (!examined)
            err = errno;
        const bool isFolder = next >= 0 && (followLinks || (examined && S_ISDIR(st.st_mode)));
        const bool isLink =
            !isFolder && ::fstatat(folder, part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        ::close(folder);
        if (!isFolder) {
            if (next >= 0)
                ::close(next);
            if (isLink && !followLinks)
                return failed(ELOOP, linkOnTheWayReason());
            return failed(next >= 0 && examined ? ENOTDIR : err);
        }
        folder = next;
    }
    if (folder < 0)
        return failed(errno);
    return folder;
}

}  // namespace

int openHoldingFolder(const QByteArray& path, std::optional<FolderIdentity> listedIn, QByteArray& last, QString* error)
{
    const auto failed = [error](int err, const QString& reason = QString()) {
        if (error)
            *error = reason.isEmpty() ? errorText(err) : reason;
        errno = err;
        return -1;
    };
    QByteArray folderPart;
    if (!splitAtLastName(path, folderPart, last))
        return failed(EINVAL);  // the root, or a name that is not an entry of its folder
    const bool followLinks = listedIn.has_value();
    int folder = -1;
    if (!isOverPathLimit(folderPart)) {
        // One call where the kernel takes the folder part whole: as it leads now, or without a link
        // on the way (RESOLVE_NO_SYMLINKS fails with ELOOP at the first one).
        if (followLinks) {
            folder = ::open(folderPart.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        } else {
            struct open_how how = {};
            how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
            how.resolve = RESOLVE_NO_SYMLINKS;
            folder = int(::syscall(SYS_openat2, AT_FDCWD, folderPart.constData(), &how, sizeof how));
            if (folder < 0 && errno == ELOOP)
                return failed(ELOOP, linkOnTheWayReason());
        }
        if (folder < 0 && (followLinks || (errno != ENOSYS && errno != EPERM && errno != E2BIG)))
            return failed(errno);
    }
    if (folder < 0)
        folder = openFolderOneByOne(path, followLinks, error);
    if (folder < 0)
        return -1;
    if (listedIn) {
        // Links on the way were followed: what the folder part leads to now must be the folder that
        // was listed.
        struct stat st;
        if (::fstat(folder, &st) != 0) {
            const int err = errno;
            ::close(folder);
            return failed(err);
        }
        if (encodeDevice(major(st.st_dev), minor(st.st_dev)) != listedIn->device || st.st_ino != listedIn->inode) {
            ::close(folder);
            return failed(ESTALE, folderReplacedReason());
        }
    }
    return folder;
}

bool removePathTree(const ListedEntry& entry, QString* error)
{
    const QString& path = entry.path;
    // errno stays the cause for callers that read it.
    const auto failed = [error](int err, const QString& reason = QString()) {
        if (error)
            *error = reason.isEmpty() ? errorText(err) : reason;
        errno = err;
        return false;
    };
    if (failureInjected(FsOp::Remove, path))
        return failed(errno);
    const QByteArray bytes = pathToBytes(path);
    if (bytes.isEmpty())
        return failed(ENOENT);
    QByteArray last;
    QString reason;
    const int parent = openHoldingFolder(bytes, entry.folder, last, &reason);
    if (parent < 0) {
        const int err = errno;
        if (err == EINVAL) {
            // The root, or a path ending in "." or "..": no entry of a folder, so nothing is removed;
            // a guarded folder is still named as such.
            const RemovalGuardVerdict verdict = checkRemovalGuard(path);
            if (verdict.guarded)
                return failed(verdict.error, verdict.reason);
        }
        return failed(err, reason);
    }
    // Judged on the folder as held and the entry in it, which is what goes below.
    const RemovalGuardVerdict verdict = checkRemovalGuard(parent, last, path);
    if (verdict.guarded) {
        ::close(parent);
        return failed(verdict.error, verdict.reason);
    }
    reason.clear();
    bool ok = ::unlinkat(parent, last.constData(), 0) == 0;
    int err = errno;
    if (!ok && (err == EISDIR || err == EPERM)) {
        const int fd = ::openat(parent, last.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat holder;
        const bool holderKnown = fd >= 0 && ::fstat(parent, &holder) == 0;
        const FileSystemCheck check = holderKnown ? fileSystemOf(fd, holder.st_dev) : FileSystemCheck::Unknown;
        if (fd < 0) {
            if (errno != ENOTDIR)
                err = errno;  // else not a folder: the unlink's reason stands
        } else if (check == FileSystemCheck::Unknown) {
            err = errno;
            ::close(fd);
        } else if (check == FileSystemCheck::Other) {
            ::close(fd);
            err = EXDEV;
            reason = mountPointReason(QByteArray());
        } else {
            TreeRemoval removal;
            removal.device = holder.st_dev;
            removal.topPath = path;
            const bool emptied = removeContents(fd, removal);
            ::close(fd);
            ok = ::unlinkat(parent, last.constData(), AT_REMOVEDIR) == 0 && emptied;
            err = errno;
            if (removal.lost) {
                // Moved away or swapped only where it is no longer the folder left; else the system's reason.
                err = removal.lostError;
                reason = err == ESTALE ? folderMovedReason() : QString();
            } else if (!ok && removal.mountMet) {
                err = EXDEV;
                reason = mountPointReason(removal.mountPoint);
            } else if (!ok && removal.firstError != 0) {
                err = removal.firstError;  // the cause, rather than the folder left not empty
            }
        }
    }
    ::close(parent);
    return ok || failed(err, reason);
}

}  // namespace plat
