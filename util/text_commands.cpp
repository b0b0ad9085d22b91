/*
 * Text helpers that share no state: two replace-all routines that also move a caret, a number
 * formatter, and several functions that pick pieces, lines or numbers out of a text. Both replace
 * routines count the caret in UTF-8 bytes of the old text, though one works on a QString and the
 * other on raw bytes. They search the old text from left to right and build the new one
 * separately, so inserted text is never searched again.
 */
#include "util/text_commands.h"

#include "engine/fast_finder.h"
#include "engine/html_strip.h"
#include "engine/line_reader.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "util/line_breaks.h"
#include "util/text_helpers.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace rg_Velmora_MingLingJi {

namespace {

// Length in UTF-8 bytes, as the editing component counts: a surrogate pair is four bytes, a
// lone surrogate three.
qint64 utf8Length(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Both halves are counted here, so the low one is skipped. The bound check makes a
            // high surrogate at the very end count as a lone one.
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

}  // namespace

qint32 rg_ReplaceAllKeepCaret(QString& text, const QString& find, const QString& replacement, bool ignoreCase,
                              qint32 caret)
{
    // A caret of -1 means there is none: the result is then 0 and no match shifts it.
    qint64 result = caret == -1 ? 0 : caret;
    const qint64 delta = utf8Length(replacement) - utf8Length(find);
    if (find.isEmpty() || text.isEmpty())
        return qint32(result);

    rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
    finder.rg_BuildIndex(text, ignoreCase ? 1 : 0);
    const qint32 findLength = qint32(find.size());
    // The matches and views refer to text, so it must stay unchanged until the loop is over; the
    // result grows in out.
    QString out;
    qint32 copied = 0;
    qint64 bytesBefore = 0;  // UTF-8 offset of `copied` in the old text
    bool any = false;
    // Going on behind the match keeps matches from overlapping: "aa" is found once in "aaa".
    for (qint32 at = finder.rg_Find(find, 0); at != -1; at = finder.rg_Find(find, at + findLength)) {
        if (!any) {
            out.reserve(text.size());
            any = true;
        }
        const QStringView between = QStringView(text).mid(copied, at - copied);
        bytesBefore += utf8Length(between);
        // Both sides are offsets in the old text, so earlier shifts do not disturb the test. With
        // "ab" becoming "xyz" in "ab ab" and the caret at 4, the matches at 0 and 3 each add 1,
        // giving 6. A match that starts right at the caret does not move it.
        if (caret != -1 && bytesBefore < caret)
            result += delta;
        out.append(between);
        out.append(replacement);
        // Measured on the matched text and not on find, as the two may differ when case is
        // ignored.
        bytesBefore += utf8Length(QStringView(text).mid(at, findLength));
        copied = at + findLength;
    }
    if (!any)
        return qint32(result);
    out.append(QStringView(text).mid(copied));
    text = std::move(out);
    // The sum is kept in 64 bits, since many matches with a long replacement can pass the 32-bit
    // range.
    return qint32(std::clamp<qint64>(result, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

Utf8Replacement replaceAllUtf8KeepCaret(QByteArrayView text, QByteArrayView find, QByteArrayView replacement,
                                        bool ignoreCase, qint64 caret)
{
    Utf8Replacement result;
    result.caret = caret == -1 ? 0 : caret;
    if (find.isEmpty() || text.isEmpty())
        return result;
    // Changes only the ASCII letters A to Z and keeps the length, so an offset found in the folded
    // copy is valid in the original. The bytes of longer UTF-8 sequences stay as they are.
    const auto fold = [](QByteArrayView bytes) {
        QByteArray folded(bytes.size(), Qt::Uninitialized);
        char* out = folded.data();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            out[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
        return folded;
    };
    // The search runs over the folded copy when case does not count; the pieces come from text.
    const QByteArray foldedText = ignoreCase ? fold(text) : QByteArray();
    const QByteArray foldedFind = ignoreCase ? fold(find) : QByteArray();
    // The views point into the folded copies, which therefore have to live as long as the search.
    const QByteArrayView haystack = ignoreCase ? QByteArrayView(foldedText) : text;
    const QByteArrayView needle = ignoreCase ? QByteArrayView(foldedFind) : find;
    const qint64 delta = qint64(replacement.size()) - qint64(find.size());
    qsizetype copied = 0;
    qsizetype before = 0;
    for (qsizetype at = 0;;) {
        const void* hit =
            memmem(haystack.data() + at, size_t(haystack.size() - at), needle.data(), size_t(needle.size()));
        if (!hit)
            break;
        const qsizetype found = static_cast<const char*>(hit) - haystack.data();
        // Reserved at the first match, so a search without one allocates no result text; the extra
        // eighth is only a guess at the growth.
        if (result.count == 0)
            result.text.reserve(text.size() + (delta > 0 ? text.size() / 8 : 0));
        ++result.count;
        if (caret != -1 && found < caret)
            ++before;
        result.text.append(text.sliced(copied, found - copied));
        result.text.append(replacement);
        copied = found + find.size();
        at = copied;
    }
    // With a count of 0 the result text is not filled in: the caller has to keep its own.
    if (result.count == 0)
        return result;
    result.text.append(text.sliced(copied));
    // With "ab" replaced by "abcd" and two matches starting before a caret at 10, it moves to 14.
    result.caret += delta * before;
    return result;
}

QString rg_NumberToPlainText(double number)
{
    QString text = plat::formatDouble(number, 'f', 15);
    // "2.500000000000000" is cut to "2.5", and "3.000000000000000" first to "3." and then to "3".
    // Without a point nothing is cut, as trailing zeros would then be part of the whole number.
    if (text.contains(QLatin1Char('.'))) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == QLatin1Char('0'))
            --end;
        if (end > 0 && text[end - 1] == QLatin1Char('.'))
            --end;
        text.truncate(end);
    }
    // A tiny negative number would otherwise read "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

void rg_CollectTextsBetween(QStringList& result, const QString& source, const QString& left, const QString& right,
                            qint32* position, QList<qint32>* positions)
{
    if (positions)
        positions->clear();
    result.clear();
    qint32 ownPosition = 0;
    // The walk starts at the caller's position and leaves its end state there; a negative start
    // collects nothing.
    qint32& pos = position ? *position : ownPosition;
    while (pos >= 0) {
        plat::pumpIfDue();
        const qint32 before = pos;
        // Remembered so that whatever a repeated find adds to positions can be taken off again.
        const qsizetype found = positions ? positions->size() : 0;
        const QString piece = rg_TextBetween(source, left, right, pos, false, positions);
        if (pos >= 0 && pos <= before) {
            // An empty left marker finds the start of the text again and again: the walk has
            // come to a standstill, and this piece was collected already.
            if (positions)
                positions->resize(found);
            pos = -2;
            break;
        }
        if (!piece.isEmpty())
            result.append(piece);
    }
}

// An empty text counts as a space (32); for a surrogate pair the result is its first half.
qint32 rg_GetFirstCharCode(const QString& text) { return text.isEmpty() ? 32 : qint32(text.front().unicode()); }

void rg_StripTwoCharPrefix(QString& text, const QString& prefix)
{
    // An empty prefix removes the first two characters whatever they are. A prefix longer than two
    // characters never matches, and the text stays.
    if (!prefix.isEmpty() && QStringView(text).left(2) != prefix)
        return;
    text.remove(0, 2);
}

QString rg_GetFirstTextLine(const QString& text)
{
    // The line breaks are normalized in place, so this works on a copy.
    QString copy = text;
    rg_NormalizeLineBreaks(copy, QStringLiteral("\r\n"));
    rg_VelmoraDouRuYiHangLei reader;
    reader.rg_SetText(copy);
    while (reader.lastIndex() >= reader.position()) {
        QString line = reader.rg_ReadLine();
        rg_TrimBlanks(line, 0);
        if (line.isEmpty())
            continue;
        rg_StripHtmlTags(line, QString(), QString(), QString(), QString(), 0);
        // Stripping the tags can expose new blanks or leave nothing; in the latter case the search
        // goes on with the next line.
        rg_TrimBlanks(line, 0);
        if (!line.isEmpty())
            return line;
    }
    return QString();
}

double rg_GetNumberInText(const QString& text, qint32 n)
{
    QList<double> numbers;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length;) {
        auto inRun = [&](qsizetype k) {
            const QChar c = text[k];
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        };
        // Only ASCII digits and dots belong to a number: "-5" gives 5, and "1,200" gives 1 and
        // 200.
        if (!inRun(i)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < length && inRun(end))
            ++end;
        numbers.append(plat::parseDouble(QStringView(text).mid(i, end - i)));
        i = end;
    }
    if (n >= 1 && n <= numbers.size())
        return numbers[n - 1];
    // Any n outside the list asks for the sum: "a 3 b 4.5" gives 4.5 for n = 2 but 7.5 for n = 0
    // or 9, and a text without numbers gives 0.
    double sum = 0;
    for (double v : numbers)
        sum += v;
    return sum;
}

}  // namespace rg_Velmora_MingLingJi
