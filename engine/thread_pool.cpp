/*
 * Adders put rows into one deque guarded by m_mutex, and each worker loops between taking a row
 * under the lock, firing its event with the lock released, and accounting for it under the lock
 * again. Counters kept under that lock decide who is woken, when an owner's wait ends and which
 * worker leaves. A retiring worker cannot join itself, so it leaves its serial behind, and a later
 * setWantedWorkers, waitForWorkersToRetire or the destructor joins its thread.
 */
#include "engine/thread_pool.h"

#include "platform/error_text.h"

#include <algorithm>
#include <system_error>

namespace rg_Velmora_MingLingJi {

namespace {
// The pool that one of this thread's own handlers destroyed: the worker must not touch it again.
thread_local const rg_VelmoraXianChengChiLei* t_destroyedByHandler = nullptr;
}  // namespace

rg_VelmoraXianChengChiLei::rg_VelmoraXianChengChiLei() = default;

rg_VelmoraXianChengChiLei::~rg_VelmoraXianChengChiLei()
{
    // The threads are moved out and joined after the lock is released, because each worker needs
    // m_mutex once more to see that it must leave.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_wanted = 0;
        for (auto& [serial, thread] : m_threads)
            threads.push_back(std::move(thread));
        m_threads.clear();
        m_retired.clear();
    }
    m_workAvailable.notify_all();
    for (std::thread& thread : threads) {
        // A pool destroyed by one of its own handlers cannot wait for that handler's thread; that
        // worker leaves as soon as the handler returns.
        if (thread.get_id() == std::this_thread::get_id()) {
            t_destroyedByHandler = this;
            thread.detach();
        } else {
            thread.join();
        }
    }
}

void rg_VelmoraXianChengChiLei::rg_AddTask(qint64 integer1, qint64 integer2, const QString& text1, const QString& text2,
                                           const QString& text3)
{
    int wake;
    {
        std::lock_guard lock(m_mutex);
        Row& row = m_rows.emplace_back();
        // Relaxed order is enough, as the flag is only a hint: a looking worker tests m_rows again
        // under the lock.
        m_hasRows.store(true, std::memory_order_relaxed);
        row.integer1 = integer1;
        row.integer2 = integer2;
        row.text1 = text1;
        row.text2 = text2;
        row.text3 = text3;
        trimToColumns(row);
        wake = claimWakeUps(1);
    }
    wakeWorkers(wake);
}

void rg_VelmoraXianChengChiLei::addTasks(std::vector<TaskRow> rows)
{
    int wake;
    {
        std::lock_guard lock(m_mutex);
        for (TaskRow& row : rows) {
            trimToColumns(row);
            m_rows.push_back(std::move(row));
        }
        m_hasRows.store(!m_rows.empty(), std::memory_order_relaxed);
        // The moved-from elements still count in rows.size(), so this is the number of rows added.
        wake = claimWakeUps(rows.size());
    }
    wakeWorkers(wake);
}

void rg_VelmoraXianChengChiLei::trimToColumns(Row& row) const
{
    if (m_columnCount <= 1)
        row.integer2 = 0;
    if (m_columnCount <= 3)
        row.text1.clear();
    if (m_columnCount <= 4)
        row.text2.clear();
    if (m_columnCount <= 5)
        row.text3.clear();
}

// With 5 new rows, 3 idle workers and 1 wake-up pending, this returns 2. The clamp to 0 keeps a
// negative difference from becoming a huge size_t.
int rg_VelmoraXianChengChiLei::claimWakeUps(size_t rows)
{
    // A worker that is busy takes the next row by itself when it finishes; only idle workers need a
    // wake-up, and one that is already on its way needs no second one.
    const int wake = int(std::min<size_t>(rows, size_t(std::max(0, m_idle - m_wakesPending))));
    m_wakesPending += wake;
    return wake;
}

void rg_VelmoraXianChengChiLei::wakeWorkers(int count)
{
    for (int i = 0; i < count; ++i)
        m_workAvailable.notify_one();
}

