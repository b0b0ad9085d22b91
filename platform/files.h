#pragma once
// The small set of file functions the rest of the program uses on user paths and on its own files.
// Every function takes path texts and converts them losslessly (platform/paths.h).
#include "platform/error_text.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sys/types.h>

struct statx;

namespace plat {

struct RemovalGuardVerdict;
class HeldFolders;
class WalkedFolder;

// Unknown: the path could not be examined for another reason than a missing name (permission,
// a link loop, an I/O error); something may be there, so it counts as existing and is never
// written over or replaced on a guess.
enum class FileType { Missing, Regular, Directory, Symlink, Other, Unknown };

struct FileInfo {
    FileType type = FileType::Missing;
    qint64 size = 0;
    // Milliseconds since the epoch (UTC). Creation is the birth time where the file system
    // records it, else the earlier of modification and status change.
    qint64 creationTime = 0;
    qint64 modificationTime = 0;
    qint64 accessTime = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint32 mode = 0;
    quint32 linkCount = 0;
    quint32 owner = 0;  // user id
    quint32 group = 0;  // group id

    bool exists() const { return type != FileType::Missing; }
    bool isDir() const { return type == FileType::Directory; }
    bool isFile() const { return type == FileType::Regular; }
};

// A device number encoded as FileInfo::device encodes it (major in the high half), so that numbers
// from stat(), statx() and the mount table compare.
inline quint64 encodeDevice(quint64 major, quint64 minor) { return (major << 32) | minor; }
// The type of a file from its mode bits (st_mode, stx_mode).
FileType fileTypeOfMode(unsigned mode);

// A folder by device and inode, encoded as FileInfo encodes them: what a listing found at a path,
// to tell later whether the path still leads to that folder.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The process's umask, read without changing it (umask(2) would have to set it, racing other threads).
mode_t processUmask();

// What changes the disk names what it acts on in one of three ways, each a type of its own, so that
// a search for the type shows every caller that takes that road:
// - ListedEntry: an entry as a listing or a walk handed it out, with the folder it was found in;
// - UserPath: a path the user has just typed, dropped, picked in a dialog or confirmed in a question;
// - OwnPath: one of the program's own files or folders, which the program names itself.
// A user's document the editor read or saved is held as a HeldDocument (platform/document_write.h).

// An entry as a listing or a walk handed it out: its path and the folder it was found in. Whatever
// acts on it (a rename, a copy, a move, a delete) takes it in that folder: the path's folder part
// must still lead there, else the entry is refused as a row whose folder was swapped. Without a
// folder (not known), the entry is reached only along a path without links.
struct ListedEntry {
    QString path;
    std::optional<FolderIdentity> folder;
};

// A file to read or examine, as a call's argument: by its path where it leads now (a file the user
// named, chose or dropped), or, for a file a walk found, by its name in its folder as the walk held
// it (platform/walked_folder.h; `path` is then that folder's path + "/" + the name), so that a folder
// swapped for a link since leads nowhere. It refers to what it was made from: keep it no longer than
// the call.
class FileRef {
public:
    FileRef(const QString& path) : m_path(path) {}  // NOLINT: a path stands for itself
    FileRef(const QString& path, const WalkedFolder* folder) : m_path(path), m_folder(folder) {}
    FileRef(const QString& path, const std::shared_ptr<const WalkedFolder>& folder)
        : m_path(path), m_folder(folder.get())
    {
    }
    const QString& path() const { return m_path; }
    const WalkedFolder* folder() const { return m_folder; }

