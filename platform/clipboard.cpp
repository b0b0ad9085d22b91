/*
 * Hands text to the installed setter, or keeps it in g_recorded while there is none; one mutex
 * guards both.
 */
#include "platform/clipboard.h"

#include <mutex>

namespace plat {

namespace {
std::mutex g_mutex;
ClipboardSetter g_setter;
QString g_recorded;
}  // namespace

void setClipboardText(const QString& text)
{
    ClipboardSetter setter;
    {
        std::lock_guard lock(g_mutex);
        if (!g_setter) {
            g_recorded = text;
            return;
        }
        // Copied so that the call runs after the lock is released: a setter that calls back into
        // these functions would otherwise block on g_mutex.
        setter = g_setter;
    }
    setter(text);
}

ClipboardSetter setClipboardSetter(ClipboardSetter setter)
{
    std::lock_guard lock(g_mutex);
    ClipboardSetter old = std::move(g_setter);
    g_setter = std::move(setter);
    return old;
}

QString recordedClipboardText()
{
    std::lock_guard lock(g_mutex);
    return g_recorded;
}

void clearRecordedClipboardText()
{
    std::lock_guard lock(g_mutex);
    g_recorded.clear();
}

}  // namespace plat
