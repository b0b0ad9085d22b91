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

// A folder named "bin" holds the commands of an install prefix (~/.local/bin, /usr/local/bin, any
// `cmake --install --prefix`): it is shared with other programs, never this program's own folder, and
// an installed program keeps its files below the user's own folders, not in the prefix.
bool isFolderOfCommands(const QString& folder) { return folder.endsWith(u"/bin"); }

bool isPrivateFolderOfUser(const QString& folder)
{
    const QByteArray bytes = pathToBytes(folder);
    struct stat st;
    if (bytes.isEmpty() || ::lstat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           ::access(bytes.constData(), W_OK) == 0;
}

// No other user can put a folder of theirs in the place of the folder: every folder above it is
// root's or the user's, and writable by no group or other user unless it is sticky.
bool parentsAreSafe(const QString& folder)
{
    for (QString parent = parentPath(folder); !parent.isEmpty(); parent = parentPath(parent)) {
        struct stat st;
        if (::lstat(pathToBytes(parent).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        if (st.st_uid != 0 && st.st_uid != ::geteuid())
            return false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
            return false;
    }
    return true;
}

}  // namespace

QString programFolderBeside(const QString& executableFolder)
{
    if (!executableFolder.isEmpty() && executableFolder.startsWith(u'/') && !isSystemLocation(executableFolder) &&
        !isFolderOfCommands(executableFolder) && isPrivateFolderOfUser(executableFolder) &&
        parentsAreSafe(executableFolder))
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

bool makeProgramFolder() { return makeFolderChain(OwnPath(programFolder()), NewFolders::OwnerOnly); }

QString privateProgramFolder(const QString& name)
{
    const QString folder = joinPath(programFolder(), name);
    return makeProgramFolder() && makePrivateFolder(OwnPath(folder)) ? folder : QString();
}

}  // namespace plat
