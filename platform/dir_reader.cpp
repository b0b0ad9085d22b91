#include "platform/dir_reader.h"

#include "platform/long_paths.h"
#include "platform/mounts.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plat {

namespace {

FileType typeFromMode(mode_t mode)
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

}  // namespace

bool DirReader::open(const QString& folder)
{
    close();
    if (folder.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    if (failureInjected(FsOp::List, folder))
        return false;
    const QByteArray bytes = pathToBytes(folder);
    if (isOverPathLimit(bytes)) {
        // A folder deep in a tree: opened relative to a folder above it.
        const int fd = openPath(bytes, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!m_dir && fd >= 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
    } else {
        m_dir = ::opendir(bytes.constData());
    }
    if (!m_dir)
        return false;
    m_fd = ::dirfd(m_dir);
    m_failEntries = failureInjected(FsOp::ListEntries, folder);
    return true;
}

void DirReader::close()
{
    if (m_dir)
        ::closedir(m_dir);
    m_dir = nullptr;
    m_fd = -1;
    m_failed = false;
    m_failEntries = false;
}

bool DirReader::identity(quint64& device, quint64& inode) const
{
    struct stat st;
    if (!m_dir || ::fstat(m_fd, &st) != 0)
        return false;
    device = encodeDevice(major(st.st_dev), minor(st.st_dev));
    inode = st.st_ino;
    return true;
}

bool DirReader::onPseudoFileSystem() const { return m_dir && fileSystemKindOf(m_fd) == FileSystemKind::Pseudo; }

bool DirReader::next(const char*& name, qsizetype& length, FileType& type)
{
    if (!m_dir)
        return false;
    if (m_failEntries) {
        m_failed = true;
        errno = EIO;
        return false;
    }
    for (;;) {
        errno = 0;  // readdir gives null both at the end and on an error; only errno tells them apart
        const struct dirent* e = ::readdir(m_dir);
        if (!e) {
            if (errno != 0)
                m_failed = true;
            return false;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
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
            if (::statx(m_fd, n, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0) {
                if (errno != ENOENT)
                    m_failed = true;  // there, but of unknown type: left out, and the listing says so
                continue;             // vanished since it was listed
            }
            type = typeFromMode(sx.stx_mode);
            break;
        }
        default:
            type = FileType::Other;
            break;
        }
        name = n;
        length = qsizetype(std::strlen(n));
        return true;
    }
}

FileType DirReader::linkTarget(const char* name) const
{
    struct statx sx;
    if (!m_dir || ::statx(m_fd, name, AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0)
        return FileType::Missing;
    return typeFromMode(sx.stx_mode);
}

}  // namespace plat
