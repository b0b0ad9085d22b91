// The super list box: sorting the rows by one key per row.
//
// Every sort is a stable O(n log n) sort of the row numbers; descending is the exact reverse of
// ascending. Texts (kinds 0 and 13) compare by UTF-16 code units, so names that share their first
// characters still sort by the rest ("IMG_0001" before "IMG_0010") and every character has its
// place. A key that is no number (NaN) sorts after every number, so it cannot upset the order.
#include "controls/super_list.h"

#include "platform/numbers.h"
#include "util/date_time.h"
#include "util/path_commands.h"
#include "util/text_commands.h"
#include "util/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

namespace {

// A text key with its first twelve code units packed into three integers, so that most
// comparisons never leave the key array.
struct TextKey {
    quint64 k0 = 0, k1 = 0, k2 = 0;
    const char16_t* text = nullptr;
    qint32 length = 0;
    qint32 index = 0;
};

constexpr qint32 PackedUnits = 12;

TextKey makeTextKey(QStringView text, qint32 index)
{
    TextKey key;
    key.text = text.utf16();
    key.length = qint32(text.size());
    key.index = index;
    quint64 packed[3] = {0, 0, 0};
    const qint32 n = std::min<qint32>(key.length, PackedUnits);
    for (qint32 i = 0; i < n; ++i)
        packed[i / 4] |= quint64(text[i].unicode()) << (16 * (3 - i % 4));
    key.k0 = packed[0];
    key.k1 = packed[1];
    key.k2 = packed[2];
    return key;
}

bool textLess(const TextKey& a, const TextKey& b)
{
    if (a.k0 != b.k0)
        return a.k0 < b.k0;
    if (a.k1 != b.k1)
        return a.k1 < b.k1;
    if (a.k2 != b.k2)
        return a.k2 < b.k2;
    // The packed units are equal (short texts are padded with 0): the rest, then the length.
    const qint32 n = std::min(a.length, b.length);
    for (qint32 i = PackedUnits; i < n; ++i)
        if (a.text[i] != b.text[i])
            return a.text[i] < b.text[i];
    return a.length < b.length;
}

// A total order on doubles: NaN after everything, equal to itself.
bool doubleLess(double a, double b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

bool isBlankUnit(QChar c) { return c.unicode() <= 32 || c.unicode() == 0x3000 || c.unicode() == 0xA0; }

// The date and time in a text as a day count with fraction (days since 1899-12-30): year, month,
// day, then optionally hour, minute and second, separated by "-", "/", ".", ":", blanks or the
// words 年 月 日 时 分 秒; or a time of day alone (hour and minute, optionally seconds). Anything
// else is no date and gives the program's missing-date value.
double dateKey(QStringView text)
{
    constexpr double NoDate = rg_Velmora_MingLingJi::MissingFileOleDate;
    static const QString separators = QStringLiteral("-/.:年月日时分秒");
    qint32 fields[6];
    qint32 count = 0;
    QChar firstSeparator;
    for (qsizetype i = 0, n = text.size(); i < n;) {
        const char16_t c = text[i].unicode();
        if (c >= '0' && c <= '9') {
            if (count == 6)
                return NoDate;
            qint32 v = 0, digits = 0;
            for (; i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i) {
                if (++digits > 9)
                    return NoDate;
                v = v * 10 + (text[i].unicode() - '0');
            }
            fields[count++] = v;
            continue;
        }
        if (isBlankUnit(text[i])) {
            ++i;
            continue;
        }
        if (!separators.contains(text[i]))
            return NoDate;
        if (count == 1 && firstSeparator.isNull())
            firstSeparator = text[i];
        ++i;
    }
    qint32 y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    if (firstSeparator == QLatin1Char(':')) {
        if (count < 2 || count > 3)
            return NoDate;
        h = fields[0];
        mi = fields[1];
        s = count == 3 ? fields[2] : 0;
    } else {
        if (count != 3 && count != 5 && count != 6)
            return NoDate;
        y = fields[0];
        mo = fields[1];
        d = fields[2];
        if (count >= 5) {
            h = fields[3];
            mi = fields[4];
            s = count == 6 ? fields[5] : 0;
        }
        if (y < 100)
            y += y < 30 ? 2000 : 1900;
    }
    static constexpr qint32 monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y > 9999 || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 ||
        mi > 59 || s > 59)
        return NoDate;
    return rg_Velmora_MingLingJi::oleDateFromParts(y, mo, d, h, mi, s);
}

bool isTrueText(QStringView text)
{
    const QStringView t = text.trimmed();
    return t == u"真" || t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1";
}

enum class KeyType { None, Int, Double, Int64, Text };

KeyType keyTypeOf(qint32 kind)
{
    switch (kind) {
    case 0:
    case 13:
        return KeyType::Text;
    case 1:
    case 2:
    case 10:
        return KeyType::Double;
    case 4:
        return KeyType::Int64;
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        return KeyType::Int;
    default:
        return KeyType::None;
    }
}

template <typename Key>
void stableOrder(std::vector<std::pair<Key, qint32>>& keys, bool (*less)(const Key&, const Key&))
{
    std::stable_sort(keys.begin(), keys.end(), [less](const auto& a, const auto& b) { return less(a.first, b.first); });
}

}  // namespace

