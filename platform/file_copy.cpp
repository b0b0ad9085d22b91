#include "platform/file_copy.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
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

// Copies the rest of src into dst; the number of bytes copied, or -1.
qint64 copyData(int src, int dst)
{
    qint64 copied = 0;
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr, size_t(1) << 30, 0);
            if (n > 0) {
                copied += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return -1;
            // End of data, or the kernel cannot copy between these files: plain reads confirm the
            // end (some file systems report 0 too early) or do the copy.
            kernelCopy = false;
        }
        char buffer[1 << 16];
        const ssize_t n = ::read(src, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return copied;
        if (!writeAllToDescriptor(dst, buffer, n))
            return -1;
        copied += n;
    }
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives the finished temporary entry its real name.
bool placeTemp(const QByteArray& temp, const QString& to, bool replaceExisting)
{
    const QString tempText = pathFromBytes(temp);
    return replaceExisting ? renameReplace(tempText, to) : renameNoReplace(tempText, to);
}

int failWith(int err)
{
    errno = err;
    return err;
}

}  // namespace

bool copyFile(const QString& from, const QString& to, bool replaceExisting)
{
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
    QByteArray temp = temporaryNameIn(folder, "copy");
    const int dst = ::mkostemp(temp.data(), O_CLOEXEC);
    if (dst < 0) {
        const int err = errno;
        ::close(src);
        failWith(err);
        return false;
    }
    const qint64 copied = copyData(src, dst);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    struct stat after;
    bool ok = copied >= 0 && ::fchmod(dst, st.st_mode & 07777) == 0 && ::futimens(dst, times) == 0 &&
              ::fsync(dst) == 0 && ::fstat(dst, &after) == 0;
    int err = ok ? 0 : errno;
    // The copy must hold exactly what the source held: a source that changed while it was copied,
    // or a short write, is a failure.
    if (ok && (after.st_size != st.st_size || copied != qint64(st.st_size))) {
        ok = false;
        err = EIO;
    }
    if (::close(dst) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(src);
    if (ok && !placeTemp(temp, to, replaceExisting)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        failWith(err);
        return false;
    }
    syncFolder(folder);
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
