// The tree box's node store: locating, reading, appending, inserting, replacing and the
// structural questions (subtree, parent, siblings, children).
#include "tree/tree_box.h"

#include <algorithm>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

namespace {

// Levels below 0 would make every structural answer meaningless: they are read as 0.
qint32 sanitizedLevel(qint32 level) { return std::max(level, 0); }

}  // namespace

// Takes effect in an empty tree only, so that one node list never mixes the two modes.
void rg_VelmoraShuXingKuang::setShortRecords(bool on)
{
    if (!m_nodes.empty())
        return;
    m_shortRecords = on;
}

void rg_VelmoraShuXingKuang::clearNodes()
{
    m_nodes.clear();
    m_nodes.shrink_to_fit();
    changed();
    rg_CurrentNode = -1;
    rg_TopNode = 0;
    m_requestedTop = -1;
    markVisibleRowsStale();
    if (m_vBar) {
        std::lock_guard lock(m_vBar->positionLock());
        m_vBar->rg_Position = 1;
    }
}

// Hands out a copy, so changing the result does not touch the tree; an invalid index gives a
// default record.
TreeNodeRecord rg_VelmoraShuXingKuang::nodeAt(qint32 node) const
{
    return validNode(node) ? m_nodes[size_t(node)] : TreeNodeRecord();
}

void rg_VelmoraShuXingKuang::fillLocator(qint32 node, NodeLocator* locator) const
{
    if (locator)
        *locator = NodeLocator{node, node, m_nodes[size_t(node)].level};
}

// --- locating ---------------------------------------------------------------------------------

qint32 rg_VelmoraShuXingKuang::rg_LocateNode(qint32 node, NodeLocator* locator, qint32 fromIndex) const
{
    // A node is its own index here, so no starting point is needed to find it.
    Q_UNUSED(fromIndex)
    if (!validNode(node))
        return 0;
    // The locator is filled on success alone; on failure the caller's values stay as they were.
    fillLocator(node, locator);
    return 1;
}

void rg_VelmoraShuXingKuang::rg_LocateNodeAtOffset(qint32 offset, NodeLocator& locator) const
{
    if (validNode(offset))
        fillLocator(offset, &locator);
}

qint32 rg_VelmoraShuXingKuang::rg_CountRecordsInRange(const NodeLocator& range) const
{
    // An end of -1 marks the empty range that rg_GetSubtreeRange gives for a node without
    // descendants.
    if (range.size() < 2 || range[1] == -1)
        return 0;
    // Ends outside the tree are cut: -3 to 9 in a tree of 5 nodes counts 0 to 4, which is 5.
    const qint32 first = std::max(range[0], 0);
    const qint32 last = std::min(range[1], nodeCount() - 1);
    return std::max(0, last - first + 1);
}

// --- readers ----------------------------------------------------------------------------------

QString rg_VelmoraShuXingKuang::rg_GetNodeText(qint32 node, NodeLocator* locator) const
{
    if (!rg_LocateNode(node, locator))
        return QString();
    return m_nodes[size_t(node)].text;
}

qint32 rg_VelmoraShuXingKuang::rg_GetNodeIcon(qint32 node, NodeLocator* locator) const
{
    return rg_LocateNode(node, locator) ? m_nodes[size_t(node)].icon : -1;
}

qint64 rg_VelmoraShuXingKuang::rg_GetNodeData(qint32 node, NodeLocator* locator) const
{
    return rg_LocateNode(node, locator) ? m_nodes[size_t(node)].data : 0;
}

// 255 lies outside the states 0 to 3, so an invalid node cannot pass for a collapsed one.
quint8 rg_VelmoraShuXingKuang::rg_GetNodeExpandState(qint32 node, NodeLocator* locator) const
{
    return rg_LocateNode(node, locator) ? m_nodes[size_t(node)].expand : quint8(255);
}

qint32 rg_VelmoraShuXingKuang::rg_GetNodeExtra(qint32 node, NodeLocator* locator) const
{
    if (!rg_LocateNode(node, locator) || m_shortRecords)
        return -1;
    return m_nodes[size_t(node)].textColor;
}

