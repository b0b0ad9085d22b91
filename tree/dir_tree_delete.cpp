#include "tree/dir_tree_delete.h"

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/ui/input_state.h"
#include "tree/dir_tree_folders.h"
#include "tree/dir_tree_roots.h"

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

namespace {

const QString Caption = QStringLiteral("信息:");

// Moves the folder (a listed entry, or a path the user confirmed) to the trash, or tells why not.
// True when it is gone.
template <typename Folder> bool trashFolder(QObject* owner, const QString& path, const Folder& folder)
{
    QString reason;
    if (isProtectedFolder(path, &reason)) {
        plat::messageBox(owner, QStringLiteral("不能将此文件夹删除到回收站：") + plat::trashFailureLine(path, reason),
                         Caption, plat::MbOk | plat::MbIconWarning);
        return false;
    }
    QString error;
    if (!plat::moveToTrash(folder, &error)) {
        plat::messageBox(owner, QStringLiteral("删除到回收站失败：") + plat::trashFailureLine(path, error), Caption,
                         plat::MbOk | plat::MbIconWarning);
        return false;
    }
    return true;
}

}  // namespace

bool deleteFolderToTrash(QObject* owner, const plat::ListedEntry& folder)
{
    const QString& path = folder.path;
    const int answer = plat::messageBox(owner, QStringLiteral("确定要删除到回收站吗？") + plat::displayPath(path),
                                        Caption, plat::MbIconWarning | plat::MbOkCancel);
    return answer == plat::IdOk && trashFolder(owner, path, folder);
}

bool deleteFavourite(QObject* owner, rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName,
                     qint64 id, const QString& name, const QString& path)
{
    const QString question = QStringLiteral("确定要删除收藏项吗？") + name + QStringLiteral("\r\n") +
                             plat::displayPath(path) +
                             QStringLiteral("\r\n(如果需要连同收藏指向的文件夹一起删除，请按下Ctrl键再点击确定按钮)");
    if (plat::messageBox(owner, question, Caption, plat::MbIconWarning | plat::MbOkCancel) != plat::IdOk)
        return false;
    // The path the user was just shown and confirmed; the favourite goes whatever became of its folder.
    if (plat::ui::isKeyHeld(plat::ui::VkControl))
        trashFolder(owner, path, plat::UserPath(path));
    removeFavourite(store, treeName, id);
    return true;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
