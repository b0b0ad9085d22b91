#pragma once
// Reading one folder's entries with getdents64. The entry type comes from d_type; a stat is
// made only where the file system does not report it, or to learn what a link points to.
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <dirent.h>
#include <functional>

namespace plat {

class WalkRoot;

class DirReader {
public:
    DirReader() = default;
    explicit DirReader(const QString& folder) { open(folder); }
    ~DirReader() { close(); }
    DirReader(const DirReader&) = delete;
    DirReader& operator=(const DirReader&) = delete;

    // Opens a folder (a link to a folder is followed). False when it cannot be read: missing, not a
    // folder, no permission, or a test asked for the failure (FsOp::List).
    bool open(const QString& folder);
    // Opens the folder `name` of the open folder `folder`, never through a link: a link there (a
    // folder swapped for one since it was listed) fails with ELOOP, what is no folder with ENOTDIR.
    // path: the folder's path, for the failure switch.
    bool openAt(int folder, const char* name, const QString& path);
    // A walk's folders. The root as it is held; a folder below it beneath the root, never through a
    // link (openBeneath in platform/walked_folder.h: a folder on the way that is now a link fails
    // with ELOOP). relative: the folder below the root; path: its path, for the failure switch.
    bool openRoot(const WalkRoot& root);
    bool openBeneath(const WalkRoot& root, const QByteArray& relative, const QString& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The open folder's descriptor, for acting on its entries by name; valid while it is open.
    int descriptor() const { return m_fd; }

    // Device and inode of the open folder, encoded as FileInfo does.
    bool identity(quint64& device, quint64& inode) const;
    // True when the open folder lies on a pseudo file system (FileSystemKind::Pseudo in
    // platform/mounts.h): its "files" are not data and may block a reader.
    bool onPseudoFileSystem() const;

    // The next entry other than "." and "..": its name bytes (valid until the next call) and type
    // (Regular, Directory, Symlink or Other; never Missing). False at the end or on a read error.
    bool next(const char*& name, qsizetype& length, FileType& type);
    // The inode the listing gave for the entry next() returned last (d_ino).
    quint64 inode() const { return m_inode; }
    // True when the listing stopped on a read error, so the entries seen are not all there are.
    bool failed() const { return m_failed; }
    // What a link entry of the open folder points to: Missing when it leads nowhere (it dangles, or
    // loops), Unknown when what it leads to cannot be examined (a folder without search permission
    // on the way, an I/O error, or a test's failure switch: FsOp::Stat, see statFailureInjected).
    FileType linkTarget(const char* name) const;

private:
    bool adopt(int fd, const QString& path);
    int m_fd = -1;
    quint64 m_inode = 0;
    QString m_path;            // of the open folder, for the failure switch
    char* m_buffer = nullptr;  // the entries of the last getdents64
    qsizetype m_filled = 0, m_at = 0;
    bool m_end = false;
    bool m_failed = false;
    bool m_failEntries = false;  // a test asked reading the entries to fail (FsOp::ListEntries)
};

// Tests make a walk meet a change at a known moment: the hook runs just before a walk opens a folder
// below its root (path: that folder), on whichever thread opens it.
void setFolderOpenHookForTesting(std::function<void(const QString& path)> hook);

}  // namespace plat
