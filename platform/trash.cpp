#include "platform/trash.h"

#include "platform/files.h"
#include "platform/long_paths.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/remove_tree.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::function<void(const QString&)>& beforeTrash()
{
    static std::function<void(const QString&)> step;
    return step;
}

bool failed(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The refusals every trash makes before it touches anything. False when the path may go on.
bool refused(const QString& path, const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty())
        return !failed(error, errorText(ENOENT));
    if (failureInjected(FsOp::Remove, path))
        return !failed(error, errorText(EACCES));
    return false;
}

bool trashBytes(const QByteArray& bytes, QString* error)
{
    GFile* file = g_file_new_for_path(bytes.constData());
    GError* failure = nullptr;
    const bool ok = g_file_trash(file, nullptr, &failure);
    if (!ok && error)
        *error = gioErrorText(failure, GioAction::Trash);
    if (failure)
        g_error_free(failure);
    g_object_unref(file);
    return ok;
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path GIO is handed for the entry `last` of the held folder: the folder's canonical path (no
// link, no ".", no doubled slash, so GIO's own clean-up of the text changes nothing) and the name,
// and only while that path leads to the held folder and the entry examined. Empty, error set, when
// it cannot be made so.
QByteArray pathForTrash(int folder, const QByteArray& folderPart, const QByteArray& last, const struct stat& entry,
                        QString* error)
{
    struct stat held;
    struct stat reached;
    char* canonical = ::fstat(folder, &held) == 0 ? ::realpath(folderPart.constData(), nullptr) : nullptr;
    if (!canonical) {
        failed(error, errorText(errno));
        return {};
    }
    QByteArray result(canonical);
    std::free(canonical);
    if (!result.endsWith('/'))
        result += '/';
    result += last;
    if (::stat(folderPart.constData(), &reached) != 0 || !sameEntry(reached, held) ||
        ::lstat(result.constData(), &reached) != 0 || !sameEntry(reached, entry)) {
        failed(error, QStringLiteral("路径已不通向检查过的文件，没有移到回收站"));
        return {};
    }
    return result;
}

// Trashes the entry `last` of the held folder (reached from the path's folder part), judged by the
// removal guard there first; afterwards the entry must have left that folder.
bool trashHeldEntry(const QString& path, int folder, const QByteArray& folderPart, const QByteArray& last,
                    QString* error)
{
    const RemovalGuardVerdict verdict = checkRemovalGuard(folder, last, path);
    if (verdict.guarded)
        return failed(error, verdict.reason);
    struct stat before;
    if (::fstatat(folder, last.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(error, errorText(errno));
    const QByteArray given = pathForTrash(folder, folderPart, last, before, error);
    if (given.isEmpty())
        return false;
    if (beforeTrash())
        beforeTrash()(path);
    bool ok = trashBytes(given, error);
    struct stat after;
    if (ok && ::fstatat(folder, last.constData(), &after, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(after, before)) {
        // GIO found the path leading elsewhere: what it moved is the same name of another folder.
        ok = failed(error, QStringLiteral("删除时所在文件夹被替换，别处的同名文件被移到了回收站，可从回收站还原"));
    }
    return ok;
}

// A path that names no entry of a folder (the root, "x/."): a guarded folder says so; nothing is
// trashed either way.
bool noEntry(const QString& path, QString* error)
{
    const RemovalGuardVerdict verdict = checkRemovalGuard(path);
    return failed(error, verdict.guarded ? verdict.reason : errorText(EINVAL));
}

}  // namespace

bool moveToTrash(const UserPath& userPath, QString* error)
{
    const QString& path = userPath.text();
    const QByteArray bytes = pathToBytes(path);
    if (refused(path, bytes, error))
        return false;
    QByteArray folderPart;
    QByteArray last;
    if (!splitAtLastName(bytes, folderPart, last))
        return noEntry(path, error);
    // Reached as GIO would reach it, links on the way followed.
    const int folder = openPath(folderPart, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return failed(error, errorText(errno));
    const bool ok = trashHeldEntry(path, folder, folderPart, last, error);
    ::close(folder);
    return ok;
}

bool moveToTrash(const ListedEntry& entry, QString* error)
{
    const QString& path = entry.path;
    const QByteArray bytes = pathToBytes(path);
    if (refused(path, bytes, error))
        return false;
    QByteArray folderPart;
    QByteArray last;
    if (!splitAtLastName(bytes, folderPart, last))
        return noEntry(path, error);
    const int folder = openHoldingFolder(bytes, entry.folder, last, error);
    if (folder < 0)
        return false;
    const bool ok = trashHeldEntry(path, folder, folderPart, last, error);
    ::close(folder);
    return ok;
}

void setBeforeTrashForTesting(std::function<void(const QString& path)> step) { beforeTrash() = std::move(step); }

QString trashFailureLine(const QString& path, const QString& error)
{
    const QString shown = shownInMessage(path);
    return error.isEmpty() ? shown : shown + QStringLiteral("（") + error + QStringLiteral("）");
}

}  // namespace plat
