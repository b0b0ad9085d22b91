// The combo box's class, items, items text and the operations its owners call.
#include "pickers/combo_box.h"

#include "config/ui_caches.h"
#include "platform/numbers.h"
#include "platform/ui/colors.h"
#include "platform/ui/font_service.h"
#include "platform/ui/scale.h"
#include "util/ui/text_measure.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using namespace rg_Velmora_MingLingJi;

namespace {

// A first line that starts with this marker is not an item; the rest of that line becomes the
// field separator.
const QString ParameterSeparatorMarker = QStringLiteral("{参数分隔符}");
// Written in an item's text where a bar is to be shown. It is replaced after the line has been
// split, so it also works when the bar itself is the field separator.
const QString BarCode = QStringLiteral("{124}");
const QString DefaultFont = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");

}  // namespace

rg_VelmoraZuGeKuang1::rg_VelmoraZuGeKuang1(QWidget* parent) : plat::ui::Control(parent)
{
    rg_Font.rg_SetFromText(DefaultFont);
    setFontDescription(DefaultFont);
    rg_MouseTracker.leave.bind(this, [this](rg_VelmoraYiRuYiChuShiJianLei*, QWidget*, QWidget*, qint32) {
        onTrackerLeave();
        return 0;
    });
    // The content of the queue item does not matter here: taking one out of the queue is the
    // signal to redraw.
    rg_RedrawQueue.rg_ItemTaken.bind(this, [this](rg_VelmoraDuiLieLei*, qint64, const QueueItem&) { rg_Redraw(); });
}

// Repeats the first two steps of rg_Destroy for a box that is deleted directly. After rg_Destroy
// both calls run a second time.
rg_VelmoraZuGeKuang1::~rg_VelmoraZuGeKuang1()
{
    detachEvents();
    watchOutside(false);
}

qint32 rg_VelmoraZuGeKuang1::backgroundColor() const { return 0x00FFFFFF; }

// --- items text -----------------------------------------------------------------------------

QString rg_VelmoraZuGeKuang1::rg_ConvertLineBreaks(const QString& text) const
{
    QStringList pieces;
    QString piece;
    for (QChar ch : text) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            pieces << piece;
            piece.clear();
        } else {
            piece += ch;
        }
    }
    pieces << piece;
    QStringList lines;
    // Pieces are taken in pairs and an unpaired last one is dropped. This swallows the empty piece
    // after a final line break, but also a last item text that has no value line; text without any
    // break gives an empty result.
    for (qsizetype k = 0; k + 1 < pieces.size(); k += 2)
        lines << pieces[k] + rg_FieldSeparator + pieces[k + 1];
    return lines.join(QStringLiteral("\r\n"));
}

// Replaces the whole item list. The value texts go too, because rg_InsertItem stores positions in
// that list as item values. Neither the current index nor the edit text is touched here;
// rg_SetItemsText sees to those.
void rg_VelmoraZuGeKuang1::rg_ParseItemsText(const QString& text)
{
    rg_Items.clear();
    rg_ValueTexts.clear();
    if (text.isEmpty())
        return;
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.first().startsWith(ParameterSeparatorMarker)) {
        // The separator is a member, so it stays in force for later texts that come without a
        // marker line.
        rg_FieldSeparator = QString(lines.first()).remove(ParameterSeparatorMarker);
        lines.removeFirst();
    }
    for (const QString& line : std::as_const(lines)) {
        QStringList fields = rg_FieldSeparator.isEmpty() ? QStringList{line} : line.split(rg_FieldSeparator);
        // Missing fields are filled up to five, so a line may stop after its text; fields past the
        // fifth are ignored. With the separator "|", "Red{124}Blue|5" becomes text "Red|Blue",
        // value 5, extra -1 and state 0, and the icon is -1, or 0 when rg_EmptyIconIsZero is set.
        while (fields.size() < 5)
            fields << QString();
        rg_VelmoraXiangMu item;
        item.rg_ItemText = QString(fields[0]).replace(BarCode, QStringLiteral("|"));
        item.rg_ItemValue = fields[1].isEmpty() ? 0 : plat::parseInt32(fields[1]);
        item.rg_ItemIcon = fields[2].isEmpty() ? (rg_EmptyIconIsZero ? 0 : -1) : plat::parseInt32(fields[2]);
        item.rg_ItemExtra = fields[3].isEmpty() ? -1 : plat::parseInt32(fields[3]);
        item.rg_ItemState = fields[4].isEmpty() ? 0 : plat::parseInt32(fields[4]);
        rg_Items.append(item);
    }
}

