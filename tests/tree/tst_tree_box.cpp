// The tree box as the user meets it: painting (box sizes, texts, check boxes, scrolling, the
// restart of a running paint), keys, clicks on boxes and texts, the inline rename, bringing a
// node into view, dropped files and the deferred paint of a resize; and grabs of painted trees.
#include "controls/control_probe.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "tree/tree_box.h"

#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;
using Tree = rg_VelmoraShuXingKuang;

namespace {

// Colours in these tests are written blue, green, red from the high byte down: 0xC06000 is blue
// 0xC0, green 0x60 and no red. It marks the current node's row in the grabs.
constexpr qint32 Selection = 0xC06000;

// A shown tree box in a host window.
struct Shown {
    // The host is declared first and therefore destroyed last. The other way round, the host would
    // delete its child, although the tree is a member and is destroyed with this struct.
    QWidget host;
    Tree tree;
    explicit Shown(int w = 300, int h = 200, std::function<void(Tree&)> setup = nullptr)
    {
        host.resize(w + 20, h + 20);
        // Options are set before create, so the box is built with them from the start.
        if (setup)
            setup(tree);
        tree.create(&host, 0, 0, w, h, 0);
    }
    void show()
    {
        host.show();
        // A failure here leaves only show(). It is recorded, but the calling test goes on.
        QVERIFY(tree.rg_Shown);
    }
    // The levels list the nodes from top to bottom: {0, 1, 1, 0} is node 0 with the children 1 and
    // 2, followed by a second root, node 3. Painting afterwards fills the row positions that the
    // helpers below read.
    void fill(const QList<qint32>& levels, quint8 expand = 0)
    {
        for (qint32 i = 0; i < levels.size(); ++i)
            tree.rg_AddNode(QStringLiteral("node %1").arg(i), -1, i, expand, levels[i]);
        tree.rg_Paint(-1);
    }
    // The middle of a drawn row's text / of its expand box / of its check box.
    QPoint textOf(int row) const { return {(tree.rg_HitLeft[row] + tree.rg_HitRight[row]) / 2, rowMiddle(row)}; }
    // The position lists are indexed by drawn row, not by node. The two agree only while the tree
    // is unscrolled and no node above is hidden.
    QPoint boxOf(int row) const { return {tree.rg_ExpandBoxLeft[row] + tree.rg_BoxSize / 2, rowMiddle(row)}; }
    QPoint checkOf(int row) const { return {tree.rg_CheckBoxLeft[row] + tree.rg_BoxSize / 2, rowMiddle(row)}; }
    int rowMiddle(int row) const
    {
        // With a row height of 20, a spacing of 2 and a margin of 4, row 2 has its middle at 2 *
        // 22 + 4 + 10 = 58.
        return row * (tree.rg_RowHeight + tree.rg_RowSpacing) + tree.rg_Margin + tree.rg_RowHeight / 2;
    }
    void click(QPoint p)
    {
        // Button 1 is the left one and 2 the right one. The release gets y alone, enough to tell
        // whether the mouse is still on the pressed row.
        tree.rg_OnMousePress(1, p.x(), p.y());
        tree.rg_OnMouseRelease(p.y());
    }
};

QImage icon(qint32 color, int size = 16)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before the rounded rectangle is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(plat::ui::toQColor(color));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 2, size - 2, size - 4), 2, 2);
    return image;
}

QString saveGrab(QWidget& w, const QString& name)
{
    // Each run overwrites the picture of the same name. The path is returned so that a caller can
    // check for the file.
    const QString path = screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    w.grab().save(path);
    return path;
}

}  // namespace

// Drives the tree box by calling its input methods directly with points taken from the last paint,
// then reads its public state, the reported events and the painted pixels. A test therefore shows
// and fills a box before it clicks, and most work through Shown for that. Timers are fired by hand
// and the held mouse button is simulated, so nothing depends on real time or on a real mouse.
// Handlers bound to the box's events record what it reports, and some return 1 to refuse an
// action.
class TreeBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. The fixed scale keeps
    // pixel sizes independent of the screen.
    void init() { plat::ui::setScaleFactorForTesting(1.0); }
    void cleanup()
    {
        // Runs after a failed test as well, so a scale of 1.5 or a held button cannot reach the
        // next one.
        plat::ui::setScaleFactorForTesting(0);
        plat::ui::clearHeldKeysForTesting();
    }
    void expandBoxFollowsScale_data();
    void expandBoxFollowsScale();
    void drawnTexts();
    void emptyTreeAndScrolling();
    void replacedChildrenAreDrawn();
    void upDownWrap_data();
    void upDownWrap();
    void leftRightExpandWithoutMoving();
    void checkClicks();
    void expandBoxClickAndCancel();
    void doubleClickTogglesChildlessNode();
    void pressOutsideAndCurrentEvents();
    void renameByClick();
    void renameCommit();
    void paintRequestedWhilePaintingRestarts();
    void ensureVisibleExpandsOutermostFirst();
    void droppedFilesReportOnce();
    void resizeWaitsForButton();
    void hoverTooltipAndHidden();
    void grabs();
};

