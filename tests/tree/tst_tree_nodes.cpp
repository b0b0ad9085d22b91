// The tree box's node store, index tables and visible-row list: structural answers from the
// tables and from the walks agree, changes that keep the number of nodes still make the tables
// stale, replacements and insertions touch only what they name, and expand and collapse keep the
// visible rows as a full rebuild would make them.
#include "support/test_support.h"
#include "tree/json_shells.h"
#include "tree/tree_box.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTest>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using Tree = rg_VelmoraShuXingKuang;

namespace {

// Nodes "n0", "n1", ... with the given levels; every node expanded when asked.
void fill(Tree& tree, const QList<qint32>& levels, quint8 expand = 0)
{
    // Each node's data is its own index, so node 5 holds data 5 and the collecting test can
    // compare collected data with collected indexes directly.
    for (qint32 i = 0; i < levels.size(); ++i)
        tree.rg_AddNode(QStringLiteral("n%1").arg(i), -1, i, expand, levels[i]);
}

// Levels of a well-formed tree: the first is 0 and each later one is at most one deeper than the
// level before it.
QList<qint32> randomLevels(QRandomGenerator& random, int count)
{
    QList<qint32> levels;
    qint32 previous = -1;
    for (int i = 0; i < count; ++i) {
        // The bound is exclusive, so after level 2 the choice is 0 to 3. Starting from -1 leaves
        // only 0 for the first node, which therefore has no parent.
        const qint32 level = qint32(random.bounded(previous + 2));
        levels << level;
        previous = level;
    }
    return levels;
}

// The answers of the lookups for every node, as the tree gives them now.
struct Answers {
    QList<qint32> parents, previous, next, subtree;
    bool operator==(const Answers&) const = default;
};

// The same calls serve both ways of answering: while the tables are stale the lookups walk the
// nodes, and once rg_StartIndexBuilders has run they can read the tables. The caller decides which
// way is recorded by when it calls this.
Answers answers(const Tree& tree)
{
    Answers a;
    for (qint32 i = 0; i < tree.nodeCount(); ++i) {
        a.parents << tree.rg_GetParentNode(i);
        a.previous << tree.rg_GetPreviousSibling(i);
        a.next << tree.rg_GetNextSibling(i);
        a.subtree << tree.rg_GetSubtreeRange(i, nullptr, nullptr, 0);
    }
    return a;
}

// Linux keeps one directory per thread of the process under this path, so the number of entries is
// the number of threads alive now.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

// Every case builds its own tree and shares no state with the others, so cases can be run singly
// or in another order. A slot ending in _data supplies the rows for the slot of the same name.
class TreeNodesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tablesHoldTheirContents_data();
    void tablesHoldTheirContents();
    void tablesAndWalksAgree();
    void emptyTreeAnswersDefaults();
    void changeOfEqualLengthMakesTablesStale();
    void replaceSubtreeTouchesOnlyItsRange();
    void insertChildNode();
    void stateBytes_data();
    void stateBytes();
    void collecting();
    void visibleRowsFollowExpansion();
    void bigTreeGoesWithoutThreads();
    void jsonShells();
};

// Expected tables, one entry per node. No descendant and no next sibling are written as 0, which
// is unambiguous because node 0 can be neither. No parent and no previous sibling are -1, since
// node 0 can be both.
void TreeNodesTest::tablesHoldTheirContents_data()
{
    QTest::addColumn<QList<qint32>>("levels");
    QTest::addColumn<QList<qint32>>("last");
    QTest::addColumn<QList<qint32>>("parent");
    QTest::addColumn<QList<qint32>>("previous");
    QTest::addColumn<QList<qint32>>("next");
    // Levels 0 1 0 1 make node 0 with child 1 and node 2 with child 3. Thus the last descendants
    // are 1 and 3, node 2 has previous sibling 0, and node 0 has next sibling 2.
    QTest::newRow("two families") << QList<qint32>{0, 1, 0, 1} << QList<qint32>{1, 0, 3, 0}
                                  << QList<qint32>{-1, 0, -1, 2} << QList<qint32>{-1, -1, 0, -1}
                                  << QList<qint32>{2, 0, 0, 0};
    QTest::newRow("one node") << QList<qint32>{0} << QList<qint32>{0} << QList<qint32>{-1} << QList<qint32>{-1}
                              << QList<qint32>{0};
    // Node 1 owns nodes 2 and 3, so its last descendant is 3 and its next sibling is 4. Node 5
    // returns to level 0, which ends node 0's range at 4.
    QTest::newRow("deep then back") << QList<qint32>{0, 1, 2, 2, 1, 0} << QList<qint32>{4, 3, 0, 0, 0, 0}
                                    << QList<qint32>{-1, 0, 1, 1, 0, -1} << QList<qint32>{-1, -1, -1, 2, 1, 0}
                                    << QList<qint32>{5, 4, 3, 0, 0, 0};
}

