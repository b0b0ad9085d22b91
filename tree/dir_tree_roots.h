#pragma once
// The nodes a rebuilt directory tree starts with, in order, and the tables their user data index;
// and the base node a path is located from. Nothing here needs the tree box: it appends these
// nodes as they come.
#include "tree/dir_tree_folders.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace rg_Velmora_MingLingJi {
class rg_VelmoraPeiZhiLei;
}

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

struct RootNode {
    qint32 level = 0;
    QString text;
    qint32 icon = -1;
    qint64 userData = 0;
    qint32 expandState = 0;  // 2: expanded
};

// The placeholder that gives a folder node its expand box until its sub-folders are listed.
inline const QString PlaceholderText = QStringLiteral("+");

// What the roots' user data stand for: a volume node's folder, a system folder's path, a
// favourite's path by id.
struct RootTables {
    std::vector<TreeVolume> volumes;
    QStringList systemFolderPaths;
    std::map<qint64, QString> favouritePaths;
    QString desktop;
    QString documents;
};

// The root nodes: 桌面, 我的文档, 我的电脑 (expanded) with the volumes, 系统夹 with its nine folders,
// 收藏夹 with the favourites of the tree's section (the default one stored when there is none);
// each folder node followed by a placeholder when it has a visible sub-folder.
std::vector<RootNode> buildRootNodes(rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName,
                                     qint64 now, RootTables& tables);

// Where locating a path starts: the desktop or documents folder when the path begins with it
// (exactly, letter case included), else the volume that holds it; the rest is the relative part.
struct LocateBase {
    enum Kind { None, Desktop, Documents, Volume } kind = None;
    int volume = -1;
    QString relative;  // without leading "/"; empty for the base folder itself
};
LocateBase locateBase(const QString& path, const RootTables& tables);

// A name a folder may be renamed to: not empty, not "." or "..", without "/" or NUL.
bool isUsableFolderName(const QString& name);
// Folders never moved to the trash from the tree: those guarded from removal ("/", a folder directly
// below it, the home folder, and what the guard cannot examine), and the program's folder or any
// folder that holds it. reason, when given, receives the guard's reason for a folder it could not
// examine (else it is left as it was).
bool isProtectedFolder(const QString& path, QString* reason = nullptr);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
