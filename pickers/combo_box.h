#pragma once
// The custom-drawn combo box: a field one row high showing the current item (or, in the editable
// style, an edit part), an optional caption and icon column, a drop button, and a drop list that
// opens below or above the field by making the control itself taller. While the list is open a
// control inside a child window is moved into its top-level window, so the list is not cut off.
// Colour mode (items are colours, item 0 opens the colour picker), web-address mode and a
// date-time typing mode of the edit part. GUI thread only.
#include "controls/image_group.h"
#include "controls/item_record.h"
#include "controls/scroll_bar.h"
#include "engine/work_queue.h"
#include "platform/event.h"
#include "platform/ui/control.h"
#include "util/ui/font_description.h"
#include "util/ui/mouse_tracker.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class rg_VelmoraZuGeKuang1 : public plat::ui::Control {
public:
    static constexpr int DesignWidth = 636;
    static constexpr int DesignHeight = 223;
    static constexpr int EditPartId = 101;
    static constexpr int ScrollBarId = 0xFFFF;
    static constexpr const char* SeparatorText = "[-]";

    explicit rg_VelmoraZuGeKuang1(QWidget* parent = nullptr);
    ~rg_VelmoraZuGeKuang1() override;

    // Members, in the order the control keeps them. Owners write rg_Style, rg_NoDropButton,
    // rg_DateTimeMode and rg_Numbering (and the flags nobody else sets) directly, then call
    // rg_Redraw.
    qint32 rg_IconDrawWidth = 0;
    qint32 rg_IconDrawHeight = 0;
    qint32 rg_NoTabStop = 0;
    QString rg_Caption;
    qint32 rg_CaptionWidth = 0;
    qint32 rg_CaptionHeight = 0;
    qint32 rg_ColorMode = 0;
    qint32 rg_CustomColor = 0;
    QList<rg_VelmoraXiangMu> rg_Items;
    rg_VelmoraTuPianZu rg_Icons;
    qint32 rg_FieldHeight = 0;
    qint32 rg_TextHeight = 0;
    qint32 rg_AutoRedraw = 1;
    qint32 rg_Shown = 0;
    rg_Velmora_MingLingJi::rg_VelmoraZiTiLei1 rg_Font;
    qint32 rg_UrlMode = 0;
    QString rg_TipText;
    QString rg_FontText;
    qint32 rg_Numbering = 0;
    qint32 rg_EmptyIconIsZero = 1;
    qint32 rg_IconHeight = 0;
    qint32 rg_IconWidth = 0;
    qint32 rg_SavedIndex = 0;
    QString rg_FieldSeparator = QStringLiteral("|");
    qint32 rg_CurrentIndex = -1;
    qint32 rg_RequestedIndex = -1;
    qint32 rg_DateTimeMode = 0;
    qint32 rg_ListOpen = 0;
    qint32 rg_Margin = 5;
    qint32 rg_BorderColor = 0xAD9EB1;
    qint32 rg_HotBorderColor = 0xFF8800;
    qint32 rg_FieldColor = 0xECECEC;
    qint32 rg_Hot = 0;
    qint32 rg_ButtonHot = 0;
    rg_Velmora_MingLingJi::rg_VelmoraYiRuYiChuShiJianLei rg_MouseTracker;
    qint32 rg_DrawX = 0;
    qint32 rg_DrawY = 0;
    qint32 rg_PlacedOpen = 0;
    qint32 rg_FirstVisibleRow = 0;
    QStringList rg_ValueTexts;
    qint32 rg_PadNumbers = 1;
    qint32 rg_OpensUpward = 0;
    qint32 rg_ListHeight = 0;
    rg_Velmora_MingLingJi::rg_VelmoraDuiLieLei rg_RedrawQueue;
    qint32 rg_CaptionColor = 0xC06000;
    QString rg_SavedTipText;
    qint32 rg_AskFieldTextColor = 0;
    qint32 rg_NumberedCount = 0;
    qint32 rg_NoDropButton = 0;
    qint32 rg_SelfResizing = 0;
    qint32 rg_LastHoverRow = -1;
    qint32 rg_HoverRow = -1;
    qint32 rg_MouseInside = 0;
    QRect rg_ClosedRect;
    qint32 rg_Style = 2;  // 2 list only, 1 editable
    qint32 rg_Disabled = 0;
    qint32 rg_OpenPosition = 1;
    qint32 rg_PressInside = 0;
    qint32 rg_FieldPressed = 0;
    qint32 rg_OpenWhenEmpty = 0;
    qint32 rg_PasteWhenEmpty = 0;
    qint32 rg_HasFocus = 0;
    QPointer<QWidget> rg_ParentWindow;
    QPointer<QWidget> rg_HostWindow;
    qint32 rg_TypedDigits = 0;

    // Events; each handler gets the combo box and the binding's extra value first.
    using Self = rg_VelmoraZuGeKuang1;
    plat::Event<void(Self*, qint64)> rg_SelectionChanged;
    plat::Event<void(Self*, qint64)> rg_EditTextChanged;
    plat::Event<qint32(Self*, qint64)> rg_BeforeDrop;  // non-zero keeps the list closed
    plat::Event<void(Self*, qint64)> rg_ListClosed;
    plat::Event<void(Self*, qint64, qint32 key, qint32 modifiers)> rg_EditKeyDown;
    plat::Event<void(Self*, qint64, qint32 key, qint32 modifiers)> rg_EditKeyUp;
    plat::Event<qint32(Self*, qint64, qint32 color)> rg_QueryItemTextColor;
    plat::Event<void(Self*, qint64, qint32 x, qint32 y, qint32 keys)> rg_MouseMoved;
    plat::Event<void(Self*, qint64)> rg_MouseEntered;
    plat::Event<void(Self*, qint64)> rg_MouseLeft;
    plat::Event<void(Self*, qint64, qint32 x, qint32 y, qint32 keys)> rg_LeftButtonDown;
    plat::Event<qint32(Self*, qint64)> rg_FieldClicked;              // 1 keeps the list closed
    plat::Event<qint32(Self*, qint64, qint32 index)> rg_ItemChosen;  // non-zero cancels the choice
    plat::Event<void(Self*, qint64)> rg_EditSelectionChanged;
    plat::Event<qint32(Self*, qint64, const QString& text)> rg_SelectionChanging;  // non-zero keeps the edit text
    plat::Event<void(Self*, qint64)> rg_ColorChanged;
    plat::Event<void(Self*, qint64)> rg_FocusGained;
    plat::Event<void(Self*, qint64)> rg_FocusLost;
    plat::Event<void(Self*, qint64)> rg_RightClicked;
    plat::Event<void(Self*, qint64)> rg_DoubleClicked;
    plat::Event<void(Self*, qint64, QWidget* editPart)> rg_EditFocusLost;
    plat::Event<void(Self*, qint64, QWidget* editPart)> rg_EditFocusGained;

    // --- items and operations ----------------------------------------------------------------
    void rg_SetItemsText(const QString& text);
    void rg_SetCurrentIndex(qint32 index);
    qint32 rg_GetCurrentIndex() const;
    void rg_SetText(const QString& text);
    QString rg_GetText() const;
    QString rg_GetItemText(qint32 index) const;
    qint32 rg_GetItemValue(qint32 index) const;
    qint32 rg_FindSeparatorItem() const;
    void rg_InsertItem(const QString& text, qint32 iconIndex, const QString& valueText);
    // The index must lie within the items (the caller checks it).
    void rg_RemoveItem(qint32 index);
    qint32 rg_GetColor() const;
    void rg_SetColor(qint32 color);
    void rg_SetCaption(const QString& caption);
    void rg_SetTipText(const QString& text);
    void rg_SetFontText(const QString& fontText);
    void rg_ApplyFont(const QString& fontText, qint32 noRedraw, qint32 forceIcons);
    void rg_SetItemImage(qint32 resourceId, qint32 index);
    void rg_SetDisabled(qint32 flag);
    // Before creation only: the edit part becomes multi-line; its text then hands out CRLF.
    void rg_SetEditMultiLine();
    void rg_CopyFrom(const rg_VelmoraZuGeKuang1& other);
    void rg_Destroy();

    // Rewrites an LF-only items text (two lines per item: text, value) with CRLF line breaks.
    QString rg_ConvertLineBreaks(const QString& text) const;
    void rg_ParseItemsText(const QString& text);
    void rg_MeasureCaption();

    // --- drawing, drop list and input ---------------------------------------------------------
    void rg_Redraw();
    void rg_ToggleDropList();
    void rg_PlaceDropList();
    // top: the control's top in its parent, or KeepCoordinate for its current top.
    qint32 rg_FitListHeight(qint32 top);
    qint32 rg_GetRowHeight() const;
    qint32 rg_GetVisibleRowCount() const;
    qint32 rg_GetButtonLeft() const;
    rg_VelmoraGunDongTiao1* rg_GetListScrollBar();
    void rg_OnMouseMove(QWidget* source, qint32 x, qint32 y, qint32 keys);
    void rg_OnRightClick(QWidget* source);
    qint32 rg_FireSelectionChanged();
    qint32 rg_FireColorChanged();

    // --- date-time typing ---------------------------------------------------------------------
    // key: a virtual-key code, or -1 to select the part under the caret. 0 for -1, else 1.
    qint32 rg_EditDateTimePart(qint32 key);

    // The edit part's widget (QLineEdit, or QPlainTextEdit when multi-line); null before creation.
    QWidget* editWidget() const;
    bool editIsMultiLine() const { return m_multiLine; }
    // The tooltip the control shows now.
    QString shownTipText() const { return tipText(); }
    int drawCount() const { return m_drawCount; }

    qint32 backgroundColor() const override;

