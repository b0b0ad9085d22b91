/*
 * Lets an installed handler answer for a modal window, and ends nested loops when the application
 * is asked to quit. The handler is copied under the lock and called outside it, so it may run
 * another modal or swap handlers. The quit functions share QuitWatch, an event filter that lasts
 * as long as their scope.
 */
#include "platform/modal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <mutex>

namespace plat {

namespace {
std::mutex g_mutex;
ModalHandler& handlerSlot()
{
    static ModalHandler handler;
    return handler;
}
}  // namespace

int runModal(const ModalRequest& request, const std::function<int()>& show)
{
    ModalHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = handlerSlot();
    }
    if (handler)
        return handler(request);
    return show ? show() : 0;
}

ModalHandler setModalHandler(ModalHandler handler)
{
    std::lock_guard lock(g_mutex);
    ModalHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

namespace {

// Sees the application's quit requests while it is installed.
struct QuitWatch : QObject {
    QEventLoop* loop = nullptr;
    bool seen = false;
    explicit QuitWatch(QEventLoop* l) : loop(l)
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~QuitWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            seen = true;
            if (loop)
                loop->quit();
        }
        // The event is only observed: returning true would keep the quit from the application
        // itself.
        return false;
    }
};

}  // namespace

bool deliverPostedQuit()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Without a loop the watch just records; it must be installed first, because sendPostedEvents
    // delivers before it returns.
    QuitWatch watch(nullptr);
    QCoreApplication::sendPostedEvents(app, QEvent::Quit);
    return watch.seen;
}

void execUntilQuit(QEventLoop& loop)
{
    QuitWatch watch(&loop);
    loop.exec();
}

}  // namespace plat
