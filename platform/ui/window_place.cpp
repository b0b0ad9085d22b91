#include "platform/ui/window_place.h"

#include "platform/ui/scale.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace plat::ui {

namespace {

// The frame the window manager puts around a window: measured when the window or one of the
// program's shown windows has one, else a title bar of usual height.
QMargins frameMargins(const QWidget& window, const QWidget* owner)
{
    auto measured = [](const QWidget* w) -> QMargins {
        if (!w || !w->isVisible() || !w->isWindow())
            return {};
        const QRect outer = w->frameGeometry();
        const QRect inner = w->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    };
    for (const QWidget* w : {&window, owner, static_cast<const QWidget*>(QApplication::activeWindow())}) {
        const QMargins m = measured(w);
        if (m.top() > 0)
            return m;
    }
    const int edge = designToPixels(UsualFrameEdge);
    return {edge, designToPixels(UsualTitleBar), edge, edge};
}

QScreen* screenFor(const QWidget* owner)
{
    if (owner && owner->screen())
        return owner->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

void placeCentred(QWidget& window, const QWidget* owner)
{
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner == &window)
        owner = nullptr;
    if (owner)
        owner = owner->window();
    QScreen* screen = screenFor(owner);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameMargins(window, owner);

    // A window larger than the work area is not shrunk (the layouts are fixed): it starts at the
    // work area's top-left corner, so its title bar is there to move it by.
    const QSize size = window.size();
    const QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());

    const QRect around = owner && owner->isVisible() ? owner->frameGeometry() : area;
    int x = around.x() + (around.width() - outer.width()) / 2;
    int y = around.y() + (around.height() - outer.height()) / 2;
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));

    // move() places the frame's corner when Qt knows the frame (the window was shown) and before
    // the native window exists (the window manager is then asked to); in between it places the
    // client, and the frame comes around it.
    const bool frameKnown = window.geometry().topLeft() != window.pos();
    if (window.testAttribute(Qt::WA_WState_Created) && !frameKnown)
        window.move(x + frame.left(), y + frame.top());
    else
        window.move(x, y);
}

void bringToFront(QWidget& window)
{
    // A minimised window comes back as it was before, maximised or not.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    if (window.isHidden())
        window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace plat::ui
