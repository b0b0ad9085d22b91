/*
 * Builds the definition text of the tree's context menu from one constant table, and decides which
 * commands suit a node and which a key runs. The ids in the table must agree with the class's
 * enum, since items are greyed by id. The keys in the table are only written into the menu text;
 * commandForKey maps keys separately, so a changed shortcut has to be altered in both places.
 */
#include "tree/dir_tree_menu.h"

#include "platform/ui/input_state.h"

#include <QStringList>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

namespace {

struct MenuRow {
    int level;
    const char16_t* caption;  // also the item's name; empty for a separator
    int id;
    const char* key;
    int ctrl;
    int shift;
};

constexpr MenuRow Rows[] = {
    {0, u"顶级菜单", 60000, "", 0, 0},       {1, u"读入", 60002, "F5", 0, 0},
    {1, u"打开", 60003, "F3", 0, 0},         {1, u"", 0, "", 0, 0},
    {1, u"重命名", 60005, "F2", 0, 0},       {1, u"删除", 60006, "Del", 0, 0},
    {1, u"新建", 60014, "", 0, 0},           {1, u"", 0, "", 0, 0},
    {1, u"复制名称", 60008, "C", 1, 1},      {1, u"复制路径", 60009, "C", 1, 0},
    {1, u"跳转剪贴板路径", 60017, "", 0, 0}, {1, u"", 0, "", 0, 0},
    {1, u"批量选中", 60011, "", 0, 0},       {1, u"刷新子目录", 60012, "", 0, 0},
    {1, u"加入收藏夹", 60013, "F7", 0, 0},   {1, u"", 0, "", 0, 0},
    {1, u"重建目录树", 60016, "", 0, 0},
};

}  // namespace

QString rg_VelmoraMuLuShuKuangCaiChanLei::rg_GetMenuText()
{
    // Version 1: eleven lines per item, all enabled and unchecked, tips empty.
    static const QString text = [] {
        // The text is built on the first call and then shared. Its first line is the version; 17
        // rows of eleven lines follow, 188 lines in all, and the order of the fields must not
        // change.
        QStringList lines{QStringLiteral("1")};
        for (const MenuRow& row : Rows) {
            const QString caption = QString::fromUtf16(row.caption);
            const bool separator = caption.isEmpty();
            lines << QString::number(row.level) << caption << caption << QString::number(row.id) << QString()
                  << QString::fromLatin1(row.key) << QString::number(row.ctrl) << QString::number(row.shift)
                  << QString::number(separator ? 1 : 0) << QStringLiteral("0") << QStringLiteral("0");
        }
        return lines.join(QLatin1Char('\n'));
    }();
    return text;
}

void rg_VelmoraMuLuShuKuangCaiChanLei::applyNodeStates(qint32 icon, bool favourite)
{
    // These are the favourites, computer and system-folder roots, which group other nodes and have
    // no folder of their own to open or copy.
    const bool virtualRoot = icon == 2 || icon == 6 || icon == 8;
    const bool folder = icon == 4 || icon == 5;
    for (int id : {Open, NewFolder, CopyPath, RefreshChildren})
        setItemDisabled(id, virtualRoot);
    // A favourite with icon 3 can be deleted and renamed but not added again, while a folder with
    // icon 4 or 5 allows all three.
    setItemDisabled(Delete, !(folder || favourite));
    setItemDisabled(Rename, !(folder || favourite));
    setItemDisabled(AddFavourite, !folder);
}

qint32 rg_VelmoraMuLuShuKuangCaiChanLei::commandForKey(qint32 key, qint32 modifiers)
{
    using namespace plat::ui;
    switch (key) {
    case VkDelete:
        return Delete;
    case 'C':
        // Ctrl+Shift is tested first because the plain Ctrl test below would match it too.
        if ((modifiers & (ModCtrl | ModShift)) == (ModCtrl | ModShift))
            return CopyName;
        return (modifiers & ModCtrl) ? CopyPath : 0;
    // Function keys have consecutive virtual-key codes, so VkF1 + 2 is F3.
    case VkF1 + 2:
        return Open;
    case VkF1 + 4:
        return Load;
    case VkF1 + 6:
        return AddFavourite;
    default:
        return 0;
    }
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
