// The tree box's expansion with the upkeep of the visible rows, check-state cycles, the current
// node, bringing a node into view, the inline rename, and the mouse and keys of the display
// surface.
#include "tree/tree_box.h"

#include "platform/paths.h"
#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "tree/tree_box_parts.h"
#include "util/ui/font_description.h"

#include <algorithm>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

namespace {

// Turns user input into changes of the tree's state, and those into events and repaints. A press
// or move is mapped to a screen row, checked against the drawn nodes and their box positions, and
// then acts on that node. Handlers asked beforehand can veto an expansion, a check or a rename by
// a nonzero answer. Expansion goes through applyExpand, which keeps the visible rows in step. A
// rename by click is armed by the press and started after the release, and its commit checks that
// the node is still the same one.
constexpr qint32 NoBox = 0x7FFFFFFF;

// The expand byte toggled: 0 <-> 2, 1 <-> 3; other values stay.
quint8 toggledExpand(quint8 e)
{
    if (e == 0 || e == 2)
        return quint8(2 - e);
    if (e == 1 || e == 3)
        return quint8(4 - e);
    return e;
}

// Both borders are excluded: left 10 and width 9 accept 11 to 18. A row without the box is turned
// down before left + width, which would overflow, is computed.
bool strictlyInside(qint32 x, qint32 left, qint32 width) { return left != NoBox && x > left && x < left + width; }

}  // namespace

void rg_VelmoraShuXingKuang::repaintIfAuto(qint32 noRedraw)
{
    if (rg_AutoRedraw && !noRedraw)
        rg_Paint(-1);
}

void rg_VelmoraShuXingKuang::fireCurrentNodeChanged(qint32 node, qint32 cause, qint32 same)
{
    rg_CurrentNodeChanged.fire(this, rg_CurrentNodeChanged.extra(), node, cause, same);
}

// With margin 2, height 18 and spacing 2, y 45 gives 43 / 20 = row 2. The result can lie past the
// drawn rows, so callers check it before indexing.
qint32 rg_VelmoraShuXingKuang::screenRow(qint32 y) const
{
    return (y - rg_Margin) / std::max(1, rg_RowHeight + rg_RowSpacing);
}

// --- expansion and checks -------------------------------------------------------------------------

void rg_VelmoraShuXingKuang::applyExpand(qint32 node, quint8 newState)
{
    TreeNodeRecord& r = m_nodes[size_t(node)];
    // Only crossing the line between 1 and 2 shows or hides rows; a change from 0 to 1 leaves the
    // list alone.
    const bool wasExpanded = r.expand >= 2;
    r.expand = newState;
    if (wasExpanded != (newState >= 2))
        updateVisibleRowsAfterToggle(node, wasExpanded);
}

qint32 rg_VelmoraShuXingKuang::rg_SetExpanded(qint32 node, qint32 expanded, qint32 toggle, NodeLocator* locator)
{
    if (!rg_LocateNode(node, locator))
        return 0;
    const quint8 old = m_nodes[size_t(node)].expand;
    // Without toggle the low bit is kept and 2 is added to expand: 1 becomes 3 when expanding, 3
    // becomes 1 when collapsing. A node already in the wanted state keeps its byte.
    const quint8 e = toggle ? toggledExpand(old) : quint8(((old == 1 || old == 3) ? 1 : 0) + (expanded ? 2 : 0));
    applyExpand(node, e);
    repaintIfAuto();
    return 1;
}

qint32 rg_VelmoraShuXingKuang::rg_SetCheckState(qint32 node, quint8 state, qint32 cycle, NodeLocator* locator,
                                                qint32 noRedraw)
{
    return rg_SetNodeState(node, std::nullopt, KeepState, cycle ? AdvanceState : state, locator, noRedraw);
}

// --- current node and view ------------------------------------------------------------------------

qint32 rg_VelmoraShuXingKuang::rg_GetCurrentNode() const { return validNode(rg_CurrentNode) ? rg_CurrentNode : -1; }

