#pragma once
// Copying the user's files without ever losing one: a copy is written under a temporary name
// beside its target, synced, checked, and only then given the target's name.
#include <QString>

namespace plat {

// Copies a regular file (a link is followed) to `to`, keeping its mode and times. The data goes to
// a temporary file in the target's folder, which is synced, closed and checked against the
// source's size, then renamed to `to`: never over an existing target unless replaceExisting is
// set, and then in one atomic step. A failure leaves the target as it was and removes the
// temporary file. FIFOs, sockets and devices are refused, never read. The target's folder must
// exist.
bool copyFile(const QString& from, const QString& to, bool replaceExisting);

// Creates at `to` a symbolic link with the same content as the link `from`; replaces an existing
// entry only when replaceExisting is set (atomically, like copyFile).
bool copyLink(const QString& from, const QString& to, bool replaceExisting);

// Gives the folder `to` the mode and times of the folder `from` (after its contents were copied,
// since copying them changes the times).
bool copyFolderAttributes(const QString& from, const QString& to);

}  // namespace plat