// Loads a new list and then tries to restore the index last asked for, not the one that was in
// effect. If index 3 was requested while the list had two items, the current index is -1; loading
// five items later makes 3 valid and it is selected then.
void rg_VelmoraZuGeKuang1::rg_SetItemsText(const QString& text)
{
    rg_SavedIndex = rg_RequestedIndex;
    const bool lfOnly = !text.contains(QStringLiteral("\r\n")) && text.contains(QLatin1Char('\n'));
    rg_ParseItemsText(lfOnly ? rg_ConvertLineBreaks(text) : text);
    if (rg_GetCurrentIndex() != rg_SavedIndex) {
        // An editable field keeps what the user typed.
        if (!(rg_Style == 1 && hasWindow()))
            rg_SetCurrentIndex(rg_SavedIndex);
    }
}

// --- current item and texts -------------------------------------------------------------------

void rg_VelmoraZuGeKuang1::rg_SetCurrentIndex(qint32 index)
{
    rg_RequestedIndex = index;
    if (index < 0 || index >= rg_Items.size()) {
        rg_CurrentIndex = -1;
        setEditText(QString());
    } else {
        rg_CurrentIndex = index;
        const QString itemText = rg_Items[index].rg_ItemText;
        if (itemText != editText()) {
            // The handler may delete the box, so members may be touched after the call only if the
            // guard still holds. The item text was copied beforehand and stays valid even if the
            // handler changes the list.
            QPointer<rg_VelmoraZuGeKuang1> alive(this);
            const qint32 keep = rg_SelectionChanging.fireOr(0, this, rg_SelectionChanging.extra(), itemText);
            if (!alive)
                return;
            // A non-zero answer keeps the old edit text, but the index has already moved to the
            // new item and stays there.
            if (keep == 0)
                setEditText(itemText);
        }
    }
    rg_Redraw();
}

qint32 rg_VelmoraZuGeKuang1::rg_GetCurrentIndex() const
{
    // Checked again on each read because rg_RemoveItem leaves rg_CurrentIndex alone: with three
    // items and index 2, removing one makes this return -1.
    return rg_CurrentIndex >= 0 && rg_CurrentIndex < rg_Items.size() ? rg_CurrentIndex : -1;
}

// Selects the first item with exactly this text, or none.
void rg_VelmoraZuGeKuang1::rg_SetText(const QString& text)
{
    qint32 found = -1;
    for (qsizetype i = 0; i < rg_Items.size(); ++i) {
        if (rg_Items[i].rg_ItemText == text) {
            found = qint32(i);
            break;
        }
    }
    rg_SetCurrentIndex(found);
    // Needed after the selection: index -1 has just blanked the edit text, and a handler may have
    // refused the item's text. Text that matches no item is therefore kept.
    setEditText(text);
}

// In style 2 the text comes from the selected item and the edit text is ignored; other styles
// return what the edit part holds, which need not match an item.
QString rg_VelmoraZuGeKuang1::rg_GetText() const
{
    if (rg_Style == 2) {
        const qint32 i = rg_GetCurrentIndex();
        return i < 0 ? QString() : rg_Items[i].rg_ItemText;
    }
    return editText();
}

QString rg_VelmoraZuGeKuang1::rg_GetItemText(qint32 index) const
{
    return index >= 0 && index < rg_Items.size() ? rg_Items[index].rg_ItemText : QString();
}

// An invalid index gives 0, which a real item can hold too, so callers that must tell them apart
// have to check the index first.
qint32 rg_VelmoraZuGeKuang1::rg_GetItemValue(qint32 index) const
{
    return index >= 0 && index < rg_Items.size() ? rg_Items[index].rg_ItemValue : 0;
}

qint32 rg_VelmoraZuGeKuang1::rg_FindSeparatorItem() const
{
    for (qsizetype i = 0; i < rg_Items.size(); ++i)
        if (rg_Items[i].rg_ItemText == QLatin1String(SeparatorText))
            return qint32(i);
    return -1;
}

