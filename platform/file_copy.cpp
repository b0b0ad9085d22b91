#include "platform/file_copy.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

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

// Makes the name just given to the file `name` (path `to`) in the open folder durable: the folder is
// synced. Where it cannot be opened for that (write and enter only, mode 0300), its whole file
// system is, through the file's own descriptor `fd` (or one opened for it when fd < 0).
bool syncNewName(int folder, const QByteArray& name, const QString& to, int fd)
{
    const int dfd =
        failureInjected(FsOp::List, parentPath(to)) ? -1 : ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // EINVAL: the file system has no sync for folders.
        const bool ok = !failureInjected(FsOp::FolderSync, to) && (::fsync(dfd) == 0 || errno == EINVAL);
        const int err = errno;
        ::close(dfd);
        errno = err;
        return ok;
    }
    const int own = fd >= 0 ? -1 : ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && own < 0)
        return false;
    const bool ok = !failureInjected(FsOp::Sync, to) && ::syncfs(fd >= 0 ? fd : own) == 0;
    const int err = errno;
    if (own >= 0)
        ::close(own);
    errno = err;
    return ok;
}

// A temporary entry's name in a folder: hidden, and unlikely to be taken.
QByteArray temporaryName(const char* purpose)
{
    static std::atomic<unsigned> counter{0};
    return ".pellidor-" + QByteArray(purpose) + "-" + QByteArray::number(::getpid()) + "-" +
           QByteArray::number(counter.fetch_add(1)) + "-" + QByteArray::number(quint32(std::random_device{}()), 36);
}

