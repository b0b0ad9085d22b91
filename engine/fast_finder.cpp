/*
 * Tells whether and where a text holds given words. rg_BuildIndex sorts the positions of a text by
 * UTF-16 unit, and rg_Find then compares the query only at the positions of its rarest unit, so a
 * build has to come before a search can succeed. The large lookup tables come from a pool kept per
 * thread, which works only while every table given back to it is all zero. Long keyword lists go
 * through such an index, while short lists and texts arriving in parts are searched directly; all
 * of these share the same two answer modes.
 */
#include "engine/fast_finder.h"

#include "platform/ascii.h"
#include "platform/clock.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace rg_Velmora_MingLingJi {

namespace {

// One entry for each value a char16_t can take, so a unit indexes the table without a range check.
// A table is 256 KiB.
constexpr size_t TableEntries = 65536;
// Caps what an idle thread holds on to: four tables, 1 MiB.
constexpr int PooledTables = 4;

// Zeroed unit tables kept for reuse on this thread. t_poolGone has no destructor, so a finder
// destroyed during thread or process exit, after the pool, can still ask it safely.
struct TablePool {
    qint32* tables[PooledTables] = {};
    int count = 0;
    ~TablePool();
};
thread_local TablePool t_pool;
thread_local bool t_poolGone = false;

TablePool::~TablePool()
{
    t_poolGone = true;
    for (int i = 0; i < count; ++i)
        delete[] tables[i];
    count = 0;
}

// A pooled table is handed out as it is, because its last user zeroed it; a new one is zeroed by
// the trailing parentheses.
qint32* takeZeroedTable()
{
    if (!t_poolGone && t_pool.count > 0)
        return t_pool.tables[--t_pool.count];
    return new qint32[TableEntries]();
}

// The caller must have zeroed the table. It joins the pool of the calling thread, which need not
// be the thread that took it.
void giveBackZeroedTable(qint32* table)
{
    if (!t_poolGone && t_pool.count < PooledTables)
        t_pool.tables[t_pool.count++] = table;
    else
        delete[] table;
}

}  // namespace

rg_VelmoraKuaiSuXinZhaoWenBenLei::rg_VelmoraKuaiSuXinZhaoWenBenLei(const rg_VelmoraKuaiSuXinZhaoWenBenLei& other)
    : m_length(other.m_length), m_ignoreCase(other.m_ignoreCase), m_units(other.m_units), m_bounds(other.m_bounds),
      m_positions(other.m_positions), m_text(other.m_text), m_folded(other.m_folded)
{
    // Copying the entries of the listed units is enough: all others are zero in both tables.
    if (other.m_table) {
        m_table = takeZeroedTable();
        for (char16_t u : m_units)
            m_table[u] = other.m_table[u];
    }
}

