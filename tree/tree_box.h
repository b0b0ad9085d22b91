#pragma once
// The tree box: a custom-drawn tree of indented rows with expand boxes, optional check boxes,
// icons and texts, two scroll bars, an inline rename box and events for what the user does.
//
// Nodes. All nodes sit in one vector of records in display order (tree/tree_node.h); a node's
// index is its position there, so indexes shift when nodes are inserted or removed before them.
// A change counter, raised by every insertion, removal, replacement and text change, is the
// tree's version: the index tables and the visible-row list count as current only for the
// version they were built for. A node keeps the exact text it was given (a folder name may hold
// escaped bytes, see platform/paths.h); the paint and the rename box use its shown text.
//
// Index tables. Last descendant, parent, previous and next sibling of every node, built in one
// pass on the GUI thread by the paint (unless switched off); while they are current, the
// structural lookups read them, otherwise they walk the vector. No other thread ever reads the
// nodes.
//
// Everything here runs on the GUI thread.
#include "controls/scroll_bar.h"
#include "engine/work_queue.h"
#include "platform/event.h"
#include "platform/ui/canvas.h"
#include "platform/ui/control.h"
#include "tree/json_shells.h"
#include "tree/tree_node.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

class QLineEdit;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

class TreeSurface;
class TreeRenameBox;

class rg_VelmoraShuXingKuang : public plat::ui::Control {
public:
    enum ChildId {
        VScrollBarId = 101,
        HScrollBarId = 102,
        HBackingId = 103,
        VBackingId = 104,
        RenameBoxId = 105,
        DisplayId = 107,
        RenameTimer = 108,
        ResizeTimer = 109,
    };
    // Causes reported with rg_CurrentNodeChanged.
    enum Cause : qint32 { CauseProgram = 0, CauseLeftClick = 1, CauseKeyboard = 2, CauseRightClick = 3 };
    // State arguments of rg_SetNodeState.
    static constexpr quint8 KeepState = 255;
    static constexpr quint8 AdvanceState = 254;
    // Longest text drawn; longer ones are cut and get "..".
    static constexpr int MaxDrawnText = 1000;

    explicit rg_VelmoraShuXingKuang(QWidget* parent = nullptr);
    ~rg_VelmoraShuXingKuang() override;

    // Creates the window at the design rectangle (500 x 350 when the size is 0).
    bool create(QWidget* parent, int x, int y, int w = 500, int h = 350, int id = 0);

    // --- drawing settings (owners write them, then repaint) -----------------------------------
    qint32 rg_LeftIndent = 0;    // design pixels
    qint32 rg_Level1Indent = 0;  // design pixels, level-1 nodes only
    qint32 rg_NoCheckLevel = -1;
    qint32 rg_CountLevel = -1;
    qint32 rg_IndexBuildersOff = 0;
    qint32 rg_AskTextColor = 0;
    qint32 rg_AskSelectionColor = 0;
    qint32 rg_AskNodeText = 0;
    qint32 rg_ColorMode = 0;  // 0 own colours, 1 dim all but current, 2 current family, 3 current branch
    qint32 rg_HighlightColor = -1;
    qint32 rg_DimColor = 0x808080;
    qint32 rg_NoHorizontalScroll = 0;
    qint32 rg_Disabled = 0;
    qint32 rg_TextColor = 0;
    qint32 rg_TextBackColor = -1;  // -1: the background colour, from the first paint on
    qint32 rg_BackColor = 0xFFFFFF;
    qint32 rg_FullRowSelect = 0;
    qint32 rg_RowHeightSetting = -1;  // design pixels; below 1 follows the text height
    QString rg_FontFace;
    qint32 rg_FontSize = 11;
    qint32 rg_Margin = 6;      // pixels
    qint32 rg_RowSpacing = 3;  // pixels
    qint32 rg_HotTracking = 0;
    qint32 rg_Lines = 1;
    qint32 rg_CheckBoxes = 0;
    qint32 rg_AutoRedraw = 1;

