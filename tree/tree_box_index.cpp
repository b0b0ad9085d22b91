// The tree box's index tables (last descendant, parent, previous and next sibling) and its
// visible-row list.
//
// The tables are built in one pass over the nodes on the GUI thread, for the version they then
// carry. A parent is the nearest earlier node of a smaller level; siblings share their parent
// and their level. The same rules drive the walks the lookups make while the tables are stale,
// so both give the same answers whatever the levels.
#include "tree/tree_box.h"

#include <algorithm>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

// Derives two structures from the node list: per-node tables for structural lookups, and the list
// of nodes on visible rows with its reverse map from node to row. Each build stamps the version it
// was made for, so tables and rows count as stale once the nodes carry another. While the tables
// are stale, lookups walk the nodes instead. A toggle splices rows into a current list or out of
// it, and the reverse map is refilled at the next lookup.
qint32 rg_VelmoraShuXingKuang::rg_StartIndexBuilders()
{
    if (m_tablesVersion != m_version && !m_nodes.empty())
        buildIndexTables();
    return 1;
}

// Levels 0,1,2,1,0 give last descendants 3,2,0,0,0, parents -1,0,1,0,-1, previous siblings
// -1,-1,-1,1,0 and next siblings 4,3,0,0,0. A node enters the stack once and leaves it at most
// once, so the pass is linear.
void rg_VelmoraShuXingKuang::buildIndexTables()
{
    const qint32 n = nodeCount();
    // 0 can stand for none here and in m_nextSibling, because both would name a later node; the
    // other two need -1, since 0 is a real answer there.
    m_lastDescendant.assign(size_t(n), 0);
    m_parent.assign(size_t(n), -1);
    m_previousSibling.assign(size_t(n), -1);
    m_nextSibling.assign(size_t(n), 0);
    // The open ancestors of the node being visited, levels strictly rising.
    std::vector<qint32> open;
    open.reserve(64);
    for (qint32 k = 0; k < n; ++k) {
        const qint32 level = m_nodes[size_t(k)].level;
        qint32 lowestClosed = -1;
        while (!open.empty() && m_nodes[size_t(open.back())].level >= level) {
            lowestClosed = open.back();
            open.pop_back();
            if (k - 1 > lowestClosed)
                m_lastDescendant[size_t(lowestClosed)] = k - 1;
        }
        // The last node popped has the smallest level of those closed. If it is still deeper, as
        // in levels 0,2,1, the visited node has no previous sibling.
        if (lowestClosed >= 0 && m_nodes[size_t(lowestClosed)].level == level) {
            m_previousSibling[size_t(k)] = lowestClosed;
            m_nextSibling[size_t(lowestClosed)] = k;
        }
        m_parent[size_t(k)] = open.empty() ? -1 : open.back();
        open.push_back(k);
    }
    for (qint32 q : open) {
        if (n - 1 > q)
            m_lastDescendant[size_t(q)] = n - 1;
    }
    m_tablesVersion = m_version;
}

qint32 rg_VelmoraShuXingKuang::rg_GetRecordStart(qint32 node) const { return validNode(node) ? node : -1; }

qint32 rg_VelmoraShuXingKuang::rg_GetIndexedParent(qint32 node) const
{
    if (!validNode(node))
        return -1;
    return tablesCurrent() ? m_parent[size_t(node)] : scanParent(node);
}

// Offsets are node indexes, and the node count means not found. With 5 nodes, offset 3 from node 4
// gives 5 forwards and 3 backwards.
qint32 rg_VelmoraShuXingKuang::rg_FindNodeByOffset(qint32 offset, qint32 fromNode, qint32 backwards) const
{
    const qint32 n = nodeCount();
    if (!validNode(offset))
        return n;
    if (backwards)
        return fromNode < 0 || offset <= fromNode ? offset : n;
    return offset >= std::max(fromNode, 0) ? offset : n;
}

// --- visible rows -------------------------------------------------------------------------------

qint32 rg_VelmoraShuXingKuang::rg_BuildVisibleRows(qint32 startNode, NodeLocator* locator, std::vector<qint32>* block)
{
    if (startNode < 0) {
        rebuildVisibleRows();
        return visibleRowCount();
    }
    if (!rg_LocateNode(startNode, locator))
        return 0;
    const qint32 end = subtreeEnd(startNode);
    qint32 count = 0;
    // The start node counts as open whatever its own state, so the same walk serves a collapse and
    // an expansion.
    for (qint32 i = startNode + 1; i <= end;) {
        if (block)
            block->push_back(i);
        ++count;
        // Below 2 a node is collapsed, and the walk jumps past its whole subtree.
        i = m_nodes[size_t(i)].expand < 2 ? subtreeEnd(i) + 1 : i + 1;
    }
    return count;
}

void rg_VelmoraShuXingKuang::rebuildVisibleRows()
{
    m_visibleRows.clear();
    const qint32 n = nodeCount();
    for (qint32 i = 0; i < n;) {
        m_visibleRows.push_back(i);
        i = m_nodes[size_t(i)].expand < 2 ? subtreeEnd(i) + 1 : i + 1;
    }
    m_visibleVersion = m_version;
    m_rowMapValid = false;
}

void rg_VelmoraShuXingKuang::ensureRowMap() const
{
    if (m_rowMapValid && m_rowOfNode.size() == m_nodes.size())
        return;
    m_rowOfNode.assign(m_nodes.size(), -1);
    for (size_t r = 0; r < m_visibleRows.size(); ++r) {
        const qint32 node = m_visibleRows[r];
        if (node >= 0 && size_t(node) < m_rowOfNode.size())
            m_rowOfNode[size_t(node)] = qint32(r);
    }
    m_rowMapValid = true;
}

qint32 rg_VelmoraShuXingKuang::rg_FindVisibleEntry(qint32 node) const
{
    if (!validNode(node))
        return -1;
    ensureRowMap();
    return m_rowOfNode[size_t(node)];
}

qint32 rg_VelmoraShuXingKuang::rg_GetVisibleRow(qint32 node) const
{
    const qint32 entry = rg_FindVisibleEntry(node);
    return entry < 0 ? 1 : entry + 1;
}

// Only the toggled node's state may differ from the list. With levels 0,1,1,0 all shown,
// collapsing node 0 erases 2 entries after entry 0 and leaves 0,3.
void rg_VelmoraShuXingKuang::updateVisibleRowsAfterToggle(qint32 node, bool wasExpanded)
{
    if (!visibleRowsCurrent())
        return;
    const qint32 entry = rg_FindVisibleEntry(node);
    if (entry < 0) {
        markVisibleRowsStale();
        return;
    }
    std::vector<qint32> block;
    const qint32 count = rg_BuildVisibleRows(node, nullptr, wasExpanded ? nullptr : &block);
    const auto at = m_visibleRows.begin() + entry + 1;
    if (wasExpanded)
        m_visibleRows.erase(at, at + std::min<qint64>(count, m_visibleRows.end() - at));
    else
        m_visibleRows.insert(at, block.begin(), block.end());
    m_rowMapValid = false;
}

// Capacities are summed, not sizes, so spare room counts too.
qint64 rg_VelmoraShuXingKuang::bytesBeyondTexts() const
{
    const auto bytes = [](const std::vector<qint32>& v) { return qint64(v.capacity()) * qint64(sizeof(qint32)); };
    return qint64(m_nodes.capacity()) * qint64(sizeof(TreeNodeRecord)) + bytes(m_lastDescendant) + bytes(m_parent) +
           bytes(m_previousSibling) + bytes(m_nextSibling) + bytes(m_visibleRows) + bytes(m_rowOfNode);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
