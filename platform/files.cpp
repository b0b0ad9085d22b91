#include "platform/files.h"

#include "platform/dir_reader.h"
#include "platform/document_write.h"
#include "platform/file_copy.h"
#include "platform/held_folders.h"
#include "platform/long_paths.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/removal_guard.h"
#include "platform/remove_tree.h"
#include "platform/tree_walk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

thread_local int t_lastError = 0;
// See lastWriteSynced().
thread_local bool t_lastWriteSynced = true;

int fail(int err)
{
    t_lastError = err;
    errno = err;
    return err;
}

// The name was not there (or a folder on its way was not one): nothing is at the path.
bool nameIsGone(int err) { return err == ENOENT || err == ENOTDIR; }

// What a failed open of a file to read says, its errno kept for the caller's message.
ReadStatus openFailure(int err)
{
    fail(err);
    return nameIsGone(err) ? ReadStatus::Missing : ReadStatus::Unreadable;
}

struct FailureRule {
    unsigned ops;
    QString prefix;
    int remaining;  // < 0: every time
    int error;
    int after;  // matching operations that still pass before the first failure
};

std::atomic<bool> g_anyFailureRule{false};
std::mutex g_failureMutex;
QList<FailureRule>& failureRules()
{
    static QList<FailureRule> rules;
    return rules;
}

qint64 toMs(const struct statx_timestamp& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// How a path's last component is opened: a user's file may be reached through a link; one of the
// program's own files never is.
enum class LastLink { Follow, Refuse };

// Why one of the program's own files is neither read nor written.
enum class ForeignOwnFile { Link, OtherOwner };

// A link where the program keeps one of its own files was not made by the program: it could lead
// the program's reads and writes to any file of the user's. A file there of another user's was put
// there for the program to take as the user's own. Neither is read or written through, and the
// user is told once per path (on the GUI thread; elsewhere the failure alone reports it).
void refuseOwnFile(const QString& path, ForeignOwnFile why)
{
    static std::mutex mutex;
    static QSet<QString> told;
    bool tell = false;
    {
        std::lock_guard lock(mutex);
        if (!told.contains(path)) {
            told.insert(path);
            tell = true;
        }
    }
    const QCoreApplication* app = QCoreApplication::instance();
    if (tell && app && QThread::currentThread() == app->thread()) {
        QString text;
        if (why == ForeignOwnFile::Link)
            text = QStringLiteral("程序文件“%1”是一个符号链接，程序不会通过链接读写自己的文件，已拒绝读写。"
                                  "请检查并删除这个链接。");
        else
            text = QStringLiteral("程序文件“%1”不属于当前用户，可能是别人放在这里的，程序不会读写它，已拒绝读写。"
                                  "请检查并删除这个文件。");
        messageBox(nullptr, text.arg(displayPath(path)), QStringLiteral("信息:"), MbOk | MbIconWarning);
    }
    fail(why == ForeignOwnFile::Link ? ELOOP : EPERM);
}

// What was opened to read is no regular file. A file a walk listed as one is gone then (something
// else took its name since), as quiet as a missing name; a path the user named is no file to read.
ReadStatus notRegular(const FileRef& file, const struct stat& st)
{
    fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return file.folder() ? ReadStatus::Missing : ReadStatus::NotRegularFile;
}

// Opens a regular file for reading. FIFOs, sockets and devices are refused without waiting
// (O_NONBLOCK: opening a FIFO must not wait for a writer).
ReadStatus openForReading(const FileRef& file, qint64 maxBytes, int& fd, struct stat& st,
                          LastLink lastLink = LastLink::Follow)
{
    fd = -1;
    const QString& path = file.path();
    if (failureInjected(FsOp::Read, path))
        return openFailure(errno);
    const int noFollow = lastLink == LastLink::Refuse ? O_NOFOLLOW : 0;
    const int f = file.open(O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow);
    if (f < 0) {
        const int err = fail(errno);
        if (err == ELOOP && lastLink == LastLink::Refuse && statPath(path, false).type == FileType::Symlink) {
            refuseOwnFile(path, ForeignOwnFile::Link);
            return ReadStatus::Unreadable;
        }
        return openFailure(err);
    }
    ReadStatus status = ReadStatus::Ok;
    if (::fstat(f, &st) != 0) {
        fail(errno);
        status = ReadStatus::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        status = notRegular(file, st);
    } else if (maxBytes >= 0 && st.st_size > maxBytes) {
        fail(EFBIG);
        status = ReadStatus::TooLarge;
    } else if (lastLink == LastLink::Refuse && st.st_uid != ::geteuid()) {
        refuseOwnFile(path, ForeignOwnFile::OtherOwner);
        status = ReadStatus::Unreadable;
    }
    if (status != ReadStatus::Ok) {
        const int err = errno;
        ::close(f);
        errno = err;
        return status;
    }
    fd = f;
    return ReadStatus::Ok;
}

}  // namespace

// The process's umask without changing it (umask(2) would have to set it, racing other threads).
mode_t processUmask()
{
    QByteArray status;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            status.append(buf, n);
        ::close(fd);
    }
    const qsizetype at = status.indexOf("\nUmask:");
    if (at >= 0) {
        const QByteArray value = status.mid(at + 7, 16).trimmed().split('\n').value(0).trimmed();
        bool ok = false;
        const uint mask = value.toUInt(&ok, 8);
        if (ok)
            return mode_t(mask & 0777);
    }
    return 022;
}

namespace {

// The path a write goes to: the file a link names (links resolved), else the path itself. False,
// with errno set, when the path cannot be examined or its link cannot be resolved (a path longer
// than PATH_MAX, a loop): writing at the link would replace it and leave its file as it was. A
// dangling link has no file behind it and is written over.
bool resolveWriteTarget(const QString& path, QString& real)
{
    real = path;
    const FileInfo own = statPath(path, false);
    if (own.type == FileType::Unknown)
        return false;
    if (own.type != FileType::Symlink)
        return true;
    if (failureInjected(FsOp::Resolve, path)) {
        fail(ENAMETOOLONG);
        return false;
    }
    char* resolved = ::realpath(pathToBytes(path).constData(), nullptr);
    if (!resolved) {
        const int err = errno;
        if (err == ENOENT && statPath(path).type == FileType::Missing)
            return true;  // dangling
        fail(err);
        return false;
    }
    real = pathFromBytes(QByteArray(resolved));
    std::free(resolved);
    return true;
}

}  // namespace

