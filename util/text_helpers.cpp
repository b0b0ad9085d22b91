/*
 * Implements small text functions that keep no state of their own; apart from separators drawn at
 * random while joining, results follow from the arguments. Trimming, blank removal and the length
 * keys for sorting share one test for blanks, so they agree on what counts as empty. The marker
 * search runs on views with 64-bit positions, and a wrapper adapts it to strings and 32-bit
 * positions, with failure reported through the position.
 */
#include "util/text_helpers.h"

#include "platform/ascii.h"
#include "util/path_commands.h"
#include "util/random.h"

#include <cmath>
#include <limits>

namespace rg_Velmora_MingLingJi {

namespace {

// Without separators the whole length counts, blanks included. Otherwise pieces are trimmed in
// turn until one has content: with ";", the text " ; ab ;c" skips its first piece and gives 2. A
// text of blanks and separators gives 0.
qint32 sortKeyLength(const QString& text, const QString& separators)
{
    if (separators.isEmpty())
        return qint32(text.size());
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !separators.contains(text[end]))
            ++end;
        qsizetype a = start;
        qsizetype b = end;
        while (a < b && isBlank(text[a]))
            ++a;
        while (b > a && isBlank(text[b - 1]))
            --b;
        if (b > a)
            return qint32(b - a);
        start = end + 1;
    }
    return 0;
}

}  // namespace

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 32 || u == 0x00A0 || u == 0x3000;
}

double rg_TextSortKey(QStringView text)
{
    double key = 0;
    double small = 1;  // 256^(i+1)
    double large = 1;  // 65536^(i+1)
    // "AB" gives 65/256 + 66/65536, about 0.2549. A double holds 53 significant bits, so texts
    // that differ only further along can get equal keys; 256^128 overflows, so at most 127 units
    // are read into the sum.
    for (QChar c : text) {
        small *= 256;
        large *= 65536;
        if (std::isinf(small))
            break;  // every further term is exactly 0
        const char16_t u = c.unicode();
        key += u < 256 ? u / small : u / large;
    }
    return key;
}

void rg_SortTextsByLength(QStringList& texts, const QString& separators)
{
    const qsizetype n = texts.size();
    if (n < 2)
        return;
    // Keys stay at the texts' original positions and only the indexes move, so each key is
    // computed once and no string moves during the sort.
    QList<qint32> keys(n);
    QList<qsizetype> index(n);
    for (qsizetype i = 0; i < n; ++i) {
        keys[i] = sortKeyLength(texts[i], separators);
        index[i] = i;
    }
    // Shell sort with halving gaps; the resulting order of equal keys is part of the behaviour.
    for (qsizetype gap = n / 2; gap > 0; gap /= 2) {
        for (qsizetype i = gap; i < n; ++i) {
            const qsizetype moving = index[i];
            qsizetype j = i;
            while (j >= gap && keys[index[j - gap]] > keys[moving]) {
                index[j] = index[j - gap];
                j -= gap;
            }
            index[j] = moving;
        }
    }
    QStringList sorted;
    sorted.reserve(n);
    // The indexes are ascending by key, so reading from the end puts the longest first. This also
    // reverses ties: two texts of equal length come out swapped.
    for (qsizetype i = n - 1; i >= 0; --i)
        sorted << texts[index[i]];
    texts = std::move(sorted);
}

void rg_TrimBlanks(QString& text, qint32 mode)
{
    if (text.isEmpty())
        return;
    if (mode == 0) {
        qsizetype a = 0;
        qsizetype b = text.size();
        while (a < b && isBlank(text[a]))
            ++a;
        while (b > a && isBlank(text[b - 1]))
            --b;
        if (a > 0 || b < text.size())
            text = text.mid(a, b - a);
    } else if (mode == 3) {
        text.removeIf(isBlank);
    }
}

void rg_UrlDecode(QString& text)
{
    const auto hex = [](char16_t c) { return plat::hexDigitValue(c); };
    // Bytes are gathered first and decoded once at the end, because one character may span several
    // escapes: %E4%B8%AD becomes three bytes, then the single character U+4E2D.
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        // The bound keeps both digit reads inside the text, so a trailing "%4" is copied as it
        // stands.
        if (c == u'%' && i + 2 < n && hex(text[i + 1].unicode()) >= 0 && hex(text[i + 2].unicode()) >= 0) {
            bytes.append(char(hex(text[i + 1].unicode()) * 16 + hex(text[i + 2].unicode())));
            i += 3;
        } else if (c < 128) {
            bytes.append(char(c));
            ++i;
        } else {
            // A run of non-ASCII units is encoded as a whole, so surrogate pairs stay one character.
            qsizetype end = i + 1;
            while (end < n && text[end].unicode() >= 128)
                ++end;
            bytes.append(QStringView(text).mid(i, end - i).toUtf8());
            i = end;
        }
    }
    text = QString::fromUtf8(bytes);
}

QString rg_GetRecordSeparator() { return QString(QChar(30)); }

qint64 halfWidthCells(QStringView text)
{
    qint64 cells = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        cells += c < 0x80 ? 1 : 2;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
    }
    return cells;
}

