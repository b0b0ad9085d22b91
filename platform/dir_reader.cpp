/*
 * Lists the entries of one folder at a time, without sorting and without descending into
 * subfolders. Each way of opening first closes what the reader held, then gets a descriptor and
 * hands it to adopt, which attaches a listing buffer from the thread's spares. After that, next
 * walks the records in the buffer and asks the kernel for more when they run out. Closing returns
 * the buffer to the spares and resets the state, so one reader can serve many folders in turn. The
 * tests' failure switches are asked before the real calls, so an injected failure takes the same
 * way out as a real one.
 */
#include "platform/dir_reader.h"

#include "platform/long_paths.h"
#include "platform/mounts.h"
#include "platform/paths.h"
#include "platform/walked_folder.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// Spare buffers carry no size of their own: each must be exactly this long, because next passes
// this constant to the kernel as the capacity.
constexpr size_t kListingBytes = 32 * 1024;

// Listing buffers, kept per thread for the readers it opens (they may nest): a walk opens thousands
// of folders, and a fresh block for each would have the allocator tidy its small blocks each time.
thread_local std::vector<std::unique_ptr<char[]>> t_spareListingBuffers;

char* takeListingBuffer()
{
    if (t_spareListingBuffers.empty())
        return new char[kListingBytes];
    // Ownership leaves the unique_ptr before the slot is removed; otherwise pop_back would free
    // the block being returned.
    char* buffer = t_spareListingBuffers.back().release();
    t_spareListingBuffers.pop_back();
    return buffer;
}

void giveBackListingBuffer(char* buffer)
{
    // At most 8 spares stay, so a thread holds no more than 8 * 32 KiB = 256 KiB between listings;
    // deeper nesting frees the surplus.
    if (t_spareListingBuffers.size() < 8)
        t_spareListingBuffers.emplace_back(buffer);
    else
        delete[] buffer;
}

std::function<void(const QString&)>& folderOpenHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

}  // namespace

void setFolderOpenHookForTesting(std::function<void(const QString& path)> hook) { folderOpenHook() = std::move(hook); }

// Takes ownership of fd. A negative one leaves the reader closed and without a buffer, with errno
// still telling why the open failed.
bool DirReader::adopt(int fd, const QString& path)
{
    m_fd = fd;
    if (m_fd < 0)
        return false;
    m_path = path;
    m_buffer = takeListingBuffer();
    // Asked once per folder, so the open itself succeeds and the failure shows at the first next.
    m_failEntries = failureInjected(FsOp::ListEntries, path);
    return true;
}

bool DirReader::openRoot(const WalkRoot& root)
{
    close();
    if (failureInjected(FsOp::List, root.path()))
        return false;
    // Opening "." gives a descriptor with its own read position, which close may close; a
    // duplicate of the root's descriptor would share its position, and a second listing would
    // start where the first ended.
    return adopt(::openat(root.fd(), ".", kListFlags), root.path());
}

bool DirReader::openBeneath(const WalkRoot& root, const QByteArray& relative, const QString& path)
{
    close();
    if (failureInjected(FsOp::List, path))
        return false;
    if (const auto& hook = folderOpenHook())
        hook(path);
    // The qualifier is needed: inside the class the plain name means this method and hides the
    // free function.
    return adopt(plat::openBeneath(root.fd(), relative, kListFlags), path);
}

bool DirReader::open(const QString& folder)
{
    close();
    if (folder.isEmpty()) {
        // No system call has run yet, so errno is set here for callers that report the reason.
        errno = ENOENT;
        return false;
    }
    if (failureInjected(FsOp::List, folder))
        return false;
    // A folder deep in a tree is opened relative to a folder above it.
    return adopt(openPath(pathToBytes(folder), kListFlags), folder);
}

bool DirReader::openAt(int folder, const char* name, const QString& path)
{
    close();
    if (failureInjected(FsOp::List, path))
        return false;
    // O_NOFOLLOW guards just the last part of a path, which is enough for a single entry name.
    return adopt(::openat(folder, name, kListFlags | O_NOFOLLOW), path);
}