int lastError() { return t_lastError; }
bool lastWriteSynced() { return t_lastWriteSynced; }
QString lastErrorText() { return errorText(t_lastError); }

void failForTesting(FsOp op, const QString& pathPrefix, int times, int error)
{
    failForTesting(op, pathPrefix, InjectedFailure{times, error, 0});
}

void failForTesting(FsOp op, const QString& pathPrefix, InjectedFailure how)
{
    std::lock_guard lock(g_failureMutex);
    failureRules().append({unsigned(op), pathPrefix, how.times > 0 ? how.times : -1, how.error, how.after});
    g_anyFailureRule = true;
}

void clearFailuresForTesting()
{
    std::lock_guard lock(g_failureMutex);
    failureRules().clear();
    g_anyFailureRule = false;
}

bool failureInjected(FsOp op, const QString& path)
{
    if (!g_anyFailureRule.load(std::memory_order_relaxed))
        return false;
    std::lock_guard lock(g_failureMutex);
    for (FailureRule& rule : failureRules()) {
        if ((rule.ops & unsigned(op)) && rule.remaining != 0 && path.startsWith(rule.prefix)) {
            if (rule.after > 0) {
                --rule.after;
                continue;
            }
            if (rule.remaining > 0)
                --rule.remaining;
            fail(rule.error);
            return true;
        }
    }
    return false;
}

bool failuresForTesting() { return g_anyFailureRule.load(std::memory_order_relaxed); }

bool statFailureInjected(const QString& path, bool followLinks)
{
    if (!failuresForTesting())
        return false;
    if (failureInjected(FsOp::Stat, path))
        return true;
    if (!followLinks)
        return false;
    // The links on the way are read as they are; no rule asks about what they are made of.
    QString at = path;
    for (int hops = 0; hops < 40; ++hops) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(pathToBytes(at).constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return false;  // no link (or gone): the stat itself tells
        target.truncate(n);
        QString next = pathFromBytes(target);
        if (!next.startsWith(u'/'))
            next = joinPath(parentPath(at), next);
        next = QDir::cleanPath(next);
        if (failureInjected(FsOp::Stat, next))
            return true;
        at = next;
    }
    return false;
}

FileType fileTypeOfMode(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileType::Regular;
    case S_IFDIR:
        return FileType::Directory;
    case S_IFLNK:
        return FileType::Symlink;
    default:
        return FileType::Other;
    }
}

namespace {

FileInfo infoOf(const struct statx& sx)
{
    FileInfo info;
    info.type = fileTypeOfMode(sx.stx_mode);
    info.size = qint64(sx.stx_size);
    info.modificationTime = toMs(sx.stx_mtime);
    info.accessTime = toMs(sx.stx_atime);
    if (sx.stx_mask & STATX_BTIME)
        info.creationTime = toMs(sx.stx_btime);
    else
        info.creationTime = std::min(info.modificationTime, toMs(sx.stx_ctime));
    info.device = encodeDevice(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    info.mode = sx.stx_mode;
    info.linkCount = sx.stx_nlink;
    info.owner = sx.stx_uid;
    info.group = sx.stx_gid;
    return info;
}

}  // namespace

bool marksAllowWriting(const FileInfo& info)
{
    if (info.owner == ::geteuid())
        return info.mode & S_IWUSR;
    bool member = info.group == ::getegid();
    if (!member) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(size_t(std::max(count, 0)));
        if (count > 0 && ::getgroups(count, groups.data()) == count)
            member = std::find(groups.begin(), groups.end(), gid_t(info.group)) != groups.end();
    }
    return info.mode & (member ? S_IWGRP : S_IWOTH);
}

