/*
 * Assembles a directory tree's starting nodes in display order, finds the node from which a path
 * is located, and judges folder names and folders that must not be removed. buildRootNodes fills
 * the RootTables along with the nodes, so a node's user data serves as an index or id into them.
 * locateBase reads the same tables and therefore needs those of the latest build.
 */
#include "tree/dir_tree_roots.h"

#include "config/config_store.h"
#include "engine/dir_listing.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/removal_guard.h"
#include "tree/dir_tree_disk.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

using rg_Velmora_MingLingJi::rg_AddTrailingBackslash;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

namespace {

void addFolderNode(std::vector<RootNode>& nodes, RootNode node, const QString& path)
{
    const qint32 level = node.level;
    // The level is copied above because the node is moved from here. The placeholder must follow
    // its parent directly, one level deeper, since the list expresses nesting only by order and
    // level.
    nodes.push_back(std::move(node));
    if (hasTreeSubfolder(path))
        nodes.push_back({level + 1, PlaceholderText, -1, 0, 0});
}

bool startsWithFolder(const QString& path, const QString& folder)
{
    // Folders end with "/", so a prefix is always whole components.
    return !folder.isEmpty() && path.startsWith(folder);
}

}  // namespace

std::vector<RootNode> buildRootNodes(rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName,
                                     qint64 now, RootTables& tables)
{
    std::vector<RootNode> nodes;
    // Starting from empty tables matters on a rebuild: system folder paths are appended, and old
    // ones would shift the indexes.
    tables = RootTables();
    tables.desktop = desktopFolder();
    tables.documents = documentsFolder();
    addFolderNode(nodes, {0, QStringLiteral("桌面"), IconDesktop, 0, 0}, tables.desktop);
    addFolderNode(nodes, {0, QStringLiteral("我的文档"), IconDocuments, 0, 0}, tables.documents);

    nodes.push_back({0, QStringLiteral("我的电脑"), IconComputer, 0, 2});
    tables.volumes = treeVolumes();
    for (std::size_t i = 0; i < tables.volumes.size(); ++i) {
        const TreeVolume& v = tables.volumes[i];
        addFolderNode(nodes, {1, volumeNodeText(v), volumeIcon(v), qint64(i), 0}, volumeFolder(v));
    }

    nodes.push_back({0, QStringLiteral("系统夹"), IconSystemFolders, 0, 0});
    const std::vector<SystemFolder> folders = systemFolders();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Missing folders are recorded too, as empty paths, so that the position in the list stays
        // equal to the node's user data.
        tables.systemFolderPaths << folders[i].path;
        addFolderNode(nodes, {1, folders[i].text, IconListedFolder, qint64(i), 0}, folders[i].path);
    }

    nodes.push_back({0, QStringLiteral("收藏夹"), IconFavouritesRoot, 0, 0});
    for (const Favourite& f : readFavourites(store, treeName, now)) {
        // Favourites are looked up by stored id, not by position, so their user data is the id
        // itself.
        tables.favouritePaths[f.id] = f.path;
        addFolderNode(nodes, {1, f.name, IconListedFolder, f.id, 0}, f.path);
    }
    return nodes;
}

LocateBase locateBase(const QString& path, const RootTables& tables)
{
    LocateBase base;
    if (!path.startsWith(QLatin1Char('/')))
        return base;
    // With the slash added, the desktop folder itself matches its table entry and leaves an empty
    // relative part. For the desktop "/home/u/Desktop/", the path "/home/u/Desktop/a" leaves "a/",
    // which is trimmed to "a".
    const QString folder = rg_AddTrailingBackslash(path);
    QString rest;
    // Desktop and documents are tried before the volumes, because a volume holding them would
    // match as well.
    if (startsWithFolder(folder, tables.desktop)) {
        base.kind = LocateBase::Desktop;
        rest = folder.mid(tables.desktop.size());
    } else if (startsWithFolder(folder, tables.documents)) {
        base.kind = LocateBase::Documents;
        rest = folder.mid(tables.documents.size());
    } else {
        base.volume = volumeOfPath(tables.volumes, folder);
        if (base.volume < 0)
            return base;
        base.kind = LocateBase::Volume;
        rest = folder.mid(volumeFolder(tables.volumes[std::size_t(base.volume)]).size());
    }
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    base.relative = rest;
    return base;
}

bool isUsableFolderName(const QString& name)
{
    // A "/" would make the name reach into another folder, and a NUL would end it early in system
    // calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

namespace {

// The folder with links and "." or ".." resolved, with its trailing "/"; as given when it cannot be.
QString resolvedFolder(const QString& path)
{
    char buffer[PATH_MAX];
    const QByteArray bytes = plat::pathToBytes(path);
    // realpath fails for a path that does not exist, and the text as given is then used. The
    // buffer must hold PATH_MAX bytes, as realpath writes up to that many.
    if (!bytes.isEmpty() && ::realpath(bytes.constData(), buffer))
        return rg_AddTrailingBackslash(plat::pathFromBytes(buffer, qsizetype(std::strlen(buffer))));
    return rg_AddTrailingBackslash(path);
}

bool isProtectedAs(const QString& folder, const QString& home, const QString& program)
{
    // All three end in "/", so the prefix test works on whole components: for the program folder
    // "/opt/app/", "/opt/" is protected and "/op/" is not. Home is compared for equality only, so
    // folders inside it pass.
    return folder == QLatin1String("/") || folder == home || program.startsWith(folder);
}

}  // namespace

bool isProtectedFolder(const QString& path, QString* reason)
{
    const plat::RemovalGuardVerdict verdict = plat::checkRemovalGuard(path);
    if (verdict.guarded) {
        if (reason && verdict.error != EPERM)
            *reason = verdict.reason;
        return true;
    }
    const QString home = QDir::homePath();
    const QString program = plat::programFolder();
    // Both spellings are compared: resolving catches a link that leads to the home or program
    // folder, and the plain text still counts when a path cannot be resolved.
    return isProtectedAs(rg_AddTrailingBackslash(path), rg_AddTrailingBackslash(home),
                         rg_AddTrailingBackslash(program)) ||
           isProtectedAs(resolvedFolder(path), resolvedFolder(home), resolvedFolder(program));
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
