#pragma once
// The custom-drawn heading label: one line of text in a main colour, optionally with a coloured
// marker block at its left, a line under and over it, and a vertical line down one side.
// GUI thread only.
#include "platform/event.h"
#include "platform/ui/colors.h"
#include "platform/ui/control.h"

#include <QString>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraBiaoQian2 : public plat::ui::Control {
public:
    static constexpr int DesignWidth = 468;
    static constexpr int DesignHeight = 306;

    explicit rg_VelmoraBiaoQian2(QWidget* parent = nullptr);

    // Members the owners write directly, then call rg_Redraw.
    qint32 rg_LineStyle = 0;  // 0 under the text, 1 over it, 2 both, other values none
    qint32 rg_MainColor = 0xBC1D41;
    qint32 rg_TextColor = -2;  // -2: the main colour
    QString rg_Caption = QStringLiteral("Velmora标签");
    qint32 rg_MarkerWidth = 0;  // pixels; 0 (or below -1) a fifth of the text height, -1 none
    QString rg_FontText;
    qint32 rg_Shown = 0;
    qint32 rg_SideLineColor = 0xC0C0C0;  // -2: the main colour
    qint32 rg_TextHeight = 0;
    qint32 rg_SideLineMode = -1;  // below 0 none, 0 dotted down from the marker, above 0 solid at the right
    qint32 rg_ShortTopLine = 0;

    plat::Event<void(rg_VelmoraBiaoQian2*, qint64, qint32 x, qint32 y)> rg_LeftButtonDown;
    plat::Event<void(rg_VelmoraBiaoQian2*, qint64, qint32 x, qint32 y, qint32 keys)> rg_MouseMoved;

    // Once the window exists only the first line that holds text is kept; before, the text is
    // kept as given.
    void rg_SetCaption(const QString& caption);
    void rg_SetFontText(const QString& fontText);
    void rg_Redraw();
    void rg_CopyFrom(const rg_VelmoraBiaoQian2& other);
    void rg_Destroy();

    int drawCount() const { return m_drawCount; }
    // The label's own background (0x00BBGGRR); plat::ui::ColorParentBackground, the default,
    // shows whatever lies under it. Takes effect at the next redraw.
    void setBackColor(qint32 color) { m_backColor = color; }
    qint32 backgroundColor() const override;

protected:
    void onCreated() override;
    void onShown() override;
    void onResized(int width, int height) override;
    void onLButtonDown(int x, int y, int keys) override;
    void onMouseMove(int x, int y, int keys) override;

private:
    void applyFontText();

    int m_drawCount = 0;
    qint32 m_backColor = plat::ui::ColorParentBackground;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
