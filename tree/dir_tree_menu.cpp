#include "tree/dir_tree_menu.h"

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

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
