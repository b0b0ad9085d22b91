#include "platform/mounts.h"

#include "platform/files.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStorageInfo>

#include <linux/magic.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace plat {

namespace {

struct KnownType {
    const char* name;
    FileSystemKind kind;
};

constexpr KnownType knownTypes[] = {
    {"proc", FileSystemKind::Pseudo},
    {"sysfs", FileSystemKind::Pseudo},
    {"devtmpfs", FileSystemKind::Pseudo},
    {"devpts", FileSystemKind::Pseudo},
    {"cgroup", FileSystemKind::Pseudo},
    {"cgroup2", FileSystemKind::Pseudo},
    {"debugfs", FileSystemKind::Pseudo},
    {"tracefs", FileSystemKind::Pseudo},
    {"securityfs", FileSystemKind::Pseudo},
    {"bpf", FileSystemKind::Pseudo},
    {"pstore", FileSystemKind::Pseudo},
    {"configfs", FileSystemKind::Pseudo},
    {"fusectl", FileSystemKind::Pseudo},
    {"mqueue", FileSystemKind::Pseudo},
    {"binfmt_misc", FileSystemKind::Pseudo},
    {"efivarfs", FileSystemKind::Pseudo},
    {"rpc_pipefs", FileSystemKind::Pseudo},
    {"nsfs", FileSystemKind::Pseudo},
    {"selinuxfs", FileSystemKind::Pseudo},
    {"nfsd", FileSystemKind::Pseudo},
    {"fuse.lxcfs", FileSystemKind::Pseudo},  // stands in for files of /proc and /sys
    {"tmpfs", FileSystemKind::Virtual},
    {"ramfs", FileSystemKind::Virtual},
    {"hugetlbfs", FileSystemKind::Virtual},
    {"autofs", FileSystemKind::Virtual},
    {"squashfs", FileSystemKind::Virtual},
    {"overlay", FileSystemKind::Virtual},
    {"fuse.gvfsd-fuse", FileSystemKind::Virtual},
    {"fuse.portal", FileSystemKind::Virtual},
};

// The type name of the file system a device belongs to, from the mount table. The table is read
// again whenever a device not seen before turns up; a device the table does not list (a btrfs
// subvolume, say) is remembered with an empty name, so it costs one reading.
QByteArray typeOfDevice(quint64 device)
{
    static std::mutex mutex;
    static std::map<quint64, QByteArray> types;
    std::lock_guard lock(mutex);
    if (const auto it = types.find(device); it != types.end())
        return it->second;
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
            const quint64 dev = encodeDevice(mm[0].toULongLong(), mm[1].toULongLong());
            const qsizetype dash = fields.indexOf(QByteArray("-"), 3);
            if (dash > 0 && dash + 1 < fields.size())
                types[dev] = fields[dash + 1];
        }
    }
    return types.try_emplace(device).first->second;
}

}  // namespace

FileSystemKind fileSystemKind(QByteArrayView type)
{
    if (type.isEmpty())
        return FileSystemKind::Pseudo;
    for (const KnownType& known : knownTypes)
        if (type == QByteArrayView(known.name))
            return known.kind;
    return FileSystemKind::Data;
}

FileSystemKind fileSystemKindOf(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return FileSystemKind::Data;
    // Magic numbers that belong to one pseudo file system each answer without the mount table.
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
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case SELINUX_MAGIC:
        return FileSystemKind::Pseudo;
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
        return FileSystemKind::Data;  // the usual disks, answered without the table
    default:
        break;
    }
    // Others share a magic number (devtmpfs reports tmpfs's, every FUSE file system FUSE's) or have
    // none in the headers: the mount table names them.
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return FileSystemKind::Data;
    const QByteArray type = typeOfDevice(encodeDevice(major(st.st_dev), minor(st.st_dev)));
    return type.isEmpty() ? FileSystemKind::Data : fileSystemKind(type);
}

QStringList dataMountPoints()
{
    QStringList points{QStringLiteral("/")};
    QSet<QString> seen{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || fileSystemKind(volume.fileSystemType()) != FileSystemKind::Data)
            continue;
        const QString root = volume.rootPath();
        if (root.isEmpty() || seen.contains(root))
            continue;
        seen.insert(root);
        points.append(root);
    }
    return points;
}

}  // namespace plat