void TreeNodesTest::tablesHoldTheirContents()
{
    QFETCH(QList<qint32>, levels);
    QFETCH(QList<qint32>, last);
    QFETCH(QList<qint32>, parent);
    QFETCH(QList<qint32>, previous);
    QFETCH(QList<qint32>, next);
    Tree tree;
    fill(tree, levels);
    // Adding nodes never builds the tables by itself here; they must be current as soon as
    // rg_StartIndexBuilders returns, because they are read straight afterwards.
    QVERIFY(!tree.tablesCurrent());
    tree.rg_StartIndexBuilders();
    QVERIFY(tree.tablesCurrent());
    QCOMPARE(tree.rg_IsParentIndexCurrent(), 1);
    const auto list = [](const std::vector<qint32>& v) { return QList<qint32>(v.begin(), v.end()); };
    QCOMPARE(list(tree.lastDescendantTable()), last);
    QCOMPARE(list(tree.parentTable()), parent);
    QCOMPARE(list(tree.previousSiblingTable()), previous);
    QCOMPARE(list(tree.nextSiblingTable()), next);
}

// Random trees, levels rising by at most one and also jumping (a record that breaks the rule must
// not make the two ways answer differently).
void TreeNodesTest::tablesAndWalksAgree()
{
    // A fixed seed gives the same forty trees on every run, so a failing round can be repeated.
    QRandomGenerator random(17);
    for (int round = 0; round < 40; ++round) {
        Tree tree;
        QList<qint32> levels = randomLevels(random, 1 + int(random.bounded(60)));
        // Every fourth round gets the jump. With at least four nodes the middle index is 2 or
        // more, so the first node stays at level 0.
        if (round % 4 == 3 && levels.size() > 3)
            levels[levels.size() / 2] += 3;  // a jump of several levels
        fill(tree, levels);
        // This must come before the tables are built. Taken afterwards, both sets of answers could
        // come from the tables and the comparison would prove nothing about the walks.
        const Answers walked = answers(tree);
        tree.rg_StartIndexBuilders();
        QVERIFY(tree.tablesCurrent());
        const Answers indexed = answers(tree);
        QCOMPARE(indexed.parents, walked.parents);
        QCOMPARE(indexed.previous, walked.previous);
        QCOMPARE(indexed.next, walked.next);
        QCOMPARE(indexed.subtree, walked.subtree);
        // A parent stands before its child and has a strictly lower level, even where levels jump.
        // A top-level node answers -1, which has no level to compare.
        for (qint32 i = 0; i < tree.nodeCount(); ++i) {
            const qint32 p = indexed.parents[i];
            QVERIFY(p < i);
            if (p >= 0)
                QVERIFY(tree.rg_GetNodeLevel(p) < tree.rg_GetNodeLevel(i));
        }
    }
}

void TreeNodesTest::emptyTreeAnswersDefaults()
{
    // With no nodes, each lookup gives its own default instead of failing. The expand default is
    // 255, which cannot be mistaken for the states 0 to 3.
    Tree tree;
    NodeLocator locator;
    QCOMPARE(tree.rg_LocateNode(0, &locator), 0);
    QVERIFY(locator.isEmpty());
    QCOMPARE(tree.rg_GetNodeText(0), QString());
    QCOMPARE(tree.rg_GetNodeIcon(0), -1);
    QCOMPARE(tree.rg_GetNodeData(0), 0);
    QCOMPARE(tree.rg_GetNodeExpandState(0), quint8(255));
    QCOMPARE(tree.rg_GetNodeExtra(0), -1);
    QCOMPARE(tree.rg_GetNodeLevel(-1), -1);
    QCOMPARE(tree.rg_GetSubtreeRange(0, nullptr, nullptr, 1), -1);
    QCOMPARE(tree.rg_ReplaceSubtree(0, 0, {}), 0);
    // Building over no nodes does not count as current tables, so the insertion that follows
    // starts from the stale state.
    tree.rg_StartIndexBuilders();
    QVERIFY(!tree.tablesCurrent());
    // Parent -1 means top level, so this works on an empty tree and returns the new index 0.
    // Parent 5 does not exist below, and that insertion is refused with -1.
    QCOMPARE(tree.rg_InsertChildNode(-1, QStringLiteral("a"), 0, -1, 0), 0);
    QCOMPARE(tree.nodeCount(), 1);
    QCOMPARE(tree.rg_GetNodeLevel(0), 0);
    QCOMPARE(tree.rg_InsertChildNode(5, QStringLiteral("b"), 0, -1, 0), -1);
}

