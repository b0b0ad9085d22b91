#pragma once
// Walking folder trees by descriptor. Every folder is opened relative to the one that holds it and
// never through a link (O_NOFOLLOW), so a folder swapped for a link while a walk runs leads nowhere
// else. The permanent delete (remove_tree.cpp) empties trees with these pieces; the copy of a
// folder, the move to another file system and the take-back of a failed move walk the source and
// the target with them, remember what each entry was (device, inode, size, modification and change time), and
// remove a source, or a copy they made, only while it is still that entry.
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

struct stat;

namespace plat {

// What an entry was when it was looked at: its file (device encoded as FileInfo encodes it, inode),
// its type, size, modification and change time (nanoseconds). The change time catches an edit that
// kept the size and put the old modification time back: no user can set it. Missing: not there;
// Unknown: it could not be examined.
struct EntryIdentity {
    FileType type = FileType::Missing;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;

    bool exists() const { return type != FileType::Missing; }
    bool known() const { return type != FileType::Missing && type != FileType::Unknown; }
    // The same file (a folder's size and times change with what it holds).
    bool sameFile(const EntryIdentity& other) const
    {
        return known() && other.known() && device == other.device && inode == other.inode;
    }
    // The same file, unchanged since: also of the same type, size, modification and change time.
    bool unchanged(const EntryIdentity& other) const
    {
        return sameFile(other) && type == other.type && size == other.size && modified == other.modified &&
               changed == other.changed;
    }
    FolderIdentity folder() const { return {device, inode}; }
};

EntryIdentity identityOf(const struct stat& st);
// The entry `name` of the open folder: a link as itself, never what it points to. Unknown (errno
// set) when it cannot be examined. path: the entry's path, for the failure switch (FsOp::Stat).
EntryIdentity identityAt(int folder, const char* name, const QString& path);

// A descriptor, closed with the object.
class HeldFolder {
public:
    explicit HeldFolder(int fd = -1) : m_fd(fd) {}
    ~HeldFolder() { reset(); }
    HeldFolder(HeldFolder&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    int fd() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    void reset(int fd = -1);

private:
    int m_fd;
};

// Opens the folder `name` of the open folder, never through a link: a link there, or an entry that
// is no folder, fails (ELOOP or ENOTDIR). readable: for reading its entries and changing its mode
// and times; otherwise held by its place alone (O_PATH), which is enough to act on its entries.
int openSubfolder(int folder, const char* name, bool readable);

// How many levels of a walk down a folder tree keep their folders open. A deeper walk closes the
// folders above and, coming back up, reopens each through ".." of the one below (openFolderAbove):
// trees of any depth are walked with a bounded number of descriptors.
constexpr size_t kOpenWalkLevels = 64;

// Opens the folder that holds the open folder (its ".."), and only while it is the folder
// `expected` (device and inode): one moved or swapped meanwhile fails with ESTALE, so a walk coming
// back up never goes on elsewhere; any other failure keeps the system's errno. readable as for
// openSubfolder. path: that folder's path, for the failure switch (FsOp::Climb); walks make it only
// while a test asks for failures (failuresForTesting()).
int openFolderAbove(int folder, const EntryIdentity& expected, bool readable, const QString& path = QString());

// Opens (O_PATH) the folder that holds the path's last component, as the folder part leads now
// (links in it followed, at any length); `last` receives the component. What a move or copy takes
// from the user's path: from here on it acts on that folder, whatever happens to the path. -1 with
// errno set on failure (EINVAL for a path whose last component names no entry: "/", ".", "..").
int openFolderHolding(const QString& path, QByteArray& last);

// Renames the entry `fromName` of the open folder `fromFolder` to `toName` in the open folder
// `toFolder`: never over an existing entry unless replaceExisting is set (RENAME_NOREPLACE, else
// an existence check first). from and to: the paths, for the failure switch (FsOp::Rename). False
// with errno set (EXDEV: the folders lie on different file systems).
bool renameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, bool replaceExisting,
              const QString& from, const QString& to);

enum class FileSystemCheck { Same, Other, Unknown };
// Whether the open folder lies on the file system of the device (st_dev): another device, or the
// root of a mount (a bind mount of the same file system has the same device), is another. Unknown,
// errno set, when it cannot be examined.
FileSystemCheck fileSystemOf(int fd, quint64 device);

enum class Removal {
    Removed,
    Changed,     // no longer the entry it was (or gone): kept
    Unexamined,  // could not be examined (errno): kept
    Failed       // the removal itself failed (errno)
};
// Removes the entry `name` of the open folder only while it is the entry `expected`: a folder that
// is still that folder (and is empty), anything else still that file, unchanged. path: the entry's
// path, for the failure switch (FsOp::Remove) and the test hook.
Removal removeIfUnchanged(int folder, const char* name, const EntryIdentity& expected, const QString& path);

// A point in a copy or move at which tests act (swap a folder for a link, save over a fresh copy,
// append to a source), so that races happen at a known moment.
enum class TransferStep {
    Copied,    // an entry got its name at the target (path: the new entry), before anything is synced
    Removing,  // a source, or an entry a copy made, is about to be removed (path: that entry)
    Saving     // a document is about to be saved, nothing examined yet (path: the document's)
};
void setTransferHookForTesting(std::function<void(TransferStep, const QString& path)> hook);
void transferStep(TransferStep step, const QString& path);

// Copies a folder tree into a folder, by descriptor: the source is walked folder by folder without
// following a link, and written through the target's folders as they were made or opened. A link
// in the tree is copied as a link; FIFOs, sockets and devices are not copied. For a move it records
// every entry it copied and every entry it made, so that afterwards the sources, or on failure its
// own copies, go only while each is still what it was; the folders it makes are the user's only
// (0700) until finishModes() gives them their mode. A copy gives them their mode at once. Modes are
// modeOfCopy's (platform/file_copy.h): never setuid or setgid, and for a copy less the umask. Trees
// of any depth are walked without recursion and with at most kOpenWalkLevels levels open.
class FolderCopy {
public:
    struct Options {
        bool replaceExisting = false;  // a file of the same name in a folder merged into is replaced
        bool forMove = false;
    };
    enum class End {
        Done,
        Refused,  // a name clash, an entry that cannot be copied, or a tree that reaches itself
        Failed    // a system call failed: failure() says why
    };
    // Why a source entry stayed after its copy.
    enum class Why { Changed, Unexamined, NotRemoved, OtherFileSystem };
    struct Kept {
        QString path;
        Why why;
        int error;  // errno, for Unexamined and NotRemoved
    };