qint32 rg_EstimateWrappedTextHeight(const QString& text, qint32 width, const rg_VelmoraWeiZhiLei* cell)
{
    qint32 cellWidth = 6;
    qint32 cellHeight = 12;
    if (cell && cell->cellWidth > 0) {  // a record never filled in would divide by zero
        cellWidth = cell->cellWidth;
        cellHeight = cell->cellHeight;
    }
    // At least one cell per row, so a width smaller than a cell cannot lead to a division by zero
    // below.
    const qint64 perRow = qMax<qint64>(1, width / cellWidth);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Splitting leaves an empty piece after a final CR LF. The two characters take its place and
    // count as 2 cells, 3 with the extra one below.
    if (text.endsWith(QStringLiteral("\r\n"))) {
        lines.removeLast();
        lines << QStringLiteral("\r\n");
    }
    qint64 rows = 0;
    for (const QString& line : lines) {
        // The extra cell gives an empty line its row and makes an exactly full line wrap: 10 ASCII
        // characters at 10 cells per row give (11 + 9) / 10 = 2 rows.
        const qint64 cells = halfWidthCells(line) + 1;
        rows += (cells + perRow - 1) / perRow;
    }
    const qint64 height = rows * cellHeight;
    return qint32(qMin<qint64>(height, std::numeric_limits<qint32>::max()));
}

qint32 rg_CeilToInt(double value, bool zeroGivesOne)
{
    if (zeroGivesOne && value == 0)
        return 1;
    // NaN fails the range comparisons below and would reach the integer cast, which is undefined
    // for it.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    const double result = t == value ? t : std::trunc(value + 1);
    if (result >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (result <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return qint32(result);
}

QString rg_JoinTexts(const QStringList& texts, QString& separator, bool separatorAlways, bool stripExtensions,
                     bool trim, const QStringList& separatorList, const QString& prefix, const QString& suffix)
{
    QString result;
    result.reserve(texts.size() * 7);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!separatorList.isEmpty())
            separator = separatorList[randomInRange(0, qint32(separatorList.size() - 1))];
        QString item = texts[i];
        if (stripExtensions)
            item = rg_GetNameWithoutExtension(item);
        if (trim)
            rg_TrimBlanks(item, 0);
        // Emptiness is judged after stripping and trimming. Without prefix and suffix, "a", "" and
        // "b" joined by "," give "a,,b" with separatorAlways and "a,b" without.
        if (separatorAlways ? i > 0 : !result.isEmpty() && !item.isEmpty())
            result += separator;
        result += prefix;
        result += item;
        result += suffix;
    }
    return result;
}

// Forwards from 0, "a<b>c" with "<" and ">" finds the markers at 1 and 3, returns "b" and sets
// position to 4, ready for the next call. After a failure position is -2, so a loop must test it
// before searching again.
QStringView textBetween(QStringView source, QStringView left, QStringView right, qsizetype& position,
                        MarkerSearch direction, qsizetype* leftStart)
{
    const auto fail = [&position] {
        position = -2;
        return QStringView();
    };
    qsizetype b = 0;
    qsizetype e = source.size();
    if (direction == MarkerSearch::Forward) {
        if (!left.isEmpty()) {
            b = plat::indexOfAsciiNoCase(source, left, position);
            if (b < 0)
                return fail();
        }
        if (!right.isEmpty()) {
            // Starting behind the left marker lets both markers be the same text, such as a pair
            // of quotes.
            e = plat::indexOfAsciiNoCase(source, right, b + left.size());
            if (e < 0)
                return fail();
        }
    } else {
        if (!right.isEmpty()) {
            e = plat::indexOfAsciiNoCase(source, right, position);
            if (e < 0)
                return fail();
        }
        if (!left.isEmpty()) {
            if (e == 0)
                return fail();
            b = plat::lastIndexOfAsciiNoCase(source, left, e - 1);
            if (b < 0)
                return fail();
        }
        // A left marker before position does not count: in "<a>b>" from 3, the right marker is at
        // 4 but the nearest left one is at 0, so the search fails.
        if (b < position)
            return fail();
    }
    if (leftStart)
        *leftStart = b;
    position = e + right.size();
    return source.sliced(b + left.size(), e - b - left.size());
}

QString rg_TextBetween(const QString& source, const QString& left, const QString& right, qint32& position,
                       bool backwards, QList<qint32>* positions)
{
    qsizetype at = position;
    qsizetype leftStart = 0;
    const QStringView found =
        textBetween(source, left, right, at, backwards ? MarkerSearch::Backward : MarkerSearch::Forward, &leftStart);
    position = qint32(at);
    if (at == -2)
        return QString();
    if (positions)
        positions->append(qint32(leftStart));
    return found.toString();
}

QString rg_ReplaceText(const QString& source, const QString& find, const QString& replacement, qint32 start,
                       qint32 count)
{
    const qsizetype from = qMax<qint32>(start, 0);
    // An empty find must return here: it would match everywhere without advancing i, and the loop
    // would not end with a negative count.
    if (find.isEmpty() || count == 0 || source.size() < find.size() || from >= source.size())
        return source;
    QString result;
    result.reserve(source.size());
    result += QStringView(source).left(from);
    qsizetype i = from;
    qint64 done = 0;
    while (source.size() - i >= find.size() && (count < 0 || done < count)) {
        // Matching reads source, not result, so inserted text is not searched again: replacing
        // "aa" by "b" in "aaa" gives "ba".
        if (QStringView(source).mid(i, find.size()) == find) {
            result += replacement;
            i += find.size();
            ++done;
        } else {
            result += source[i];
            ++i;
        }
    }
    result += QStringView(source).mid(i);
    return result;
}

qint32 rg_MakeLong(qint32 low, qint32 high)
{
    // Masking keeps a negative low half out of the high one: low -1 and high 1 give 65535 + 65536
    // = 131071.
    return qint32((quint32(low) & 0xFFFFu) | ((quint32(high) & 0xFFFFu) << 16));
}

}  // namespace rg_Velmora_MingLingJi