qint32 rg_VelmoraShuXingKuang::rg_GetNodeLevel(qint32 node, NodeLocator* locator) const
{
    return rg_LocateNode(node, locator) ? m_nodes[size_t(node)].level : -1;
}

QString rg_VelmoraShuXingKuang::rg_GetTextAtOffset(qint32 offset) const
{
    return validNode(offset) ? m_nodes[size_t(offset)].text : QString();
}

// --- writing ----------------------------------------------------------------------------------

void rg_VelmoraShuXingKuang::rg_AddNode(const QString& text, qint32 icon, qint64 data, quint8 expand, qint32 level)
{
    TreeNodeRecord r;
    r.text = text;
    r.icon = icon;
    r.data = data;
    r.expand = expand;
    r.level = sanitizedLevel(level);
    // The record joins the tree by its level alone: after levels 0,1 a new level 1 is the second
    // child of node 0.
    m_nodes.push_back(std::move(r));
    changed();
    rg_NodeAdded.fire(this, rg_NodeAdded.extra(), text, icon, -1, data, expand, 0, -1, -1, level);
}

void rg_VelmoraShuXingKuang::rg_BuildNodeRecord(TreeNodeRecords& block, const QString& text, qint32 icon,
                                                qint32 selectedIcon, qint32 level) const
{
    TreeNodeRecord r;
    r.text = text;
    r.icon = icon;
    r.selectedIcon = selectedIcon;
    r.level = sanitizedLevel(level);
    block.push_back(std::move(r));
}

// Returns the new node's index, or -1 for a parent that does not exist. A negative parent appends
// at the end of the tree instead of failing.
qint32 rg_VelmoraShuXingKuang::rg_InsertChildNode(qint32 parent, const QString& text, qint32 icon, qint32 selectedIcon,
                                                  qint64 data, NodeLocator* parentLocator, qint32 noRedraw)
{
    TreeNodeRecord r;
    r.text = text;
    r.icon = icon;
    r.selectedIcon = selectedIcon;
    r.data = data;
    qint32 at;
    if (parent < 0) {
        at = nodeCount();
    } else {
        if (!rg_LocateNode(parent, parentLocator))
            return -1;
        r.level = m_nodes[size_t(parent)].level + 1;
        // Just past the parent's last descendant, so the node becomes the last child: under node 0
        // of levels 0,1,2,0 it goes to index 3 with level 1.
        at = subtreeEnd(parent) + 1;
    }
    m_nodes.insert(m_nodes.begin() + at, std::move(r));
    changed();
    // The current node keeps naming the same node (the owner does not adjust after an insertion).
    if (rg_CurrentNode >= at && rg_CurrentNode < nodeCount() - 1)
        ++rg_CurrentNode;
    repaintIfAuto(noRedraw);
    return at;
}

// Mode 0 replaces the node with its descendants, other modes the descendants alone. The result is
// the number of records replaced, so 0 covers an unknown node as well as a plain insertion.
qint32 rg_VelmoraShuXingKuang::rg_ReplaceSubtree(qint32 node, qint32 mode, TreeNodeRecords records,
                                                 NodeLocator* locator)
{
    NodeLocator range;
    const qint32 count = rg_GetSubtreeRange(node, locator, &range, mode == 0 ? 1 : 0);
    if (count < 0)
        return 0;
    for (TreeNodeRecord& r : records) {
        r.level = sanitizedLevel(r.level);
        if (m_shortRecords)
            r.textColor = r.backColor = -1;
    }
    const qint32 first = range[0];
    if (count == 0) {
        // Under a node without descendants: an insertion, nothing repainted or fired.
        if (records.empty())
            return 0;
        spliceRecords(first, 0, std::move(records));
        return 0;
    }
    // Taken before the splice, which in mode 0 overwrites or removes the node that holds the byte.
    if (!records.empty() && mode != 2)
        records.front().expand = m_nodes[size_t(node)].expand;
    spliceRecords(first, count, std::move(records));
    if (!validNode(rg_CurrentNode))
        rg_CurrentNode = -1;
    repaintIfAuto();
    // Fired even if the index is unchanged, because it can name a different record now.
    fireCurrentNodeChanged(rg_CurrentNode, CauseProgram, 0);
    return count;
}