rg_VelmoraKuaiSuXinZhaoWenBenLei&
rg_VelmoraKuaiSuXinZhaoWenBenLei::operator=(const rg_VelmoraKuaiSuXinZhaoWenBenLei& other)
{
    if (this != &other) {
        // The copy is made in full before this object changes, so a failed allocation leaves the
        // old index intact.
        rg_VelmoraKuaiSuXinZhaoWenBenLei copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source ends with length 0 and no table. rg_Find then returns -1 at its length check, before
// it would read the table.
rg_VelmoraKuaiSuXinZhaoWenBenLei::rg_VelmoraKuaiSuXinZhaoWenBenLei(rg_VelmoraKuaiSuXinZhaoWenBenLei&& other) noexcept
    : m_length(std::exchange(other.m_length, 0)), m_ignoreCase(std::exchange(other.m_ignoreCase, 0)),
      m_table(std::exchange(other.m_table, nullptr)), m_units(std::move(other.m_units)),
      m_bounds(std::move(other.m_bounds)), m_positions(std::move(other.m_positions)), m_text(std::move(other.m_text)),
      m_folded(std::move(other.m_folded))
{
    other.m_units.clear();
}

rg_VelmoraKuaiSuXinZhaoWenBenLei&
rg_VelmoraKuaiSuXinZhaoWenBenLei::operator=(rg_VelmoraKuaiSuXinZhaoWenBenLei&& other) noexcept
{
    if (this != &other) {
        // Has to precede the assignment of m_units: the old unit list is what tells which entries
        // of the old table to zero.
        releaseTable();
        m_length = std::exchange(other.m_length, 0);
        m_ignoreCase = std::exchange(other.m_ignoreCase, 0);
        m_table = std::exchange(other.m_table, nullptr);
        m_units = std::move(other.m_units);
        other.m_units.clear();
        m_bounds = std::move(other.m_bounds);
        m_positions = std::move(other.m_positions);
        m_text = std::move(other.m_text);
        m_folded = std::move(other.m_folded);
    }
    return *this;
}

rg_VelmoraKuaiSuXinZhaoWenBenLei::~rg_VelmoraKuaiSuXinZhaoWenBenLei() { releaseTable(); }

// The cost follows the number of distinct units, not the table size.
void rg_VelmoraKuaiSuXinZhaoWenBenLei::releaseTable()
{
    if (!m_table)
        return;
    for (char16_t u : m_units)
        m_table[u] = 0;
    giveBackZeroedTable(std::exchange(m_table, nullptr));
}

// A counting sort of positions by unit. For "abca" the units are a, b, c with counts 2, 1, 1;
// m_bounds starts as 0,0,0,2,3 and ends as 0,0,2,3,4, and m_positions becomes 0,3,1,2. List k runs
// from m_bounds[k] up to, not including, m_bounds[k + 1].
void rg_VelmoraKuaiSuXinZhaoWenBenLei::rg_BuildIndex(const QString& text, qint32 ignoreCase)
{
    // Forget the previous text: only the entries it used are non-zero.
    if (m_table) {
        for (char16_t u : m_units)
            m_table[u] = 0;
    }
    m_units.clear();
    m_bounds.clear();
    m_positions.clear();
    m_text.clear();
    m_folded.clear();
    m_ignoreCase = ignoreCase;
    m_length = qint32(text.size());
    // An empty text keeps the zeroed table for the next build.
    if (m_length == 0)
        return;
    if (!m_table)
        m_table = takeZeroedTable();

    qint32* table = m_table;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qint32 n = m_length;

    // Counting pass: the table holds the counts for now; the first count of a value lists it.
    if (ignoreCase) {
        // Folding maps unit to unit, so a position in the folded copy is also the position in the
        // text. Only this copy is kept; m_text stays empty.
        m_folded.resize(size_t(n));
        char16_t* folded = m_folded.data();
        for (qint32 p = 0; p < n; ++p) {
            const char16_t u = plat::foldAscii(data[p]);
            folded[p] = u;
            if (table[u]++ == 0)
                m_units.push_back(u);
        }
        data = folded;
    } else {
        // Shares the string's buffer, so the data pointer taken above stays valid and rg_Find can
        // compare against it later.
        m_text = text;
        for (qint32 p = 0; p < n; ++p) {
            const char16_t u = data[p];
            if (table[u]++ == 0)
                m_units.push_back(u);
        }
    }

    // Turn the counts into list numbers and the list starts. m_bounds[k + 1] first holds the start
    // of list k and is advanced while the list fills, so that it ends as the start of list k + 1.
    const qint32 distinct = qint32(m_units.size());
    m_bounds.resize(size_t(distinct) + 2);
    m_bounds[0] = 0;
    m_bounds[1] = 0;
    qint32 running = 0;
    for (qint32 k = 1; k <= distinct; ++k) {
        const char16_t u = m_units[size_t(k - 1)];
        m_bounds[size_t(k) + 1] = running;
        running += table[u];
        // List numbers start at 1, leaving 0 to mean that the unit does not occur.
        table[u] = k;
    }

    // Position pass: every list was sized by its count, so nothing grows.
    m_positions.resize(size_t(n));
    qint32* bounds = m_bounds.data() + 1;
    qint32* positions = m_positions.data();
    // Walking the text forwards leaves each list ascending, which the binary search in rg_Find
    // relies on.
    for (qint32 p = 0; p < n; ++p)
        positions[bounds[table[data[p]]]++] = p;
}

// Returns the lowest match position not below start, or -1; a negative start acts as 0. In
// "banana", "ana" from 2 anchors on n (positions 2 and 4) at offset 1: wanted is 3, the search
// lands on 4, and the candidate 3 matches.
qint32 rg_VelmoraKuaiSuXinZhaoWenBenLei::rg_Find(QStringView query, qint32 start) const
{
    const qint32 queryLength = qint32(query.size());
    if (queryLength == 0 || queryLength > m_length)
        return -1;
    const bool fold = m_ignoreCase != 0;
    QVarLengthArray<char16_t, 64> foldedQuery;
    const char16_t* q = query.utf16();
    if (fold) {
        foldedQuery.resize(queryLength);
        for (qint32 i = 0; i < queryLength; ++i)
            foldedQuery[i] = plat::foldAscii(q[i]);
        q = foldedQuery.constData();
    }

    // Anchor on the query unit with the shortest position list; a unit that does not occur
    // rules the query out at once.
    const qint32* table = m_table;
    qint32 anchor = 0;
    qint32 anchorCount = std::numeric_limits<qint32>::max();
    for (qint32 i = 0; i < queryLength; ++i) {
        const qint32 k = table[q[i]];
        if (k == 0)
            return -1;
        const qint32 listCount = m_bounds[size_t(k) + 1] - m_bounds[size_t(k)];
        if (listCount < anchorCount) {
            anchorCount = listCount;
            anchor = i;
        }
    }

    const qint32 k = table[q[anchor]];
    const qint32* first = m_positions.data() + m_bounds[size_t(k)];
    const qint32* last = m_positions.data() + m_bounds[size_t(k) + 1];
    // Summed in 64 bits, as a large start plus the anchor could overflow 32.
    const qint64 wanted = qint64(start) + anchor;
    // A listed unit has at least one position, so last[-1] exists. Past this check wanted also
    // fits the 32-bit cast below.
    if (wanted > qint64(last[-1]))
        return -1;
    const char16_t* text = fold ? m_folded.data() : reinterpret_cast<const char16_t*>(m_text.constData());
    const size_t bytes = sizeof(char16_t) * size_t(queryLength);
    for (const qint32* it = std::lower_bound(first, last, qint32(std::max<qint64>(wanted, 0))); it != last; ++it) {
        const qint32 candidate = *it - anchor;
        // The anchor lies too near the front: the query would begin before the text.
        if (candidate < 0)
            continue;
        // Positions ascend, so all later candidates would run past the end too.
        if (candidate > m_length - queryLength)
            break;
        // Both sides are already folded when case is ignored, so a plain byte comparison decides.
        if (std::memcmp(text + candidate, q, bytes) == 0)
            return candidate;
    }
    return -1;
}

// With allMode 0 the first keyword found is reported; otherwise every keyword must occur and the
// last one is reported. On 0, as for an empty list, outKeyword is left untouched.
qint32 rg_FindKeywordsInFinder(const rg_VelmoraKuaiSuXinZhaoWenBenLei& finder, const QStringList& keywords,
                               qint32 allMode, QString& outKeyword)
{
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        plat::pumpIfDue();
        const QString& keyword = keywords[i];
        const bool found = finder.rg_Find(keyword, 0) != -1;
        if (allMode == 0) {
            if (found) {
                outKeyword = keyword;
                return 1;
            }
        } else {
            if (!found)
                return 0;
            if (i == keywords.size() - 1) {
                outKeyword = keyword;
                return 1;
            }
        }
    }
    return 0;
}

namespace {

// Keywords up to this many are looked for one by one; an index pays off beyond.
constexpr qsizetype kDirectKeywords = 4;

bool holdsKeyword(QStringView text, QStringView keyword, bool ignoreCase)
{
    if (keyword.isEmpty())
        return false;  // as the finder: an empty query is never found
    return ignoreCase ? plat::indexOfAsciiNoCase(text, keyword) >= 0 : text.indexOf(keyword) >= 0;
}

}  // namespace

qint32 findKeywordsInText(const QString& text, const QStringList& keywords, bool ignoreCase, qint32 allMode,
                          QString& outKeyword)
{
    const bool indexed = keywords.size() > kDirectKeywords;
    // Lives as long as the thread, so later calls reuse its table.
    thread_local rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
    if (indexed)
        finder.rg_BuildIndex(text, ignoreCase ? 1 : 0);
    const auto found = [&](const QString& keyword) {
        return indexed ? finder.rg_Find(keyword, 0) != -1 : holdsKeyword(text, keyword, ignoreCase);
    };
    qint32 result = 0;
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        const bool hit = found(keywords[i]);
        // Reads as: in any-mode stop at the first hit, in all-mode at the first miss or the last
        // keyword. Leaving by break rather than return lets the index be emptied below.
        if (allMode == 0 ? hit : !hit || i == keywords.size() - 1) {
            if (hit) {
                outKeyword = keywords[i];
                result = 1;
            }
            break;
        }
    }
    if (indexed)
        finder.rg_BuildIndex(QString(), 0);  // keeps no share of the text past the call
    return result;
}

