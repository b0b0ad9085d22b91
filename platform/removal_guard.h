#pragma once
// The folders that no delete, trash, move or rename ever takes away whole, in the spirit of rm's
// --preserve-root: a wrong path handed to a whole-tree remove must not empty the machine. The
// guard judges what the operation acts on (the folder holding the entry, as opened, and the entry
// in it), never the path's text, and what it cannot examine counts as guarded.
#include <QByteArray>
#include <QString>

namespace plat {

// What the guard says about taking an entry away.
struct RemovalGuardVerdict {
    bool guarded = false;
    // Why, when guarded: removalGuardReason() for a guarded folder; for an entry that could not be
    // examined, a text that ends with the system's reason.
    QString reason;
    // When guarded: EPERM for a guarded folder, else the errno of the failed examination.
    int error = 0;
};

// The entry entryName of the open folder heldFolder (any descriptor of a folder, O_PATH will do; it
// stays open), as an operation acting relative to that descriptor would meet it. Guarded when:
// - the held folder is the root, whatever the entry;
// - the entry (not followed when it is a link) is the root, a folder directly below the root, or the
//   home folder ($HOME and the account's home, compared by device and inode);
// - the entry is a link that leads to one of these (a link to a home folder, "/bin" -> "usr/bin");
// - anything the judgement needs cannot be examined, for any reason but "does not exist" (a link that
//   leads nowhere is judged as itself).
// An entry that does not exist is not guarded (the operation fails on its own). An empty name or "."
// is the held folder itself. knownAs: the path the caller knows the entry by; the failure switch
// (failForTesting(FsOp::Stat, ...)) is asked with it before each examination.
RemovalGuardVerdict checkRemovalGuard(int heldFolder, const QByteArray& entryName, const QString& knownAs = QString());

// What the guard found of a held folder itself: whether it is the root. A descriptor stays the folder
// it was opened on, and the root is examined once per process, so one finding serves every entry
// judged in that folder while it is held.
enum class HeldFolderFinding { Unjudged, Root, NotRoot };
// The same for an entry of a folder judged before (Unjudged: the folder is judged now, and `finding`
// receives what was found, unless it could not be examined). Only the entry itself is examined
// again: a file there now, a folder or a link that leads to one is judged as above.
RemovalGuardVerdict checkRemovalGuard(int heldFolder, const QByteArray& entryName, const QString& knownAs,
                                      HeldFolderFinding& finding);

// The same for a path, as a call that takes the path whole (rename, rmdir, GIO) would meet it: the
// folder holding the last component is opened piece by piece (links on the way followed as the
// kernel follows them; a path longer than PATH_MAX too) and judged as above. A path ending in "."
// or "..", or made of slashes only, is the folder it leads to.
RemovalGuardVerdict checkRemovalGuard(const QString& path);

// checkRemovalGuard(path).guarded, for callers that need no reason.
bool isGuardedFromRemoval(const QString& path);

// What a refused path shows beside it when it is a guarded folder: "path（reason）".
QString removalGuardReason();

}  // namespace plat
