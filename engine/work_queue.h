#pragma once
// The coalescing work queue and the single-run guard.
//
// The queue hands pending requests to its owner one at a time through rg_ItemTaken; when a request
// is taken, every later pending request equal to it is dropped, so a burst of identical requests
// (repeated redraws of one row) is served once. Handlers always run on the GUI thread: there the
// queue drains at once; from any other thread a request is appended and one drain is posted to
// the GUI thread when none is pending yet.
#include "platform/event.h"

#include <QByteArray>
#include <QHash>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace rg_Velmora_MingLingJi {

// One request: its bytes, a tag word, and the empty-object flag. Equal only when all three are.
struct QueueItem {
    QByteArray bytes;
    qint32 tag = 0;
    bool emptyFlag = false;

    friend bool operator==(const QueueItem& a, const QueueItem& b)
    {
        return a.tag == b.tag && a.emptyFlag == b.emptyFlag && a.bytes == b.bytes;
    }
};
inline size_t qHash(const QueueItem& item, size_t seed = 0)
{
    return qHashMulti(seed, item.bytes, item.tag, item.emptyFlag);
}

class rg_VelmoraDuiLieLei {
public:
    rg_VelmoraDuiLieLei();
    // Waits for a drain that runs on another thread (only without an application object).
    ~rg_VelmoraDuiLieLei();
    rg_VelmoraDuiLieLei(const rg_VelmoraDuiLieLei&) = delete;
    rg_VelmoraDuiLieLei& operator=(const rg_VelmoraDuiLieLei&) = delete;

    // Queues a request from any thread. A request equal to one that is still pending is not added
    // again: it would be dropped when the earlier one is taken.
    void enqueue(const QueueItem& item);
    void enqueue(const QByteArray& bytes, qint32 tag = 0) { enqueue(QueueItem{bytes, tag, false}); }

    // Hands out the items pending when it begins, oldest first; what is queued meanwhile (by a
    // handler, or by a worker while a handler pumps events) waits for the next drain, which is
    // posted to the GUI thread. Without an application object nothing can be posted, so the drain
    // goes on until the queue is empty. Off the GUI thread it posts a drain to the GUI thread.
    void rg_Drain();

    qsizetype pendingCount() const;

    // Fired on the GUI thread with the queue, the binding's extra value and the taken item (valid
    // during the call). The queue's lock is not held while the handler runs.
    plat::Event<void(rg_VelmoraDuiLieLei* queue, qint64 extra, const QueueItem& item)> rg_ItemTaken;

private:
    struct State;
    // Takes the state by value: a handler may destroy the queue, and with it m_state, mid-drain.
    static void drainState(std::shared_ptr<State> state);
    static void postDrain(const std::shared_ptr<State>& state);
    static void drainPostedStates();
    static std::vector<std::weak_ptr<State>>& postedStates(std::mutex*& mutex);

    std::shared_ptr<State> m_state;
};

// Lets one run of a job be in progress and remembers that another was asked for meanwhile.
class rg_VelmoraDuiLieWeiYiLei {
public:
    // 1 when the caller may start a run; 0 while one is in progress (the request is remembered).
    qint32 rg_TryBegin();
    // Ends the current run.
    void rg_End();
    // 1 once when a run was asked for during the last one, else 0.
    qint32 rg_TakePending();

private:
    std::mutex m_mutex;
    bool m_busy = false;
    bool m_pending = false;
};

}  // namespace rg_Velmora_MingLingJi
