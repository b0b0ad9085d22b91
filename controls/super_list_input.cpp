// The super list box: mouse and keyboard input, selection, column resizing, drag-selection,
// in-place editing and the list's events.
#include "controls/super_list.h"

#include "controls/scroll_bar.h"
#include "controls/super_list_parts.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "util/text_helpers.h"
#include "util/ui/dpi_commands.h"

#include <QCursor>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using plat::ui::ModCtrl;
using plat::ui::ModShift;
using rg_Velmora_MingLingJi::rg_MakeLong;
using rg_Velmora_MingLingJi::rg_ScaleByDpi;

// A null source belongs to neither surface, also while the surface pointers are themselves null.
bool rg_VelmoraChaoLieKuang1::isBody(QWidget* source) const { return source && source == m_body; }
bool rg_VelmoraChaoLieKuang1::isHeader(QWidget* source) const { return source && source == m_header; }

quint8 rg_VelmoraChaoLieKuang1::headerCheckState() const
{
    // A press on the header's check box changes this value under the same lock.
    std::lock_guard lock(rg_ListLock);
    return rg_HeaderCheckState;
}

void rg_VelmoraChaoLieKuang1::rg_SetHeaderClickedHandler(HeaderClickedHandler handler,
                                                         const plat::EventReceiver* receiver, qint64 extra)
{
    // A handler needs a receiver to be bound to; leaving out either one removes the current
    // binding.
    if (!handler || !receiver)
        rg_HeaderClicked.unbind();
    else
        rg_HeaderClicked.bind(receiver, std::move(handler), extra);
}

void rg_VelmoraChaoLieKuang1::rg_SetRowDoubleClickedHandler(RowDoubleClickedHandler handler,
                                                            const plat::EventReceiver* receiver, qint64 extra)
{
    if (!handler || !receiver)
        rg_RowDoubleClicked.unbind();
    else
        rg_RowDoubleClicked.bind(receiver, std::move(handler), extra);
}

qint32 rg_VelmoraChaoLieKuang1::rg_FireRowSelected(qint32 row, qint32 cause)
{
    // The cause tells a handler where the selection came from: 1 for the left button, 2 for the
    // arrow keys, 3 for the right button. The row is -1 after a press on empty space.
    rg_RowSelected.fire(this, rg_RowSelected.extra(), row, cause);
    return 0;
}

// --- mouse moves ------------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::rg_OnMouseMoveRaw(QWidget* source, qint32 x, qint32 y)
{
    // Header moves only keep the hover timer going; the column under the pointer is found in its
    // ticks.
    if (isHeader(source)) {
        followHeaderHover(x, y);
        return;
    }
    if (!isBody(source))
        return;
    if (!rg_LeftPressed) {
        rg_OnMouseMove(x, y, 0);
        return;
    }
    // The first move after a press is used up here instead of updating the hover cell. With
    // multiple selection and the button still down it starts drag-selection; otherwise later moves
    // are followed again as usual.
    rg_LeftPressed = 0;
    if (rg_MultiSelect && !isTimerRunning(DragTimer) && plat::ui::isKeyHeld(plat::ui::VkLButton))
        setTimer(DragTimer, 10);
}

// Finds the cell under a point of the body, sets the tooltip and reports a change of cell. With
// force the work is done for an unchanged position too, which callers need after a scroll or at a
// press, when the cell may differ although the pointer did not move.
void rg_VelmoraChaoLieKuang1::rg_OnMouseMove(qint32 x, qint32 y, qint32 force)
{
    if (!force && x == rg_LastMouseX && y == rg_LastMouseY)
        return;
    rg_LastMouseX = x;
    rg_LastMouseY = y;
    // The row is found by dividing by the pitch, so a pitch of 0 has to be turned away first.
    if (pitch() <= 0 || !m_body)
        return;
    const qint32 slot = y / pitch();
    const qint32 r = rg_TopRow + slot;
    // y is tested by itself because integer division rounds toward zero: -5 / 24 is 0 and would
    // pass for the first slot.
    if (y < 0 || r < 0 || r >= rowCount()) {
        m_body->setTipText(QString());
        rg_HoverRow = -1;
        rg_HoverColumn = -1;
        return;
    }
    // Finds the first column whose right edge lies beyond x. Hidden columns are passed over, as
    // they repeat an edge: with edges 100, 100 and 180, x = 100 gives position 2.
    qint32 d = 0;
    while (d < rg_ColumnRights.size() && rg_ColumnRights[d] <= x)
        ++d;
    // Right of the last column the row still counts as hovered, but no column does, and the change
    // event is not fired.
    if (d >= rg_ColumnRights.size()) {
        m_body->setTipText(QString());
        rg_HoverRow = r;
        rg_HoverColumn = -1;
        return;
    }
    const qint32 c = rg_ShownColumns[d];
    // The tooltip is the cell's as drawn now, also when the page changed under a still mouse.
    m_body->setTipText(rg_CellTips.value(rg_MakeLong(slot, d)));
    // The comparison comes before the fields are overwritten, and the event after, so a handler
    // that reads the hover cell finds the new one.
    const bool changed = r != rg_HoverRow || c != rg_HoverColumn;
    rg_HoverRow = r;
    rg_HoverColumn = c;
    if (changed)
        rg_HoverCellChanged.fire(this, rg_HoverCellChanged.extra(), r, c);
}

