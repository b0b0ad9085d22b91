// The tree box with 1 000 top-level nodes of 100 children each and one node of 20 000 children:
// the build by one replacement, the first paint after a change, expanding and collapsing the big
// node, walking its children right after a change, a Down key in a fully expanded tree against
// one of 1 000 nodes, and the memory a node takes beyond its text.
#include "platform/ui/input_state.h"
#include "tree/tree_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using Tree = rg_VelmoraShuXingKuang;

namespace {

double millis(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double best(int runs, const std::function<void()>& f)
{
    double b = 1e18;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, millis(f));
    return b;
}

// Texts and levels of the big tree.
std::vector<std::pair<QString, qint32>> bigTexts(qint64* textBytes)
{
    std::vector<std::pair<QString, qint32>> texts;
    texts.reserve(121001);
    for (int i = 0; i < 1000; ++i) {
        texts.emplace_back(QStringLiteral("文件夹 %1").arg(i), 0);
        for (int j = 0; j < 100; ++j)
            texts.emplace_back(QStringLiteral("子文件夹 %1-%2").arg(i).arg(j), 1);
    }
    texts.emplace_back(QStringLiteral("大文件夹"), 0);
    for (int j = 0; j < 20000; ++j)
        texts.emplace_back(QStringLiteral("文件 %1").arg(j), 1);
    qint64 chars = 0;
    for (const auto& t : texts)
        chars += t.first.size();
    if (textBytes)
        *textBytes = chars * 2;
    return texts;
}

TreeNodeRecords blockOf(const Tree& tree, const std::vector<std::pair<QString, qint32>>& texts, quint8 expand)
{
    TreeNodeRecords block;
    block.reserve(texts.size());
    for (const auto& [text, level] : texts) {
        tree.rg_BuildNodeRecord(block, text, 0, -1, level);
        block.back().expand = expand;
    }
    return block;
}

TreeNodeRecords bigBlock(const Tree& tree, quint8 expand) { return blockOf(tree, bigTexts(nullptr), expand); }

// Bytes allocated, mapped chunks (large vectors) included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Average cost of a Down key over many presses.
double downKey(Tree& tree, int presses)
{
    tree.rg_SelectNode(0);
    return millis([&] {
               for (int i = 0; i < presses; ++i)
                   tree.rg_OnKey(plat::ui::VkDown, 0);
           }) /
           presses;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);

    QWidget host;
    host.resize(520, 380);
    Tree tree;
    tree.create(&host, 0, 0, 500, 350);
    host.show();
    QApplication::processEvents();

    // The first text drawn in a face loads the font and its CJK fallback: not the tree's cost.
    tree.rg_AddNode(QStringLiteral("文件夹 warm-up"), 0, 0, 0, 0);
    tree.rg_Paint(-1);
    tree.clearNodes();
    tree.rg_Paint(-1);

    qint64 textBytes = 0;
    TreeNodeRecords block;
    const size_t heapBefore = heapInUse();
    auto texts = bigTexts(&textBytes);
    double blockMs = millis([&] { block = blockOf(tree, texts, 0); });
    blockMs = std::min(blockMs, millis([&] { block = blockOf(tree, texts, 0); }));
    std::vector<std::pair<QString, qint32>>().swap(texts);
    tree.rg_AddNode(QStringLiteral("root"), 0, 0, 0, 0);
    tree.rg_AutoRedraw = 0;
    double buildMs = millis([&] { tree.rg_ReplaceSubtree(0, 0, std::move(block)); });
    tree.rg_AutoRedraw = 1;
    double buildPaintMs = millis([&] { tree.rg_Paint(-1); });
    // Twice more on a tree that has been shown once: the best of the three.
    for (int i = 0; i < 2; ++i) {
        tree.clearNodes();
        tree.rg_AddNode(QStringLiteral("root"), 0, 0, 0, 0);
        TreeNodeRecords again = bigBlock(tree, 0);
        tree.rg_AutoRedraw = 0;
        buildMs = std::min(buildMs, millis([&] { tree.rg_ReplaceSubtree(0, 0, std::move(again)); }));
        tree.rg_AutoRedraw = 1;
        buildPaintMs = std::min(buildPaintMs, millis([&] { tree.rg_Paint(-1); }));
    }
    const qint32 big = 1000 * 101;
    std::printf("nodes: %d\n", tree.nodeCount());
    std::printf("records made with rg_BuildNodeRecord from ready texts: %.2f ms\n", blockMs);
    std::printf("build by one rg_ReplaceSubtree: %.2f ms, its first paint %.2f ms, together %.2f ms (goal < 50)\n",
                buildMs, buildPaintMs, buildMs + buildPaintMs);

