// The combo box's drawing, its drop list, the mouse, wheel and edit-part input, and the events.
#include "pickers/color_picker.h"
#include "pickers/combo_box.h"

#include "config/ui_caches.h"
#include "platform/clock.h"
#include "platform/ui/colors.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "util/number_format.h"
#include "util/shell_commands.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/text_measure.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;
using plat::ui::Canvas;

namespace {

// Marks a row as a divider by its text alone: drawItem() draws a line for it, numbering skips it
// and choosable() rejects it.
const QString Separator = QString::fromLatin1(rg_VelmoraZuGeKuang1::SeparatorText);

// Scale factors below 1 count as 1, so pixel sizes built on this can grow but not shrink.
double scaleAtLeastOne() { return std::max(1.0, libraryScaleFactor()); }

// Turns a stored swatch value into a plain 24-bit colour for the canvas.
qint32 resolveSwatch(qint32 value)
{
    if (value == -1)
        return 0xFFFFFF;
    // Must be tested before the mask below: masking 0xFF000000 would leave 0, which is black
    // instead of the button face colour.
    if (value == qint32(0xFF000000))
        return plat::ui::ButtonFaceColor;
    return value & 0x00FFFFFF;
}

// Like resolveSwatch() but without a case for -1, whose masked value is 0xFFFFFF anyway.
qint32 resolveFieldColor(qint32 value)
{
    return value == qint32(0xFF000000) ? plat::ui::ButtonFaceColor : value & 0x00FFFFFF;
}

// Sets a flag for the length of a scope.
struct FlagScope {
    // Held by reference, so the flag must outlive the scope.
    qint32& flag;
    explicit FlagScope(qint32& f) : flag(f) { flag = 1; }
    // Writes 0 instead of the earlier value, so scopes on the same flag must not be nested: the
    // inner one would clear it while the outer one is still running.
    ~FlagScope() { flag = 0; }
};

}  // namespace

// --- metrics ------------------------------------------------------------------------------------

qint32 rg_VelmoraZuGeKuang1::margin() const { return qint32(std::trunc(rg_Margin * scaleAtLeastOne())); }

// The taller of text and icon sets the row, plus one margin: text 16, icons 20 and margin 4 give
// 24.
qint32 rg_VelmoraZuGeKuang1::rg_GetRowHeight() const
{
    return std::max(rg_TextHeight, rg_Icons.rg_MaxHeight) + margin();
}

// Counts whole rows only. With a list height of 244, margin 4 and rows of 24, (244 - 2) / 24 gives
// 10. The result depends on rg_ListHeight, so rg_FitListHeight() must have run for the current
// opening.
qint32 rg_VelmoraZuGeKuang1::rg_GetVisibleRowCount() const
{
    const qint32 r = rg_GetRowHeight();
    return r > 0 ? (rg_ListHeight - margin() / 2) / r : 0;
}

// With W = 200 and H = 32 the button begins at 200 - 4 - 8 = 188. Without a button the result is
// 203, past the right edge, so that the edit part, which ends H / 8 before it, reaches W - 1.
qint32 rg_VelmoraZuGeKuang1::rg_GetButtonLeft() const
{
    const qint32 W = width(), H = rg_FieldHeight;
    return rg_NoDropButton ? W + H / 8 - 1 : W - H / 8 - H / 4;
}

// When the list opens upward it fills the top of the widget and the field sits below it; otherwise
// the field starts at 0.
qint32 rg_VelmoraZuGeKuang1::fieldTop() const { return rg_ListOpen && rg_OpensUpward ? rg_ListHeight : 0; }

// Mirrors how drawItem() advances rg_DrawX, so the two must change together. Icons 16 wide with
// margin 4 give 24, and a caption of 40 brings it to 68; the same caption without icons gives 48.
qint32 rg_VelmoraZuGeKuang1::editLeft() const
{
    const qint32 m = margin();
    const bool icons = rg_Icons.rg_MaxWidth >= 1;
    qint32 a = icons ? rg_Icons.rg_MaxWidth + 2 * m : 0;
    if (rg_CaptionWidth > 0)
        a += rg_CaptionWidth + m * (icons ? 1 : 2);
    return a;
}

// Only state 0 can be chosen: drawItem() shows state 1 as grey and takes states from 2 up as a
// text colour. The range check comes first, so -1 for "no row" may be passed in.
bool rg_VelmoraZuGeKuang1::choosable(qint32 index) const
{
    return index >= 0 && index < rg_Items.size() && rg_Items[index].rg_ItemText != Separator &&
           rg_Items[index].rg_ItemState == 0;
}

// Creates the bar on first need and returns the same one afterwards. Other methods test
// m_scrollBar directly when they must not create it.
rg_VelmoraGunDongTiao1* rg_VelmoraZuGeKuang1::rg_GetListScrollBar()
{
    if (m_scrollBar)
        return m_scrollBar.get();
    m_scrollBar = std::make_unique<rg_VelmoraGunDongTiao1>();
    rg_VelmoraGunDongTiao1* bar = m_scrollBar.get();
    bar->rg_Orientation = 1;
    const double s = scaleAtLeastOne();
    bar->createWindow(this, int(326 * s), int(32 * s), int(19 * s), int(166 * s), ScrollBarId,
                      plat::ui::Control::Units::Pixels);
    bar->hide();
    bar->raise();
    // Bar positions count from 1 and rows from 0. A hidden bar only updates the first row, which
    // lets rg_ToggleDropList() set the position before the list is drawn without causing an extra
    // redraw.
    bar->rg_PositionChanged.bind(this, [this](rg_VelmoraGunDongTiao1* b, qint64, qint32 position) {
        rg_FirstVisibleRow = position - 1;
        if (b->isVisible())
            rg_Redraw();
    });
    // Presses on the bar do not reach the control's own mouse methods, so the pressed flag is kept
    // up from here.
    bar->rg_TrackClicked.bind(this,
                              [this](rg_VelmoraGunDongTiao1*, qint64, qint32, qint32, qint32) { rg_PressInside = 1; });
    bar->rg_LeftReleased.bind(this,
                              [this](rg_VelmoraGunDongTiao1*, qint64, qint32, qint32, qint32) { rg_PressInside = 0; });
    return bar;
}