void TreeBoxTest::expandBoxFollowsScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("box");
    QTest::newRow("100%") << 1.0 << 15;
    QTest::newRow("125%") << 1.25 << 19;
    QTest::newRow("150%") << 1.5 << 23;
    // 15 * 1.25 = 18.75 gives 19 and 15 * 1.5 = 22.5 gives 23, but 15 * 2 = 30 gives 31. The sizes
    // in this table are all odd, which leaves a middle pixel for the sign in the box.
    QTest::newRow("200%") << 2.0 << 31;
}

void TreeBoxTest::expandBoxFollowsScale()
{
    QFETCH(double, scale);
    QFETCH(int, box);
    // The scale has to be set before the box is made, which then takes its sizes from it.
    plat::ui::setScaleFactorForTesting(scale);
    Shown s;
    s.show();
    // Node 0 needs a child, since a node without one has no expand box.
    s.fill({0, 1});
    QCOMPARE(s.tree.rg_BoxSize, box);
    // The row is at least as high as the box; the box is drawn in its light outline.
    QVERIFY(s.tree.rg_RowHeight >= box);
    const int x = s.tree.rg_ExpandBoxLeft[0];
    // The box is centred in its row, with an odd remainder rounded up: a row of 20 and a box of 15
    // give (20 - 15 + 1) / 2 = 3 pixels above it.
    const int t = s.tree.rg_Margin + (s.tree.rg_RowHeight - box + 1) / 2;
    QCOMPARE(s.tree.drawing().pixel(x + 2, t + box / 2), 0xFF8080);
}

void TreeBoxTest::drawnTexts()
{
    Shown s(300, 200, [](Tree& t) {
        // With this option the box asks for each row's text while painting. The handler bound
        // below gets the text about to be drawn and notes it by node. Level 0 is the one that
        // shows counts.
        t.rg_AskNodeText = 1;
        t.rg_CountLevel = 0;
    });
    QHash<qint32, QString> drawn;
    s.tree.rg_QueryNodeText.bind([&](Tree*, qint64, qint32 node, QString& text) { drawn[node] = text; });
    s.show();
    s.tree.rg_AddNode(QString(1200, QLatin1Char('x')), -1, 0, 0, 1);  // a level-1 node first: no count
    s.tree.rg_AddNode(QStringLiteral("a\r\nb"), -1, 0, 0, 1);
    s.tree.rg_AddNode(QStringLiteral("name"), -1, 0, 0, 0);
    s.tree.rg_AddNode(QStringLiteral("c"), -1, 0, 2, 1);
    s.tree.rg_AddNode(QStringLiteral("d"), -1, 0, 0, 2);
    s.tree.rg_AddNode(QStringLiteral("e"), -1, 0, 0, 1);
    s.tree.rg_AddNode(QStringLiteral("leaf"), -1, 0, 0, 0);
    s.tree.rg_Paint(0);
    // 1200 characters are cut to 1000 and marked with "..".
    QCOMPARE(drawn[0], QString(1000, QLatin1Char('x')) + QStringLiteral(".."));
    // Line breaks are taken out, so a text stays on one row.
    QCOMPARE(drawn[1], QStringLiteral("ab"));
    // The count covers all descendants, not just children: c, its child d, and e make 3.
    QCOMPARE(drawn[2], QStringLiteral("name (3)"));
    QCOMPARE(drawn[6], QStringLiteral("leaf"));  // no descendants, no count
    // The tip of a row that is too wide has the cut text without the dots. A row that fits has no
    // tip.
    QCOMPARE(s.tree.rg_RowTips.value(0), QString(1000, QLatin1Char('x')));
    QCOMPARE(s.tree.rg_RowTips.value(1), QString());
    QVERIFY(s.tree.rg_HBarShown);
    QVERIFY(s.tree.hScrollBar()->isVisible());

    // The horizontal bar at its end puts the drawing's right edge at the visible area's.
    auto* bar = s.tree.hScrollBar();
    bar->rg_SetPosition(bar->rg_MaxPosition);
    // QTRY_COMPARE keeps the event loop running until the values agree or time runs out. If the
    // vertical bar is shown, its width and one more pixel are taken off the visible width.
    QTRY_COMPARE(s.tree.displaySurface()->x() + s.tree.displaySurface()->width(),
                 s.tree.clientWidth() - (s.tree.rg_VBarShown ? s.tree.vScrollBar()->width() + 1 : 0));
}

