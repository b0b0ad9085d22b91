#include "engine/work_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <thread>

namespace rg_Velmora_MingLingJi {

struct rg_VelmoraDuiLieLei::State {
    std::mutex mutex;
    std::condition_variable drained;
    std::deque<QueueItem> items;
    // The items above as a set: finding a pending equal costs O(1) instead of a walk of the queue.
    QSet<QueueItem> pending;
    bool busy = false;
    bool drainPosted = false;
    std::thread::id drainer;
    rg_VelmoraDuiLieLei* owner = nullptr;
};

namespace {
// True where handlers may run: the GUI thread, or any thread while there is no application
// object (nothing to post to).
bool mayDrainHere()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
}  // namespace

rg_VelmoraDuiLieLei::rg_VelmoraDuiLieLei() : m_state(std::make_shared<State>()) { m_state->owner = this; }

rg_VelmoraDuiLieLei::~rg_VelmoraDuiLieLei()
{
    std::unique_lock lock(m_state->mutex);
    m_state->owner = nullptr;
    if (m_state->busy && m_state->drainer != std::this_thread::get_id())
        m_state->drained.wait(lock, [this] { return !m_state->busy; });
}

void rg_VelmoraDuiLieLei::enqueue(const QueueItem& item)
{
    const bool here = mayDrainHere();
    bool drainNow = false;
    bool post = false;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->pending.contains(item)) {
            m_state->items.push_back(item);
            m_state->pending.insert(item);
        }
        // A drain under way sees the new item before it ends.
        if (!m_state->busy) {
            if (here)
                drainNow = true;
            else if (!m_state->drainPosted)
                post = m_state->drainPosted = true;
        }
    }
    if (drainNow)
        drainState(m_state);
    else if (post)
        postDrain(m_state);
}

void rg_VelmoraDuiLieLei::rg_Drain()
{
    if (mayDrainHere()) {
        drainState(m_state);
        return;
    }
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->busy || m_state->drainPosted || m_state->items.empty())
            return;
        m_state->drainPosted = true;
    }
    postDrain(m_state);
}

// The posted call carries no data of its own: the queues it serves are handed over under a
// std::mutex, which ThreadSanitizer sees, rather than inside Qt's event queue, whose lock it does not.
std::vector<std::weak_ptr<rg_VelmoraDuiLieLei::State>>& rg_VelmoraDuiLieLei::postedStates(std::mutex*& mutex)
{
    static std::mutex postedMutex;
    static std::vector<std::weak_ptr<State>> states;
    mutex = &postedMutex;
    return states;
}

void rg_VelmoraDuiLieLei::postDrain(const std::shared_ptr<State>& state)
{
    std::mutex* mutex;
    std::vector<std::weak_ptr<State>>& states = postedStates(mutex);
    {
        std::lock_guard lock(*mutex);
        states.push_back(state);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { drainPostedStates(); }, Qt::QueuedConnection);
}

void rg_VelmoraDuiLieLei::drainPostedStates()
{
    std::mutex* mutex;
    std::vector<std::weak_ptr<State>> states;
    {
        std::vector<std::weak_ptr<State>>& posted = postedStates(mutex);
        std::lock_guard lock(*mutex);
        states.swap(posted);
    }
    for (const std::weak_ptr<State>& weak : states) {
        if (std::shared_ptr<State> state = weak.lock()) {
            {
                std::lock_guard lock(state->mutex);
                state->drainPosted = false;
            }
            drainState(state);
        }
    }
}

qsizetype rg_VelmoraDuiLieLei::pendingCount() const
{
    std::lock_guard lock(m_state->mutex);
    return qsizetype(m_state->items.size());
}

void rg_VelmoraDuiLieLei::drainState(std::shared_ptr<State> state)
{
    std::unique_lock lock(state->mutex);
    // A drain under way (a handler that pumps events, or another thread without an application
    // object) serves what is queued meanwhile, in its next round.
    if (state->busy)
        return;
    state->busy = true;
    state->drainer = std::this_thread::get_id();
    const bool canPost = QCoreApplication::instance() != nullptr;
    bool more = true;
    while (more) {
        // One round serves what was queued when it began. Handlers that queue again (a drawing
        // that places the scroll bars and pumps while workers add rows) would otherwise keep one
        // drain busy without end; with an event loop the rest waits for the next posted drain.
        for (size_t round = state->items.size(); round > 0 && !state->items.empty() && state->owner; --round) {
            const QueueItem item = std::move(state->items.front());
            state->items.pop_front();
            state->pending.remove(item);
            rg_VelmoraDuiLieLei* owner = state->owner;
            lock.unlock();
            owner->rg_ItemTaken.fire(owner, owner->rg_ItemTaken.extra(), item);
            lock.lock();
        }
        more = !canPost && !state->items.empty() && state->owner;
    }
    const bool post = !state->items.empty() && state->owner && !state->drainPosted;
    if (post)
        state->drainPosted = true;
    state->busy = false;
    state->drainer = std::thread::id();
    state->drained.notify_all();
    lock.unlock();
    if (post)
        postDrain(state);
}

qint32 rg_VelmoraDuiLieWeiYiLei::rg_TryBegin()
{
    std::lock_guard lock(m_mutex);
    if (m_busy) {
        m_pending = true;
        return 0;
    }
    m_busy = true;
    return 1;
}

void rg_VelmoraDuiLieWeiYiLei::rg_End()
{
    std::lock_guard lock(m_mutex);
    m_busy = false;
}

qint32 rg_VelmoraDuiLieWeiYiLei::rg_TakePending()
{
    std::lock_guard lock(m_mutex);
    if (!m_pending)
        return 0;
    m_pending = false;
    return 1;
}

}  // namespace rg_Velmora_MingLingJi