// --- placing the drop list --------------------------------------------------------------------

qint32 rg_VelmoraZuGeKuang1::rg_FitListHeight(qint32 top)
{
    // The vertical position is in the parent's coordinates; KeepCoordinate stands for the present
    // one.
    if (top == KeepCoordinate)
        top = y();
    const qint32 H = rg_FieldHeight;
    // The full height needed to show all items without scrolling.
    const qint32 L = margin() + qint32(rg_Items.size()) * rg_GetRowHeight();
    // Without a parent the control's own height is the only space there is to measure against.
    const qint32 P = parentWidget() ? parentWidget()->height() : height();
    const qint32 below = P - top;
    qint32 list;
    // Below is preferred if the whole list fits; otherwise the side with more room wins and the
    // list is cut to it. With H = 30, L = 200, P = 400 and top = 300, only 100 lies below, so it
    // opens upward at min(200, 300) = 200. With L = 500 and top = 100 it opens downward at 300 -
    // 30 = 270.
    if (H + L <= below) {
        rg_OpensUpward = 0;
        list = L;
    } else if (below > H + top) {
        rg_OpensUpward = 0;
        list = below - H;
    } else {
        rg_OpensUpward = 1;
        list = std::min(L, top);
    }
    // Too little room on the chosen side can make the value negative; it then becomes an empty
    // list.
    rg_ListHeight = std::max(0, list);
    return rg_ListHeight;
}

// Changes the geometry from within the control. The flag keeps onResized() from calling
// rg_Redraw(), which would come back here through its own placing.
void rg_VelmoraZuGeKuang1::placeSelf(qint32 x, qint32 y, qint32 w, qint32 h)
{
    FlagScope resizing(rg_SelfResizing);
    setRect(x, y, w, h);
}

void rg_VelmoraZuGeKuang1::reparent(QWidget* parent)
{
    // Moving a widget hides it and takes the focus away from it: that is no focus loss of the
    // control, and must not close the list it is moving for.
    const bool focused = hasFocus() || (editWidget() && editWidget()->hasFocus());
    // The focus may sit in the edit part instead of the control, and it must go back to the same
    // one.
    QWidget* focusTarget = editWidget() && editWidget()->hasFocus() ? editWidget() : this;
    // While this is set, the focus methods, outsideEvent() and the edit part's focus events ignore
    // what the move causes.
    m_reparenting = true;
    setParent(parent);
    // setParent() leaves the widget hidden, and a hidden widget cannot take the focus back.
    show();
    if (focused)
        focusTarget->setFocus(Qt::OtherFocusReason);
    // Cleared only after the focus is restored, so the returning focus is not reported as a new
    // one.
    m_reparenting = false;
}

// Compares rg_ListOpen with rg_PlacedOpen, the state last put on screen, so the work of opening or
// closing is done once per change however often this is called. Without a host window the control
// grows in place; with one it moves into the host while open and returns to its parent when
// closed.
void rg_VelmoraZuGeKuang1::rg_PlaceDropList()
{
    const bool justOpened = rg_ListOpen && !rg_PlacedOpen;
    const bool justClosed = !rg_ListOpen && rg_PlacedOpen;
    const qint32 H = rg_FieldHeight;
    if (!rg_HostWindow) {
        if (justOpened) {
            // Sets both rg_OpensUpward and rg_ListHeight, which the placing below reads. A list
            // opening downward needs no move here, since rg_Redraw() sets the new height.
            rg_FitListHeight(y());
            if (rg_OpensUpward)
                placeSelf(x(), y() - rg_ListHeight, width(), H + rg_ListHeight);
        } else if (justClosed && rg_OpensUpward) {
            // Undoes the upward shift made on opening; rg_OpensUpward and rg_ListHeight must still
            // hold the values from then.
            placeSelf(x(), y() + rg_ListHeight, width(), H);
        }
        if (rg_ListOpen)
            raise();
    } else if (justOpened) {
        // Kept in the old parent's coordinates, to put the control back exactly there on closing.
        rg_ClosedRect = geometry();
        QWidget* parent = parentWidget();
        // Has to be worked out before the move, while parentWidget() is still the old parent.
        // mapTo() requires the host to be an ancestor of that parent.
        const QPoint offset = parent ? parent->mapTo(rg_HostWindow.data(), QPoint(0, 0)) : QPoint();
        {
            // This scope ends before placeSelf() opens its own on the same flag.
            FlagScope resizing(rg_SelfResizing);
            reparent(rg_HostWindow);
        }
        // Runs after the move so that the room is measured in the host window, with the field's
        // top converted to host coordinates.
        rg_FitListHeight(offset.y() + rg_ClosedRect.top());
        placeSelf(rg_ClosedRect.left() + offset.x(),
                  rg_ClosedRect.top() + offset.y() - (rg_OpensUpward ? rg_ListHeight : 0), width(), rg_ListHeight + H);
        raise();
    } else if (justClosed) {
        if (rg_ParentWindow) {
            FlagScope resizing(rg_SelfResizing);
            reparent(rg_ParentWindow);
        }
        placeSelf(rg_ClosedRect.left(), rg_ClosedRect.top(), width(), H);
        // Recorded before the event: a handler that redraws the control would otherwise find the
        // closing still pending and run it again.
        rg_PlacedOpen = rg_ListOpen;
        // The handler may delete the control, after which no member may be touched.
        QPointer<rg_VelmoraZuGeKuang1> alive(this);
        rg_ListClosed.fire(this, rg_ListClosed.extra());
        if (!alive)
            return;
    }
    rg_PlacedOpen = rg_ListOpen;
}

// --- drawing ------------------------------------------------------------------------------------

