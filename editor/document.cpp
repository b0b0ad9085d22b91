#include "editor/document.h"

#include "editor/editor_window.h"

namespace rg_Quorin_app {

rg_JiShiBenWenDang::rg_JiShiBenWenDang(rg_DuoBiaoQianJiShiBenZhuChuangKouLei* window) : m_window(window)
{
    rg_CreateEditBox();
}

rg_JiShiBenWenDang::~rg_JiShiBenWenDang()
{
    detachEvents();
    delete m_box.data();
}

void rg_JiShiBenWenDang::retire()
{
    m_retired = true;
    detachEvents();
    if (m_box)
        m_box->hide();
}

void rg_JiShiBenWenDang::rg_CreateEditBox()
{
    const int top = m_window->rg_TabStrip.tabAreaBottom();
    m_box = new Box(m_window);
    m_box->hide();
    m_box->setGeometry(0, top, m_window->width(), std::max(0, m_window->height() - top));
    Box* box = m_box;
    box->rg_SavePointReached.bind(this, [this](Box* source) { rg_OnSavePointReached(source); });
    box->rg_SavePointLeft.bind(this, [this](Box* source) { rg_OnSavePointLeft(source); });
    box->rg_InsertCheck.bind(this, [this](Box* source, long position, long length, const QString& text) {
        return rg_OnInsertCheck(source, position, length, text);
    });
    box->rg_CharAdded.bind(this, [this](Box* source, qint32 character) { rg_OnCharAdded(source, character); });
    box->rg_KeyDown.bind(this, [this](Box* source, qint32 key, qint32) { return rg_OnKeyDown(source, key); });
    box->rg_KeyUp.bind(
        this, [this](Box* source, qint32 key, qint32 modifiers) { return rg_OnKeyUp(source, key, modifiers); });
    box->rg_ContentUpdated.bind(this, [this](Box* source) { rg_OnContentUpdated(source); });
    box->rg_CaretUpdated.bind(this, [this](Box* source) { rg_OnCaretUpdated(source); });
    box->SendScintilla(Box::SCI_SETWRAPMODE, 2);
    box->SendScintilla(Box::SCI_SETPASTECONVERTENDINGS, 1);
}

void rg_JiShiBenWenDang::rg_OnSavePointReached(Box* source)
{
    if (source != m_box || rg_LoadState < 2 || !boxVisible())
        return;
    rg_LoadState = 1;
    m_window->rg_UpdateTabCaption(rg_Path, rg_LoadState);
    m_window->rg_UpdateStatusBar(this, 0);
}

void rg_JiShiBenWenDang::rg_OnSavePointLeft(Box* source)
{
    if (source != m_box || rg_LoadState <= 0 || rg_LoadState == 2 || !boxVisible())
        return;
    rg_LoadState = 2;
    m_window->rg_UpdateTabCaption(rg_Path, rg_LoadState);
    m_window->rg_UpdateStatusBar(this, 0);
}

qint32 rg_JiShiBenWenDang::rg_OnInsertCheck(Box* source, long position, long length, const QString& text)
{
    if (source != m_box)
        return 0;
    return rg_ReplaceControlCharInsert(position, length, text);
}

qint32 rg_JiShiBenWenDang::rg_ReplaceControlCharInsert(long position, long length, const QString& text)
{
    Q_UNUSED(position)
    if (length != 1 || text.size() != 1)
        return 0;
    const char16_t c = text.at(0).unicode();
    if (c >= 32 || c == 13 || c == 10)
        return 0;
    m_box->rg_ChangeInsertion(QStringLiteral(" "));
    return 1;
}

void rg_JiShiBenWenDang::rg_OnCharAdded(Box* source, qint32 character)
{
    if (source != m_box)
        return;
    rg_EvaluateCurrentLine(character);
}

qint32 rg_JiShiBenWenDang::rg_OnKeyDown(Box* source, qint32 key)
{
    if (source != m_box)
        return 0;
    if (key == 13) {
        const long caret = m_box->SendScintilla(Box::SCI_GETCURRENTPOS);
        const long line = m_box->SendScintilla(Box::SCI_LINEFROMPOSITION, caret);
        rg_EnterAtLineStart = caret == m_box->SendScintilla(Box::SCI_POSITIONFROMLINE, line) ? 1 : 0;
    }
    rg_CleanAtKeyDown = rg_LoadState == 1 ? 1 : 0;
    return 0;
}

qint32 rg_JiShiBenWenDang::rg_OnKeyUp(Box* source, qint32 key, qint32 modifiers)
{
    if (source != m_box)
        return 0;
    if (rg_CleanAtKeyDown && rg_LoadState == 2 && rg_ControlCharFlag) {
        rg_ControlCharFlag = 0;
        m_box->SendScintilla(Box::SCI_SETSAVEPOINT);
    }
    return m_window->rg_HandleHotkey(key, modifiers);
}

void rg_JiShiBenWenDang::rg_OnContentUpdated(Box* source)
{
    if (source != m_box || rg_LoadState <= 0 || !boxVisible())
        return;
    rg_LineCount = qint32(m_box->SendScintilla(Box::SCI_GETLINECOUNT));
    rg_ByteCount = qint32(m_box->SendScintilla(Box::SCI_GETTEXTLENGTH));
}

void rg_JiShiBenWenDang::rg_OnCaretUpdated(Box* source)
{
    if (source != m_box || rg_LoadState <= 0 || !boxVisible())
        return;
    rg_CaretPosition = qint32(m_box->SendScintilla(Box::SCI_GETCURRENTPOS));
    rg_CaretColumn = qint32(m_box->SendScintilla(Box::SCI_GETCOLUMN, long(rg_CaretPosition)));
    m_window->rg_UpdateStatusBar(this, 0);
}

void rg_JiShiBenWenDang::rg_EvaluateCurrentLine(qint32 character)
{
    // A typed control character was turned into a space by the insert check: it goes again, and
    // the key's release makes a clean document clean again.
    if (character < 32 && character != 13 && character != 10) {
        rg_ControlCharFlag = 1;
        m_box->SendScintilla(Box::SCI_DELETEBACK);
    } else {
        rg_ControlCharFlag = 0;
    }
}

void rg_JiShiBenWenDang::rg_EvaluateSelection() {}

}  // namespace rg_Quorin_app