// The range from first to first + count must lie inside the list. Both branches move records
// instead of copying texts, and both end in one changed().
void rg_VelmoraShuXingKuang::spliceRecords(qint32 first, qint32 count, TreeNodeRecords records)
{
    const auto from = m_nodes.begin() + first;
    const auto to = from + count;
    const size_t kept = m_nodes.size() - size_t(count);
    // The capacity test ensures that neither insert reallocates. Replacing 1 of 3 nodes by 1000
    // records needs room for 1002.
    if (records.size() > kept && records.capacity() >= records.size() + kept) {
        // A block larger than what stays (a tree built in one splice): the kept nodes go round
        // the block, in the block's own storage, instead of the block being copied into ours.
        records.insert(records.begin(), std::make_move_iterator(m_nodes.begin()), std::make_move_iterator(from));
        records.insert(records.end(), std::make_move_iterator(to), std::make_move_iterator(m_nodes.end()));
        m_nodes.swap(records);
    } else {
        // Records that have a counterpart are moved over it in place, then the rest is inserted or
        // the surplus erased: 5 old and 3 new means 3 overwritten and 2 erased.
        const qint32 common = std::min<qint32>(count, qint32(records.size()));
        std::move(records.begin(), records.begin() + common, from);
        if (qint32(records.size()) > count)
            m_nodes.insert(to, std::make_move_iterator(records.begin() + common),
                           std::make_move_iterator(records.end()));
        else
            m_nodes.erase(from + common, to);
    }
    changed();
}

// State 3 is fixed. Check mode 2 cycles 0, 1, 0; other modes cycle 0, 1, 2, 0. Another value above
// the limit falls back to 0.
quint8 rg_VelmoraShuXingKuang::nextCheckState(quint8 old) const
{
    if (old == 3)
        return 3;
    const int limit = rg_CheckMode == 2 ? 1 : 2;
    return old + 1 <= limit ? quint8(old + 1) : quint8(0);
}

qint32 rg_VelmoraShuXingKuang::rg_SetNodeState(qint32 node, const std::optional<QString>& text, quint8 expand,
                                               quint8 check, NodeLocator* locator, qint32 noRedraw)
{
    if (!rg_LocateNode(node, locator))
        return 0;
    TreeNodeRecord& r = m_nodes[size_t(node)];
    // Of the three parts only the text calls changed(); check and expand bytes have no part in the
    // structure, so the tables stay usable.
    if (text) {
        r.text = *text;
        changed();
    }
    if (check == AdvanceState)
        r.check = nextCheckState(r.check);
    else if (check != KeepState)
        r.check = check;
    if (expand != KeepState) {
        quint8 e = r.expand;
        if (expand == AdvanceState) {
            if (e == 0 || e == 2)
                e = quint8(2 - e);
            else if (e == 1 || e == 3)
                e = quint8(4 - e);
        } else {
            e = expand;
        }
        // The byte is stored through applyExpand, because writing it directly would leave the
        // visible rows out of step.
        applyExpand(node, e);
    }
    repaintIfAuto(noRedraw);
    return 1;
}

// --- structure --------------------------------------------------------------------------------

qint32 rg_VelmoraShuXingKuang::scanLastDescendant(qint32 node) const
{
    // Stops at the first later node that is not deeper; a leaf returns itself. For node 1 in
    // levels 0,1,2,1 the walk stops at 3 and gives 2.
    const qint32 level = m_nodes[size_t(node)].level;
    qint32 i = node + 1;
    const qint32 n = nodeCount();
    while (i < n && m_nodes[size_t(i)].level > level)
        ++i;
    return i - 1;
}