// Gives the finished temporary entry of the open folder its real name there.
bool placeTemp(int folder, const QByteArray& temp, const QByteArray& name, const QString& to, bool replaceExisting)
{
    return renameAt(folder, temp.constData(), folder, name.constData(), replaceExisting, QString(), to);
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

int openTemporaryFileAt(int folder, const char* purpose, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(purpose);
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

unsigned modeOfCopy(unsigned sourceMode, CopyPurpose purpose, bool sameOwnerAndGroup)
{
    // Read once: a batch copies many files, and the umask is the user's setting for the session.
    static const unsigned umask = processUmask();
    if (purpose == CopyPurpose::Move)
        return sourceMode & (sameOwnerAndGroup ? 07777 : 01777);
    return sourceMode & 01777 & ~umask;
}

bool copyOpenFile(int src, int folder, const QByteArray& name, const QString& from, const QString& to,
                  CopyOptions options, CopyRecord* record)
{
    const bool replaceExisting = options.replaceExisting;
    // A replacement must never leave a target that lost its data in a crash; a copy a move's
    // deletion waits for must be on disk first.
    const bool syncData = options.replaceExisting || options.durable;
    if (failureInjected(FsOp::Copy, from) || failureInjected(FsOp::Read, from) || failureInjected(FsOp::Copy, to) ||
        failureInjected(FsOp::Write, to))
        return false;
    struct stat st;
    if (::fstat(src, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        failWith(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    // A copy to a free name is written to a file without a name (O_TMPFILE) and linked under its
    // name once complete: nothing half-written is ever seen, and nothing is left behind when the
    // program dies. It is cheaper than a named temporary file and a rename. File systems without
    // it, and replacements (a link never replaces), use a named temporary file.
    QByteArray temp;
    int dst = -1;
    if (!replaceExisting && procFdAvailable()) {
        dst = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (dst < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
    }
    if (dst < 0)
        dst = openTemporaryFileAt(folder, "copy", temp);
    if (dst < 0)
        return false;
    const bool unnamed = temp.isEmpty();
    const qint64 copied = copyData(src, dst, qint64(st.st_size));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    struct stat after;
    // A move keeps setuid and setgid where the copy has the source's owner and group (the user's own
    // file, moved by the user); the mode is given after the data, which a write would clear them for.
    const bool sameOwnerAndGroup = options.purpose == CopyPurpose::Move && ::fstat(dst, &after) == 0 &&
                                   after.st_uid == st.st_uid && after.st_gid == st.st_gid;
    bool ok = copied >= 0 && ::fchmod(dst, modeOfCopy(st.st_mode, options.purpose, sameOwnerAndGroup)) == 0 &&
              ::futimens(dst, times) == 0 && (!syncData || (!failureInjected(FsOp::Sync, to) && ::fsync(dst) == 0)) &&
              ::fstat(dst, &after) == 0;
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
                   ::linkat(AT_FDCWD, QByteArray("/proc/self/fd/" + QByteArray::number(dst)).constData(), folder,
                            name.constData(), AT_SYMLINK_FOLLOW) != 0)) {
            ok = false;
            err = errno;
        }
    } else {
        // Closed before it takes its name: a write error that only the close reports never
        // replaces an old target.
        if (::close(dst) != 0 && ok) {
            ok = false;
            err = errno;
        }
        dst = -1;
        if (ok && !placeTemp(folder, temp, name, to, replaceExisting)) {
            ok = false;
            err = errno;
        }
        if (!ok)
            ::unlinkat(folder, temp.constData(), 0);
    }
    // Taking its name changed the copy's change time: what was made is the entry as named now, if
    // it is still the file written (else the earlier look, which nothing there will match).
    EntryIdentity made = ok ? identityOf(after) : EntryIdentity();
    if (ok) {
        const EntryIdentity named = identityAt(folder, name.constData(), QString());
        if (named.sameFile(made) && named.size == made.size)
            made = named;
    }
    if (ok) {
        if (record) {
            record->source = identityOf(st);
            record->made = made;
        }
        transferStep(TransferStep::Copied, to);
    }
    // The new name must be on disk too before a move deletes the source. Where it may not be, a copy
    // under a free name goes again: the source stays, and trying once more finds the name free. (A
    // replacement has taken the old target's place and stays.)
    const bool linked = ok;
    if (ok && options.durable && !syncNewName(folder, name, to, dst)) {
        ok = false;
        err = errno;
    }
    if (dst >= 0 && ::close(dst) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The entry just made holds no more than a failed copy; it goes only while it is that file:
    // another program may have saved over it since.
    if (linked && !ok && !replaceExisting)
        removeIfUnchanged(folder, name.constData(), made, to);
    if (!ok) {
        failWith(err);
        return false;
    }
    return true;
}

bool copyLinkAt(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName, const QString& from,
                const QString& to, bool replaceExisting, CopyRecord* record)
{
    if (failureInjected(FsOp::Copy, from) || failureInjected(FsOp::Copy, to) || failureInjected(FsOp::Write, to))
        return false;
    struct stat st;
    if (::fstatat(fromFolder, fromName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISLNK(st.st_mode)) {
        failWith(EINVAL);
        return false;
    }
    QByteArray content(4096, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(fromFolder, fromName.constData(), content.data(), size_t(content.size()));
    if (n < 0)
        return false;
    if (n >= content.size()) {
        failWith(ENAMETOOLONG);
        return false;
    }
    content.truncate(n);
    if (!replaceExisting) {
        // symlinkat() itself never replaces an existing entry.
        if (::symlinkat(content.constData(), toFolder, toName.constData()) != 0)
            return false;
    } else {
        const QByteArray temp = temporaryName("link");
        if (::symlinkat(content.constData(), toFolder, temp.constData()) != 0)
            return false;
        if (!placeTemp(toFolder, temp, toName, to, true)) {
            const int err = errno;
            ::unlinkat(toFolder, temp.constData(), 0);
            failWith(err);
            return false;
        }
    }
    if (record) {
        record->source = identityOf(st);
        record->made = identityAt(toFolder, toName.constData(), QString());
    }
    transferStep(TransferStep::Copied, to);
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

}  // namespace plat
