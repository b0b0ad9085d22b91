// The find and replace panel's operations: find next and previous (plain, whole word or by
// regular expression), replace once in both directions, replace all as plain text or by regular
// expression, the paste buttons and closing. All of them work on the panel's target box.
#include "editor/editor_window.h"
#include "editor/find_panel.h"
#include "engine/encodings.h"
#include "platform/deelx_tool.h"
#include "platform/message_box.h"
#include "platform/ui/qt_clipboard.h"
#include "util/text_commands.h"

#include <QPlainTextEdit>

namespace rg_Quorin_app {

namespace {

const QString InfoCaption = QStringLiteral("信息:");

// Scintilla's search record: the range to search (a start beyond the end searches backward), the
// UTF-8 text, and the match's range on return.
struct TextToFind {
    long cpMin;
    long cpMax;
    const char* text;
    long foundMin;
    long foundMax;
};

using Box = rg_ChaZhaoTiHuanMianBanLei::Box;

// The document's UTF-8 text in place, valid until the document changes.
QByteArrayView documentBytes(const Box* box)
{
    const long length = box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    const auto* data = reinterpret_cast<const char*>(box->SendScintilla(Box::SCI_GETCHARACTERPOINTER));
    return data ? QByteArrayView(data, length) : QByteArrayView();
}

// UTF-16 units of well-formed UTF-8: every byte that starts a character counts one, four-byte
// characters one more.
qsizetype utf16Units(QByteArrayView utf8)
{
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            ++units;
        if (b >= 0xF0)
            ++units;
    }
    return units;
}

qsizetype utf8Bytes(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// "\w" inside a bracket expression becomes the range list, every other "\w" the bracket
// expression of those ranges.
QString rewriteWordClass(const QString& pattern)
{
    QString step;
    if (!deelxReplaceAll(pattern, QStringLiteral(R"(((?<!\\)\[.*?)\\w(.*?(?<!\\)\]))"),
                         QStringLiteral("$1a-z0-9A-Z_$2"), 0, step))
        return pattern;
    QString result;
    if (!deelxReplaceAll(step, QStringLiteral(R"(\\w)"), QStringLiteral("[a-z0-9A-Z_]"), 0, result))
        return step;
    return result;
}

}  // namespace

Box* rg_ChaZhaoTiHuanMianBanLei::targetBox() const
{
    Box* box = rg_Target.box();
    if (!box || !m_editor)
        return nullptr;
    // A box whose document was closed may still wait for its deletion: it is no target any more.
    for (const rg_JiShiBenWenDang* document : m_editor->rg_Documents) {
        if (document->rg_EditBox() == box && !document->isRetired())
            return box;
    }
    return nullptr;
}

void rg_ChaZhaoTiHuanMianBanLei::rg_AdaptLineBreaks(QString& text) const
{
    const Box* box = targetBox();
    const long mode = box ? box->SendScintilla(Box::SCI_GETEOLMODE) : long(Box::SC_EOL_CRLF);
    if (mode == Box::SC_EOL_LF) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    } else if (mode == Box::SC_EOL_CR) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    }
}

QString rg_ChaZhaoTiHuanMianBanLei::rg_GetAdaptedText(const QString& text) const
{
    QString copy = text;
    rg_AdaptLineBreaks(copy);
    return copy;
}

qint32 rg_ChaZhaoTiHuanMianBanLei::rg_HandleButtonClick(QObject* source, qint32 quiet)
{
    if (source == &rg_CloseButton)
        closePanel();
    else if (source == &rg_RegexReplaceAllButton)
        replaceAllRegex();
    else if (source == &rg_ReplaceAllButton)
        replaceAllPlain();
    else if (source == &rg_ReplaceOnceButton)
        replaceOnce();
    else if (source == &rg_PasteReplaceButton)
        setBoxText(rg_ReplaceBox, plat::clipboardText());
    else if (source == &rg_FindPreviousButton)
        rg_FindText(true, quiet != 0);
    else if (source == &rg_FindNextButton)
        rg_FindText(false, quiet != 0);
    else if (source == &rg_PasteFindButton)
        setBoxText(rg_FindBox, plat::clipboardText());
    return 0;
}

bool rg_ChaZhaoTiHuanMianBanLei::regexFind(Box* box, const QString& pattern, long from, bool backward, long* start,
                                           long* end, QString* error) const
{
    const QByteArrayView bytes = documentBytes(box);
    from = std::clamp<long>(from, 0, long(bytes.size()));
    const QString subject = rg_Velmora_MingLingJi::textFromUtf8(bytes);
    const qsizetype fromUnits = utf16Units(bytes.first(from));
    const int flags = DeelxFlagMultiLine | (rg_MatchCaseCheck.rg_Checked ? 0 : DeelxFlagIgnoreCase);
    qsizetype b = 0, e = 0;
    if (!deelxFind(subject, pattern, flags, fromUnits, backward, &b, &e)) {
        *error = DeelxTool_GetLastError();
        return false;
    }
    *start = long(utf8Bytes(QStringView(subject).left(b)));
    *end = *start + long(utf8Bytes(QStringView(subject).mid(b, e - b)));
    return true;
}

