#include "platform/trash.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/remove_tree.h"

#include <gio/gio.h>

#include <cerrno>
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
    if (isGuardedFromRemoval(path))
        return !failed(error, removalGuardReason());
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

}  // namespace

bool moveToTrash(const QString& path, QString* error)
{
    const QByteArray bytes = pathToBytes(path);
    return !refused(path, bytes, error) && trashBytes(bytes, error);
}

bool moveListedToTrash(const QString& path, std::optional<FolderIdentity> listedIn, QString* error)
{
    const QByteArray bytes = pathToBytes(path);
    if (refused(path, bytes, error))
        return false;
    QByteArray last;
    const int folder = openHoldingFolder(bytes, listedIn, last, error);
    if (folder < 0)
        return false;
    struct stat before;
    if (::fstatat(folder, last.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        ::close(folder);
        return failed(error, errorText(err));
    }
    if (beforeTrash())
        beforeTrash()(path);
    bool ok = trashBytes(bytes, error);
    struct stat after;
    if (ok && ::fstatat(folder, last.constData(), &after, AT_SYMLINK_NOFOLLOW) == 0 && after.st_dev == before.st_dev &&
        after.st_ino == before.st_ino) {
        // GIO found the path leading elsewhere: what it moved is the same name of another folder.
        ok = failed(error, QStringLiteral("删除时所在文件夹被替换，别处的同名文件被移到了回收站，可从回收站还原"));
    }
    ::close(folder);
    return ok;
}

void setBeforeTrashForTesting(std::function<void(const QString& path)> step) { beforeTrash() = std::move(step); }

QString trashFailureLine(const QString& path, const QString& error)
{
    const QString shown = displayPath(path);
    return error.isEmpty() ? shown : shown + QStringLiteral("（") + error + QStringLiteral("）");
}

}  // namespace plat