qint32 rg_VelmoraChaoLieKuang1::rg_Sort(qint32 kind, qint32 column)
{
    if (kind >= 4 && kind <= 7)
        column = 0;
    else if (column < 0)
        return 0;
    {
        std::lock_guard lock(rg_ListLock);
        if (column >= rg_Columns.size() || rg_Rows.empty())
            return 0;
    }
    rg_AutoRedraw = 0;
    m_sortToggle = m_sortToggle != 1 ? 1 : 0;
    {
        std::lock_guard lock(rg_ListLock);
        sortRowsLocked(kind, column, m_sortToggle == 1);
    }
    rg_AutoRedraw = 1;
    rg_DrawRows(-1, -1, 0, 0, 0, 0);
    return 1;
}

void rg_VelmoraChaoLieKuang1::sortRowsLocked(qint32 kind, qint32 column, bool ascending)
{
    const qint32 n = qint32(rg_Rows.size());
    // A ".." first row (the way up to the parent folder) stays on top in both directions.
    const qint32 first = n > 0 && rg_Rows[0].cellText(0) == u".." ? 1 : 0;
    const qint32 count = n - first;
    const KeyType type = keyTypeOf(kind);
    if (count < 2 || type == KeyType::None)
        return;

    std::vector<qint32> order(static_cast<size_t>(count));
    if (type == KeyType::Text) {
        std::vector<QString> extensions;
        if (kind == 13) {
            extensions.reserve(static_cast<size_t>(count));
            for (qint32 i = 0; i < count; ++i)
                extensions.push_back(
                    rg_Velmora_MingLingJi::rg_GetExtension(rg_Rows[size_t(first + i)].cellText(column).toString()));
        }
        std::vector<TextKey> keys(static_cast<size_t>(count));
        for (qint32 i = 0; i < count; ++i)
            keys[size_t(i)] = makeTextKey(kind == 13 ? QStringView(extensions[size_t(i)])
                                                     : rg_Rows[size_t(first + i)].cellText(column),
                                          first + i);
        std::stable_sort(keys.begin(), keys.end(), textLess);
        for (qint32 i = 0; i < count; ++i)
            order[size_t(i)] = keys[size_t(i)].index;
    } else if (type == KeyType::Double) {
        std::vector<std::pair<double, qint32>> keys(static_cast<size_t>(count));
        for (qint32 i = 0; i < count; ++i) {
            const QStringView text = rg_Rows[size_t(first + i)].cellText(column);
            double key = 0;
            if (kind == 1)
                key = plat::parseDouble(text);
            else if (kind == 2)
                key = dateKey(text);
            else
                key = rg_Velmora_MingLingJi::rg_GetNumberInText(text.toString(), 1);
            keys[size_t(i)] = {key, first + i};
        }
        stableOrder<double>(keys, [](const double& a, const double& b) { return doubleLess(a, b); });
        for (qint32 i = 0; i < count; ++i)
            order[size_t(i)] = keys[size_t(i)].second;
    } else if (type == KeyType::Int64) {
        std::vector<std::pair<qint64, qint32>> keys(static_cast<size_t>(count));
        for (qint32 i = 0; i < count; ++i)
            keys[size_t(i)] = {rg_Rows[size_t(first + i)].userValue(), first + i};
        stableOrder<qint64>(keys, [](const qint64& a, const qint64& b) { return a < b; });
        for (qint32 i = 0; i < count; ++i)
            order[size_t(i)] = keys[size_t(i)].second;
    } else {
        std::vector<std::pair<qint32, qint32>> keys(static_cast<size_t>(count));
        for (qint32 i = 0; i < count; ++i) {
            const Row& row = rg_Rows[size_t(first + i)];
            const QStringView text = row.cellText(column);
            qint32 key = 0;
            switch (kind) {
            case 3:
                key = isTrueText(text) ? 1 : 0;
                break;
            case 5:
                key = row.icon();
                break;
            case 6:
                key = qint8(row.checkState());
                break;
            case 7:
                key = qint8(row.emphasis());
                break;
            case 8:
                key = row.cellTextColor(column);
                break;
            case 9:
                key = row.cellBackColor(column);
                break;
            case 11:
                key = qint32(text.toUtf8().size());
                break;
            case 12:
                key = qint32(text.size());
                break;
            default:
                break;
            }
            keys[size_t(i)] = {key, first + i};
        }
        stableOrder<qint32>(keys, [](const qint32& a, const qint32& b) { return a < b; });
        for (qint32 i = 0; i < count; ++i)
            order[size_t(i)] = keys[size_t(i)].second;
    }
    if (!ascending)
        std::reverse(order.begin(), order.end());

    // The rows move once into their new places; the selection, the current row, the edited row
    // and the clicked row follow them.
    std::vector<Row> sorted;
    sorted.reserve(static_cast<size_t>(n));
    std::vector<qint32> newIndex(static_cast<size_t>(n));
    if (first)
        sorted.push_back(std::move(rg_Rows[0]));
    newIndex[0] = 0;
    for (qint32 i = 0; i < count; ++i) {
        newIndex[size_t(order[size_t(i)])] = first + i;
        sorted.push_back(std::move(rg_Rows[size_t(order[size_t(i)])]));
    }
    rg_Rows.swap(sorted);
    for (qint32& s : rg_SelectedRows)
        if (s >= 0 && s < n)
            s = newIndex[size_t(s)];
    if (rg_CurrentRow >= 0 && rg_CurrentRow < n)
        rg_CurrentRow = newIndex[size_t(rg_CurrentRow)];
    if (rg_EditRow >= 0 && rg_EditRow < n)
        rg_EditRow = newIndex[size_t(rg_EditRow)];
    if (rg_ClickedRow >= 0 && rg_ClickedRow < n)
        rg_ClickedRow = newIndex[size_t(rg_ClickedRow)];
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
