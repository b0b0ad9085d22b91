/*
 * Runs a strip of tab buttons with a line under them and, when the page area is enabled, shows the
 * page stored at the selected button's index. rg_LayoutTabs records the selection, has placeTab
 * size and position the buttons one after another through the running m_nextX and m_rowY, then
 * fits the page below and reports what changed. Nothing is placed until the window exists and
 * onShown has set m_ready. Handlers and page creation can rebuild the tabs, start a nested layout
 * or destroy the strip, so the code looks again at its QPointers after calling out.
 */
#include "controls/tab_strip.h"

#include "config/ui_caches.h"
#include "platform/numbers.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/scale.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/icon_cache.h"
#include "util/ui/text_measure.h"

#include <QFocusEvent>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;

namespace {

// A design length in pixels: times the scale factor, truncated.
qint32 scaled(double v) { return qint32(std::trunc(libraryScaleFactor() * v)); }

// One look for a tab button. applyPreset copies the three arrays entry by entry into the button's
// own colour slots, while the line colour goes to the strip's shared line.
struct Preset {
    bool ownFont;  // the strip's font text, else presetFont
    std::array<qint32, 3> text, back, border;
    qint32 line;  // -1 unchanged
};

// Built on the first call and shared afterwards. Presets with ownFont false use it whatever font
// text the strip has.
const QString& presetOneFont()
{
    static const QString font = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
    return font;
}

constexpr std::array<Preset, 5> Presets{{
    {true, {0, 0xFF0090, 0x0000FF}, {0xFFF7FC, 0xFFF7FC, 0x80FFFF}, {0xFFA8DA, 0xFFA8DA, 0xC080FF}, -1},
    {false, {0xFFFFFF, 0x00FFFF, 0x00FFFF}, {0x241FAC, 0x241FAC, 0x0000FF}, {0x8FA1EF, 0x8FA1EF, 0x0000FF}, -1},
    {true, {0, 0xFF0090, 0}, {0xFAF5ED, 0xFAF5ED, 0x80FFFF}, {0xAD9EB1, 0xAD9EB1, 0xC080FF}, 0xAD9EB1},
    {true, {0, 0xFF0000, 0xFFFFFF}, {0xFFCD95, 0xFFCD95, 0xC06000}, {0xFFC1C1, 0xFF0000, 0xFFFFFF}, 0xB99D7F},
    {true, {0, 0xFF0000, 0x00FFFF}, {0xDBCDBD, 0xDBCDBD, 0xB99D7F}, {0xFFC1C1, 0xFF0000, 0xB99D7F}, 0xB99D7F},
}};

// Shown on the selected tab while placeTab creates its page's window; the real caption is put back
// afterwards.
const QString LoadingCaption = QStringLiteral("载入..");
// Replaced in tip templates by the tab's number counted from 1, so the tab at index 2 shows 3.
const QString NumberPlaceholder = QStringLiteral("[序号]");

// A page exists unless it is a control whose window is not created yet.
bool pageExists(QWidget* page)
{
    // A plain QWidget makes the cast null and counts as existing. A null page would count as
    // existing too, so placeTab tests for null before it asks.
    const auto* control = dynamic_cast<plat::ui::Control*>(page);
    return !control || control->hasWindow();
}

}  // namespace

// Takes the second comma-separated field: "微软雅黑, 13, 0" hands " 13" to the parser. Without a comma
// the size is 0; with only one comma the field runs to the end of the text.
qint32 fontSizeOfFontText(const QString& fontText)
{
    const qsizetype first = fontText.indexOf(QLatin1Char(','));
    if (first < 0)
        return 0;
    const qsizetype second = fontText.indexOf(QLatin1Char(','), first + 1);
    const QStringView field = QStringView(fontText).mid(first + 1, second < 0 ? -1 : second - first - 1);
    return plat::parseInt32(field);
}

// --- the lines --------------------------------------------------------------------------------

TabStripLine::TabStripLine(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole exposed rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TabStripLine::setColor(qint32 color)
{
    // Only the low 24 bits are kept, so -1 would turn into white. That is why applyPreset tests
    // for its "unchanged" value before calling this.
    m_color = color & 0x00FFFFFF;
    update();
}

void TabStripLine::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), plat::ui::toQColor(m_color));
}

void TabStripLine::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    focusGained.fire(this);
}

void TabStripLine::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    focusLost.fire(this);
}

// --- construction -----------------------------------------------------------------------------

rg_VelmoraXuanZeGa6::rg_VelmoraXuanZeGa6(QWidget* parent) : plat::ui::Control(parent)
{
    m_measurer.setFontDescription(m_fontText);
}