// The parent need not be exactly one level up: in levels 0,2 node 0 is the parent of node 1.
qint32 rg_VelmoraShuXingKuang::scanParent(qint32 node) const
{
    const qint32 level = m_nodes[size_t(node)].level;
    for (qint32 i = node - 1; i >= 0; --i) {
        if (m_nodes[size_t(i)].level < level)
            return i;
    }
    return -1;
}

// Deeper nodes on the way are skipped; a smaller level is the parent, and beyond it a matching
// level would belong to another branch.
qint32 rg_VelmoraShuXingKuang::scanPreviousSibling(qint32 node) const
{
    const qint32 level = m_nodes[size_t(node)].level;
    for (qint32 i = node - 1; i >= 0; --i) {
        const qint32 l = m_nodes[size_t(i)].level;
        if (l == level)
            return i;
        if (l < level)
            return -1;
    }
    return -1;
}

// A smaller level ends the parent's subtree, so an equal level after it is no sibling.
qint32 rg_VelmoraShuXingKuang::scanNextSibling(qint32 node) const
{
    const qint32 level = m_nodes[size_t(node)].level;
    const qint32 n = nodeCount();
    for (qint32 i = node + 1; i < n; ++i) {
        const qint32 l = m_nodes[size_t(i)].level;
        if (l == level)
            return i;
        if (l < level)
            return -1;
    }
    return -1;
}

// The table holds 0 for a leaf, which is turned into the node itself so that both branches agree.
// The node must be valid.
qint32 rg_VelmoraShuXingKuang::subtreeEnd(qint32 node) const
{
    if (tablesCurrent()) {
        const qint32 last = m_lastDescendant[size_t(node)];
        return last > 0 ? last : node;
    }
    return scanLastDescendant(node);
}

// For node 0 of levels 0,1,1 the range is 1 to 2 with count 2, or 0 to 2 with count 3 when the
// node is included. A leaf on its own gives count 0, end -1 and start node + 1, the place where
// rg_ReplaceSubtree inserts. A result of -1 means the node does not exist.
qint32 rg_VelmoraShuXingKuang::rg_GetSubtreeRange(qint32 node, NodeLocator* locator, NodeLocator* result,
                                                  qint32 includeNode) const
{
    if (!rg_LocateNode(node, locator))
        return -1;
    const qint32 last = subtreeEnd(node);
    qint32 count = last - node;
    NodeLocator range{node + 1, count > 0 ? last : -1, m_nodes[size_t(node)].level + 1};
    if (includeNode) {
        ++count;
        range[0] = node;
        if (range[1] == -1)
            range[1] = node;
    }
    if (result)
        *result = range;
    return count;
}

qint32 rg_VelmoraShuXingKuang::rg_HasChildren(qint32 node, NodeLocator* locator) const
{
    if (!rg_LocateNode(node, locator) || !validNode(node + 1))
        return 0;
    return m_nodes[size_t(node + 1)].level == m_nodes[size_t(node)].level + 1 ? 1 : 0;
}

// Without a parent the optional parent outputs are set to -1 as well, so that no stale value stays
// in them.
qint32 rg_VelmoraShuXingKuang::rg_GetParentNode(qint32 node, NodeLocator* locator, NodeLocator* parentLocator,
                                                qint32* parentSeparator) const
{
    const auto none = [&] {
        if (parentLocator)
            *parentLocator = NodeLocator{-1, -1, -1};
        if (parentSeparator)
            *parentSeparator = -1;
        return -1;
    };
    if (!rg_LocateNode(node, locator))
        return none();
    const qint32 parent = tablesCurrent() ? m_parent[size_t(node)] : scanParent(node);
    if (parent < 0)
        return none();
    fillLocator(parent, parentLocator);
    if (parentSeparator)
        *parentSeparator = parent;
    return parent;
}

qint32 rg_VelmoraShuXingKuang::rg_FindParentSeparator(qint32 node, NodeLocator* locator) const
{
    return rg_GetParentNode(node, locator);
}