// Puts the item at the front. A non-empty value text is kept once in rg_ValueTexts and the item
// stores its position there: new texts "a", "b" and again "a" give 0, 1 and 0 on an empty list.
void rg_VelmoraZuGeKuang1::rg_InsertItem(const QString& text, qint32 iconIndex, const QString& valueText)
{
    qint32 value = 0;
    if (!valueText.isEmpty()) {
        value = qint32(rg_ValueTexts.indexOf(valueText));
        if (value < 0) {
            rg_ValueTexts.append(valueText);
            value = qint32(rg_ValueTexts.size() - 1);
        }
    }
    rg_VelmoraXiangMu item;
    item.rg_ItemText = text;
    item.rg_ItemValue = value;
    item.rg_ItemIcon = iconIndex;
    item.rg_ItemExtra = -1;
    item.rg_ItemState = 0;
    rg_Items.insert(0, item);
    rg_Redraw();
}

void rg_VelmoraZuGeKuang1::rg_RemoveItem(qint32 index)
{
    if (index < 0 || index >= rg_Items.size())
        return;
    // The item's value text stays in rg_ValueTexts; removing it would shift the positions that
    // other items hold as their values.
    rg_Items.removeAt(index);
    rg_Redraw();
}

// --- colour mode ------------------------------------------------------------------------------

qint32 rg_VelmoraZuGeKuang1::rg_GetColor() const
{
    const qint32 i = rg_GetCurrentIndex();
    if (i < 0)
        return 0;
    return i == 0 ? rg_CustomColor : rg_Items[i].rg_ItemValue;
}

// The colour is remembered outside colour mode as well. In colour mode the search starts at item 1
// and falls back to item 0: if items 1 and 2 hold 255 and 65280, then 65280 selects item 2, while
// 7 selects item 0 and rg_GetColor returns 7 from rg_CustomColor. The edit text stays as it is and
// no selection event fires.
void rg_VelmoraZuGeKuang1::rg_SetColor(qint32 color)
{
    rg_CustomColor = color;
    if (rg_ColorMode <= 0)
        return;
    qint32 index = 0;
    for (qsizetype i = 1; i < rg_Items.size(); ++i) {
        if (rg_Items[i].rg_ItemValue == color) {
            index = qint32(i);
            break;
        }
    }
    rg_CurrentIndex = index;
    rg_Redraw();
}

// --- caption, tip, font, icons ----------------------------------------------------------------

void rg_VelmoraZuGeKuang1::rg_SetCaption(const QString& caption)
{
    rg_Caption = caption;
    // Before the window exists the caption is just stored; onCreated measures it through
    // rg_ApplyFont.
    if (hasWindow()) {
        rg_MeasureCaption();
        rg_Redraw();
    }
}

// Adds the mode hints to the owner's tip. The URL hint stands alone if there is no owner text and
// goes in full-width brackets behind it otherwise.
QString rg_VelmoraZuGeKuang1::composedTip() const
{
    QString tip = rg_TipText;
    if (rg_UrlMode != 0) {
        const QString hint = QStringLiteral("右击可以打开网址");
        tip += rg_TipText.isEmpty() ? hint : QStringLiteral("（") + hint + QStringLiteral("）");
    }
    if (rg_ColorMode > 0) {
        if (!rg_TipText.isEmpty())
            tip += QStringLiteral("。");
        tip += QStringLiteral("如果需要定位上次颜色，按住Ctrl键再弹出列表");
    }
    return tip;
}

void rg_VelmoraZuGeKuang1::rg_SetTipText(const QString& text)
{
    // The owner's text is kept without the hints, so composing again does not add them twice. The
    // hints follow the modes as they are at this call; a later mode change needs another call.
    rg_TipText = text;
    setTipText(composedTip());
}

void rg_VelmoraZuGeKuang1::rg_SetFontText(const QString& fontText)
{
    rg_FontText = fontText;
    if (hasWindow())
        rg_ApplyFont(fontText, 0, 0);
}

