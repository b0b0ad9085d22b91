/*
 * Reads and changes folders on disk for the tree: it lists sub-folders, makes numbered new folders
 * and renames existing ones. A listing reads the folder once, sorts what it kept, then opens each
 * kept sub-folder to see whether it has something to expand. The identity that a listing reports
 * is what a listed entry later carries into making or renaming, so those act in the folder that
 * was read. Failures to make a folder are shown here in a box, while a refused rename only hands
 * its reason back.
 */
#include "tree/dir_tree_disk.h"

#include "engine/dir_listing.h"
#include "platform/clock.h"
#include "platform/dir_reader.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "tree/dir_tree_roots.h"

#include <algorithm>

using rg_Velmora_MingLingJi::rg_AddTrailingBackslash;
using rg_Velmora_MingLingJi::rg_RemoveTrailingBackslash;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

namespace {

constexpr int PumpEvery = 5000;

bool isShownFolder(plat::DirReader& reader, const char* name, plat::FileType type)
{
    // The name is tested first and a link's target last, so only visible symlinks cost the extra
    // lookup.
    if (name[0] == '.')
        return false;
    return type == plat::FileType::Directory ||
           (type == plat::FileType::Symlink && reader.linkTarget(name) == plat::FileType::Directory);
}

}  // namespace

std::vector<ListedFolder> listTreeSubfolders(const QString& folder, std::optional<plat::FolderIdentity>* listedIn)
{
    std::vector<ListedFolder> listed;
    plat::DirReader reader;
    // Cleared before the open, so a folder that cannot be read leaves no identity from an earlier
    // call.
    if (listedIn)
        listedIn->reset();
    if (folder.isEmpty() || !reader.open(folder))
        return listed;
    if (plat::FolderIdentity read; listedIn && reader.identity(read.device, read.inode))
        *listedIn = read;
    const char* name;
    qsizetype length;
    plat::FileType type;
    int seen = 0;
    while (reader.next(name, length, type)) {
        // Counts every entry, not just the kept ones: a folder of 12000 plain files still reaches
        // the pump at 5000 and 10000.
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
        // With i + 1 the first pump comes after the 5000th probe; a plain i would already pump at
        // 0.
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

namespace {

QString newFolderName(qint64 n) { return QStringLiteral("新文件夹") + QString::number(n); }

QString newFolderMade(QObject* owner, bool made, const QString& path, const QString& refusal)
{
    if (made)
        return path;
    // An empty refusal means the system call failed, so its error text is read at once, before the
    // message box can disturb it.
    const QString why = refusal.isEmpty() ? plat::lastErrorText() : refusal;
    plat::messageBox(owner, QStringLiteral("创建文件夹失败：") + plat::trashFailureLine(path, why),
                     QStringLiteral("信息:"), plat::MbOk | plat::MbIconInformation);
    return {};
}

}  // namespace

QString createNewFolder(QObject* owner, const plat::ListedEntry& folder, plat::FolderIdentity& madeIn)
{
    if (folder.path.isEmpty())
        return {};
    QString path, refusal;
    const bool made = plat::makeNumberedFolder(folder, newFolderName, path, madeIn, &refusal);
    return newFolderMade(owner, made, path, refusal);
}

QString createNewFolder(QObject* owner, const plat::UserPath& root, plat::FolderIdentity& madeIn)
{
    // A root that is empty or no longer a folder ends here without a message.
    if (root.text().isEmpty() || !plat::statPath(root.text()).isDir())
        return {};
    QString path;
    const bool made = plat::makeNumberedFolder(root, newFolderName, path, madeIn);
    return newFolderMade(owner, made, path, QString());
}

bool renameFolderOnDisk(const plat::ListedEntry& folder, const QString& newName, QString* why)
{
    const auto refused = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString from = rg_RemoveTrailingBackslash(folder.path);
    const qsizetype slash = from.lastIndexOf(QLatin1Char('/'));
    // For "/a/b/" from is "/a/b", slash is 2 and the old name is "b". This test precedes the
    // validity check, so an unchanged name gives an empty reason even if it would not pass as a
    // new one.
    if (slash >= 0 && QStringView(from).mid(slash + 1) == newName)
        return refused(QString());
    if (slash < 0 || from == QLatin1String("/") || !isUsableFolderName(newName))
        return refused(QStringLiteral("不是有效的文件名"));
    const QString to = plat::joinPath(from.left(slash + 1), newName);
    // The old name goes as with a delete: the guard judges the folder the rename acts on, in the
    // folder it was listed in. The new name is the one the user typed.
    QString refusal;
    if (plat::renameGuardedNoReplace(plat::ListedEntry{from, folder.folder}, plat::UserPath(to), nullptr, &refusal))
        return true;
    return refused(refusal.isEmpty() ? plat::lastErrorText() : refusal);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