void TreeBoxTest::emptyTreeAndScrolling()
{
    Shown s(200, 150);
    s.show();
    QVERIFY(s.tree.rg_DrawnNodes.isEmpty());
    QVERIFY(!s.tree.vScrollBar()->isVisible());
    const QImage empty = s.tree.drawing().image();
    // An empty tree paints its whole drawing white.
    QCOMPARE(countPixels(empty, empty.rect(), 0xFFFFFF), empty.width() * empty.height());

    QList<qint32> levels(60, 0);
    s.fill(levels);
    QVERIFY(s.tree.rg_VBarShown);
    QCOMPARE(s.tree.rg_DrawnNodes.size(), s.tree.rg_RowCapacity);
    // Scrolling puts the entry of the position in the first row.
    s.tree.vScrollBar()->rg_SetPosition(11);
    // Bar positions count from 1 and visible rows from 0, so position 11 puts row 10 on top.
    QCOMPARE(s.tree.rg_TopNode, 10);
    QCOMPARE(s.tree.rg_DrawnNodes.first(), 10);
    // The wheel moves by notches.
    s.tree.rg_OnWheel(-2);
    // Two notches down move two rows, from 10 to 12.
    QCOMPARE(s.tree.rg_TopNode, 12);
    // Scrolled to the end, then nodes go: the bar's clamped position, reported while the paint
    // runs, brings its rows with it.
    s.tree.vScrollBar()->rg_SetPosition(1000);
    // Position 1000 lies beyond the end and is limited to the last page, which shows node 59.
    QVERIFY(s.tree.rg_DrawnNodes.contains(59));
    // Without automatic repainting the 20 removals leave the bar at its old position, now too far
    // down. The single paint afterwards has to deal with that.
    s.tree.rg_AutoRedraw = 0;
    for (int i = 0; i < 20; ++i)
        s.tree.rg_ReplaceSubtree(0, 0, {});
    s.tree.rg_AutoRedraw = 1;
    s.tree.rg_Paint(-1);
    // Of 60 nodes 40 are left, so the last one is 39.
    QVERIFY(s.tree.rg_DrawnNodes.contains(39));
    QCOMPARE(s.tree.rg_TopNode, s.tree.visibleRows()[size_t(s.tree.vScrollBar()->rg_Position - 1)]);
    // Once everything fits again, the first node is on top.
    s.tree.rg_ReplaceSubtree(3, 0, {});
    for (int i = 0; i < 35; ++i)
        s.tree.rg_ReplaceSubtree(0, 0, {});
    // 40 - 1 - 35 = 4 nodes, few enough to need no bar.
    QCOMPARE(s.tree.nodeCount(), 4);
    QVERIFY(!s.tree.rg_VBarShown);
    QCOMPARE(s.tree.rg_TopNode, 0);
    QCOMPARE(s.tree.rg_DrawnNodes.first(), 0);
}

// Children "ab", "c" refreshed as "a", "bc": as many UTF-16 units as before, and both new rows
// are drawn from the new records.
void TreeBoxTest::replacedChildrenAreDrawn()
{
    Shown s(300, 200, [](Tree& t) { t.rg_AskNodeText = 1; });
    QStringList drawn;
    s.tree.rg_QueryNodeText.bind([&](Tree*, qint64, qint32, QString& text) { drawn << text; });
    s.show();
    s.tree.rg_AddNode(QStringLiteral("root"), -1, 0, 2, 0);
    s.tree.rg_AddNode(QStringLiteral("ab"), -1, 0, 0, 1);
    s.tree.rg_AddNode(QStringLiteral("c"), -1, 0, 0, 1);
    s.tree.rg_Paint(-1);
    TreeNodeRecords block;
    // Each call appends one record to the block, which then goes into the tree in one step.
    s.tree.rg_BuildNodeRecord(block, QStringLiteral("a"), -1, -1, 1);
    s.tree.rg_BuildNodeRecord(block, QStringLiteral("bc"), -1, -1, 1);
    // Cleared so that the list holds just the texts of the paint that rg_ReplaceSubtree starts by
    // itself.
    drawn.clear();
    QCOMPARE(s.tree.rg_ReplaceSubtree(0, 1, block), 2);
    QCOMPARE(drawn, (QStringList{QStringLiteral("root"), QStringLiteral("a"), QStringLiteral("bc")}));
    QCOMPARE(s.tree.rg_DrawnNodes, (QList<qint32>{0, 1, 2}));
    // The links between nodes must fit the new records too: 1 and 2 are siblings below node 0.
    QCOMPARE(s.tree.rg_GetNextSibling(1), 2);
    QCOMPARE(s.tree.rg_GetParentNode(2), 0);
}

void TreeBoxTest::upDownWrap_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Visible rows of {0, 1, 0, 1, 0} with node 0 expanded and node 2 collapsed: 0, 1, 2, 4.
    QTest::newRow("up on first") << 0 << int(plat::ui::VkUp) << 4;
    QTest::newRow("down on last") << 4 << int(plat::ui::VkDown) << 0;
    // Without a current node the keys act as if the first row were current: down goes to 1, and up
    // wraps to the last row, 4.
    QTest::newRow("down without current") << -1 << int(plat::ui::VkDown) << 1;
    QTest::newRow("up without current") << -1 << int(plat::ui::VkUp) << 4;
    // Node 3 is hidden below the collapsed node 2, so the key steps over it.
    QTest::newRow("down over a collapsed node") << 2 << int(plat::ui::VkDown) << 4;
}

void TreeBoxTest::upDownWrap()
{
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(int, expected);
    Shown s;
    s.show();
    s.fill({0, 1, 0, 1, 0});
    s.tree.rg_SetExpanded(0, 1, 0);
    // Set directly, not through rg_SelectNode, so the starting node is in place without a
    // selection step.
    s.tree.rg_CurrentNode = current;
    QList<QList<qint32>> events;
    s.tree.rg_CurrentNodeChanged.bind([&](Tree*, qint64, qint32 node, qint32 cause, qint32 same) {
        events << QList<qint32>{node, cause, same};
    });
    int keys = 0;
    s.tree.rg_KeyDown.bind([&](Tree*, qint64, qint32, qint32) { ++keys; });
    QVERIFY(s.tree.rg_OnKey(key, 0));
    QCOMPARE(s.tree.rg_GetCurrentNode(), expected);
    // The event carries the node, the cause and whether the node is the same as before. Cause 2 is
    // a key; the mouse test further down sees 1 for the left button and 3 for the right.
    QCOMPARE(events, (QList<QList<qint32>>{{expected, 2, 0}}));
    QCOMPARE(keys, 1);
    // The cause counts for the running selection only and is back at 0 afterwards.
    QCOMPARE(s.tree.rg_SelectionCause, 0);
}

