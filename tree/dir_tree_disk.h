#pragma once
// What the directory tree reads and changes on disk: the sub-folders it shows for a folder, the name
// of a new folder and renaming a folder. Paths keep names that are not UTF-8 (platform/paths.h).
#include <QString>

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
// entries, so a huge folder keeps the window alive.
std::vector<ListedFolder> listTreeSubfolders(const QString& folder);
// True when the folder has at least one sub-folder the tree would show.
bool hasTreeSubfolder(const QString& folder);

// base + "新文件夹" + n for the smallest n from 1 whose path is free; base is a folder path.
QString freeNewFolderPath(const QString& base);

// Makes the first free new folder below base and returns its path. Empty when base is no folder,
// or when the folder cannot be made: the user is told "创建文件夹失败：" + its path in a box owned by
// owner.
QString createNewFolder(QObject* owner, const QString& base);

// Renames the folder (its path, with or without trailing "/") to newName beside it. False, with
// nothing changed, when the name is not usable, is the old name, is taken by any entry, the folder
// is guarded from removal ("/", a folder directly below it, the home folder: platform/removal_guard.h)
// or the rename fails.
bool renameFolderOnDisk(const QString& folderPath, const QString& newName);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