void rg_VelmoraShuXingKuang::rg_SelectNode(qint32 node)
{
    rg_CurrentNode = validNode(node) ? node : -1;
    if (rg_AutoRedraw) {
        const qint32 top = rg_TopNode;
        rg_EnsureVisible(rg_CurrentNode);
        if (rg_TopNode < top)
            rg_EnsureVisible(rg_CurrentNode);
    }
    fireCurrentNodeChanged(rg_CurrentNode, rg_SelectionCause, 0);
    // The cause holds for one selection; left set, the next selection by program would be reported
    // as a key press.
    rg_SelectionCause = 0;
}

qint32 rg_VelmoraShuXingKuang::rowsPerPage() const
{
    const qint32 h = clientHeight() - (rg_HBarShown && m_hBar ? m_hBar->height() + 1 : 0);
    return std::max(1, h / std::max(1, rg_RowHeight + rg_RowSpacing));
}

void rg_VelmoraShuXingKuang::rg_EnsureVisible(qint32 node, NodeLocator* locator)
{
    if (!rg_LocateNode(node, locator)) {
        repaintIfAuto();
        return;
    }
    // The collapsed ancestors, outermost first.
    QList<qint32> collapsed;
    for (qint32 p = rg_GetParentNode(node); p >= 0; p = rg_GetParentNode(p)) {
        if (m_nodes[size_t(p)].expand < 2)
            collapsed.prepend(p);
    }
    // The list must name today's nodes before entries are looked up or spliced.
    if (!visibleRowsCurrent())
        rebuildVisibleRows();
    // An ancestor must have a row itself before its own rows can be spliced in, hence the
    // outermost opens first. The final 1 holds back the repaint until all are open.
    for (qint32 p : collapsed)
        rg_SetNodeState(p, std::nullopt, AdvanceState, KeepState, nullptr, 1);

    const qint32 page = rowsPerPage();
    const qint32 entry = rg_FindVisibleEntry(node);
    const qint32 topEntry = rg_FindVisibleEntry(rg_TopNode);
    if (entry >= 0 && topEntry >= 0 && entry >= topEntry && entry < topEntry + page) {
        rg_Paint(-1);
        return;
    }
    // Bar positions count from 1 while entries count from 0. Entry 25 with a page of 10 gives
    // position 17, so entries 16 to 25 show and the node lands on the last row; entry 5 gives -3
    // and ends at the top.
    const qint32 position = entry < 0 ? vBarMaximum() : entry - page + 2;
    const qint32 current = vBarPosition();
    if (position >= 1 && position != current) {
        if (position > vBarMaximum())
            rg_Paint(-1);
        const qint32 hShownBefore = rg_HBarShown;
        setVBarPositionNow(position);
        // A horizontal bar that has just appeared takes room from the page, so one more row is
        // scrolled to keep the node above it.
        if (!hShownBefore && rg_HBarShown)
            setVBarPositionNow(position + 1);
    } else if (position < 1) {
        if (current != 1)
            setVBarPositionNow(1);
        else
            rg_Paint(visibleRowCount() > 0 ? m_visibleRows[0] : 0);
    } else if (visibleRowCount() > 0) {
        // The bar is where it should be, but the rows drawn may not be: draw from its position.
        rg_Paint(m_visibleRows[size_t(std::min(position, visibleRowCount()) - 1)]);
    } else {
        rg_Paint(-1);
    }
}

// --- rename ----------------------------------------------------------------------------------------