void rg_VelmoraZuGeKuang1::rg_Redraw()
{
    if (!rg_Shown || !rg_AutoRedraw || !hasWindow())
        return;
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    rg_PlaceDropList();  // may fire rg_ListClosed
    if (!alive || !hasWindow())
        return;
    // Counted only once the checks have passed and the list is placed.
    ++m_drawCount;
    const qint32 m = margin();
    const qint32 H = rg_FieldHeight;
    const qint32 W = width();
    const bool icons = rg_Icons.rg_MaxWidth >= 1;
    const qint32 a = editLeft();
    const qint32 buttonLeft = rg_GetButtonLeft();

    // The edit part.
    if (QWidget* edit = editWidget()) {
        // In style 2 there is no typing: the edit part is hidden and drawItem() paints the text
        // instead.
        if (rg_Style == 2) {
            edit->hide();
        } else {
            // With W = 200, H = 32 and a = 24 the edit part starts at 25 and is 188 - 4 - 24 - 1 =
            // 159 wide, ending at 184. The clamps keep a very narrow control from asking for a
            // negative size.
            edit->setGeometry(a + 1, fieldTop() + 1, std::max(0, buttonLeft - H / 8 - a - 1), std::max(0, H - 2));
            edit->show();
        }
    }

    // The height: the field, plus the list while it is open.
    if (rg_ListOpen)
        placeSelf(KeepCoordinate, KeepCoordinate, KeepSize, H + rg_ListHeight);
    else if (H != 0 && H != height())
        placeSelf(KeepCoordinate, KeepCoordinate, KeepSize, H);

    Canvas& c = canvas();
    c.clearClip();
    c.setBackgroundMode(plat::ui::BackgroundMode::Transparent);
    const qint32 total = height();
    const qint32 R = rg_GetRowHeight();
    const qint32 top = fieldTop();

    if (rg_ListOpen) {
        const qint32 visible = rg_GetVisibleRowCount();
        if (rg_Items.size() > visible) {
            rg_VelmoraGunDongTiao1* bar = rg_GetListScrollBar();
            bar->rg_SetItemCount(qint32(rg_Items.size()));
            // The last position shows the last full page: 30 items with 10 visible give 21, which
            // makes row 20 the first and row 29 the last.
            bar->rg_SetMaxPosition(qint32(rg_Items.size()) - visible + 1);
            bar->setRect(W - bar->width() - 1, rg_OpensUpward ? 0 : H, KeepSize, total - H);
            bar->show();
            bar->raise();
        } else if (m_scrollBar) {
            m_scrollBar->hide();
        }
        c.setPen(0xC0C0C0);
        c.setBrush(0xFFFFFF);
        if (rg_OpensUpward)
            c.rectangle(0, 0, W, total - H);
        else
            c.rectangle(0, H, W, total);
        qint32 n = 0;
        // Starts n at the number of numbered rows scrolled out above, so numbers stay fixed while
        // scrolling. With a separator at row 1 and row 3 first in view, n starts at 2 and row 3
        // gets number 3. The total is counted too, for the padding width.
        if (rg_Numbering) {
            rg_NumberedCount = 0;
            for (qsizetype j = 0; j < rg_Items.size(); ++j) {
                if (rg_Items[j].rg_ItemText != Separator) {
                    ++rg_NumberedCount;
                    if (j < rg_FirstVisibleRow)
                        ++n;
                }
            }
        }
        rg_DrawY = m + (rg_OpensUpward ? 0 : H);
        // Goes one row past the whole ones to fill a leftover strip at the bottom. The field is
        // painted afterwards and covers what runs over when the list lies above it.
        for (qint32 j = rg_FirstVisibleRow; j <= rg_FirstVisibleRow + visible; ++j) {
            if (j < 0 || j >= rg_Items.size())
                continue;
            rg_DrawX = m;
            if (rg_Numbering && rg_Items[j].rg_ItemText != Separator)
                ++n;
            ItemCall call;
            call.rowHeight = R;
            call.hovered = j == rg_HoverRow;
            call.current = j == rg_GetCurrentIndex();
            call.number = n;
            drawItem(rg_Items[j], call);
            rg_DrawY += R;
        }
    } else if (m_scrollBar) {
        m_scrollBar->hide();
    }

    // The field.
    rg_DrawY = top;
    const qint32 pen = resolveFieldColor(rg_Hot ? rg_HotBorderColor : rg_BorderColor);
    c.setPen(pen);
    c.setBrush(resolveFieldColor(rg_FieldColor));
    c.rectangle(0, top, W, top + H);
    if (rg_Style != 2) {
        if (icons || rg_CaptionWidth > 0)
            c.line(a, top, a, top + H);
        // The same sum as the edit part's geometry above, so the line stands at its right edge: 24
        // + 1 + 159 = 184.
        const qint32 editRight = a + 1 + std::max(0, buttonLeft - H / 8 - a - 1);
        c.line(editRight, top, editRight, top + H);
    }
    rg_DrawX = m;
    const qint32 current = rg_GetCurrentIndex();
    ItemCall field;
    field.rowHeight = H;
    field.field = true;
    if (current < 0) {
        // The blank item has no text to paint, but drawItem() still draws the icon and caption
        // before it stops at this flag.
        field.editShowsText = true;
        drawItem(rg_VelmoraXiangMu(), field);
    } else {
        field.editShowsText = rg_Style != 2;
        // Ends a colour swatch before the drop button.
        field.rightReserve = W - buttonLeft;
        drawItem(rg_Items[current], field);
    }

    // The drop button: three squares.
    const qint32 q = H / 4;
    // A field less than 4 pixels high gives q = 0 and has no squares to draw.
    if (!rg_NoDropButton && q != 0) {
        const bool lit = rg_ButtonHot || rg_ListOpen;
        c.setPen(lit ? 0xF9B7B7 : 0xAD9EB1);
        c.setBrush(lit ? 0x1981F4 : 0xFFF2FA);
        const qint32 x0 = W - H / 8 - q;
        // Centres three squares and two gaps of q / 6. With H = 32, q is 8 and the gap 1, so 26
        // pixels are used and the first square starts 3 below the field's top.
        qint32 y0 = top + (H - 3 * q - 2 * (q / 6)) / 2;
        for (int k = 0; k < 3; ++k) {
            c.rectangle(x0, y0, x0 + q, y0 + q);
            y0 += q + q / 6;
        }
    }
    present();
}