protected:
    void onCreate() override;
    void onCreated() override;
    void onShown() override;
    void onResized(int width, int height) override;
    void onMouseMove(int x, int y, int keys) override;
    void onLButtonDown(int x, int y, int keys) override;
    void onLButtonUp(int x, int y, int keys) override;
    void onLButtonDblClk(int x, int y, int keys) override;
    void onRButtonUp(int x, int y, int keys) override;
    bool onMouseWheel(int notches, int keys, int x, int y) override;
    void onFocusIn() override;
    void onFocusOut() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ItemCall {
        qint32 rowHeight = 0;
        bool hovered = false;
        bool current = false;
        bool editShowsText = false;
        qint32 rightReserve = 0;
        bool field = false;
        qint32 number = 0;
    };
    void drawItem(const rg_VelmoraXiangMu& item, const ItemCall& call);
    // Closes an open list without taking a row.
    void closeWithoutChoice();
    void onTrackerLeave();
    bool choosable(qint32 index) const;
    qint32 margin() const;
    qint32 fieldTop() const;
    qint32 editLeft() const;
    void placeSelf(qint32 x, qint32 y, qint32 w, qint32 h);
    void reparent(QWidget* parent);
    void watchOutside(bool on);
    void openPickerFor();
    QFont rowFont(bool bold) const;
    QString composedTip() const;

    // Edit part access that works before the window exists.
    QString editText() const;
    void setEditText(const QString& text);
    qint32 editSelectionStart() const;
    void selectEdit(qint32 start, qint32 end);
    void replaceEditSelection(const QString& text);
    bool editEvent(QEvent* event);

    // Date-time typing beyond the Part's one part at a time (combo_date_time.cpp).
    void dateTimeKeyPress(QKeyEvent* key);
    void typeDateTimeDigit(qint32 digit);
    void typeDateTimeSeparator();
    void pasteDateTime(const QString& pasted);
    // Writes a whole date typed over the field in the usual layout; the typing is then over.
    void finishDateEntry();
    bool dateEntryActive() const;
    void showDateEntry(const QString& entry);
    bool wholeEditSelected() const;
    // A day beyond the month's last becomes the last (the wanted day is kept for a later month).
    void keepDayInMonth();
    bool outsideEvent(QObject* watched, QEvent* event);

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    bool m_multiLine = false;
    QString m_pendingEditText;
    std::unique_ptr<rg_VelmoraGunDongTiao1> m_scrollBar;
    bool m_watching = false;
    bool m_reparenting = false;
    bool m_resendingRelease = false;
    int m_editWheel = 0;
    qint32 m_typedValue = 0;      // the value of the digits typed into the selected part
    bool m_partAdvanced = false;  // the part was selected because the one before it was filled
    qint32 m_wantedDay = 0;       // the day before a shorter month cut it, 0 when none was cut
    QString m_dateEntry;          // a date being typed over the whole field
    int m_drawCount = 0;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