rg_VelmoraXuanZeGa6::~rg_VelmoraXuanZeGa6()
{
    // Bindings first: nothing reaches the strip while its children go.
    detachEvents();
    // A tab that is already gone reads as null here, and deleting null does nothing.
    for (const QPointer<rg_VelmoraAnNiu1>& tab : std::as_const(m_tabs))
        delete tab.data();
    m_tabs.clear();
    // Pages are the owners': hand back those still parented here.
    for (const QPointer<QWidget>& page : rg_Pages) {
        // Qt deletes a widget's children along with it, so a page still parented here would be
        // destroyed with the strip, although its owner may go on using it.
        if (page && page->parentWidget() == this) {
            page->hide();
            page->setParent(nullptr);
        }
    }
}

qint32 rg_VelmoraXuanZeGa6::backgroundColor() const { return parentBackgroundColor(); }

void rg_VelmoraXuanZeGa6::onCreate()
{
    // Events of the children first, then the children.
    for (TabStripLine* line : {&m_lineUnder, &m_bottomLine, &m_leftLine, &m_rightLine}) {
        line->focusGained.bind(this, [this](TabStripLine* l) { onLineFocus(l, true); });
        line->focusLost.bind(this, [this](TabStripLine* l) { onLineFocus(l, false); });
    }
    // These design positions are provisional. A layout moves the line under the tabs each time it
    // gets as far as placing, and moves the other three once page area and border are both on.
    const auto placeLine = [this](TabStripLine& line, int x, int y, int w, int h, bool visible) {
        line.setParent(this);
        line.setColor(LineColor);
        line.setGeometry(plat::ui::designToPixels(x), plat::ui::designToPixels(y), plat::ui::designToPixels(w),
                         plat::ui::designToPixels(h));
        line.setVisible(visible);
    };
    placeLine(m_lineUnder, 17, 90, 64, 1, true);
    m_measurer.setFontDescription(m_fontText);
    m_measurer.createWindow(this, 499, 339, 96, 80, 102);
    m_measurer.hide();
    placeLine(m_bottomLine, 147, 339, 64, 1, false);
    // Overrides the NoFocus set in the line's constructor. This line takes the focus on behalf of
    // the strip: onLineFocus passes its focus changes on as rg_GotFocus and rg_LostFocus.
    m_bottomLine.setFocusPolicy(Qt::StrongFocus);
    placeLine(m_leftLine, 77, 262, 1, 72, false);
    placeLine(m_rightLine, 299, 261, 1, 72, false);
}

// Applies what was only stored while there was no window. Both calls suppress the layout, since
// m_ready is still 0 until the strip is first shown.
void rg_VelmoraXuanZeGa6::onCreated()
{
    if (!m_tabsText.isEmpty())
        rg_RebuildTabs(m_tabsText, 1);
    rg_SetTabFontText(m_fontText, 1, 1);
}

void rg_VelmoraXuanZeGa6::onShown()
{
    // Only the first showing lays out from here; later ones find m_ready set.
    if (m_ready)
        return;
    m_ready = 1;
    layOut();
}

void rg_VelmoraXuanZeGa6::onResized(int width, int height)
{
    // The flag serves one event, whatever size arrives. If the strip gave itself 400 by 31, a
    // resize to 400 by 31 is skipped, but one to 500 by 31 is laid out.
    if (m_skipNextResize) {
        m_skipNextResize = 0;
        // Only the size the strip gave itself is skipped: a resize Qt held back while the strip
        // was hidden arrives later and may be a real one.
        if (QSize(width, height) == m_selfSetSize)
            return;
    }
    if (width != 0 && height != 0)
        layOut();
}

// --- tabs -------------------------------------------------------------------------------------

rg_VelmoraAnNiu1* rg_VelmoraXuanZeGa6::tabButton(qint32 index) const
{
    // Null means either an index out of range or a button that has been destroyed while its entry
    // is still in the list, so callers need just one test.
    return index >= 0 && index < m_tabs.size() ? m_tabs[index].data() : nullptr;
}

qint32 rg_VelmoraXuanZeGa6::tabNumber(qint32 index) const
{
    return index >= 0 && index < m_tabNumbers.size() ? m_tabNumbers[index] : -1;
}

// rg_CurrentIndex is not adjusted when tabs are removed, so it can point past the end. With index
// 2 selected and only two tabs left, this answers -1.
qint32 rg_VelmoraXuanZeGa6::currentOrNone() const
{
    return rg_CurrentIndex >= 0 && rg_CurrentIndex < m_tabs.size() ? rg_CurrentIndex : -1;
}