qint32 rg_VelmoraShuXingKuang::rg_BeginRename(qint32 node, qint32 row)
{
    if (!validNode(node) || !m_edit)
        return 0;
    QString text = m_nodes[size_t(node)].text;
    if (rg_RenameStarting.fireOr(0, this, rg_RenameStarting.extra(), node, text) != 0)
        return 0;
    // Row -1 asks for the row to be found among the drawn nodes. A node that is already current is
    // just brought into view, since rg_SelectNode would fire a change event.
    if (row == -1) {
        if (node == rg_GetCurrentNode())
            rg_EnsureVisible(node);
        else
            rg_SelectNode(node);
        row = qint32(rg_DrawnNodes.indexOf(rg_GetCurrentNode()));
        if (row < 0)
            return 0;
        node = rg_GetCurrentNode();
    }
    // Handlers have run since the first check and may have changed the nodes, so both are checked
    // again before indexing.
    if (row < 0 || row >= rg_DrawnNodes.size() || !validNode(node))
        return 0;
    rg_RenameActive = 1;
    rg_Velmora_MingLingJi::rg_VelmoraZiTiLei1 font;
    font.face = rg_FontFace;
    font.size = rg_FontSize;
    m_edit->setFont(plat::ui::fontFromDescription(font.rg_ToText()));

    const qint32 hitLeft = rg_HitLeft[row], hitRight = rg_HitRight[row];
    const qint32 left = rg_Margin - 1 + hitLeft + rg_IconWidth + (m_display ? m_display->x() : 0);
    // With hit range 40 to 120, icon 18 and margin 2 the width is 120 - 40 - 18 - 2 + 6 = 66. It
    // is raised to three text heights if smaller, then cut at the client's right edge to no less
    // than 1.
    qint32 width = std::max(hitRight - hitLeft - rg_IconWidth - rg_Margin + 6, 3 * rg_TextHeight);
    width = std::max(1, std::min(width, clientWidth() - left));
    const qint32 top = (rg_RowHeight + rg_RowSpacing) * row + rg_Margin;
    m_edit->setGeometry(left, top, width, std::max(1, rg_RowHeight));

    // The box shows the shown text; left unchanged, the commit hands back the exact old text.
    m_edit->setText(plat::displayPath(text));
    m_renameText = text;
    m_renameNode = node;
    m_renameVersion = m_version;
    m_renameOriginal = m_nodes[size_t(node)].text;
    m_renameLevel = m_nodes[size_t(node)].level;
    m_edit->show();
    m_edit->raise();
    m_edit->selectAll();
    m_edit->setFocus(Qt::OtherFocusReason);
    return 1;
}

void rg_VelmoraShuXingKuang::rg_CommitRename()
{
    if (!rg_RenameActive)
        return;  // hiding the box takes its focus away: that second commit does nothing
    rg_RenameActive = 0;
    // Focus is read before hiding, which takes it away. It returns to the display only if the box
    // had it, so a commit caused by focus moving elsewhere does not pull it back.
    const bool hadFocus = m_edit->hasFocus();
    if (m_edit->isVisible())
        m_edit->hide();
    if (hadFocus && m_display)
        m_display->setFocus(Qt::OtherFocusReason);
    QString newText = m_edit->text();
    if (newText == plat::displayPath(m_renameText))
        newText = m_renameText;
    const qint32 node = m_renameNode;
    m_renameNode = -1;
    // When the nodes changed meanwhile, the index may name another node now: such an edit is
    // dropped rather than applied to the wrong node.
    const auto sameNode = [&] {
        if (!validNode(node))
            return false;
        if (m_version == m_renameVersion)
            return true;
        const TreeNodeRecord& r = m_nodes[size_t(node)];
        return r.text == m_renameOriginal && r.level == m_renameLevel;
    };
    if (!sameNode())
        return;
    // The handler may edit the nodes itself, so the version before the call tells whether the
    // index and the new text can still be applied.
    const qint64 before = m_version;
    if (rg_RenameCommitted.fireOr(0, this, rg_RenameCommitted.extra(), node, m_renameText, newText) != 0)
        return;
    if (m_version != before || !validNode(node))
        return;  // the handler changed the tree itself
    m_nodes[size_t(node)].text = newText;
    changed();
    repaintIfAuto();
}

void rg_VelmoraShuXingKuang::runPendingRename()
{
    if (!rg_RenamePending)
        return;
    rg_RenamePending = 0;
    if (rg_MouseRow >= 0 && rg_MouseRow < rg_DrawnNodes.size())
        rg_BeginRename(rg_GetCurrentNode(), rg_MouseRow);
}

// --- mouse ----------------------------------------------------------------------------------------

