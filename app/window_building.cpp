/*
 * Applies a window's settings to check boxes, combo boxes and buttons that the caller owns, then
 * creates each under the given parent; an empty tooltip or font makes no setter call, so the
 * control keeps its own.
 */
#include "app/window_building.h"

#include "controls/button.h"
#include "controls/check_box.h"
#include "pickers/combo_box.h"

namespace rg_Quorin_app {

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;

void makeCheck(rg_VelmoraXuanZhongKuang1& box, QWidget* parent, int x, int y, int w, int h, int id,
               const QString& caption, const QString& tip, bool checked)
{
    // The id is used twice: as decimal text here, so 1001 gives "1001", and as a number in
    // createWindow.
    box.setObjectName(QString::number(id));
    box.rg_SetCaption(caption);
    if (!tip.isEmpty())
        box.rg_SetTipText(tip);
    box.rg_Checked = checked ? 1 : 0;
    box.createWindow(parent, x, y, w, h, id);
}

void makeCombo(rg_VelmoraZuGeKuang1& combo, QWidget* parent, int x, int y, int w, int h, int id, const ComboSetup& s)
{
    combo.setObjectName(QString::number(id));
    combo.rg_SetCaption(s.caption);
    // Written either way, while the flags below are only switched on: false leaves the combo's
    // earlier value.
    combo.rg_Style = s.editable ? 1 : 2;
    if (s.noDropButton)
        combo.rg_NoDropButton = 1;
    if (s.dateTyping)
        combo.rg_DateTimeMode = 1;
    if (!s.font.isEmpty())
        combo.rg_SetFontText(s.font);
    if (!s.tip.isEmpty())
        combo.rg_SetTipText(s.tip);
    if (s.multiLine)
        combo.rg_SetEditMultiLine();
    if (!s.items.isEmpty())
        combo.rg_SetItemsText(s.items);
    combo.createWindow(parent, x, y, w, h, id);
    // Index and text are applied after creation, text last; index 0 counts as a choice, -1 skips
    // the call.
    if (s.index >= 0)
        combo.rg_SetCurrentIndex(s.index);
    if (!s.text.isEmpty())
        combo.rg_SetText(s.text);
}

void makeButton(rg_VelmoraAnNiu1& button, QWidget* parent, int x, int y, int w, int h, int id, const QString& caption,
                qint32 theme, const QString& tip, const QString& font)
{
    button.setObjectName(QString::number(id));
    button.rg_SetCaption(caption);
    if (!font.isEmpty())
        button.rg_SetFontText(font);
    // Theme 0 is still passed on.
    if (theme >= 0)
        button.rg_SetThemeColor(theme);
    if (!tip.isEmpty())
        button.rg_SetTipText(tip);
    button.createWindow(parent, x, y, w, h, id);
}

}  // namespace rg_Quorin_app