// "ab", "c" refreshed as "a", "bc": the same number of UTF-16 units, other nodes.
void TreeNodesTest::changeOfEqualLengthMakesTablesStale()
{
    Tree tree;
    tree.rg_AddNode(QStringLiteral("root"), -1, 0, 2, 0);
    tree.rg_AddNode(QStringLiteral("ab"), -1, 0, 2, 1);
    tree.rg_AddNode(QStringLiteral("x"), -1, 0, 0, 2);
    tree.rg_AddNode(QStringLiteral("c"), -1, 0, 0, 1);
    // The tables are built before the change on purpose: they now say that node 1 is followed by
    // sibling 3, an answer that becomes wrong after the replacement.
    tree.rg_StartIndexBuilders();
    QCOMPARE(tree.rg_GetNextSibling(1), 3);
    const qint64 before = tree.version();

    TreeNodeRecords block;
    tree.rg_BuildNodeRecord(block, QStringLiteral("a"), -1, -1, 1);
    tree.rg_BuildNodeRecord(block, QStringLiteral("bc"), -1, -1, 1);
    tree.rg_BuildNodeRecord(block, QStringLiteral("y"), -1, -1, 2);
    // Mode 1 replaces the descendants and keeps the node itself; the result is the number of nodes
    // taken out. Three go and three come in, so neither the node count nor the total text length
    // reveals the change.
    QCOMPARE(tree.rg_ReplaceSubtree(0, 1, block), 3);
    QVERIFY(tree.version() != before);
    QVERIFY(!tree.tablesCurrent());
    // These answers come while the tables are stale, so they must be walked. Node 1 is now
    // followed by node 2, where the old table would still say 3. The same questions are repeated
    // after the rebuild.
    QCOMPARE(tree.rg_GetNodeText(2), QStringLiteral("bc"));
    QCOMPARE(tree.rg_GetParentNode(2), 0);
    QCOMPARE(tree.rg_GetNextSibling(1), 2);
    QCOMPARE(tree.rg_GetPreviousSibling(2), 1);
    QCOMPARE(tree.rg_HasChildren(2), 1);
    tree.rg_StartIndexBuilders();
    QCOMPARE(tree.rg_GetNextSibling(1), 2);
    QCOMPARE(tree.rg_GetParentNode(3), 2);

    // A text change of the same length is a change too.
    const qint64 v = tree.version();
    tree.rg_SetNodeState(1, QStringLiteral("z"), Tree::KeepState, Tree::KeepState);
    QVERIFY(tree.version() != v);
}