void TreeBoxTest::leftRightExpandWithoutMoving()
{
    Shown s;
    s.show();
    s.fill({0, 1, 1, 0});
    s.tree.rg_SetNodeState(0, std::nullopt, 1, Tree::KeepState);  // bold, collapsed
    s.tree.rg_CurrentNode = 0;
    QCOMPARE(s.tree.visibleRowCount(), 2);
    s.tree.rg_OnKey(plat::ui::VkRight, 0);
    // The state is made of bits, 1 for bold and 2 for expanded. Expanding a bold node gives 1 + 2
    // = 3, and collapsing it leaves 1, so the bold text survives.
    QCOMPARE(s.tree.rg_GetNodeExpandState(0), quint8(3));
    QCOMPARE(s.tree.visibleRowCount(), 4);
    QCOMPARE(s.tree.rg_GetCurrentNode(), 0);
    // A handler that returns 1 refuses the change. Despite its name, the event is asked before
    // collapsing as well.
    s.tree.rg_NodeExpanding.bind([](Tree*, qint64, qint32) { return 1; });
    s.tree.rg_OnKey(plat::ui::VkLeft, 0);
    QCOMPARE(s.tree.rg_GetNodeExpandState(0), quint8(3));
    s.tree.rg_NodeExpanding.unbind();
    s.tree.rg_OnKey(plat::ui::VkLeft, 0);
    QCOMPARE(s.tree.rg_GetNodeExpandState(0), quint8(1));
    QCOMPARE(s.tree.visibleRowCount(), 2);
}

void TreeBoxTest::checkClicks()
{
    Shown s(300, 200, [](Tree& t) { t.rg_CheckBoxes = 1; });
    s.show();
    s.fill({0, 0, 0});
    // The check values are 0 for unchecked, 1 for checked, 2 for a third state that a click turns
    // into 0, and 3 for a fixed node that clicks leave alone.
    s.tree.rg_SetCheckState(0, 2, 0);
    s.tree.rg_SetCheckState(1, 3, 0);
    QList<qint32> changed;
    s.tree.rg_CheckChanged.bind([&](Tree*, qint64, qint32 node) { changed << node; });
    s.click(s.checkOf(0));
    QCOMPARE(s.tree.nodeAt(0).check, quint8(0));
    // A fixed node shows no check box but keeps its room: its text starts where the others do.
    QCOMPARE(s.tree.rg_CheckBoxLeft[1], 0x7FFFFFFF);
    QCOMPARE(s.tree.rg_HitLeft[1], s.tree.rg_HitLeft[0]);
    // Row 1 has no check-box position of its own, so the click goes one row below the box of row
    // 0, where its box would be.
    s.click(s.checkOf(0) + QPoint(0, s.tree.rg_RowHeight + s.tree.rg_RowSpacing));
    QCOMPARE(s.tree.nodeAt(1).check, quint8(3));
    s.tree.rg_CheckChanging.bind([](Tree*, qint64, qint32) { return 1; });
    s.click(s.checkOf(2));
    QCOMPARE(s.tree.nodeAt(2).check, quint8(0));
    s.tree.rg_CheckChanging.unbind();
    s.click(s.checkOf(2));
    QCOMPARE(s.tree.nodeAt(2).check, quint8(1));
    // A refused click and one on a fixed node report nothing, which leaves node 0 and the accepted
    // click on node 2.
    QCOMPARE(changed, (QList<qint32>{0, 2}));
    QCOMPARE(s.tree.rg_GetCurrentNode(), -1);  // check clicks do not select
}

void TreeBoxTest::expandBoxClickAndCancel()
{
    Shown s;
    s.show();
    s.fill({0, 1, 1, 0});
    QList<qint32> toggled;
    s.tree.rg_ExpandToggled.bind([&](Tree*, qint64, qint32 node) { toggled << node; });
    s.click(s.boxOf(0));
    QCOMPARE(s.tree.rg_GetNodeExpandState(0), quint8(2));
    // The click has repainted already, and the two children are among the drawn rows.
    QCOMPARE(s.tree.rg_DrawnNodes, (QList<qint32>{0, 1, 2, 3}));
    s.tree.rg_NodeExpanding.bind([](Tree*, qint64, qint32) { return 1; });
    s.click(s.boxOf(0));
    QCOMPARE(s.tree.rg_GetNodeExpandState(0), quint8(2));
    // The refused second click does not report a toggle.
    QCOMPARE(toggled, QList<qint32>{0});
    QCOMPARE(s.tree.rg_GetCurrentNode(), -1);
}

