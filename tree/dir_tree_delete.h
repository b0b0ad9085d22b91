#pragma once
// The directory tree's "删除" on a folder node and on a favourite: the question, the trash, and what
// the user is told. "/", the home folder and the program's folder (or one holding it) are never
// moved to the trash.
#include "platform/files.h"

#include <QString>

class QObject;

namespace rg_Velmora_MingLingJi {
class rg_VelmoraPeiZhiLei;
}

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

// Asks "确定要删除到回收站吗？" + path; on OK moves the folder a node names to the trash, taken in the
// folder it was listed in. True when the folder is gone, so its node goes too; a failure (its folder
// swapped since the listing among them) keeps both and shows "删除到回收站失败：" + path and why.
bool deleteFolderToTrash(QObject* owner, const plat::ListedEntry& folder);

// Asks "确定要删除收藏项吗？" + name + "\r\n" + path + the Ctrl hint. On OK, with Ctrl held, the
// favourite's folder goes to the trash as well (a failure is shown); then its keys are removed.
// True when the favourite was removed (the answer was OK).
bool deleteFavourite(QObject* owner, rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store, const QString& treeName,
                     qint64 id, const QString& name, const QString& path);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
