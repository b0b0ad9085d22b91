#include "platform/removal_guard.h"

#include "platform/files.h"
#include "platform/long_paths.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Every examination the judgement makes, each asked of the failure switch first; the first failure
// ends the judgement as guarded.
class Examiner {
public:
    explicit Examiner(const QString& knownAs) : m_knownAs(knownAs) {}

    // fstatat(2); false with the cause kept.
    bool stat(int dir, const char* name, int flags, struct stat& st)
    {
        return !injected() && (::fstatat(dir, name, &st, flags) == 0 || failedWith(errno));
    }
    // openat(2) of a folder as O_PATH; -1 with the cause kept.
    int openFolder(int dir, const char* name, int flags)
    {
        if (injected())
            return -1;
        const int fd = ::openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
        if (fd < 0)
            failedWith(errno);
        return fd;
    }
    // The root's identity. It is examined once: a process's root changes only through chroot(2),
    // which the program never calls (a test's child calls it before anything else), and the guard
    // runs for every moved row.
    bool root(Identity& out)
    {
        static std::mutex mutex;
        static std::optional<Identity> known;
        if (injected())
            return false;
        std::lock_guard lock(mutex);
        if (!known) {
            struct stat st;
            if (::stat("/", &st) != 0)
                return failedWith(errno);
            known = identityOf(st);
        }
        out = *known;
        return true;
    }
    // Keeps the cause of a failure found otherwise; false.
    bool failedWith(int err)
    {
        m_error = err;
        return false;
    }
    int error() const { return m_error; }
    // After a failure: it said the entry is not there.
    bool missing() const { return m_error == ENOENT; }

private:
    bool injected() { return failureInjected(FsOp::Stat, m_knownAs) && !failedWith(errno); }

    const QString& m_knownAs;
    int m_error = 0;
};

RemovalGuardVerdict guardedFolder() { return {true, removalGuardReason(), EPERM}; }

RemovalGuardVerdict unexamined(int err)
{
    return {true, QStringLiteral("无法确认它不是系统根目录、根目录下的文件夹或用户主文件夹：") + errorText(err), err};
}

// The account's home from the password database: $HOME may point elsewhere (tests set it). Empty
// when the account has none there (a process in a fake root may have no password database). The
// answer is kept once found (the database is read afresh for every guarded operation otherwise); a
// failure to read it is not.
QByteArray accountHomePath(int& error)
{
    static std::mutex mutex;
    static std::optional<QByteArray> known;
    std::lock_guard lock(mutex);
    if (known)
        return *known;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    for (;;) {
        const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (err == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // "Not found" comes as no entry, or as one of these depending on the source of the database.
        if (err != 0 && err != ENOENT && err != ESRCH && err != EBADF && err != EPERM) {
            error = err;
            return {};
        }
        known = err == 0 && found && found->pw_dir ? QByteArray(found->pw_dir) : QByteArray();
        return *known;
    }
}

// Whether the open folder is the root, directly below it, or a home folder. parentJudged: it was
// opened as an entry of a folder already known not to be the root, which is its parent then (a
// mount point's ".." too leads to the folder holding it), so its own ".." need not be examined (a
// folder of mode 0 could not be).
bool isGuardedFolder(Examiner& examine, int folder, const Identity& root, bool parentJudged, bool& known)
{
    known = false;
    struct stat st;
    if (!examine.stat(folder, "", AT_EMPTY_PATH, st))
        return false;
    const Identity self = identityOf(st);
    if (self == root)
        return known = true;
    if (!parentJudged) {
        if (!examine.stat(folder, "..", 0, st))
            return false;
        if (identityOf(st) == root)
            return known = true;
    }
    int error = 0;
    const QByteArray homes[] = {qgetenv("HOME"), accountHomePath(error)};
    if (error != 0)
        return examine.failedWith(error);
    for (const QByteArray& home : homes) {
        if (home.isEmpty())
            continue;
        const PathAt at(home);
        if (!at.ok())
            examine.failedWith(errno);
        if (!at.ok() || !examine.stat(at.dir(), at.name(), 0, st)) {
            if (examine.error() == ENOENT || examine.error() == ENOTDIR)
                continue;  // no home folder there: nothing to compare with
            return false;
        }
        if (identityOf(st) == self)
            return known = true;
    }
    known = true;
    return false;
}

}  // namespace

RemovalGuardVerdict checkRemovalGuard(int heldFolder, const QByteArray& entryName, const QString& knownAs)
{
    HeldFolderFinding finding = HeldFolderFinding::Unjudged;
    return checkRemovalGuard(heldFolder, entryName, knownAs, finding);
}

RemovalGuardVerdict checkRemovalGuard(int heldFolder, const QByteArray& entryName, const QString& knownAs,
                                      HeldFolderFinding& finding)
{
    Examiner examine(knownAs);
    struct stat st;
    Identity root;
    if (!examine.root(root))
        return unexamined(examine.error());
    if (finding == HeldFolderFinding::Unjudged) {
        if (!examine.stat(heldFolder, "", AT_EMPTY_PATH, st))
            return unexamined(examine.error());
        finding = identityOf(st) == root ? HeldFolderFinding::Root : HeldFolderFinding::NotRoot;
    }
    if (finding == HeldFolderFinding::Root)
        return guardedFolder();  // whatever the entry: everything directly below the root stays
    const bool itself = entryName.isEmpty() || entryName == ".";
    const QByteArray name = itself ? QByteArray(".") : entryName;
    if (!itself && !examine.stat(heldFolder, name.constData(), AT_SYMLINK_NOFOLLOW, st))
        return examine.missing() ? RemovalGuardVerdict() : unexamined(examine.error());
    int folder = -1;
    if (S_ISDIR(st.st_mode)) {
        folder = examine.openFolder(heldFolder, name.constData(), O_NOFOLLOW);
        if (folder < 0)
            return examine.missing() ? RemovalGuardVerdict() : unexamined(examine.error());
    } else if (S_ISLNK(st.st_mode)) {
        // The link goes as itself, but one that leads to a guarded folder is taken for it.
        folder = examine.openFolder(heldFolder, name.constData(), 0);
        const int err = examine.error();
        if (folder < 0 && (err == ENOENT || err == ENOTDIR || err == ELOOP))
            return {};  // leads to no folder
        if (folder < 0)
            return unexamined(err);
    } else {
        return {};  // a file, which no guarded folder is
    }
    bool known = false;
    const bool guarded = isGuardedFolder(examine, folder, root, !itself && S_ISDIR(st.st_mode), known);
    ::close(folder);
    if (!known)
        return unexamined(examine.error());
    return guarded ? guardedFolder() : RemovalGuardVerdict();
}

RemovalGuardVerdict checkRemovalGuard(const QString& path)
{
    const QByteArray bytes = pathToBytes(path);
    if (bytes.isEmpty())
        return {};
    QByteArray holder;
    QByteArray last;
    // A path of slashes only, or one ending in "." or "..", leads to a folder that no name of its
    // holder is given for: it is judged as itself.
    splitAtLastName(bytes, holder, last);
    int folder = -1;
    if (!failureInjected(FsOp::Stat, path))
        folder = openPath(holder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT ? RemovalGuardVerdict() : unexamined(errno);
    const RemovalGuardVerdict verdict = checkRemovalGuard(folder, last, path);
    ::close(folder);
    return verdict;
}

bool isGuardedFromRemoval(const QString& path) { return checkRemovalGuard(path).guarded; }

QString removalGuardReason() { return QStringLiteral("系统根目录、根目录下的文件夹和用户主文件夹不能删除"); }

}  // namespace plat
