#include "util/ui/ask_text.h"

#include "engine/dir_listing.h"
#include "pickers/input_box.h"
#include "platform/clock.h"
#include "platform/dir_reader.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/ui/input_state.h"
#include "platform/walked_folder.h"
#include "util/path_commands.h"
#include "util/ui/title_hint.h"

#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace rg_Velmora_MingLingJi {

namespace {

enum Answer : qint32 { NotAsked = 0, OwnFiles = 1, WithSubfolders = 2, LeaveOut = 3 };

struct Expansion {
    qint32& answer;
    QString& result;
    NamePatterns patterns;
    QWidget* owner;
    bool namesOnly;
    std::set<std::pair<quint64, quint64>> visited;
    QSet<QString> dropped;
};

void appendFile(Expansion& x, const QString& path)
{
    if (!x.result.isEmpty())
        x.result += QStringLiteral("\r\n");
    x.result += x.namesOnly ? shownName(path, true) : path;
}

// Lists a dropped folder (the root, held) or a folder below it, opened beneath the root and only
// while it is the folder its listing named (relative: below the root; listed: that listing's inode).
void expandFolder(Expansion& x, const std::shared_ptr<const plat::WalkRoot>& root, const QByteArray& relative,
                  const QString& folder, std::optional<quint64> listed)
{
    plat::pumpIfDue();
    FolderScan scan;
    {
        plat::DirReader reader;
        if (!root || !(relative.isEmpty() ? reader.openRoot(*root) : reader.openBeneath(*root, relative, folder)))
            return;  // cannot be listed, or gone (a link now): adds nothing
        quint64 device = 0, inode = 0;
        const bool known = reader.identity(device, inode);
        if (listed && !(known && inode == *listed) && !plat::isListedFolder(reader.descriptor(), *listed))
            return;  // another folder than the one listed
        if (known && !x.visited.insert({device, inode}).second)
            return;  // reached again (dropped twice, or through a bind mount)
        if (reader.onPseudoFileSystem())
            return;
        scan.read(reader, &x.patterns, x.answer == WithSubfolders);
    }
    for (qsizetype i = 0; i < scan.fileCount(); ++i)
        appendFile(x, plat::joinPath(folder, scan.fileName(i)));
    if (x.answer != WithSubfolders)
        return;
    if (registeredMainWindow())
        rg_SetTitleHint(QStringLiteral("正在读取子目录：") + plat::displayPath(folder));
    // Only real sub-folders are listed, and each is opened beneath the dropped folder: links to
    // folders are never entered.
    for (qsizetype i = 0; i < scan.folderCount(); ++i) {
        const QByteArray name = plat::pathToBytes(scan.folderName(i));
        expandFolder(x, root, relative.isEmpty() ? name : relative + '/' + name,
                     plat::joinPath(folder, scan.folderName(i)), scan.folderInode(i));
    }
}

}  // namespace

QString droppedFoldersQuestion()
{
    return QStringLiteral(
        "你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n选【否】读取目录及子目录下文件"
        "\r\n选【取消】忽略目录");
}

qint32 rg_AskText(const QString& text, const QString& information, const QString& title, std::optional<QString>& result)
{
    return rg_ShowInputBox(text, text, information, title, result);
}

void rg_DroppedPathsToText(QString& result, const rg_WenJianLuJingShuZuLei& paths, const QString& wildcards,
                           QWidget* owner)
{
    result.reserve(result.size() + qsizetype(paths.count()) * 50);
    const bool namesOnly = plat::ui::isKeyHeld(plat::ui::VkControl);
    qint32 answer = NotAsked;
    rg_ExpandDroppedPaths(answer, paths, result, wildcards, owner, namesOnly);
    if (answer == WithSubfolders && registeredMainWindow())
        rg_SetTitleHint(QString());
}

void rg_ExpandDroppedPaths(qint32& answer, const rg_WenJianLuJingShuZuLei& paths, QString& result,
                           const QString& wildcards, QWidget* owner, bool namesOnly)
{
    plat::processPendingEvents();
    Expansion x{answer, result, NamePatterns(wildcards), owner, namesOnly, {}, {}};
    for (qint32 i = 0; i < paths.count(); ++i) {
        const QString path = paths.rg_GetPath(i);
        if (path.isEmpty() || x.dropped.contains(path))
            continue;
        x.dropped.insert(path);
        // A path whose type cannot be learnt counts as a folder (listing it then adds nothing).
        const plat::FileInfo info = plat::statPath(path, true);
        if (info.exists() && !info.isDir()) {
            appendFile(x, path);
            continue;
        }
        if (answer == NotAsked) {
            const int reply = plat::messageBox(owner, droppedFoldersQuestion(), QStringLiteral("信息:"),
                                               plat::MbYesNoCancel | plat::MbIconQuestion);
            answer = reply == plat::IdYes ? OwnFiles : reply == plat::IdNo ? WithSubfolders : LeaveOut;
        }
        if (answer == OwnFiles || answer == WithSubfolders)
            expandFolder(x, plat::WalkRoot::open(path), QByteArray(), path, std::nullopt);
    }
}

}  // namespace rg_Velmora_MingLingJi