// --- timers -----------------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::onTimer(int id)
{
    switch (id) {
    case HeaderHoverTimer:
        headerHoverTick();
        break;
    case ResizeTimer:
        resizeTick();
        break;
    case DragTimer:
        dragTick();
        break;
    default:
        break;
    }
}

void rg_VelmoraChaoLieKuang1::followHeaderHover(qint32 x, qint32 y)
{
    // One timer serves the whole stay over the header, so the moves that follow have nothing to
    // start.
    if (isTimerRunning(HeaderHoverTimer))
        return;
    const QPoint cursor = plat::ui::cursorPos();
    // Cursor position minus local position is the header's corner on the screen. A cursor at 500
    // with x = 20 gives 480, and a later tick at 530 then knows it is at 50 without needing
    // another mouse event.
    rg_HeaderOriginX = cursor.x() - x;
    rg_HeaderOriginY = cursor.y() - y;
    setTimer(HeaderHoverTimer, 20);
}

void rg_VelmoraChaoLieKuang1::headerHoverTick()
{
    const QPoint cursor = plat::ui::cursorPos();
    const qint32 x = cursor.x() - rg_HeaderOriginX;
    const qint32 y = cursor.y() - rg_HeaderOriginY;
    // Leaving the header is noticed by this test in the tick. It stops the timer and takes away
    // the highlight, so the next move over the header starts afresh.
    if (x < 0 || y < 0 || x >= m_header->width() || y >= m_header->height()) {
        clearTimer(HeaderHoverTimer);
        rg_HotColumn = -1;
        rg_LastHotColumn = -1;
        rg_LayoutAndRedraw(1, 0);
        return;
    }
    // During a resize the pointer may pass over other columns; a hit test then would change
    // rg_ResizeColumn in the middle of the drag.
    if (isTimerRunning(ResizeTimer))
        return;
    headerHitAt(x);
}

void rg_VelmoraChaoLieKuang1::headerHitAt(qint32 x)
{
    QList<qint32> widths;
    {
        // The widths are copied so that the lock is free again before the redraws below, which
        // take it themselves.
        std::lock_guard lock(rg_ListLock);
        for (const Column& c : rg_Columns)
            widths.append(c.rg_Width);
    }
    qint32 L = 0, R = 0;
    for (qint32 l = std::max(0, rg_FirstColumn); l < widths.size(); ++l, L = R) {
        R = L + std::max(0, rg_ScaleByDpi(widths[l]));  // a hidden column takes no room, as drawn
        if (!(L <= x && x < R))
            continue;
        // Both sides of a border can be grabbed. For a column from 100 to 180 with a margin of 4,
        // x from 177 resizes this column and x below 104 the one before it. The column that starts
        // at 0 has no border on its left.
        if (x > R - rg_CellMargin || (x < L + rg_CellMargin && L > 0)) {
            m_header->setCursor(Qt::SizeHorCursor);
            rg_ResizeColumn = x > R - rg_CellMargin ? l : l - 1;
            rg_HotColumn = rg_ResizeColumn == -1 ? l : -1;
        } else {
            // Away from the borders the column is hot and nothing is up for resizing;
            // rg_OnLeftButtonDown decides between a click and a resize by these two fields.
            m_header->setCursor(Qt::ArrowCursor);
            rg_ResizeColumn = -1;
            rg_HotColumn = l;
        }
        // This runs every timer tick, so the header is redrawn only when the hot column has
        // changed.
        if (rg_HotColumn != rg_LastHotColumn) {
            rg_LastHotColumn = rg_HotColumn;
            rg_LayoutAndRedraw(1, 0);
        }
        return;
    }
    // Right of every column: the last one's right edge can still be taken.
    if (!widths.isEmpty() && x < R + rg_CellMargin) {
        // A strip one margin wide beyond the last column resizes it, so that a column drawn up to
        // the edge can still be taken from outside.
        m_header->setCursor(Qt::SizeHorCursor);
        rg_ResizeColumn = qint32(widths.size()) - 1;
    } else {
        m_header->setCursor(Qt::ArrowCursor);
        rg_ResizeColumn = -1;
    }
    rg_HotColumn = -1;
    if (rg_LastHotColumn != -1) {
        rg_LastHotColumn = -1;
        rg_LayoutAndRedraw(1, 0);
    }
}