    // --- behaviour settings -------------------------------------------------------------------
    qint32 rg_CheckMode = 2;  // 2: two-state check boxes; other values three states
    qint32 rg_ClearOnEmptyClick = 0;
    qint32 rg_ReportSameNode = 0;
    qint32 rg_RenameByClick = 0;

    // --- state the paint works out, and the interaction state ---------------------------------
    qint32 rg_TopNode = 0;
    qint32 rg_CurrentNode = -1;  // owners that replace nodes before it adjust it themselves
    qint32 rg_SelectionCause = 0;
    qint32 rg_RowCapacity = 0;
    qint32 rg_RowHeight = 0;
    qint32 rg_CheckBoxSize = 0;
    qint32 rg_IconWidth = 0;
    qint32 rg_BoxSize = 0;
    qint32 rg_TextHeight = 0;
    qint32 rg_WidestRow = 0;
    qint32 rg_VBarShown = 0;
    qint32 rg_HBarShown = 0;
    qint32 rg_EndFollow = 0;
    qint32 rg_HoverNode = -1;
    qint32 rg_LastReportedHover = -1;  // none yet: the first node hovered is reported too
    qint32 rg_MouseRow = 0;
    qint32 rg_RenamePending = 0;
    qint32 rg_RenameRow = 0;
    qint32 rg_RenameActive = 0;
    qint32 rg_PressGuard = 0;
    qint32 rg_Shown = 0;
    // Per drawn row, from the first drawn row.
    QList<qint32> rg_DrawnNodes, rg_ExpandBoxLeft, rg_CheckBoxLeft, rg_HitLeft, rg_HitRight;
    QHash<qint32, QString> rg_RowTips;
    QList<QImage> rg_Icons;
    QList<qint32> rg_IconModes;
    QStringList rg_DroppedPaths;
    rg_VelmoraJSON_package::rg_VelmoraJSONLei rg_JsonDocument;  // held, never used

    // --- node store ---------------------------------------------------------------------------
    qint32 nodeCount() const { return qint32(m_nodes.size()); }
    // The change counter (the tree's version).
    qint64 version() const { return m_version; }
    // Records without colour fields: every colour reads -1. Set while the tree is empty.
    void setShortRecords(bool on);
    bool shortRecords() const { return m_shortRecords; }
    // The owner's clearing steps: no nodes, no current node, top node 0, visible rows stale,
    // vertical scroll position 1.
    void clearNodes();
    // A copy of a node's record (a default record when out of range).
    TreeNodeRecord nodeAt(qint32 node) const;

    // Locating. A locator passed in is filled for the node; its old content is never taken as
    // the node's position, so a stale locator cannot name another node.
    qint32 rg_LocateNode(qint32 node, NodeLocator* locator = nullptr, qint32 fromIndex = -1) const;
    void rg_LocateNodeAtOffset(qint32 offset, NodeLocator& locator) const;
    // Nodes in [range[0], range[1]]; 0 when range[1] is -1.
    qint32 rg_CountRecordsInRange(const NodeLocator& range) const;

    // Readers: their default when the node does not exist.
    QString rg_GetNodeText(qint32 node, NodeLocator* locator = nullptr) const;
    qint32 rg_GetNodeIcon(qint32 node, NodeLocator* locator = nullptr) const;
    qint64 rg_GetNodeData(qint32 node, NodeLocator* locator = nullptr) const;
    quint8 rg_GetNodeExpandState(qint32 node, NodeLocator* locator = nullptr) const;  // 255
    qint32 rg_GetNodeExtra(qint32 node, NodeLocator* locator = nullptr) const;        // text colour
    qint32 rg_GetNodeLevel(qint32 node, NodeLocator* locator = nullptr) const;
    QString rg_GetTextAtOffset(qint32 offset) const;

