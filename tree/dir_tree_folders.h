#pragma once
// What the directory tree's roots stand for on this system: the desktop and documents folders,
// the mounted volumes under "我的电脑", the nine folders under "系统夹" and the favourites kept in
// the configuration. Folder paths end with "/" ("/" stays "/"); a folder that is missing gives an
// empty path.
#include <QString>

#include <functional>
#include <vector>

namespace rg_Velmora_MingLingJi {
class rg_VelmoraPeiZhiLei;
}

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

// Node icons that stand for these folders.
enum TreeIcon : int {
    IconFavouritesRoot = 2,
    IconListedFolder = 3,  // a system folder, or a favourite under "收藏夹"
    IconFolderSelected = 4,
    IconFolder = 5,
    IconComputer = 6,
    IconDocuments = 7,
    IconSystemFolders = 8,
    IconRootVolume = 9,
    IconVolume = 10,
    IconDesktop = 11,
};

QString desktopFolder();
QString documentsFolder();

// A mounted volume the tree offers: its mount point (without trailing "/", except "/") and label.
struct TreeVolume {
    QString mountPoint;
    QString label;
};
// The ready volumes of real file systems: "/" first, the rest by mount point, each once.
std::vector<TreeVolume> treeVolumes();
using VolumeSource = std::function<std::vector<TreeVolume>()>;
// Replaces the mounted volumes the list is made from; an empty source restores the system's.
VolumeSource setVolumeSourceForTesting(VolumeSource source);

// The node text of a volume: label + " (" + mount point + ")".
QString volumeNodeText(const TreeVolume& volume);
// Icon 9 for "/", 10 for every other volume.
int volumeIcon(const TreeVolume& volume);
// The volume's folder path with its trailing "/".
QString volumeFolder(const TreeVolume& volume);
// The volume whose mount point is the longest whole-component prefix of the path ("/a/vx/b" is
// not on "/a/v"); -1 when none is.
int volumeOfPath(const std::vector<TreeVolume>& volumes, const QString& path);

// The folders under "系统夹", in their order; the node's user data is the index.
struct SystemFolder {
    QString text;
    QString path;
};
std::vector<SystemFolder> systemFolders();

// Favourites: two keys per favourite in the section tree name + "_收藏夹": id + "名称" and id + "路径".
struct Favourite {
    qint64 id = 0;
    QString name;
    QString path;
};
QString favouritesSection(const QString& treeName);
// The favourites in the order of their name keys. Without any, the default favourite
// "本软件所在目录" (the program's folder) is stored first under the id now. Leaves the favourites
// section as the store's current section.
std::vector<Favourite> readFavourites(rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName,
                                      qint64 now);
// The id of a favourite added at time now: now, or the largest id in use + 1 when now is taken
// (two favourites added within one second would share their keys).
qint64 newFavouriteId(const rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName, qint64 now);
// Stores a new favourite under a fresh id taken at the current time and returns it; 0 when the
// keys could not be stored.
qint64 addFavourite(rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName, const QString& name,
                    const QString& path);
// Gives the favourite its new name; the path stays. False when it could not be stored.
bool renameFavourite(rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName, qint64 id,
                     const QString& name);
// Removes both keys of the favourite.
void removeFavourite(rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName, qint64 id);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