void rg_VelmoraChaoLieKuang1::resizeTick()
{
    // The end of a resize is found by asking for the button's state, so it also ends when the
    // button is released outside the control.
    if (!plat::ui::isKeyHeld(plat::ui::VkLButton)) {
        clearTimer(ResizeTimer);
        return;
    }
    const qint32 x = plat::ui::cursorPos().x();
    if (x == rg_LastCursorX)
        return;
    rg_LastCursorX = x;
    const double scale = std::max(1.0, plat::ui::scaleFactor());
    // Widths are stored unscaled while the drag is measured in screen pixels. Starting at 150
    // pixels and moving 30 to the right at a scale of 1.5 stores 180 / 1.5 = 120. Dragging past
    // the left edge gives 0, which hides the column.
    qint32 width = qint32(std::trunc(std::max(0, rg_ResizeStartWidth + x - rg_ResizeStartX) / scale));
    const qint32 barWidth = rg_VScrollShown && m_vBar ? m_vBar->width() : 0;
    width = std::max(0, std::min(width, m_body->width() - barWidth));
    {
        std::lock_guard lock(rg_ListLock);
        // The columns may have changed since the press, so the index is checked again under the
        // lock before it is used.
        if (rg_ResizeColumn < 0 || rg_ResizeColumn >= rg_Columns.size())
            return;
        rg_Columns[rg_ResizeColumn].rg_Width = width;
    }
    if (rg_AutoRedraw)
        rg_LayoutAndRedraw(0, 0);
}

void rg_VelmoraChaoLieKuang1::dragTick()
{
    if (!plat::ui::isKeyHeld(plat::ui::VkLButton)) {
        clearTimer(DragTimer);
        return;
    }
    const QPoint cursor = plat::ui::cursorPos();
    // Nothing happens while the pointer rests, so with the pointer outside the body the list
    // scrolls one row for each tick in which it has moved.
    if (cursor.y() == rg_LastCursorY && cursor.x() == rg_LastCursorX)
        return;
    rg_LastCursorY = cursor.y();
    rg_LastCursorX = cursor.x();
    // Turns the screen movement since the press into body coordinates: pressed at y = 40 with the
    // cursor at 540, a cursor now at 600 means 100. The value may lie outside the body, which is
    // what starts the scrolling below.
    rg_DragY = rg_PressY + cursor.y() - rg_PressScreenY;
    const qint32 rows = rowCount();
    if (rg_DragY > m_body->height()) {
        // The limit leaves the last row clear of the bottom edge, or of the horizontal bar. With
        // 30 rows, 10 per page and no bar, the top row goes up to 21; with the bar it goes up to
        // 22.
        if (rg_TopRow + rg_RowsPerPage + (rg_HScrollShown ? 0 : 1) - 2 < rows)
            ++rg_TopRow;
    } else if (rg_DragY < 0) {
        if (rg_TopRow >= 1)
            --rg_TopRow;
    }
    if (pitch() > 0)
        rg_DragTargetRow = rg_DragY / pitch() + rg_TopRow;
    // The range is built anew only when the target row changes. It replaces the whole selection
    // and runs upward in row order whichever way the drag goes: anchor 5 and target 2 select 2 to
    // 5. Targets outside the list are cut to its first and last row.
    if (rg_DragTargetRow != rg_DragRow) {
        rg_DragRow = rg_DragTargetRow;
        std::lock_guard lock(rg_ListLock);
        const qint32 n = qint32(rg_Rows.size());
        const qint32 from = std::max(0, std::min(rg_AnchorRow, rg_DragTargetRow));
        const qint32 to = std::min(n - 1, std::max(rg_AnchorRow, rg_DragTargetRow));
        rg_SelectedRows.clear();
        for (qint32 r = from; r <= to; ++r)
            rg_SelectedRows.append(r);
    }
    // The vertical bar counts from 1, so the top row plus one is its position. If it is there
    // already, just the rows whose selection changed need painting.
    if (rg_VScrollShown && vBarPosition() != rg_TopRow + 1)
        setVBarPosition(rg_TopRow + 1);
    else
        rg_DrawRows(-1, -1, 0, 1, 0, 0);
}

