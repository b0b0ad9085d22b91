/*
 * Binds one edit box to its document's state: clean or modified, caret figures, size on disk and
 * the arithmetic typed into lines. Box events enter through the handlers bound in
 * rg_CreateEditBox. Each text change moves two cached figures, the caret's UTF-16 offset and the
 * encoded size, so that typing costs no recount of the whole text. Changes are told before they
 * happen, so an insertion stays pending until the next change or reader settles it, and
 * textReplaced voids both figures through a generation number. Handlers ignore events from a box
 * other than the document's current one.
 */
#include "editor/document.h"

#include "editor/editor_window.h"
#include "editor/text_chunks.h"
#include "engine/encodings.h"
#include "platform/codepage.h"
#include "platform/ui/input_state.h"
#include "util/text_commands.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace rg_Quorin_app {

rg_JiShiBenWenDang::rg_JiShiBenWenDang(rg_DuoBiaoQianJiShiBenZhuChuangKouLei* window) : m_window(window)
{
    rg_CreateEditBox();
}

// Events are detached first, because the handlers capture this and must not run while the box is
// being destroyed.
rg_JiShiBenWenDang::~rg_JiShiBenWenDang()
{
    detachEvents();
    delete m_box.data();
}

// Takes the document out of use while its box lives on, hidden; the box is deleted only by the
// destructor.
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
    // The box fills the window below the tabs. The height is held at 0 or more: a window 30 high
    // with tabs down to 45 gives 0, not -15.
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
    // onTextChanging gets no source, so the check for the current box is made here.
    box->rg_TextChanging.bind(this, [this](Box* source, long position, long length, bool deletion) {
        if (source == m_box)
            onTextChanging(position, length, deletion);
    });
    box->rg_ContentUpdated.bind(this, [this](Box* source) { rg_OnContentUpdated(source); });
    box->rg_CaretUpdated.bind(this, [this](Box* source) { rg_OnCaretUpdated(source); });
    // Mode 2 wraps between characters, so long runs without blanks, such as Chinese text, wrap as
    // well.
    box->SendScintilla(Box::SCI_SETWRAPMODE, 2);
    // Pasted line breaks are converted to the box's own line break mode, which keeps a document
    // from mixing them.
    box->SendScintilla(Box::SCI_SETPASTECONVERTENDINGS, 1);
    // Line breaks of a new document are those of its type 0.
    box->SendScintilla(Box::SCI_SETEOLMODE, long(Box::SC_EOL_CRLF));
}

void rg_JiShiBenWenDang::rg_OnSavePointReached(Box* source)
{
    // State 1 is clean and 2 is modified; 0 and below take no part, so save points met before that
    // leave the caption alone.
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

// Turns a single typed control character into a blank before it enters the text, and returns 1 if
// it did. Code 7 becomes a blank; 65, CR and LF pass. Longer insertions are left as they are. The
// blank is only a placeholder that rg_EvaluateCurrentLine deletes again.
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
    // Noted before the key acts: once the line break is in, the caret has moved and its old place
    // can no longer be read. rg_EvaluateCurrentLine uses this to leave Enter at a line's start
    // without evaluation.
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
    // The blank's insertion and removal left the document modified although its text is the same.
    // If it was clean when the key went down, a new save point leads through rg_OnSavePointReached
    // back to state 1. A document modified earlier keeps its state.
    if (rg_CleanAtKeyDown && rg_LoadState == 2 && rg_ControlCharFlag) {
        rg_ControlCharFlag = 0;
        m_box->SendScintilla(Box::SCI_SETSAVEPOINT);
    }
    return m_window->rg_HandleHotkey(key, modifiers);
}

void rg_JiShiBenWenDang::rg_OnContentUpdated(Box* source)
{
    if (source != m_box)
        return;
    if (rg_LoadState <= 0 || !boxVisible())
        return;
    rg_LineCount = qint32(m_box->SendScintilla(Box::SCI_GETLINECOUNT));
    // Called for its side effect: it brings rg_ByteCount up to date.
    savedSize();
}

