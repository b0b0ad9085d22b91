#pragma once
// Deleting a file, a link or a whole folder tree for good.
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace plat {

// Removes the listed entry: a file, a link (never what it points to), or a folder with everything
// below it, where links are removed as links and never followed. Like rm's --one-file-system, a
// folder of another file system (a mount point, a bind mount too) is not entered: it stays with the
// folders that hold it, and the remove fails naming it. True when the entry is gone; a folder that
// could be emptied only in part stays with what is left. The folder holding the entry is reached as
// openHoldingFolder says (the folder it was listed in, else a path without links). Tests make it
// fail through failForTesting(FsOp::Remove, ...). A folder guarded from removal
// (platform/removal_guard.h) is refused before anything goes. error, when given, receives the
// reason of a failure.
bool removePathTree(const ListedEntry& entry, QString* error = nullptr);

// Opens (O_PATH) the folder that holds the last component of the path (bytes), for acting on that
// entry by name; `last` receives the component. With listedIn, the folder the entry was listed in:
// the folder the path's folder part leads to now, links followed, and only while it is that
// folder. Without: one component after another from the root (or the working folder), never
// through a link. Either way a folder swapped for a link after the listing fails here instead of
// leading elsewhere. -1 with errno set on failure, and error (when given) the reason.
int openHoldingFolder(const QByteArray& path, std::optional<FolderIdentity> listedIn, QByteArray& last,
                      QString* error = nullptr);

}  // namespace plat
