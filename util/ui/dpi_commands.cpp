#include "util/ui/dpi_commands.h"

#include "platform/clock.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"

#include <QAction>
#include <QWidget>

#include <cmath>
#include <limits>

namespace rg_Velmora_MingLingJi {

double libraryScaleFactor() { return std::max(1.0, plat::ui::scaleFactor()); }

qint32 rg_ScaleByDpi(qint32 n)
{
    const double scaled = std::trunc(double(n) * libraryScaleFactor());
    // Beyond 32 bits the conversion would be undefined (and wrap to the other end on x86).
    if (!(scaled > double(std::numeric_limits<qint32>::min())))
        return std::numeric_limits<qint32>::min();
    if (!(scaled < double(std::numeric_limits<qint32>::max())))
        return std::numeric_limits<qint32>::max();
    return qint32(scaled);
}

namespace {

QRect screenRect(const QWidget* w, bool outer)
{
    if (outer && w->isWindow())
        return w->frameGeometry();  // top-level: already in screen coordinates
    // A child window has no frame: its outer and client rectangles are the same.
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

}  // namespace

WindowRectangle rg_GetWindowRectangle(const QWidget* window, bool outer, bool relativeToParent)
{
    WindowRectangle r;
    if (!window)
        return r;
    QRect rect = screenRect(window, outer);
    if (relativeToParent && !window->isWindow() && window->parentWidget()) {
        const QRect parent = screenRect(window->parentWidget(), outer);
        rect.translate(-parent.left(), -parent.top());
    }
    r.left = rect.left();
    r.top = rect.top();
    r.right = rect.left() + rect.width();
    r.bottom = rect.top() + rect.height();
    return r;
}

void rg_BringWindowToFront(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    QWidget* top = window->window();
    if (top->isMinimized())
        top->setWindowState((top->windowState() & ~Qt::WindowMinimized) | Qt::WindowNoState);
    top->raise();
    plat::processPendingEvents();
}

void setMenuItemId(QAction* action, qint32 id)
{
    if (action)
        action->setProperty("menuItemId", id);
}

bool rg_ToggleMenuItemCheck(qint32 menuItemId, QWidget* window)
{
    if (!window)
        return false;
    const QList<QAction*> actions = window->findChildren<QAction*>();
    for (QAction* action : actions) {
        const QVariant id = action->property("menuItemId");
        if (!id.isValid() || id.toInt() != menuItemId)
            continue;
        action->setCheckable(true);
        action->setChecked(!action->isChecked());
        return action->isChecked();
    }
    return false;
}

bool rg_IsKeyDown(qint32 virtualKey)
{
    // The first query's "pressed since" flag has no meaning here; the held state answers.
    return plat::ui::asyncKeyState(virtualKey) != 0;
}

}  // namespace rg_Velmora_MingLingJi
