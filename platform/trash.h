#pragma once
// Moving files and folders to the desktop's trash (GIO, on the path's bytes). A failure leaves the
// file where it was and says why; nothing ever falls back to deleting it for good.
#include <QString>

namespace plat {

// True when the file or folder (a link itself, not its target) is in the trash now. Tests make it
// fail through failForTesting(FsOp::Remove, ...). A folder guarded from removal
// (platform/removal_guard.h) is refused.
bool moveToTrash(const QString& path, QString* error = nullptr);

// How a failure is shown to the user: the path as shown, then the system's reason in brackets.
QString trashFailureLine(const QString& path, const QString& error);

}  // namespace plat
