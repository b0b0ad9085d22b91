#include "platform/active_runs.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <mutex>
#include <vector>

namespace plat {

namespace {

struct Run {
    quint64 id;
    std::atomic<qint32>* stopFlag;
    std::function<void()> stopAction;
};

std::mutex g_mutex;
std::vector<Run> g_runs;
quint64 g_nextId = 1;
std::function<void()> g_allEnded;
// A stop of all runs is under way until the last of them has ended: a run that starts meanwhile
// (a compare that a stopped walk hands on to) is stopped at once.
bool g_stopping = false;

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
                    if (!g_runs.empty())
                        return;
                    callback = g_allEnded;
                }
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
    m_id = g_nextId++;
    g_runs.push_back({m_id, stopFlag, {}});
    if (g_stopping && stopFlag)
        stopFlag->store(1);
}

ActiveRuns::Guard::Guard(std::function<void()> stopAction)
{
    std::lock_guard lock(g_mutex);
    m_id = g_nextId++;
    g_runs.push_back({m_id, nullptr, std::move(stopAction)});
    if (g_stopping && g_runs.back().stopAction)
        g_runs.back().stopAction();
}

ActiveRuns::Guard::~Guard()
{
    bool last = false;
    {
        // Waits for a stopAll that is calling this run's action: the action may use what the
        // guard's owner keeps on its stack.
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_runs.begin(), g_runs.end(), [this](const Run& run) { return run.id == m_id; });
        if (it != g_runs.end())
            g_runs.erase(it);
        last = g_runs.empty();
        if (last)
            g_stopping = false;
    }
    if (last)
        notifyAllEnded();
}

bool ActiveRuns::anyActive()
{
    std::lock_guard lock(g_mutex);
    return !g_runs.empty();
}

void ActiveRuns::stopAll()
{
    std::lock_guard lock(g_mutex);
    g_stopping = !g_runs.empty();
    for (const Run& run : g_runs) {
        if (run.stopFlag)
            run.stopFlag->store(1);
        if (run.stopAction)
            run.stopAction();
    }
}

void ActiveRuns::setAllEndedCallback(std::function<void()> callback)
{
    std::lock_guard lock(g_mutex);
    g_allEnded = std::move(callback);
}

}  // namespace plat