// --- presses ----------------------------------------------------------------------------------

void rg_VelmoraChaoLieKuang1::rg_OnLeftButtonDown(QWidget* source, qint32 button, qint32 x, qint32 y, qint32 modifiers)
{
    const bool ctrl = modifiers & ModCtrl;
    const bool shift = modifiers & ModShift;
    if (isBody(source)) {
        // Both the row and the place within it come from dividing by the pitch.
        if (pitch() <= 0)
            return;
        // The press cell is where the press is, even when no move reported it (a quick move
        // right after a click is not followed, see rg_OnMouseMoveRaw).
        rg_OnMouseMove(x, y, 1);
        // rg_OnDoubleClick accepts a double-click only within a second of this moment.
        rg_LastPressTick = plat::tickCount();
        m_pressWasDoubleClick = false;
        qint32 r = y / pitch() + rg_TopRow;
        // The anchor is taken before the range check, so it may lie below the last row; dragTick
        // cuts the range to the list.
        rg_AnchorRow = rg_DragRow = r;
        // The same press point in screen and in body coordinates, the pair from which dragTick
        // computes its position.
        rg_PressScreenY = plat::ui::cursorPos().y();
        rg_PressY = y;
        const qint32 rows = rowCount();
        // From here on, -1 means that the press hit no row.
        if (y < 0 || r < 0 || r >= rows)
            r = -1;
        // A button of -1 marks a call from rg_OnRightButtonDown, which must not change a check
        // box. The glyph is in column 0, so it can be hit only while the list is not scrolled
        // sideways, and a state above 2 has no glyph.
        if (button != -1 && rg_CheckBoxes && rg_FirstColumn == 0 && r != -1 && rg_GetRowCheckState(r) <= 2) {
            const qint32 p = pitch();
            const qint32 g = rg_CheckGlyphSize;
            // The glyph is painted one pixel below the row's centred position, hence the minus
            // one. With a pitch of 24 and a glyph of 13, positions 5 to 17 count as a hit.
            const qint32 inRow = (y % p) - 1;
            if (rg_CellMargin <= x && x < rg_CellMargin + g && inRow >= (p - g) / 2 && inRow < (p - g) / 2 + g) {
                // A press on the glyph ends here, so the selection stays as it is and no drag can
                // begin. The state is read again for the event, which thus reports the value after
                // the change.
                rg_SetRowCheckState(r, 255, 0);
                rg_RowCheckClicked.fire(this, rg_RowCheckClicked.extra(), r, rg_GetRowCheckState(r));
                return;
            }
        }
        // Tells rg_OnMouseMoveRaw that the next move belongs to this press.
        rg_LeftPressed = 1;
        // The forced move above has just set the hover cell; the release compares its own cell
        // with this one.
        rg_PressRow = rg_HoverRow;
        rg_PressColumn = rg_HoverColumn;
        {
            std::lock_guard lock(rg_ListLock);
            const qint32 n = qint32(rg_Rows.size());
            if (r != -1) {
                if (!rg_MultiSelect) {
                    rg_CurrentRow = r;
                } else {
                    if (rg_CurrentRow < -1 || rg_CurrentRow >= n)
                        rg_CurrentRow = -1;
                    // The first selected row is where a Shift range begins, and it has to be read
                    // before the selection is cleared. With row 4 selected, Shift on 7 selects 4
                    // to 7, and Shift on 5 after that selects 4 to 5. Without a selection the
                    // range begins at row 0.
                    const qint32 a = rg_SelectedRows.isEmpty() ? -1 : rg_SelectedRows.first();
                    if (!ctrl)
                        rg_SelectedRows.clear();
                    if (r != a && shift) {
                        rg_SelectedRows.clear();
                        for (qint32 i = std::max(0, std::min(r, a)); i <= std::max(r, a) && i < n; ++i)
                            rg_SelectedRows.append(i);
                    } else if (ctrl) {
                        // Ctrl without a Shift range switches a single row: removeOne reports
                        // whether the row was selected, and if it was not, the row is added at the
                        // end.
                        if (!rg_SelectedRows.removeOne(r))
                            rg_SelectedRows.append(r);
                    } else {
                        // Reached also by Shift on the first selected row, which then stays
                        // selected alone.
                        rg_SelectedRows = {r};
                    }
                }
            } else if (rg_ClickClearsSelection) {
                // A press on empty space clears the selection only if the list is set up that way,
                // and with multiple selection Ctrl prevents it.
                if (rg_MultiSelect) {
                    if (!ctrl)
                        rg_SelectedRows.clear();
                } else {
                    rg_CurrentRow = -1;
                }
            }
        }
        // The lock is released by now, so the drawing can take it and handlers can call back into
        // the list. The new selection is on screen before they run.
        rg_DrawRows(-1, -1, 0, 1, 0, 0);
        rg_FireRowSelected(r, button == -1 ? 3 : 1);
        return;
    }
    if (!isHeader(source))
        return;
    // The press acts on the column under it, also when no hover tick has seen the pointer there
    // yet (a click right after the pointer came in, or moved on quickly).
    if (!isTimerRunning(ResizeTimer))
        headerHitAt(x);
    // Starts the hover timer if no earlier move did, so that the header notices when the pointer
    // leaves.
    followHeaderHover(x, y);
    if (rg_ResizeColumn != -1) {
        // The start width is kept in scaled pixels because resizeTick adds screen distances to it.
        // From here the timer does the work, and no click event follows.
        rg_ResizeStartX = plat::ui::cursorPos().x();
        rg_LastCursorX = rg_ResizeStartX;
        rg_ResizeStartWidth = rg_ScaleByDpi(columnAt(rg_ResizeColumn).rg_Width);
        setTimer(ResizeTimer, 20);
        return;
    }
    const qint32 g = rg_CheckGlyphSize;
    const qint32 top = (m_header->height() - g) / 2 + 1;
    // The header's box is there to be hit only while column 0 is the first one shown.
    if (rg_CheckBoxes && rg_HeaderCheckBox && !rg_ShownColumns.isEmpty() && rg_ShownColumns.first() == 0 &&
        rg_CellMargin <= x && x < rg_CellMargin + g && top <= y && y < top + g) {
        {
            std::lock_guard lock(rg_ListLock);
            if (!ctrl) {
                const int old = rg_HeaderCheckState;
                // With two states the value goes 0, 1, 0; with three it goes 0, 1, 2, 0. Values
                // from 127 up are not reset by the test but simply counted on, and 255 becomes
                // 256, which is 0 once stored in eight bits.
                int next = old + 1;
                if ((rg_CheckStates == 2 && old >= 1 && old <= 126) || (rg_CheckStates == 3 && old >= 2 && old <= 126))
                    next = 0;
                rg_HeaderCheckState = quint8(next);
            }
            // Every row at once, under one hold of the lock.
            for (Row& row : rg_Rows) {
                // With Ctrl each row moves on from its own state and the header's stays as it is;
                // without it the rows take over the header's new state.
                if (ctrl) {
                    const int old = row.checkState();
                    int next = old + 1;
                    if ((rg_CheckStates == 2 && next > 1) || (rg_CheckStates == 3 && old >= 2 && old <= 126))
                        next = 0;
                    row.setCheckState(quint8(next));
                } else {
                    row.setCheckState(rg_HeaderCheckState);
                }
            }
        }
        rg_LayoutAndRedraw(0, 0);
        return;
    }
    // Drawn before the event, so the column already shows its pressed color while the handler
    // runs.
    rg_LayoutAndRedraw(0, 0);
    if (rg_HotColumn != -1)
        rg_HeaderClicked.fire(this, rg_HeaderClicked.extra(), rg_HotColumn);
}