void TreeBoxTest::doubleClickTogglesChildlessNode()
{
    Shown s;
    s.show();
    s.fill({0, 0});
    const QPoint p = s.textOf(1);
    s.tree.rg_OnMousePress(1, p.x(), p.y());
    s.tree.rg_OnMouseRelease(p.y());
    // The double click gets x alone, so the press and release before it are needed to tell the
    // row.
    s.tree.rg_OnDoubleClick(p.x());
    QCOMPARE(s.tree.rg_GetNodeExpandState(1), quint8(2));
    // The state changes to expanded, but without children no row is added and no expand box
    // appears.
    QCOMPARE(s.tree.visibleRowCount(), 2);
    QCOMPARE(s.tree.rg_DrawnNodes, (QList<qint32>{0, 1}));
    QVERIFY(s.tree.rg_ExpandBoxLeft[1] == 0x7FFFFFFF);
}

void TreeBoxTest::pressOutsideAndCurrentEvents()
{
    Shown s;
    s.show();
    s.fill({0, 0});
    QList<qint32> clicked;
    QList<QList<qint32>> current;
    int right = 0;
    s.tree.rg_NodeClicked.bind([&](Tree*, qint64, qint32 node) { clicked << node; });
    s.tree.rg_CurrentNodeChanged.bind([&](Tree*, qint64, qint32 node, qint32 cause, qint32 same) {
        current << QList<qint32>{node, cause, same};
    });
    s.tree.rg_RightClicked.bind([&](Tree*, qint64) { ++right; });
    s.click(s.textOf(1));
    s.click(s.textOf(1));  // the same node again: not reported
    s.tree.rg_OnMousePress(2, s.textOf(0).x(), s.textOf(0).y());
    // 40 pixels right of the text is the empty part of the row. It reports a click on -1 but
    // leaves the current node, as rg_ClearOnEmptyClick is not set yet.
    s.click({s.tree.rg_HitRight[0] + 40, s.rowMiddle(0)});
    QCOMPARE(clicked, (QList<qint32>{1, 1, -1}));
    // Node 1 was selected with the left button and node 0 with the right one. The right press is
    // missing from the clicked list and counted in right instead.
    QCOMPARE(current, (QList<QList<qint32>>{{1, 1, 0}, {0, 3, 0}}));
    QCOMPARE(right, 1);
    QCOMPARE(s.tree.rg_GetCurrentNode(), 0);
    s.tree.rg_ReportSameNode = 1;
    s.tree.rg_ClearOnEmptyClick = 1;
    s.click(s.textOf(0));
    s.click({s.tree.rg_HitRight[0] + 40, s.rowMiddle(0)});
    // With both options on, a click on the current node is reported with its last value 1, and an
    // empty click reports -1 and clears the current node.
    QCOMPARE(current.mid(2), (QList<QList<qint32>>{{0, 1, 1}, {-1, 1, 0}}));
    QCOMPARE(s.tree.rg_GetCurrentNode(), -1);
}

void TreeBoxTest::renameByClick()
{
    Shown s(300, 200, [](Tree& t) { t.rg_RenameByClick = 1; });
    s.show();
    s.fill({0, 0});
    QList<qint32> starting;
    // The handler may change the text the edit starts with, here by adding "!". Returning 0 lets
    // the rename start.
    s.tree.rg_RenameStarting.bind([&](Tree*, qint64, qint32 node, QString& text) {
        starting << node;
        text += QStringLiteral("!");
        return 0;
    });
    s.click(s.textOf(1));
    QVERIFY(!s.tree.isTimerRunning(Tree::RenameTimer));  // the first click only selects
    s.click(s.textOf(1));
    // A click on the node that is already current starts a wait of 200 ms, which leaves time for a
    // double click.
    QCOMPARE(s.tree.timerInterval(Tree::RenameTimer), 200);
    QVERIFY(!s.tree.renameBox()->isVisible());
    // Fired by hand instead of waiting. The result tells that the timer was running.
    QVERIFY(s.tree.fireTimerForTesting(Tree::RenameTimer));
    QVERIFY(s.tree.renameBox()->isVisible());
    QCOMPARE(s.tree.renameBox()->text(), QStringLiteral("node 1!"));
    QCOMPARE(s.tree.renameBox()->selectedText(), QStringLiteral("node 1!"));
    QCOMPARE(starting, QList<qint32>{1});
    QCOMPARE(s.tree.rg_RenameActive, 1);
    // Escape does not cancel; Enter commits.
    QTest::keyClick(s.tree.renameBox(), Qt::Key_Escape);
    QVERIFY(s.tree.renameBox()->isVisible());
    QTest::keyClick(s.tree.renameBox(), Qt::Key_Return);
    QVERIFY(!s.tree.renameBox()->isVisible());
    // No handler is bound for the commit, so the text is taken over as it stands.
    QCOMPARE(s.tree.rg_GetNodeText(1), QStringLiteral("node 1!"));

    // A double click within the 200 ms opens no edit.
    const QPoint p = s.textOf(1);
    // Node 1 is current from before, so this one click is enough to start the timer.
    s.tree.rg_OnMousePress(1, p.x(), p.y());
    s.tree.rg_OnMouseRelease(p.y());
    QVERIFY(s.tree.isTimerRunning(Tree::RenameTimer));
    s.tree.rg_OnDoubleClick(p.x());
    // The timer still runs out after the double click, but it finds the rename called off and does
    // not ask the handler again.
    QVERIFY(s.tree.fireTimerForTesting(Tree::RenameTimer));
    QVERIFY(!s.tree.renameBox()->isVisible());
    QCOMPARE(starting.size(), 1);
    // A release on another row forgets the pending rename.
    s.tree.rg_OnMousePress(1, p.x(), p.y());
    s.tree.rg_OnMouseRelease(s.rowMiddle(0));
    QVERIFY(!s.tree.isTimerRunning(Tree::RenameTimer));
}

