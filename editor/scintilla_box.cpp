#include "editor/scintilla_box.h"

#include "engine/encodings.h"
#include "platform/clipboard.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "util/line_breaks.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace rg_VelmoraMingLingJi_ChangYongJiChengLei {

namespace {

using SB = QsciScintillaBase;

struct MenuRow {
    int level;
    const char16_t* caption;  // empty for a separator
    const char16_t* name;
    int id;
};

constexpr MenuRow Rows[] = {
    {0, u"顶级菜单", u"顶级菜单", 8000},
    {1, u"复制(&O)", u"复制", 8003},
    {1, u"粘贴(&P)", u"粘贴", 8004},
    {1, u"", u"", 0},
    {1, u"剪切(&C)", u"剪切", 8002},
    {1, u"删除(&D)", u"删除", 8005},
    {1, u"撤销(&U)", u"撤销", 8001},
    {1, u"全选(&A)", u"全选", 8006},
    {1, u"", u"", 0},
    {1, u"复制全部", u"复制全部", 8007},
    {1, u"粘贴全部", u"粘贴全部", 8008},
};

// Scintilla key definitions: key code plus the modifiers shifted left by 16 (Ctrl 2, Shift 1).
constexpr int ClearedKeys[] = {0x20053, 0x30053, 0x2004E, 0x3004E, 0x20046, 0x20048, 0x20047};
constexpr unsigned long CtrlReturnKey = 0x2000D;

// While no assistive technology listens the box answers with a plain widget interface: QScintilla's
// own follows every display update by counting the characters from the start of the document to
// the caret, which in 25 MB took 50-150 ms a key. Factories are asked last-installed first, so
// this one, installed after QScintilla's, is asked before it.
QAccessibleInterface* quietAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QsciScintillaBase") || QAccessible::isActive())
        return nullptr;
    auto* box = dynamic_cast<rg_VelmoraHuoHuaBianJiKuang1*>(object);
    return box ? new QAccessibleWidget(box, QAccessible::EditableText) : nullptr;
}

bool isReplacedControlChar(const QString& text)
{
    if (text.size() != 1)
        return false;
    const char16_t c = text.at(0).unicode();
    return c < 32 && c != 13 && c != 10;
}

}  // namespace

// --- menu ----------------------------------------------------------------------------------------

QString rg_HuoHuaBianJiKuangYouJianCaiChanLei::rg_GetMenuText()
{
    static const QString text = [] {
        QStringList lines{QStringLiteral("2")};
        for (const MenuRow& row : Rows) {
            const QString caption = QString::fromUtf16(row.caption);
            const bool separator = caption.isEmpty();
            lines << QString::number(row.level) << caption << QString::fromUtf16(row.name) << QString::number(row.id)
                  << QString() << QString() << QStringLiteral("0") << QStringLiteral("0")
                  << QString::number(separator ? 1 : 0) << QStringLiteral("0") << QStringLiteral("0")
                  << QStringLiteral("-1");
        }
        return lines.join(QLatin1Char('\n'));
    }();
    return text;
}

void rg_HuoHuaBianJiKuangYouJianCaiChanLei::rg_UpdateItemStates(rg_VelmoraHuoHuaBianJiKuang1& box)
{
    const bool empty = box.SendScintilla(SB::SCI_GETSELECTIONEMPTY) != 0;
    const bool readOnly = box.SendScintilla(SB::SCI_GETREADONLY) != 0;
    setItemDisabled(Undo, false);
    setItemDisabled(Cut, empty || readOnly);
    setItemDisabled(Delete, empty || readOnly);
    setItemDisabled(Copy, empty);
    setItemDisabled(Paste, plat::clipboardText().isEmpty());
    setItemDisabled(SelectAll, false);
}

void rg_HuoHuaBianJiKuangYouJianCaiChanLei::rg_ExecuteCommand(rg_VelmoraHuoHuaBianJiKuang1& box, int id)
{
    switch (id) {
    case Undo:
        box.SendScintilla(SB::SCI_UNDO);
        break;
    case Cut:
        box.SendScintilla(SB::SCI_CUT);
        break;
    case Copy:
        box.SendScintilla(SB::SCI_COPY);
        break;
    case Paste:
        box.SendScintilla(SB::SCI_PASTE);
        break;
    case Delete:
        box.SendScintilla(SB::SCI_CLEAR);
        break;
    case SelectAll:
        box.SendScintilla(SB::SCI_SELECTALL);
        break;
    case CopyAll:
        plat::setClipboardText(box.text());
        break;
    case PasteAll: {
        QString text = plat::clipboardText();
        switch (box.SendScintilla(SB::SCI_GETEOLMODE)) {
        case SB::SC_EOL_CRLF:
            rg_Velmora_MingLingJi::rg_NormalizeLineBreaks(text, QStringLiteral("\r\n"));
            break;
        case SB::SC_EOL_CR:
            rg_Velmora_MingLingJi::rg_NormalizeLineBreaks(text, QStringLiteral("\r"));
            break;
        case SB::SC_EOL_LF:
            rg_Velmora_MingLingJi::rg_NormalizeLineBreaks(text, QStringLiteral("\n"));
            break;
        default:
            break;
        }
        box.setText(text);
        break;
    }
    default:
        break;
    }
}

