#pragma once
// One node of the tree box as a structured record. The tree keeps its nodes in one vector in
// display order (pre-order): a node's descendants follow it directly, and the first later node
// whose level is not greater than its own ends its subtree. The vector index is the node index.
#include <QList>
#include <QString>

#include <vector>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

struct TreeNodeRecord {
    QString text;
    qint64 data = 0;           // the owner's value, not interpreted by the tree box
    qint32 level = 0;          // 0 = top level; a child is one level deeper than its parent
    qint32 icon = -1;          // index into the icon list, -1 = no icon
    qint32 selectedIcon = -1;  // drawn while the node is current; -1 = draw the icon
    qint32 textColor = -1;     // 0x00BBGGRR; -1 = the tree's text colour
    qint32 backColor = -1;     // text background; -1 = the tree's text background
    quint8 expand = 0;         // value 2 = expanded, value 1 = bold text; 0..3
    quint8 check = 0;          // 0 unchecked, 1 checked, 2 third state, 3 fixed

    bool operator==(const TreeNodeRecord&) const = default;
};

using TreeNodeRecords = std::vector<TreeNodeRecord>;

// A record locator: [first node, last node, level] of one node (or of a range of nodes, as the
// subtree query fills it). Positions are node indexes; -1 entries mean none.
using NodeLocator = QList<qint32>;

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