void TreeNodesTest::replaceSubtreeTouchesOnlyItsRange()
{
    Tree tree;
    fill(tree, {0, 1, 2, 1, 0, 1, 0});
    tree.rg_StartIndexBuilders();
    // Copies of whole records, taken before the nodes move, so that every field of the survivors
    // can be compared at their new indexes.
    const TreeNodeRecord kept4 = tree.nodeAt(4), kept5 = tree.nodeAt(5), kept6 = tree.nodeAt(6);
    // Mode 0 takes the node along with its descendants: nodes 0 to 3 go, four in all, and nodes 4,
    // 5 and 6 become 0, 1 and 2.
    QCOMPARE(tree.rg_ReplaceSubtree(0, 0, {}), 4);
    QCOMPARE(tree.nodeCount(), 3);
    QCOMPARE(tree.nodeAt(0), kept4);
    QCOMPARE(tree.nodeAt(1), kept5);
    QCOMPARE(tree.nodeAt(2), kept6);

    // The last node's descendants: none yet, so the records go in after it, nothing patched.
    const TreeNodeRecord first = tree.nodeAt(0), second = tree.nodeAt(1);
    TreeNodeRecords block;
    tree.rg_BuildNodeRecord(block, QStringLiteral("c1"), 4, 5, 1);
    // An expand byte unlike the node's own shows whether the first record was patched; it must
    // still be 3 afterwards.
    block.front().expand = 3;
    QCOMPARE(tree.rg_ReplaceSubtree(2, 1, block), 0);
    QCOMPARE(tree.nodeCount(), 4);
    QCOMPARE(tree.nodeAt(3).text, QStringLiteral("c1"));
    QCOMPARE(tree.nodeAt(3).expand, quint8(3));
    QCOMPARE(tree.nodeAt(0), first);
    QCOMPARE(tree.nodeAt(1), second);

    // Replacing existing descendants: modes 0 and 1 give the first record the node's expand byte,
    // mode 2 leaves the block as it is.
    tree.rg_SetNodeState(2, std::nullopt, 1, Tree::KeepState);
    TreeNodeRecords again;
    tree.rg_BuildNodeRecord(again, QStringLiteral("d1"), 0, -1, 1);
    tree.rg_BuildNodeRecord(again, QStringLiteral("d2"), 0, -1, 1);
    QCOMPARE(tree.rg_ReplaceSubtree(2, 1, again), 1);
    QCOMPARE(tree.nodeAt(3).expand, quint8(1));
    QCOMPARE(tree.nodeAt(4).text, QStringLiteral("d2"));
    // The block was passed as a copy and can be used again. The node's expand byte is still 1, so
    // a 0 read back proves that mode 2 did not overwrite it.
    again.front().expand = 0;
    QCOMPARE(tree.rg_ReplaceSubtree(2, 2, again), 2);
    QCOMPARE(tree.nodeAt(3).expand, quint8(0));
    QCOMPARE(tree.nodeCount(), 5);
    QCOMPARE(tree.nodeAt(0), first);

    // The current node is clamped when it no longer exists, and reported.
    QList<qint32> reported;
    tree.rg_CurrentNodeChanged.bind([&](Tree*, qint64, qint32 node, qint32, qint32) { reported << node; });
    // Node 4 is the last of five. Removing the two descendants of node 2 leaves indexes 0 to 2, so
    // the current node falls back to -1 and is reported once.
    tree.rg_CurrentNode = 4;
    QCOMPARE(tree.rg_ReplaceSubtree(2, 1, {}), 2);
    QCOMPARE(tree.rg_CurrentNode, -1);
    QCOMPARE(reported, QList<qint32>{-1});

    // A block larger than the nodes that stay, with room to spare: the nodes before and after the
    // range keep their places around it.
    Tree small;
    fill(small, {0, 1, 0});
    TreeNodeRecords large;
    // Five records replace n1 while n0 and n2 stay, seven nodes in all. Room for sixteen means the
    // moved block could hold the whole result without growing.
    large.reserve(16);
    for (int i = 0; i < 5; ++i)
        small.rg_BuildNodeRecord(large, QStringLiteral("c%1").arg(i), 0, -1, 1);
    QCOMPARE(small.rg_ReplaceSubtree(0, 1, std::move(large)), 1);
    QStringList texts;
    for (qint32 i = 0; i < small.nodeCount(); ++i)
        texts << small.rg_GetNodeText(i);
    QCOMPARE(texts.join(QLatin1Char(' ')), QStringLiteral("n0 c0 c1 c2 c3 c4 n2"));
    QCOMPARE(small.rg_GetNextSibling(0), 6);
}

