// The tree box as a component: its children, their bindings, the frame, and the handlers for
// resizing, scrolling, the wheel, showing and hiding, focus and dropped files.
#include "tree/tree_box.h"

#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "tree/tree_box_parts.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

// --- children -----------------------------------------------------------------------------------

TreeSurface::TreeSurface(rg_VelmoraShuXingKuang* tree, QWidget* parent) : plat::ui::Control(parent), m_tree(tree)
{
    // The surface has to take the keyboard focus, because the tree's keys arrive through its
    // onKeyDown and leaving it is what reports the tree's loss of focus.
    setAcceptsFocus(true);
}

void TreeSurface::onMouseMove(int x, int y, int) { m_tree->rg_OnMouseMove(x, y); }
void TreeSurface::onLButtonDown(int x, int y, int) { m_tree->rg_OnMousePress(1, x, y); }
void TreeSurface::onLButtonUp(int, int y, int) { m_tree->rg_OnMouseRelease(y); }
void TreeSurface::onLButtonDblClk(int x, int, int) { m_tree->rg_OnDoubleClick(x); }
void TreeSurface::onRButtonDown(int x, int y, int) { m_tree->rg_OnMousePress(2, x, y); }

bool TreeSurface::onMouseWheel(int notches, int, int, int)
{
    m_tree->rg_OnWheel(notches);
    // The wheel counts as handled even when the tree has no vertical bar to move.
    return true;
}

// The result is passed on as it is, so a key the tree did not act on stays unhandled here.
bool TreeSurface::onKeyDown(int virtualKey, int modifiers) { return m_tree->rg_OnKey(virtualKey, modifiers); }

void TreeSurface::onFocusOut() { m_tree->onSurfaceFocusLost(); }

void TreeRenameBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_tree->rg_CommitRename();
        // Accepting the event keeps Return from travelling on to a parent widget, where it could
        // trigger something else, such as a window's confirm button.
        event->accept();
        return;
    }
    // Every other key stays with the box (no key cancels a rename).
    QLineEdit::keyPressEvent(event);
    // QLineEdit ignores keys it has no use for, Escape among them, and Qt would then offer them to
    // the parent. Accepting afterwards stops that.
    event->accept();
}

void TreeRenameBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_tree->rg_CommitRename();
}

// --- construction -------------------------------------------------------------------------------

rg_VelmoraShuXingKuang::rg_VelmoraShuXingKuang(QWidget* parent) : plat::ui::Control(parent) {}

rg_VelmoraShuXingKuang::~rg_VelmoraShuXingKuang()
{
    // This body runs while the events and the node vector still exist. The child widgets outlive
    // both, since the base class destructor deletes them later.
    detachEvents();
    rg_Shown = 0;
}

bool rg_VelmoraShuXingKuang::create(QWidget* parent, int x, int y, int w, int h, int id)
{
    // Each dimension falls back on its own, and negative values count as missing too: w = 0 with h
    // = 200 gives 500 x 200.
    return createWindow(parent, x, y, w > 0 ? w : 500, h > 0 ? h : 350, id);
}

plat::ui::Control* rg_VelmoraShuXingKuang::displaySurface() const { return m_display; }
QLineEdit* rg_VelmoraShuXingKuang::renameBox() const { return m_edit; }