void rg_VelmoraShuXingKuang::rg_OnMousePress(qint32 button, qint32 x, qint32 y)
{
    if (rg_PressGuard)
        return;
    // A handler can let further input in while it runs; the guard drops such a press.
    rg_PressGuard = 1;
    rg_RenamePending = 0;
    // Clears the guard on each way out, including the early returns after a box click.
    struct Release {
        qint32& guard;
        ~Release() { guard = 0; }
    } release{rg_PressGuard};

    const qint32 row = screenRow(y);
    rg_MouseRow = row;
    if (row >= 0 && row < rg_DrawnNodes.size()) {
        const qint32 node = rg_DrawnNodes[row];
        // Boxes answer to the left button alone; a veto still ends the press here, so a click on a
        // box does not select the row.
        if (button == 1) {
            if (strictlyInside(x, rg_ExpandBoxLeft[row], rg_BoxSize)) {
                if (rg_NodeExpanding.fireOr(0, this, rg_NodeExpanding.extra(), node) == 0) {
                    rg_SetExpanded(node, 0, 1);
                    rg_ExpandToggled.fire(this, rg_ExpandToggled.extra(), node);
                }
                return;
            }
            if (strictlyInside(x, rg_CheckBoxLeft[row], rg_CheckBoxSize)) {
                if (rg_CheckChanging.fireOr(0, this, rg_CheckChanging.extra(), node) == 0) {
                    rg_SetCheckState(node, 0, 1);
                    rg_CheckChanged.fire(this, rg_CheckChanged.extra(), node);
                }
                return;
            }
        }
        if (x > rg_HitLeft[row] && x < rg_HitRight[row]) {
            const bool same = rg_GetCurrentNode() == node;
            const qint32 hitLeft = rg_HitLeft[row];
            rg_CurrentNode = node;
            repaintIfAuto();
            if (!same || rg_ReportSameNode)
                fireCurrentNodeChanged(node, button == 1 ? CauseLeftClick : CauseRightClick, same ? 1 : 0);
            // Only a left click right of the icon on the node that was already current arms a
            // rename; the first click just selects.
            if (same && rg_RenameByClick && button == 1 && x > hitLeft + rg_IconWidth + rg_Margin)
                rg_RenamePending = 1;
            // The node is read again because a handler of the change event may have moved the
            // selection.
            if (button == 1)
                rg_NodeClicked.fire(this, rg_NodeClicked.extra(), rg_GetCurrentNode());
            else
                rg_RightClicked.fire(this, rg_RightClicked.extra());
            return;
        }
    }
    rg_NodeClicked.fire(this, rg_NodeClicked.extra(), -1);
    if (rg_ClearOnEmptyClick) {
        rg_CurrentNode = -1;
        repaintIfAuto();
        fireCurrentNodeChanged(-1, CauseLeftClick, 0);
    }
}

void rg_VelmoraShuXingKuang::rg_OnMouseRelease(qint32 y)
{
    if (!rg_RenamePending)
        return;
    rg_RenameRow = screenRow(y);
    if (rg_RenameRow != rg_MouseRow || rg_MouseRow < 0 || rg_MouseRow >= rg_DrawnNodes.size()) {
        rg_RenamePending = 0;
        return;
    }
    // The delay gives a second press or a double click time to clear rg_RenamePending.
    setTimer(RenameTimer, 200);
}

void rg_VelmoraShuXingKuang::rg_OnDoubleClick(qint32 x)
{
    if (rg_RenameActive)
        return;
    const qint32 row = rg_MouseRow;
    if (row < 0 || row >= rg_DrawnNodes.size())
        return;
    if (strictlyInside(x, rg_ExpandBoxLeft[row], rg_BoxSize) ||
        strictlyInside(x, rg_CheckBoxLeft[row], rg_CheckBoxSize))
        return;  // the press already acted
    if (!(x > rg_HitLeft[row] && x < rg_HitRight[row]))
        return;
    rg_RenamePending = 0;
    // The node asked about is the node toggled (the row's node, whatever the hover state says).
    const qint32 node = rg_DrawnNodes[row];
    if (rg_NodeExpanding.fireOr(0, this, rg_NodeExpanding.extra(), node) == 0)
        rg_SetNodeState(node, std::nullopt, AdvanceState, KeepState);
}

