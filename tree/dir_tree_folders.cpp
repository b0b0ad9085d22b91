/*
 * Turns the machine's standard folders, mounted volumes and fixed system paths into entries for a
 * directory tree, and keeps the tree's favourites in the configuration store. Folder lookups pass
 * through one existence check, so a caller gets either a path ending in "/" or an empty string.
 * Volumes come from a replaceable source, are normalised, deduplicated and sorted, and
 * volumeOfPath then matches paths against that list. A favourite is a pair of keys sharing a
 * numeric id in one section per tree; code that uses rg_GetText or rg_SetText makes that section
 * current first, while searches and deletions name the section themselves.
 */
#include "tree/dir_tree_folders.h"

#include "config/config_store.h"
#include "engine/dir_listing.h"
#include "platform/files.h"
#include "platform/mounts.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/wall_clock.h"
#include "util/shell_commands.h"

#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>

#include <algorithm>
#include <limits>

using rg_Velmora_MingLingJi::rg_AddTrailingBackslash;
using rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

namespace {

// The folder with its trailing "/", or empty when it is not there.
QString existingFolder(const QString& path)
{
    if (path.isEmpty() || !plat::statPath(path).isDir())
        return {};
    return rg_AddTrailingBackslash(path);
}

QString standardFolder(QStandardPaths::StandardLocation location)
{
    return existingFolder(QStandardPaths::writableLocation(location));
}

QString standardSubfolder(QStandardPaths::StandardLocation location, const QString& name)
{
    const QString base = QStandardPaths::writableLocation(location);
    // The base is tested before joining, so a location Qt cannot determine gives an empty result
    // instead of a path built on nothing.
    return base.isEmpty() ? QString() : existingFolder(plat::joinPath(base, name));
}

// Returned by reference so that setVolumeSourceForTesting can replace the function in place. An
// empty function means that treeVolumes asks the system.
VolumeSource& volumeSource()
{
    static VolumeSource source;
    return source;
}

std::vector<TreeVolume> systemVolumes()
{
    std::vector<TreeVolume> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const bool root = volume.rootPath() == QLatin1String("/");
        // "/" is always offered, whatever file system holds it; the rest are drives as the drive list has them.
        if (!root && plat::fileSystemKind(volume.fileSystemType().constData()) != plat::FileSystemKind::Data)
            continue;
        volumes.push_back({volume.rootPath(), volume.name()});
    }
    return volumes;
}

QString withoutTrailingSlash(QString path)
{
    // The size test keeps the root itself: "/media/a//" becomes "/media/a", but "//" stops at "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

QString desktopFolder() { return standardFolder(QStandardPaths::DesktopLocation); }
QString documentsFolder() { return standardFolder(QStandardPaths::DocumentsLocation); }

std::vector<TreeVolume> treeVolumes()
{
    std::vector<TreeVolume> found = volumeSource() ? volumeSource()() : systemVolumes();
    std::vector<TreeVolume> volumes;
    // The root entry exists before the source is read, so the list holds "/" even when the source
    // reports nothing; its label is then empty.
    TreeVolume root{QStringLiteral("/"), QString()};
    for (TreeVolume& v : found) {
        v.mountPoint = withoutTrailingSlash(v.mountPoint);
        // A repeated "/" only overwrites the label, so the last one counts. For other mount points
        // the first entry is kept, and those without a leading "/" are dropped.
        if (v.mountPoint == QLatin1String("/"))
            root.label = v.label;
        else if (v.mountPoint.startsWith(QLatin1Char('/')) &&
                 std::none_of(volumes.begin(), volumes.end(),
                              [&](const TreeVolume& seen) { return seen.mountPoint == v.mountPoint; }))
            volumes.push_back(v);
    }
    // Sorting happens before the root goes in, which fixes "/" at index 0. The order matters
    // beyond display, because buildRootNodes stores these indexes as user data.
    std::sort(volumes.begin(), volumes.end(),
              [](const TreeVolume& a, const TreeVolume& b) { return a.mountPoint < b.mountPoint; });
    volumes.insert(volumes.begin(), root);
    return volumes;
}

VolumeSource setVolumeSourceForTesting(VolumeSource source)
{
    // The old source is moved out before it is overwritten and handed back, so that the caller can
    // restore it afterwards.
    VolumeSource old = std::move(volumeSource());
    volumeSource() = std::move(source);
    return old;
}

QString volumeNodeText(const TreeVolume& volume)
{
    return volume.label + QStringLiteral(" (") + volume.mountPoint + QLatin1Char(')');
}

int volumeIcon(const TreeVolume& volume)
{
    return volume.mountPoint == QLatin1String("/") ? IconRootVolume : IconVolume;
}

QString volumeFolder(const TreeVolume& volume) { return rg_AddTrailingBackslash(volume.mountPoint); }

// Scans all mount points and keeps the longest that holds the path. With "/", "/a" and "/a/b", the
// path "/a/b/c" gives index 2, while "/a/bc" gives index 1 because "/a/b" is followed by "c". A
// relative path matches none of them.
int volumeOfPath(const std::vector<TreeVolume>& volumes, const QString& path)
{
    int best = -1;
    qsizetype bestLength = -1;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const QString& mount = volumes[i].mountPoint;
        // "/" needs its own case: it already ends in the separator, so looking for another "/"
        // after it would reject "/a". Elsewhere the size comparison must come first, as it keeps
        // the index within the path.
        const bool holds = mount == QLatin1String("/")
                               ? path.startsWith(QLatin1Char('/'))
                               : path.startsWith(mount) && (path.size() == mount.size() || path[mount.size()] == u'/');
        if (holds && mount.size() > bestLength) {
            best = int(i);
            bestLength = mount.size();
        }
    }
    return best;
}