    // Writing.
    void rg_AddNode(const QString& text, qint32 icon, qint64 data, quint8 expand, qint32 level);
    void rg_BuildNodeRecord(TreeNodeRecords& block, const QString& text, qint32 icon, qint32 selectedIcon,
                            qint32 level) const;
    qint32 rg_InsertChildNode(qint32 parent, const QString& text, qint32 icon, qint32 selectedIcon, qint64 data,
                              NodeLocator* parentLocator = nullptr, qint32 noRedraw = 0);
    // Mode 0 replaces the node with its subtree, modes 1 and 2 its descendants; the number of
    // nodes replaced.
    qint32 rg_ReplaceSubtree(qint32 node, qint32 mode, TreeNodeRecords records, NodeLocator* locator = nullptr);
    qint32 rg_SetNodeState(qint32 node, const std::optional<QString>& text, quint8 expand, quint8 check,
                           NodeLocator* locator = nullptr, qint32 noRedraw = 0);

    // Structure.
    qint32 rg_GetSubtreeRange(qint32 node, NodeLocator* locator, NodeLocator* result, qint32 includeNode) const;
    qint32 rg_HasChildren(qint32 node, NodeLocator* locator = nullptr) const;
    qint32 rg_GetParentNode(qint32 node, NodeLocator* locator = nullptr, NodeLocator* parentLocator = nullptr,
                            qint32* parentSeparator = nullptr) const;
    // The parent's index (the position that names it), -1 for a top-level node.
    qint32 rg_FindParentSeparator(qint32 node, NodeLocator* locator = nullptr) const;
    qint32 rg_GetTopAncestor(qint32 node, NodeLocator* locator = nullptr) const;
    qint32 rg_GetPreviousSibling(qint32 node, NodeLocator* locator = nullptr, NodeLocator* siblingLocator = nullptr,
                                 qint32* parentSeparator = nullptr) const;
    qint32 rg_GetNextSibling(qint32 node, NodeLocator* locator = nullptr, NodeLocator* siblingLocator = nullptr,
                             qint32* parentSeparator = nullptr) const;
    // Offsets are node indexes.
    qint32 rg_CollectChildren(qint32 level, QList<qint32>& indexes, QList<qint32>* offsets, qint32 parent) const;
    qint32 rg_CollectCheckedNodes(QList<qint32>& indexes, QStringList* texts, QList<qint32>* dataValues,
                                  QList<qint32>* offsets) const;
    qint32 rg_FindFavouritesRoot() const;

    // --- index tables and visible rows ------------------------------------------------------
    // Builds the stale tables in one pass (not for an empty tree). Always 1.
    qint32 rg_StartIndexBuilders();
    qint32 rg_BuildVisibleRows(qint32 startNode, NodeLocator* locator, std::vector<qint32>* block);
    qint32 rg_GetRecordStart(qint32 node) const;
    qint32 rg_GetIndexedParent(qint32 node) const;
    qint32 rg_FindNodeByOffset(qint32 offset, qint32 fromNode, qint32 backwards) const;
    // The 0-based entry of the node in the visible-row list, -1 when absent.
    qint32 rg_FindVisibleEntry(qint32 node) const;
    // The 1-based visible row; 1 for a node that is not in the list.
    qint32 rg_GetVisibleRow(qint32 node) const;
    qint32 rg_IsParentIndexCurrent() const { return tablesCurrent() ? 1 : 0; }
    qint32 rg_IsSiblingIndexCurrent() const { return tablesCurrent() ? 1 : 0; }
    bool tablesCurrent() const { return m_tablesVersion == m_version && !m_nodes.empty(); }
    // Copies of the tables, for tests: last descendant (0 none), parent, previous sibling (-1
    // none), next sibling (0 none).
    std::vector<qint32> lastDescendantTable() const { return m_lastDescendant; }
    std::vector<qint32> parentTable() const { return m_parent; }
    std::vector<qint32> previousSiblingTable() const { return m_previousSibling; }
    std::vector<qint32> nextSiblingTable() const { return m_nextSibling; }
    const std::vector<qint32>& visibleRows() const { return m_visibleRows; }
    qint32 visibleRowCount() const { return qint32(m_visibleRows.size()); }
    bool visibleRowsCurrent() const { return m_visibleVersion == m_version; }
    // Memory held per node beyond its text, tables and visible rows included (benchmark).
    qint64 bytesBeyondTexts() const;

