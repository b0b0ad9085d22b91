#pragma once
// What the mounted file systems hold. One classification serves the drive list, the directory tree
// and the walk, so they agree on which file systems are kernel interfaces rather than data.
#include <QByteArrayView>
#include <QStringList>

namespace plat {

enum class FileSystemKind {
    Data,     // files on a disk or a network share: offered as a drive and walked
    Virtual,  // files kept in memory, an image or a layer (tmpfs, squashfs, overlay, ...): walked, not a drive
    Pseudo,   // kernel interfaces (proc, sysfs, devtmpfs, devpts, cgroup, ...): never entered, not a drive
};

// The kind of a file system by its type name as the mount table spells it; an unknown name is
// Data, an empty one Pseudo (nothing is known about it).
FileSystemKind fileSystemKind(QByteArrayView type);

// The kind of the file system an open descriptor lies on; Data when it cannot be told.
FileSystemKind fileSystemKindOf(int fd);

// Mount points of the Data file systems, "/" first, then in the order the system lists them; a
// mount point mounted several times is listed once.
QStringList dataMountPoints();

}  // namespace plat
