/*
 * Removes markup by noting the stretches to cut as start/length pairs and then rebuilding the text
 * from what lies between them. An optional element pass runs first, and the tag pass works on its
 * output; both hand their ranges to cut, which sorts and merges them before copying. The range
 * helpers work in place on parallel lists, where a start of -1 marks an entry as dropped until
 * rg_CompactRanges takes it out. Offsets found in the lowered copy are applied to the source, so
 * the two must agree unit for unit.
 */
#include "engine/html_strip.h"

#include "platform/ascii.h"

#include <QStringView>

#include <set>
#include <utility>

namespace rg_Velmora_MingLingJi {

namespace {

// Names are trimmed and empty ones skipped, so "p, ,br" gives p and br. Letter case stays as
// given.
QStringList splitNames(const QString& list)
{
    QStringList names;
    for (const QString& item : list.split(QLatin1Char(','))) {
        QString name = item.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

struct Ranges {
    QList<qint32> starts;
    QList<qint32> lengths;
    void add(qsizetype start, qsizetype end)
    {
        starts.append(qint32(start));
        lengths.append(qint32(end - start));
    }
    void clear()
    {
        starts.clear();
        lengths.clear();
    }
};

// Rebuilds the text from source with the ranges cut out, each replaced by the replacement.
QString cut(QStringView source, Ranges& ranges, const QString& replacement)
{
    // The loop below moves forward and relies on sorted, disjoint ranges. Touching ranges also
    // become one here: for "<b><i>x" the ranges (0,3) and (3,3) merge into (0,6), so the
    // replacement is put in once, not twice.
    rg_SortAndMergeRanges(ranges.starts, ranges.lengths);
    QString out;
    out.reserve(source.size());
    qsizetype c = 0;
    for (qsizetype i = 0; i < ranges.starts.size(); ++i) {
        const qsizetype start = ranges.starts[i];
        if (start > c)
            out.append(source.mid(c, start - c));
        out.append(replacement);
        c = start + ranges.lengths[i];
    }
    if (c < source.size())
        out.append(source.mid(c));
    return out;
}

// The tag scan's view of a text: where the tag that begins at a "<" ends.
//
// A "<" whose first ">" has no other "<" before it is a tag up to that ">". When another "<"
// stands in between, the tag runs on, ">" by ">", to the first ">" that has no "<" between itself
// and the ">" before it; when the text ends first, it ends at its first ">". Whether a ">" is such
// a closing one depends on the text alone, so the forward search is remembered across tags and
// the whole scan stays linear even in a text full of stray "<".
class TagEnds {
public:
    explicit TagEnds(QStringView search) : m_search(search) {}

    // The end (exclusive) of the tag starting at s, or -1 when no ">" follows it.
    qsizetype endOf(qsizetype s)
    {
        const qsizetype first = m_search.indexOf(QLatin1Char('>'), s + 1);
        if (first < 0)
            return -1;
        // In "<a <b> c>" the first ">" is at 5, but the last "<" before it is at 3 and not at s =
        // 0, so closingAfter looks on, finds the ">" at 8, and the tag ends at 9.
        if (m_search.lastIndexOf(QLatin1Char('<'), first) == s)
            return first + 1;
        const qsizetype closing = closingAfter(first);
        return (closing >= 0 ? closing : first) + 1;
    }

private:
    // The first closing ">" after the ">" at g (queries come with non-decreasing g), or -1.
    qsizetype closingAfter(qsizetype g)
    {
        // The remembered answer holds for a later g that still lies before it: a search from g
        // starts with no "<" seen, just as the earlier search stood after passing that ">". An
        // answer of -1 holds for later g as well.
        if (m_askedFrom >= 0 && g >= m_askedFrom && (m_answer < 0 || m_answer > g))
            return m_answer;
        m_askedFrom = g;
        m_answer = -1;
        bool openSeen = false;
        for (qsizetype i = g + 1; i < m_search.size(); ++i) {
            const QChar c = m_search[i];
            if (c == QLatin1Char('<')) {
                openSeen = true;
            } else if (c == QLatin1Char('>')) {
                if (!openSeen) {
                    m_answer = i;
                    break;
                }
                openSeen = false;
            }
        }
        return m_answer;
    }

    QStringView m_search;
    qsizetype m_askedFrom = -1;
    qsizetype m_answer = -1;
};

template <typename Body> void forEachThird(QList<qint32>* third, Body body)
{
    if (third)
        body(*third);
}

}  // namespace

void rg_StripHtmlTags(QString& text, const QString& removeList, const QString& keepList, const QString& elementList,
                      const QString& replacement, qint32 mode)
{
    Q_UNUSED(mode);
    const QStringList removeItems = splitNames(removeList);
    const QStringList keepItems = splitNames(keepList);
    const QStringList elements = splitNames(elementList);
    const std::set<QString> removeNames(removeItems.begin(), removeItems.end());
    const std::set<QString> keepNames(keepItems.begin(), keepItems.end());
    const bool tagPass = removeList != QLatin1String("-1");
    if (!text.contains(QLatin1Char('<')) || (elements.isEmpty() && !tagPass))
        return;
    // "<" and ">" are no letters: the lowered copy is needed only to compare names.
    const bool needLowered = !elements.isEmpty() || !removeNames.empty() || !keepNames.empty();

    QString source = text;
    QString lowered = needLowered ? plat::toLowerAscii(source) : QString();
    QStringView search = needLowered ? QStringView(lowered) : QStringView(source);
    Ranges ranges;

    if (!elements.isEmpty()) {
        for (const QString& element : elements) {
            const QString open = QLatin1Char('<') + element;
            const QString close = QLatin1String("</") + element + QLatin1Char('>');
            qsizetype from = 0;
            for (;;) {
                const qsizetype o = search.indexOf(open, from);
                if (o < 0)
                    break;
                // An opening pairs with the nearest closing behind it. When there is none, the
                // element stays and the search for this name ends, since later openings would find
                // none either.
                const qsizetype c = search.indexOf(close, o + open.size());
                if (c < 0)
                    break;
                ranges.add(o, c + close.size());
                from = c + close.size();
            }
        }
        QString output = cut(source, ranges, replacement);
        if (!tagPass) {
            text = std::move(output);
            return;
        }
        // The ranges and the lowered copy belong to the text before the cut, so they are renewed
        // together with the view. The tag pass also sees the replacements that the first cut put
        // in.
        source = std::move(output);
        ranges.clear();
        lowered = plat::toLowerAscii(source);
        search = lowered;
    }

    TagEnds tagEnds(search);
    qsizetype position = 0;
    for (;;) {
        const qsizetype s = search.indexOf(QLatin1Char('<'), position);
        if (s < 0)
            break;
        const qsizetype end = tagEnds.endOf(s);
        if (end < 0)
            break;
        bool remove = true;
        if (!removeNames.empty() || !keepNames.empty()) {
            QString name = search.mid(s, end - s).toString();
            rg_GetTagName(name);
            remove = !removeNames.empty() ? removeNames.count(name) != 0 : keepNames.count(name) == 0;
        }
        if (remove)
            ranges.add(s, end);
        // Going on behind the tag skips a "<" inside it and keeps the queries to TagEnds
        // non-decreasing.
        position = end;
    }
    // With no tag to cut, the result of the element pass still has to be stored; without that pass
    // the text is left untouched.
    if (!ranges.starts.isEmpty())
        text = cut(source, ranges, replacement);
    else if (!elements.isEmpty())
        text = std::move(source);
}

// Line breaks become spaces so that they end the name too, and slashes go wherever they stand. The
// name lies between "<" and the first space, or ">" when there is no space: in "<a href=x>" o is 0
// and v is 2, which leaves one unit, "a". A space right after "<" gives an empty name.
void rg_GetTagName(QString& tagText)
{
    tagText.replace(QLatin1Char('\r'), QLatin1Char(' '));
    tagText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    tagText.remove(QLatin1Char('/'));
    const qsizetype o = tagText.indexOf(QLatin1Char('<'));
    qsizetype v = tagText.indexOf(QLatin1Char(' '));
    if (v < 0)
        v = tagText.indexOf(QLatin1Char('>'));
    if (v < 0)
        v = tagText.size() + 1;
    const qsizetype count = v - o - 1;
    tagText = count > 0 ? tagText.mid(o + 1, count) : QString();
}

// Gapped insertion sort that moves the lists in step; lengths and third need at least as many
// entries as starts. Entries with equal starts may change their order, as the larger gaps jump
// over neighbours.
void rg_ShellSortRanges(QList<qint32>& starts, QList<qint32>& lengths, QList<qint32>* third)
{
    const qsizetype n = starts.size();
    for (qsizetype gap = n / 2; gap > 0; gap /= 2) {
        for (qsizetype i = gap; i < n; ++i) {
            const qint32 start = starts[i];
            const qint32 length = lengths[i];
            const qint32 extra = third ? (*third)[i] : 0;
            qsizetype j = i;
            for (; j >= gap && starts[j - gap] > start; j -= gap) {
                starts[j] = starts[j - gap];
                lengths[j] = lengths[j - gap];
                forEachThird(third, [&](QList<qint32>& t) { t[j] = t[j - gap]; });
            }
            starts[j] = start;
            lengths[j] = length;
            forEachThird(third, [&](QList<qint32>& t) { t[j] = extra; });
        }
    }
}

void rg_CompactRanges(qint32 count, qint32 dropped, QList<qint32>& starts, QList<qint32>& lengths, QList<qint32>* third)
{
    QList<qint32> keptStarts;
    QList<qint32> keptLengths;
    QList<qint32> keptThird;
    const qsizetype kept = std::max<qsizetype>(0, count - dropped);
    keptStarts.reserve(kept);
    keptLengths.reserve(kept);
    if (third)
        keptThird.reserve(kept);
    for (qsizetype i = 0; i < std::min<qsizetype>(count, starts.size()); ++i) {
        if (starts[i] == -1)
            continue;
        keptStarts.append(starts[i]);
        keptLengths.append(lengths[i]);
        if (third)
            keptThird.append((*third)[i]);
    }
    starts = std::move(keptStarts);
    lengths = std::move(keptLengths);
    if (third)
        *third = std::move(keptThird);
}

// Needs the starts ascending. The ranges (0,5), (3,4), (7,1), (9,2) become (0,8) and (9,2): the
// first grows to 7, then touches the one at 7 and grows to 8. The third value of an absorbed range
// is lost; the survivor keeps its own.
void rg_MergeOverlappingRanges(QList<qint32>& starts, QList<qint32>& lengths, QList<qint32>* third)
{
    const qsizetype n = starts.size();
    if (n < 2)
        return;
    qint32 dropped = 0;
    qsizetype kept = 0;
    qint64 keptEnd = qint64(starts[0]) + lengths[0];
    for (qsizetype i = 1; i < n; ++i) {
        const qint64 end = qint64(starts[i]) + lengths[i];
        if (starts[i] > keptEnd) {
            kept = i;
            keptEnd = end;
            continue;
        }
        if (end > keptEnd) {
            keptEnd = end;
            lengths[kept] = qint32(keptEnd - starts[kept]);
        }
        starts[i] = -1;
        ++dropped;
    }
    if (dropped > 0)
        rg_CompactRanges(qint32(n), dropped, starts, lengths, third);
}

void rg_SortAndMergeRanges(QList<qint32>& starts, QList<qint32>& lengths, QList<qint32>* third)
{
    rg_ShellSortRanges(starts, lengths, third);
    // Of two ranges with the same start the shorter goes (the earlier one on equal lengths).
    const qsizetype n = starts.size();
    // Doing this before the merge decides which third value survives: that of the longest range,
    // where merging alone would keep that of the first.
    qint32 dropped = 0;
    qsizetype previous = 0;
    for (qsizetype i = 1; i < n; ++i) {
        if (starts[i] != starts[previous]) {
            previous = i;
            continue;
        }
        // previous names the live entry, so the comparison of starts does not meet a -1. Of (4,2),
        // (4,6), (4,3) the first goes, then the third, and (4,6) stays.
        if (lengths[i] >= lengths[previous]) {
            starts[previous] = -1;
            previous = i;
        } else {
            starts[i] = -1;
        }
        ++dropped;
    }
    if (dropped > 0)
        rg_CompactRanges(qint32(n), dropped, starts, lengths, third);
    rg_MergeOverlappingRanges(starts, lengths, third);
}

}  // namespace rg_Velmora_MingLingJi