    // --- expansion, checks, selection, rename ------------------------------------------------
    qint32 rg_SetExpanded(qint32 node, qint32 expanded, qint32 toggle, NodeLocator* locator = nullptr);
    qint32 rg_SetCheckState(qint32 node, quint8 state, qint32 cycle, NodeLocator* locator = nullptr,
                            qint32 noRedraw = 0);
    qint32 rg_GetCurrentNode() const;
    void rg_SelectNode(qint32 node);
    void rg_EnsureVisible(qint32 node, NodeLocator* locator = nullptr);
    qint32 rg_BeginRename(qint32 node, qint32 row);
    // Enter or loss of focus in the rename box.
    void rg_CommitRename();

    // Input of the display surface (public for tests). button: 1 left, 2 right.
    void rg_OnMousePress(qint32 button, qint32 x, qint32 y);
    void rg_OnMouseRelease(qint32 y);
    void rg_OnDoubleClick(qint32 x);
    void rg_OnMouseMove(qint32 x, qint32 y);
    // True when the key was acted on.
    bool rg_OnKey(qint32 key, qint32 modifiers);
    void rg_OnWheel(qint32 notches);
    // The dropped-files object's per-path report.
    void rg_OnFileDropped(qint32 count, qint32 index, const QString& path);

    // --- painting -----------------------------------------------------------------------------
    void rg_Paint(qint32 topNode = -1);
    qint32 rg_AddIcon(const QByteArray& pictureData);
    // The same with a picture at hand.
    qint32 addIconImage(const QImage& picture);
    // A screen row of a y coordinate of the display surface.
    qint32 screenRow(qint32 y) const;

    // --- children, for owners and tests ---------------------------------------------------------
    plat::ui::Control* displaySurface() const;
    QLineEdit* renameBox() const;
    rg_VelmoraGunDongTiao1* vScrollBar() const { return m_vBar; }
    rg_VelmoraGunDongTiao1* hScrollBar() const { return m_hBar; }
    const plat::ui::Canvas& drawing() const { return m_drawing; }
    qint32 clientWidth() const { return std::max(0, width() - 2); }
    qint32 clientHeight() const { return std::max(0, height() - 2); }
    // Paint calls that passed the entry test / passes started (restarts included), for tests.
    qint32 paintCalls() const { return m_paintCalls; }
    qint32 paintPasses() const { return m_paintPasses; }

    // --- events (first arguments: the tree box and the binding's extra value) -----------------
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64)> rg_FocusLost;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, const QStringList& paths)> rg_FilesDropped;
    plat::Event<qint32(rg_VelmoraShuXingKuang*, qint64, qint32 node, qint32 color)> rg_QueryNodeTextColor;
    plat::Event<qint32(rg_VelmoraShuXingKuang*, qint64, qint32 node, qint32 color)> rg_QuerySelectionBackColor;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, qint32 node, QString& text)> rg_QueryNodeText;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64)> rg_RightClicked;
    // Non-zero: the new text is not stored.
    plat::Event<qint32(rg_VelmoraShuXingKuang*, qint64, qint32 node, const QString& oldText, const QString& newText)>
        rg_RenameCommitted;
    // Non-zero cancels; the handler may change the text to edit.
    plat::Event<qint32(rg_VelmoraShuXingKuang*, qint64, qint32 node, QString& text)> rg_RenameStarting;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, qint32 node, qint32 cause, qint32 sameNode)>
        rg_CurrentNodeChanged;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, qint32 node)> rg_HoverNodeChanged;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, qint32 key, qint32 modifiers)> rg_KeyDown;
    // Non-zero cancels.
    plat::Event<qint32(rg_VelmoraShuXingKuang*, qint64, qint32 node)> rg_NodeExpanding;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, qint32 node)> rg_ExpandToggled;
    // Non-zero cancels.
    plat::Event<qint32(rg_VelmoraShuXingKuang*, qint64, qint32 node)> rg_CheckChanging;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, qint32 node)> rg_CheckChanged;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, qint32 node)> rg_NodeClicked;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64, const QString& text, qint32 icon, qint32 selectedIcon,
                     qint64 data, quint8 expand, quint8 check, qint32 textColor, qint32 backColor, qint32 level)>
        rg_NodeAdded;
    plat::Event<void(rg_VelmoraShuXingKuang*, qint64)> rg_Hidden;

