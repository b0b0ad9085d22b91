#include "tree/dir_tree_disk.h"

#include "engine/dir_listing.h"
#include "platform/clock.h"
#include "platform/dir_reader.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tree/dir_tree_roots.h"

#include <algorithm>

using rg_Velmora_MingLingJi::rg_AddTrailingBackslash;
using rg_Velmora_MingLingJi::rg_RemoveTrailingBackslash;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

namespace {

constexpr int PumpEvery = 5000;

bool isShownFolder(plat::DirReader& reader, const char* name, plat::FileType type)
{
    if (name[0] == '.')
        return false;
    return type == plat::FileType::Directory ||
           (type == plat::FileType::Symlink && reader.linkTarget(name) == plat::FileType::Directory);
}

}  // namespace

std::vector<ListedFolder> listTreeSubfolders(const QString& folder)
{
    std::vector<ListedFolder> listed;
    plat::DirReader reader;
    if (folder.isEmpty() || !reader.open(folder))
        return listed;
    const char* name;
    qsizetype length;
    plat::FileType type;
    int seen = 0;
    while (reader.next(name, length, type)) {
        if (++seen % PumpEvery == 0)
            plat::pumpIfDue();
        if (isShownFolder(reader, name, type))
            listed.push_back({plat::pathFromBytes(name, length), false});
    }
    std::sort(listed.begin(), listed.end(), [](const ListedFolder& a, const ListedFolder& b) {
        return rg_Velmora_MingLingJi::compareNames(a.name, b.name) < 0;
    });
    const QString base = rg_AddTrailingBackslash(folder);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        listed[i].hasSubfolders = hasTreeSubfolder(base + listed[i].name);
        if ((i + 1) % PumpEvery == 0)
            plat::pumpIfDue();
    }
    return listed;
}

bool hasTreeSubfolder(const QString& folder)
{
    plat::DirReader reader;
    if (folder.isEmpty() || !reader.open(folder))
        return false;
    const char* name;
    qsizetype length;
    plat::FileType type;
    while (reader.next(name, length, type)) {
        if (isShownFolder(reader, name, type))
            return true;
    }
    return false;
}

QString freeNewFolderPath(const QString& base)
{
    const QString folder = rg_AddTrailingBackslash(base);
    for (qint64 n = 1;; ++n) {
        const QString candidate = folder + QStringLiteral("新文件夹") + QString::number(n);
        if (!plat::pathExists(candidate))
            return candidate;
    }
}

QString createNewFolder(QObject* owner, const QString& base)
{
    if (base.isEmpty() || !plat::statPath(base).isDir())
        return {};
    const QString path = freeNewFolderPath(base);
    if (!plat::makeFolderChain(path)) {
        plat::messageBox(owner, QStringLiteral("创建文件夹失败：") + plat::displayPath(path), QStringLiteral("信息:"),
                         plat::MbOk | plat::MbIconInformation);
        return {};
    }
    return path;
}

bool renameFolderOnDisk(const QString& folderPath, const QString& newName)
{
    const QString from = rg_RemoveTrailingBackslash(folderPath);
    const qsizetype slash = from.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || from == QLatin1String("/") || !isUsableFolderName(newName))
        return false;
    if (QStringView(from).mid(slash + 1) == newName)
        return false;
    const QString to = plat::joinPath(from.left(slash + 1), newName);
    // The old name goes as with a delete: the guard judges the folder the rename acts on.
    return plat::renameGuardedNoReplace(from, to);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
