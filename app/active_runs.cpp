/*
 * Keeps the stop flags of the runs in progress in one shared list, so that a close can stop them
 * all and learn when they are gone. A Guard lists its flag while it lives, stopAll sets each
 * listed flag to 1, and the Guard that empties the list queues the end callback. One mutex covers
 * the list and the callback.
 */
#include "app/active_runs.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <mutex>
#include <vector>

namespace rg_Quorin_app {

namespace {

std::mutex g_mutex;
std::vector<std::atomic<qint32>*> g_flags;
std::function<void()> g_allEnded;

void notifyAllEnded()
{
    // Runs after the ending loop has unwound: queued to the GUI thread's event loop.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [] {
                std::function<void()> callback;
                {
                    std::lock_guard lock(g_mutex);
                    if (!g_flags.empty())
                        return;
                    callback = g_allEnded;
                }
                // Called after the lock is released: the callback may call into ActiveRuns again,
                // and a std::mutex must not be locked twice by one thread.
                if (callback)
                    callback();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace

ActiveRuns::Guard::Guard(std::atomic<qint32>* stopFlag) : m_stopFlag(stopFlag)
{
    std::lock_guard lock(g_mutex);
    g_flags.push_back(stopFlag);
}

ActiveRuns::Guard::~Guard()
{
    bool last = false;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find(g_flags.begin(), g_flags.end(), m_stopFlag);
        // Removes one entry only, so a flag shared by two guards stays listed until both end.
        if (it != g_flags.end())
            g_flags.erase(it);
        last = g_flags.empty();
    }
    if (last)
        notifyAllEnded();
}

bool ActiveRuns::anyActive()
{
    std::lock_guard lock(g_mutex);
    return !g_flags.empty();
}

void ActiveRuns::stopAll()
{
    std::lock_guard lock(g_mutex);
    for (std::atomic<qint32>* flag : g_flags) {
        if (flag)
            flag->store(1);
    }
}

void ActiveRuns::setAllEndedCallback(std::function<void()> callback)
{
    std::lock_guard lock(g_mutex);
    g_allEnded = std::move(callback);
}

}  // namespace rg_Quorin_app
