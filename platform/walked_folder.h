#pragma once
// What a walk holds of the tree it was given. The root the user chose is resolved once (a link to it
// followed: the user chose it) and held open; every folder below it is opened beneath the root,
// never through a link, and only while it is the folder the listing above it named. Files a walk
// found are read and examined in their folder as the walk held it, so a folder swapped for a link
// during a run leads nowhere: nothing outside the chosen tree is read, listed or acted on.
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

struct statx;

namespace plat {

// Opens `relative` (bytes: names joined by "/", without "." or ".."; empty: the folder itself)
// beneath the open folder `base`, every component a plain entry (no link, never out of `base`): a
// folder on the way that is now a link fails with ELOOP. Paths longer than the kernel takes whole
// are opened a piece at a time. flags: open(2)'s. -1 with errno on failure.
int openBeneath(int base, const QByteArray& relative, int flags);

// Whether the open folder `fd`, whose inode is not `listed`, may still be the entry a listing of the
// folder above named with inode `listed` (the listing's d_ino): where a listing's inode does not tell
// (at the root of a mount the listing names the folder it covers; FUSE and network file systems may
// list inodes of their own), any folder is. Callers compare the inodes first.
bool isListedFolder(int fd, quint64 listed);

// The root of a walk, held open (O_PATH) while anything found below it may still be read.
class WalkRoot {
public:
    // The folder at `path`, links followed. Null with errno set when it cannot be opened or is no
    // folder. `path` is the text the walk builds its paths from.
    static std::shared_ptr<const WalkRoot> open(const QString& path);
    ~WalkRoot();
    WalkRoot(const WalkRoot&) = delete;
    WalkRoot& operator=(const WalkRoot&) = delete;

    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }

private:
    WalkRoot(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    QString m_path;
};

// A folder a walk listed: where it lies below the root and what it was when it was listed.
class WalkedFolder : public std::enable_shared_from_this<WalkedFolder> {
public:
    // relative: as openBeneath takes it; path: the folder's text (its files' paths are path + "/" +
    // name); identity: device and inode of the folder listed, when known.
    WalkedFolder(std::shared_ptr<const WalkRoot> root, QByteArray relative, QString path,
                 std::optional<FolderIdentity> identity);
    ~WalkedFolder();
    WalkedFolder(const WalkedFolder&) = delete;
    WalkedFolder& operator=(const WalkedFolder&) = delete;

    const QString& path() const { return m_path; }
    std::optional<FolderIdentity> identity() const { return m_identity; }

    // Opens the entry `name` of the folder as it was listed: the folder is reached beneath the root
    // without a link, and only while it is the folder listed; one swapped since fails with ENOENT (what
    // it held is gone). A link at `name` itself is followed unless flags hold O_NOFOLLOW (a link to a
    // file counts as that file). -1 with errno on failure.
    int openEntry(const char* name, int flags) const;
    // statx(2) of the entry, the same way (atFlags: AT_SYMLINK_NOFOLLOW or 0).
    int statEntry(const char* name, int atFlags, unsigned mask, struct statx* out) const;

private:
    int openFolder() const;
    std::shared_ptr<const WalkRoot> m_root;
    QByteArray m_relative;
    QString m_path;
    std::optional<FolderIdentity> m_identity;
    quint64 m_serial;                     // names it in the table of held folders
    mutable std::atomic<int> m_slot{-1};  // where that table held it last
};

}  // namespace plat
