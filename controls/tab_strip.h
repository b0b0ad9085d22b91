#pragma once
// The tab strip: one or more rows of check-mode buttons across the top, a line under them and,
// optionally, a page area below with a border and one page widget per tab. The strip sizes each
// tab to its caption and icon, wraps or limits the rows, and turns clicks on the tabs into its
// own events. GUI thread only.
#include "controls/button.h"
#include "controls/image_group.h"
#include "platform/event.h"
#include "platform/ui/control.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

// A one-pixel line of the strip: a plain widget filled with its colour that reports focus.
class TabStripLine : public QWidget {
public:
    explicit TabStripLine(QWidget* parent = nullptr);
    qint32 color() const { return m_color; }
    // 0x00BBGGRR; repaints.
    void setColor(qint32 color);

    plat::Event<void(TabStripLine*)> focusGained;
    plat::Event<void(TabStripLine*)> focusLost;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    qint32 m_color = 0xB99D7F;
};

class rg_VelmoraXuanZeGa6 : public plat::ui::Control {
public:
    static constexpr int DesignWidth = 600;
    static constexpr int DesignHeight = 420;
    static constexpr int PageSlots = 100;
    static constexpr int DefaultTabHeight = 45;
    static constexpr qint32 LineColor = 0xB99D7F;

    explicit rg_VelmoraXuanZeGa6(QWidget* parent = nullptr);
    ~rg_VelmoraXuanZeGa6() override;

    // --- members the owners write directly (they take effect at the next layout) ----------
    qint32 rg_CurrentIndex = 0;  // beyond the last tab reads as none (-1)
    qint32 rg_TabHeight = DefaultTabHeight;
    // The page of tab 0 to 99. A page that is a control without window is created, as a child
    // of the strip, when its tab is first laid out as the current one. The strip does not own
    // its pages: it hands those it still parents back (without parent) when it is destroyed.
    std::array<QPointer<QWidget>, PageSlots> rg_Pages;
    rg_VelmoraTuPianZu rg_Images;  // tab icons by tab index
    qint32 rg_TextHeight = 0;      // pixels; 0 until measured
    qint32 rg_FixedImageWidth = 0;
    qint32 rg_FixedImageHeight = 0;
    QMap<qint32, qint32> rg_TabPresets;  // colour preset by tab number, read for preset -1
    QStringList rg_TipTemplates;         // "[序号]" stands for the tab's number from 1
    qint32 rg_LeftMargin = 5;
    qint32 rg_LayoutEnabled = 1;
    qint32 rg_TabContentCentred = 1;  // reaches tabs set up afterwards
    qint32 rg_ExtraPadding = 0;       // added twice to every tab's width
    qint32 rg_FirstImageForAll = 0;
    qint32 rg_FirstTipForAll = 0;
    qint32 rg_TabsPerRow = 0;  // 0: no limit
    qint32 rg_LeftClickSelectsFirst = 1;
    qint32 rg_RightClickSelectsFirst = 1;

    // --- settings with effects --------------------------------------------------------------
    qint32 colorPreset() const { return m_colorPreset; }
    // 0 to 4 the presets, -1 per tab, other values the button's own colours; reaches tabs set
    // up afterwards.
    void setColorPreset(qint32 preset) { m_colorPreset = preset; }
    qint32 tabLeftPadding() const { return m_tabLeftPadding; }
    void setTabLeftPadding(qint32 padding);
    qint32 tabHoverBrightening() const { return m_tabHoverBrightening; }
    void setTabHoverBrightening(qint32 value);
    qint32 tabImageTransparentColor() const { return m_tabTransparentColor; }
    void setTabImageTransparentColor(qint32 color);
    qint32 wrapRows() const { return m_wrapRows; }
    void setWrapRows(qint32 on);
    qint32 exactTextWidths() const { return m_exactTextWidths; }
    void setExactTextWidths(qint32 on);
    qint32 tabsKeepOwnIcons() const { return m_tabsKeepOwnIcons; }
    void setTabsKeepOwnIcons(qint32 on);
    QString fontText() const { return m_fontText; }
    void setFontText(const QString& fontText);
    qint32 fontSize() const { return m_fontSize; }

    // --- state the owners read ------------------------------------------------------------
    QString tabsText() const { return m_tabsText; }
    qint32 tabCount() const { return qint32(m_tabs.size()); }
    rg_VelmoraAnNiu1* tabButton(qint32 index) const;
    // The number a tab was made with (its position for tabs from text, 0 for added ones).
    qint32 tabNumber(qint32 index) const;
    qint32 tabAreaBottom() const { return m_tabAreaBottom; }
    qint32 pageAreaEnabled() const { return m_pageAreaEnabled; }
    qint32 pageBorderShown() const { return m_pageBorderShown; }
    qint32 isReady() const { return m_ready; }
    qint32 isPlacing() const { return m_placing; }
    qint32 pendingTabIndex() const { return m_pendingIndex; }
    QWidget* currentPage() const { return m_currentPage; }
    TabStripLine& lineUnderTabs() { return m_lineUnder; }
    TabStripLine& bottomBorderLine() { return m_bottomLine; }
    TabStripLine& leftBorderLine() { return m_leftLine; }
    TabStripLine& rightBorderLine() { return m_rightLine; }
    // How many layouts placed the tabs (tests).
    int layoutCount() const { return m_layoutCount; }