void rg_VelmoraXuanZeGa6::rg_SetTabsText(const QString& text)
{
    // Without a window the text is only kept, and onCreated builds the tabs from it.
    if (hasWindow())
        rg_RebuildTabs(text, 0);
    else
        m_tabsText = text;
}

void rg_VelmoraXuanZeGa6::removeAllTabs()
{
    for (const QPointer<rg_VelmoraAnNiu1>& tab : std::as_const(m_tabs)) {
        if (!tab)
            continue;
        tab->rg_Destroy();
        // One of them may be the button whose click is being answered: it goes once that is over.
        tab->deleteLater();
    }
    // m_tabs and m_tabNumbers match index for index, so they must be cleared, extended and
    // shortened together.
    m_tabs.clear();
    m_tabNumbers.clear();
}

void rg_VelmoraXuanZeGa6::rg_RebuildTabs(const QString& text, qint32 noLayout)
{
    QString joined = text;
    joined.replace(QLatin1String("\r\n"), QLatin1String("|"));
    // "A\r\nB|C" becomes three tabs numbered 0, 1 and 2. Splitting an empty text would give one
    // empty part, hence the test; an empty part inside a text still makes a tab without a caption.
    const QStringList parts = joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('|'));
    removeAllTabs();
    for (qsizetype k = 0; k < parts.size(); ++k) {
        auto* tab = new rg_VelmoraAnNiu1(this);
        // Both lists must hold the tab before setupTabButton runs, because that finds the tab's
        // number through its place in m_tabs.
        m_tabs.append(tab);
        m_tabNumbers.append(qint32(k));
        setupTabButton(tab, parts[k]);
    }
    m_tabsText = joined;
    if (!noLayout)
        layOut();
}

qint32 rg_VelmoraXuanZeGa6::measuredTextHeight()
{
    // 0 stands for "not measured yet". rg_SetTabFontText stores a fresh height itself, so the
    // cached one follows a font change.
    if (rg_TextHeight == 0) {
        m_measurer.setFontDescription(m_fontText);
        rg_TextHeight = rg_GetCachedTextHeight(&m_measurer, rg_TextHeightSample, m_fontText);
    }
    return rg_TextHeight;
}

QImage rg_VelmoraXuanZeGa6::renderTabIcon(qint32 icon, double factor)
{
    // The icon is a square sized from the text and rounded down: a text height of 17 and a factor
    // of 1.2 give 20 pixels.
    const qint32 side = qint32(std::trunc(double(measuredTextHeight()) * factor));
    return plat::ui::imageFromBytes(rg_RenderSvgResourceIcon(icon, side, side, true));
}

void rg_VelmoraXuanZeGa6::rg_AddTab(const QString& caption, qint32 noLayout, qint32 icon, double iconFactor)
{
    auto* tab = new rg_VelmoraAnNiu1(this);
    m_tabs.append(tab);
    // Tabs added one at a time all get number 0, unlike those of rg_RebuildTabs. With
    // m_colorPreset at -1 they therefore share the preset stored under 0.
    m_tabNumbers.append(0);
    if (icon != 0)
        tab->rg_NormalBitmap = renderTabIcon(icon, iconFactor);
    setupTabButton(tab, caption);
    if (!noLayout)
        layOut();
}

void rg_VelmoraXuanZeGa6::rg_SetTab(qint32 index, const QString& caption, qint32 noLayout, qint32 icon,
                                    double iconFactor)
{
    rg_VelmoraAnNiu1* tab = tabButton(index);
    if (!tab)
        return;
    // Icon 0 leaves the present picture alone. A picture set here outlasts the next layout only
    // with m_tabsKeepOwnIcons on; otherwise placeTab chooses the button's picture anew from
    // rg_Images.
    if (icon != 0)
        tab->rg_NormalBitmap = renderTabIcon(icon, iconFactor);
    tab->rg_SetCaption(caption);
    if (!noLayout)
        layOut();
}

void rg_VelmoraXuanZeGa6::rg_RemoveTab(qint32 index, qint32 noLayout)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // An entry whose button is already destroyed skips this step but is still taken out of both
    // lists.
    if (rg_VelmoraAnNiu1* tab = m_tabs[index].data()) {
        tab->rg_Destroy();
        tab->deleteLater();
    }
    m_tabs.removeAt(index);
    m_tabNumbers.removeAt(index);
    if (!noLayout)
        layOut();
}

