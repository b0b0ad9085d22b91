#pragma once
// The colour picker: a small frameless window next to the combo box that opened it, in which the
// user chooses one colour through a field of 30 x 30 colour cells (hue down, lightness across, at
// a saturation set by a bar), R/G/B and E/S/L inputs, a hexadecimal and a decimal input. Enter,
// a click on the current-colour label or on a cell accepts; losing the activation closes it
// without a result. The labels paste (click) and copy (right click) colours; a double click on
// the hexadecimal or decimal input copies the colour as a program colour value. GUI thread only.
#include "controls/scroll_bar.h"
#include "platform/ui/canvas.h"
#include "platform/ui/control.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QEventLoop;
class QLabel;
class QLineEdit;
class QToolButton;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraYanSeXuanZeChuangKouLei : public plat::ui::Control {
public:
    static constexpr int DesignWidth = 797;
    static constexpr int DesignHeight = 490;
    static constexpr int StatusTimer = 1000;
    static constexpr int StatusMs = 1000;
    static constexpr int GridSize = 30;
    // The colour that asks rg_SetCurrentColor to take the colour from the triple.
    static constexpr qint32 FromTriple = qint32(0x80000000);

    enum Source : qint32 { SourceNone = 0, SourceRgb = 1, SourceDecimal = 2, SourceHex = 3, SourceEsl = 4 };
    enum Input : int { InputR, InputG, InputB, InputE, InputS, InputL, InputHex, InputDecimal, InputCount };
    enum LabelKind : int { LabelDecimal, LabelRgb, LabelCurrent, LabelEsl, LabelHex, LabelCount };

    rg_VelmoraYanSeXuanZeChuangKouLei();
    ~rg_VelmoraYanSeXuanZeChuangKouLei() override;

    // Members in the order the window keeps them.
    qint32 rg_ResultColor = -1;
    qint32 rg_HoveredRow = -1;
    qint32 rg_HoveredColumn = -1;
    qint32 rg_MarkedRow = -1;
    qint32 rg_MarkedColumn = -1;
    QList<qint32> rg_CurrentTriple;
    QList<qint32> rg_HoveredTriple;
    qint32 rg_CellGap = 0;
    qint32 rg_Busy = 0;
    qint32 rg_Pinned = 0;
    qint32 rg_FieldSaturation = 240;

    // Shows the picker next to the anchor with the initial colour and waits, pumping events,
    // until it is gone (or the application quits). The accepted colour, or -1.
    qint32 rg_PickColor(QWidget* anchor, qint32 initialColor);
    // The two halves of rg_PickColor: open shows the window, wait runs the nested loop.
    void openAt(QWidget* anchor, qint32 initialColor);
    qint32 waitForResult();

    void rg_SetCurrentColor(QList<qint32>& triple, qint32 color, qint32 source);
    void rg_OnInputChanged(int input);
    void rg_DrawColorField(qint32 x, qint32 y);
    void rg_OnResized();
    void rg_PasteColor(int label);
    void rg_CopyColor(int label);
    void rg_CopyColorLiteral(int input);
    void rg_ShowStatus(const QString& text);
    void rg_UpdateLabels();
    void rg_TogglePin(QWidget* source, qint32 x, qint32 y);
    void rg_OnFieldReleased();
    void rg_OnInputKeyDown(int input, int key);
    void rg_OnLabelReleased(int label);
    void rg_OnSaturationChanged();
    void rg_OnStatusTimer();

    // Parts, for tests and the owner's look.
    QLineEdit* input(int which) const { return m_inputs[which]; }
    QToolButton* stepButton(int which, bool up) const { return up ? m_stepUp[which] : m_stepDown[which]; }
    QLabel* label(int which) const { return m_labels[which]; }
    plat::ui::Control* colorField() const;
    rg_VelmoraGunDongTiao1* saturationBar() const { return m_bar; }
    const plat::ui::Canvas& fieldCanvas() const { return m_fieldCanvas; }
    qint32 currentLabelBackground() const { return m_labelBack; }
    qint32 currentLabelTextColor() const { return m_labelText; }
    // Cells drawn by the field so far (a full drawing counts all of them).
    int cellsDrawn() const { return m_cellsDrawn; }
    // The cell's rectangle in the field (left, top, right, bottom as drawn without marker).
    QRect cellRect(int row, int column) const;
    qint32 cacheKey() const;

    qint32 backgroundColor() const override;

protected:
    void onCreate() override;
    void onCreated() override;
    void onResized(int width, int height) override;
    void onTimer(int id) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Field;
    void closeWindow();
    void resetMembers();
    void stepInput(int which, int delta);
    void setInputText(int which, const QString& text);
    void drawCell(int row, int column, bool enlarged);
    int labelOf(QObject* object) const;
    int inputOf(QObject* object) const;

    std::array<QLineEdit*, InputCount> m_inputs{};
    std::array<QToolButton*, InputCount> m_stepUp{};
    std::array<QToolButton*, InputCount> m_stepDown{};
    std::array<QLabel*, LabelCount> m_labels{};
    Field* m_field = nullptr;
    rg_VelmoraGunDongTiao1* m_bar = nullptr;
    plat::ui::Canvas m_fieldCanvas;
    QString m_statusCaption;
    bool m_statusShowing = false;
    qint32 m_labelBack = 0xFFFFFF;
    qint32 m_labelText = 0;
    int m_cellsDrawn = 0;
    QEventLoop* m_loop = nullptr;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