int rg_VelmoraXianChengChiLei::setWantedWorkers(qint32 wanted)
{
    std::vector<std::thread> retired;
    int missing = 0;
    {
        std::lock_guard lock(m_mutex);
        retired = collectRetiredLocked();
        m_wanted = wanted;
        // m_started still includes surplus workers that have not left yet. Going from 4 to 2 and
        // then to 3 before one retires starts no thread, and a single worker leaves.
        while (m_started < m_wanted) {
            const int serial = m_nextSerial++;
            try {
                if (m_failStarts > 0) {
                    --m_failStarts;
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                }
                // The new thread waits for this lock, so it finds itself registered.
                m_threads.emplace(serial, std::thread(&rg_VelmoraXianChengChiLei::rg_ThreadEntry, this, serial));
                ++m_started;
            } catch (const std::system_error& error) {
                ++m_startFailures;
                m_lastStartError = plat::errorText(error.code().value());
                // If 4 are wanted and the third start fails, m_started is 2 and 2 are reported
                // missing. m_wanted stays at 4, so a later call with the same number tries again.
                missing = m_wanted - m_started;
                break;
            }
        }
    }
    // Surplus workers wake up and retire.
    m_workAvailable.notify_all();
    // A worker enters m_retired just before it returns, so these joins are short, and a handler
    // calling this method never finds its own thread here.
    for (std::thread& thread : retired)
        thread.join();
    return missing;
}

// The caller holds m_mutex and must join the returned threads after releasing it; destroying a
// joinable std::thread ends the program.
std::vector<std::thread> rg_VelmoraXianChengChiLei::collectRetiredLocked()
{
    std::vector<std::thread> threads;
    for (int serial : m_retired) {
        auto it = m_threads.find(serial);
        if (it != m_threads.end()) {
            threads.push_back(std::move(it->second));
            m_threads.erase(it);
        }
    }
    m_retired.clear();
    return threads;
}

void rg_VelmoraXianChengChiLei::rg_ThreadEntry(rg_VelmoraXianChengChiLei* pool, int serial)
{
    pool->rg_WorkerLoop(serial);
}

void rg_VelmoraXianChengChiLei::rg_WorkerLoop(int serial)
{
    std::unique_lock lock(m_mutex);
    bool spun = false;
    for (;;) {
        // Tested before the queue, so surplus workers leave even while rows are pending. The count
        // drops under the lock, so no more workers leave than are surplus.
        if (m_started > m_wanted) {
            --m_started;
            m_retired.push_back(serial);
            m_ownerWake.notify_all();
            // This worker may have taken the wake-up meant for a row: pass it on.
            if (!m_rows.empty())
                wakeWorkers(claimWakeUps(m_rows.size()));
            return;
        }
        if (m_rows.empty() && !spun) {
            // A short look for more rows before sleeping: rows added soon after are taken without
            // a wake-up, which costs the adder far more than the look costs this worker.
            spun = true;
            // While looking, this worker is not in m_idle, so an adder claims no wake-up for it;
            // the test after relocking finds the row instead.
            lock.unlock();
            for (int i = 0; i < 50 && !m_hasRows.load(std::memory_order_relaxed); ++i)
                std::this_thread::yield();
            lock.lock();
            continue;
        }
        if (m_rows.empty()) {
            spun = false;
            ++m_idle;
            m_workAvailable.wait(lock);
            --m_idle;
            // The wait also ends on notify_all or spuriously, with no wake-up claimed, so the
            // count is lowered only when above 0.
            if (m_wakesPending > 0)
                --m_wakesPending;
            continue;
        }
        spun = false;
        const Row row = takeRow();
        // Copied under the lock, since setColumnCount may change it while the handler runs.
        const qint32 columnCount = m_columnCount;
        lock.unlock();
        runRow(row, columnCount);
        if (t_destroyedByHandler == this) {
            t_destroyedByHandler = nullptr;
            return;  // the pool is gone; the lock is not held, so nothing of it is touched
        }
        lock.lock();
        finishRow();
    }
}

// The queue must not be empty; both callers check that under the same hold of the lock.
rg_VelmoraXianChengChiLei::Row rg_VelmoraXianChengChiLei::takeRow()
{
    Row row;
    if (m_takeLast) {
        row = std::move(m_rows.back());
        m_rows.pop_back();
        m_hasRows.store(!m_rows.empty(), std::memory_order_relaxed);
    } else {
        row = std::move(m_rows.front());
        m_rows.pop_front();
        m_hasRows.store(!m_rows.empty(), std::memory_order_relaxed);
    }
    // Counted as running in the same hold of the lock, so pending + running never reads 0 while
    // a row is in transit.
    ++m_running;
    return row;
}

