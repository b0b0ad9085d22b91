#include "platform/trash.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>

namespace plat {

bool moveToTrash(const QString& path, QString* error)
{
    const QByteArray bytes = pathToBytes(path);
    if (bytes.isEmpty()) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }
    if (failureInjected(FsOp::Remove, path)) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EACCES));
        return false;
    }
    if (isGuardedFromRemoval(path)) {
        if (error)
            *error = removalGuardReason();
        return false;
    }
    GFile* file = g_file_new_for_path(bytes.constData());
    GError* failure = nullptr;
    const bool ok = g_file_trash(file, nullptr, &failure);
    if (!ok && error)
        *error = failure ? QString::fromUtf8(failure->message) : QString();
    if (failure)
        g_error_free(failure);
    g_object_unref(file);
    return ok;
}

QString trashFailureLine(const QString& path, const QString& error)
{
    const QString shown = displayPath(path);
    return error.isEmpty() ? shown : shown + QStringLiteral("（") + error + QStringLiteral("）");
}

}  // namespace plat