QFont rg_VelmoraZuGeKuang1::rowFont(bool bold) const
{
    // Works on a copy, so the bold flag replaces the one in the box's font for this row without
    // changing rg_Font.
    rg_VelmoraZiTiLei1 font = rg_Font;
    font.bold = bold ? 1 : 0;
    return plat::ui::fontFromDescription(font.rg_ToText());
}

// An empty text keeps the present font but still measures again. The measuring uses rg_FontText
// rather than the argument, so rg_SetFontText stores the new text before calling this.
void rg_VelmoraZuGeKuang1::rg_ApplyFont(const QString& fontText, qint32 noRedraw, qint32 forceIcons)
{
    if (!fontText.isEmpty()) {
        setFontDescription(fontText);
        if (QWidget* edit = editWidget())
            edit->setFont(plat::ui::fontFromDescription(fontText));
        rg_Font.rg_SetFromText(fontText);
    }
    rg_TextHeight = rg_GetCachedTextHeight(this, rg_TextHeightSample, rg_FontText);
    rg_MeasureCaption();
    // Runs after the text height is known, since icons without a full fixed size become squares of
    // that height: width 16, height 0 and a text height of 19 give 19 x 19. Fixed sizes do not
    // depend on the font and are applied again just on request, as onCreated does.
    if (hasWindow() && (rg_IconWidth == 0 || rg_IconHeight == 0 || forceIcons)) {
        if (rg_IconWidth != 0 && rg_IconHeight != 0)
            rg_Icons.rg_ResizeAll(rg_IconWidth, rg_IconHeight, false);
        else
            rg_Icons.rg_ResizeAll(rg_TextHeight, rg_TextHeight, true);
    }
    if (!noRedraw)
        rg_Redraw();
}

void rg_VelmoraZuGeKuang1::rg_MeasureCaption()
{
    if (rg_Caption.isEmpty()) {
        rg_CaptionWidth = 0;
        return;
    }
    if (!m_multiLine) {
        rg_CaptionWidth = rg_GetCachedTextWidth(this, rg_Caption, rg_FontText);
        rg_CaptionHeight = 0;
        return;
    }
    QStringList lines;
    QList<qint32> widths, heights;
    qint32 total = 0;
    rg_CaptionWidth = rg_MeasureMultiLineText(this, rg_FontText, lines, widths, heights, total, 2, rg_Caption);
    rg_CaptionHeight = total;
}

void rg_VelmoraZuGeKuang1::rg_SetItemImage(qint32 resourceId, qint32 index)
{
    if (!hasWindow())
        rg_Icons.rg_SetImage(index, resourceId, QByteArray(), -1, 0, false, false);
    else if (rg_IconWidth != 0 && rg_IconHeight != 0)
        rg_Icons.rg_SetImage(index, resourceId, QByteArray(), rg_IconWidth, rg_IconHeight, false, false);
    else
        rg_Icons.rg_SetImage(index, resourceId, QByteArray(), rg_TextHeight, rg_TextHeight, true, false);
    rg_Redraw();
}

void rg_VelmoraZuGeKuang1::rg_SetDisabled(qint32 flag)
{
    rg_Disabled = flag;
    setEnabled(flag == 0);
    if (QWidget* edit = editWidget())
        edit->setEnabled(flag == 0);
    rg_Redraw();
}

void rg_VelmoraZuGeKuang1::rg_SetEditMultiLine()
{
    // The kind of edit control is chosen once, in onCreate, so a later call has no effect.
    if (!hasWindow())
        m_multiLine = true;
}

// --- the edit part ----------------------------------------------------------------------------

QWidget* rg_VelmoraZuGeKuang1::editWidget() const
{
    if (m_line)
        return m_line;
    return m_multi;
}

// Before onCreate the text waits in m_pendingEditText, so owners can read and write it without a
// window. Null results of editWidget mark the same phase.
QString rg_VelmoraZuGeKuang1::editText() const
{
    if (m_line)
        return m_line->text();
    if (m_multi) {
        // The control hands out Windows line breaks, as the owners' texts carry them.
        QString text = m_multi->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return text;
    }
    return m_pendingEditText;
}

// Writing to an existing control raises its textChanged signal, so in style 1 outside colour mode
// rg_EditTextChanged also reports changes made by code.
void rg_VelmoraZuGeKuang1::setEditText(const QString& text)
{
    if (m_line) {
        m_line->setText(text);
        m_line->update();
    } else if (m_multi) {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_multi->setPlainText(plain);
    } else {
        m_pendingEditText = text;
    }
}

