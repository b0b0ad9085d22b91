/*
 * Routes a message to the installed handler, or to standard error without one. The handler sits in
 * a process-wide slot; it is copied under the lock and called after release, so it may itself show
 * a message or replace the handler without deadlock.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace plat {

namespace {
std::mutex g_mutex;
MessageBoxHandler& handlerSlot()
{
    static MessageBoxHandler handler;
    return handler;
}

int firstButtonAnswer(int flags)
{
    // The low four bits select the button set: 0x24 masks to 4, MbYesNo.
    switch (flags & 0xF) {
    case MbAbortRetryIgnore:
        return IdAbort;
    case MbYesNoCancel:
    case MbYesNo:
        return IdYes;
    case MbRetryCancel:
        return IdRetry;
    default:
        return IdOk;
    }
}
}  // namespace

int messageBox(QObject* owner, const QString& text, const QString& caption, int flags)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = handlerSlot();
    }
    const MessageBoxRequest request{owner, text, caption, flags};
    if (handler)
        return handler(request);
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    return firstButtonAnswer(flags);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_mutex);
    MessageBoxHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

}  // namespace plat
