#pragma once
// Moving files and folders to the desktop's trash (GIO, on the path's bytes). A failure leaves the
// file where it was and says why; nothing ever falls back to deleting it for good.
#include "platform/files.h"

#include <QString>

#include <functional>

namespace plat {

// True when the file or folder (a link itself, not its target) the user named is in the trash now.
// Tests make it fail through failForTesting(FsOp::Remove, ...). The folder holding the entry is
// opened (links on the way followed) and the removal guard (platform/removal_guard.h) judges the
// entry there; GIO is then handed that folder's canonical path and the name, only while they lead
// to the entry judged, so that no alias of the path ("//…/x", "a/./…/x") reaches anything else.
bool moveToTrash(const UserPath& path, QString* error = nullptr);

// The same for an entry a listing found (a result row, a folder of the folder tree): its folder is
// reached and checked as removePathTree reaches it (platform/remove_tree.h: the folder it was
// listed in, else a path without links) right before GIO takes the path, and afterwards the entry
// must have left that folder. GIO works on the path alone: a folder swapped between the check and
// GIO's rename would give GIO the same name elsewhere, which then lies in the trash; the entry
// listed stays, and the failure says so.
bool moveToTrash(const ListedEntry& entry, QString* error = nullptr);

// Tests: runs between the last check of the path GIO is handed and the trash (empty: nothing).
void setBeforeTrashForTesting(std::function<void(const QString& path)> step);

// How a failure is shown to the user: the path as shown, then the system's reason in brackets.
QString trashFailureLine(const QString& path, const QString& error);

}  // namespace plat
