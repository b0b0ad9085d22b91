#pragma once
// Copying the user's files without ever losing one: a copy is written under a temporary name
// beside its target, checked, and only then given the target's name. A copy that replaces a file,
// or that a move's deletion of its source waits for, is synced first.
#include <QString>

namespace plat {

struct CopyOptions {
    // Replace an existing target, in one atomic step. The copy is then always synced before it
    // takes the old file's place.
    bool replaceExisting = false;
    // The copy and its name are on disk when copyFile returns (a move deletes its source next).
    // Without it a copy to a free name is not synced: its source stays whatever happens.
    bool durable = false;
};

// Copies a regular file (a link is followed) to `to`, keeping its mode and times. The data goes to
// a temporary file in the target's folder, which is closed and checked against the source's size,
// then renamed to `to`: never over an existing target unless replaceExisting is set. A failure
// leaves the target as it was and removes the temporary file. FIFOs, sockets and devices are
// refused, never read. The target's folder must exist.
bool copyFile(const QString& from, const QString& to, CopyOptions options);

// Creates at `to` a symbolic link with the same content as the link `from`; replaces an existing
// entry only when replaceExisting is set (atomically, like copyFile).
bool copyLink(const QString& from, const QString& to, bool replaceExisting);

// Writes out everything written so far to the file system that holds `path` (syncfs): one call
// makes a whole batch of copies durable. False when the sync reported an error.
bool syncFileSystemOf(const QString& path);

// Gives the folder `to` the mode and times of the folder `from` (after its contents were copied,
// since copying them changes the times).
bool copyFolderAttributes(const QString& from, const QString& to);

}  // namespace plat
