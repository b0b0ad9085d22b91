#pragma once
// Building the controls of the program's windows: each helper gives the control its id as object
// name, sets what the window asks for and creates it at its design rectangle. The main window and
// the tool windows build their check boxes, combo boxes and buttons through these. GUI thread only.
#include <QString>
#include <QtGlobal>

class QWidget;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {
class rg_VelmoraAnNiu1;
class rg_VelmoraXuanZhongKuang1;
class rg_VelmoraZuGeKuang1;
}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian

namespace rg_Quorin_app {

// A check box with its caption, tooltip (none when empty) and first state.
void makeCheck(rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraXuanZhongKuang1& box, QWidget* parent, int x, int y,
               int w, int h, int id, const QString& caption, const QString& tip = QString(), bool checked = false);

// What a combo box is built with; empty texts and an index of -1 leave the control's defaults.
struct ComboSetup {
    QString caption;
    QString items;
    qint32 index = -1;
    QString tip;
    bool editable = false;      // a text field instead of a list only
    bool noDropButton = false;  // the field takes the whole width
    bool dateTyping = false;
    bool multiLine = false;
    QString text;
    QString font;
};
void makeCombo(rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraZuGeKuang1& combo, QWidget* parent, int x, int y, int w,
               int h, int id, const ComboSetup& setup);

// A button with its caption, theme colour (none when negative), tooltip and font (none when empty).
void makeButton(rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1& button, QWidget* parent, int x, int y, int w,
                int h, int id, const QString& caption, qint32 theme, const QString& tip = QString(),
                const QString& font = QString());

}  // namespace rg_Quorin_app
