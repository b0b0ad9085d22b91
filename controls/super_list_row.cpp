/*
 * Stores a list row as one heap block reached through m_d, with a fixed head followed by
 * variable-length arrays whose positions are computed from the cell count and the coloured flag.
 * Reads go straight into that block and fall back to defaults when m_d is null. Changes to fixed
 * fields or existing colours are made in place, while a new text or the first colour goes through
 * rebuild, which fills a second block and then swaps it in. The size formula, allocate and the
 * position helpers must agree on the layout. Nothing here locks, so callers must serialise access
 * to a shared row.
 */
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
    quint32 units : 31;   // UTF-16 units of all cell texts
    quint32 colored : 1;  // the record holds the cells' colours (else every colour is -1)
    quint16 cells;
    quint8 emphasis;
    quint8 check;
    quint64 key;
};

// After the head: the end of each cell's text (in units from the start of the text area), then,
// in a coloured record, each cell's text and back colour, then the texts. Colours other than the
// list's own are rare: a record gets room for them only when one is set.
namespace {
// The highest count the 16-bit cells field can hold, so the last usable cell index is 65534.
constexpr qint32 MaxCells = 0xFFFF;

// A cell costs 4 bytes for its text end and 8 more for two colours. With 3 cells and 10 units a
// plain record takes 32 + 12 + 20 = 64 bytes, a coloured one 88.
size_t recordBytes(qint32 cells, quint32 units, bool colored)
{
    return 32 + size_t(cells) * (colored ? 12 : 4) + size_t(units) * 2;
}
}  // namespace

// Sets the head and any colours, but leaves the text ends and the text uninitialised; the caller
// must fill them before anything reads the cells.
SuperListRow::Head* SuperListRow::allocate(qint32 cells, quint32 units, bool colored)
{
    // recordBytes counts the head as a literal 32 while the position helpers use sizeof(Head), so
    // a changed head must fail to compile here until both agree.
    static_assert(sizeof(Head) == 32, "the record layout has no padding");
    void* p = std::malloc(recordBytes(cells, units, colored));
    if (!p)
        throw std::bad_alloc();
    Head* h = static_cast<Head*>(p);
    h->userValue = 0;
    h->icon = -1;
    h->selectedIcon = -1;
    h->units = units;
    h->colored = colored ? 1 : 0;
    h->cells = quint16(cells);
    h->emphasis = 0;
    h->check = 0;
    h->key = 0;
    if (colored) {
        qint32* c = reinterpret_cast<qint32*>(reinterpret_cast<char*>(h) + sizeof(Head) + size_t(cells) * 4);
        std::fill(c, c + 2 * size_t(cells), -1);
    }
    return h;
}

const quint32* SuperListRow::ends() const
{
    return reinterpret_cast<const quint32*>(reinterpret_cast<const char*>(m_d) + sizeof(Head));
}
quint32* SuperListRow::ends() { return reinterpret_cast<quint32*>(reinterpret_cast<char*>(m_d) + sizeof(Head)); }
const qint32* SuperListRow::colors() const
{
    return m_d->colored ? reinterpret_cast<const qint32*>(ends() + m_d->cells) : nullptr;
}
qint32* SuperListRow::colors() { return m_d->colored ? reinterpret_cast<qint32*>(ends() + m_d->cells) : nullptr; }
const char16_t* SuperListRow::text() const
{
    // Skips one 4-byte end per cell, or three 4-byte values per cell when coloured. The 2-byte
    // text comes last so that the 4-byte arrays stay aligned without padding.
    return reinterpret_cast<const char16_t*>(ends() + m_d->cells * (m_d->colored ? 3 : 1));
}
char16_t* SuperListRow::text() { return reinterpret_cast<char16_t*>(ends() + m_d->cells * (m_d->colored ? 3 : 1)); }

SuperListRow::SuperListRow(qint32 icon, qint64 userValue, const QStringView* texts, qsizetype count)
{
    // Texts beyond the cell limit are dropped, and a negative count gives a row without cells.
    count = std::clamp<qsizetype>(count, 0, MaxCells);
    quint64 units = 0;
    for (qsizetype i = 0; i < count; ++i)
        units += quint64(texts[i].size());
    // The sum is kept in 64 bits so that it cannot wrap before this check against the 31-bit units
    // field.
    if (units > 0x7FFFFFFF)
        throw std::bad_alloc();
    m_d = allocate(qint32(count), quint32(units), false);
    m_d->icon = icon;
    m_d->userValue = userValue;
    quint32* e = ends();
    char16_t* t = text();
    quint32 at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 n = quint32(texts[i].size());
        if (n)
            std::memcpy(t + at, texts[i].utf16(), size_t(n) * 2);
        at += n;
        // Ends are cumulative: the texts "ab", "" and "cde" store 2, 2 and 5.
        e[i] = at;
    }
}

SuperListRow::SuperListRow(const SuperListRow& other)
{
    if (!other.m_d)
        return;
    const size_t bytes = recordBytes(other.m_d->cells, other.m_d->units, other.m_d->colored);
    void* p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    // The record holds offsets and no pointers into itself, so a byte copy is complete. The key is
    // copied too.
    std::memcpy(p, other.m_d, bytes);
    m_d = static_cast<Head*>(p);
}