// Draws a list row or, with call.field set, the closed field. It starts at rg_DrawX and rg_DrawY
// and moves rg_DrawX right past the icon and caption, so the caller must set rg_DrawX again before
// each item and advance rg_DrawY itself.
void rg_VelmoraZuGeKuang1::drawItem(const rg_VelmoraXiangMu& item, const ItemCall& call)
{
    Canvas& c = canvas();
    const qint32 m = margin();
    const qint32 W = width();
    const qint32 r = call.rowHeight;
    const bool barVisible = m_scrollBar && m_scrollBar->isVisible();
    const qint32 barWidth = barVisible ? m_scrollBar->width() : 0;
    if (item.rg_ItemText == Separator) {
        c.setPen(0xC0C0C0);
        c.line(2 * m, rg_DrawY + r / 2, W - 2 * m - barWidth, rg_DrawY + r / 2);
        return;
    }
    // With nothing selected and no text, the field shows icon 0 instead of the item's own.
    const bool emptyItem = call.field && call.editShowsText && item.rg_ItemText.isEmpty() && rg_GetCurrentIndex() < 0;
    if (rg_Icons.rg_MaxWidth >= 1) {
        const qint32 index = emptyItem ? 0 : item.rg_ItemIcon;
        const QImage image = rg_Icons.rg_GetImage(index);
        if (!image.isNull()) {
            const qint32 w = rg_Icons.rg_FixedWidth ? rg_Icons.rg_FixedWidth : image.width();
            const qint32 h = rg_Icons.rg_FixedHeight ? rg_Icons.rg_FixedHeight : image.height();
            // Centres the image in a column as wide as the widest icon, so texts line up whatever
            // the single icon's width.
            const qint32 x = (rg_Icons.rg_MaxWidth - w) / 2 + rg_DrawX + 1;
            const qint32 y = rg_DrawY + (r - h) / 2 + 1;
            // The list of transparent colours may be shorter than the list of images; an image
            // beyond its end gets 0, which like -1 selects alpha drawing.
            const qint32 key =
                index < rg_Icons.rg_ImageTransparentColors.size() ? rg_Icons.rg_ImageTransparentColors[index] : 0;
            if (key != 0 && key != -1)
                c.drawImageKeyed(x, y, image, key, rg_IconDrawWidth, rg_IconDrawHeight);
            else
                c.drawImageAlpha(x, y, image, rg_IconDrawWidth, rg_IconDrawHeight);
        }
        rg_DrawX += m + rg_Icons.rg_MaxWidth;
    }
    c.setFont(rowFont(!call.field && call.current));
    if (call.field && rg_CaptionWidth > 0) {
        // A caption height of 0 marks a single-line caption, centred by the normal text height.
        const qint32 k = rg_CaptionHeight != 0 ? rg_CaptionHeight + 2 : rg_TextHeight;
        c.setTextColor(rg_CaptionColor & 0x00FFFFFF);
        if (rg_CaptionHeight != 0) {
            qint32 y = rg_DrawY + (r - k) / 2;
            for (const QString& line : rg_Caption.split(QStringLiteral("\r\n"))) {
                c.textOut(rg_DrawX, y, line);
                // A blank line is measured by one sample character, so it still takes up a line's
                // height.
                y += rg_GetCachedTextHeight(this, line.isEmpty() ? rg_TextHeightSample.left(1) : line, rg_FontText) + 2;
            }
        } else {
            c.textOut(rg_DrawX, rg_DrawY + (r - k) / 2, rg_Caption);
        }
        rg_DrawX += m + rg_CaptionWidth;
    }
    // Stops here, after the icon and caption, because the edit part shows the text itself.
    if (call.editShowsText)
        return;

    // Text colour, and the tooltip of a hovered row.
    qint32 textColor = 0;
    if (rg_Disabled || item.rg_ItemState == 1) {
        textColor = 0x808080;
        // A non-empty rg_SavedTipText means a row's tip has replaced the control's own. This row
        // has none, so the old row's tip is removed while the saved one stays for later.
        if (call.hovered && !rg_SavedTipText.isEmpty())
            setTipText(QString());
    } else if (item.rg_ItemState >= 2) {
        textColor = item.rg_ItemState & 0x00FFFFFF;
        if (call.hovered && !rg_SavedTipText.isEmpty())
            setTipText(QString());
    } else if (call.hovered) {
        textColor = 0x0000FF;
        const qint32 textWidth = rg_GetCachedTextWidth(this, item.rg_ItemText, rg_FontText);
        // Only a text that runs past the visible width gets a tip with its full wording.
        if (textWidth + rg_DrawX > c.width() - barWidth) {
            // Saved just once, when the first row tip goes up; saving again while moving between
            // rows would store a row's text as the control's own tip.
            if (rg_SavedTipText.isEmpty())
                rg_SavedTipText = composedTip();
            setTipText(item.rg_ItemText);
        }
    } else if (rg_HoverRow == -1 && !rg_SavedTipText.isEmpty()) {
        // The control's own tip returns once no row is hovered.
        setTipText(rg_SavedTipText);
        // Emptying it marks that the control's own tip is showing, so later items do not set it
        // again.
        rg_SavedTipText.clear();
    }

    if (rg_ColorMode <= 0) {
        if (call.field && rg_AskFieldTextColor && rg_Style == 2)
            textColor = rg_QueryItemTextColor.fireOr(0, this, rg_QueryItemTextColor.extra(), textColor);
        QString text = item.rg_ItemText;
        if (rg_Numbering && call.number > 0) {
            // The width comes from the total count, so all numbers pad alike: with 12 numbered
            // rows, 2 digits are asked for, even for number 3.
            const qint32 digits = rg_PadNumbers ? qint32(QString::number(rg_NumberedCount).size()) : 0;
            text = rg_PadNumber(call.number, digits) + QLatin1Char('.') + text;
        }
        c.setTextColor(textColor & 0x00FFFFFF);
        c.textOut(rg_DrawX, rg_DrawY + (r - rg_TextHeight) / 2, text);
        return;
    }

    // Colour mode: a swatch with the text on it.
    const double s = scaleAtLeastOne();
    // An item value of -2 stands for the current custom colour, so that row's swatch follows
    // rg_CustomColor.
    const qint32 v = resolveSwatch(item.rg_ItemValue == -2 ? rg_CustomColor : item.rg_ItemValue);
    // The hovered swatch grows by this much on all four sides.
    const qint32 g = call.hovered ? qint32(std::trunc(3 * s)) : 0;
    const qint32 t = rg_DrawY + (r - rg_TextHeight) / 2;
    qint32 reserve = call.rightReserve;
    if (reserve == 0 && m_scrollBar)
        reserve = m_scrollBar->width();
    c.setPen(0x999999);
    c.setBrush(v);
    c.rectangle(rg_DrawX - g, t - g, W - reserve - qint32(std::trunc(5 * s)) + g, t + rg_TextHeight + g);
    // Picks black or white text by the swatch's brightness. Pure yellow gives about 226 and gets
    // black; pure blue gives about 29 and gets white.
    const double luma = 0.299 * plat::ui::redOf(v) + 0.587 * plat::ui::greenOf(v) + 0.114 * plat::ui::blueOf(v);
    c.setTextColor(luma >= 128 ? 0 : 0xFFFFFF);
    c.textOut(rg_DrawX + qint32(std::trunc(3 * s)), t, item.rg_ItemText);
}

