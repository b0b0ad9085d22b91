#include "platform/removal_guard.h"

#include "platform/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid = false;
    bool operator==(const Identity& o) const { return valid && o.valid && device == o.device && inode == o.inode; }
};

Identity folderIdentity(const char* path)
{
    struct stat st;
    if (!path || !*path || ::stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return {st.st_dev, st.st_ino, true};
}

// The account's home from the password database: $HOME may point elsewhere (tests set it).
Identity accountHome()
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return folderIdentity(found->pw_dir);
}

}  // namespace

bool isGuardedFromRemoval(const QString& path)
{
    QByteArray bytes = pathToBytes(path);
    const Identity target = folderIdentity(bytes.constData());
    if (!target.valid)
        return false;
    const Identity root = folderIdentity("/");
    if (target == root || target == folderIdentity(std::getenv("HOME")) || target == accountHome())
        return true;
    // A folder whose parent is the root, however it was reached ("/usr", a link to it, a mount).
    if (folderIdentity((bytes + "/..").constData()) == root)
        return true;
    // An entry directly below the root that leads to a folder elsewhere ("/bin" -> "usr/bin"): the
    // entry itself goes with a remove.
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray holder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    return folderIdentity(holder.constData()) == root;
}

QString removalGuardReason() { return QStringLiteral("系统根目录、根目录下的文件夹和用户主文件夹不能删除"); }

}  // namespace plat
