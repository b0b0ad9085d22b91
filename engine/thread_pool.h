#pragma once
// A small pool of worker threads that take task rows one at a time and hand each to the owner by
// firing a task event on the worker thread itself. The owner sets how many workers it wants;
// surplus workers retire by themselves. Idle workers wait on a condition variable and are woken
// only when a row arrives for them; every worker has been joined by the time the pool is destroyed.
#include "platform/event.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraXianChengChiLei {
public:
    // Six empty columns, column count 6, no workers.
    rg_VelmoraXianChengChiLei();
    // Retires every worker and waits for them; pending rows are dropped. A handler that is running
    // finishes first.
    ~rg_VelmoraXianChengChiLei();
    rg_VelmoraXianChengChiLei(const rg_VelmoraXianChengChiLei&) = delete;
    rg_VelmoraXianChengChiLei& operator=(const rg_VelmoraXianChengChiLei&) = delete;

    // Appends one row. Integer 2 is kept when the column count is above 1, integer 3 (always 0)
    // above 2, the texts above 3, 4 and 5; the columns beyond the count carry 0 and empty texts.
    void rg_AddTask(qint64 integer1, qint64 integer2, const QString& text1 = QString(),
                    const QString& text2 = QString(), const QString& text3 = QString());

    struct TaskRow {
        qint64 integer1 = 0;
        qint64 integer2 = 0;
        QString text1;
        QString text2;
        QString text3;
    };
    // Appends rows in their order, as rg_AddTask one by one would, under one lock and with at most
    // one wake-up per idle worker.
    void addTasks(std::vector<TaskRow> rows);

    // Sets the wanted number of workers and starts threads until that many run. Lowering it needs
    // nothing more: surplus workers retire at their next check. Returns the number of workers that
    // could not be started (0 when all started); such workers are not counted as started.
    int setWantedWorkers(qint32 wanted);

    // 0 (the default): workers take the oldest row first; otherwise the newest.
    void setTakeLast(bool takeLast);
    // Columns in use, 1 to 6: 2 fires rg_TaskWithTwoInts, 3 rg_TaskWithThreeInts, any other count
    // rg_TaskWithAllColumns.
    void setColumnCount(qint32 count);

    qint32 wantedWorkers() const;
    qint32 startedWorkers() const;
    qint64 pendingCount() const;
    qint32 runningCount() const;
    // Workers asleep until a row arrives for them.
    qint32 sleepingWorkers() const;
    // No pending row and no row being handled.
    bool isIdle() const;
    // Total number of workers that could not be started, and the last reason.
    int workerStartFailures() const;
    QString lastWorkerStartError() const;

    // One step of the owner's wait for the pool: waits up to maxWait for the pool to become idle and
    // returns true while rows remain. When no worker runs (none could be started), the owner's
    // thread handles one pending row itself, so rows are never left waiting for nobody.
    bool waitStep(std::chrono::milliseconds maxWait);
    // Waits until every worker has retired; false when the time ran out first.
    bool waitForWorkersToRetire(std::chrono::milliseconds maxWait);

    // Makes the next count thread starts fail, as when the system has no threads left.
    void failWorkerStartsForTesting(int count);

    // Fired on the worker thread with the pool, the binding's extra value and the row's values.
    // Bind before starting workers; the handlers run concurrently and take their own locks.
    plat::Event<void(rg_VelmoraXianChengChiLei* pool, qint64 extra, qint64 integer1, qint64 integer2, qint64 integer3,
                     const QString& text1, const QString& text2, const QString& text3)>
        rg_TaskWithAllColumns;
    plat::Event<void(rg_VelmoraXianChengChiLei* pool, qint64 extra, qint64 integer1, qint64 integer2)>
        rg_TaskWithTwoInts;
    plat::Event<void(rg_VelmoraXianChengChiLei* pool, qint64 extra, qint64 integer1, qint64 integer2, qint64 integer3)>
        rg_TaskWithThreeInts;

private:
    using Row = TaskRow;  // integer 3 is always 0 and not stored

    static void rg_ThreadEntry(rg_VelmoraXianChengChiLei* pool, int serial);
    void rg_WorkerLoop(int serial);
    // Takes the next row under the lock and counts it as running.
    Row takeRow();
    // Fires the event of the column count, outside the lock.
    void runRow(const Row& row, qint32 columnCount);
    // Called with the lock held when a row finishes.
    void finishRow();
    // Keeps only the columns in use; called with the lock held.
    void trimToColumns(Row& row) const;
    // With the lock held: how many idle workers to wake for `rows` new rows, counted as on their way.
    int claimWakeUps(size_t rows);
    void wakeWorkers(int count);
    std::vector<std::thread> collectRetiredLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;  // workers: a row arrived or someone must retire
    std::condition_variable m_ownerWake;      // owner: idle reached or a worker retired
    qint32 m_wanted = 0;
    qint32 m_started = 0;
    std::deque<Row> m_rows;
    std::atomic<bool> m_hasRows{false};  // m_rows is not empty; read without the lock by looking workers
    qint32 m_running = 0;
    qint32 m_idle = 0;          // workers waiting for a row
    qint32 m_wakesPending = 0;  // of those, woken and not yet up
    qint32 m_ownerWaiters = 0;  // threads in waitStep
    bool m_takeLast = false;
    qint32 m_columnCount = 6;
    int m_nextSerial = 0;
    std::map<int, std::thread> m_threads;
    std::vector<int> m_retired;
    int m_failStarts = 0;
    int m_startFailures = 0;
    QString m_lastStartError;
};

}  // namespace rg_Velmora_MingLingJi