protected:
    void onCreate() override;
    void onShown() override;
    void onHidden() override;
    void onResized(int width, int height) override;
    void onTimer(int id) override;

private:
    friend class TreeSurface;
    friend class TreeRenameBox;

    bool validNode(qint32 node) const { return node >= 0 && node < qint32(m_nodes.size()); }
    void fillLocator(qint32 node, NodeLocator* locator) const;
    void changed() { ++m_version; }
    // Replaces count nodes from first by the records.
    void spliceRecords(qint32 first, qint32 count, TreeNodeRecords records);
    // Structural answers by walking the vector (while the tables are stale).
    qint32 scanLastDescendant(qint32 node) const;
    qint32 scanParent(qint32 node) const;
    qint32 scanPreviousSibling(qint32 node) const;
    qint32 scanNextSibling(qint32 node) const;
    // Index of the node's last descendant, the node itself when it has none.
    qint32 subtreeEnd(qint32 node) const;
    void buildIndexTables();
    void rebuildVisibleRows();
    void ensureRowMap() const;
    void markVisibleRowsStale() { m_visibleVersion = -1; }
    void updateVisibleRowsAfterToggle(qint32 node, bool wasExpanded);
    void applyExpand(qint32 node, quint8 newState);
    quint8 nextCheckState(quint8 old) const;
    void repaintIfAuto(qint32 noRedraw = 0);
    void fireCurrentNodeChanged(qint32 node, qint32 cause, qint32 same);
    qint32 rowsPerPage() const;
    void setVBarPositionNow(qint32 position);
    qint32 vBarPosition() const;
    qint32 vBarMaximum() const;
    void onScrollBarMoved(rg_VelmoraGunDongTiao1* bar, qint32 position);
    void onDragEnded();
    void onSurfaceFocusLost();
    void runPendingRename();

    // Painting.
    bool paintPass();  // false: the pass stopped (a new paint was started or must restart)
    QFont rowFont(bool bold, bool underline) const;
    void drawFrame();

    TreeNodeRecords m_nodes;
    qint64 m_version = 0;
    bool m_shortRecords = false;

    // Index tables, built together for m_tablesVersion.
    qint64 m_tablesVersion = -1;
    std::vector<qint32> m_lastDescendant, m_parent, m_previousSibling, m_nextSibling;

    // Visible rows: node indexes in display order, and the row of each node (rebuilt on demand).
    std::vector<qint32> m_visibleRows;
    qint64 m_visibleVersion = 0;
    mutable std::vector<qint32> m_rowOfNode;
    mutable bool m_rowMapValid = false;

    // Paint guard: a paint asked for while one runs restarts the running one.
    rg_Velmora_MingLingJi::rg_VelmoraDuiLieWeiYiLei m_paintGuard;
    plat::ui::Canvas m_drawing;
    QFont m_fonts[4];
    qint32 m_requestedTop = -1;  // a top node asked for, taken by the next pass
    qint32 m_paintCalls = 0;
    qint32 m_paintPasses = 0;

    // Keys: an Up or Down arriving while the previous one is handled is dropped.
    std::mutex m_keyLock;
    qint32 m_keyReady = 1;

    // Rename.
    qint32 m_renameNode = -1;
    QString m_renameText;
    qint64 m_renameVersion = -1;
    qint32 m_renameLevel = -1;
    QString m_renameOriginal;

    QWidget* m_client = nullptr;  // the area inside the frame; parent of every child
    TreeSurface* m_display = nullptr;
    TreeRenameBox* m_edit = nullptr;
    plat::ui::Control* m_hBacking = nullptr;
    plat::ui::Control* m_vBacking = nullptr;
    rg_VelmoraGunDongTiao1* m_vBar = nullptr;
    rg_VelmoraGunDongTiao1* m_hBar = nullptr;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