void TreeBoxTest::renameCommit()
{
    Shown s;
    s.show();
    s.fill({0, 1, 0});
    s.tree.rg_SetExpanded(0, 1, 0);
    QList<QStringList> commits;
    qint32 answer = 1;
    // The handler is asked with the old and the new text: 1 refuses, 0 accepts. It reads answer by
    // reference, so the test can switch it between two renames.
    s.tree.rg_RenameCommitted.bind([&](Tree*, qint64, qint32 node, const QString& old, const QString& text) {
        commits << QStringList{QString::number(node), old, text};
        return answer;
    });
    // F2 on the current node; the handler refuses the new text.
    s.tree.rg_SelectNode(1);
    QVERIFY(s.tree.rg_OnKey(plat::ui::VkF1 + 1, 0));
    QVERIFY(s.tree.renameBox()->isVisible());
    s.tree.renameBox()->setText(QStringLiteral("refused"));
    s.tree.rg_CommitRename();
    QCOMPARE(s.tree.rg_GetNodeText(1), QStringLiteral("node 1"));
    // The loss of focus commits; the handler accepts.
    answer = 0;
    // rg_BeginRename returns 1 when the edit opens and 0 when the start is refused. It also makes
    // the node current.
    QCOMPARE(s.tree.rg_BeginRename(2, -1), 1);
    QCOMPARE(s.tree.rg_GetCurrentNode(), 2);
    s.tree.renameBox()->setText(QStringLiteral("accepted"));
    // The event is sent by hand, because real focus changes depend on the window system.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(s.tree.renameBox(), &out);
    QVERIFY(!s.tree.renameBox()->isVisible());
    QCOMPARE(s.tree.rg_GetNodeText(2), QStringLiteral("accepted"));
    QCOMPARE(s.tree.rg_RenameActive, 0);
    // The refused text is listed too: the handler sees every attempt, and its answer decides about
    // the node's text.
    QCOMPARE(commits,
             (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("node 1"), QStringLiteral("refused")},
                                 {QStringLiteral("2"), QStringLiteral("node 2"), QStringLiteral("accepted")}}));
    // Scrolling ends the rename by committing it.
    QCOMPARE(s.tree.rg_BeginRename(2, -1), 1);
    s.tree.renameBox()->setText(QStringLiteral("scrolled"));
    s.tree.hScrollBar()->rg_SetPosition(2);
    QVERIFY(!s.tree.renameBox()->isVisible());
    QCOMPARE(s.tree.rg_GetNodeText(2), QStringLiteral("scrolled"));
    // A node that moved while its rename ran is not renamed under another node's index.
    QCOMPARE(s.tree.rg_BeginRename(2, -1), 1);
    s.tree.renameBox()->setText(QStringLiteral("late"));
    // Removing node 0 takes its child along, so the node being renamed moves from index 2 to 0.
    // The commit that follows drops "late" without asking the handler.
    s.tree.rg_ReplaceSubtree(0, 0, {});
    s.tree.rg_CommitRename();
    QCOMPARE(commits.size(), 3);
    QCOMPARE(s.tree.rg_GetNodeText(0), QStringLiteral("scrolled"));
    // A refused start shows nothing.
    s.tree.rg_RenameStarting.bind([](Tree*, qint64, qint32, QString&) { return 1; });
    QCOMPARE(s.tree.rg_BeginRename(0, -1), 0);
    QVERIFY(!s.tree.renameBox()->isVisible());
}

void TreeBoxTest::paintRequestedWhilePaintingRestarts()
{
    Shown s(300, 200, [](Tree& t) { t.rg_AskNodeText = 1; });
    s.show();
    s.fill({0, 0, 0});
    int depth = 0, maxDepth = 0, asked = 0;
    // depth would reach 2 if a paint ran inside another one. The second query asks for a paint in
    // the middle of the first pass; later queries do not, so the restarts end.
    s.tree.rg_QueryNodeText.bind([&](Tree* tree, qint64, qint32, QString&) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (asked++ == 1)
            tree->rg_Paint(-1);
        --depth;
    });
    const int calls = s.tree.paintCalls(), passes = s.tree.paintPasses();
    s.tree.rg_Paint(-1);
    // The request from the handler does not count as a call of its own. It makes the running call
    // begin a second pass.
    QCOMPARE(s.tree.paintCalls() - calls, 1);
    QCOMPARE(s.tree.paintPasses() - passes, 2);
    QCOMPARE(maxDepth, 1);
    QCOMPARE(asked, 2 + 3);  // two rows of the first pass, three of the second
    QCOMPARE(s.tree.rg_DrawnNodes, (QList<qint32>{0, 1, 2}));
}