void rg_VelmoraChaoLieKuang1::rg_OnLeftButtonUp(QWidget* source, qint32 button, qint32 x, qint32 y)
{
    if (isBody(source)) {
        rg_OnMouseMove(x, y, 1);
        // A release on another cell than the press was a drag or a slip; it does not count as a
        // click, and the remembered one is forgotten.
        if (rg_PressRow != rg_HoverRow || rg_PressColumn != rg_HoverColumn) {
            setClickedCell(-1, -1);
            return;
        }
        bool again;
        {
            std::lock_guard lock(rg_ListLock);
            // True when this cell was also the last one clicked, which makes this the second click
            // that can open the editor.
            again = rg_PressRow == rg_ClickedRow && rg_PressColumn == rg_ClickedColumn;
        }
        // A double-click opens the row; only a slower second click renames it.
        const bool endsDoubleClick = std::exchange(m_pressWasDoubleClick, false);
        if (button != -1 && rg_ClickToEdit && again && !endsDoubleClick) {
            // In a row with an icon, a click left of the text position counts as a click on the
            // icon and does not edit. While no text position has been noted, such a row is not
            // edited by clicking.
            const qint32 icon = rg_GetRowIcon(rg_PressRow);
            const bool hasIcon = icon >= 0 && icon < rg_RowImages.size();
            const bool onIcon = hasIcon && (rg_IconTextX < 0 || x < rg_IconTextX);
            if (!onIcon) {
                const qint32 row = rg_PressRow, column = rg_PressColumn;
                // Stored before the editor opens, since rg_EndCellEdit clears it again when the
                // editing is over.
                setClickedCell(row, column);
                rg_BeginCellEdit(row, column, 1);
                return;
            }
        }
        setClickedCell(rg_PressRow, rg_PressColumn);
        return;
    }
    // The press left the hot column in its pressed color; this takes it back. After a resize there
    // is no such color to remove.
    if (isHeader(source) && rg_ResizeColumn == -1)
        rg_LayoutAndRedraw(0, 0);
}

