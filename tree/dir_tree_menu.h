#pragma once
// The directory tree's right-click menu: one top-level item whose menu is shown, holding the
// folder commands. The tree handles the keys the captions name itself.
#include "platform/ui/text_menu.h"

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

class rg_VelmoraMuLuShuKuangCaiChanLei : public plat::ui::TextMenu {
public:
    // Command ids of the items.
    enum : int {
        TopMenu = 60000,
        Load = 60002,
        Open = 60003,
        Rename = 60005,
        Delete = 60006,
        CopyName = 60008,
        CopyPath = 60009,
        CheckChildren = 60011,
        RefreshChildren = 60012,
        AddFavourite = 60013,
        NewFolder = 60014,
        RebuildTree = 60016,
        GoToClipboardPath = 60017,
    };

    static QString rg_GetMenuText();
    QString menuDefinition() const override { return rg_GetMenuText(); }

    // Greys the items that do not apply to a node with this icon (-1: no current node); a favourite
    // is an icon-3 node under "收藏夹". Volume labels are not renamed here, so volumes grey "重命名".
    void applyNodeStates(qint32 icon, bool favourite);
    // The command a key runs on the current node (virtual-key code, modifier word); 0 for none.
    static qint32 commandForKey(qint32 key, qint32 modifiers);
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