void rg_VelmoraXuanZeGa6::applyPreset(rg_VelmoraAnNiu1* tab, qint32 preset)
{
    if (preset < 0 || preset >= qint32(Presets.size()))
        return;  // the button keeps its own font text and colours
    const Preset& p = Presets[size_t(preset)];
    tab->rg_SetFontText(p.ownFont ? m_fontText : presetOneFont());
    for (size_t s = 0; s < 3; ++s) {
        tab->rg_TextColors[s] = p.text[s];
        tab->rg_BackColors[s] = p.back[s];
        tab->rg_BorderColors[s] = p.border[s];
    }
    // The line belongs to the whole strip, so when tabs use different presets, the last one
    // applied that has a line colour decides it.
    if (p.line != -1)
        m_lineUnder.setColor(p.line);
}

void rg_VelmoraXuanZeGa6::setupTabButton(rg_VelmoraAnNiu1* tab, const QString& caption)
{
    tab->rg_TransparentColor = m_tabTransparentColor;
    tab->rg_LeftPadding = m_tabLeftPadding;
    tab->rg_Centred = rg_TabContentCentred;
    tab->rg_HoverBrightness = m_tabHoverBrightening;
    if (!caption.isEmpty())
        tab->rg_SetCaption(caption);
    tab->rg_CheckMode = 1;
    qint32 preset = m_colorPreset;
    // -1 means that each tab number has its own preset. A number without one gets 0, and that
    // choice is written back so that rg_TabPresets holds an entry for it.
    if (preset == -1) {
        const qint32 number = tabNumber(qint32(m_tabs.indexOf(tab)));
        preset = rg_TabPresets.value(number, 0);
        rg_TabPresets.insert(number, preset);
    }
    applyPreset(tab, preset);
    // Runs after applyPreset, which may just have changed the colour of the line under the tabs,
    // so that the border matches it.
    if (m_pageBorderShown) {
        for (TabStripLine* line : {&m_bottomLine, &m_leftLine, &m_rightLine})
            line->setColor(m_lineUnder.color());
    }
    tab->rg_NoTabStop = 1;
    // Drawn once, when placed.
    tab->rg_AutoRedraw = 0;
    // The size of 50 by 20 pixels is a placeholder until placeTab sets the real rectangle.
    tab->createWindow(this, 0, 0, 50, 20, 0xFFFF, Units::Pixels);
    tab->rg_Clicked.bind(this, [this](rg_VelmoraAnNiu1* b, qint64) { onTabLeftClick(b); });
    tab->rg_RightClicked.bind(this, [this](rg_VelmoraAnNiu1* b, qint64) { onTabRightClick(b); });
    // Reports the current tab, not the button that was hit. The two differ when an rg_TabClicked
    // handler has refused the selection.
    tab->rg_DoubleClicked.bind(this, [this](rg_VelmoraAnNiu1*, qint64) { rg_FireTabDoubleClicked(currentOrNone()); });
}

// --- settings ---------------------------------------------------------------------------------

void rg_VelmoraXuanZeGa6::setTabLeftPadding(qint32 padding)
{
    m_tabLeftPadding = padding;
    for (const QPointer<rg_VelmoraAnNiu1>& tab : std::as_const(m_tabs)) {
        if (tab) {
            tab->rg_LeftPadding = padding;
            tab->rg_Redraw();
        }
    }
}

void rg_VelmoraXuanZeGa6::setTabHoverBrightening(qint32 value)
{
    // Passed to the buttons without a redraw, unlike the padding and the transparent colour.
    m_tabHoverBrightening = value;
    for (const QPointer<rg_VelmoraAnNiu1>& tab : std::as_const(m_tabs)) {
        if (tab)
            tab->rg_HoverBrightness = value;
    }
}

void rg_VelmoraXuanZeGa6::setTabImageTransparentColor(qint32 color)
{
    m_tabTransparentColor = color;
    for (const QPointer<rg_VelmoraAnNiu1>& tab : std::as_const(m_tabs)) {
        if (tab) {
            tab->rg_TransparentColor = color;
            tab->rg_Redraw();
        }
    }
}

void rg_VelmoraXuanZeGa6::setWrapRows(qint32 on)
{
    m_wrapRows = on;
    layOut();
}

void rg_VelmoraXuanZeGa6::setExactTextWidths(qint32 on)
{
    m_exactTextWidths = on;
    layOut();
}

void rg_VelmoraXuanZeGa6::setTabsKeepOwnIcons(qint32 on)
{
    m_tabsKeepOwnIcons = on;
    layOut();
}

void rg_VelmoraXuanZeGa6::setFontText(const QString& fontText)
{
    if (hasWindow())
        rg_SetTabFontText(fontText, 0, 0);
    else
        m_fontText = fontText;
}