// A node without a parent answers -1, not itself; node 2 of levels 0,1,2 answers 0.
qint32 rg_VelmoraShuXingKuang::rg_GetTopAncestor(qint32 node, NodeLocator* locator) const
{
    if (!rg_LocateNode(node, locator))
        return -1;
    qint32 top = -1;
    for (qint32 p = rg_GetParentNode(node); p >= 0; p = rg_GetParentNode(p))
        top = p;
    return top;
}

qint32 rg_VelmoraShuXingKuang::rg_GetPreviousSibling(qint32 node, NodeLocator* locator, NodeLocator* siblingLocator,
                                                     qint32* parentSeparator) const
{
    if (!rg_LocateNode(node, locator))
        return -1;
    qint32 sibling;
    if (tablesCurrent()) {
        sibling = m_previousSibling[size_t(node)];
        // -2 says the parent was not looked up; the stale branch walks for it.
        if (parentSeparator)
            *parentSeparator = -2;
    } else {
        sibling = scanPreviousSibling(node);
        if (parentSeparator)
            *parentSeparator = scanParent(node);
    }
    if (sibling >= 0)
        fillLocator(sibling, siblingLocator);
    return sibling;
}

qint32 rg_VelmoraShuXingKuang::rg_GetNextSibling(qint32 node, NodeLocator* locator, NodeLocator* siblingLocator,
                                                 qint32* parentSeparator) const
{
    if (!rg_LocateNode(node, locator))
        return -1;
    qint32 sibling;
    if (tablesCurrent()) {
        sibling = m_nextSibling[size_t(node)];
        // 0 is the table's mark for none, since node 0 cannot follow another node.
        if (sibling <= 0)
            sibling = -1;
        if (parentSeparator)
            *parentSeparator = -2;
    } else {
        sibling = scanNextSibling(node);
        if (parentSeparator)
            *parentSeparator = scanParent(node);
    }
    if (sibling >= 0)
        fillLocator(sibling, siblingLocator);
    return sibling;
}

// With a parent the search covers its subtree, and level -1 means its direct child level. Without
// one a level from 0 up is needed and the whole tree is searched. Lists are cleared first, so a
// result of 0 leaves them empty.
qint32 rg_VelmoraShuXingKuang::rg_CollectChildren(qint32 level, QList<qint32>& indexes, QList<qint32>* offsets,
                                                  qint32 parent) const
{
    indexes.clear();
    if (offsets)
        offsets->clear();
    qint32 first = 0, last = nodeCount() - 1;
    if (parent >= 0) {
        if (!validNode(parent))
            return 0;
        if (level == -1)
            level = m_nodes[size_t(parent)].level + 1;
        first = parent + 1;
        last = subtreeEnd(parent);
    } else if (level < 0) {
        return 0;
    }
    for (qint32 i = first; i <= last; ++i) {
        if (m_nodes[size_t(i)].level == level) {
            indexes.append(i);
            if (offsets)
                offsets->append(i);
        }
    }
    return qint32(indexes.size());
}

// Entry i of each list given describes the same node.
qint32 rg_VelmoraShuXingKuang::rg_CollectCheckedNodes(QList<qint32>& indexes, QStringList* texts,
                                                      QList<qint32>* dataValues, QList<qint32>* offsets) const
{
    indexes.clear();
    if (texts)
        texts->clear();
    if (dataValues)
        dataValues->clear();
    if (offsets)
        offsets->clear();
    for (qint32 i = 0; i < nodeCount(); ++i) {
        const TreeNodeRecord& r = m_nodes[size_t(i)];
        // Only state 1 counts; 2 and 3 are passed over.
        if (r.check != 1)
            continue;
        indexes.append(i);
        if (texts)
            texts->append(r.text);
        if (dataValues)
            dataValues->append(qint32(r.data));
        if (offsets)
            offsets->append(i);
    }
    return qint32(indexes.size());
}

// The root is recognised by level 0 and icon 2 alone; the first match wins.
qint32 rg_VelmoraShuXingKuang::rg_FindFavouritesRoot() const
{
    for (qint32 i = 0; i < nodeCount(); ++i) {
        if (m_nodes[size_t(i)].level == 0 && m_nodes[size_t(i)].icon == 2)
            return i;
    }
    return -1;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
