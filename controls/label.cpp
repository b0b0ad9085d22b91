/*
 * Paints a heading label afresh from its fields on every redraw. Creating the window applies the
 * font and measures the text height, on which the whole layout rests; showing, resizing and the
 * setters then lead to rg_Redraw, which does nothing until the label is shown and has a size.
 * Left-button presses and mouse moves are passed on to the label's two events.
 */
#include "controls/label.h"

#include "config/ui_caches.h"
#include "platform/ui/colors.h"
#include "util/text_commands.h"
#include "util/ui/text_measure.h"

#include <QStringList>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;

rg_VelmoraBiaoQian2::rg_VelmoraBiaoQian2(QWidget* parent) : plat::ui::Control(parent)
{
    setFontDescription(defaultFontDescription());
}

qint32 rg_VelmoraBiaoQian2::backgroundColor() const
{
    return m_backColor == plat::ui::ColorParentBackground ? parentBackgroundColor() : m_backColor;
}

void rg_VelmoraBiaoQian2::applyFontText()
{
    // An empty font text keeps the font the label has.
    if (!rg_FontText.isEmpty())
        setFontDescription(rg_FontText);
    // The height comes from a sample text, not the caption, so the layout stays the same when the
    // caption changes.
    rg_TextHeight = rg_GetCachedTextHeight(this, rg_TextHeightSample, rg_FontText);
}

void rg_VelmoraBiaoQian2::rg_SetCaption(const QString& caption)
{
    rg_Caption = hasWindow() ? rg_GetFirstTextLine(caption) : caption;
    rg_Redraw();
}

void rg_VelmoraBiaoQian2::rg_SetFontText(const QString& fontText)
{
    rg_FontText = fontText;
    // Without a window the font text is only stored; onCreated applies it later.
    if (hasWindow())
        applyFontText();
    rg_Redraw();
}

void rg_VelmoraBiaoQian2::rg_Redraw()
{
    if (!rg_Shown || !hasWindow() || width() <= 0 || height() <= 0)
        return;
    ++m_drawCount;
    const int W = width(), Hc = height();
    const int H = rg_TextHeight;
    // For a text height of 16, fifth is 3 and the band L is 19. The text then starts at y = (19 -
    // 16) / 2 = 1 and, with the default marker of 3, at x = 6.
    const int fifth = int(0.2 * H);
    const int L = H + fifth;  // the text band at the top
    plat::ui::Canvas& c = canvas();
    c.clearClip();
    c.clear(backgroundColor());
    const qint32 main = rg_MainColor & 0x00FFFFFF;
    c.setPen(main);
    c.setBrush(main);

    const int m = rg_MarkerWidth > 0 ? rg_MarkerWidth : rg_MarkerWidth == -1 ? 0 : fifth;
    if (rg_MarkerWidth != -1)
        c.rectangle(0, 0, m, L);
    if (rg_LineStyle == 0 || rg_LineStyle == 2)
        c.line(0, L, W, L);
    if (rg_LineStyle == 1 || rg_LineStyle == 2) {
        // The short line ends where the caption does: a 50-pixel text with fifth and m at 3 starts
        // at 6 and ends at 56.
        const int end = rg_ShortTopLine ? rg_GetCachedTextWidth(this, rg_Caption, rg_FontText) + fifth + m : W;
        c.line(0, 0, end, 0);
    }

    // A caption given before the window existed may still hold line breaks: one line each.
    c.setTextColor(rg_TextColor == -2 ? main : rg_TextColor & 0x00FFFFFF);
    c.setBackgroundMode(plat::ui::BackgroundMode::Transparent);
    QString text = rg_Caption;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int x = m + fifth;
    int y = (L - H) / 2;
    for (const QString& line : lines) {
        c.textOut(x, y, line);
        y += rg_GetCachedTextHeight(this, line, rg_FontText) + 2;
    }

    if (rg_SideLineMode >= 0) {
        // -2 must be tested before masking, since the mask would turn it into the ordinary colour
        // 0xFFFFFE.
        const qint32 side = rg_SideLineColor == -2 ? main : rg_SideLineColor & 0x00FFFFFF;
        if (rg_SideLineMode == 0) {
            c.setPen(side, 1, plat::ui::PenStyle::Dotted);
            c.line(m / 2, L + int(0.3 * L), m / 2, Hc);
        } else {
            c.setPen(side);
            c.line(W - 1, L, W - 1, Hc);
        }
    }
    present();
}

void rg_VelmoraBiaoQian2::onCreated() { applyFontText(); }

void rg_VelmoraBiaoQian2::onShown()
{
    // The flag has to be set first, because rg_Redraw returns at once while it is 0.
    rg_Shown = 1;
    rg_Redraw();
}

void rg_VelmoraBiaoQian2::onResized(int width, int height)
{
    if (width > 0 && height > 0)
        rg_Redraw();
}

void rg_VelmoraBiaoQian2::onLButtonDown(int x, int y, int)
{
    rg_LeftButtonDown.fire(this, rg_LeftButtonDown.extra(), x, y);
}

void rg_VelmoraBiaoQian2::onMouseMove(int x, int y, int keys)
{
    rg_MouseMoved.fire(this, rg_MouseMoved.extra(), x, y, keys);
}

// Copies look and text but not the event bindings or the background colour. Nothing is redrawn, so
// the caller calls rg_Redraw afterwards.
void rg_VelmoraBiaoQian2::rg_CopyFrom(const rg_VelmoraBiaoQian2& o)
{
    if (&o == this)
        return;
    rg_LineStyle = o.rg_LineStyle;
    rg_MainColor = o.rg_MainColor;
    rg_TextColor = o.rg_TextColor;
    rg_Caption = o.rg_Caption;
    rg_MarkerWidth = o.rg_MarkerWidth;
    rg_FontText = o.rg_FontText;
    rg_Shown = o.rg_Shown;
    rg_SideLineColor = o.rg_SideLineColor;
    rg_TextHeight = o.rg_TextHeight;
    rg_SideLineMode = o.rg_SideLineMode;
    rg_ShortTopLine = o.rg_ShortTopLine;
    setFontDescription(o.fontDescription());
    setTagText(o.tagText());
}

void rg_VelmoraBiaoQian2::rg_Destroy()
{
    // The events are unbound before the window goes, so their handlers are not called while it is
    // being destroyed.
    rg_LeftButtonDown.unbind();
    rg_MouseMoved.unbind();
    rg_Caption.clear();
    destroyWindow();
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