void rg_ChaZhaoTiHuanMianBanLei::rg_FindText(bool backward, bool quiet)
{
    const QString typed = boxText(rg_FindBox);
    const bool regex = rg_RegexCheck.rg_Checked && !rg_WholeWordCheck.rg_Checked;
    long matchStart = -1, matchEnd = -1;
    for (int pass = 0; pass < 2 && matchStart < 0; ++pass) {
        Box* box = targetBox();
        long from = 0;
        if (rg_LastFound == -1) {
            from = backward && box ? box->SendScintilla(Box::SCI_GETTEXTLENGTH) : 0;
        } else if (box) {
            const long selectionStart = box->SendScintilla(Box::SCI_GETSELECTIONSTART);
            const long selectionEnd = box->SendScintilla(Box::SCI_GETSELECTIONEND);
            if (selectionStart < selectionEnd)
                from = backward ? selectionStart : selectionEnd;
            else
                from = box->SendScintilla(Box::SCI_GETCURRENTPOS);
        }
        rg_LastFound = qint32(from);
        QString pattern = rg_GetAdaptedText(typed);
        if (rg_WordClassCheck.rg_Checked && rg_RegexCheck.rg_Checked)
            pattern = rewriteWordClass(pattern);
        if (!box) {
            rg_LastFound = -1;
            continue;
        }
        if (regex) {
            QString error;
            long start = -1, end = -1;
            if (regexFind(box, pattern, from, backward, &start, &end, &error)) {
                matchStart = start;
                matchEnd = end;
            } else if (!error.isEmpty()) {
                // A pattern the engine rejects finds nothing anywhere: no second pass.
                rg_LastFound = -1;
                if (!quiet)
                    showRegexError(error);
                return;
            }
        } else {
            const long to = backward ? 0 : box->SendScintilla(Box::SCI_GETTEXTLENGTH);
            long flags = rg_MatchCaseCheck.rg_Checked ? Box::SCFIND_MATCHCASE : 0;
            if (rg_WholeWordCheck.rg_Checked)
                flags |= Box::SCFIND_WHOLEWORD;
            const QByteArray text = pattern.toUtf8();
            TextToFind find{from, to, text.constData(), 0, 0};
            const long found =
                box->SendScintilla(Box::SCI_FINDTEXT, static_cast<unsigned long>(flags), static_cast<void*>(&find));
            // Any negative answer is "not found".
            if (found >= 0) {
                matchStart = find.foundMin;
                matchEnd = find.foundMax;
            }
        }
        rg_LastFound = qint32(matchStart >= 0 ? matchStart : -1);
    }
    if (matchStart >= 0) {
        Box* box = targetBox();
        if (matchEnd == 0)
            box->SendScintilla(Box::SCI_SETSEL, 0UL, 0L);  // an empty match at the start, not the whole text
        else
            box->rg_SetSelection(int(matchStart), int(matchEnd));
        return;
    }
    if (!quiet)
        plat::messageBox(this, (backward ? QStringLiteral("向上") : QString()) + QStringLiteral("找不到：") + typed,
                         InfoCaption, plat::MbOk | plat::MbIconWarning);
}

void rg_ChaZhaoTiHuanMianBanLei::showRegexError(const QString& error)
{
    plat::messageBox(this, QStringLiteral("正则表达式有误：") + error, InfoCaption, plat::MbOk | plat::MbIconWarning);
}

void rg_ChaZhaoTiHuanMianBanLei::replaceOnce()
{
    Box* box = targetBox();
    if (!box || !box->rg_HasSelection()) {
        rg_HandleButtonClick(&rg_FindNextButton, 0);
        return;
    }
    const long start = box->SendScintilla(Box::SCI_GETSELECTIONSTART);
    const QByteArray replacement = rg_GetAdaptedText(boxText(rg_ReplaceBox)).toUtf8();
    box->replaceSelectionUtf8(replacement);
    box->SendScintilla(Box::SCI_GOTOPOS, static_cast<unsigned long>(start + replacement.size()));
    rg_HandleButtonClick(&rg_FindNextButton, 1);
}

void rg_ChaZhaoTiHuanMianBanLei::rg_OnReplaceRightClicked(QObject* source)
{
    if (source != &rg_ReplaceOnceButton)
        return;
    qint32 quiet = 0;
    Box* box = targetBox();
    if (box && box->rg_HasSelection()) {
        const long start = box->SendScintilla(Box::SCI_GETSELECTIONSTART);
        // Converted as replace once converts it: an LF document gets no CR LF pairs.
        const QByteArray replacement = rg_GetAdaptedText(boxText(rg_ReplaceBox)).toUtf8();
        box->replaceSelectionUtf8(replacement);
        box->SendScintilla(Box::SCI_GOTOPOS, static_cast<unsigned long>(start));
        quiet = 1;
    }
    rg_HandleButtonClick(&rg_FindPreviousButton, quiet);
}