// In the multi-line control a line break counts as one position, while editText returns it as two
// characters: in "A\r\nB" the B is at position 2 here but at index 3 of that string.
qint32 rg_VelmoraZuGeKuang1::editSelectionStart() const
{
    if (m_line)
        return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
    if (m_multi)
        return m_multi->textCursor().selectionStart();
    return 0;
}

void rg_VelmoraZuGeKuang1::selectEdit(qint32 start, qint32 end)
{
    if (m_line) {
        m_line->setSelection(start, end - start);
    } else if (m_multi) {
        QTextCursor cursor = m_multi->textCursor();
        cursor.setPosition(start);
        // Moving with KeepAnchor leaves the anchor at start, which makes the selection. The cursor
        // is a copy, so it has to be handed back to the control.
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_multi->setTextCursor(cursor);
        m_multi->ensureCursorVisible();
    }
}

// Without a selection the text goes in at the cursor. The copied text cursor edits the document
// itself, so unlike in selectEdit nothing is handed back.
void rg_VelmoraZuGeKuang1::replaceEditSelection(const QString& text)
{
    if (m_line)
        m_line->insert(text);
    else if (m_multi)
        m_multi->textCursor().insertText(text);
}

// --- life ---------------------------------------------------------------------------------------

void rg_VelmoraZuGeKuang1::onCreate()
{
    setTipColor(0x008000);
    const QRect r(plat::ui::designToPixels(90), plat::ui::designToPixels(173), plat::ui::designToPixels(102),
                  plat::ui::designToPixels(26));
    QWidget* edit = nullptr;
    if (m_multiLine) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit = m_multi;
        // The pending text is put in before the signal is connected, in both branches, so creation
        // does not report it as a change. Going through setEditText also converts the Windows line
        // breaks.
        setEditText(m_pendingEditText);
        QObject::connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (rg_Style == 1 && rg_ColorMode == 0)
                rg_EditTextChanged.fire(this, rg_EditTextChanged.extra());
        });
    } else {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        m_line->setText(m_pendingEditText);
        edit = m_line;
        QObject::connect(m_line, &QLineEdit::textChanged, this, [this] {
            if (rg_Style == 1 && rg_ColorMode == 0)
                rg_EditTextChanged.fire(this, rg_EditTextChanged.extra());
        });
    }
    m_pendingEditText.clear();
    edit->setObjectName(QStringLiteral("editPart"));
    edit->setGeometry(r);
    edit->setFont(plat::ui::fontFromDescription(DefaultFont));
    edit->setEnabled(rg_Disabled == 0);
    edit->installEventFilter(this);
    // Mouse events of a QPlainTextEdit arrive at its viewport, not at the control itself, so the
    // filter has to watch both.
    if (QWidget* viewport = m_multi ? m_multi->viewport() : nullptr)
        viewport->installEventFilter(this);
    edit->hide();
    setEnabled(rg_Disabled == 0);
}

void rg_VelmoraZuGeKuang1::onCreated()
{
    setFocusPolicy(rg_NoTabStop ? Qt::ClickFocus : Qt::StrongFocus);
    rg_ParentWindow = parentWidget();
    QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
    // Stays null when the parent is itself the top-level window, or when there is no parent.
    rg_HostWindow = top == rg_ParentWindow ? nullptr : top;
    // Shows the Ctrl hint of colour mode even if the owner sets no tip.
    if (rg_ColorMode > 0)
        rg_SetTipText(QString());
    // Measures and sizes everything that was set before the window existed. The redraw is
    // suppressed here; onShown does the first one.
    rg_ApplyFont(rg_FontText, 1, 1);
}

void rg_VelmoraZuGeKuang1::onShown()
{
    if (rg_Shown)
        return;
    rg_Shown = 1;
    rg_Redraw();
}

