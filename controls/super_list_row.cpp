#include "controls/super_list_row.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

struct SuperListRow::Head {
    qint64 userValue;
    qint32 icon;
    qint32 selectedIcon;
    quint32 units;  // UTF-16 units of all cell texts
    quint16 cells;
    quint8 emphasis;
    quint8 check;
    quint64 key;
};

struct SuperListRow::Cell {
    qint32 textColor;
    qint32 backColor;
    quint32 start;  // in units from the start of the text area
    quint32 length;
};

namespace {
constexpr qint32 MaxCells = 0xFFFF;

size_t recordBytes(qint32 cells, quint32 units) { return 32 + size_t(cells) * 16 + size_t(units) * 2; }
}  // namespace

SuperListRow::Head* SuperListRow::allocate(qint32 cells, quint32 units)
{
    static_assert(sizeof(Head) == 32 && sizeof(Cell) == 16, "the record layout has no padding");
    void* p = std::malloc(recordBytes(cells, units));
    if (!p)
        throw std::bad_alloc();
    Head* h = static_cast<Head*>(p);
    h->userValue = 0;
    h->icon = -1;
    h->selectedIcon = -1;
    h->units = units;
    h->cells = quint16(cells);
    h->emphasis = 0;
    h->check = 0;
    h->key = 0;
    return h;
}

const SuperListRow::Cell* SuperListRow::cells() const
{
    return reinterpret_cast<const Cell*>(reinterpret_cast<const char*>(m_d) + sizeof(Head));
}
SuperListRow::Cell* SuperListRow::cells()
{
    return reinterpret_cast<Cell*>(reinterpret_cast<char*>(m_d) + sizeof(Head));
}
const char16_t* SuperListRow::text() const { return reinterpret_cast<const char16_t*>(cells() + m_d->cells); }
char16_t* SuperListRow::text() { return reinterpret_cast<char16_t*>(cells() + m_d->cells); }

SuperListRow::SuperListRow(qint32 icon, qint64 userValue, const QStringView* texts, qsizetype count)
{
    count = std::clamp<qsizetype>(count, 0, MaxCells);
    quint64 units = 0;
    for (qsizetype i = 0; i < count; ++i)
        units += quint64(texts[i].size());
    if (units > 0x7FFFFFFF)
        throw std::bad_alloc();
    m_d = allocate(qint32(count), quint32(units));
    m_d->icon = icon;
    m_d->userValue = userValue;
    Cell* c = cells();
    char16_t* t = text();
    quint32 at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 n = quint32(texts[i].size());
        c[i] = Cell{-1, -1, at, n};
        if (n)
            std::memcpy(t + at, texts[i].utf16(), size_t(n) * 2);
        at += n;
    }
}

SuperListRow::SuperListRow(const SuperListRow& other)
{
    if (!other.m_d)
        return;
    const size_t bytes = recordBytes(other.m_d->cells, other.m_d->units);
    void* p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, other.m_d, bytes);
    m_d = static_cast<Head*>(p);
}

