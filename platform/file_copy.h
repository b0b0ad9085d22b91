#pragma once
// Copying the user's files without ever losing one: a copy is written under a temporary name
// beside its target, checked, and only then given the target's name. A copy that replaces a file,
// or that a move's deletion of its source waits for, is synced first.
#include "platform/tree_walk.h"

#include <QByteArray>
#include <QString>

namespace plat {

// What a copy is for: the mode of what it makes depends on it.
enum class CopyPurpose {
    Copy,  // the source's permission bits less the umask, as cp without -p
    Move   // the source's permission bits, as mv keeps them
};
// The mode a copy gives what it makes from a source of mode `sourceMode`: never setuid or setgid,
// since the copy belongs to whoever makes it; only a move whose result has the source's owner and
// group (sameOwnerAndGroup) keeps them, as mv keeps them.
unsigned modeOfCopy(unsigned sourceMode, CopyPurpose purpose, bool sameOwnerAndGroup = false);

// Creates a hidden temporary file (the user's only, 0600) in the open folder, never over an existing
// entry and never through a link; its name goes to `name`. The writes that give a file its name
// only once it is complete start here. -1 with errno set on failure.
int openTemporaryFileAt(int folder, const char* purpose, QByteArray& name);

struct CopyOptions {
    // Replace an existing target, in one atomic step. The copy is then always synced before it
    // takes the old file's place.
    bool replaceExisting = false;
    // The copy and its name are on disk when copyOpenFile returns (a move deletes its source next).
    // Without it a copy to a free name is not synced: its source stays whatever happens.
    bool durable = false;
    CopyPurpose purpose = CopyPurpose::Copy;
};

// What a copy read and what it made: a move deletes its source, and a failed one takes its copy
// back, only while each is still that entry.
struct CopyRecord {
    EntryIdentity source;
    EntryIdentity made;
};

// Copies the regular file open as `source` into the folder open as `folder` (O_PATH is enough)
// under `name`, keeping its times, with the mode modeOfCopy gives it. The data goes to a temporary file in that folder,
// which is closed and checked against the source's size, then given the name: never over an existing entry unless
// replaceExisting is set. A failure leaves the target as it was and removes the temporary file, and a name made before
// a later step failed goes again only while it is still the file made. FIFOs, sockets and devices are refused, never
// read. from and to: the paths, for the failure switch and the test hook.
bool copyOpenFile(int source, int folder, const QByteArray& name, const QString& from, const QString& to,
                  CopyOptions options, CopyRecord* record = nullptr);

// Creates in the folder `toFolder` under `toName` a symbolic link with the same content as the link
// `fromName` of the folder `fromFolder`; replaces an existing entry only when replaceExisting is
// set (atomically, like copyOpenFile).
bool copyLinkAt(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName, const QString& from,
                const QString& to, bool replaceExisting, CopyRecord* record = nullptr);

// Writes out everything written so far to the file system that holds `path` (syncfs): one call
// makes a whole batch of copies durable. False when the sync reported an error.
bool syncFileSystemOf(const QString& path);

// One sync of the file system that holds `path`, for a batch of copies into it. Made before the
// batch's first copy is written: the kernel reports a write-back error to a sync only through a
// descriptor that was open when the error happened, so a descriptor opened at the end would miss
// the errors of pages written back while the batch was still being copied.
class FileSystemSync {
public:
    explicit FileSystemSync(const QString& path);
    ~FileSystemSync();
    FileSystemSync(const FileSystemSync&) = delete;
    FileSystemSync& operator=(const FileSystemSync&) = delete;

    // The file system's device; 0 when the path could not be opened.
    quint64 device() const { return m_device; }
    // Writes everything out (syncfs). False when the sync reported an error, or the path could not
    // be opened.
    bool sync();

private:
    QString m_path;
    int m_fd = -1;
    quint64 m_device = 0;
};

}  // namespace plat
