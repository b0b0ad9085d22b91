#pragma once
// One row of the super list box and one of its columns.
//
// A row is a structured record held in a single allocation: the fixed fields, where each cell's
// text ends, the cells' colours only once one is set, then the cells' UTF-16 text. Cell texts are
// stored as they are, so a file name may hold any character, control characters included. A
// result list holds up to millions of rows: one allocation per row and a pointer in the list's
// array keep the cost at about 40 bytes plus 4 per cell beyond the text.
#include <QString>
#include <QStringView>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

// Check states of a row: 0 unchecked, 1 checked, 2 third state; 3 and above: no check box.
constexpr quint8 NoCheckBox = 3;

class SuperListRow {
public:
    // A null row: no cells, icon -1, every other field 0.
    SuperListRow() = default;
    // A row with the given cell texts; every cell's colours are -1 (the list's own colours).
    SuperListRow(qint32 icon, qint64 userValue, const QStringView* texts, qsizetype count);
    SuperListRow(const SuperListRow& other);
    SuperListRow(SuperListRow&& other) noexcept : m_d(other.m_d) { other.m_d = nullptr; }
    SuperListRow& operator=(const SuperListRow& other);
    SuperListRow& operator=(SuperListRow&& other) noexcept;
    ~SuperListRow();

    bool isNull() const { return m_d == nullptr; }

    qint32 icon() const;
    // The icon shown while the row is selected; -1 = the same as icon().
    qint32 selectedIcon() const;
    qint64 userValue() const;
    // 1: the first cell's text is drawn bold.
    quint8 emphasis() const;
    quint8 checkState() const;
    // The key the list gave the row when it was inserted: sorting, inserting and deleting rows
    // keep it, and no two rows of one list share it. 0 for a row that was never in a list.
    quint64 key() const;

    void setIcon(qint32 icon);
    void setSelectedIcon(qint32 icon);
    void setUserValue(qint64 value);
    void setEmphasis(quint8 emphasis);
    void setCheckState(quint8 state);
    void setKey(quint64 key);

    qint32 cellCount() const;
    // Empty text and colours -1 for a cell the row does not have.
    QStringView cellText(qint32 cell) const;
    qint32 cellTextColor(qint32 cell) const;
    qint32 cellBackColor(qint32 cell) const;

    // Replaces a cell's text, its colours kept; missing cells up to it are added empty. A null row
    // becomes a row first. False for a negative cell.
    bool setCellText(qint32 cell, QStringView text);
    // Colours -1 stand for the list's own; false when the row has no such cell.
    bool setCellColors(qint32 cell, qint32 textColor, qint32 backColor);

    // Heap bytes of the record (for the benchmark's accounting).
    qsizetype allocatedBytes() const;

    // Equal content; the keys are not compared.
    bool operator==(const SuperListRow& other) const;

private:
    struct Head;
    static Head* allocate(qint32 cells, quint32 units, bool colored);
    const quint32* ends() const;
    quint32* ends();
    // Null in a record without colours.
    const qint32* colors() const;
    qint32* colors();
    const char16_t* text() const;
    char16_t* text();
    // Replaces the record by one of newCells cells, cell `cell` holding value (none: -1), with or
    // without room for colours; everything else kept.
    void rebuild(qint32 newCells, qint32 cell, QStringView value, bool colored);

    Head* m_d = nullptr;
};

// A column of the super list box.
class rg_VelmoraChaoLieKuangBiaoTouLie {
public:
    QString rg_Title;
    // Design pixels; scaled wherever it is laid out. 0 or less: the column is hidden.
    qint32 rg_Width = 200;
    // Index into the list's header images; -1 none.
    qint32 rg_HeaderImage = -1;

    bool operator==(const rg_VelmoraChaoLieKuangBiaoTouLie&) const = default;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