void rg_VelmoraShuXingKuang::rg_OnMouseMove(qint32 x, qint32 y)
{
    const qint32 row = screenRow(y);
    rg_MouseRow = row;
    if (row >= 0 && row < rg_DrawnNodes.size() && x > rg_HitLeft[row] && x < rg_HitRight[row]) {
        const qint32 node = rg_DrawnNodes[row];
        rg_HoverNode = node;
        // Moves within one node stop here, so paint, event and tip happen once per entry. The
        // field is set first, so a nested move over the same node reports nothing.
        if (node != rg_LastReportedHover) {
            rg_LastReportedHover = node;
            if (rg_HotTracking)
                rg_Paint(-1);
            rg_HoverNodeChanged.fire(this, rg_HoverNodeChanged.extra(), node);
            if (m_display)
                m_display->setTipText(rg_RowTips.value(row));
        }
        return;
    }
    rg_HoverNode = -1;
    if (m_display)
        m_display->setTipText(QString());
    if (rg_LastReportedHover != -1) {
        rg_LastReportedHover = -1;
        if (rg_HotTracking)
            rg_Paint(-1);
    }
}

// --- keys -------------------------------------------------------------------------------------------

bool rg_VelmoraShuXingKuang::rg_OnKey(qint32 key, qint32 modifiers)
{
    using namespace plat::ui;
    bool handled = false;
    if (key == VkUp || key == VkDown) {
        if (!visibleRowsCurrent())
            rebuildVisibleRows();
        {
            // One arrow step runs at a time; another that arrives during it is dropped. The lock
            // covers just the flag and is released before rg_SelectNode, whose handlers could come
            // back here.
            std::lock_guard lock(m_keyLock);
            if (visibleRowCount() == 0 || !m_keyReady)
                return false;
            m_keyReady = 0;
        }
        qint32 row = rg_GetVisibleRow(rg_GetCurrentNode()) + (key == VkUp ? -1 : 1);
        // Rows wrap around: with 5 rows, Down from row 5 gives 6 and goes to 1, Up from row 1
        // gives 0 and goes to 5.
        if (row < 1)
            row = visibleRowCount();
        else if (row > visibleRowCount())
            row = 1;
        rg_SelectionCause = CauseKeyboard;
        rg_SelectNode(m_visibleRows[size_t(row - 1)]);
        {
            std::lock_guard lock(m_keyLock);
            m_keyReady = 1;
        }
        handled = true;
    } else if (key == VkF1 + 1) {  // F2
        if (rg_GetCurrentNode() >= 0)
            rg_BeginRename(rg_GetCurrentNode(), -1);
        handled = true;
    } else if ((key == VkLeft || key == VkRight) && (modifiers & ModAlt)) {
        if (rg_HBarShown && m_hBar) {
            qint32 position;
            {
                std::lock_guard lock(m_hBar->positionLock());
                position = m_hBar->rg_Position;
            }
            m_hBar->rg_SetPosition(position + (key == VkLeft ? -1 : 1));
        }
        handled = true;
    } else if (key == VkLeft || key == VkRight) {
        const qint32 node = rg_GetCurrentNode();
        // The node is checked again after the handler, which may have removed it.
        if (node >= 0 && rg_NodeExpanding.fireOr(0, this, rg_NodeExpanding.extra(), node) == 0 && validNode(node)) {
            const quint8 e = m_nodes[size_t(node)].expand;
            // The low bit is kept and Right sets 2 while Left clears it: 1 becomes 3, 2 becomes 0,
            // and an open node stays open on Right.
            applyExpand(node, quint8((e & 1) | (key == VkRight ? 2 : 0)));
            repaintIfAuto();
        }
        handled = true;
    }
    rg_KeyDown.fire(this, rg_KeyDown.extra(), key, modifiers);
    return handled;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
