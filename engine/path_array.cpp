/*
 * Keeps many paths as stretches of one buffer: adding appends the units and a start/length pair,
 * and reading cuts the stretch out and puts the prefix in front. The views that entry() returns
 * point into that buffer, so they must not be kept across adding or clearing. Random reading takes
 * its indexes from a separate order object, which rg_Clear resets.
 */
#include "engine/path_array.h"

#include <algorithm>

namespace rg_Velmora_MingLingJi {

namespace {
// Units reserved per expected entry: a typical file name, not a worst case.
constexpr qsizetype kUnitsPerEntry = 24;
}  // namespace

void rg_WenJianLuJingShuZuLei::rg_Clear(qint32 expectedCount)
{
    m_buffer.resize(0);  // keeps the allocation for the next filling
    m_pairs.clear();
    m_total = 0;
    m_lastLength = 0;
    m_growthHint = std::max<qint32>(expectedCount, 0);
    if (m_growthHint > 0) {
        m_pairs.reserve(size_t(m_growthHint));
        if (m_buffer.capacity() < m_growthHint * kUnitsPerEntry)
            m_buffer.reserve(m_growthHint * kUnitsPerEntry);
    }
    m_randomOrder.discardOrder();
}

void rg_WenJianLuJingShuZuLei::reserveFor(qsizetype units)
{
    const qsizetype needed = m_buffer.size() + units;
    if (needed <= m_buffer.capacity())
        return;
    // Growing to at least double keeps reallocations few: a full buffer of 100 units that needs 10
    // more asks for 200, or for the expected entries' share if that is larger.
    m_buffer.reserve(std::max({needed, m_buffer.capacity() * 2, qsizetype(m_growthHint) * kUnitsPerEntry}));
}

void rg_WenJianLuJingShuZuLei::rg_AddPath(QStringView entry)
{
    const qint32 length = qint32(entry.size());
    reserveFor(length);
    // The pair has to take m_total before it grows, since the old total is where the new entry
    // starts.
    m_pairs.push_back({m_total, length});
    m_buffer.append(entry);
    m_lastLength = length;
    m_total += length;
}

void rg_WenJianLuJingShuZuLei::addJoined(QStringView head, QStringView tail)
{
    const qint32 length = qint32(head.size() + tail.size());
    reserveFor(length);
    m_pairs.push_back({m_total, length});
    m_buffer.append(head);
    m_buffer.append(tail);
    m_lastLength = length;
    m_total += length;
}

QStringView rg_WenJianLuJingShuZuLei::entry(qint32 index) const
{
    if (index < 0 || size_t(index) >= m_pairs.size())
        return {};
    const Span& s = m_pairs[size_t(index)];
    return QStringView(m_buffer).mid(s.start, s.length);
}

QString rg_WenJianLuJingShuZuLei::rg_GetPath(qint32 index) const
{
    const QStringView stored = entry(index);
    if (m_prefix.isEmpty())
        return stored.toString();
    QString out;
    out.reserve(m_prefix.size() + stored.size());
    out.append(m_prefix);
    out.append(stored);
    return out;
}

QString rg_WenJianLuJingShuZuLei::rg_GetRandomPath()
{
    if (m_pairs.empty())
        return {};
    return rg_GetPath(m_randomOrder.nextValue(count()));
}

}  // namespace rg_Velmora_MingLingJi