void TreeNodesTest::insertChildNode()
{
    Tree tree;
    fill(tree, {0, 1, 2, 0});
    // A new child goes after all existing descendants of its parent: node 0 owns 1 and 2, so the
    // child lands at 3 and n3 moves to 4.
    QCOMPARE(tree.rg_InsertChildNode(0, QStringLiteral("new"), 1, 2, 77), 3);
    QCOMPARE(tree.rg_GetNodeExpandState(0), quint8(0));
    QCOMPARE(tree.rg_GetNodeLevel(3), 1);
    QCOMPARE(tree.rg_GetNodeData(3), 77);
    QCOMPARE(tree.rg_GetNodeText(4), QStringLiteral("n3"));
    QCOMPARE(tree.rg_InsertChildNode(-1, QStringLiteral("top"), 1, 2, 0), 5);
    // The current node keeps naming its node when a child goes in before it.
    tree.rg_CurrentNode = 4;
    // Node 1 owns node 2, so the child goes in at 3. That pushes n3 from 4 to 5, and the current
    // node has to move with it.
    QCOMPARE(tree.rg_InsertChildNode(1, QStringLiteral("inner"), 1, 2, 0), 3);
    QCOMPARE(tree.rg_GetNodeText(tree.rg_GetCurrentNode()), QStringLiteral("n3"));
    // Two equal texts are two nodes.
    tree.rg_AddNode(QStringLiteral("same"), 0, 0, 0, 0);
    tree.rg_AddNode(QStringLiteral("same"), 0, 0, 0, 0);
    QCOMPARE(tree.nodeCount(), 9);
    QCOMPARE(tree.rg_GetPreviousSibling(8), 7);
}

// Advancing expand swaps 0 with 2 and 1 with 3, so bold is kept while the node opens or closes;
// other bytes stay. Check swaps 0 and 1 with two states, and goes from 1 to 2 and from 2 back to 0
// with three. Check 3 never moves.
void TreeNodesTest::stateBytes_data()
{
    QTest::addColumn<int>("checkMode");
    QTest::addColumn<int>("expand");
    QTest::addColumn<int>("expandAfter");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("checkAfter");
    QTest::newRow("collapsed, two states") << 2 << 0 << 2 << 0 << 1;
    QTest::newRow("bold collapsed") << 2 << 1 << 3 << 1 << 0;
    QTest::newRow("expanded, third state in two-state mode") << 2 << 2 << 0 << 2 << 0;
    QTest::newRow("bold expanded, fixed") << 2 << 3 << 1 << 3 << 3;
    QTest::newRow("odd byte stays") << 3 << 5 << 5 << 1 << 2;
    QTest::newRow("three states wrap") << 3 << 0 << 2 << 2 << 0;
    QTest::newRow("three states fixed") << 3 << 0 << 2 << 3 << 3;
}

void TreeNodesTest::stateBytes()
{
    QFETCH(int, checkMode);
    QFETCH(int, expand);
    QFETCH(int, expandAfter);
    QFETCH(int, check);
    QFETCH(int, checkAfter);
    Tree tree;
    tree.rg_CheckMode = checkMode;
    fill(tree, {0, 1});
    const qint64 version = tree.version();
    // The first call stores the exact bytes and the second advances them, so each row tests a
    // single step from a known start.
    QCOMPARE(tree.rg_SetNodeState(0, std::nullopt, quint8(expand), quint8(check)), 1);
    QCOMPARE(tree.rg_SetNodeState(0, std::nullopt, Tree::AdvanceState, Tree::AdvanceState), 1);
    QCOMPARE(int(tree.nodeAt(0).expand), expandAfter);
    QCOMPARE(int(tree.nodeAt(0).check), checkAfter);
    QCOMPARE(tree.version(), version);  // states are no change of the nodes
    // The tree has nodes 0 and 1 only; a missing node is answered with 0 and nothing is set.
    QCOMPARE(tree.rg_SetNodeState(2, std::nullopt, 0, 0), 0);
}