// May be called repeatedly or on a reader that was never opened. A name obtained from next is
// invalid afterwards, as its buffer may be reused or freed.
void DirReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_buffer)
        giveBackListingBuffer(m_buffer);
    m_fd = -1;
    m_buffer = nullptr;
    m_filled = m_at = 0;
    m_end = false;
    m_failed = false;
    m_failEntries = false;
    m_path.clear();
}

bool DirReader::identity(quint64& device, quint64& inode) const
{
    struct stat st;
    // Asks the descriptor, not the path, so the answer holds for the folder being listed even if
    // it was renamed meanwhile. On failure both outputs stay untouched.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    device = encodeDevice(major(st.st_dev), minor(st.st_dev));
    inode = st.st_ino;
    return true;
}

bool DirReader::onPseudoFileSystem() const { return m_fd >= 0 && fileSystemKindOf(m_fd) == FileSystemKind::Pseudo; }

bool DirReader::next(const char*& name, qsizetype& length, FileType& type)
{
    if (m_fd < 0)
        return false;
    if (m_failEntries) {
        m_failed = true;
        errno = EIO;
        return false;
    }
    for (;;) {
        // Both offsets start at 0, so the first call fills the buffer too.
        if (m_at >= m_filled) {
            if (m_end)
                return false;
            const ssize_t n = ::getdents64(m_fd, m_buffer, kListingBytes);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_failed = true;
                return false;
            }
            if (n == 0) {
                m_end = true;
                return false;
            }
            m_filled = n;
            m_at = 0;
        }
        const auto* e = reinterpret_cast<const struct dirent64*>(m_buffer + m_at);
        // Records vary in length. With lengths 24 and 32 the offset goes 0, 24, 56. It moves
        // before any continue below, or a skipped entry would be read again forever.
        m_at += e->d_reclen;
        const char* n = e->d_name;
        // Compares whole names: ".git" and "..." are ordinary entries and pass.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        m_inode = e->d_ino;
        switch (e->d_type) {
        case DT_REG:
            type = FileType::Regular;
            break;
        case DT_DIR:
            type = FileType::Directory;
            break;
        case DT_LNK:
            type = FileType::Symlink;
            break;
        case DT_UNKNOWN: {
            struct statx sx;
            // Not following links here makes a link count as Symlink, as DT_LNK would.
            if (::statx(m_fd, n, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0) {
                if (errno != ENOENT)
                    m_failed = true;  // there, but of unknown type: left out, and the listing says so
                continue;             // vanished since it was listed
            }
            type = fileTypeOfMode(sx.stx_mode);
            break;
        }
        default:
            type = FileType::Other;
            break;
        }
        name = n;
        // Measured from the terminating zero, since d_reclen also counts the record's header and
        // padding.
        length = qsizetype(std::strlen(n));
        return true;
    }
}

FileType DirReader::linkTarget(const char* name) const
{
    if (m_fd < 0)
        return FileType::Missing;
    // A link that leads nowhere: its name or a folder on its way is gone, or it loops.
    const auto nowhere = [](int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; };
    // The path is put together only while failures are switched on, sparing ordinary walks that
    // work for each link. The errno of an injected failure is sorted like a real one.
    if (failuresForTesting() &&
        statFailureInjected(joinPath(m_path, pathFromBytes(name, qsizetype(std::strlen(name)))), true))
        return nowhere(errno) ? FileType::Missing : FileType::Unknown;
    struct statx sx;
    // Without AT_SYMLINK_NOFOLLOW the call follows the whole chain of links and reports the type
    // at its end.
    if (::statx(m_fd, name, AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0)
        return nowhere(errno) ? FileType::Missing : FileType::Unknown;
    return fileTypeOfMode(sx.stx_mode);
}

}  // namespace plat
