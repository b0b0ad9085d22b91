#pragma once
// Temporary folders of the tests, fenced: every fixture folder lies below the system's temporary
// folder, and the test program stops at once when one cannot be made or would lie elsewhere.
// Needs only Qt Core, so every test program (the desktop test and the HTTP server included) uses it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// The system's temporary folder (TMPDIR or /tmp), links resolved. The test program stops when it
// cannot be resolved or is "/": every fixture lies below it, so it must be a folder of its own. It
// stops too when it runs as root outside the fence (started by ctest or by hand), where a fault could
// reach every file of the machine.
inline QByteArray temporaryRoot()
{
    if (::geteuid() == 0 && (qgetenv("PELLIDOR_TEST_FENCE").isEmpty() || ::access("/", W_OK) == 0))
        qFatal("test support: running as root outside the test fence; start the tests through scripts/test "
               "(or a single program through scripts/fence, see the README)");
    const QByteArray given = QFile::encodeName(QDir::tempPath());
    char resolved[PATH_MAX];
    if (given.isEmpty() || !::realpath(given.constData(), resolved))
        qFatal("test support: the temporary folder \"%s\" cannot be found (TMPDIR?)", given.constData());
    if (std::strcmp(resolved, "/") == 0)
        qFatal("test support: the temporary folder is \"/\"; set TMPDIR to a folder of its own");
    return QByteArray(resolved);
}

// Where a fence gives the tests a second file system (a fresh tmpfs; see scripts/fence); empty
// when the tests run without one.
inline QByteArray otherFileSystemRoot() { return qgetenv("PELLIDOR_TEST_OTHER_FS"); }

// Stops the test program unless the path exists, is absolute and lies strictly below the
// temporary folder (or the fence's second file system): no fixture sets HOME to, writes in or
// removes anything else, whatever went wrong before.
inline void requireOwnFolder(const QByteArray& path)
{
    char resolved[PATH_MAX];
    if (!path.startsWith('/') || !::realpath(path.constData(), resolved))
        qFatal("test support: \"%s\" is not an absolute path to an existing folder", path.constData());
    const QByteArray own(resolved);
    for (const QByteArray& root : {temporaryRoot(), otherFileSystemRoot()}) {
        if (!root.isEmpty() && own.size() > root.size() + 1 && own.startsWith(root + '/'))
            return;
    }
    qFatal("test support: \"%s\" lies outside the temporary folder \"%s\"", resolved, temporaryRoot().constData());
}

// Removes a folder tree by the bytes of its names: QDir cannot remove names that are not UTF-8.
// Folders are made writable first, so a fixture's read-only folder goes too; the walk stays on the
// folder's file system. Only a folder below the temporary folder is taken (else the program stops).
// True when the folder is gone.
inline bool removeTree(const QByteArray& folder)
{
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0 && errno == ENOENT)
        return true;
    requireOwnFolder(folder);
    constexpr int flags = FTW_PHYS | FTW_MOUNT;
    ::nftw(
        folder.constData(),
        [](const char* path, const struct stat* st, int type, FTW*) {
            if (type == FTW_D || type == FTW_DNR)
                ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
            return 0;
        },
        32, flags);
    ::nftw(
        folder.constData(),
        [](const char* path, const struct stat*, int type, FTW*) {
            if (type == FTW_DP || type == FTW_DNR)
                ::rmdir(path);
            else
                ::unlink(path);
            return 0;
        },
        32, flags | FTW_DEPTH);
    return ::lstat(folder.constData(), &st) != 0 && errno == ENOENT;
}

// A fresh folder below the temporary folder, removed with everything in it when the object goes.
// The test program stops at once when it cannot be made: a test must never go on with an empty
// path, where `path() + "/x"` would name a folder below "/".
class TempFolder {
public:
    enum Place { Temporary, OtherFileSystem };
    explicit TempFolder(Place place = Temporary)
    {
        const QByteArray root = place == Temporary ? temporaryRoot() : otherFileSystemRoot();
        if (root.isEmpty())
            return;  // no second file system: valid() says so, and the test skips
        QByteArray pattern = root + "/pellidor-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            qFatal("test support: cannot make a temporary folder in \"%s\": %s", root.constData(),
                   std::strerror(errno));
        requireOwnFolder(pattern);
        m_path = QFile::decodeName(pattern);
    }
    ~TempFolder()
    {
        if (!m_path.isEmpty() && !removeTree(QFile::encodeName(m_path)))
            qWarning("test support: cannot remove %s", qPrintable(m_path));
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool valid() const { return !m_path.isEmpty(); }
    // Made, and on another file system than the path (the moves across file systems need one).
    bool onOtherFileSystemThan(const QString& path) const
    {
        struct stat mine, theirs;
        return valid() && ::stat(QFile::encodeName(m_path).constData(), &mine) == 0 &&
               ::stat(QFile::encodeName(path).constData(), &theirs) == 0 && mine.st_dev != theirs.st_dev;
    }
    QString path() const { return m_path; }
    // A path below the folder.
    QString file(const QString& relative) const { return m_path + QLatin1Char('/') + relative; }

private:
    QString m_path;
};

}  // namespace testsupport