void TreeNodesTest::collecting()
{
    Tree tree;
    fill(tree, {0, 1, 2, 1, 0, 1});
    // Four nodes get states 1, 2, 3 and 1. Only state 1 counts as checked, so nodes 1 and 5 are
    // collected.
    tree.rg_SetCheckState(1, 1, 0);
    tree.rg_SetCheckState(2, 2, 0);
    tree.rg_SetCheckState(3, 3, 0);
    tree.rg_SetCheckState(5, 1, 0);
    QList<qint32> indexes, offsets, data;
    QStringList texts;
    QCOMPARE(tree.rg_CollectCheckedNodes(indexes, &texts, &data, &offsets), 2);
    QCOMPARE(indexes, (QList<qint32>{1, 5}));
    QCOMPARE(texts, (QStringList{QStringLiteral("n1"), QStringLiteral("n5")}));
    QCOMPARE(data, (QList<qint32>{1, 5}));
    // A node's offset is its index, which is why the offsets equal the indexes here and can be
    // handed to rg_GetTextAtOffset below.
    QCOMPARE(offsets, indexes);
    QCOMPARE(tree.rg_CollectCheckedNodes(indexes, nullptr, nullptr, nullptr), 2);

    // Only direct children are listed: node 2 lies under node 1 and is left out. The lists still
    // hold earlier results, so the exact comparison also shows that they are replaced and not
    // appended to.
    QCOMPARE(tree.rg_CollectChildren(-1, indexes, &offsets, 0), 2);
    QCOMPARE(indexes, (QList<qint32>{1, 3}));
    QCOMPARE(tree.rg_GetTextAtOffset(offsets[1]), QStringLiteral("n3"));
    // With no parent node, level 0 gives the top-level nodes 0 and 4, while -1 gives none.
    QCOMPARE(tree.rg_CollectChildren(0, indexes, nullptr, -1), 2);
    QCOMPARE(indexes, (QList<qint32>{0, 4}));
    QCOMPARE(tree.rg_CollectChildren(-1, indexes, nullptr, -1), 0);

    NodeLocator range;
    // Mode 1 counts the node itself, so node 0 with three descendants gives 4 and a range from 0
    // to 3. Mode 0 counts descendants only; for the leaf 2 that is 0, with -1 as the end of the
    // range.
    QCOMPARE(tree.rg_GetSubtreeRange(0, nullptr, &range, 1), 4);
    QCOMPARE(range, (NodeLocator{0, 3, 1}));
    QCOMPARE(tree.rg_CountRecordsInRange(range), 4);
    QCOMPARE(tree.rg_GetSubtreeRange(2, nullptr, &range, 0), 0);
    QCOMPARE(range[1], -1);
    QCOMPARE(tree.rg_CountRecordsInRange(range), 0);
    QCOMPARE(tree.rg_FindNodeByOffset(3, 0, 0), 3);
    // The search starts at node 4, already past offset 3. Not found is reported as the node count,
    // one past the last index, and not as -1.
    QCOMPARE(tree.rg_FindNodeByOffset(3, 4, 0), tree.nodeCount());
    QCOMPARE(tree.rg_FindNodeByOffset(3, 2, 1), tree.nodeCount());
    QCOMPARE(tree.rg_FindNodeByOffset(99, -1, 0), tree.nodeCount());
    QCOMPARE(tree.rg_GetTopAncestor(2), 0);
    // A top-level node has no ancestor and answers -1, not its own index.
    QCOMPARE(tree.rg_GetTopAncestor(4), -1);

    QCOMPARE(tree.rg_FindFavouritesRoot(), -1);
    // The two nodes differ only in level. The one at level 1 is passed over and the one at level
    // 0, index 7, is found.
    tree.rg_AddNode(QStringLiteral("fav"), 2, 0, 0, 1);
    tree.rg_AddNode(QStringLiteral("fav"), 2, 0, 0, 0);
    QCOMPARE(tree.rg_FindFavouritesRoot(), 7);

    Tree shortTree;
    shortTree.setShortRecords(true);
    TreeNodeRecords block;
    shortTree.rg_BuildNodeRecord(block, QStringLiteral("a"), 0, -1, 0);
    block.front().textColor = 0x123456;
    shortTree.rg_AddNode(QStringLiteral("root"), 0, 0, 0, 0);
    shortTree.rg_ReplaceSubtree(0, 1, block);
    QCOMPARE(shortTree.rg_GetNodeExtra(1), -1);
}