qint32 rg_VelmoraChaoLieKuang1::rg_OnRightButtonDown(QWidget* source, qint32 x, qint32 y, qint32 modifiers)
{
    if (isBody(source)) {
        // After a scroll by the vertical bar the hover cell may be that of the earlier page, so it
        // is found again.
        if (rg_VScrolled) {
            rg_VScrolled = 0;
            rg_OnMouseMove(x, y, 1);
        }
        // Selects exactly like a left press, while -1 keeps check boxes untouched and makes the
        // cause 3.
        rg_OnLeftButtonDown(source, -1, x, y, modifiers);
        // The event and the result 1 need a current row; the cell passed on is the one under the
        // pointer.
        if (rg_GetCurrentRow() != -1) {
            rg_RowRightButtonDown.fire(this, rg_RowRightButtonDown.extra(), rg_HoverRow, rg_HoverColumn);
            return 1;
        }
        return 0;
    }
    if (!isHeader(source))
        return 0;
    // The column is looked up now because the last hover tick may be older than the pointer's
    // position, except during a resize, which must keep its column.
    if (!isTimerRunning(ResizeTimer))
        headerHitAt(x);
    followHeaderHover(x, y);
    if (rg_HotColumn != -1)
        rg_HeaderRightButtonDown.fire(this, rg_HeaderRightButtonDown.extra(), rg_HotColumn);
    return 0;
}

void rg_VelmoraChaoLieKuang1::rg_OnRightButtonUp(QWidget* source)
{
    if (!isBody(source))
        return;
    // The same rule as for the left button: a click counts when press and release hit the same
    // cell. Here it is only remembered and opens no editor.
    if (rg_PressRow == rg_HoverRow && rg_PressColumn == rg_HoverColumn)
        setClickedCell(rg_PressRow, rg_PressColumn);
    else
        setClickedCell(-1, -1);
}

void rg_VelmoraChaoLieKuang1::setClickedCell(qint32 row, qint32 column)
{
    // Row and column are written together under the lock, so a reader that also holds it cannot
    // get the row of one click with the column of another.
    std::lock_guard lock(rg_ListLock);
    rg_ClickedRow = row;
    rg_ClickedColumn = column;
}

void rg_VelmoraChaoLieKuang1::rg_OnDoubleClick(QWidget* source, qint32 x, qint32 y)
{
    if (rg_VScrolled && isBody(source)) {
        rg_VScrolled = 0;
        rg_OnMouseMove(x, y, 1);
    }
    // Lets the release that follows know that it ends a double-click, so that it opens no editor.
    if (isBody(source))
        m_pressWasDoubleClick = true;
    // The hover cell has to be a real one, and the last press on the body recent.
    if (rg_HoverRow != -1 && rg_HoverColumn != -1 && plat::tickCount() - rg_LastPressTick < 1000)
        rg_RowDoubleClicked.fire(this, rg_RowDoubleClicked.extra(), rg_HoverRow, rg_HoverColumn);
}