// --- the box -------------------------------------------------------------------------------------

rg_VelmoraHuoHuaBianJiKuang1::rg_VelmoraHuoHuaBianJiKuang1(QWidget* parent) : QsciScintillaBase(parent)
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // No lexer styles the text: a document without style bytes takes half the memory.
    const long document = SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) { rg_UpdateLineNumberMargin(updated); });
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] { rg_SavePointReached.fire(this); });
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this] { rg_SavePointLeft.fire(this); });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int c) { rg_CharAdded.fire(this, c); });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                onModified(position, type, length);
            });
    rg_SetupEditor();
    applyModEventMask();
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(quietAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    QAccessible::installActivationObserver(this);
    matchAccessibleToListeners();
}

rg_VelmoraHuoHuaBianJiKuang1::~rg_VelmoraHuoHuaBianJiKuang1()
{
    QAccessible::removeActivationObserver(this);
    detachEvents();
    disconnect(this, nullptr, this, nullptr);
}

void rg_VelmoraHuoHuaBianJiKuang1::rg_SetupEditor()
{
    const QByteArray face = QStringLiteral("微软雅黑").toUtf8();
    SendScintilla(SCI_SETMARGINTYPEN, 1, long(SC_MARGIN_NUMBER));
    SendScintilla(SCI_SETMARGINBACKN, 1, long(0x808080));
    SendScintilla(SCI_SETMARGINMASKN, 1, long(1));
    SendScintilla(SCI_STYLESETBACK, STYLE_LINENUMBER, long(0x808080));
    SendScintilla(SCI_STYLESETFORE, STYLE_LINENUMBER, long(0x00FFFF));
    // 11 pt at the program's scale: the pixels of every other text of the program,
    // told in points of the DPI that QScintilla's fonts turn points into pixels by.
    const long size = long(
        std::lround(fontPixelsAtScale(11) * 72.0 * SC_FONT_SIZE_MULTIPLIER / std::max(1.0, double(logicalDpiY()))));
    SendScintilla(SCI_STYLESETFONT, STYLE_LINENUMBER, face.constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, STYLE_LINENUMBER, size);
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, face.constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, size);
    SendScintilla(SCI_SETCARETLINEVISIBLE, 1);
    SendScintilla(SCI_SETCARETLINEBACK, 0xECECEC);
    SendScintilla(SCI_SETCARETLINEVISIBLEALWAYS, 1);
    SendScintilla(SCI_SETSELFORE, 1, long(0xECECEC));
    SendScintilla(SCI_SETSELBACK, 1, long(0xC06000));
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    for (int key : ClearedKeys)
        SendScintilla(SCI_CLEARCMDKEY, key);
    // Ctrl+Enter breaks the line as Enter does (whether it also evaluates is the owner's choice).
    SendScintilla(SCI_ASSIGNCMDKEY, CtrlReturnKey, long(SCI_NEWLINE));
    // The box's own menu answers the right button, never Scintilla's.
    SendScintilla(SCI_USEPOPUP, 0);
}

int rg_VelmoraHuoHuaBianJiKuang1::fontPixelsAtScale(int points)
{
    return int(std::trunc(points * plat::ui::textDpi() / 72.0 + 0.5));
}

int rg_VelmoraHuoHuaBianJiKuang1::marginWidthFor(long lineCount)
{
    const double s = std::max(1.0, plat::ui::scaleFactor());
    const int digits = int(QString::number(lineCount).size());
    return digits * int(std::trunc(9 * s)) + int(std::trunc(5 * s));
}

void rg_VelmoraHuoHuaBianJiKuang1::rg_UpdateLineNumberMargin(int updated)
{
    if (updated == SC_UPDATE_V_SCROLL || updated == SC_UPDATE_H_SCROLL)
        return;
    if (updated != SC_UPDATE_SELECTION) {
        SendScintilla(SCI_SETMARGINWIDTHN, 1, long(marginWidthFor(SendScintilla(SCI_GETLINECOUNT))));
        rg_ContentUpdated.fire(this);
    }
    rg_CaretUpdated.fire(this);
}