void rg_JiShiBenWenDang::rg_OnCaretUpdated(Box* source)
{
    if (source != m_box || rg_LoadState <= 0 || !boxVisible())
        return;
    const long caret = m_box->SendScintilla(Box::SCI_GETCURRENTPOS);
    // The box counts positions in UTF-8 bytes, the document in UTF-16 units: behind a three-byte
    // character and a letter the caret is at byte 4, but at unit 2.
    rg_CaretPosition = qint32(unitsBefore(caret));
    rg_CaretColumn = qint32(m_box->SendScintilla(Box::SCI_GETCOLUMN, caret));
    m_window->rg_UpdateStatusBar(this, 0);
}

void rg_JiShiBenWenDang::textReplaced()
{
    // Both figures carry the generation they were counted in, so raising it makes the next reader
    // count afresh. The pending insertion is dropped because its position belongs to the old text.
    ++m_textGeneration;
    m_insertion = {};
}

namespace {

// Hands the box's bytes in [start, end) to work in at most two pieces that need no move of its
// buffer: Scintilla keeps a gap where the text last changed, and a pointer to bytes on both sides
// of it moves everything behind the gap (a whole large text, at every keystroke). The cut lies at
// a character's start.
template <typename Work> void visitBytes(rg_JiShiBenWenDang::Box* box, long start, long end, Work work)
{
    using Box = rg_JiShiBenWenDang::Box;
    // A gap outside the range clamps to one of its ends, which leaves one empty piece that the
    // loop skips.
    long cut = std::clamp(long(box->SendScintilla(Box::SCI_GETGAPPOSITION)), start, end);
    // Bytes of the form 10xxxxxx continue a character, so the cut steps back to the lead byte.
    // With a character in bytes 10 to 12 and the gap at 11, the cut becomes 10.
    while (cut > start && cut < end && (quint8(box->SendScintilla(Box::SCI_GETCHARAT, cut)) & 0xC0) == 0x80)
        --cut;
    for (const auto& [from, to] : {std::pair{start, cut}, std::pair{cut, end}}) {
        if (to <= from)
            continue;
        // The pointer holds only while the buffer is unchanged, so work must not edit the text or
        // keep the view.
        const auto* bytes =
            reinterpret_cast<const char*>(box->SendScintilla(Box::SCI_GETRANGEPOINTER, from, to - from));
        if (bytes)
            work(QByteArrayView(bytes, to - from));
    }
}

// Running total of the bytes scanned, by which a test can tell a moved figure from a full recount.
// Relaxed order is enough for a plain sum.
std::atomic<qint64> g_countedBytes{0};

// The sum of count over the box's bytes in [start, end): on several threads, in pieces cut after
// line feeds, when they are many.
template <typename Count> qint64 sumOverBytes(rg_JiShiBenWenDang::Box* box, long start, long end, Count count)
{
    qint64 total = 0;
    visitBytes(box, start, end, [&](QByteArrayView bytes) {
        g_countedBytes.fetch_add(bytes.size(), std::memory_order_relaxed);
        if (bytes.size() < LargeTextBytes) {
            total += count(bytes);
            return;
        }
        // A line feed byte never occurs inside a multi-byte UTF-8 character, so these cuts split
        // none. Each piece writes only its own slot and the slots are added afterwards; count must
        // therefore be additive and able to run on several threads at once.
        const std::vector<QByteArrayView> pieces = piecesAtLineFeeds(bytes, pieceCount());
        std::vector<qint64> sums(pieces.size(), 0);
        forEachPiece(pieces.size(), [&](size_t i) { sums[i] = count(pieces[i]); });
        for (const qint64 sum : sums)
            total += sum;
    });
    return total;
}

// Expects the name in upper case already.
bool isUtf16Name(const QString& up)
{
    return up == QLatin1String("UTF-16") || up == QLatin1String("UTF-16LE") || up == QLatin1String("UTF-16BE");
}

}  // namespace

qint64 rg_JiShiBenWenDang::countedBytesForTesting() { return g_countedBytes.load(); }

namespace {

qint64 unitsOf(rg_JiShiBenWenDang::Box* box, long start, long end)
{
    return sumOverBytes(box, start, end, [](QByteArrayView piece) { return utf16UnitsOfUtf8(piece); });
}

}  // namespace