void rg_VelmoraZuGeKuang1::onResized(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // While the list is open the height includes it, so only a closed control's height is taken as
    // the field's. This holds for the control's own resizing as well.
    if (!rg_ListOpen)
        rg_FieldHeight = height;
    if (!rg_SelfResizing)
        rg_Redraw();
}

// --- opening and closing ------------------------------------------------------------------------

void rg_VelmoraZuGeKuang1::rg_ToggleDropList()
{
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    // The state flips first, and placing follows later through rg_PlaceDropList(). Handlers and
    // pending events can delete the control, hence the checks of alive after them.
    rg_ListOpen = rg_ListOpen ? 0 : 1;
    if (rg_ListOpen) {
        // A non-zero answer refuses the opening. Outside watching has not begun yet, so putting
        // the flag back is enough.
        if (rg_BeforeDrop.fireOr(0, this, rg_BeforeDrop.extra()) != 0) {
            if (alive)
                rg_ListOpen = 0;
            return;
        }
        if (!alive)
            return;
        // Decides whether to scroll to the current item: in colour mode only while Ctrl is held,
        // otherwise by rg_OpenPosition.
        const bool locate = rg_ColorMode > 0 ? plat::ui::isKeyHeld(plat::ui::VkControl) : rg_OpenPosition == 1;
        if (locate) {
            // Typed text may no longer match the current item, so the first item with exactly this
            // text is made current. Without a match the selection stays as it was.
            if (rg_Style != 2) {
                const QString text = rg_GetText();
                for (qsizetype i = 0; i < rg_Items.size(); ++i) {
                    if (rg_Items[i].rg_ItemText == text) {
                        if (rg_GetCurrentIndex() != i)
                            rg_SetCurrentIndex(qint32(i));
                        break;
                    }
                }
            }
            const qint32 current = rg_GetCurrentIndex();
            if (current >= 0) {
                // The list must be placed before rows are counted, since its height is only
                // settled there. The later rg_Redraw() finds it already placed.
                rg_PlaceDropList();
                const qint32 visible = rg_GetVisibleRowCount();
                qint32 first = rg_FirstVisibleRow;
                // Scrolls no further than needed. With 10 rows visible from row 0 and item 14
                // current, the first row becomes 14 - 10 + 1 = 5, which is bar position 6.
                if (current < first)
                    first = current;
                else if (current > first + visible - 1)
                    first = current - visible + 1;
                rg_VelmoraGunDongTiao1* bar = rg_GetListScrollBar();
                // The range is set before the position that has to lie in it, and is at least 1
                // when all rows fit.
                bar->rg_SetMaxPosition(std::max<qint32>(1, qint32(rg_Items.size()) - visible + 1));
                bar->rg_SetPosition(first + 1);
                // Read back from the bar, so that the drawn rows and the bar agree on the position
                // it actually took.
                rg_FirstVisibleRow = bar->rg_Position - 1;
            }
        } else if (rg_ColorMode > 0 || rg_OpenPosition == 2) {
            // These modes start at the top; with other values of rg_OpenPosition the list opens
            // where it was last scrolled to.
            if (m_scrollBar)
                m_scrollBar->rg_SetPosition(1);
            rg_FirstVisibleRow = 0;
        }
        watchOutside(true);
        rg_Redraw();
    } else {
        watchOutside(false);
        // The row under the mouse is the choice. On the field itself it is -1, so clicking there
        // only closes the list.
        const qint32 i = rg_HoverRow;
        if (!choosable(i)) {
            rg_Redraw();
        } else if (rg_ItemChosen.fireOr(0, this, rg_ItemChosen.extra(), i) != 0) {
            if (!alive)
                return;
            // A non-zero answer to rg_ItemChosen refuses the row: the list closes and the
            // selection stays.
            rg_Redraw();
        } else {
            if (!alive)
                return;
            rg_SetCurrentIndex(i);
            if (!alive)
                return;
            // In colour mode row 0 is the entry that opens the colour picker; the other rows carry
            // their colour as the item value.
            if (rg_ColorMode > 0 && i == 0) {
                openPickerFor();
                if (!alive)
                    return;
            } else if (rg_ColorMode > 0) {
                rg_CustomColor = rg_Items[i].rg_ItemValue;
                plat::processPendingEvents();
                if (!alive)
                    return;
                rg_FireColorChanged();
            } else if (rg_Style == 2) {
                plat::processPendingEvents();
                if (!alive)
                    return;
                rg_FireSelectionChanged();
            } else {
                // The new text needs its date part selected again; -1 does that without acting as
                // a key.
                if (rg_DateTimeMode)
                    rg_EditDateTimePart(-1);
                rg_EditSelectionChanged.fire(this, rg_EditSelectionChanged.extra());
            }
        }
    }
    // Gives the focus back to the control, but only if it still counts as the holder.
    if (alive && rg_HasFocus && !rg_ListOpen)
        setFocus(Qt::OtherFocusReason);
}