// Copies content, state and look, but not the event bindings, which stay with their own box. The
// list is kept by hand, so a new member that belongs to a copy must be added to it.
void rg_VelmoraZuGeKuang1::rg_CopyFrom(const rg_VelmoraZuGeKuang1& o)
{
    if (&o == this)
        return;
    rg_IconDrawWidth = o.rg_IconDrawWidth;
    rg_IconDrawHeight = o.rg_IconDrawHeight;
    rg_NoTabStop = o.rg_NoTabStop;
    rg_Caption = o.rg_Caption;
    rg_CaptionWidth = o.rg_CaptionWidth;
    rg_CaptionHeight = o.rg_CaptionHeight;
    rg_ColorMode = o.rg_ColorMode;
    rg_CustomColor = o.rg_CustomColor;
    rg_Items = o.rg_Items;
    rg_Icons = o.rg_Icons;
    rg_FieldHeight = o.rg_FieldHeight;
    rg_TextHeight = o.rg_TextHeight;
    rg_AutoRedraw = o.rg_AutoRedraw;
    rg_Font = o.rg_Font;
    rg_UrlMode = o.rg_UrlMode;
    rg_TipText = o.rg_TipText;
    rg_FontText = o.rg_FontText;
    rg_Numbering = o.rg_Numbering;
    rg_EmptyIconIsZero = o.rg_EmptyIconIsZero;
    rg_IconHeight = o.rg_IconHeight;
    rg_IconWidth = o.rg_IconWidth;
    rg_SavedIndex = o.rg_SavedIndex;
    rg_FieldSeparator = o.rg_FieldSeparator;
    rg_CurrentIndex = o.rg_CurrentIndex;
    rg_RequestedIndex = o.rg_RequestedIndex;
    rg_DateTimeMode = o.rg_DateTimeMode;
    rg_Margin = o.rg_Margin;
    rg_BorderColor = o.rg_BorderColor;
    rg_HotBorderColor = o.rg_HotBorderColor;
    rg_FieldColor = o.rg_FieldColor;
    rg_ValueTexts = o.rg_ValueTexts;
    rg_PadNumbers = o.rg_PadNumbers;
    rg_CaptionColor = o.rg_CaptionColor;
    rg_AskFieldTextColor = o.rg_AskFieldTextColor;
    rg_NoDropButton = o.rg_NoDropButton;
    rg_Style = o.rg_Style;
    rg_Disabled = o.rg_Disabled;
    rg_OpenPosition = o.rg_OpenPosition;
    rg_OpenWhenEmpty = o.rg_OpenWhenEmpty;
    rg_PasteWhenEmpty = o.rg_PasteWhenEmpty;
    // An existing edit control cannot change its kind; setEditText below converts the line breaks
    // to suit whichever kind this box has.
    if (!hasWindow())
        m_multiLine = o.m_multiLine;
    setEditText(o.editText());
    setTipText(o.tipText());
    setTagText(o.tagText());
    setFontDescription(o.fontDescription());
    rg_Redraw();
}

void rg_VelmoraZuGeKuang1::rg_Destroy()
{
    // Events and handlers are cut off before anything is cleared, so the owner is not called back
    // while the box is half taken down. The window goes last.
    detachEvents();
    watchOutside(false);
    if (m_scrollBar) {
        m_scrollBar->rg_Destroy();
        m_scrollBar.reset();
    }
    // These events share one type and fit in one loop; the ones below differ in their signatures
    // and need a call each.
    for (auto* e :
         {&rg_SelectionChanged, &rg_EditTextChanged, &rg_ListClosed, &rg_ColorChanged, &rg_FocusGained, &rg_FocusLost,
          &rg_RightClicked, &rg_DoubleClicked, &rg_MouseEntered, &rg_MouseLeft, &rg_EditSelectionChanged})
        e->unbind();
    rg_BeforeDrop.unbind();
    rg_FieldClicked.unbind();
    rg_ItemChosen.unbind();
    rg_SelectionChanging.unbind();
    rg_QueryItemTextColor.unbind();
    rg_EditKeyDown.unbind();
    rg_EditKeyUp.unbind();
    rg_MouseMoved.unbind();
    rg_LeftButtonDown.unbind();
    rg_EditFocusLost.unbind();
    rg_EditFocusGained.unbind();
    rg_Items.clear();
    rg_ValueTexts.clear();
    rg_Icons = rg_VelmoraTuPianZu();
    destroyWindow();
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