// Gives the UTF-16 offset of a byte position by counting only the stretch between it and the last
// position asked for. With 400 units known at byte 1000, a caret at 1003 behind one three-byte
// character adds 1 and gives 401; moving backwards subtracts.
qint64 rg_JiShiBenWenDang::unitsBefore(long position)
{
    if (!m_box)
        return 0;
    // Must come before the figure is read or stored: an insertion settled later would be added to
    // a figure that already includes it.
    settleInsertion();
    CaretFigure& figure = m_caretFigure;
    const long length = m_box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    // From the last position counted (moved with the changes since), else from the start.
    const bool near = figure.valid && figure.generation == m_textGeneration && figure.length == length;
    const long from = near ? figure.position : 0;
    qint64 units = near ? figure.units : 0;
    const qint64 counted = unitsOf(m_box, std::min(from, position), std::max(from, position));
    units += position >= from ? counted : -counted;
    figure = {true, m_textGeneration, length, position, units};
    return units;
}

void rg_JiShiBenWenDang::onTextChanging(long position, long length, bool deletion)
{
    // An insertion told before is in the text by now.
    settleInsertion();
    if (length <= 0)
        return;
    // A deletion is followed at once, while its bytes can still be read. An insertion's bytes are
    // not in the text yet, so only its place and length are kept.
    if (deletion)
        followChange(position, length, true);
    else
        m_insertion = {true, position, length};
}

void rg_JiShiBenWenDang::settleInsertion()
{
    // The flag is cleared as it is read, so an insertion is counted once however many callers
    // settle it.
    if (!std::exchange(m_insertion.pending, false))
        return;
    followChange(m_insertion.position, m_insertion.length, false);
}

void rg_JiShiBenWenDang::followChange(long position, long length, bool deletion)
{
    if (!m_box)
        return;
    // The changed bytes, [position, position + length), are in the text now: a deletion's still,
    // an insertion's already. Each figure that held before the change is moved by them.
    const long end = position + length;
    const int sign = deletion ? -1 : 1;
    SizeFigure& size = m_sizeFigure;
    if (size.valid && size.generation == m_textGeneration) {
        // The size moves by encoded bytes, the length by the box's own bytes: one three-byte
        // character inserted into a UTF-16 document adds 2 and 3. The length must keep matching
        // the box, or savedSize counts everything again.
        size.size += sign * encodedBytes(position, end, size.encoding);
        size.length += sign * length;
    }
    CaretFigure& caret = m_caretFigure;
    if (caret.valid && caret.generation == m_textGeneration) {
        caret.length += sign * length;
        if (!deletion) {
            // Text inserted at the counted position lies after it.
            if (position < caret.position) {
                caret.position += length;
                caret.units += unitsOf(m_box, position, end);
            }
        } else if (end <= caret.position) {
            // The deletion lies wholly before the counted position, which moves back by all of it.
            caret.position -= length;
            caret.units -= unitsOf(m_box, position, end);
        } else if (position < caret.position) {
            // The deletion reaches across the counted position, so only the part before it is
            // subtracted. With the position at 10 and bytes 8 to 13 deleted, the units of bytes 8
            // and 9 go and the position becomes 8.
            caret.units -= unitsOf(m_box, position, caret.position);
            caret.position = position;
        }
    }
}

// Bytes that the range takes up in the given encoding, without a byte order mark. Results for
// adjoining ranges must add up, since followChange applies them change by change.
qint64 rg_JiShiBenWenDang::encodedBytes(long start, long end, const QString& encoding)
{
    const QString up = encoding.toUpper();
    if (up == QLatin1String("UTF-8"))
        return end - start;  // the box holds UTF-8: a save writes its bytes
    if (isUtf16Name(up))
        return 2 * unitsOf(m_box, start, end);
    if (isSystemCharsetName(encoding))
        return sumOverBytes(m_box, start, end, [](QByteArrayView piece) { return plat::systemEncodedLength(piece); });
    // Any other charset without a state: its characters' bytes add up.
    bool known = false;
    return plat::encodeCharset(m_box->textRange(start, end), encoding.toLatin1(), &known).size();
}

