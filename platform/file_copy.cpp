#include "platform/file_copy.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// Copies the rest of src, which held `expected` bytes when it was opened, into dst; the number of
// bytes copied, or -1.
qint64 copyData(int src, int dst, qint64 expected)
{
    qint64 copied = 0;
    bool kernelCopy = true;
    bool firstCall = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr, size_t(1) << 30, 0);
            if (n > 0) {
                copied += n;
                // A file the first call copied whole, at the size it had when opened, is complete:
                // had it grown first, the call would have copied more.
                if (firstCall && n < (ssize_t(1) << 30) && copied == expected)
                    return copied;
                firstCall = false;
                continue;
            }
            firstCall = false;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return -1;
            // The end, where the size agrees. Else the end came early (some file systems report 0
            // too soon), or the kernel cannot copy between these files: plain reads confirm the end
            // or do the copy.
            if (n == 0 && copied == expected && expected > 0)
                return copied;
            kernelCopy = false;
        }
        // Large reads and writes where the kernel cannot copy (across file systems): few system
        // calls per byte. One buffer per thread, kept for the next copy.
        constexpr size_t kBufferSize = size_t(1) << 20;
        thread_local const std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        const ssize_t n = ::read(src, buffer.get(), kBufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return copied;
        if (!writeAllToDescriptor(dst, buffer.get(), n))
            return -1;
        copied += n;
    }
}

// A descriptor on the file system that holds the folder, for syncfs: the folder itself, or, where it
// cannot be opened for reading (write and enter only, mode 0300), a file without a name made in it.
int openOnFileSystemOf(const QString& folder)
{
    const QByteArray bytes = pathToBytes(folder);
    if (!failureInjected(FsOp::List, folder)) {
        const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    const int unnamed = ::open(bytes.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed < 0)
        errno = EACCES;
    return unnamed;
}

// Makes the name just given to the file `to` durable: its folder is synced. Where the folder cannot
// be opened for that (write and enter only, mode 0300), its whole file system is, through the
// file's own descriptor `fd` (or one opened for it when fd < 0).
bool syncNewName(const QByteArray& folder, const QString& to, int fd)
{
    const int dfd = failureInjected(FsOp::List, pathFromBytes(folder))
                        ? -1
                        : ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // EINVAL: the file system has no sync for folders.
        const bool ok = !failureInjected(FsOp::FolderSync, to) && (::fsync(dfd) == 0 || errno == EINVAL);
        const int err = errno;
        ::close(dfd);
        errno = err;
        return ok;
    }
    const int own = fd >= 0 ? -1 : ::open(pathToBytes(to).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && own < 0)
        return false;
    const bool ok = !failureInjected(FsOp::Sync, to) && ::syncfs(fd >= 0 ? fd : own) == 0;
    const int err = errno;
    if (own >= 0)
        ::close(own);
    errno = err;
    return ok;
}

// Gives the finished temporary entry its real name.
bool placeTemp(const QByteArray& temp, const QString& to, bool replaceExisting)
{
    const QString tempText = pathFromBytes(temp);
    return replaceExisting ? renameReplace(tempText, to) : renameNoReplace(tempText, to);
}

// Files opened without a name can be given one through /proc/self/fd only where /proc is mounted.
bool procFdAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

int failWith(int err)
{
    errno = err;
    return err;
}

}  // namespace

