#include "platform/dir_reader.h"

#include "platform/paths.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plat {

namespace {

quint64 encodeDevice(dev_t dev) { return (quint64(major(dev)) << 32) | minor(dev); }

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

// devtmpfs reports the tmpfs magic number, so its devices are looked up in the mount table.
// The table is read again whenever a tmpfs device not seen before turns up.
bool isDevtmpfsDevice(quint64 device)
{
    static std::mutex mutex;
    static std::set<quint64> devtmpfs;
    static std::set<quint64> known;
    std::lock_guard lock(mutex);
    if (known.count(device))
        return devtmpfs.count(device) != 0;
    QByteArray table;
    if (readWholeFile(QStringLiteral("/proc/self/mountinfo"), table) == ReadStatus::Ok) {
        // "id parent major:minor root mountpoint options [optional...] - fstype source superoptions"
        for (const QByteArray& line : table.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 3)
                continue;
            const QList<QByteArray> mm = fields[2].split(':');
            if (mm.size() != 2)
                continue;
            const quint64 dev = (mm[0].toULongLong() << 32) | mm[1].toULongLong();
            const qsizetype dash = fields.indexOf(QByteArray("-"), 3);
            known.insert(dev);
            if (dash > 0 && dash + 1 < fields.size() && fields[dash + 1] == "devtmpfs")
                devtmpfs.insert(dev);
        }
    }
    known.insert(device);
    return devtmpfs.count(device) != 0;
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
    m_dir = ::opendir(pathToBytes(folder).constData());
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
    device = encodeDevice(st.st_dev);
    inode = st.st_ino;
    return true;
}

bool DirReader::onPseudoFileSystem() const
{
    struct statfs fs;
    if (!m_dir || ::fstatfs(m_fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
        return true;
    case TMPFS_MAGIC: {
        quint64 device, inode;
        return identity(device, inode) && isDevtmpfsDevice(device);
    }
    default:
        return false;
    }
}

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