qint64 rg_JiShiBenWenDang::savedSize()
{
    // Without a box the last known count stands.
    if (!m_box)
        return rg_ByteCount;
    settleInsertion();
    const long length = m_box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    const QString encoding = rg_EncodingName.isEmpty() ? QStringLiteral("ANSI") : rg_EncodingName;
    SizeFigure& figure = m_sizeFigure;
    // Encoding and mark are compared too, so changing either forces a new count. The mark is part
    // of the stored size: 10 bytes of UTF-8 text with its 3-byte mark give 13, and later changes
    // move that sum.
    if (figure.valid && figure.generation == m_textGeneration && figure.length == length &&
        figure.encoding == encoding && figure.bom == rg_Bom)
        return rg_ByteCount = figure.size;
    // Counted whole once; from then on each change moves the figure (followChange).
    const qint64 size =
        encodedBytes(0, length, encoding) + rg_Velmora_MingLingJi::rg_GetEncodingBom(encoding, rg_Bom != 0).size();
    figure = {true, m_textGeneration, length, encoding, rg_Bom, size};
    rg_ByteCount = size;
    return size;
}

// Stores a size the caller already knows, which spares savedSize the full count. It must include
// any byte order mark and fit the present text; encoding, rg_Bom and text have to be set first, as
// the figure is tied to them.
void rg_JiShiBenWenDang::knowSavedSize(qint64 bytes)
{
    if (!m_box)
        return;
    settleInsertion();
    const long length = m_box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    const QString encoding = rg_EncodingName.isEmpty() ? QStringLiteral("ANSI") : rg_EncodingName;
    m_sizeFigure = {true, m_textGeneration, length, encoding, rg_Bom, bytes};
    rg_ByteCount = bytes;
}

namespace {

// Control characters, line breaks among them, and the ideographic space count as blank.
bool isLineBlank(char16_t c) { return c <= 32 || c == 0x3000; }

// The part of a text before its first "=" (a full-width one counts), which the evaluator gets.
QString expressionOf(QString text)
{
    text.replace(QChar(0xFF1D), QLatin1Char('='));
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // Dropping an earlier result lets a line be evaluated again: "1+2=9" yields "1+2".
    return equals >= 0 ? text.left(equals) : text;
}

QString trimmedBlanks(const QString& text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && isLineBlank(text[a].unicode()))
        ++a;
    while (b > a && isLineBlank(text[b - 1].unicode()))
        --b;
    return text.mid(a, b - a);
}

}  // namespace