bool copyFile(const QString& from, const QString& to, CopyOptions options)
{
    const bool replaceExisting = options.replaceExisting;
    // A replacement must never leave a target that lost its data in a crash; a copy a move's
    // deletion waits for must be on disk first.
    const bool syncData = options.replaceExisting || options.durable;
    if (failureInjected(FsOp::Copy, from) || failureInjected(FsOp::Read, from) || failureInjected(FsOp::Copy, to) ||
        failureInjected(FsOp::Write, to))
        return false;
    const QByteArray target = pathToBytes(to);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    const int src = ::open(pathToBytes(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (src < 0)
        return false;
    struct stat st;
    if (::fstat(src, &st) != 0) {
        const int err = errno;
        ::close(src);
        failWith(err);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(src);
        failWith(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    const QByteArray folder = folderOf(target);
    // A copy to a free name is written to a file without a name (O_TMPFILE) and linked under its
    // name once complete: nothing half-written is ever seen, and nothing is left behind when the
    // program dies. It is cheaper than a named temporary file and a rename. File systems without
    // it, and replacements (a link never replaces), use a named temporary file.
    QByteArray temp;
    int dst = -1;
    if (!replaceExisting && procFdAvailable()) {
        dst = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (dst < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            const int err = errno;
            ::close(src);
            failWith(err);
            return false;
        }
    }
    if (dst < 0) {
        temp = temporaryNameIn(folder, "copy");
        dst = ::mkostemp(temp.data(), O_CLOEXEC);
    }
    if (dst < 0) {
        const int err = errno;
        ::close(src);
        failWith(err);
        return false;
    }
    const bool unnamed = temp.isEmpty();
    const qint64 copied = copyData(src, dst, qint64(st.st_size));
    ::close(src);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    struct stat after;
    bool ok = copied >= 0 && ::fchmod(dst, st.st_mode & 07777) == 0 && ::futimens(dst, times) == 0 &&
              (!syncData || (!failureInjected(FsOp::Sync, to) && ::fsync(dst) == 0)) && ::fstat(dst, &after) == 0;
    int err = ok ? 0 : errno;
    // The copy must hold exactly what the source held: a source that changed while it was copied,
    // or a short write, is a failure.
    if (ok && (after.st_size != st.st_size || copied != qint64(st.st_size))) {
        ok = false;
        err = EIO;
    }
    if (unnamed) {
        // linkat never replaces an existing entry (EEXIST).
        if (ok && (failureInjected(FsOp::Rename, to) ||
                   ::linkat(AT_FDCWD, QByteArray("/proc/self/fd/" + QByteArray::number(dst)).constData(), AT_FDCWD,
                            target.constData(), AT_SYMLINK_FOLLOW) != 0)) {
            ok = false;
            err = errno;
        }
    } else {
        if (::close(dst) != 0 && ok) {
            ok = false;
            err = errno;
        }
        dst = -1;
        if (ok && !placeTemp(temp, to, replaceExisting)) {
            ok = false;
            err = errno;
        }
        if (!ok)
            ::unlink(temp.constData());
    }
    // The new name must be on disk too before a move deletes the source. Where it may not be, a copy
    // under a free name goes again: the source stays, and trying once more finds the name free. (A
    // replacement has taken the old target's place and stays.)
    const bool linked = ok;
    if (ok && options.durable && !syncNewName(folder, to, dst)) {
        ok = false;
        err = errno;
    }
    if (dst >= 0 && ::close(dst) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (linked && !ok && !replaceExisting)
        ::unlink(target.constData());  // the entry just made, which holds no more than a failed copy
    if (!ok) {
        failWith(err);
        return false;
    }
    return true;
}

bool copyLink(const QString& from, const QString& to, bool replaceExisting)
{
    if (failureInjected(FsOp::Copy, from) || failureInjected(FsOp::Copy, to) || failureInjected(FsOp::Write, to))
        return false;
    QByteArray content(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(pathToBytes(from).constData(), content.data(), size_t(content.size()));
    if (n < 0)
        return false;
    if (n >= content.size()) {
        failWith(ENAMETOOLONG);
        return false;
    }
    content.truncate(n);
    const QByteArray target = pathToBytes(to);
    if (!replaceExisting) {
        // symlink() itself never replaces an existing entry.
        return ::symlink(content.constData(), target.constData()) == 0;
    }
    static std::atomic<unsigned> counter{0};
    const QByteArray temp = temporaryNameIn(folderOf(target), "link").chopped(6) + QByteArray::number(::getpid()) +
                            "-" + QByteArray::number(counter.fetch_add(1));
    if (::symlink(content.constData(), temp.constData()) != 0)
        return false;
    if (!placeTemp(temp, to, true)) {
        const int err = errno;
        ::unlink(temp.constData());
        failWith(err);
        return false;
    }
    return true;
}

bool syncFileSystemOf(const QString& path)
{
    if (failureInjected(FsOp::Sync, path))
        return false;
    const int fd = openOnFileSystemOf(path);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

FileSystemSync::FileSystemSync(const QString& path) : m_path(path)
{
    m_fd = openOnFileSystemOf(path);
    struct stat st;
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
        m_device = quint64(st.st_dev);
}

FileSystemSync::~FileSystemSync()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSystemSync::sync()
{
    if (failureInjected(FsOp::Sync, m_path))
        return false;
    if (m_fd < 0) {
        failWith(EBADF);
        return false;
    }
    return ::syncfs(m_fd) == 0;
}

bool copyFolderAttributes(const QString& from, const QString& to)
{
    struct stat st;
    const QByteArray target = pathToBytes(to);
    if (::stat(pathToBytes(from).constData(), &st) != 0)
        return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::chmod(target.constData(), st.st_mode & 07777) == 0 &&
           ::utimensat(AT_FDCWD, target.constData(), times, 0) == 0;
}

}  // namespace plat