void TreeBoxTest::ensureVisibleExpandsOutermostFirst()
{
    Shown s(300, 400);
    s.show();
    // A chain five levels deep below node 0, followed by another root. Collapsed, it shows just
    // nodes 0 and 6.
    s.fill({0, 1, 2, 3, 4, 5, 0});
    QCOMPARE(s.tree.visibleRowCount(), 2);
    const int calls = s.tree.paintCalls();
    s.tree.rg_EnsureVisible(5);
    // Five nodes are expanded for one paint, not one paint for each.
    QCOMPARE(s.tree.paintCalls() - calls, 1);
    for (qint32 i = 0; i < 5; ++i)
        QCOMPARE(s.tree.rg_GetNodeExpandState(i), quint8(2));
    // Expanded from the outside in, every step found its node among the visible rows: the list
    // stayed current and is what a rebuild gives.
    QVERIFY(s.tree.visibleRowsCurrent());
    QCOMPARE(s.tree.visibleRowCount(), 7);
    QVERIFY(s.tree.rg_DrawnNodes.contains(5));

    // A node below the page scrolls onto its last row.
    Shown tall(200, 120);
    tall.show();
    // One root with 40 children, more than a box of height 120 can show.
    QList<qint32> levels(40, 1);
    levels.prepend(0);
    tall.fill(levels);
    tall.tree.rg_SelectNode(30);
    // 2 or more means that the expanded bit is set, with or without bold.
    QVERIFY(tall.tree.rg_GetNodeExpandState(0) >= 2);
    QVERIFY(tall.tree.rg_DrawnNodes.contains(30));
    QCOMPARE(tall.tree.rg_CurrentNode, 30);
    tall.tree.rg_SelectNode(1);
    QCOMPARE(tall.tree.rg_DrawnNodes.first(), 0);
}

void TreeBoxTest::droppedFilesReportOnce()
{
    Tree tree;
    QList<QStringList> drops;
    tree.rg_FilesDropped.bind([&](Tree*, qint64, const QStringList& paths) { drops << paths; });
    const QStringList paths{QStringLiteral("/a"), QStringLiteral("/b c"), QStringLiteral("/d")};
    // The tree is neither created nor shown; collecting paths does not need it. The report comes
    // with the last index, 2 of 3, and the list starts empty again, so "/e" arrives alone.
    for (int i = 0; i < paths.size(); ++i)
        tree.rg_OnFileDropped(3, i, paths[i]);
    tree.rg_OnFileDropped(1, 0, QStringLiteral("/e"));
    QCOMPARE(drops, (QList<QStringList>{paths, {QStringLiteral("/e")}}));
}

void TreeBoxTest::resizeWaitsForButton()
{
    Shown s;
    s.show();
    s.fill({0});
    // A held left button stands for a window border being dragged. Painting waits until it is
    // released.
    plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
    const int calls = s.tree.paintCalls();
    s.tree.resize(260, 180);
    QCOMPARE(s.tree.paintCalls(), calls);
    QCOMPARE(s.tree.timerInterval(Tree::ResizeTimer), 50);
    s.tree.fireTimerForTesting(Tree::ResizeTimer);
    // Run out while the button is held, the timer paints nothing and has to keep running, or the
    // paint would be lost after the release.
    QCOMPARE(s.tree.paintCalls(), calls);
    plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, false);
    s.tree.fireTimerForTesting(Tree::ResizeTimer);
    QCOMPARE(s.tree.paintCalls(), calls + 1);
    // With the paint done the timer stops, and the drawing has the new height.
    QVERIFY(!s.tree.isTimerRunning(Tree::ResizeTimer));
    QCOMPARE(s.tree.displaySurface()->height(), s.tree.clientHeight());
}

void TreeBoxTest::hoverTooltipAndHidden()
{
    Shown s(120, 100);
    int paintsBeforeShown = s.tree.paintCalls();
    s.tree.rg_AddNode(QStringLiteral("a fairly long node text that does not fit"), -1, 0, 0, 0);
    s.tree.rg_AddNode(QStringLiteral("b"), -1, 0, 0, 0);
    s.tree.rg_Paint(-1);
    QCOMPARE(s.tree.paintCalls(), paintsBeforeShown);  // nothing before the first shown
    s.show();
    QList<qint32> hovered;
    s.tree.rg_HoverNodeChanged.bind([&](Tree*, qint64, qint32 node) { hovered << node; });
    s.tree.rg_OnMouseMove(s.textOf(0).x(), s.textOf(0).y());
    // The text is wider than the box of 120, so hovering offers it in full. "b" fits and clears
    // the tip.
    QCOMPARE(s.tree.displaySurface()->tipText(), QStringLiteral("a fairly long node text that does not fit"));
    s.tree.rg_OnMouseMove(s.textOf(1).x(), s.textOf(1).y());
    QCOMPARE(s.tree.displaySurface()->tipText(), QString());
    s.tree.rg_OnMouseMove(s.textOf(1).x(), 95);
    QCOMPARE(s.tree.rg_HoverNode, -1);
    // Leaving the rows sets the hover node to -1 but is not reported.
    QCOMPARE(hovered, (QList<qint32>{0, 1}));

    int hidden = 0;
    s.tree.rg_Hidden.bind([&](Tree*, qint64) { ++hidden; });
    s.tree.hide();
    QCOMPARE(hidden, 1);
    const int calls = s.tree.paintCalls();
    s.tree.rg_Paint(-1);
    QCOMPARE(s.tree.paintCalls(), calls);
    s.tree.show();
    // The paint asked for while hidden was dropped; showing the box again paints once by itself.
    QCOMPARE(s.tree.paintCalls(), calls + 1);
}