QString rg_JiShiBenWenDang::lineBreakText() const
{
    switch (rg_LineBreakType) {
    case 1:
        return QStringLiteral("\n");
    case 2:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

QString rg_JiShiBenWenDang::valueText(double value)
{
    using rg_Velmora_MingLingJi::rg_VelmoraShuZhiBiaoDaShiYunSuanLei;
    const double shown = rg_VelmoraShuZhiBiaoDaShiYunSuanLei::roundTo(value, 2);
    QString text = QStringLiteral("=") + rg_Velmora_MingLingJi::rg_NumberToPlainText(shown);
    // The unrounded value follows in parentheses only if rounding changed it: 10/4 gives "=2.5",
    // while 10/3 gives "=3.33" and then the longer number.
    if (shown != value)
        text += QStringLiteral("(") + rg_Velmora_MingLingJi::rg_NumberToPlainText(value) + QStringLiteral(")");
    return text;
}

// Writes the expression with its fresh result to out; on failure it returns false and leaves out
// untouched, so callers can keep the old text.
bool rg_JiShiBenWenDang::evaluatePiece(const QString& piece, QString& out)
{
    QString expression = expressionOf(piece);
    const double value = m_window->rg_Evaluator.rg_Evaluate(expression);
    if (value == rg_Velmora_MingLingJi::rg_VelmoraShuZhiBiaoDaShiYunSuanLei::ErrorValue)
        return false;
    out = expression + valueText(value);
    return true;
}

void rg_JiShiBenWenDang::rg_EvaluateCurrentLine(qint32 character)
{
    using Menu = rg_YouJiBiaoQianCaiChanLei;
    rg_YouJiBiaoQianCaiChanLei& menu = m_window->rg_TabMenu;
    if (m_box && (character == 10 || character == 13 || character == 61)) {
        const bool equalsMode = character == 61 && menu.isItemChecked(Menu::EvaluateOnEquals);
        bool enterMode = false;
        if (!equalsMode) {
            // With CRLF, Enter reports 13 and then 10. Waiting for the last one means the whole
            // break is in the text and the line is evaluated once.
            const qint32 lastOfBreak = rg_LineBreakType == 2 ? 13 : 10;
            enterMode = character != 61 && menu.isItemChecked(Menu::EvaluateOnEnter) && character == lastOfBreak &&
                        !(menu.isItemChecked(Menu::CtrlEnterDoesNotEvaluate) &&
                          (m_box->modifiersOfKeyBeingHandled() & plat::ui::ModCtrl)) &&
                        rg_EnterAtLineStart == 0;
        }
        const long line = m_box->rg_GetCurrentLine();
        if ((equalsMode || enterMode) && !(enterMode && line == 0)) {
            const QString caretLine = m_box->lineText(line);
            // Enter may have split the expression, so both halves are joined: "12+" above and "30"
            // on the caret's line are evaluated together.
            const QString text = enterMode ? m_box->lineText(line - 1) + caretLine : caretLine;
            QString result;
            if (text.size() < 10000 && evaluatePiece(text, result)) {
                // If Enter was pressed at the line's end, the replacement below would swallow the
                // new line; the break is added back unless the menu says otherwise.
                if (enterMode && trimmedBlanks(caretLine).isEmpty() &&
                    !menu.isItemChecked(Menu::NoNewLineAfterEvaluation))
                    result += lineBreakText();
                // The range ends before the last line's own break, which therefore stays.
                const long start = m_box->SendScintilla(Box::SCI_POSITIONFROMLINE, enterMode ? line - 1 : line);
                const long end = m_box->SendScintilla(Box::SCI_GETLINEENDPOSITION, line);
                m_box->SendScintilla(Box::SCI_SETSELECTIONSTART, start);
                m_box->SendScintilla(Box::SCI_SETSELECTIONEND, end);
                const QByteArray bytes = result.toUtf8();
                m_box->SendScintilla(Box::SCI_REPLACESEL, 0UL, bytes.constData());
            }
        }
    }
    // A typed control character was turned into a space by the insert check: it goes again, and
    // the key's release makes a clean document clean again.
    if (character < 32 && character != 13 && character != 10) {
        rg_ControlCharFlag = 1;
        if (m_box)
            m_box->SendScintilla(Box::SCI_DELETEBACK);
    } else {
        // Any other character is a real edit, so the key's release must not declare the document
        // clean.
        rg_ControlCharFlag = 0;
    }
}

// Evaluates each selected line by itself, or the caret's line if nothing is selected. Lines that
// cannot be evaluated go back as they were, so prose between sums survives.
void rg_JiShiBenWenDang::rg_EvaluateSelection()
{
    if (!m_box)
        return;
    const bool selection = m_box->SendScintilla(Box::SCI_GETSELECTIONEMPTY) == 0;
    QStringList pieces;
    if (selection) {
        // Splits only at the document's own line break; the pieces are joined with the same one
        // afterwards.
        pieces = m_box->rg_GetSelectedText().split(lineBreakText());
    } else {
        const QString line = trimmedBlanks(m_box->lineText(m_box->rg_GetCurrentLine()));
        if (line.isEmpty())
            return;
        pieces << line;
    }
    QString output;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            output += lineBreakText();
        QString result;
        output += evaluatePiece(pieces[i], result) ? result : pieces[i];
    }
    const QByteArray bytes = output.toUtf8();
    if (selection) {
        // Read before the replacement, which collapses the selection. The result is then selected
        // again; its UTF-8 size is also its length in box positions.
        const long start = m_box->SendScintilla(Box::SCI_GETSELECTIONSTART);
        m_box->SendScintilla(Box::SCI_REPLACESEL, 0UL, bytes.constData());
        m_box->SendScintilla(Box::SCI_SETSELECTIONSTART, start);
        m_box->SendScintilla(Box::SCI_SETSELECTIONEND, start + long(bytes.size()));
    } else {
        const long line = m_box->rg_GetCurrentLine();
        // The whole line is replaced, so blanks around the trimmed expression go with it.
        m_box->SendScintilla(Box::SCI_SETSELECTIONSTART, m_box->SendScintilla(Box::SCI_POSITIONFROMLINE, line));
        m_box->SendScintilla(Box::SCI_SETSELECTIONEND, m_box->SendScintilla(Box::SCI_GETLINEENDPOSITION, line));
        m_box->SendScintilla(Box::SCI_REPLACESEL, 0UL, bytes.constData());
    }
}

}  // namespace rg_Quorin_app