// Running without the lock lets a handler call back into the pool, for instance to add rows,
// without deadlocking on m_mutex.
void rg_VelmoraXianChengChiLei::runRow(const Row& row, qint32 columnCount)
{
    switch (columnCount) {
    case 2:
        rg_TaskWithTwoInts.fire(this, rg_TaskWithTwoInts.extra(), row.integer1, row.integer2);
        break;
    case 3:
        rg_TaskWithThreeInts.fire(this, rg_TaskWithThreeInts.extra(), row.integer1, row.integer2, 0);
        break;
    default:
        rg_TaskWithAllColumns.fire(this, rg_TaskWithAllColumns.extra(), row.integer1, row.integer2, 0, row.text1,
                                   row.text2, row.text3);
        break;
    }
}

void rg_VelmoraXianChengChiLei::finishRow()
{
    --m_running;
    // waitForWorkersToRetire is not counted in m_ownerWaiters; it depends on m_started, and a
    // retiring worker notifies unconditionally.
    if (m_rows.empty() && m_running == 0 && m_ownerWaiters > 0)
        m_ownerWake.notify_all();
}

bool rg_VelmoraXianChengChiLei::waitStep(std::chrono::milliseconds maxWait)
{
    std::unique_lock lock(m_mutex);
    const auto idle = [this] { return m_rows.empty() && m_running == 0; };
    const auto stranded = [this] { return m_started == 0 && !m_rows.empty(); };
    if (!idle() && !stranded()) {
        ++m_ownerWaiters;
        m_ownerWake.wait_for(lock, maxWait, [&] { return idle() || stranded(); });
        --m_ownerWaiters;
    }
    if (stranded()) {
        // One row per call returns control to the owner between rows: with 3 rows, no workers and
        // handlers that add nothing, successive calls return true, true and false.
        const Row row = takeRow();
        const qint32 columnCount = m_columnCount;
        lock.unlock();
        runRow(row, columnCount);
        lock.lock();
        finishRow();
    }
    return !idle();
}

bool rg_VelmoraXianChengChiLei::waitForWorkersToRetire(std::chrono::milliseconds maxWait)
{
    std::vector<std::thread> retired;
    bool allRetired;
    {
        std::unique_lock lock(m_mutex);
        // This does not lower m_wanted, so setWantedWorkers(0) has to come first for running
        // workers to leave.
        allRetired = m_ownerWake.wait_for(lock, maxWait, [this] { return m_started == 0; });
        // After a timeout, the workers that did retire are still collected and joined.
        retired = collectRetiredLocked();
    }
    for (std::thread& thread : retired)
        thread.join();
    return allRetired;
}

void rg_VelmoraXianChengChiLei::setTakeLast(bool takeLast)
{
    std::lock_guard lock(m_mutex);
    m_takeLast = takeLast;
}

// Rows already queued keep the trimming done when they were added but fire by the new count: one
// added under 2 and run under 6 reaches rg_TaskWithAllColumns with empty texts.
void rg_VelmoraXianChengChiLei::setColumnCount(qint32 count)
{
    std::lock_guard lock(m_mutex);
    m_columnCount = count;
}

qint32 rg_VelmoraXianChengChiLei::wantedWorkers() const
{
    std::lock_guard lock(m_mutex);
    return m_wanted;
}

qint32 rg_VelmoraXianChengChiLei::startedWorkers() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

qint64 rg_VelmoraXianChengChiLei::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return qint64(m_rows.size());
}

qint32 rg_VelmoraXianChengChiLei::runningCount() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

qint32 rg_VelmoraXianChengChiLei::sleepingWorkers() const
{
    std::lock_guard lock(m_mutex);
    return m_idle;
}

bool rg_VelmoraXianChengChiLei::isIdle() const
{
    // Both are read in one hold of the lock; with separate calls to runningCount and pendingCount,
    // a row taken in between would be missed by both.
    std::lock_guard lock(m_mutex);
    return m_rows.empty() && m_running == 0;
}

int rg_VelmoraXianChengChiLei::workerStartFailures() const
{
    std::lock_guard lock(m_mutex);
    return m_startFailures;
}

QString rg_VelmoraXianChengChiLei::lastWorkerStartError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastStartError;
}

void rg_VelmoraXianChengChiLei::failWorkerStartsForTesting(int count)
{
    std::lock_guard lock(m_mutex);
    // Replaces what is left of an earlier count; 0 ends the simulated failures.
    m_failStarts = count;
}

}  // namespace rg_Velmora_MingLingJi