void rg_VelmoraXuanZeGa6::rg_SetTabHeight(qint32 height)
{
    // A height below 1 is accepted here and replaced by DefaultTabHeight when a tab is next
    // placed.
    rg_TabHeight = height;
    layOut();
}

void rg_VelmoraXuanZeGa6::rg_EnablePageArea()
{
    m_pageAreaEnabled = 1;
    layOut();
}

void rg_VelmoraXuanZeGa6::rg_ShowPageBorder()
{
    // The border lines appear only if the page area is enabled as well, because rg_LayoutTabs
    // tests that first.
    m_pageBorderShown = 1;
    layOut();
}

void rg_VelmoraXuanZeGa6::rg_SetTabFontText(const QString& fontText, qint32 noLayout, qint32 rescaleImages)
{
    // An empty text keeps the current font, but the height is still measured again and the images
    // may still be resized.
    if (!fontText.isEmpty()) {
        m_fontText = fontText;
        m_fontSize = fontSizeOfFontText(fontText);
        m_measurer.setFontDescription(fontText);
        for (const QPointer<rg_VelmoraAnNiu1>& tab : std::as_const(m_tabs)) {
            if (!tab)
                continue;
            if (tab->hasWindow())
                tab->rg_ApplyFont(fontText, noLayout ? 0 : 1, 0);  // the layout draws it
            else
                tab->rg_FontText = fontText;
        }
    }
    rg_TextHeight = rg_GetCachedTextHeight(&m_measurer, rg_TextHeightSample, m_fontText);
    // With a fixed image width and height, the images are resized only on request. If either is 0
    // they follow the text on every call: a text height of 17 asks for 17 by 17.
    if (hasWindow() && (rg_FixedImageWidth == 0 || rg_FixedImageHeight == 0 || rescaleImages)) {
        if (rg_FixedImageWidth != 0 && rg_FixedImageHeight != 0)
            rg_Images.rg_ResizeAll(rg_FixedImageWidth, rg_FixedImageHeight, false);
        else
            rg_Images.rg_ResizeAll(rg_TextHeight, rg_TextHeight, true);
    }
    if (!noLayout)
        layOut();
}

// --- layout -----------------------------------------------------------------------------------