// --- keys -------------------------------------------------------------------------------------

bool rg_VelmoraChaoLieKuang1::onKeyDown(int virtualKey, int modifiers)
{
    rg_OnKeyDown(virtualKey, modifiers);
    return true;
}

void rg_VelmoraChaoLieKuang1::rg_OnKeyDown(qint32 key, qint32 modifiers)
{
    // Handlers hear of the key before the list acts on it, so they still see the old selection.
    rg_KeyDown.fire(this, rg_KeyDown.extra(), key, modifiers);
    switch (key) {
    case plat::ui::VkUp:
    case plat::ui::VkDown:
        moveSelectionByKey(key);
        break;
    // Rows are added in ascending order, which makes row 0 the start of a later Shift range.
    case 'A':
        if ((modifiers & ModCtrl) && rg_MultiSelect) {
            {
                std::lock_guard lock(rg_ListLock);
                rg_SelectedRows.clear();
                rg_SelectedRows.reserve(qsizetype(rg_Rows.size()));
                for (qint32 r = 0; r < qint32(rg_Rows.size()); ++r)
                    rg_SelectedRows.append(r);
            }
            rg_DrawRows(-1, -1, 0, 1, 0, 0);
        }
        break;
    // Edits the cell clicked last, provided a row is current. After a finished edit or a drag
    // there is no such cell, and rg_BeginCellEdit turns down the -1.
    case plat::ui::VkF1 + 1:  // F2
        if (rg_GetCurrentRow() != -1) {
            qint32 row, column;
            {
                std::lock_guard lock(rg_ListLock);
                row = rg_ClickedRow;
                column = rg_ClickedColumn;
            }
            rg_BeginCellEdit(row, column, 2);
        }
        break;
    case plat::ui::VkSpace:
        if (rg_CheckBoxes && rg_SpaceTogglesCheck) {
            if (rg_MultiSelect) {
                for (qint32 r : selectedRows())
                    rg_SetRowCheckState(r, 255, 0);
            } else {
                const qint32 r = rg_GetCurrentRow();
                if (r != -1)
                    rg_SetRowCheckState(r, 255, 0);
            }
        }
        break;
    default:
        break;
    }
}

void rg_VelmoraChaoLieKuang1::moveSelectionByKey(qint32 key)
{
    const bool up = key == plat::ui::VkUp;
    // With no current row, Down leads to row 0, while Up leads to -2 and is rejected below.
    const qint32 b = rg_GetCurrentRow() + (up ? -1 : 1);
    {
        std::lock_guard lock(rg_ListLock);
        const qint32 n = qint32(rg_Rows.size());
        if (b < 0 || b >= n)
            return;
        if (rg_CurrentRow < -1 || rg_CurrentRow >= n)
            rg_CurrentRow = -1;
        if (rg_MultiSelect) {
            // A row that already leads the selection is not selected again, so no drawing and no
            // event follow.
            if (!rg_SelectedRows.isEmpty() && rg_SelectedRows.first() == b)
                return;
            rg_SelectedRows = {b};
        } else {
            if (rg_CurrentRow == b)
                return;
            rg_CurrentRow = b;
        }
    }
    const qint32 h = rg_HScrollShown ? 1 : 0;
    if (!up || b >= rg_TopRow) {
        // The same bottom limit as in rg_EnsureVisible. With 10 rows per page, the horizontal bar
        // shown and top row 0, row 8 lies beyond 7 and moves the top to 8 + 1 + 2 - 10 = 1.
        if (b < rg_TopRow || b > rg_TopRow + rg_RowsPerPage - h - 2)
            rg_TopRow = std::max(0, b + h + 2 - rg_RowsPerPage);
        plat::pumpIfDue();
        rg_PlaceScrollBars();
        if (rg_VScrollShown && vBarPosition() != rg_TopRow + 1)
            setVBarPosition(rg_TopRow + 1);
        else
            rg_DrawRows(b, -1, 1, 0, 0, 0);
    } else {
        // Moving up past the top of the page makes the new row the top row, so the list follows by
        // a single line.
        rg_TopRow = b;
        plat::pumpIfDue();
        if (rg_VScrollShown && vBarPosition() != rg_TopRow + 1)
            setVBarPosition(rg_TopRow + 1);
        else
            rg_DrawRows(-1, -1, 0, 1, 0, 0);
    }
    // Sent last, when the scroll position and the selection are both settled.
    rg_FireRowSelected(b, 2);
}