// Random expands and collapses: the list kept up step by step equals a full rebuild, and the
// tables stay current throughout.
void TreeNodesTest::visibleRowsFollowExpansion()
{
    QRandomGenerator random(5);
    Tree tree;
    fill(tree, randomLevels(random, 300));
    tree.rg_StartIndexBuilders();
    // A first argument of -1 builds the list for the whole tree; a node index, as at the end of
    // this test, asks for that node's block alone.
    tree.rg_BuildVisibleRows(-1, nullptr, nullptr);
    QVERIFY(tree.visibleRowsCurrent());
    // Everything collapsed: the top-level nodes alone.
    QList<qint32> topLevel;
    tree.rg_CollectChildren(0, topLevel, nullptr, -1);
    QCOMPARE(QList<qint32>(tree.visibleRows().begin(), tree.visibleRows().end()), topLevel);
    int toggledVisible = 0;
    for (int step = 0; step < 400; ++step) {
        const qint32 node = qint32(random.bounded(tree.nodeCount()));
        // Visibility has to be read before the toggle, because toggling a hidden node makes the
        // list stale.
        const bool wasVisible = tree.rg_FindVisibleEntry(node) >= 0;
        tree.rg_SetExpanded(node, 0, 1);
        if (!wasVisible) {
            // A hidden node's toggle leaves the list to the next rebuild.
            QVERIFY(!tree.visibleRowsCurrent());
            // Rebuilding here lets the next step start from a current list again.
            tree.rg_BuildVisibleRows(-1, nullptr, nullptr);
            continue;
        }
        ++toggledVisible;
        QVERIFY(tree.visibleRowsCurrent());
        // A copy is needed because the full rebuild on the next line overwrites the tree's own
        // list.
        const std::vector<qint32> kept = tree.visibleRows();
        tree.rg_BuildVisibleRows(-1, nullptr, nullptr);
        QVERIFY2(kept == tree.visibleRows(), qPrintable(QStringLiteral("step %1").arg(step)));
        QVERIFY(tree.tablesCurrent());
    }
    // Guards the test itself: if nearly all random picks were hidden nodes, the step-by-step
    // update would hardly have been exercised.
    QVERIFY(toggledVisible > 50);
    // Rows of visible nodes are 1-based entries; a hidden node counts as row 1.
    const qint32 last = tree.visibleRows().back();
    QCOMPARE(tree.rg_GetVisibleRow(last), tree.visibleRowCount());
    std::vector<qint32> block;
    // The last node cannot have descendants, so its block holds no rows.
    QCOMPARE(tree.rg_BuildVisibleRows(tree.nodeCount() - 1, nullptr, &block), 0);
    QVERIFY(block.empty());
}

// Tables of a large tree, then the tree box goes at once: nothing is left running.
void TreeNodesTest::bigTreeGoesWithoutThreads()
{
    // Counted before the tree exists, so that any thread it starts and leaves behind shows up as a
    // difference at the end. The inner block makes sure the host is gone too by then.
    const int threadsBefore = threadCount();
    {
        QWidget host;
        host.resize(300, 300);
        auto* tree = new Tree;
        QVERIFY(tree->create(&host, 0, 0, 300, 300));
        TreeNodeRecords block;
        block.reserve(200000);
        for (int i = 0; i < 200000; ++i)
            tree->rg_BuildNodeRecord(block, QStringLiteral("node %1").arg(i), 0, -1, i % 3 == 0 ? 0 : 1);
        // Replacement needs a node to act on, since an empty tree just answers 0. Mode 0 removes
        // this one again, which leaves exactly the 200000 nodes of the block.
        tree->rg_AddNode(QStringLiteral("first"), 0, 0, 2, 0);
        tree->rg_ReplaceSubtree(0, 0, std::move(block));
        host.show();
        // This test never calls rg_StartIndexBuilders, so the tables must have become current
        // through the replacement or the showing of the host.
        QVERIFY(tree->tablesCurrent());
        QCOMPARE(tree->parentTable().size(), size_t(200000));
        delete tree;
    }
    QCOMPARE(threadCount(), threadsBefore);
}

void TreeNodesTest::jsonShells()
{
    using namespace rg_VelmoraJSON_package;
    rg_VelmoraJSONLei document;
    QCOMPARE(document.rg_Member7, 10240);
    QCOMPARE(document.rg_Member2.rg_Member1, 0);
    QVERIFY(!document.rg_Member3.rg_File);
    QVERIFY(document == document);
    rg_VelmoraJSONLei copy = document;
    QCOMPARE(copy.rg_Member7, 10240);
    // Equality goes by identity: a document equals itself, but not a copy holding the same values.
    // The node shells below follow the same rule, although the copy carries the child list along.
    QVERIFY(!(copy == document));  // distinct documents are never equal
    rg_VelmoraJSONJieDian node;
    node.rg_Member4.append(std::make_shared<rg_VelmoraJSONJieDian>());
    rg_VelmoraJSONJieDian nodeCopy = node;
    QCOMPARE(nodeCopy.rg_Member4.size(), 1);
    QVERIFY(!(nodeCopy == node));
    Tree tree;
    QCOMPARE(tree.rg_JsonDocument.rg_Member7, 10240);
}

// The macro supplies main and the application object that the widgets need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TreeNodesTest)
#include "tst_tree_nodes.moc"