qint32 rg_VelmoraXuanZeGa6::rg_LayoutTabs(rg_VelmoraAnNiu1* tab, qint32 findOnly)
{
    m_nextX = scaled(rg_LeftMargin);
    m_rowY = scaled(1);
    // A null tab, or one no longer in the list, leaves the selection as it is. The index is stored
    // before the readiness test below, so a tab chosen before the strip is shown is the one
    // selected by the first layout.
    if (tab) {
        const qsizetype found = m_tabs.indexOf(tab);
        if (found >= 0) {
            if (findOnly)
                return qint32(found);
            rg_CurrentIndex = qint32(found);
        }
    }
    if (!rg_LayoutEnabled || !m_ready || !hasWindow())
        return 0;

    // A handler may close the window that holds the strip while a page is created or shown.
    const QPointer<rg_VelmoraXuanZeGa6> self(this);
    // placeTab compares this count before and after creating a page to learn whether another
    // layout ran in between.
    ++m_layoutCount;
    m_currentPage = nullptr;
    m_placing = 1;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        // A layout that ran to its end meanwhile (from a page's creation) has done the rest.
        if (!m_placing)
            return currentOrNone();
        const QPointer<rg_VelmoraAnNiu1> placed = m_tabs[i];
        if (placed)
            placeTab(placed, qint32(i));
        if (!self)
            return 0;
    }
    m_placing = 0;

    const qint32 tabPixels = scaled(rg_TabHeight);
    // At scale 1, a tab height of 30 and a single row at y = 1 give 30, so the line covers the
    // tabs' last pixel row and the page starts at 31.
    m_tabAreaBottom = tabPixels + m_lastRowY - 1;
    m_lineUnder.setGeometry(0, m_tabAreaBottom, width(), 1);

    if (!m_pageAreaEnabled) {
        // Without a page area the strip shrinks to its tabs and the line. The flag and the size
        // are set before setRect so that onResized can recognise the event, and the height test
        // avoids setting the flag when no resize will follow.
        if (height() != m_tabAreaBottom + 1) {
            m_skipNextResize = 1;
            m_selfSetSize = QSize(width(), std::max(0, m_tabAreaBottom + 1));
            setRect(KeepCoordinate, KeepCoordinate, KeepSize, m_tabAreaBottom + 1);
        }
    } else if (m_pageBorderShown) {
        const int h = height() - m_tabAreaBottom;
        m_bottomLine.setGeometry(0, height() - 1, width(), 1);
        m_leftLine.setGeometry(0, m_tabAreaBottom, 1, h);
        m_rightLine.setGeometry(width() - 1, m_tabAreaBottom, 1, h);
        // The three lines are shown and hidden together, so asking one is enough.
        if (m_bottomLine.isHidden()) {
            m_bottomLine.show();
            m_leftLine.show();
            m_rightLine.show();
        }
    } else {
        m_bottomLine.hide();
        m_leftLine.hide();
        m_rightLine.hide();
    }

    bool pageWasHidden = false;
    QWidget* const page = m_currentPage;
    if (page) {
        const int b = m_pageBorderShown ? 1 : 0;
        // The border takes one pixel on each side. In a strip of 600 by 400 with 30-pixel tabs at
        // y = 1, the page gets x 1, y 31, width 598 and height 400 - 1 - 30 - 2 = 367.
        const QRect want(b, tabPixels + m_lastRowY, width() - 2 * b,
                         std::max(0, height() - m_lastRowY - tabPixels - 2 * b));
        if (auto* control = dynamic_cast<plat::ui::Control*>(page))
            control->setRect(want.x(), want.y(), want.width(), want.height());
        else if (page->geometry() != want)
            page->setGeometry(want);
        // A plain control shows no frame of its own inside the page area.
        if (auto* frame = qobject_cast<QFrame*>(page); frame && !page->isWindow())
            frame->setFrameStyle(QFrame::NoFrame);
        // Must be read before show(), since it decides whether rg_TabPageShown fires. A layout
        // that finds the page already showing, such as one after a resize, does not fire it again.
        pageWasHidden = page->isHidden();
        page->show();
    }
    // When no tabs are left, the list still holds the pages of the previous layout and page is
    // null, so they are all hidden.
    for (const QPointer<QWidget>& other : std::as_const(m_placedPages)) {
        if (other && other != page)
            other->hide();
    }
    if (!self)
        return 0;
    if (page && pageWasHidden) {
        rg_TabPageShown.fire(this, rg_TabPageShown.extra(), rg_CurrentIndex);
        if (!self)
            return 0;
    }
    // Fires only when the value differs from the last one reported. At scale 1 with 30-pixel tabs,
    // wrapping into a second row at y = 32 moves the bottom from 30 to 61.
    if (m_tabAreaBottom != m_lastReportedBottom) {
        m_lastReportedBottom = m_tabAreaBottom;
        rg_TabAreaHeightChanged.fire(this, rg_TabAreaHeightChanged.extra());
        if (!self)
            return 0;
    }
    return currentOrNone();
}