    // First paint after a change (tables and visible rows rebuilt).
    double paintMs = 1e18;
    for (int i = 0; i < 5; ++i) {
        tree.rg_AutoRedraw = 0;
        tree.rg_SetNodeState(5, QStringLiteral("改名 %1").arg(i), Tree::KeepState, Tree::KeepState);
        tree.rg_AutoRedraw = 1;
        paintMs = std::min(paintMs, millis([&] { tree.rg_Paint(-1); }));
    }
    std::printf("first paint after a change: %.2f ms (goal < 30)\n", paintMs);

    const double expandMs = best(5,
                                 [&] {
                                     tree.rg_SetExpanded(big, 1, 0);
                                     tree.rg_SetExpanded(big, 0, 0);
                                 }) /
                            2;
    std::printf("expand or collapse the node of 20 000 children: %.3f ms (goal < 5)\n", expandMs);

    double walkMs = 1e18;
    for (int i = 0; i < 5; ++i) {
        tree.rg_AutoRedraw = 0;
        tree.rg_SetNodeState(7, QStringLiteral("又改 %1").arg(i), Tree::KeepState, Tree::KeepState);
        tree.rg_AutoRedraw = 1;
        int walked = 0;
        walkMs = std::min(walkMs, millis([&] {
                              for (qint32 n = big + 1; n >= 0; n = tree.rg_GetNextSibling(n))
                                  ++walked;
                          }));
        if (walked != 20000)
            std::printf("walk found %d children!\n", walked);
    }
    std::printf("walk 20 000 children with rg_GetNextSibling after a change: %.2f ms (goal < 20)\n", walkMs);

    tree.rg_Paint(-1);
    const size_t heapAfter = heapInUse();
    const double perNode = double(tree.bytesBeyondTexts()) / tree.nodeCount();
    const double heapPerNode = double(qint64(heapAfter - heapBefore) - textBytes) / tree.nodeCount();
    std::printf("bytes a node beyond its text: %.1f (records and tables), %.1f (heap growth less UTF-16 "
                "text, string headers and allocator included) (goal < 150)\n",
                perNode, heapPerNode);

    // Down key: everything expanded, against a fully expanded tree of 1 000 nodes.
    QWidget smallHost;  // before the tree: the tree goes first
    Tree small;
    smallHost.resize(520, 380);
    small.create(&smallHost, 0, 0, 500, 350);
    smallHost.show();
    TreeNodeRecords smallBlock;
    for (int i = 0; i < 100; ++i) {
        small.rg_BuildNodeRecord(smallBlock, QStringLiteral("文件夹 %1").arg(i), 0, -1, 0);
        smallBlock.back().expand = 2;
        for (int j = 0; j < 9; ++j)
            small.rg_BuildNodeRecord(smallBlock, QStringLiteral("子文件夹 %1-%2").arg(i).arg(j), 0, -1, 1);
    }
    small.rg_AddNode(QStringLiteral("root"), 0, 0, 0, 0);
    small.rg_ReplaceSubtree(0, 0, std::move(smallBlock));
    tree.clearNodes();
    tree.rg_AddNode(QStringLiteral("root"), 0, 0, 0, 0);
    tree.rg_ReplaceSubtree(0, 0, bigBlock(tree, 2));
    const double smallDown = downKey(small, 2000);
    const double bigDown = downKey(tree, 2000);
    std::printf("Down key, fully expanded: %.3f ms on %d nodes, %.3f ms on %d nodes: ratio %.2f (goal <= 2)\n",
                smallDown, small.nodeCount(), bigDown, tree.nodeCount(), bigDown / smallDown);
    return 0;
}