    // --- operations ---------------------------------------------------------------------------
    void rg_SetTabsText(const QString& text);
    void rg_RebuildTabs(const QString& text, qint32 noLayout);
    void rg_AddTab(const QString& caption, qint32 noLayout, qint32 icon, double iconFactor);
    void rg_SetTab(qint32 index, const QString& caption, qint32 noLayout, qint32 icon, double iconFactor);
    // Removes one tab: its button's window goes (the button itself once its own events are over)
    // and the tabs after it move down. The current index is left as it is.
    void rg_RemoveTab(qint32 index, qint32 noLayout);
    void rg_SetTabHeight(qint32 height);
    void rg_EnablePageArea();
    void rg_ShowPageBorder();
    void rg_SetTabFontText(const QString& fontText, qint32 noLayout, qint32 rescaleImages);
    // With a tab of the strip and findOnly: its index. With such a tab: makes it current and lays
    // out. Returns the current index (-1 beyond the last tab), or 0 when nothing was laid out.
    qint32 rg_LayoutTabs(rg_VelmoraAnNiu1* tab, qint32 findOnly);

    // Events; each handler gets the strip and the binding's extra value first.
    using IndexEvent = plat::Event<qint32(rg_VelmoraXuanZeGa6*, qint64, qint32 index)>;
    using PlainEvent = plat::Event<qint32(rg_VelmoraXuanZeGa6*, qint64)>;
    PlainEvent rg_TabAreaHeightChanged;
    IndexEvent rg_TabPageShown;
    IndexEvent rg_TabClicked;  // with left click selects first 0: non-zero keeps the current tab
    IndexEvent rg_TabSelected;
    IndexEvent rg_TabSelectedByRightClick;
    IndexEvent rg_TabRightClicked;  // -1 outside the tabs; non-zero keeps the current tab
    IndexEvent rg_TabDoubleClicked;
    PlainEvent rg_GotFocus;
    PlainEvent rg_LostFocus;

    qint32 rg_FireTabClicked(qint32 index);
    qint32 rg_FireTabSelected(qint32 index);
    qint32 rg_FireTabSelectedByRightClick(qint32 index);
    qint32 rg_FireTabRightClicked(qint32 index);
    qint32 rg_FireTabDoubleClicked(qint32 index);

    qint32 backgroundColor() const override;

protected:
    void onCreate() override;
    void onCreated() override;
    void onShown() override;
    void onResized(int width, int height) override;
    void onLButtonDblClk(int x, int y, int keys) override;
    void onRButtonDown(int x, int y, int keys) override;

private:
    void setupTabButton(rg_VelmoraAnNiu1* tab, const QString& caption);
    qint32 placeTab(rg_VelmoraAnNiu1* tab, qint32 index);
    void removeAllTabs();
    void applyPreset(rg_VelmoraAnNiu1* tab, qint32 preset);
    QImage renderTabIcon(qint32 icon, double factor);
    qint32 measuredTextHeight();
    qint32 currentOrNone() const;
    void layOut() { rg_LayoutTabs(nullptr, 0); }
    void onTabLeftClick(rg_VelmoraAnNiu1* tab);
    void onTabRightClick(rg_VelmoraAnNiu1* tab);
    void onLineFocus(TabStripLine* line, bool gained);

    TabStripLine m_lineUnder;
    plat::ui::Control m_measurer;
    TabStripLine m_bottomLine;
    TabStripLine m_leftLine;
    TabStripLine m_rightLine;
    QList<QPointer<rg_VelmoraAnNiu1>> m_tabs;
    QList<qint32> m_tabNumbers;
    QString m_tabsText;
    qint32 m_wrapRows = 0;
    qint32 m_pageAreaEnabled = 0;
    qint32 m_placing = 0;
    qint32 m_lastReportedBottom = 0;
    qint32 m_tabAreaBottom = 0;
    qint32 m_pageBorderShown = 0;
    qint32 m_skipNextResize = 0;
    QSize m_selfSetSize;  // the size the strip gave itself; only that resize is skipped
    qint32 m_tabTransparentColor = 0xFFFFFF;
    qint32 m_tabHoverBrightening = 30;
    QString m_fontText = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
    qint32 m_tabLeftPadding = 5;
    qint32 m_fontSize = 13;
    qint32 m_colorPreset = -1;
    qint32 m_nextX = 0;
    qint32 m_rowY = 0;
    qint32 m_lastRowY = 0;
    qint32 m_exactTextWidths = 0;
    qint32 m_tabsKeepOwnIcons = 0;
    QPointer<QWidget> m_currentPage;
    QList<QPointer<QWidget>> m_placedPages;
    qint32 m_pendingIndex = -1;
    qint32 m_ready = 0;
    int m_layoutCount = 0;
};

// The number between the first and the second comma of a font text (leading blanks skipped,
// read up to the first character that is no digit); 0 when there is none.
qint32 fontSizeOfFontText(const QString& fontText);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
