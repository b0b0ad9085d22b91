#include "platform/modal.h"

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

}  // namespace plat