SuperListRow& SuperListRow::operator=(const SuperListRow& other)
{
    if (this != &other) {
        // Copying first means that a failed allocation throws while this row still has its old
        // record.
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
    // Setting any fixed field gives a null row a record without cells, even when the value equals
    // the default; the row then no longer compares equal to a null one.
    if (!m_d)
        m_d = allocate(0, 0, false);
    m_d->icon = icon;
}
void SuperListRow::setSelectedIcon(qint32 icon)
{
    if (!m_d)
        m_d = allocate(0, 0, false);
    m_d->selectedIcon = icon;
}
void SuperListRow::setUserValue(qint64 value)
{
    if (!m_d)
        m_d = allocate(0, 0, false);
    m_d->userValue = value;
}
void SuperListRow::setEmphasis(quint8 emphasis)
{
    if (!m_d)
        m_d = allocate(0, 0, false);
    m_d->emphasis = emphasis;
}
void SuperListRow::setCheckState(quint8 state)
{
    if (!m_d)
        m_d = allocate(0, 0, false);
    m_d->check = state;
}
void SuperListRow::setKey(quint64 key)
{
    if (!m_d)
        m_d = allocate(0, 0, false);
    m_d->key = key;
}

qint32 SuperListRow::cellCount() const { return m_d ? m_d->cells : 0; }

// The view points into the record, so it dangles once the row is rebuilt, assigned to or
// destroyed. With ends 2, 2 and 5, cell 2 covers units 2 to 4.
QStringView SuperListRow::cellText(qint32 cell) const
{
    if (!m_d || cell < 0 || cell >= m_d->cells)
        return {};
    const quint32 start = cell ? ends()[cell - 1] : 0;
    return QStringView(text() + start, qsizetype(ends()[cell] - start));
}

qint32 SuperListRow::cellTextColor(qint32 cell) const
{
    return m_d && cell >= 0 && cell < m_d->cells && m_d->colored ? colors()[2 * cell] : -1;
}

qint32 SuperListRow::cellBackColor(qint32 cell) const
{
    return m_d && cell >= 0 && cell < m_d->cells && m_d->colored ? colors()[2 * cell + 1] : -1;
}

// Needs a non-null record. Sizes are summed first, then the pieces are copied in cell order.
void SuperListRow::rebuild(qint32 newCells, qint32 cell, QStringView value, bool colored)
{
    const qint32 oldCells = m_d->cells;
    quint64 units = 0;
    for (qint32 i = 0; i < newCells; ++i)
        units += quint64(i == cell ? value.size() : cellText(i).size());
    if (units > 0x7FFFFFFF)
        throw std::bad_alloc();
    // Held in a row of its own while the old record stays alive until the final move, so value may
    // be a view into this very row, and a throw leaves the row unchanged.
    SuperListRow next;
    next.m_d = allocate(newCells, quint32(units), colored);
    next.m_d->userValue = m_d->userValue;
    next.m_d->icon = m_d->icon;
    next.m_d->selectedIcon = m_d->selectedIcon;
    next.m_d->emphasis = m_d->emphasis;
    next.m_d->check = m_d->check;
    next.m_d->key = m_d->key;
    quint32* e = next.ends();
    char16_t* t = next.text();
    qint32* c = next.colors();
    quint32 at = 0;
    for (qint32 i = 0; i < newCells; ++i) {
        const QStringView piece = i == cell ? value : cellText(i);
        if (!piece.isEmpty())
            std::memcpy(t + at, piece.utf16(), size_t(piece.size()) * 2);
        at += quint32(piece.size());
        e[i] = at;
        // Cells added at the end keep the -1 that allocate wrote.
        if (c && i < oldCells) {
            c[2 * i] = cellTextColor(i);
            c[2 * i + 1] = cellBackColor(i);
        }
    }
    *this = std::move(next);
}

bool SuperListRow::setCellText(qint32 cell, QStringView value)
{
    if (cell < 0 || cell >= MaxCells)
        return false;
    if (!m_d)
        m_d = allocate(0, 0, false);
    // Rebuilt in one new allocation: the cells before, the new text, the cells after.
    rebuild(std::max<qint32>(m_d->cells, cell + 1), cell, value, m_d->colored);
    return true;
}

bool SuperListRow::setCellColors(qint32 cell, qint32 textColor, qint32 backColor)
{
    if (!m_d || cell < 0 || cell >= m_d->cells)
        return false;
    if (!m_d->colored) {
        // Default colours on a plain record need no room, so it stays small. Once coloured, a
        // record keeps its colour array even if all colours return to -1.
        if (textColor == -1 && backColor == -1)
            return true;
        rebuild(m_d->cells, -1, {}, true);
    }
    colors()[2 * cell] = textColor;
    colors()[2 * cell + 1] = backColor;
    return true;
}

qsizetype SuperListRow::allocatedBytes() const
{
    return m_d ? qsizetype(recordBytes(m_d->cells, m_d->units, m_d->colored)) : 0;
}

bool SuperListRow::operator==(const SuperListRow& other) const
{
    // A null row equals only another null row.
    if (!m_d || !other.m_d)
        return m_d == other.m_d;
    if (m_d->cells != other.m_d->cells || m_d->units != other.m_d->units)
        return false;
    const Head& a = *m_d;
    const Head& b = *other.m_d;
    if (a.userValue != b.userValue || a.icon != b.icon || a.selectedIcon != b.selectedIcon ||
        a.emphasis != b.emphasis || a.check != b.check)
        return false;
    // The ends must match as well as the text: "ab", "c" and "a", "bc" share the text "abc" but
    // have ends 2, 3 and 1, 3.
    if (std::memcmp(ends(), other.ends(), size_t(a.cells) * 4) != 0 ||
        std::memcmp(text(), other.text(), size_t(a.units) * 2) != 0)
        return false;
    // A record without colours equals one whose colours are all the list's own.
    for (qint32 i = 0; i < a.cells; ++i) {
        if (cellTextColor(i) != other.cellTextColor(i) || cellBackColor(i) != other.cellBackColor(i))
            return false;
    }
    return true;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