KeywordsInParts::KeywordsInParts(const QStringList& keywords, bool ignoreCase)
    : m_keywords(keywords), m_ignoreCase(ignoreCase), m_found(keywords.size(), false)
{
    for (const QString& k : keywords)
        m_longest = std::max(m_longest, k.size());
}

// With "abcd" as the longest keyword three units are carried over: after "xab", the part "cdy"
// gives the joint "xabcdy", which holds it.
void KeywordsInParts::feed(QStringView part)
{
    m_length += part.size();
    // A longest length of 0 means no keyword can be found; going on would make the tail length -1.
    if (m_longest == 0 || part.isEmpty())
        return;
    // A keyword across the joint lies within the tail and the part's first units.
    QString joint;
    if (!m_tail.isEmpty())
        joint = m_tail + part.first(std::min(m_longest - 1, part.size())).toString();
    for (qsizetype i = 0; i < m_keywords.size(); ++i) {
        // A hit stays set, so later parts skip that keyword.
        if (!m_found[i])
            m_found[i] =
                holdsKeyword(joint, m_keywords[i], m_ignoreCase) || holdsKeyword(part, m_keywords[i], m_ignoreCase);
    }
    const qsizetype keep = m_longest - 1;
    if (part.size() >= keep)
        m_tail = part.last(keep).toString();
    else
        m_tail = (m_tail + part.toString()).right(keep);
}

// Changes no state, so feeding may continue afterwards. The text in more is searched by itself,
// not joined to the tail.
qint32 KeywordsInParts::answer(qint32 allMode, QString& outKeyword, QStringView more) const
{
    for (qsizetype i = 0; i < m_keywords.size(); ++i) {
        const bool hit = m_found[i] || (!more.isEmpty() && holdsKeyword(more, m_keywords[i], m_ignoreCase));
        if (allMode == 0 ? hit : !hit || i == m_keywords.size() - 1) {
            if (hit) {
                outKeyword = m_keywords[i];
                return 1;
            }
            return 0;
        }
    }
    return 0;
}

}  // namespace rg_Velmora_MingLingJi