// Lets the user pick a colour for row 0. The change event is fired only for an actual pick.
void rg_VelmoraZuGeKuang1::openPickerFor()
{
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    qint32 result;
    {
        // The picker object goes only after its wait has returned.
        rg_VelmoraYanSeXuanZeChuangKouLei picker;
        result = picker.rg_PickColor(this, rg_CustomColor);
    }
    if (!alive)
        return;
    // A result of -1 means no pick: the existing custom colour is set again and no event follows.
    if (result == -1) {
        rg_SetColor(rg_CustomColor);
        return;
    }
    rg_SetColor(result);
    plat::processPendingEvents();
    if (alive)
        rg_FireColorChanged();
}

// Closes the list without looking at the hovered row, unlike rg_ToggleDropList(), which would
// choose it. Does nothing if the list is already closed.
void rg_VelmoraZuGeKuang1::closeWithoutChoice()
{
    if (!rg_ListOpen)
        return;
    watchOutside(false);
    rg_ListOpen = 0;
    if (rg_HasFocus)
        setFocus(Qt::OtherFocusReason);
    rg_Redraw();
}

qint32 rg_VelmoraZuGeKuang1::rg_FireSelectionChanged()
{
    rg_SelectionChanged.fire(this, rg_SelectionChanged.extra());
    return 0;
}

qint32 rg_VelmoraZuGeKuang1::rg_FireColorChanged()
{
    rg_ColorChanged.fire(this, rg_ColorChanged.extra());
    return 0;
}

// --- outside clicks -----------------------------------------------------------------------------

void rg_VelmoraZuGeKuang1::watchOutside(bool on)
{
    // Repeated calls with the same value do nothing, so each closing path may switch the watching
    // off without asking first.
    if (on == m_watching || !qApp)
        return;
    m_watching = on;
    // Filtering on the application object shows this control events for the whole program, so it
    // is installed only while the list is open.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Watches for reasons to close the list. It returns false on all paths, so the press that closes
// the list still reaches the widget it was meant for.
bool rg_VelmoraZuGeKuang1::outsideEvent(QObject* watched, QEvent* event)
{
    // Moving between windows causes events of its own, which must not close the list.
    if (!rg_ListOpen || m_reparenting)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A press on any other widget of the program; presses on the list (and its scroll bar)
        // are the control's own.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The ancestor test covers the control's child widgets, such as the scroll bar.
        if (!widget || widget == this || isAncestorOf(widget))
            return false;
        closeWithoutChoice();
        return false;
    }
    case QEvent::WindowDeactivate:
        // Clicks in other programs cannot be seen: losing the activation stands for them.
        if (watched == window())
            closeWithoutChoice();
        return false;
    default:
        return false;
    }
}

// --- mouse --------------------------------------------------------------------------------------

void rg_VelmoraZuGeKuang1::rg_OnMouseMove(QWidget* source, qint32 x, qint32 y, qint32 keys)
{
    if (source != this || rg_Disabled)
        return;
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    const bool firstMove = !rg_MouseInside;
    rg_MouseInside = 1;
    const qint32 m = margin();
    const qint32 H = rg_FieldHeight;
    const qint32 R = rg_GetRowHeight();
    // Distance below the list's first row, less half a margin. With H = 32, margin 4, rows of 24
    // and y = 90 in a downward list, d is 56, which is the third row in view; with row 5 first
    // that makes row 7.
    const qint32 d = y - m / 2 - (rg_OpensUpward && rg_ListOpen ? 0 : H);
    qint32 row = -1;
    // In an upward list the field lies beneath the rows, so the upper limit keeps it from counting
    // as one. The row may still lie past the last item; choosable() rejects it then.
    if (rg_ListOpen && R > 0 && d >= 0 && (!rg_OpensUpward || d <= rg_ListHeight))
        row = d / R + rg_FirstVisibleRow;
    rg_HoverRow = row;
    bool redraw = row != rg_LastHoverRow;
    rg_LastHoverRow = row;
    // An answer of 1 reports a fresh entry; onTrackerLeave() clears the hot state again.
    if (rg_MouseTracker.rg_OnMouseEnter(this, x, y) == 1) {
        rg_Hot = 1;
        redraw = true;
    }
    // The field is the bottom strip of the widget when the list is open upward, otherwise the top
    // one.
    const bool inField = rg_ListOpen && rg_OpensUpward ? y > height() - H : y < H;
    const qint32 buttonHot = x >= rg_GetButtonLeft() && inField ? 1 : 0;
    if (buttonHot != rg_ButtonHot) {
        rg_ButtonHot = buttonHot;
        rg_Redraw();
    } else if (redraw) {
        rg_Redraw();
    }
    if (!alive)
        return;
    // Events come last, after hover state and drawing are up to date, and the entry is reported
    // before the first move.
    if (firstMove)
        rg_MouseEntered.fire(this, rg_MouseEntered.extra());
    if (alive)
        rg_MouseMoved.fire(this, rg_MouseMoved.extra(), x, y, keys);
}