FileInfo statPath(const FileRef& file, bool followLinks)
{
    FileInfo info;
    const QString& path = file.path();
    if (path.isEmpty())
        return info;
    if (statFailureInjected(path, followLinks)) {
        if (!nameIsGone(errno))
            info.type = FileType::Unknown;
        return info;
    }
    struct statx sx;
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (file.statx(flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        fail(errno);
        if (!nameIsGone(errno))
            info.type = FileType::Unknown;
        return info;
    }
    return infoOf(sx);
}

FileInfo statAt(int folder, const QByteArray& name, const QString& path)
{
    FileInfo info;
    if (failureInjected(FsOp::Stat, path)) {
        if (!nameIsGone(errno))
            info.type = FileType::Unknown;
        return info;
    }
    struct statx sx;
    if (::statx(folder, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        fail(errno);
        if (!nameIsGone(errno))
            info.type = FileType::Unknown;
        return info;
    }
    return infoOf(sx);
}

namespace {

// Reads the rest of an open regular file (fstat gave `st`) after the `out.size()` bytes already in
// `out`, and closes it. On failure `out` is emptied by `empty`.
template <typename Empty>
ReadStatus readRest(int fd, const struct stat& st, QByteArray& out, qint64 maxBytes, Empty empty)
{
    out.reserve(qsizetype(st.st_size) + 1);  // + 1: the read that finds the end needs room too
    constexpr qsizetype kChunk = 1 << 20;
    for (;;) {
        const qsizetype old = out.size();
        // Read within the reserved room; only a file that grew meanwhile makes the buffer grow.
        const qsizetype room = out.capacity() - old;
        const qsizetype want = room > 0 ? std::min(room, kChunk) : kChunk;
        out.resize(old + want);
        const ssize_t n = ::read(fd, out.data() + old, size_t(want));
        if (n < 0) {
            if (errno == EINTR) {
                out.resize(old);
                continue;
            }
            fail(errno);
            ::close(fd);
            empty();
            return ReadStatus::Unreadable;
        }
        out.resize(old + n);
        if (n == 0)
            break;
        if (maxBytes >= 0 && out.size() > maxBytes) {  // it grew while we read it
            ::close(fd);
            empty();
            fail(EFBIG);
            return ReadStatus::TooLarge;
        }
        // A read of a regular file that stops short of the room asked for has met the end; when
        // that is the size fstat gave, no further read is needed to find it.
        if (n < want && out.size() == qsizetype(st.st_size))
            break;
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// keep: the buffer keeps its room between files (a failed read leaves it empty but allocated).
ReadStatus readWhole(const FileRef& file, QByteArray& out, qint64 maxBytes, bool keep,
                     LastLink lastLink = LastLink::Follow)
{
    const auto empty = [&] {
        if (keep)
            out.resize(0);
        else
            out.clear();
    };
    empty();
    int fd;
    struct stat st;
    if (const ReadStatus status = openForReading(file, maxBytes, fd, st, lastLink); status != ReadStatus::Ok)
        return status;
    return readRest(fd, st, out, maxBytes, empty);
}

}  // namespace

ReadStatus readWholeFile(const FileRef& file, QByteArray& out, qint64 maxBytes)
{
    return readWhole(file, out, maxBytes, false);
}

ReadStatus readOwnFile(const QString& path, QByteArray& out, qint64 maxBytes)
{
    return readWhole(path, out, maxBytes, false, LastLink::Refuse);
}

ReadStatus readWholeFileKeepingRoom(const FileRef& file, QByteArray& buffer, qint64 maxBytes)
{
    return readWhole(file, buffer, maxBytes, true);
}

ReadStatus readWholeFileUnless(const FileRef& file, QByteArray& buffer, qint64 maxBytes, qsizetype firstBytes,
                               const std::function<bool(QByteArrayView)>& wantRest, bool& whole)
{
    whole = true;
    buffer.resize(0);
    firstBytes = std::max<qsizetype>(firstBytes, 1);
    if (maxBytes >= 0 && firstBytes > maxBytes)
        return readWhole(file, buffer, maxBytes, true);
    if (failureInjected(FsOp::Read, file.path()))
        return openFailure(errno);
    const int fd = file.open(O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return openFailure(errno);
    const auto empty = [&] { buffer.resize(0); };
    // The first piece is read before the file is asked what it is: one the walk found a regular
    // file that ends within the piece (most do) needs no fstat, as a short read of a regular file
    // is its end. Nothing read, a failed read or a full piece: fstat tells what was opened (a folder
    // or a FIFO put in the file's place reads nothing or fails without waiting: O_NONBLOCK).
    buffer.reserve(firstBytes + 1);
    buffer.resize(firstBytes);
    ssize_t n;
    do {
        n = ::read(fd, buffer.data(), size_t(firstBytes));
    } while (n < 0 && errno == EINTR);
    const int readError = n < 0 ? errno : 0;
    buffer.resize(n > 0 ? qsizetype(n) : 0);
    if (n > 0 && n < firstBytes) {
        ::close(fd);
        return ReadStatus::Ok;
    }
    struct stat st;
    ReadStatus status = ReadStatus::Ok;
    if (::fstat(fd, &st) != 0) {
        fail(errno);
        status = ReadStatus::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        status = notRegular(file, st);
    } else if (readError != 0) {
        fail(readError);
        status = ReadStatus::Unreadable;
    } else if (maxBytes >= 0 && st.st_size > maxBytes) {
        fail(EFBIG);
        status = ReadStatus::TooLarge;
    }
    if (status != ReadStatus::Ok || n == 0) {
        const int err = errno;
        ::close(fd);
        empty();
        errno = err;
        return status;
    }
    if (buffer.size() < qsizetype(st.st_size) && !wantRest(buffer)) {
        ::close(fd);
        whole = false;
        return ReadStatus::Ok;
    }
    return readRest(fd, st, buffer, maxBytes, empty);
}

ReadStatus readFileOfKnownSize(const FileRef& file, qint64 size, QByteArray& buffer, qint64 maxBytes)
{
    if (size < 1 || size >= (qint64(1) << 30) || (maxBytes >= 0 && size > maxBytes))
        return readWhole(file, buffer, maxBytes, true);
    buffer.resize(0);
    if (failureInjected(FsOp::Read, file.path()))
        return openFailure(errno);
    const int fd = file.open(O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return openFailure(errno);
    // One byte more than the size: a regular file of that size fills all but that byte, and a
    // short read of a regular file is its end. Anything else (a file that grew or shrank, a folder,
    // a FIFO put in its place) is read again the careful way.
    buffer.reserve(qsizetype(size) + 1);
    buffer.resize(qsizetype(size) + 1);
    ssize_t n;
    do {
        n = ::read(fd, buffer.data(), size_t(size) + 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n == size) {
        buffer.resize(qsizetype(n));
        return ReadStatus::Ok;
    }
    return readWhole(file, buffer, maxBytes, true);
}

namespace {

qsizetype totalSize(std::span<const QByteArrayView> pieces)
{
    qsizetype total = 0;
    for (QByteArrayView piece : pieces)
        total += piece.size();
    return total;
}

// Writes the pieces in order, at most `limit` bytes of them.
bool writePieces(int fd, std::span<const QByteArrayView> pieces, qsizetype limit)
{
    for (QByteArrayView piece : pieces) {
        const qsizetype n = std::min(piece.size(), limit);
        if (!writeAllToDescriptor(fd, piece.data(), n))
            return false;
        limit -= n;
    }
    return true;
}

// One of the program's own files, never written through a link at its place; a private one is
// readable by the owner only.
enum class WriteTarget { OwnFile, PrivateOwnFile };

bool writeSafely(const QString& path, std::span<const QByteArrayView> data, WriteTarget kind);

}  // namespace

bool writeFileSafely(const OwnPath& path, const QByteArray& data, bool privateFile)
{
    const QByteArrayView piece(data);
    return writeSafely(path.text(), {&piece, 1}, privateFile ? WriteTarget::PrivateOwnFile : WriteTarget::OwnFile);
}

namespace {

// Makes a rename in the folder durable by syncing the folder. A folder that cannot be opened for it
// (write and enter only) is left as it is; a sync that fails is recorded for lastWriteSynced()
// (EINVAL: the file system has no sync for folders).
void syncAfterRename(const QByteArray& folder, const QString& target)
{
    if (failureInjected(FsOp::List, parentOf(target)))
        return;
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    const bool synced = !failureInjected(FsOp::FolderSync, target) && (::fsync(dfd) == 0 || errno == EINVAL);
    const int err = errno;
    ::close(dfd);
    if (!synced) {
        t_lastWriteSynced = false;
        fail(err);
    }
}

bool writeSafely(const QString& path, std::span<const QByteArrayView> data, WriteTarget kind)
{
    t_lastWriteSynced = true;
    if (path.isEmpty()) {
        fail(ENOENT);
        return false;
    }
    if (failureInjected(FsOp::Write, path))
        return false;
    const QString& real = path;
    if (const FileInfo entry = statPath(path, false); entry.type == FileType::Symlink) {
        refuseOwnFile(path, ForeignOwnFile::Link);
        return false;
    } else if (entry.exists() && entry.type != FileType::Unknown && entry.owner != ::geteuid()) {
        refuseOwnFile(path, ForeignOwnFile::OtherOwner);
        return false;
    }
    const FileInfo info = statPath(real, false);
    // What cannot be examined is not written over, and its mode is not guessed.
    if (info.type == FileType::Unknown)
        return false;
    if (info.exists() && !info.isFile()) {  // a FIFO, device or folder is never replaced by a file
        fail(info.isDir() ? EISDIR : EINVAL);
        return false;
    }
    const QByteArray target = pathToBytes(real);
    const QByteArray folder = pathToBytes(parentOf(real));
    QByteArray temp = temporaryNameIn(folder, "write");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    mode_t mode;
    if (kind == WriteTarget::PrivateOwnFile) {
        mode = 0600;  // also when an older file was readable by others
    } else if (info.exists()) {
        // The new file is the writer's: another owner's setuid or setgid bits would make it a
        // program that runs as the writer.
        mode = info.mode & 01777;
    } else {
        mode = 0666 & ~processUmask();
    }
    bool ok = writePieces(fd, data, totalSize(data)) && ::fchmod(fd, mode) == 0 && !failureInjected(FsOp::Sync, real) &&
              ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        fail(err);
        return false;
    }
    // The file holds the new content now, whatever follows: the write is done.
    syncAfterRename(folder, real);
    return true;
}

}  // namespace

namespace {

bool makeFolders(const QString& path, NewFolders access)
{
    if (path.isEmpty()) {
        fail(ENOENT);
        return false;
    }
    if (failureInjected(FsOp::MakeFolder, path))
        return false;
    const QByteArray bytes = pathToBytes(path);
    struct stat st;
    if (::stat(bytes.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        fail(ENOTDIR);
        return false;
    }
    const QString parent = parentOf(path);
    if (parent != path && parent != QStringLiteral(".") && !makeFolders(parent, access))
        return false;
    if (::mkdir(bytes.constData(), access == NewFolders::OwnerOnly ? 0700 : 0777) != 0 && errno != EEXIST) {
        fail(errno);
        return false;
    }
    return ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool makeFolderChain(const UserPath& path) { return makeFolders(path.text(), NewFolders::Open); }

bool makeFolderChain(const OwnPath& path, NewFolders access) { return makeFolders(path.text(), access); }

namespace {

// Makes the first free numbered folder in the open folder `folder` (path `base`).
bool makeNumberedFolderAt(int folder, const QString& base, const std::function<QString(qint64)>& nameFor, QString& made,
                          FolderIdentity& madeIn)
{
    struct stat st;
    if (::fstat(folder, &st) != 0) {
        fail(errno);
        return false;
    }
    madeIn = FolderIdentity{encodeDevice(major(st.st_dev), minor(st.st_dev)), st.st_ino};
    for (qint64 n = 1; n <= 100000; ++n) {
        const QString name = nameFor(n);
        made = joinPath(base, name);
        if (failureInjected(FsOp::MakeFolder, made))
            return false;
        // mkdirat never makes a folder over an entry: a taken name fails with EEXIST.
        if (::mkdirat(folder, pathToBytes(name).constData(), 0777) == 0)
            return true;
        if (errno != EEXIST) {
            fail(errno);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

}  // namespace

bool makeNumberedFolder(const ListedEntry& in, const std::function<QString(qint64)>& nameFor, QString& made,
                        FolderIdentity& madeIn, QString* refusal)
{
    made = in.path;
    QByteArray last;
    QString why;
    const int holder = openHoldingFolder(pathToBytes(in.path), in.folder, last, &why);
    if (holder < 0) {
        const int err = errno;
        if (refusal && (err == ESTALE || err == ELOOP))
            *refusal = why;
        fail(err);
        return false;
    }
    const int folder = ::openat(holder, last.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    ::close(holder);
    if (folder < 0) {
        fail(err);
        return false;
    }
    const bool ok = makeNumberedFolderAt(folder, in.path, nameFor, made, madeIn);
    const int kept = errno;
    ::close(folder);
    errno = kept;
    return ok;
}

bool makeNumberedFolder(const UserPath& in, const std::function<QString(qint64)>& nameFor, QString& made,
                        FolderIdentity& madeIn)
{
    made = in.text();
    const int folder = in.text().isEmpty() ? -1 : openPath(pathToBytes(in.text()), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        fail(in.text().isEmpty() ? ENOENT : errno);
        return false;
    }
    const bool ok = makeNumberedFolderAt(folder, in.text(), nameFor, made, madeIn);
    const int kept = errno;
    ::close(folder);
    errno = kept;
    return ok;
}

bool makePrivateFolder(const OwnPath& own)
{
    const QString& path = own.text();
    if (!makeFolders(path, NewFolders::OwnerOnly))
        return false;
    // Opened without following a link, so the mode is changed on the folder that was examined. A
    // folder the user may not read (write and enter only) is held by its place alone (O_PATH), and
    // its mode changed through that.
    const QByteArray bytes = pathToBytes(path);
    int fd = failureInjected(FsOp::List, path)
                 ? -1
                 : ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool placeOnly = fd < 0 && errno == EACCES;
    if (placeOnly)
        fd = ::open(bytes.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    int err = ok ? 0 : errno;
    if (ok && st.st_uid != ::geteuid()) {
        ok = false;
        err = EPERM;
    }
    if (ok && (st.st_mode & 07777) != 0700) {
        const int changed = placeOnly ? ::chmod(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), 0700)
                                      : ::fchmod(fd, 0700);
        if (changed != 0) {
            ok = false;
            err = errno;
        }
    }
    ::close(fd);
    if (!ok)
        fail(err);
    return ok;
}

namespace {

// renameat2 with RENAME_NOREPLACE, and where the file system cannot refuse replacement itself, a
// check of the target first. False with the failure kept.
bool renameAtNoReplace(int fromDir, const char* fromName, int toDir, const char* toName)
{
    if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        fail(errno);
        return false;
    }
    struct stat st;
    if (::fstatat(toDir, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        fail(EEXIST);
        return false;
    }
    if (::renameat(fromDir, fromName, toDir, toName) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

}  // namespace

bool renameNoReplace(const OwnPath& fromOwn, const OwnPath& toOwn)
{
    const QString& from = fromOwn.text();
    const QString& to = toOwn.text();
    if (failureInjected(FsOp::Rename, from) || failureInjected(FsOp::Rename, to))
        return false;
    return renameAtNoReplace(AT_FDCWD, pathToBytes(from).constData(), AT_FDCWD, pathToBytes(to).constData());
}

namespace {

// Renames the entry `name` of the held folder to `to`, judged by the removal guard (through the run's
// held folders where given). A target beside the source (`newName` not empty) is named in the held
// folder itself.
bool renameHeldGuardedNoReplace(int folder, const QByteArray& name, const QString& from, const QString& to,
                                const QByteArray& newName, RemovalGuardVerdict* verdict, QString* refusal,
                                HeldFolders* held)
{
    const QByteArray target = pathToBytes(to);
    const RemovalGuardVerdict judged =
        held ? held->checkRemovalGuard(folder, name, from) : checkRemovalGuard(folder, name, from);
    if (refusal && judged.guarded)
        *refusal = judged.reason;
    if (verdict)
        *verdict = judged;
    bool ok = false;
    std::optional<PathAt> at;
    if (newName.isEmpty())
        at.emplace(target);
    if (judged.guarded)
        fail(judged.error);
    else if (!newName.isEmpty())
        ok = renameAtNoReplace(folder, name.constData(), folder, newName.constData());
    else if (!at->ok())
        fail(errno);
    else
        ok = renameAtNoReplace(folder, name.constData(), at->dir(), at->name());
    return ok;
}

// The root, or a path ending in "." or "..": no entry of a folder to rename.
bool refuseNoEntry(const QString& from, RemovalGuardVerdict* verdict, QString* refusal)
{
    const RemovalGuardVerdict judged = checkRemovalGuard(from);
    if (verdict)
        *verdict = judged;
    if (refusal && judged.guarded)
        *refusal = judged.reason;
    fail(judged.guarded ? judged.error : from.isEmpty() ? ENOENT : EINVAL);
    return false;
}

}  // namespace

bool renameGuardedNoReplace(const ListedEntry& from, const UserPath& toPath, RemovalGuardVerdict* verdict,
                            QString* refusal, HeldFolders* held)
{
    const QString& to = toPath.text();
    if (verdict)
        *verdict = {};
    if (refusal)
        refusal->clear();
    if (failureInjected(FsOp::Rename, from.path) || failureInjected(FsOp::Rename, to))
        return false;
    QByteArray name;
    QString why;
    const QByteArray fromBytes = pathToBytes(from.path);
    const int folder =
        held ? held->sourceFolder(from, name, &why) : openHoldingFolder(fromBytes, from.folder, name, &why);
    if (folder < 0) {
        const int err = errno;
        if (err == EINVAL)
            return refuseNoEntry(from.path, verdict, refusal);
        if (refusal && (err == ESTALE || err == ELOOP))
            *refusal = why;
        fail(err);
        return false;
    }
    // A new name beside it (a row renamed in the list) is given in the folder it was listed in.
    QByteArray fromFolder, toFolder, unused, newName;
    if (splitAtLastName(fromBytes, fromFolder, unused) && splitAtLastName(pathToBytes(to), toFolder, newName) &&
        fromFolder != toFolder)
        newName.clear();
    const bool ok = renameHeldGuardedNoReplace(folder, name, from.path, to, newName, verdict, refusal, held);
    if (!held) {
        const int err = errno;
        ::close(folder);
        errno = err;
    }
    return ok;
}

bool removeFile(const OwnPath& own)
{
    const QString& path = own.text();
    if (failureInjected(FsOp::Remove, path))
        return false;
    if (::unlink(pathToBytes(path).constData()) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

int createOwnFile(const OwnPath& own)
{
    const QString& path = own.text();
    if (failureInjected(FsOp::Write, path))
        return -1;
    const int fd = ::open(pathToBytes(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(errno);
        return -1;
    }
    // The umask may have taken more than asked; it never adds.
    ::fchmod(fd, 0600);
    return fd;
}

bool removeEmptyFolder(const UserPath& userPath)
{
    const QString& path = userPath.text();
    if (failureInjected(FsOp::Remove, path))
        return false;
    const QByteArray bytes = pathToBytes(path);
    QByteArray folderPart;
    QByteArray name;
    if (!splitAtLastName(bytes, folderPart, name)) {
        // The root, or a path ending in "." or "..": no entry of a folder to remove.
        const RemovalGuardVerdict verdict = checkRemovalGuard(path);
        fail(verdict.guarded ? verdict.error : bytes.isEmpty() ? ENOENT : EINVAL);
        return false;
    }
    // The guard judges the folder as held, and the remove acts on that folder's entry.
    const int folder = openPath(folderPart, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        fail(errno);
        return false;
    }
    const RemovalGuardVerdict verdict = checkRemovalGuard(folder, name, path);
    const bool ok = !verdict.guarded && ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0;
    const int err = verdict.guarded ? verdict.error : errno;
    ::close(folder);
    if (!ok)
        fail(err);
    return ok;
}

namespace {

enum class Rewrite {
    Done,
    Untouched,   // it could not be opened for writing (a read-only mount): its content is as it was
    NotTheFile,  // the entry is no longer the file held (ESTALE): untouched
    Changed      // the write failed part of the way
};

// Rewrites the file `name` of the open folder from its start with data and cuts it to that length:
// opened without following a link, and written only while it is the file `expected`.
Rewrite rewriteInPlace(int folder, const QByteArray& name, const QString& path, const EntryIdentity& expected,
                       std::span<const QByteArrayView> data)
{
    if (failureInjected(FsOp::Write, path))
        return Rewrite::Untouched;
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        const int err = errno;
        fail(err);
        return err == ELOOP || nameIsGone(err) ? Rewrite::NotTheFile : Rewrite::Untouched;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !identityOf(st).sameFile(expected)) {
        ::close(fd);
        fail(ESTALE);
        return Rewrite::NotTheFile;
    }
    bool ok;
    if (failureInjected(FsOp::PartialWrite, path)) {
        writePieces(fd, data, totalSize(data) / 2);
        errno = ENOSPC;
        ok = false;
    } else {
        const qsizetype size = totalSize(data);
        ok = writePieces(fd, data, size) && ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
    }
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok)
        return Rewrite::Done;
    fail(err);
    return Rewrite::Changed;
}

// Reads the file `name` of the open folder whole: opened without following a link, and only while it
// is the file `expected` (else NotRegularFile, ESTALE).
ReadStatus readHeldFile(int folder, const QByteArray& name, const QString& path, const EntryIdentity& expected,
                        QByteArray& out)
{
    out.clear();
    if (failureInjected(FsOp::Read, path))
        return openFailure(errno);
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return openFailure(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        fail(errno);
        ::close(fd);
        return ReadStatus::Unreadable;
    }
    if (!S_ISREG(st.st_mode) || !identityOf(st).sameFile(expected)) {
        ::close(fd);
        fail(ESTALE);
        return ReadStatus::NotRegularFile;
    }
    return readRest(fd, st, out, -1, [&] { out.clear(); });
}

// Makes a rename in the open folder durable by syncing the folder, as syncAfterRename does.
void syncFolderAfterRename(int folder, const QString& target)
{
    if (failureInjected(FsOp::List, parentOf(target)))
        return;
    const int dfd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    const bool synced = !failureInjected(FsOp::FolderSync, target) && (::fsync(dfd) == 0 || errno == EINVAL);
    const int err = errno;
    ::close(dfd);
    if (!synced) {
        t_lastWriteSynced = false;
        fail(err);
    }
}

// Writes the data to a new temporary file in the open folder, gives it `mode`, syncs it and gives it
// the name `name` there: over the entry there (never through it) where replace is set, else only
// while the name is free (EEXIST). Once it has its name the write is done: the folder is synced
// (lastWriteSynced). written receives the file's identity as named. path: the target's path, for
// the failure switch.
bool writeAndNameAt(int folder, const QByteArray& name, const QString& path, std::span<const QByteArrayView> data,
                    mode_t mode, bool replace, EntryIdentity& written)
{
    if (failureInjected(FsOp::Write, path))
        return false;
    QByteArray temp;
    const int fd = openTemporaryFileAt(folder, "write", temp);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    struct stat st;
    bool ok = writePieces(fd, data, totalSize(data)) && ::fchmod(fd, mode) == 0 && !failureInjected(FsOp::Sync, path) &&
              ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !renameAt(folder, temp.constData(), folder, name.constData(), replace, QString(), path)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlinkat(folder, temp.constData(), 0);
        fail(err);
        return false;
    }
    // Taking its name changed the file's change time.
    written = identityOf(st);
    if (const EntryIdentity named = identityAt(folder, name.constData(), QString()); named.sameFile(written))
        written = named;
    syncFolderAfterRename(folder, path);
    return true;
}

QString backupFolder() { return joinPath(userCacheFolder(), u"backup"); }

// The file's name as its copies carry it, cut so that a copy's name stays within the 255 bytes a
// name may have.
QString backupSuffix(const QString& real, quint64 inode)
{
    QString name = real.mid(real.lastIndexOf(u'/') + 1);
    while (pathToBytes(name).size() > 200)
        name.chop(1);
    return u'-' + QString::number(inode) + u'-' + name;
}

// What a save writes, in short: a copy of the old content is named with it, so that the file is known
// to hold the content of a finished save, also after the program ended.
QString contentDigest(std::span<const QByteArrayView> pieces)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (QByteArrayView piece : pieces)
        hash.addData(piece);
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// The digest of the file's content now; empty when it cannot be read.
QString fileDigest(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    const ReadStatus status = readFileInChunks(path, 1 << 20, [&](QByteArrayView chunk) {
        hash.addData(chunk);
        return true;
    });
    return status == ReadStatus::Ok ? QString::fromLatin1(hash.result().toHex().left(16)) : QString();
}

// Copies of this file's old content that an interrupted save left in the cache folder. A copy is
// named "<milliseconds>-<digest of the new content><suffix>". One whose file holds that content was
// left by a save that finished but could not remove it; one whose file holds the copy's own content
// again has nothing to give back. Such copies are removed now instead of being named.
QStringList leftoverBackups(const QString& real, quint64 inode)
{
    QStringList found;
    const QString folder = backupFolder();
    const QString suffix = backupSuffix(real, inode);
    DirReader reader;
    if (!reader.open(folder))
        return found;
    std::optional<QString> current;  // read only when a copy names a digest
    const char* name;
    qsizetype length;
    FileType type;
    while (reader.next(name, length, type)) {
        const QString entry = pathFromBytes(name, length);
        if (type != FileType::Regular || !entry.endsWith(suffix) || entry.size() <= suffix.size())
            continue;
        const QStringList parts = entry.left(entry.size() - suffix.size()).split(u'-');
        bool number = false;
        parts.first().toLongLong(&number);
        if (!number || parts.size() > 2)
            continue;
        const QString backup = joinPath(folder, entry);
        if (parts.size() == 2) {
            if (!current)
                current = fileDigest(real);
            if (!current->isEmpty() && (*current == parts[1] || *current == fileDigest(backup))) {
                removeFile(OwnPath(backup));
                continue;
            }
        }
        found.append(backup);
    }
    found.sort();
    return found;
}

// The entry at the document's file is still the one held: the same file (or link that led
// nowhere), or still nothing.
bool stillHeld(const EntryIdentity& now, const EntryIdentity& held)
{
    if (!held.exists())
        return now.type == FileType::Missing;
    return now.sameFile(held) && now.type == held.type;
}

// A file that has several hard links, or whose folder is not writable, is rewritten in place: a copy
// of its old content is kept in the cache folder meanwhile.
DocumentWrite rewriteHeldFile(int folder, const QByteArray& name, const QString& real, const EntryIdentity& held,
                              std::span<const QByteArrayView> data, EntryIdentity& written)
{
    QByteArray old;
    if (const ReadStatus status = readHeldFile(folder, name, real, held, old); status != ReadStatus::Ok)
        return lastError() == ESTALE ? DocumentWrite::Changed : DocumentWrite::Failed;
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    QString backup = joinPath(backupFolder(), stamp + u'-' + contentDigest(data) + backupSuffix(real, held.inode));
    if (!makeFolderChain(OwnPath(backupFolder())) || !writeFileSafely(OwnPath(backup), old, true))
        return DocumentWrite::Failed;
    t_lastWriteSynced = true;  // the file itself is synced where it is rewritten
    const Rewrite rewritten = rewriteInPlace(folder, name, real, held, data);
    if (rewritten == Rewrite::Done) {
        // A copy that cannot be removed now is known by its name as one of a finished save.
        removeFile(OwnPath(backup));
        written = identityAt(folder, name.constData(), QString());
        return DocumentWrite::Written;
    }
    const int err = lastError();
    // A file that was not touched, or that holds its old content again, needs no copy.
    const QByteArrayView oldPiece(old);
    if (rewritten != Rewrite::Changed || rewriteInPlace(folder, name, real, held, {&oldPiece, 1}) == Rewrite::Done) {
        removeFile(OwnPath(backup));
        fail(err);
        return rewritten == Rewrite::NotTheFile ? DocumentWrite::Changed : DocumentWrite::Failed;
    }
    // The copy named to the user loses the digest, so that it is named again at the next save
    // whatever the file then holds, and never removed unasked.
    if (const QString kept = joinPath(backupFolder(), stamp + backupSuffix(real, held.inode));
        renameNoReplace(OwnPath(backup), OwnPath(kept)))
        backup = kept;
    messageBox(nullptr,
               QStringLiteral("保存“%1”失败，文件只写入了一部分，原内容也未能写回。原内容的副本保存在：\n%2")
                   .arg(displayPath(real), displayPath(backup)),
               QStringLiteral("信息:"), MbOk | MbIconError);
    fail(err);
    return DocumentWrite::Failed;
}

// The new file's mode: an existing file's, never setuid or setgid (the new file is the writer's: another
// owner's bits would make it a program that runs as the writer); a new one as the umask lets.
mode_t modeOfSavedFile(int folder, const QByteArray& name, const EntryIdentity& there)
{
    struct stat st;
    if (there.type == FileType::Regular && ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        identityOf(st).sameFile(there))
        return st.st_mode & 01777;
    return 0666 & ~processUmask();
}

}  // namespace

HeldDocument holdDocument(const QString& path)
{
    HeldDocument document;
    document.path = path;
    if (path.isEmpty()) {
        fail(ENOENT);
        return document;
    }
    QByteArray last;
    const HeldFolder nameFolder(openFolderHolding(path, last));
    struct stat st;
    if (!nameFolder.ok() || ::fstat(nameFolder.fd(), &st) != 0) {
        fail(errno);
        return document;
    }
    document.nameFolder = identityOf(st).folder();
    document.file = path;
    document.fileFolder = document.nameFolder;
    document.entry = identityAt(nameFolder.fd(), last.constData(), path);
    if (document.entry.type == FileType::Unknown) {
        fail(errno);
        return document;
    }
    if (document.entry.type == FileType::Symlink) {
        // A link the user chose: the document is the file it leads to. One that leads nowhere has no
        // file behind it, and is written over itself.
        QString real;
        if (!resolveWriteTarget(path, real))
            return document;
        if (real != path) {
            document.viaLink = true;
            document.file = real;
            QByteArray fileLast;
            const HeldFolder fileFolder(openFolderHolding(real, fileLast));
            if (!fileFolder.ok() || ::fstat(fileFolder.fd(), &st) != 0) {
                fail(errno);
                return document;
            }
            document.fileFolder = identityOf(st).folder();
            document.entry = identityAt(fileFolder.fd(), fileLast.constData(), real);
        }
    }
    const FileType type = document.entry.type;
    const bool writable = type == FileType::Regular || (!document.viaLink && type != FileType::Unknown &&
                                                        (type == FileType::Missing || type == FileType::Symlink));
    if (!writable) {
        fail(type == FileType::Directory ? EISDIR : type == FileType::Unknown ? errno : EINVAL);
        return document;
    }
    document.held = true;
    return document;
}

DocumentWrite writeDocument(const HeldDocument& document, std::span<const QByteArrayView> data, SaveOver over,
                            HeldDocument* saved)
{
    t_lastWriteSynced = true;
    if (!document.held) {
        fail(ENOENT);
        return DocumentWrite::Failed;
    }
    const QString& path = document.path;
    // A failure asked for the link is made where its file is written, as a read-only mount would.
    if (document.file != path && failureInjected(FsOp::Write, path))
        return DocumentWrite::Failed;
    transferStep(TransferStep::Saving, path);
    // The folder that holds the name, as the path leads now: it must be the folder held.
    QByteArray last;
    const HeldFolder nameFolder(openFolderHolding(path, last));
    struct stat st;
    if (!nameFolder.ok() || ::fstat(nameFolder.fd(), &st) != 0) {
        const int err = errno;
        fail(err);
        return nameIsGone(err) ? DocumentWrite::FolderChanged : DocumentWrite::Failed;
    }
    if (identityOf(st).folder() != document.nameFolder) {
        fail(ESTALE);
        return DocumentWrite::FolderChanged;
    }
    const EntryIdentity atName = identityAt(nameFolder.fd(), last.constData(), path);
    if (atName.type == FileType::Unknown) {
        fail(errno);
        return DocumentWrite::Failed;
    }
    HeldDocument written = document;
    if (over == SaveOver::EntryAtName) {
        // What is at the name now is replaced itself: a link there is never written through.
        if (atName.type == FileType::Directory || atName.type == FileType::Other) {
            fail(atName.type == FileType::Directory ? EISDIR : EINVAL);
            return DocumentWrite::Failed;
        }
        if (!writeAndNameAt(nameFolder.fd(), last, path, data, modeOfSavedFile(nameFolder.fd(), last, atName), true,
                            written.entry))
            return DocumentWrite::Failed;
        written.file = path;
        written.fileFolder = document.nameFolder;
        written.viaLink = false;
        if (saved)
            *saved = written;
        return DocumentWrite::Written;
    }
    // The file held, and only while the name leads to it: through the link held, or to the entry
    // itself where there was no link.
    HeldFolder linked;
    QByteArray name = last;
    EntryIdentity now = atName;
    if (document.viaLink) {
        if (atName.type != FileType::Symlink) {
            fail(ESTALE);
            return DocumentWrite::Changed;
        }
        QString real;
        if (!resolveWriteTarget(path, real))
            return DocumentWrite::Failed;
        if (real != document.file) {
            fail(ESTALE);
            return DocumentWrite::Changed;
        }
        linked.reset(openFolderHolding(real, name));
        if (!linked.ok() || ::fstat(linked.fd(), &st) != 0) {
            const int err = errno;
            fail(err);
            return nameIsGone(err) ? DocumentWrite::Changed : DocumentWrite::Failed;
        }
        if (identityOf(st).folder() != document.fileFolder) {
            fail(ESTALE);
            return DocumentWrite::Changed;
        }
        now = identityAt(linked.fd(), name.constData(), real);
        if (now.type == FileType::Unknown) {
            fail(errno);
            return DocumentWrite::Failed;
        }
    }
    const int folder = document.viaLink ? linked.fd() : nameFolder.fd();
    const QString& real = document.file;
    if (!stillHeld(now, document.entry)) {
        fail(ESTALE);
        return DocumentWrite::Changed;
    }
    if (now.type == FileType::Regular) {
        const QStringList leftovers = leftoverBackups(real, now.inode);
        if (!leftovers.isEmpty())
            messageBox(nullptr,
                       QStringLiteral("上次保存“%1”时中断，原内容的副本仍保存在：\n").arg(displayPath(real)) +
                           displayPath(leftovers.join(u'\n')),
                       QStringLiteral("信息:"), MbOk | MbIconWarning);
        // A new file beside it would break the other links or cannot be made: it is rewritten itself.
        struct stat file;
        const bool several = ::fstatat(folder, name.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0 && file.st_nlink > 1;
        if (several || ::faccessat(folder, ".", W_OK, 0) != 0) {
            const DocumentWrite result = rewriteHeldFile(folder, name, real, now, data, written.entry);
            if (result == DocumentWrite::Written && saved)
                *saved = written;
            return result;
        }
    }
    if (!writeAndNameAt(folder, name, real, data, modeOfSavedFile(folder, name, now), now.exists(), written.entry))
        return lastError() == EEXIST && !now.exists() ? DocumentWrite::Changed : DocumentWrite::Failed;
    if (saved)
        *saved = written;
    return DocumentWrite::Written;
}

bool writeDocument(const UserPath& path, const QByteArray& data)
{
    const QByteArrayView piece(data);
    return writeDocument(path, std::span<const QByteArrayView>(&piece, 1));
}

bool writeDocument(const UserPath& path, std::span<const QByteArrayView> data)
{
    t_lastWriteSynced = true;
    const HeldDocument document = holdDocument(path.text());
    if (!document.held)
        return false;
    return writeDocument(document, data, SaveOver::HeldFile) == DocumentWrite::Written;
}

ReadStatus readFileInChunks(const FileRef& file, qsizetype chunkSize, const std::function<bool(QByteArrayView)>& sink,
                            qint64 maxBytes)
{
    int fd;
    struct stat st;
    if (const ReadStatus status = openForReading(file, maxBytes, fd, st); status != ReadStatus::Ok)
        return status;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    qint64 total = 0;
    QByteArray buffer(std::max<qsizetype>(chunkSize, 4096), Qt::Uninitialized);
    ReadStatus result = ReadStatus::Ok;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            result = ReadStatus::Unreadable;
            break;
        }
        total += n;
        if (maxBytes >= 0 && total > maxBytes) {  // it grew while we read it
            fail(EFBIG);
            result = ReadStatus::TooLarge;
            break;
        }
        if (n == 0 || !sink(QByteArrayView(buffer.constData(), n)))
            break;
    }
    ::close(fd);
    return result;
}

bool writeAllToDescriptor(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qsizetype>(size, 1 << 24)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

QByteArray temporaryNameIn(const QByteArray& folder, const char* purpose)
{
    return folder + (folder.endsWith('/') ? "" : "/") + ".pellidor-" + purpose + "-XXXXXX";
}

}  // namespace plat