void rg_VelmoraHuoHuaBianJiKuang1::applyModEventMask()
{
    // For every reported insertion or deletion QScintilla copies the text and counts the characters
    // from the start of the document to the change for the accessibility layer: one keystroke near
    // the end of a 4 MiB text took 30 ms. So the text changes are reported only while an assistive
    // technology listens; the box itself listens to the insert check and to the notices before an
    // insertion or a deletion, which carry no text (QScintilla passes them on as they are) and let
    // the document follow its figures from the change alone.
    const unsigned long mask = QAccessible::isActive()
                                   ? unsigned(SC_MODEVENTMASKALL)
                                   : unsigned(SC_MOD_INSERTCHECK | SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    SendScintilla(SCI_SETMODEVENTMASK, mask);
}

void rg_VelmoraHuoHuaBianJiKuang1::matchAccessibleToListeners()
{
    // An interface made before (by the base's constructor, or before an assistive technology
    // started or stopped) is dropped; the next query makes the kind that fits.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this);
    if (iface && (iface->textInterface() != nullptr) != QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void rg_VelmoraHuoHuaBianJiKuang1::accessibilityActiveChanged(bool)
{
    applyModEventMask();
    matchAccessibleToListeners();
}

void rg_VelmoraHuoHuaBianJiKuang1::onModified(int position, int modificationType, int length)
{
    if (modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) {
        rg_TextChanging.fire(this, long(position), long(length), (modificationType & SC_MOD_BEFOREDELETE) != 0);
        return;
    }
    if (!(modificationType & SC_MOD_INSERTCHECK))
        return;
    // Scintilla hands the check no text here; the Tab key's insertion is the one typed control
    // character it inserts itself.
    if (m_pendingKey != plat::ui::VkTab || length != 1)
        return;
    m_inInsertCheck = true;
    m_insertCheckLength = length;
    rg_InsertCheck.fire(this, position, length, QStringLiteral("\t"));
    m_inInsertCheck = false;
}

void rg_VelmoraHuoHuaBianJiKuang1::rg_ChangeInsertion(const QString& text)
{
    if (m_inInsertCheck) {
        const QByteArray bytes = text.toUtf8();
        SendScintilla(SCI_CHANGEINSERTION, bytes.size(), bytes.constData());
        return;
    }
    m_replacement = text;
    m_replaced = true;
}

QString rg_VelmoraHuoHuaBianJiKuang1::checkedInsertion(long position, const QString& text)
{
    m_replaced = false;
    const qint32 answer = rg_InsertCheck.fireOr(0, this, position, long(text.toUtf8().size()), text);
    if (answer != 0 && m_replaced) {
        m_replaced = false;
        return std::exchange(m_replacement, QString());
    }
    m_replaced = false;
    return text;
}

QByteArray rg_VelmoraHuoHuaBianJiKuang1::fromMimeData(const QMimeData* source, bool& rectangular) const
{
    QByteArray bytes = QsciScintillaBase::fromMimeData(source, rectangular);
    const QString text = QString::fromUtf8(bytes);
    if (!isReplacedControlChar(text))
        return bytes;
    auto* self = const_cast<rg_VelmoraHuoHuaBianJiKuang1*>(this);
    return self->checkedInsertion(SendScintilla(SCI_GETCURRENTPOS), text).toUtf8();
}

QVariant rg_VelmoraHuoHuaBianJiKuang1::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition)
        return QsciScintillaBase::inputMethodQuery(query);
    // QScintilla answers with the whole paragraph, found by scanning for a blank line: in a text
    // without one that is everything before and after the caret, copied for each character an
    // input method commits, and its cursor position is in bytes. The caret's line (at most a few
    // thousand characters either side) in characters is what an input method needs.
    constexpr long Reach = 2000;
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    const long start = std::max(SendScintilla(SCI_POSITIONFROMLINE, line),
                                SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret), -Reach));
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, line);
    const long after = SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret), Reach);
    const long end = after > caret ? std::min(lineEnd, after) : lineEnd;
    if (query == Qt::ImCursorPosition)
        return int(textRange(start, caret).size());
    return textRange(start, end);
}

bool rg_VelmoraHuoHuaBianJiKuang1::rg_HasSelection() const
{
    return SendScintilla(SCI_GETSELECTIONSTART) < SendScintilla(SCI_GETSELECTIONEND);
}

void rg_VelmoraHuoHuaBianJiKuang1::rg_InsertText(const QString& text)
{
    const bool selection = rg_HasSelection();
    const long at = SendScintilla(selection ? SCI_GETSELECTIONSTART : SCI_GETCURRENTPOS);
    const QByteArray bytes = checkedInsertion(at, text).toUtf8();
    if (selection)
        SendScintilla(SCI_REPLACESEL, 0UL, bytes.constData());
    else
        SendScintilla(SCI_INSERTTEXT, at, bytes.constData());
}

