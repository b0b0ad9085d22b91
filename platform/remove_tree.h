#pragma once
// Deleting a file, a link or a whole folder tree for good.
#include <QString>

namespace plat {

// Removes the entry at the path: a file, a link (never what it points to), or a folder with
// everything below it, where links are removed as links and never followed. True when the path
// is gone; a folder that could be emptied only in part stays with what is left. Tests make it fail
// through failForTesting(FsOp::Remove, ...). A folder guarded from removal (platform/removal_guard.h)
// is refused before anything goes. error, when given, receives the reason of a failure.
bool removePathTree(const QString& path, QString* error = nullptr);

}  // namespace plat
