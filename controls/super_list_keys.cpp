// Row keys of the super list box: finding, changing and removing rows by the key they got when
// they were inserted, whatever sorting, inserting and deleting did to their numbers since.
#include "controls/super_list.h"

#include <QSet>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

quint64 rg_VelmoraChaoLieKuang1::rowKey(qint32 row) const
{
    std::lock_guard lock(rg_ListLock);
    return row >= 0 && row < qint32(rg_Rows.size()) ? rg_Rows[size_t(row)].key() : 0;
}

namespace {

qint32 findKey(const std::vector<SuperListRow>& rows, quint64 key, qint32 hint)
{
    if (key == 0)
        return -1;
    if (hint >= 0 && hint < qint32(rows.size()) && rows[size_t(hint)].key() == key)
        return hint;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key() == key)
            return qint32(i);
    return -1;
}

}  // namespace

qint32 rg_VelmoraChaoLieKuang1::rowOfKey(quint64 key, qint32 hint) const
{
    std::lock_guard lock(rg_ListLock);
    return findKey(rg_Rows, key, hint);
}

qint32 rg_VelmoraChaoLieKuang1::setCellTextOfKey(quint64 key, qint32 column, const QString& text, qint32 hint)
{
    qint32 row;
    {
        std::lock_guard lock(rg_ListLock);
        row = findKey(rg_Rows, key, hint);
        if (row < 0 || column < 0 || column >= rg_Columns.size())
            return 0;
        rg_Rows[size_t(row)].setCellText(column, text);
    }
    if (rg_AutoRedraw)
        queueDraw({.row = row, .column = column});
    return 1;
}

qint32 rg_VelmoraChaoLieKuang1::removeRowsOfKeys(const std::vector<KeyedRow>& rows)
{
    if (rows.empty())
        return 0;
    std::vector<Row> removed;  // freed after the lock is released
    {
        std::lock_guard lock(rg_ListLock);
        const size_t n = rg_Rows.size();
        // Rows found at their hints are marked without reading any other row; the others are
        // looked for in one pass.
        std::vector<char> drop(n, 0);
        QSet<quint64> moved;
        for (const KeyedRow& r : rows) {
            if (r.key == 0)
                continue;
            if (r.hint >= 0 && size_t(r.hint) < n && rg_Rows[size_t(r.hint)].key() == r.key)
                drop[size_t(r.hint)] = 1;
            else
                moved.insert(r.key);
        }
        if (!moved.isEmpty())
            for (size_t i = 0; i < n; ++i)
                if (!drop[i] && moved.contains(rg_Rows[i].key()))
                    drop[i] = 1;
        // New number of every old row, -1 for a removed one.
        std::vector<qint32> renumber(n, -1);
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            if (drop[i]) {
                removed.push_back(std::move(rg_Rows[i]));
                continue;
            }
            renumber[i] = qint32(kept);
            if (kept != i)
                rg_Rows[kept] = std::move(rg_Rows[i]);
            ++kept;
        }
        if (removed.empty())
            return 0;
        rg_Rows.resize(kept);
        auto follow = [&](qint32 old) { return old >= 0 && size_t(old) < n ? renumber[size_t(old)] : -1; };
        QList<qint32> selection;
        selection.reserve(rg_SelectedRows.size());
        for (qint32 s : std::as_const(rg_SelectedRows))
            if (const qint32 now = follow(s); now >= 0)
                selection.append(now);
        rg_SelectedRows = std::move(selection);
        rg_CurrentRow = follow(rg_CurrentRow);
        rg_EditRow = follow(rg_EditRow);
        rg_ClickedRow = follow(rg_ClickedRow);
        if (rg_ClickedRow < 0)
            rg_ClickedColumn = -1;
        if (m_appendedFrom != INT_MAX) {
            // Rows from here on wait for their first drawing: start at the first one that stays.
            qint32 from = INT_MAX;
            for (size_t i = size_t(std::max(m_appendedFrom, 0)); i < n && from == INT_MAX; ++i)
                if (renumber[i] >= 0)
                    from = renumber[i];
            m_appendedFrom = from;
        }
    }
    if (rg_AutoRedraw)
        queueDraw({.placeScrollBars = true});
    return qint32(removed.size());
}

void rg_VelmoraChaoLieKuang1::visitRows(const std::function<void(qint32, const Row&)>& visit) const
{
    std::lock_guard lock(rg_ListLock);
    for (size_t i = 0; i < rg_Rows.size(); ++i)
        visit(qint32(i), rg_Rows[i]);
}

void rg_VelmoraChaoLieKuang1::visitSelectedRows(const std::function<void(qint32, const Row&)>& visit) const
{
    std::lock_guard lock(rg_ListLock);
    for (qint32 r : rg_SelectedRows)
        if (r >= 0 && r < qint32(rg_Rows.size()))
            visit(r, rg_Rows[size_t(r)]);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