QString rg_VelmoraHuoHuaBianJiKuang1::rg_GetSelectedText() const
{
    if (!rg_HasSelection())
        return QString();
    return textRange(SendScintilla(SCI_GETSELECTIONSTART), SendScintilla(SCI_GETSELECTIONEND));
}

void rg_VelmoraHuoHuaBianJiKuang1::rg_SetSelection(int start, int end)
{
    const bool toEnd = end == 0;
    if (toEnd)
        end = int(SendScintilla(SCI_GETTEXTLENGTH));
    SendScintilla(SCI_SETSELECTIONSTART, start);
    SendScintilla(SCI_SETSELECTIONEND, end);
    if (!toEnd)
        SendScintilla(SCI_SCROLLRANGE, start, long(end));
}

int rg_VelmoraHuoHuaBianJiKuang1::rg_GetCurrentLine() const
{
    return int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
}

QString rg_VelmoraHuoHuaBianJiKuang1::textRange(long start, long end) const
{
    if (end <= start)
        return QString();
    QByteArray bytes(end - start + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.chop(1);
    return rg_Velmora_MingLingJi::textFromUtf8(bytes);
}

QString rg_VelmoraHuoHuaBianJiKuang1::text() const { return textRange(0, SendScintilla(SCI_GETTEXTLENGTH)); }

QString rg_VelmoraHuoHuaBianJiKuang1::lineText(long line) const
{
    return textRange(SendScintilla(SCI_POSITIONFROMLINE, line),
                     SendScintilla(SCI_POSITIONFROMLINE, line) + SendScintilla(SCI_LINELENGTH, line));
}

void rg_VelmoraHuoHuaBianJiKuang1::setText(const QString& text) { setUtf8Text(checkedInsertion(0, text).toUtf8()); }

void rg_VelmoraHuoHuaBianJiKuang1::setUtf8Text(QByteArrayView utf8)
{
    SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETTEXTLENGTH));
    // Scintilla asserts a text pointer even for no text.
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.isEmpty() ? "" : utf8.data());
    SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
}

void rg_VelmoraHuoHuaBianJiKuang1::replaceSelectionUtf8(QByteArrayView utf8)
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), SendScintilla(SCI_GETSELECTIONEND));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.isEmpty() ? "" : utf8.data());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + utf8.size()));
}

int rg_VelmoraHuoHuaBianJiKuang1::rg_ShowMenu()
{
    m_menu.rg_UpdateItemStates(*this);
    setFocus(Qt::PopupFocusReason);
    const int chosen = m_menu.popup(0, this);
    if (chosen != 0)
        m_menu.rg_ExecuteCommand(*this, chosen);
    return chosen;
}

void rg_VelmoraHuoHuaBianJiKuang1::keyPressEvent(QKeyEvent* event)
{
    const int key = plat::ui::virtualKeyOf(event);
    const int modifiers = plat::ui::modifierWord(event->modifiers());
    const QPointer<rg_VelmoraHuoHuaBianJiKuang1> self(this);
    rg_KeyDown.fire(this, key, modifiers);
    if (!self)
        return;
    if (!event->isAutoRepeat())
        m_pressModifiers.insert(key, modifiers);
    const int previousKey = std::exchange(m_pendingKey, key);
    const int previousModifiers = std::exchange(m_pendingModifiers, modifiers);
    QsciScintillaBase::keyPressEvent(event);
    if (self) {
        m_pendingKey = previousKey;
        m_pendingModifiers = previousModifiers;
    }
}

void rg_VelmoraHuoHuaBianJiKuang1::keyReleaseEvent(QKeyEvent* event)
{
    const QPointer<rg_VelmoraHuoHuaBianJiKuang1> self(this);
    QsciScintillaBase::keyReleaseEvent(event);
    if (!self || event->isAutoRepeat())
        return;
    // The release's own modifiers are those still held when it came: a modifier let go first
    // would be missing.
    const int key = plat::ui::virtualKeyOf(event);
    const auto pressed = m_pressModifiers.constFind(key);
    const int modifiers =
        pressed != m_pressModifiers.constEnd() ? *pressed : plat::ui::modifierWord(event->modifiers());
    m_pressModifiers.remove(key);
    rg_KeyUp.fire(this, key, modifiers);
}

void rg_VelmoraHuoHuaBianJiKuang1::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        rg_ShowMenu();
        return;
    }
    QsciScintillaBase::mousePressEvent(event);
}

void rg_VelmoraHuoHuaBianJiKuang1::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace rg_VelmoraMingLingJi_ChangYongJiChengLei