qint32 rg_VelmoraXuanZeGa6::placeTab(rg_VelmoraAnNiu1* tab, qint32 i)
{
    if (rg_TabHeight < 1)
        rg_TabHeight = DefaultTabHeight;
    // Keeps the button from redrawing itself at each change below; it is switched on again once
    // everything but the page is settled.
    tab->rg_AutoRedraw = 0;

    // Icon.
    if (m_tabsKeepOwnIcons) {
        if (tab->rg_TransparentColor != m_tabTransparentColor) {
            tab->rg_TransparentColor = m_tabTransparentColor;
            tab->rg_Redraw();
        }
        tab->rg_HoverBrightness = m_tabHoverBrightening;
    } else {
        const QImage first = rg_Images.rg_GetImage(0);
        // With one image and three tabs, rg_FirstImageForAll gives that image to all three;
        // without it, the second and third tabs reach the last branch. A null image inside the
        // list is replaced by the first one under the same setting.
        if (i < rg_Images.count()) {
            QImage image = rg_Images.rg_GetImage(i);
            if (image.isNull() && rg_FirstImageForAll && !first.isNull())
                image = first;
            tab->rg_NormalBitmap = image;
            tab->rg_TransparentColor = m_tabTransparentColor;
            tab->rg_HoverBrightness = m_tabHoverBrightening;
        } else if (rg_FirstImageForAll && !first.isNull()) {
            tab->rg_NormalBitmap = first;
            tab->rg_TransparentColor = m_tabTransparentColor;
            tab->rg_HoverBrightness = m_tabHoverBrightening;
        } else {
            tab->rg_SetBitmapFromResource(0);
        }
    }
    const bool hasIcon = !tab->rg_NormalBitmap.isNull();

    // Width.
    const QString caption = tab->rg_GetCaption();
    // The caption as the tab draws it (the measurer carries the tabs' font); the estimate only
    // widens a tab beyond it, never cuts its caption.
    const qint32 drawnWidth = rg_GetCachedTextWidth(&m_measurer, caption, m_fontText);
    const qint32 textWidth =
        m_exactTextWidths ? drawnWidth : std::max(drawnWidth, rg_EstimateTextWidth(caption, m_fontSize, 0.6));
    // At scale 1, a text 40 wide with an extra padding of 4 gives 40 + 15 + 8 = 63. A 16-pixel
    // icon with a gap of 4 makes it 83.
    qint32 w = textWidth + scaled(textWidth < 1 ? 10 : 15) + 2 * scaled(rg_ExtraPadding);
    if (hasIcon)
        w += tab->rg_NormalBitmap.width() + scaled(tab->rg_ImageGap);
    const qint32 stripWidth = width();
    QString tipSuffix;
    // In a strip 600 wide with rg_TabsPerRow 4 and no left padding, a tab wider than 600 / 5 = 120
    // is cut to 595 / 5 = 119. Its caption may no longer fit, so it is added to the tooltip.
    if (rg_TabsPerRow > 0 && w > stripWidth / (rg_TabsPerRow + 1)) {
        w = (stripWidth - scaled(m_tabLeftPadding) - rg_TabsPerRow - 1) / (rg_TabsPerRow + 1);
        tipSuffix = caption;
    }
    // In a strip 300 wide, a tab of 80 at x = 250 moves to a new row with wrapping on and is cut
    // to 50 without it. The first tab never wraps, and a tab too wide even for a new row is cut as
    // well.
    if (m_nextX + w > stripWidth) {
        if (i != 0 && m_wrapRows) {
            m_rowY += rg_ScaleByDpi(rg_TabHeight + 1);
            m_nextX = rg_ScaleByDpi(5);
        }
        if (m_nextX + w > stripWidth)
            w = stripWidth - m_nextX;
    }
    tab->setRect(m_nextX, m_rowY, w, scaled(rg_TabHeight));
    m_nextX += w + scaled(1);
    // Kept apart from m_rowY, which each rg_LayoutTabs call resets, even one that only looks up an
    // index.
    m_lastRowY = m_rowY;

    // Run for every placed tab, this also unchecks the one selected before.
    tab->rg_SetChecked(i == rg_CurrentIndex ? 1 : 0);

    // Tooltip.
    const auto fromTemplate = [&](const QString& pattern) {
        QString tip = pattern;
        tip.replace(NumberPlaceholder, QString::number(i + 1));
        tab->rg_SetTipText(tip + tipSuffix);
    };
    if (i < rg_TipTemplates.size()) {
        fromTemplate(rg_TipTemplates[i]);
    } else if (rg_FirstTipForAll && !rg_TipTemplates.isEmpty()) {
        fromTemplate(rg_TipTemplates[0]);
    } else {
        tab->setTipText(QString());
        if (!tipSuffix.isEmpty())
            tab->rg_SetTipText(tipSuffix);
    }

    // Page.
    if (i == 0)
        m_placedPages.clear();
    // Pages are matched by tab position, and tabs from PageSlots onwards have none.
    QWidget* page = i < PageSlots ? rg_Pages[size_t(i)].data() : nullptr;
    tab->rg_AutoRedraw = 1;
    if (!page) {
        tab->rg_Redraw();
        return m_nextX;
    }
    m_placedPages.append(page);
    const QPointer<QWidget> pageGuard(page);
    const QPointer<rg_VelmoraAnNiu1> tabGuard(tab);
    // A page's window is created only when its tab is selected, so unselected pages cost nothing
    // yet.
    if (i == rg_CurrentIndex && !pageExists(page)) {
        const QString saved = caption;
        tab->rg_SetCaption(LoadingCaption);
        // Puts the loading caption on screen at once, because the creation below runs to its end
        // before control returns here.
        tab->presentNow();
        // Created hidden, for the layout to show, unless a layout run during its creation has
        // shown it already.
        const int layoutsBefore = m_layoutCount;
        // The cast holds because pageExists answers false only for a plat::ui::Control.
        auto* control = static_cast<plat::ui::Control*>(page);
        control->createWindow(this, 0, 0, 500, 500, 0xFFFF, Units::Pixels);
        if (pageGuard && m_layoutCount == layoutsBefore)
            pageGuard->hide();
        if (tabGuard)
            tabGuard->rg_SetCaption(saved);
    } else {
        tab->rg_Redraw();
    }
    // Creation may have failed or destroyed the page, so both are tested again before it is
    // adopted and becomes the page to show.
    if (pageGuard && pageExists(pageGuard)) {
        if (pageGuard->parentWidget() != this)
            pageGuard->setParent(this);
        if (i == rg_CurrentIndex)
            m_currentPage = pageGuard.data();
    }
    return m_nextX;
}