// Clears both hover rows, so closing the list afterwards chooses nothing and the redraw can
// restore the control's own tip.
void rg_VelmoraZuGeKuang1::onTrackerLeave()
{
    rg_MouseInside = 0;
    rg_Hot = 0;
    rg_ButtonHot = 0;
    rg_LastHoverRow = -1;
    rg_HoverRow = -1;
    rg_Redraw();
    rg_MouseLeft.fire(this, rg_MouseLeft.extra());
}

void rg_VelmoraZuGeKuang1::onMouseMove(int x, int y, int keys) { rg_OnMouseMove(this, x, y, keys); }

void rg_VelmoraZuGeKuang1::onLButtonDown(int x, int y, int keys)
{
    if (rg_Disabled)
        return;
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    rg_LeftButtonDown.fire(this, rg_LeftButtonDown.extra(), x, y, keys);
    if (!alive)
        return;
    // Set only after the event, since the handler may have deleted the control.
    rg_PressInside = 1;
    rg_FieldPressed = 1;
}

void rg_VelmoraZuGeKuang1::onLButtonUp(int x, int, int)
{
    if (rg_Disabled)
        return;
    rg_PressInside = 0;
    // A release counts only if onLButtonDown() saw the press; one that began elsewhere is dropped.
    if (!rg_FieldPressed)
        return;
    rg_FieldPressed = 0;
    if (rg_ListOpen) {
        rg_ToggleDropList();
        return;
    }
    // The button's zone starts one margin early. A click in it opens the list without asking
    // rg_FieldClicked.
    if (x >= rg_GetButtonLeft() - margin()) {
        rg_ToggleDropList();
        return;
    }
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    // An answer of 1 means the handler has dealt with the click, and the list stays closed.
    if (rg_FieldClicked.fireOr(0, this, rg_FieldClicked.extra()) == 1 || !alive)
        return;
    if (rg_OpenWhenEmpty || !rg_Items.isEmpty())
        rg_ToggleDropList();
    else if (rg_PasteWhenEmpty)
        rg_SetText(plat::clipboardText());
}

void rg_VelmoraZuGeKuang1::onLButtonDblClk(int, int, int)
{
    if (rg_Disabled)
        return;
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    // Closing this way also takes the hovered row, as a single click would.
    if (rg_ListOpen)
        rg_ToggleDropList();
    if (alive)
        rg_DoubleClicked.fire(this, rg_DoubleClicked.extra());
}

void rg_VelmoraZuGeKuang1::onRButtonUp(int, int, int) { rg_OnRightClick(this); }

void rg_VelmoraZuGeKuang1::rg_OnRightClick(QWidget* source)
{
    if (source != this || rg_Disabled)
        return;
    QPointer<rg_VelmoraZuGeKuang1> alive(this);
    // A right click on an open list first closes it, choosing the hovered row, so the steps below
    // see the new selection.
    if (rg_ListOpen) {
        rg_ToggleDropList();
        if (!alive)
            return;
    }
    if (rg_Style == 1) {
        rg_SetText(plat::clipboardText());
    } else if (rg_UrlMode != 0 && rg_GetCurrentIndex() >= 0) {
        QStringList parts;
        for (QString part : rg_Items[rg_GetCurrentIndex()].rg_ItemText.split(QLatin1Char(' '))) {
            // Trims control characters, blanks and the ideographic space U+3000 from both ends of
            // each part.
            while (!part.isEmpty() && (part.front().unicode() < 33 || part.front().unicode() == 0x3000))
                part.remove(0, 1);
            while (!part.isEmpty() && (part.back().unicode() < 33 || part.back().unicode() == 0x3000))
                part.chop(1);
            if (!part.isEmpty())
                parts << part;
        }
        // Two parts are read as a label followed by the address, a single part as the address
        // alone. With any other count nothing is opened.
        const QString address = parts.size() == 2 ? parts[1] : parts.size() == 1 ? parts[0] : QString();
        if (!address.isEmpty()) {
            QString target;
            if (address.startsWith(QStringLiteral("http"), Qt::CaseInsensitive))
                target = address;
            else if (rg_UrlMode == 2 && !address.contains(QStringLiteral("www."), Qt::CaseInsensitive))
                target = QStringLiteral("http://www.") + address;
            else
                target = QStringLiteral("http://") + address;
            rg_OpenWithShell(target, QString());
            if (!alive)
                return;
        }
    }
    rg_RightClicked.fire(this, rg_RightClicked.extra());
}

// Returns whether the wheel changed anything. A visible scroll bar takes the notches for
// scrolling; otherwise they step through the items.
bool rg_VelmoraZuGeKuang1::onMouseWheel(int notches, int, int, int)
{
    bool acted = false;
    const int c = notches > 0 ? 1 : -1;
    for (int step = 0; step < std::abs(notches); ++step) {
        if (m_scrollBar && m_scrollBar->isVisible()) {
            // Turning the wheel up lowers the position by one per notch. The inner max keeps the
            // upper bound at 1 or more, as std::clamp() needs bounds in order.
            const qint32 position =
                std::clamp(m_scrollBar->rg_Position - c, 1, std::max(1, m_scrollBar->rg_MaxPosition));
            m_scrollBar->rg_SetPosition(position);
            acted = true;
            continue;
        }
        // Without a bar the selection moves only while the mouse is over the control.
        if (!rg_Hot || rg_Items.isEmpty())
            break;
        // Separators and unchoosable items (grey headings) are passed over: a heading made
        // current by the wheel would silently become the filter's choice.
        const qint32 n = qint32(rg_Items.size());
        qint32 i = rg_GetCurrentIndex();
        qint32 found = -1;
        // Wraps at both ends and gives up after n tries, so a list with nothing choosable cannot
        // loop forever. With 5 items, a notch up from item 0 goes to item 4; with no selection, a
        // notch down starts at item 0.
        for (qint32 tries = 0; tries < n; ++tries) {
            i -= c;
            if (i < 0)
                i = n - 1;
            else if (i >= n)
                i = 0;
            if (choosable(i)) {
                found = i;
                break;
            }
        }
        if (found < 0)
            break;
        QPointer<rg_VelmoraZuGeKuang1> alive(this);
        rg_SetCurrentIndex(found);
        if (!alive)
            return true;
        rg_FireSelectionChanged();
        if (!alive)
            return true;
        acted = true;
    }
    return acted;
}