// Grabs of painted trees: lines, check boxes, icons and a current node; bold and coloured texts.
void TreeBoxTest::grabs()
{
    Shown s(320, 260, [](Tree& t) { t.rg_CheckBoxes = 1; });
    s.show();
    s.tree.addIconImage(icon(0x00A5FF));  // 0: folder (orange)
    s.tree.addIconImage(icon(0xC08000));  // 1: open folder (blue)
    const QList<std::pair<QString, qint32>> nodes = {
        {QStringLiteral("我的电脑"), 0},   {QStringLiteral("文档"), 1}, {QStringLiteral("照片 2024"), 2},
        {QStringLiteral("旅行"), 3},       {QStringLiteral("家人"), 3}, {QStringLiteral("工作"), 2},
        {QStringLiteral("音乐"), 1},       {QStringLiteral("下载"), 1}, {QStringLiteral("软件"), 2},
        {QStringLiteral("系统根目录"), 0}, {QStringLiteral("usr"), 1},  {QStringLiteral("收藏夹"), 0},
    };
    // The tree is put together without repainting and painted once at the end.
    s.tree.rg_AutoRedraw = 0;
    TreeNodeRecords block;
    // Each record gets icon 0 and selected icon 1, so the current node can be told by its blue
    // icon.
    for (const auto& [text, level] : nodes)
        s.tree.rg_BuildNodeRecord(block, text, 0, 1, level);
    for (qint32 i : {0, 1, 2, 7})
        block[size_t(i)].expand = 2;
    block[0].expand = 3;  // bold
    block[3].check = 1;
    block[4].check = 2;
    block[5].check = 3;
    block[6].textColor = 0x0000C0;
    // A block needs a node in the tree to be placed by. This helper root serves for that and is
    // removed once the block is in, which leaves the 12 nodes of the list.
    s.tree.rg_AddNode(QStringLiteral("root"), 0, 0, 0, 0);
    s.tree.rg_ReplaceSubtree(0, 2, block);
    s.tree.rg_ReplaceSubtree(0, 0, {});
    s.tree.rg_CurrentNode = 3;
    s.tree.rg_AutoRedraw = 1;
    s.tree.rg_Paint(-1);
    QCOMPARE(s.tree.rg_DrawnNodes.size(), 11);  // node 10 sits under a collapsed node
    QCOMPARE(s.tree.nodeCount(), 12);
    const QString path = saveGrab(s.tree, QStringLiteral("tree_box"));
    QVERIFY(QFile::exists(path));

    const QImage grab = s.tree.grab().toImage();
    // The current node is 3, but positions go by drawn row, so its row is looked up first.
    const int row3 = s.tree.rg_DrawnNodes.indexOf(3);
    // A patch of 10 by 6 pixels, moved right past the icon into the text. Letters cover part of
    // the 60 pixels, so more than 10 in the selection colour are enough.
    const QRect selection(s.tree.rg_HitLeft[row3] + 1, s.rowMiddle(row3) - 3 + 1, 10, 6);
    QVERIFY(countPixels(grab, selection.translated(s.tree.rg_IconWidth + s.tree.rg_Margin, 0), Selection) > 10);
    // Lines in light grey, check-box outlines, and the checked box's red square.
    QVERIFY(countPixels(grab, grab.rect(), 0xC0C0C0) > 50);
    QVERIFY(countPixels(grab, grab.rect(), 0xFF0000) > 40);
    QVERIFY(countPixels(grab, grab.rect(), 0x0000FF) > 20);
    // The current node shows its selected icon.
    QVERIFY(countPixels(grab, grab.rect(), 0xC08000) > 20);

    // The same tree scrolled and disabled, at 150 %.
    plat::ui::setScaleFactorForTesting(1.5);
    // Made after the scale change, so this second box is laid out at 150 %. The first one keeps
    // the sizes it was built with.
    Shown big(320, 200, [](Tree& t) {
        t.rg_FullRowSelect = 1;
        t.rg_HotTracking = 1;
    });
    big.show();
    big.tree.addIconImage(icon(0x00A5FF, 24));
    for (const auto& [text, level] : nodes)
        big.tree.rg_AddNode(text, 0, 0, 2, level);
    big.tree.rg_SelectNode(6);
    saveGrab(big.tree, QStringLiteral("tree_box_150_full_row"));
    QVERIFY(big.tree.rg_VBarShown);
    big.tree.rg_Disabled = 1;
    // Setting the field does not repaint, so the paint is asked for here. A disabled box must not
    // show the selection colour anywhere, although node 6 is still current.
    big.tree.rg_Paint(-1);
    saveGrab(big.tree, QStringLiteral("tree_box_150_disabled"));
    const QImage disabled = big.tree.drawing().image();
    QCOMPARE(countPixels(disabled, disabled.rect(), Selection), 0);
}

QTEST_MAIN(TreeBoxTest)
#include "tst_tree_box.moc"