// --- in-place editing -------------------------------------------------------------------------

qint32 rg_VelmoraChaoLieKuang1::rg_BeginCellEdit(qint32 row, qint32 column, qint32 trigger)
{
    if (!m_edit || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return 0;
    // A handler can refuse the edit with a nonzero result, or name another column to edit. The -1
    // set here means it named none, and a column it did name is checked like the original one.
    qint32 editColumn = -1;
    if (rg_CellEditStarting.fireOr(0, this, rg_CellEditStarting.extra(), row, column, trigger, editColumn) != 0)
        return 0;
    if (editColumn != -1) {
        if (editColumn < 0 || editColumn >= columnCount())
            return 0;
        column = editColumn;
    }
    // Scrolling comes first because the box is placed from the top row and the column edges, and
    // both may change here.
    rg_EnsureVisible(row, column);
    m_edit->setFont(plat::ui::fontFromDescription(bodyFontText(false)));

    const qint32 p = pitch();
    // Row 12 with top row 10 and a pitch of 24 lies 48 pixels down, plus the body's own offset and
    // its frame line.
    const qint32 y = (row - rg_TopRow) * p + m_body->y() + 1;
    // The edges are stored by position on screen, so the column has to be translated. If it is not
    // among those shown, the distance from the first column stands in, and the lookups below fall
    // back to 0 or the full width.
    qint32 d = qint32(rg_ShownColumns.indexOf(column));
    if (d < 0)
        d = column - rg_FirstColumn;
    const qint32 left = d >= 1 && d - 1 < rg_ColumnRights.size() ? rg_ColumnRights[d - 1] : 0;
    const qint32 right = d >= 0 && d < rg_ColumnRights.size() ? rg_ColumnRights[d] : width();
    const Row record = rowAt(row);
    bool selected;
    {
        std::lock_guard lock(rg_ListLock);
        // A selected row may show a different icon, or one where there was none, which shifts the
        // text and with it the box.
        selected = rg_MultiSelect ? rg_SelectedRows.contains(row) : rg_CurrentRow == row;
    }
    // The box starts where the cell's text is drawn, right of its check glyph and icon.
    const qint32 x = cellPlaces(record, column, left, right, selected).textX;
    // The box ends at the column's edge or at the control's, whichever comes first, and is kept at
    // least one pixel wide.
    const qint32 w = width() < right ? width() - x : right - x;
    m_edit->setGeometry(x, y, std::max(1, w), p);

    // The box shows the shown text of a name; the commit gets the cell's exact text as the old one.
    m_editStartText = record.cellText(column).toString();
    m_edit->setText(plat::displayPath(m_editStartText));
    {
        std::lock_guard lock(rg_ListLock);
        rg_EditRow = row;
        rg_EditColumn = column;
    }
    // rg_EndCellEdit does nothing while this is false, so it is set before the box is shown and
    // given the focus.
    m_editing = true;
    m_edit->show();
    m_edit->raise();
    m_edit->selectAll();
    m_edit->setFocus();
    return 1;
}

void rg_VelmoraChaoLieKuang1::rg_EndCellEdit()
{
    if (!m_editing)
        return;
    // Cleared first: moving the focus and hiding the box below may lead back into this method, and
    // such a call then returns at once instead of committing twice.
    m_editing = false;
    const QString text = m_edit->text();
    qint32 row, column;
    {
        // The target is read here rather than at the start of the edit, because the row may have
        // changed in between. Forgetting the clicked cell as well keeps the next click on it from
        // opening the editor again.
        std::lock_guard lock(rg_ListLock);
        row = rg_EditRow;
        column = rg_EditColumn;
        rg_EditRow = -1;
        rg_ClickedRow = rg_ClickedColumn = -1;
    }
    // The body takes the focus before the box is hidden, as Qt would otherwise pass it on to some
    // other widget.
    if (m_edit->hasFocus() && m_body)
        m_body->setFocus();
    m_edit->hide();
    // row -1: the edited row was deleted meanwhile; its text must not land on another row.
    if (row < 0 || text.isEmpty() || text == m_editStartText || text == plat::displayPath(m_editStartText))
        return;
    // A handler that returns nonzero has dealt with the text itself; otherwise the list writes it
    // into the cell.
    if (rg_CellEditCommitted.fireOr(0, this, rg_CellEditCommitted.extra(), row, column, m_editStartText, text) == 0)
        rg_SetCellText(row, column, text);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