SuperListRow& SuperListRow::operator=(const SuperListRow& other)
{
    if (this != &other) {
        SuperListRow copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SuperListRow& SuperListRow::operator=(SuperListRow&& other) noexcept
{
    if (this != &other) {
        std::free(m_d);
        m_d = other.m_d;
        other.m_d = nullptr;
    }
    return *this;
}

SuperListRow::~SuperListRow() { std::free(m_d); }

qint32 SuperListRow::icon() const { return m_d ? m_d->icon : -1; }
qint32 SuperListRow::selectedIcon() const { return m_d ? m_d->selectedIcon : -1; }
qint64 SuperListRow::userValue() const { return m_d ? m_d->userValue : 0; }
quint8 SuperListRow::emphasis() const { return m_d ? m_d->emphasis : 0; }
quint8 SuperListRow::checkState() const { return m_d ? m_d->check : 0; }
quint64 SuperListRow::key() const { return m_d ? m_d->key : 0; }

void SuperListRow::setIcon(qint32 icon)
{
    if (!m_d)
        m_d = allocate(0, 0);
    m_d->icon = icon;
}
void SuperListRow::setSelectedIcon(qint32 icon)
{
    if (!m_d)
        m_d = allocate(0, 0);
    m_d->selectedIcon = icon;
}
void SuperListRow::setUserValue(qint64 value)
{
    if (!m_d)
        m_d = allocate(0, 0);
    m_d->userValue = value;
}
void SuperListRow::setEmphasis(quint8 emphasis)
{
    if (!m_d)
        m_d = allocate(0, 0);
    m_d->emphasis = emphasis;
}
void SuperListRow::setCheckState(quint8 state)
{
    if (!m_d)
        m_d = allocate(0, 0);
    m_d->check = state;
}
void SuperListRow::setKey(quint64 key)
{
    if (!m_d)
        m_d = allocate(0, 0);
    m_d->key = key;
}

qint32 SuperListRow::cellCount() const { return m_d ? m_d->cells : 0; }

QStringView SuperListRow::cellText(qint32 cell) const
{
    if (!m_d || cell < 0 || cell >= m_d->cells)
        return {};
    const Cell& c = cells()[cell];
    return QStringView(text() + c.start, qsizetype(c.length));
}

qint32 SuperListRow::cellTextColor(qint32 cell) const
{
    return m_d && cell >= 0 && cell < m_d->cells ? cells()[cell].textColor : -1;
}

qint32 SuperListRow::cellBackColor(qint32 cell) const
{
    return m_d && cell >= 0 && cell < m_d->cells ? cells()[cell].backColor : -1;
}

bool SuperListRow::setCellText(qint32 cell, QStringView value)
{
    if (cell < 0 || cell >= MaxCells)
        return false;
    if (!m_d)
        m_d = allocate(0, 0);
    const qint32 oldCells = m_d->cells;
    const qint32 newCells = std::max(oldCells, cell + 1);
    const quint32 oldLength = cell < oldCells ? cells()[cell].length : 0;
    const quint64 units = quint64(m_d->units) - oldLength + quint64(value.size());
    if (units > 0x7FFFFFFF)
        throw std::bad_alloc();
    // Rebuilt in one new allocation: the cells before, the new text, the cells after.
    Head* next = allocate(newCells, quint32(units));
    next->userValue = m_d->userValue;
    next->icon = m_d->icon;
    next->selectedIcon = m_d->selectedIcon;
    next->emphasis = m_d->emphasis;
    next->check = m_d->check;
    next->key = m_d->key;
    Cell* to = reinterpret_cast<Cell*>(reinterpret_cast<char*>(next) + sizeof(Head));
    char16_t* toText = reinterpret_cast<char16_t*>(to + newCells);
    quint32 at = 0;
    for (qint32 i = 0; i < newCells; ++i) {
        QStringView piece = i == cell ? value : cellText(i);
        to[i] = Cell{i < oldCells ? cells()[i].textColor : -1, i < oldCells ? cells()[i].backColor : -1, at,
                     quint32(piece.size())};
        if (!piece.isEmpty())
            std::memcpy(toText + at, piece.utf16(), size_t(piece.size()) * 2);
        at += quint32(piece.size());
    }
    std::free(m_d);
    m_d = next;
    return true;
}

bool SuperListRow::setCellColors(qint32 cell, qint32 textColor, qint32 backColor)
{
    if (!m_d || cell < 0 || cell >= m_d->cells)
        return false;
    cells()[cell].textColor = textColor;
    cells()[cell].backColor = backColor;
    return true;
}

qsizetype SuperListRow::allocatedBytes() const { return m_d ? qsizetype(recordBytes(m_d->cells, m_d->units)) : 0; }

bool SuperListRow::operator==(const SuperListRow& other) const
{
    if (!m_d || !other.m_d)
        return m_d == other.m_d;
    if (m_d->cells != other.m_d->cells || m_d->units != other.m_d->units)
        return false;
    const Head& a = *m_d;
    const Head& b = *other.m_d;
    if (a.userValue != b.userValue || a.icon != b.icon || a.selectedIcon != b.selectedIcon ||
        a.emphasis != b.emphasis || a.check != b.check)
        return false;
    const size_t bytes = recordBytes(m_d->cells, m_d->units) - sizeof(Head);
    return std::memcmp(cells(), other.cells(), bytes) == 0;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