    explicit FolderCopy(Options options);
    ~FolderCopy();
    FolderCopy(const FolderCopy&) = delete;
    FolderCopy& operator=(const FolderCopy&) = delete;

    // Copies the contents of the folder `name` of the open folder `holder` (path `source`), which
    // must still be the folder `expected` (device and inode) and no link, into the target: the
    // entry `targetName` of the folder open as `targetHolder` (the caller holds it), as examined
    // before: `examined` Missing (the name was free: the folder is made now; anything there since
    // is refused, nothing written) or Directory (a folder to merge into: opened without following
    // a link, and only while it is still that folder, device and inode; else refused, nothing
    // written). Any other type is refused. target: its path, for texts, the failure switch and
    // the test hook.
    End copy(int holder, const QByteArray& name, const QString& source, const FileInfo& expected, int targetHolder,
             const QByteArray& targetName, const QString& target, const EntryIdentity& examined);
    // Why it failed, or why it was refused where a reason of its own is known (else empty).
    QString failure() const { return m_failure; }

    // After a copy for a move: removes the source entries that are still what was copied, each
    // folder after what it held, and the source folder last. What stays is listed.
    std::vector<Kept> removeSources();
    // After a failed copy for a move: removes the entries it made that are still what it made.
    void takeBack();
    // After a move: the folders it made get their source's mode (setuid and setgid only where the
    // folder has its source's owner and group). Empty when every one got it; else why not, and the
    // folders it did not reach stay the user's only.
    QString finishModes();

    struct Node;
    struct State;

private:
    std::unique_ptr<State> m_state;
    QString m_failure;
};

}  // namespace plat