// --- focus --------------------------------------------------------------------------------------

void rg_VelmoraZuGeKuang1::onFocusIn()
{
    if (m_reparenting)
        return;
    rg_HasFocus = 1;
    rg_FocusGained.fire(this, rg_FocusGained.extra());
}

// Closes an open list without choosing. It does not call closeWithoutChoice(), and rg_HasFocus is
// cleared first, so nothing here pulls the focus back.
void rg_VelmoraZuGeKuang1::onFocusOut()
{
    if (m_reparenting)
        return;
    rg_HasFocus = 0;
    if (rg_ListOpen) {
        watchOutside(false);
        rg_ListOpen = 0;
        rg_Redraw();
    }
    rg_FocusLost.fire(this, rg_FocusLost.extra());
}

// --- the edit part's events ---------------------------------------------------------------------

bool rg_VelmoraZuGeKuang1::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* edit = editWidget();
    // A multi-line edit receives its mouse events on its viewport, so both objects are filtered.
    // The edit part's events are handled here and skip the outside check.
    if (edit && (watched == edit || (m_multi && watched == m_multi->viewport())))
        return editEvent(event);
    if (m_watching && outsideEvent(watched, event))
        return true;
    return plat::ui::Control::eventFilter(watched, event);
}

// A return of true keeps the event from the edit part. In date-time mode most input is handled
// here instead, so that typing and pasting go through the date methods.
bool rg_VelmoraZuGeKuang1::editEvent(QEvent* event)
{
    QWidget* edit = editWidget();
    const bool dateTime = rg_DateTimeMode != 0;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int vk = plat::ui::virtualKeyOf(key);
        const int mods = plat::ui::modifierWord(key->modifiers());
        QPointer<rg_VelmoraZuGeKuang1> alive(this);
        rg_EditKeyDown.fire(this, rg_EditKeyDown.extra(), vk, mods);
        if (!alive)
            return true;
        if (!dateTime)
            return false;
        // Tab and Backtab still move the focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        dateTimeKeyPress(key);
        return true;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        rg_EditKeyUp.fire(this, rg_EditKeyUp.extra(), plat::ui::virtualKeyOf(key),
                          plat::ui::modifierWord(key->modifiers()));
        // Swallows the releases of the same keys whose presses were swallowed above.
        return dateTime && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
    }
    case QEvent::ShortcutOverride:
        // The edit part would take Ctrl+V, Ctrl+Z and the like for itself: not while it holds a
        // date laid out by positions.
        if (dateTime) {
            // Accepting this makes Qt deliver the keys as an ordinary key press, which then goes
            // to dateTimeKeyPress().
            event->accept();
            return true;
        }
        return false;
    case QEvent::InputMethod:
        // Committed input-method text bypasses the key events.
        if (dateTime) {
            static_cast<QInputMethodEvent*>(event)->accept();
            return true;
        }
        return false;
    case QEvent::ContextMenu:
        return dateTime;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            rg_PressInside = 1;
        if (!dateTime)
            return false;
        if (mouse->button() == Qt::LeftButton) {
            // A date typed over the field takes its layout before the caret is placed in it.
            finishDateEntry();
            return false;
        }
        // The middle button pastes the selection as a date; the right one is swallowed.
        if (mouse->button() == Qt::MiddleButton)
            pasteDateTime(plat::selectionText());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton && dateTime)
            return true;  // the edit part would paste the selection as it is
        // The release sent again below passes through this filter a second time and must then
        // reach the edit part untouched.
        if (mouse->button() != Qt::LeftButton || m_resendingRelease)
            return false;
        rg_PressInside = 0;
        if (!dateTime)
            return false;
        // The edit part places its caret first; then the part under it is selected.
        m_resendingRelease = true;
        QApplication::sendEvent(m_multi ? m_multi->viewport() : edit, event);
        m_resendingRelease = false;
        rg_EditDateTimePart(-1);
        return true;
    }
    case QEvent::Wheel: {
        if (!dateTime)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Fine-grained wheels send less than a full notch of 120, so the rest is carried over. Two
        // turns of 80 give no step at first, then one step with 40 left.
        m_editWheel += wheel->angleDelta().y();
        const int notches = m_editWheel / 120;
        m_editWheel -= notches * 120;
        for (int k = 0; k < std::abs(notches); ++k)
            rg_EditDateTimePart(notches > 0 ? plat::ui::VkUp : plat::ui::VkDown);
        wheel->accept();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!dateTime)
            return false;
        if (static_cast<QDropEvent*>(event)->mimeData()->hasText())
            static_cast<QDropEvent*>(event)->acceptProposedAction();
        else
            event->ignore();
        return true;
    case QEvent::Drop:
        // Dropped text counts as pasted.
        if (!dateTime)
            return false;
        pasteDateTime(static_cast<QDropEvent*>(event)->mimeData()->text());
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::FocusOut:
        // Runs before the event, so its handler finds the entry already finished.
        if (dateTime)
            finishDateEntry();
        if (!rg_Disabled && !m_reparenting)
            rg_EditFocusLost.fire(this, rg_EditFocusLost.extra(), edit);
        // The edit part still needs the event for its own focus handling.
        return false;
    case QEvent::FocusIn:
        if (!rg_Disabled && !m_reparenting)
            rg_EditFocusGained.fire(this, rg_EditFocusGained.extra(), edit);
        return false;
    default:
        return false;
    }
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