void rg_VelmoraShuXingKuang::onCreate()
{
    using plat::ui::designToPixels;
    // The client area lies inside a one-pixel sunken frame; every child is clipped to it.
    m_client = new QWidget(this);
    // The client size is the control's size less one pixel per side, so a control 500 pixels wide
    // has a client area of 498 starting at x = 1.
    m_client->setGeometry(1, 1, clientWidth(), clientHeight());
    m_client->show();

    m_display = new TreeSurface(this, m_client);
    m_display->setFontDescription(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
    // This size is only a start: onResized sets the height to that of the client area.
    m_display->createWindow(m_client, 0, 0, 226, 238, DisplayId);

    m_hBacking = new TreeBacking(m_client);
    m_hBacking->createWindow(m_client, 23, 311, 416, 16, HBackingId);
    m_hBacking->hide();
    m_vBacking = new TreeBacking(m_client);
    m_vBacking->createWindow(m_client, 439, 23, 16, 320, VBackingId);
    m_vBacking->hide();

    m_vBar = new rg_VelmoraGunDongTiao1(m_client);
    m_vBar->rg_Orientation = 1;
    m_hBar = new rg_VelmoraGunDongTiao1(m_client);
    for (rg_VelmoraGunDongTiao1* bar : {m_vBar, m_hBar}) {
        // Both bars share one handler, which tells them apart by the source pointer.
        bar->rg_PositionChanged.bind(this, [this](rg_VelmoraGunDongTiao1* source, qint64, qint32 position) {
            onScrollBarMoved(source, position);
        });
        bar->rg_DragEnded.bind(this, [this](rg_VelmoraGunDongTiao1*, qint64) { onDragEnded(); });
    }
    m_vBar->createWindow(m_client, 456, 16, 16, 320, VScrollBarId);
    m_vBar->hide();
    m_hBar->createWindow(m_client, 0, 312, 400, 16, HScrollBarId);
    m_hBar->hide();

    m_edit = new TreeRenameBox(this, m_client);
    // The idle box is parked wholly outside the client area: its right edge is at -218 + 80 = -138
    // design pixels and its bottom at -282 + 24 = -258. A plain Qt widget takes real pixels, hence
    // the conversions.
    m_edit->setGeometry(designToPixels(-218), designToPixels(-282), designToPixels(80), designToPixels(24));
    m_edit->hide();
    drawFrame();
}

void rg_VelmoraShuXingKuang::drawFrame()
{
    // A static edge: shadow on the top and left, light on the bottom and right.
    plat::ui::Canvas& c = canvas();
    if (c.isNull())
        return;
    c.clear(rg_BackColor);
    const int w = width(), h = height();
    c.fillRect(0, 0, w, 1, 0xA0A0A0);
    c.fillRect(0, 0, 1, h, 0xA0A0A0);
    // The light edges are drawn last, so they also own the bottom-left and top-right corner
    // pixels.
    c.fillRect(0, h - 1, w, h, 0xFFFFFF);
    c.fillRect(w - 1, 0, w, h, 0xFFFFFF);
    present();
}

// --- notifications ------------------------------------------------------------------------------

void rg_VelmoraShuXingKuang::onResized(int width, int height)
{
    // A resize can be handled before onCreate has made the children, so both pointers are tested.
    if (m_client)
        m_client->setGeometry(1, 1, clientWidth(), clientHeight());
    drawFrame();
    if (width == 0 || height == 0 || !m_display)
        return;
    // Only the height follows the client area; position and width stay as they are.
    m_display->setRect(plat::ui::Control::KeepCoordinate, plat::ui::Control::KeepCoordinate,
                       plat::ui::Control::KeepSize, clientHeight());
    // While the user drags a window border the paint waits until the button is up.
    if (!plat::ui::isKeyHeld(plat::ui::VkLButton))
        rg_Paint(-1);
    else if (!isTimerRunning(ResizeTimer))
        setTimer(ResizeTimer, 50);
}

void rg_VelmoraShuXingKuang::onTimer(int id)
{
    if (id == ResizeTimer) {
        // Returning without clearing the timer leaves it running, so the button is tested again at
        // the next tick.
        if (plat::ui::isKeyHeld(plat::ui::VkLButton))
            return;
        clearTimer(ResizeTimer);
        rg_Paint(-1);
    } else if (id == RenameTimer) {
        // Cleared before the rename runs, so one arming leads to one attempt.
        clearTimer(RenameTimer);
        runPendingRename();
    }
}

void rg_VelmoraShuXingKuang::onShown()
{
    rg_Shown = 1;
    rg_Paint(-1);
}

void rg_VelmoraShuXingKuang::onHidden()
{
    // The flag drops before the event fires, so handlers already see the tree as hidden.
    rg_Shown = 0;
    rg_Hidden.fire(this, rg_Hidden.extra());
}

void rg_VelmoraShuXingKuang::onSurfaceFocusLost() { rg_FocusLost.fire(this, rg_FocusLost.extra()); }

// --- scrolling ------------------------------------------------------------------------------------

qint32 rg_VelmoraShuXingKuang::vBarPosition() const
{
    if (!m_vBar)
        return 1;
    std::lock_guard lock(m_vBar->positionLock());
    return m_vBar->rg_Position;
}

qint32 rg_VelmoraShuXingKuang::vBarMaximum() const
{
    if (!m_vBar)
        return 1;
    std::lock_guard lock(m_vBar->positionLock());
    return m_vBar->rg_MaxPosition;
}

void rg_VelmoraShuXingKuang::setVBarPositionNow(qint32 position)
{
    if (!m_vBar)
        return;
    {
        // The inner block releases the position lock before the redraw is called.
        std::lock_guard lock(m_vBar->positionLock());
        m_vBar->rg_Position = position;
    }
    m_vBar->rg_Redraw(rg_VelmoraGunDongTiao1::PartNone, 0, 1);
}

void rg_VelmoraShuXingKuang::onScrollBarMoved(rg_VelmoraGunDongTiao1* bar, qint32 position)
{
    // Scrolling ends a rename: the focus moves to the display surface, which commits it.
    if (m_edit && m_edit->isVisible() && m_display) {
        m_display->setFocus(Qt::OtherFocusReason);
        rg_CommitRename();  // the box may not have held the focus (an inactive window)
    }
    if (bar == m_hBar) {
        if (!m_display)
            return;
        qint32 maximum;
        {
            std::lock_guard lock(m_hBar->positionLock());
            maximum = m_hBar->rg_MaxPosition;
        }
        qint32 x;
        // Positions count from 1 and each step moves the surface left by one text height: with a
        // height of 20, position 3 gives x = -40. The last position instead aligns the surface's
        // right edge with the visible area, whose width need not fit whole steps: client 498, bar
        // 16 and surface 700 give 498 - 17 - 700 = -219.
        if (position >= maximum)
            x = clientWidth() - (rg_VBarShown ? m_vBar->width() + 1 : 0) - m_display->width();
        else
            x = rg_TextHeight * (1 - position);
        m_display->setRect(x, plat::ui::Control::KeepCoordinate, plat::ui::Control::KeepSize,
                           plat::ui::Control::KeepSize);
    } else if (bar == m_vBar) {
        // The bar counts rows from 1 and the list from 0, so position 3 reads entry 2. A position
        // outside the list yields -1, which asks for no particular top node.
        const qint32 entry = position - 1;
        const qint32 top = position >= 1 && entry < visibleRowCount() ? m_visibleRows[size_t(entry)] : -1;
        rg_Paint(top);
    }
}

void rg_VelmoraShuXingKuang::rg_OnWheel(qint32 notches)
{
    if (!rg_VBarShown || !m_vBar)
        return;
    {
        std::lock_guard lock(m_vBar->positionLock());
        // A positive count moves towards the top: position 10 with 2 notches becomes 8.
        m_vBar->rg_Position -= notches;
    }
    m_vBar->rg_Redraw(rg_VelmoraGunDongTiao1::PartNone, 0, 1);
}

void rg_VelmoraShuXingKuang::onDragEnded()
{
    rg_Paint(-1);
    if (rg_EndFollow) {
        // The request is used up before the bar moves, and the maximum is read after the paint
        // above, so a value changed by that paint is the one used.
        rg_EndFollow = 0;
        m_vBar->rg_SetPosition(vBarMaximum());
    }
}

// --- dropped files --------------------------------------------------------------------------------

void rg_VelmoraShuXingKuang::rg_OnFileDropped(qint32 count, qint32 index, const QString& path)
{
    // Paths arrive one per call, in index order. With a count of 3, index 0 empties the list and
    // index 2 fires the event with all three; a single file does both in one call. The list stays
    // filled until the next drop begins.
    if (index == 0)
        rg_DroppedPaths.clear();
    rg_DroppedPaths.append(path);
    if (index == count - 1)
        rg_FilesDropped.fire(this, rg_FilesDropped.extra(), rg_DroppedPaths);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