// --- clicks -----------------------------------------------------------------------------------

qint32 rg_VelmoraXuanZeGa6::rg_FireTabClicked(qint32 index)
{
    // An answer of 0 lets onTabLeftClick go on and select the tab. With rg_LeftClickSelectsFirst
    // on, the tab is already selected and the answer is ignored.
    return rg_TabClicked.fireOr(0, this, rg_TabClicked.extra(), index);
}

qint32 rg_VelmoraXuanZeGa6::rg_FireTabSelected(qint32 index)
{
    return rg_TabSelected.fireOr(0, this, rg_TabSelected.extra(), index);
}

qint32 rg_VelmoraXuanZeGa6::rg_FireTabSelectedByRightClick(qint32 index)
{
    return rg_TabSelectedByRightClick.fireOr(0, this, rg_TabSelectedByRightClick.extra(), index);
}

qint32 rg_VelmoraXuanZeGa6::rg_FireTabRightClicked(qint32 index)
{
    return rg_TabRightClicked.fireOr(0, this, rg_TabRightClicked.extra(), index);
}

qint32 rg_VelmoraXuanZeGa6::rg_FireTabDoubleClicked(qint32 index)
{
    return rg_TabDoubleClicked.fireOr(0, this, rg_TabDoubleClicked.extra(), index);
}

void rg_VelmoraXuanZeGa6::onTabLeftClick(rg_VelmoraAnNiu1* tab)
{
    // Any handler may rebuild the tabs or close the strip's window.
    const QPointer<rg_VelmoraXuanZeGa6> self(this);
    const QPointer<rg_VelmoraAnNiu1> clicked(tab);
    // Two orders exist. Here the tab is selected first and then rg_TabSelected and rg_TabClicked
    // report it; below, rg_TabClicked comes first and its answer can refuse the selection.
    if (rg_LeftClickSelectsFirst) {
        const qint32 i = rg_LayoutTabs(tab, 0);
        if (!self)
            return;
        rg_FireTabSelected(i);
        if (!self)
            return;
        rg_FireTabClicked(i);
        return;
    }
    m_pendingIndex = qint32(m_tabs.indexOf(tab));
    const qint32 pending = m_pendingIndex;
    const qint32 answer = rg_FireTabClicked(pending);
    if (!self)
        return;
    if (answer == 0) {
        // If the handler removed the tab, it is not found and the selection stays put. The event
        // after it still carries the index the tab had before the handler ran.
        rg_LayoutTabs(clicked, 0);
        if (!self)
            return;
        rg_FireTabSelected(pending);
        if (!self)
            return;
    } else if (clicked) {
        // The click toggled the tab: it shows again whether it is the current one.
        clicked->rg_SetChecked(pending == currentOrNone() ? 1 : 0);
    }
    m_pendingIndex = -1;
}

void rg_VelmoraXuanZeGa6::onTabRightClick(rg_VelmoraAnNiu1* tab)
{
    const QPointer<rg_VelmoraXuanZeGa6> self(this);
    const QPointer<rg_VelmoraAnNiu1> clicked(tab);
    // The same two orders as for the left button, with the right-click events and a switch of
    // their own.
    if (rg_RightClickSelectsFirst) {
        const qint32 i = rg_LayoutTabs(tab, 0);
        if (!self)
            return;
        rg_FireTabSelectedByRightClick(i);
        if (!self)
            return;
        rg_FireTabRightClicked(i);
        return;
    }
    m_pendingIndex = qint32(m_tabs.indexOf(tab));
    const qint32 pending = m_pendingIndex;
    const qint32 answer = rg_FireTabRightClicked(pending);
    if (!self)
        return;
    if (answer == 0) {
        rg_LayoutTabs(clicked, 0);
        if (!self)
            return;
        rg_FireTabSelectedByRightClick(pending);
        if (!self)
            return;
    }
    m_pendingIndex = -1;
}

// Hits on the strip itself rather than on a tab are reported with index -1.
void rg_VelmoraXuanZeGa6::onLButtonDblClk(int, int, int) { rg_FireTabDoubleClicked(-1); }

void rg_VelmoraXuanZeGa6::onRButtonDown(int, int, int) { rg_FireTabRightClicked(-1); }

void rg_VelmoraXuanZeGa6::onLineFocus(TabStripLine* line, bool gained)
{
    // All four lines are bound to this function, but only the bottom one stands for the strip's
    // focus.
    if (line != &m_bottomLine)
        return;
    if (gained)
        rg_GotFocus.fire(this, rg_GotFocus.extra());
    else
        rg_LostFocus.fire(this, rg_LostFocus.extra());
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
