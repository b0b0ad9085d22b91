#include "platform/program_folder.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QStandardPaths>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QString executableFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0)
        return {};
    QString exe = pathFromBytes(buf, n);
    const qsizetype slash = exe.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : exe.left(slash);
}

bool isSystemLocation(const QString& folder)
{
    for (const char* root : {"/usr", "/opt", "/bin", "/sbin", "/etc"}) {
        const QString r = QString::fromLatin1(root);
        if (folder == r || folder.startsWith(r + u'/'))
            return true;
    }
    return false;
}

bool isPrivateFolderOfUser(const QString& folder)
{
    const QByteArray bytes = pathToBytes(folder);
    struct stat st;
    if (bytes.isEmpty() || ::lstat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           ::access(bytes.constData(), W_OK) == 0;
}

}  // namespace

QString programFolderBeside(const QString& executableFolder)
{
    if (!executableFolder.isEmpty() && !isSystemLocation(executableFolder) && isPrivateFolderOfUser(executableFolder))
        return executableFolder;
    // The generic data folder with our own name, which is the application data folder of a
    // program of that name: the same before and after the application object exists.
    return joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), u"pellidor");
}

QString programFolder()
{
    if (const char* home = std::getenv("PELLIDOR_HOME"); home && *home)
        return pathFromBytes(QByteArray(home));
    return programFolderBeside(executableFolder());
}

QString userCacheFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QStringLiteral("/tmp");
    return joinPath(cache, u"pellidor");
}

}  // namespace plat