    // open(2) and statx(2) of the file as it is referred to; -1 with errno on failure. A walked file
    // whose folder is no longer the folder listed fails with ENOENT. The failure switch is the
    // caller's.
    int open(int flags) const;
    int statx(int atFlags, unsigned mask, struct statx* out) const;

private:
    const QString& m_path;
    const WalkedFolder* m_folder = nullptr;
};

// A path the user has just typed, dropped or picked in a dialog, or confirmed in a question: what
// changes the disk there acts where the path leads at that moment. Never made implicitly.
class UserPath {
public:
    explicit UserPath(QString path) : m_path(std::move(path)) {}
    const QString& text() const { return m_path; }

private:
    QString m_path;
};

// A file or folder of the program's own (settings, caches, exports, hand-over files, the editor's
// preview), which the program names below its own folder or the user's cache folder. Its files are
// never written through a link at their place, nor over a file another user owns.
class OwnPath {
public:
    explicit OwnPath(QString path) : m_path(std::move(path)) {}
    const QString& text() const { return m_path; }

private:
    QString m_path;
};

// Whether the file's marks let this user write it: the owner's write bit where the user owns it,
// the group's where the user belongs to its group, else everyone else's. What root may do anyway does
// not count: the marks say what the file's owner meant.
bool marksAllowWriting(const FileInfo& info);

// followLinks: a link reports its target (a dangling link is Missing); otherwise the link itself.
// Missing only when the name does not exist (ENOENT, ENOTDIR); any other failure is Unknown.
FileInfo statPath(const FileRef& file, bool followLinks = true);
// The entry `name` of the open folder, never followed; path: its path, for the failure switch.
FileInfo statAt(int folder, const QByteArray& name, const QString& path);
inline bool pathExists(const QString& path) { return statPath(path, false).exists(); }

enum class ReadStatus { Ok, Missing, Unreadable, NotRegularFile, TooLarge };
// A file that was there and could not be read. Missing is none: the name was gone when it was
// opened (ENOENT, ENOTDIR), so there was nothing left to read.
inline bool isReadFailure(ReadStatus status) { return status != ReadStatus::Ok && status != ReadStatus::Missing; }

// Reads a regular file whole, in chunks. maxBytes < 0 means no limit. FIFOs, sockets and
// devices are never opened for reading.
ReadStatus readWholeFile(const FileRef& file, QByteArray& out, qint64 maxBytes = -1);
// The same into a buffer that is used again for the next file: its room is kept (never shrunk),
// so a loop over many files allocates only when a file is larger than any before.
ReadStatus readWholeFileKeepingRoom(const FileRef& file, QByteArray& buffer, qint64 maxBytes = -1);
// The same for a reader that may not need a whole file: once the first `firstBytes` bytes are in
// the buffer, wantRest(those bytes) is asked whether to read the rest of a longer file; when it
// says no, the buffer holds just them and `whole` is false (true in every other case).
ReadStatus readWholeFileUnless(const FileRef& file, QByteArray& buffer, qint64 maxBytes, qsizetype firstBytes,
                               const std::function<bool(QByteArrayView)>& wantRest, bool& whole);
// The same for a file that a stat has just found to be a regular file of `size` bytes: one read()
// when it still has that size (no fstat, no read that meets the end); a file that changed since, or
// a size below 1, takes readWholeFileKeepingRoom's road.
ReadStatus readFileOfKnownSize(const FileRef& file, qint64 size, QByteArray& buffer, qint64 maxBytes = -1);

// The program's own files (settings, caches, hand-over, exports): read as readWholeFile reads, but
// a symbolic link at the last component is never followed: it is refused (Unreadable, ELOOP) and
// the user is told once which path it is. So is a file that is not the user's own (EPERM): another
// user may have put it there for the program to take as the user's.
ReadStatus readOwnFile(const QString& path, QByteArray& out, qint64 maxBytes = -1);

// The program's own files: written to a temporary file beside the target, synced, then renamed
// over it. A failure leaves the old file as it was. Once the rename is done the write is done: the
// folder is then synced to make the new name durable, a folder that cannot be opened for that is
// no failure, and a sync that fails leaves the write done and lastWriteSynced() false. A new file
// gets mode 0666 & ~umask and an existing file keeps its mode; with privateFile the file is 0600
// either way. A symbolic link at the last component, or a file there that is not the user's, is
// refused as readOwnFile refuses it, and stays as it was. Fails, writing nothing, when the target
// cannot be examined, or exists and is not a regular file.
bool writeFileSafely(const OwnPath& path, const QByteArray& data, bool privateFile = false);

// A user's document (the editor's save) is written by writeDocument (platform/document_write.h).

// After writeFileSafely or writeDocument returned true on this thread: false when the sync of the
// folder after the rename failed. The file holds the new content, but a power cut may yet lose it,
// which the caller tells the user as a warning, never as a failed write.
bool lastWriteSynced();

// Reads a regular file in chunks of at most chunkSize bytes, handing each to sink in order; sink
// returns false to stop early (the result is then Ok). maxBytes < 0 means no limit; a larger file
// is TooLarge before or while it is read. Special files are refused as in readWholeFile.
ReadStatus readFileInChunks(const FileRef& file, qsizetype chunkSize, const std::function<bool(QByteArrayView)>& sink,
                            qint64 maxBytes = -1);

// Who may enter the folders makeFolderChain makes: everyone the umask lets (0777 & ~umask), or the
// owner only (0700: folders that hold the program's own files).
enum class NewFolders { Open, OwnerOnly };
// Creates the folder and every missing parent. True when the folder exists afterwards.
bool makeFolderChain(const UserPath& path);
bool makeFolderChain(const OwnPath& path, NewFolders access = NewFolders::Open);
// The same (the folders it makes the owner's only), and the folder itself is made readable by the
// owner only (0700) when it was not. False when it is a link, not a folder, or another user's.
bool makePrivateFolder(const OwnPath& path);

// Makes a new folder in the folder a listed entry names (the entry taken in the folder it was
// listed in; a link there to a folder is followed, as the folder tree shows it), named nameFor(1),
// nameFor(2), ... : the first name free there, never made over an entry. made receives its path
// (or the path that could not be made), madeIn the identity of the folder it was made in; refusal
// why the entry was not taken (its folder swapped, a link on a path without a known folder).
bool makeNumberedFolder(const ListedEntry& in, const std::function<QString(qint64)>& nameFor, QString& made,
                        FolderIdentity& madeIn, QString* refusal = nullptr);
// The same in the folder a path the user picked leads to now.
bool makeNumberedFolder(const UserPath& in, const std::function<QString(qint64)>& nameFor, QString& made,
                        FolderIdentity& madeIn);

// Renames one of the program's own files without ever replacing an existing target
// (RENAME_NOREPLACE, else an existence check).
bool renameNoReplace(const OwnPath& from, const OwnPath& to);
// Renames a listed entry without ever replacing an existing target, taking it away from its name as
// a delete would (moving a folder, renaming one): the entry is taken in the folder it was listed in,
// judged there by the removal guard (platform/removal_guard.h) as held, and the rename acts on that
// folder's entry. A new name beside it is given in that folder too. A folder swapped since leaves
// lastError() ESTALE; a refusal by the guard leaves the verdict's error. verdict, when given,
// receives the guard's judgement; refusal why the entry was not taken (the swap, a link on a path
// without a known folder, the guard's reason). held: the folders of a run over many entries
// (platform/held_folders.h), which takes each entry's folder as it would be taken here.
bool renameGuardedNoReplace(const ListedEntry& from, const UserPath& to, RemovalGuardVerdict* verdict = nullptr,
                            QString* refusal = nullptr, HeldFolders* held = nullptr);

// Writes every byte to an open descriptor, retrying short writes and EINTR.
bool writeAllToDescriptor(int fd, const char* data, qsizetype size);

// The mkstemp template of a hidden temporary file in `folder` (bytes), for a file that is written
// whole and then renamed to its real name there: "<folder>/.pellidor-<purpose>-XXXXXX".
QByteArray temporaryNameIn(const QByteArray& folder, const char* purpose);

// Removes one of the program's own files (never what a link there leads to).
bool removeFile(const OwnPath& path);
// Makes one of the program's own files, new and empty, readable and writable by the user alone,
// for a caller that writes it piece by piece: its descriptor (O_RDWR), or -1 when the name is taken
// (also by a link, which is never written through) or cannot be made.
int createOwnFile(const OwnPath& path);
// Removes the empty folder the user named, unless the removal guard (platform/removal_guard.h)
// refuses it as held (lastError() then EPERM, or the errno of what could not be examined).
bool removeEmptyFolder(const UserPath& path);

// errno of the last failed call of this thread, and its reason as errorText gives it.
int lastError();
QString lastErrorText();

// Tests run as root, which ignores permissions: they make operations fail through this switch.
// List makes opening a folder fail (also for the sync after a rename in it: a folder of mode 0300);
// ListEntries lets it open and then fails reading its entries. Sync fails syncing a file's data
// (and a whole file system's), FolderSync the sync of a folder after a new name was made in it; both
// are asked with the path of the file written.
enum class FsOp : unsigned {
    Stat = 1,
    Read = 2,
    Write = 4,
    Rename = 8,
    Remove = 16,
    MakeFolder = 32,
    List = 64,
    Copy = 128,
    ListEntries = 256,
    Resolve = 512,        // resolving a link to its target
    PartialWrite = 1024,  // rewriting a file in place: half the bytes are written, then the disk is full
    Sync = 2048,
    FolderSync = 4096,
    Climb = 8192  // reopening a folder above through ".." on the way back up a deep walk
};
// Every operation of the given kinds on a path that starts with pathPrefix fails with `error`
// (EACCES by default; ENOSPC for PartialWrite). times > 0: only the first that many such operations
// fail. ENOENT makes the path look gone to the operation: a stat finds it Missing, a read Missing.
void failForTesting(FsOp op, const QString& pathPrefix, int times = -1, int error = EACCES);
// The same, told how: a fault round fails each call in turn (after: the matching operations that
// pass before the first failure), once or from then on, with the errno given.
struct InjectedFailure {
    int times = -1;  // > 0: that many failures, else every one
    int error = EACCES;
    int after = 0;
};
void failForTesting(FsOp op, const QString& pathPrefix, InjectedFailure how);
void clearFailuresForTesting();
// True when a test asked the operation on that path to fail; sets errno to the rule's error then.
bool failureInjected(FsOp op, const QString& path);
// True when a test asked a stat of the path to fail (FsOp::Stat). With followLinks also when it
// asked that of where a link at the path leads (each link of a chain in turn, its target taken as
// written, relative to the link's folder): a rule on a folder fails every stat below it, through
// a link too, as a folder without search permission does. Sets errno to the rule's error then.
bool statFailureInjected(const QString& path, bool followLinks);
// True while a test has asked any operation to fail (a caller may skip building a path for the
// questions above otherwise).
bool failuresForTesting();

}  // namespace plat