std::vector<SystemFolder> systemFolders()
{
    QString fonts = standardSubfolder(QStandardPaths::GenericDataLocation, QStringLiteral("fonts"));
    // The user's own fonts folder is preferred; the shared one is used only when that is missing.
    if (fonts.isEmpty())
        fonts = existingFolder(QStringLiteral("/usr/share/fonts"));
    return {
        {QStringLiteral("我的收藏夹"), QString()},  // no such folder here
        {QStringLiteral("系统字体"), fonts},
        {QStringLiteral("开始菜单组"),
         standardSubfolder(QStandardPaths::GenericDataLocation, QStringLiteral("applications"))},
        {QStringLiteral("程序菜单组"), existingFolder(QStringLiteral("/usr/share/applications"))},
        {QStringLiteral("启动菜单组"),
         standardSubfolder(QStandardPaths::GenericConfigLocation, QStringLiteral("autostart"))},
        {QStringLiteral("程序数据目录"), standardFolder(QStandardPaths::GenericConfigLocation)},
        {QStringLiteral("系统根目录"), existingFolder(QStringLiteral("/"))},
        {QStringLiteral("系统程序目录"), existingFolder(QStringLiteral("/usr"))},
        {QStringLiteral("临时文件目录"), existingFolder(QDir::tempPath())},
    };
}

QString favouritesSection(const QString& treeName) { return treeName + QStringLiteral("_收藏夹"); }

namespace {

// These suffixes are part of the stored format. Changing either one would leave existing
// favourites unfound.
const QString NameKey = QStringLiteral("名称");
const QString PathKey = QStringLiteral("路径");

// The leading decimal digits of the key; 0 when there are none.
qint64 idOfKey(const QString& key)
{
    qint64 id = 0;
    for (QChar c : key) {
        // The limit is checked before multiplying, so id * 10 + 9 still fits in 64 bits. An
        // overlong run of digits is cut off there and the value read so far is returned.
        if (c < u'0' || c > u'9' || id > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        id = id * 10 + (c.unicode() - u'0');
    }
    return id;
}

QStringList nameKeys(const rg_VelmoraPeiZhiLei& store, const QString& section)
{
    QStringList keys;
    store.findEntries(keys, NameKey, QString(), section, QString(), QString());
    return keys;
}

}  // namespace

std::vector<Favourite> readFavourites(rg_VelmoraPeiZhiLei& store, const QString& treeName, qint64 now)
{
    const QString section = favouritesSection(treeName);
    // The section has to be current before the rg_SetText and rg_GetText calls below, which take
    // only a key.
    store.setCurrentSection(section);
    QStringList keys = nameKeys(store, section);
    if (keys.isEmpty()) {
        const QString id = QString::number(now);
        store.rg_SetText(id + NameKey, QStringLiteral("本软件所在目录"));
        store.rg_SetText(id + PathKey, rg_AddTrailingBackslash(plat::programFolder()));
        // The key list is filled by hand, so the loop below reads the new default favourite back
        // like any stored one.
        keys = QStringList{id + NameKey};
    }
    std::vector<Favourite> favourites;
    for (const QString& key : keys) {
        Favourite f;
        // For "17名称" the part before the suffix is "17", giving id 17. Were the suffix absent,
        // left(-1) would return the whole key and idOfKey would still stop at the first non-digit.
        f.id = idOfKey(key.left(key.indexOf(NameKey)));
        f.name = store.rg_GetText(key);
        // The path key is rebuilt from the parsed number, which matches because the writers here
        // form both keys with QString::number.
        f.path = store.rg_GetText(QString::number(f.id) + PathKey);
        favourites.push_back(f);
    }
    return favourites;
}

qint64 newFavouriteId(const rg_VelmoraPeiZhiLei& store, const QString& treeName, qint64 now)
{
    qint64 largest = 0;
    bool taken = false;
    for (const QString& key : nameKeys(store, favouritesSection(treeName))) {
        const qint64 id = idOfKey(key.left(key.indexOf(NameKey)));
        largest = std::max(largest, id);
        taken = taken || id == now;
    }
    // With ids 100 and 105 stored, now = 103 is free and returned as it is, while now = 100 is
    // taken and gives 106. Going past the largest id cannot hit another one in use.
    return taken ? largest + 1 : now;
}

qint64 addFavourite(rg_VelmoraPeiZhiLei& store, const QString& treeName, const QString& name, const QString& path)
{
    const qint64 id = newFavouriteId(store, treeName, plat::unixSeconds());
    store.setCurrentSection(favouritesSection(treeName));
    const QString key = QString::number(id);
    // The path is not attempted when storing the name fails. The 0 returned then is the failure
    // value, not an id.
    if (!store.rg_SetText(key + NameKey, name) || !store.rg_SetText(key + PathKey, path))
        return 0;
    return id;
}

bool renameFavourite(rg_VelmoraPeiZhiLei& store, const QString& treeName, qint64 id, const QString& name)
{
    store.setCurrentSection(favouritesSection(treeName));
    // Only the name key is rewritten; the id stays, so the path key that shares it still belongs
    // to this favourite.
    return store.rg_SetText(QString::number(id) + NameKey, name);
}

void removeFavourite(rg_VelmoraPeiZhiLei& store, const QString& treeName, qint64 id)
{
    const QString section = favouritesSection(treeName);
    store.deleteEntry(section, QString::number(id) + NameKey);
    store.deleteEntry(section, QString::number(id) + PathKey);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
