/*
 * A plain-text edit box with its own right-click menu, file drop and colours. Text set or pasted
 * goes through lfText, so the document gets LF line ends, and rg_GetText hands it back with CR LF.
 * A right click refreshes the menu's item states from the box, shows the menu and runs the chosen
 * command on that same box. Dropped files arrive one path at a time and leave as one list.
 */
#include "editor/ui/rich_edit_box.h"

#include "engine/ui/file_drop.h"
#include "platform/ui/colors.h"
#include "platform/ui/font_service.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace rg_VelmoraMingLingJi_ChangYongJiChengLei {

namespace {

struct MenuRow {
    int level;
    const char16_t* caption;  // empty for a separator
    const char16_t* name;
    int id;
};

// Rows stand in menu order, level 0 being the root and level 1 its items. An empty caption makes a
// separator; its id 0 runs no command.
constexpr MenuRow Rows[] = {
    {0, u"顶级菜单", u"顶级菜单", 9000},
    {1, u"撤销(&U)", u"撤销", 9001},
    {1, u"", u"", 0},
    {1, u"剪切(&C)", u"剪切", 9002},
    {1, u"复制(&O)", u"复制", 9003},
    {1, u"粘贴(&P)", u"粘贴", 9004},
    {1, u"删除(&D)", u"删除", 9005},
    {1, u"", u"", 0},
    {1, u"全选(&A)", u"全选", 9006},
};

// Lines as the box keeps them: every kind of line end becomes LF, so that CR LF does not make an
// empty line of its own.
QString lfText(const QString& text)
{
    QString out = text;
    // CR LF has to go first: "a\r\nb" becomes "a\nb" here, while replacing the lone CR first would
    // give "a\n\nb".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

}  // namespace

// Reducing to LF first keeps an existing CR LF from turning into CR CR LF: "a\r\nb\nc" becomes
// "a\nb\nc", then "a\r\nb\r\nc".
QString crlfText(const QString& text) { return lfText(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

// --- menu ----------------------------------------------------------------------------------------

QString rg_ChaoJiBianJiKuangYouJianCaiChanLei::rg_GetMenuText()
{
    // Version 1: eleven lines per item; no shortcut, tip, check mark or grey state.
    static const QString text = [] {
        QStringList lines{QStringLiteral("1")};
        for (const MenuRow& row : Rows) {
            const QString caption = QString::fromUtf16(row.caption);
            const bool separator = caption.isEmpty();
            // The reader finds a field by its line position, so empty fields are written too. The
            // nine rows give 1 + 9 × 11 = 100 lines.
            lines << QString::number(row.level) << caption << QString::fromUtf16(row.name) << QString::number(row.id)
                  << QString() << QString() << QStringLiteral("0") << QStringLiteral("0")
                  << QString::number(separator ? 1 : 0) << QStringLiteral("0") << QStringLiteral("0");
        }
        return lines.join(QLatin1Char('\n'));
    }();
    return text;
}

// The states are a snapshot of the box, so this has to run just before the menu is shown. Copy
// needs only a selection, since it works in a read-only box too.
void rg_ChaoJiBianJiKuangYouJianCaiChanLei::rg_UpdateItemStates(const rg_VelmoraChaoJiBianJiKuang1& box)
{
    const bool selection = box.selectionLength() != 0;
    setItemDisabled(Undo, !box.document()->isUndoAvailable());
    setItemDisabled(Cut, !selection || box.isReadOnly());
    setItemDisabled(Delete, !selection || box.isReadOnly());
    setItemDisabled(Copy, !selection);
    setItemDisabled(Paste, !box.canPaste());
    setItemDisabled(SelectAll, false);
}

void rg_ChaoJiBianJiKuangYouJianCaiChanLei::rg_ExecuteCommand(rg_VelmoraChaoJiBianJiKuang1& box, int id)
{
    switch (id) {
    case Undo:
        box.undo();
        break;
    case Cut:
        box.cut();
        break;
    case Copy:
        box.copy();
        break;
    case Paste:
        box.paste();
        break;
    case Delete:
        // Clearing the selection is an edit: a read-only box keeps its text.
        if (!box.isReadOnly()) {
            // textCursor() returns a copy: removing text through it changes the document, but the
            // box's own cursor is set only by handing the copy back.
            QTextCursor cursor = box.textCursor();
            cursor.removeSelectedText();
            box.setTextCursor(cursor);
        }
        break;
    case SelectAll:
        box.selectAll();
        break;
    default:
        break;
    }
}

// --- the box -------------------------------------------------------------------------------------

rg_VelmoraChaoJiBianJiKuang1::rg_VelmoraChaoJiBianJiKuang1(QWidget* parent) : QPlainTextEdit(parent)
{
    rg_SetFontText(QString::fromUtf8(DefaultFont));
    setContextMenuPolicy(Qt::DefaultContextMenu);  // reaches contextMenuEvent, which shows nothing
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    applyPalette();
}

rg_VelmoraChaoJiBianJiKuang1::~rg_VelmoraChaoJiBianJiKuang1()
{
    detachEvents();
    // The viewport the drop object was registered on still exists here; the base class destroys it
    // after this body.
    m_drop.reset();
}

QString rg_VelmoraChaoJiBianJiKuang1::rg_GetText() const
{
    // The raw text keeps no-break spaces and line separators as typed; blocks end with U+2029.
    QString text = document()->toRawText();
    // Breaks stand only between blocks, so no line end is added after the last one. Each break
    // takes two characters here but one cursor position in the document, so cursor positions do
    // not index this string.
    text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    return text;
}

// setPlainText also clears the undo history, whereas pasted text goes in through a cursor and can
// be undone.
void rg_VelmoraChaoJiBianJiKuang1::rg_SetText(const QString& text) { setPlainText(lfText(text)); }

// Turning this off only hides the vertical scroll bar and makes keyPressEvent refuse Enter; line
// breaks in text that is set or pasted stay.
void rg_VelmoraChaoJiBianJiKuang1::rg_SetMultiLine(bool on)
{
    m_multiLine = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void rg_VelmoraChaoJiBianJiKuang1::rg_SetBackgroundColor(qint32 color)
{
    // Only the low 24 bits count: -1 is kept as 0xFFFFFF.
    m_background = color & 0xFFFFFF;
    applyPalette();
}

void rg_VelmoraChaoJiBianJiKuang1::rg_SetKeepSelection(bool keep)
{
    m_keepSelection = keep;
    applyPalette();
}

// Starts from the current palette, so roles not set here keep their colours. It runs again after a
// background change because a hidden selection is painted in that background.
void rg_VelmoraChaoJiBianJiKuang1::applyPalette()
{
    QPalette p = palette();
    const QColor back = plat::ui::toQColor(m_background);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, back);
    if (m_keepSelection) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        // Without focus the selection takes the background and the normal text colour, so it
        // vanishes from view while the cursor still holds it.
        p.setColor(QPalette::Inactive, QPalette::Highlight, back);
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    }
    setPalette(p);
}

void rg_VelmoraChaoJiBianJiKuang1::rg_SetAcceptFiles(bool on)
{
    if (!on) {
        m_drop.reset();
        return;
    }
    if (m_drop)
        return;
    m_drop = std::make_unique<rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei>();
    // One event per path: the paths are gathered and handed on once the drop's last one came.
    m_drop->rg_FilesDropped.bind(this, [this](rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei*, qint64, qint32 count,
                                              qint32 index, const QString& path, const QString&) {
        // Index 0 starts a new drop and discards paths left from one that never reached its last
        // index. With a count of 3, indexes 0 and 1 only gather, and index 2 fires with all three
        // paths.
        if (index == 0)
            m_dropped.clear();
        m_dropped << path;
        if (index + 1 < count)
            return;
        // The member is emptied before the event fires, so the handlers get a list that a later
        // drop cannot change.
        const QStringList paths = std::exchange(m_dropped, QStringList());
        rg_FilesDropped.fire(this, rg_FilesDropped.extra(), paths);
    });
    // The viewport covers the text area and receives the drops there, so it is registered instead
    // of the box itself.
    m_drop->rg_RegisterWindow(viewport());
}

qint32 rg_VelmoraChaoJiBianJiKuang1::selectionLength() const
{
    const QTextCursor cursor = textCursor();
    // selectionStart is never after selectionEnd, whichever way the user selected, so the result
    // is not negative; 0 means no selection. A line break counts as one.
    return qint32(cursor.selectionEnd() - cursor.selectionStart());
}

void rg_VelmoraChaoJiBianJiKuang1::rg_SetFontText(const QString& description)
{
    setFont(plat::ui::fontFromDescription(description));
}

int rg_VelmoraChaoJiBianJiKuang1::rg_ShowMenu()
{
    m_menu.rg_UpdateItemStates(*this);
    setFocus(Qt::PopupFocusReason);
    // The result is the chosen item's id, also returned to the caller; 0 means there is no command
    // to run.
    const int chosen = m_menu.popup(0, this);
    if (chosen != 0)
        m_menu.rg_ExecuteCommand(*this, chosen);
    return chosen;
}

void rg_VelmoraChaoJiBianJiKuang1::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The press is not passed to the base class, so it cannot move the cursor or drop the
        // selection that the menu's commands work on.
        event->accept();
        rg_ShowMenu();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void rg_VelmoraChaoJiBianJiKuang1::keyPressEvent(QKeyEvent* event)
{
    // Key_Return is the main key and Key_Enter the keypad's. Ignoring the event lets it travel on
    // to the parent widget.
    if (!m_multiLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void rg_VelmoraChaoJiBianJiKuang1::contextMenuEvent(QContextMenuEvent* event)
{
    // The box's own menu opens on the right button; Qt's standard menu never shows.
    event->accept();
}

// Qt asks this for canPaste() as well, so it also helps decide whether the menu's Paste is
// enabled.
bool rg_VelmoraChaoJiBianJiKuang1::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasText() || source->hasHtml());
}

void rg_VelmoraChaoJiBianJiKuang1::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    QString text;
    // Plain text wins when both forms are offered; HTML is used only without it, and loses its
    // formatting.
    if (source->hasText())
        text = source->text();
    else if (source->hasHtml())
        text = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    // insertText replaces a selection if there is one. Without lfText, a pasted CR LF could leave
    // an extra empty line.
    cursor.insertText(lfText(text));
    setTextCursor(cursor);
    ensureCursorVisible();
}

}  // namespace rg_VelmoraMingLingJi_ChangYongJiChengLei
