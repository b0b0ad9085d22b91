#include "platform/program_folder.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QStandardPaths>

#include <climits>
#include <cstdlib>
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

}  // namespace

QString programFolder()
{
    if (const char* home = std::getenv("PELLIDOR_HOME"); home && *home)
        return pathFromBytes(QByteArray(home));
    const QString exeFolder = executableFolder();
    if (!exeFolder.isEmpty() && !isSystemLocation(exeFolder) && ::access(pathToBytes(exeFolder).constData(), W_OK) == 0)
        return exeFolder;
    // The generic data folder with our own name: the same before and after the application object
    // exists and whatever name it was given.
    return joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), u"pellidor");
}

QString userCacheFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QStringLiteral("/tmp");
    return joinPath(cache, u"pellidor");
}

}  // namespace plat