void rg_ChaZhaoTiHuanMianBanLei::replaceAllPlain()
{
    Box* box = targetBox();
    const QString find = rg_GetAdaptedText(boxText(rg_FindBox));
    // An empty find text replaces nothing.
    if (!box || find.isEmpty())
        return;
    const QByteArray replacement = rg_GetAdaptedText(boxText(rg_ReplaceBox)).toUtf8();
    const QByteArray findBytes = find.toUtf8();
    const qint64 caret = box->SendScintilla(Box::SCI_GETCURRENTPOS);
    // The box's own UTF-8 text is searched in place: no conversion of a large document.
    rg_Velmora_MingLingJi::Utf8Replacement replaced = rg_Velmora_MingLingJi::replaceAllUtf8KeepCaret(
        documentBytes(box), findBytes, replacement, !rg_MatchCaseCheck.rg_Checked, caret);
    // Nothing replaced (or the same text again): the document stays as it is, unmodified, with its
    // undo history and caret.
    if (replaced.count == 0 || replaced.text == documentBytes(box))
        return;
    const long kept = long(replaced.caret);
    box->setUtf8Text(replaced.text);
    replaced.text = QByteArray();
    box->rg_SetSelection(int(kept), int(kept));
    box->SendScintilla(Box::SCI_GOTOPOS, static_cast<unsigned long>(kept));
}

void rg_ChaZhaoTiHuanMianBanLei::replaceAllRegex()
{
    Box* box = targetBox();
    const QString pattern = rg_GetAdaptedText(boxText(rg_FindBox));
    // The empty pattern would put the replacement between every two characters.
    if (!box || pattern.isEmpty())
        return;
    const QString replacement = rg_GetAdaptedText(boxText(rg_ReplaceBox));
    const QByteArrayView bytes = documentBytes(box);
    const QString subject = rg_Velmora_MingLingJi::textFromUtf8(bytes);
    const int flags = DeelxFlagMultiLine | (rg_MatchCaseCheck.rg_Checked ? 0 : DeelxFlagIgnoreCase);
    // The whole text set anew, converted back: for broken UTF-8 (its sequences become U+FFFD as the
    // search saw them) and for matches that split a character.
    const auto replaceWhole = [&] {
        QString result;
        if (!deelxReplaceAll(subject, pattern, replacement, flags, result)) {
            // The document keeps its text.
            showRegexError(DeelxTool_GetLastError());
            return;
        }
        if (result == subject)
            return;
        const QByteArray converted = result.toUtf8();
        result = QString();
        box->setUtf8Text(converted);
    };
    if (!bytes.isValidUtf8())
        return replaceWhole();
    std::vector<DeelxReplacement> replacements;
    if (!deelxReplaceEach(subject, pattern, replacement, flags, replacements)) {
        // The document keeps its text.
        showRegexError(DeelxTool_GetLastError());
        return;
    }
    // A match splitting a surrogate pair or an expansion holding a lone one has no exact UTF-8
    // form: such a replace keeps the whole-text path.
    const auto splitsPair = [&subject](qsizetype at) {
        return at > 0 && at < subject.size() && subject[at].isLowSurrogate() && subject[at - 1].isHighSurrogate();
    };
    const auto hasLoneSurrogate = [](QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                return true;
        }
        return false;
    };
    for (const DeelxReplacement& r : replacements) {
        if (splitsPair(r.start) || splitsPair(r.end) || hasLoneSurrogate(r.text))
            return replaceWhole();
    }
    // Well-formed UTF-8 converts both ways unchanged, so every match maps onto the box's bytes and
    // only the matches are replaced there, match by match in one undo step: no conversion of the
    // whole text back and no whole-text set (which copies the old and the new text into the undo
    // history). A match replaced by its own text is left alone, so a replace that changes nothing
    // leaves the document unmodified.
    bool began = false;
    qsizetype unit = 0;   // UTF-16 position walked to
    qsizetype byte = 0;   // its byte offset in the original text
    qsizetype shift = 0;  // bytes the replacements so far added to the box's text
    for (const DeelxReplacement& r : replacements) {
        const QStringView matched = QStringView(subject).mid(r.start, r.end - r.start);
        if (matched == r.text)
            continue;
        byte += utf8Bytes(QStringView(subject).mid(unit, r.start - unit));
        const qsizetype matchedBytes = utf8Bytes(matched);
        unit = r.end;
        const QByteArray text = r.text.toUtf8();
        if (!began) {
            box->SendScintilla(Box::SCI_BEGINUNDOACTION);
            began = true;
        }
        box->SendScintilla(Box::SCI_SETTARGETRANGE, static_cast<unsigned long>(byte + shift),
                           static_cast<long>(byte + shift + matchedBytes));
        box->SendScintilla(Box::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
        byte += matchedBytes;
        shift += text.size() - matchedBytes;
    }
    if (!began)
        return;
    box->SendScintilla(Box::SCI_ENDUNDOACTION);
    // The caret goes to the start, as with the text set whole.
    box->SendScintilla(Box::SCI_GOTOPOS, 0UL);
}

void rg_ChaZhaoTiHuanMianBanLei::closePanel()
{
    setShown(false);
    if (m_editor)
        m_editor->rg_ArrangeLayout();
    rg_LoadOrSaveSettings(1, false);
}

}  // namespace rg_Quorin_app
