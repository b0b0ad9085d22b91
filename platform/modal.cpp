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

void execUntilQuit(QEventLoop& loop)
{
    struct QuitWatch : QObject {
        QEventLoop* loop;
        explicit QuitWatch(QEventLoop* l) : loop(l) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
                loop->quit();
            return false;
        }
    } watch(&loop);
    QCoreApplication* app = QCoreApplication::instance();
    if (app)
        app->installEventFilter(&watch);
    loop.exec();
    if (app)
        app->removeEventFilter(&watch);
}

}  // namespace plat
