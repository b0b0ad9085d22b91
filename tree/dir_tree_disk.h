#pragma once
// What the directory tree reads and changes on disk: the sub-folders it shows for a folder, the name
// of a new folder and renaming a folder. Paths keep names that are not UTF-8 (platform/paths.h).
#include "platform/files.h"

#include <QString>

#include <optional>
#include <vector>

class QObject;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

// A sub-folder as the tree shows it: visible folders and links to folders (the tree, unlike the
// walk, follows links the user opens), never names beginning with ".".
struct ListedFolder {
    QString name;
    bool hasSubfolders = false;  // the node gets a placeholder
};
// The sub-folders of a folder in name order; empty when it cannot be read. Pumps events every 5000
// entries, so a huge folder keeps the window alive. listedIn, when given, receives the identity of
// the folder read (none when it could not be opened): what the tree later does to a sub-folder it
// does only in that folder.
std::vector<ListedFolder> listTreeSubfolders(const QString& folder,
                                             std::optional<plat::FolderIdentity>* listedIn = nullptr);
// True when the folder has at least one sub-folder the tree would show.
bool hasTreeSubfolder(const QString& folder);

// Makes the new folder "新文件夹" + n, for the smallest n from 1 whose name is free, in the folder a
// folder node names (the listed entry, taken in the folder it was listed in) or in a root's folder
// (where its path leads now), and returns its path. Empty when it cannot be made: the user is told
// "创建文件夹失败：" + its path and why in a box owned by owner. madeIn receives the identity of the
// folder it was made in.
QString createNewFolder(QObject* owner, const plat::ListedEntry& folder, plat::FolderIdentity& madeIn);
QString createNewFolder(QObject* owner, const plat::UserPath& root, plat::FolderIdentity& madeIn);

// Renames the folder a node names (the listed entry, its path with or without trailing "/") to
// newName beside it, in the folder it was listed in. False, with nothing changed, when the name is
// not usable, is the old name, is taken by any entry, the folder it was listed in was swapped, the
// folder is guarded from removal ("/", a folder directly below it, the home folder:
// platform/removal_guard.h) or the rename fails; why receives the reason (empty for the old name).
bool renameFolderOnDisk(const plat::ListedEntry& folder, const QString& newName, QString* why = nullptr);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
