#pragma once
// The folders that no delete, trash or move ever takes away whole, in the spirit of rm's
// --preserve-root: a wrong path handed to a whole-tree remove must not empty the machine.
#include <QString>

namespace plat {

// True for the root, for every entry directly below it that is a folder or leads to one, and for the
// user's home folder (both $HOME and the account's home). Folders compare by device and inode, so
// "/usr/", "/./usr", "/x/../usr" and a link to any of them count too. A path that does not exist,
// or that names a file, is not guarded.
bool isGuardedFromRemoval(const QString& path);

// What a refused path shows beside it: "path（reason）".
QString removalGuardReason();

}  // namespace plat
