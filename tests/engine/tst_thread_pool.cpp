#include "engine/thread_pool.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace rg_Velmora_MingLingJi;
using namespace std::chrono_literals;

namespace {
// Waits, as the owner does, until the pool has no pending and no running row.
bool waitUntilIdle(rg_VelmoraXianChengChiLei& pool)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (pool.waitStep(20ms)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
    return true;
}
}  // namespace

class TestThreadPool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowOrder_data()
    {
        QTest::addColumn<bool>("takeLast");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("first in, first out") << false << false << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("last in, first out") << true << false << QList<qint64>{4, 3, 2, 1};
        QTest::newRow("batch, first in, first out") << false << true << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("batch, last in, first out") << true << true << QList<qint64>{4, 3, 2, 1};
    }
    void rowOrder()
    {
        QFETCH(bool, takeLast);
        QFETCH(bool, batch);
        QFETCH(QList<qint64>, expected);
        rg_VelmoraXianChengChiLei pool;
        pool.setTakeLast(takeLast);
        std::mutex mutex;
        QList<qint64> seen;
        pool.rg_TaskWithAllColumns.bind([&](rg_VelmoraXianChengChiLei*, qint64, qint64 i1, qint64, qint64,
                                            const QString&, const QString&, const QString&) {
            std::lock_guard lock(mutex);
            seen.append(i1);
        });
        pool.rg_AddTask(1, 0);
        if (batch) {
            pool.addTasks({{2, 0, {}, {}, {}}, {3, 0, {}, {}, {}}});
        } else {
            pool.rg_AddTask(2, 0);
            pool.rg_AddTask(3, 0);
        }
        pool.rg_AddTask(4, 0);
        QCOMPARE(pool.pendingCount(), 4);
        QVERIFY(!pool.isIdle());
        QCOMPARE(pool.setWantedWorkers(1), 0);
        QVERIFY(waitUntilIdle(pool));
        QCOMPARE(seen, expected);
    }

    // The column count decides which event fires and which values a row keeps.
    void columnCount_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("expected");
        for (const bool batch : {false, true}) {
            const char* how = batch ? " batch" : "";
            QTest::addRow("1%s", how) << 1 << batch << "all 7 0 0 [] [] []";
            QTest::addRow("2%s", how) << 2 << batch << "two 7 8";
            QTest::addRow("3%s", how) << 3 << batch << "three 7 8 0";
            QTest::addRow("4%s", how) << 4 << batch << "all 7 8 0 [a] [] []";
            QTest::addRow("6%s", how) << 6 << batch << "all 7 8 0 [a] [b] [c]";
        }
    }
    void columnCount()
    {
        QFETCH(int, columns);
        QFETCH(bool, batch);
        QFETCH(QString, expected);
        rg_VelmoraXianChengChiLei pool;
        pool.setColumnCount(columns);
        std::mutex mutex;
        QStringList fired;
        const Qt::HANDLE owner = QThread::currentThreadId();
        std::atomic<bool> onOwnerThread{false};
        auto note = [&](const QString& text) {
            std::lock_guard lock(mutex);
            fired.append(text);
            if (QThread::currentThreadId() == owner)
                onOwnerThread = true;
        };
        pool.rg_TaskWithAllColumns.bind(
            [&](rg_VelmoraXianChengChiLei* source, qint64 extra, qint64 a, qint64 b, qint64 c, const QString& t1,
                const QString& t2, const QString& t3) {
                if (source == &pool && extra == 99)
                    note(QStringLiteral("all %1 %2 %3 [%4] [%5] [%6]").arg(a).arg(b).arg(c).arg(t1, t2, t3));
            },
            99);
        pool.rg_TaskWithTwoInts.bind([&](rg_VelmoraXianChengChiLei*, qint64, qint64 a, qint64 b) {
            note(QStringLiteral("two %1 %2").arg(a).arg(b));
        });
        pool.rg_TaskWithThreeInts.bind([&](rg_VelmoraXianChengChiLei*, qint64, qint64 a, qint64 b, qint64 c) {
            note(QStringLiteral("three %1 %2 %3").arg(a).arg(b).arg(c));
        });
        pool.setWantedWorkers(2);
        if (batch)
            pool.addTasks({{7, 8, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}});
        else
            pool.rg_AddTask(7, 8, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        QVERIFY(waitUntilIdle(pool));
        QCOMPARE(fired, QStringList{expected});
        QVERIFY2(!onOwnerThread, "the task event fires on the worker thread");
    }

    void surplusWorkersRetireWithoutRows()
    {
        rg_VelmoraXianChengChiLei pool;
        QCOMPARE(pool.setWantedWorkers(5), 0);
        QCOMPARE(pool.startedWorkers(), 5);
        pool.setWantedWorkers(0);
        QVERIFY(pool.waitForWorkersToRetire(30s));
        QCOMPARE(pool.startedWorkers(), 0);
        // A pool can be staffed again after its workers left.
        QCOMPARE(pool.setWantedWorkers(2), 0);
        QCOMPARE(pool.startedWorkers(), 2);
    }

    void everyRowHandledExactlyOnce()
    {
        constexpr int rows = 100000;
        rg_VelmoraXianChengChiLei pool;
        auto hits = std::make_unique<std::atomic<int>[]>(rows);
        std::atomic<int> calls{0};
        std::atomic<int> nonZeroThird{0};
        pool.rg_TaskWithAllColumns.bind([&](rg_VelmoraXianChengChiLei*, qint64, qint64 i1, qint64 i2, qint64 i3,
                                            const QString& t1, const QString&, const QString&) {
            ++calls;
            if (i3 != 0 || i2 != i1 * 2 || t1 != QString::number(i1))
                ++nonZeroThird;
            if (i1 >= 0 && i1 < rows)
                ++hits[size_t(i1)];
        });
        pool.setWantedWorkers(5);
        // Rows arrive while the workers already run, as in the similarity compare: one by one, and
        // in batches of varying size.
        int i = 0;
        for (; i < rows / 2; ++i)
            pool.rg_AddTask(i, i * 2, QString::number(i));
        while (i < rows) {
            std::vector<rg_VelmoraXianChengChiLei::TaskRow> batch;
            for (const int end = std::min(rows, i + 1 + i % 97); i < end; ++i)
                batch.push_back({i, i * 2, QString::number(i), {}, {}});
            pool.addTasks(std::move(batch));
        }
        QVERIFY(waitUntilIdle(pool));
        QCOMPARE(calls.load(), rows);
        QCOMPARE(nonZeroThird.load(), 0);
        int wrong = 0;
        for (i = 0; i < rows; ++i)
            wrong += hits[size_t(i)].load() != 1;
        QCOMPARE(wrong, 0);
        QCOMPARE(pool.pendingCount(), 0);
        QCOMPARE(pool.runningCount(), 0);
    }

    // Rows added to a pool whose workers all sleep wake enough of them: none waits for a worker
    // that is never woken, whether the rows come one by one or together, fewer or more than the
    // workers.
    void rowsReachSleepingWorkers()
    {
        rg_VelmoraXianChengChiLei pool;
        std::atomic<int> calls{0};
        pool.setColumnCount(2);
        pool.rg_TaskWithTwoInts.bind([&](rg_VelmoraXianChengChiLei*, qint64, qint64, qint64) { ++calls; });
        QCOMPARE(pool.setWantedWorkers(4), 0);
        int added = 0;
        for (int round = 0; round < 300; ++round) {
            // Every worker looks for rows a little before it sleeps: wait until all four sleep. A
            // worker woken for the last round's rows that found them taken may still be on its way
            // back to sleep, so the count is only asserted as seen by the wait, never re-read.
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            bool allAsleep = false;
            while (!(allAsleep = pool.sleepingWorkers() == 4) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            QVERIFY2(allAsleep, qPrintable(QStringLiteral("round %1").arg(round)));
            const int count = 1 + round % 9;
            if (round % 2) {
                std::vector<rg_VelmoraXianChengChiLei::TaskRow> batch(size_t(count), {round, 0, {}, {}, {}});
                pool.addTasks(std::move(batch));
            } else {
                for (int k = 0; k < count; ++k)
                    pool.rg_AddTask(round, k);
            }
            added += count;
            QVERIFY2(waitUntilIdle(pool), qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(calls.load(), added);
        }
    }

    // When no worker can be started the owner is told, and its wait runs the rows itself instead
    // of waiting forever.
    void workersThatCannotStart()
    {
        rg_VelmoraXianChengChiLei pool;
        std::atomic<int> calls{0};
        std::atomic<int> onOwner{0};
        const auto owner = std::this_thread::get_id();
        pool.rg_TaskWithTwoInts.bind([&](rg_VelmoraXianChengChiLei*, qint64, qint64, qint64) {
            ++calls;
            onOwner += std::this_thread::get_id() == owner;
        });
        pool.setColumnCount(2);
        pool.failWorkerStartsForTesting(1);
        QCOMPARE(pool.setWantedWorkers(5), 5);
        QCOMPARE(pool.startedWorkers(), 0);
        QCOMPARE(pool.workerStartFailures(), 1);
        QVERIFY(!pool.lastWorkerStartError().isEmpty());
        for (int i = 0; i < 10; ++i)
            pool.rg_AddTask(i, i);
        QVERIFY(waitUntilIdle(pool));
        QCOMPARE(calls.load(), 10);
        QCOMPARE(onOwner.load(), 10);

        // Some started, some not: the missing ones are reported and not counted.
        rg_VelmoraXianChengChiLei partly;
        QCOMPARE(partly.setWantedWorkers(2), 0);
        partly.failWorkerStartsForTesting(1);
        QCOMPARE(partly.setWantedWorkers(5), 3);
        QCOMPARE(partly.startedWorkers(), 2);
    }

    // No worker outlives its pool: destruction waits for a handler that is still running.
    void destructionWaitsForRunningHandler()
    {
        auto pool = std::make_unique<rg_VelmoraXianChengChiLei>();
        std::mutex mutex;
        std::condition_variable cv;
        bool started = false;
        bool release = false;
        std::atomic<bool> finished{false};
        pool->rg_TaskWithTwoInts.bind([&](rg_VelmoraXianChengChiLei*, qint64, qint64, qint64) {
            std::unique_lock lock(mutex);
            started = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            finished = true;
        });
        pool->setColumnCount(2);
        pool->setWantedWorkers(3);
        pool->rg_AddTask(1, 2);
        pool->rg_AddTask(3, 4);
        {
            std::unique_lock lock(mutex);
            QVERIFY(cv.wait_for(lock, 30s, [&] { return started; }));
        }
        std::thread releaser([&] {
            std::lock_guard lock(mutex);
            release = true;
            cv.notify_all();
        });
        pool.reset();
        QVERIFY(finished.load());
        releaser.join();
    }

    // A handler that destroys its own pool: the other workers are joined, the rows still pending
    // are dropped, and the worker that ran the handler leaves without touching the pool again.
    void handlerDestroysItsPool()
    {
        auto* pool = new rg_VelmoraXianChengChiLei;
        std::mutex mutex;
        std::condition_variable cv;
        bool ownerDone = false;  // the owner no longer uses the pool
        bool destroyed = false;
        std::atomic<int> handled{0};
        pool->rg_TaskWithTwoInts.bind([&](rg_VelmoraXianChengChiLei* source, qint64, qint64, qint64) {
            ++handled;
            // The binding, and with it this lambda's captures, goes with the pool.
            std::mutex& m = mutex;
            std::condition_variable& c = cv;
            bool& d = destroyed;
            {
                std::unique_lock lock(m);
                c.wait(lock, [&] { return ownerDone; });
            }
            delete source;
            std::lock_guard lock(m);
            d = true;
            c.notify_all();
        });
        pool->setColumnCount(2);
        pool->rg_AddTask(1, 2);
        pool->rg_AddTask(3, 4);
        pool->setWantedWorkers(1);
        {
            std::unique_lock lock(mutex);
            ownerDone = true;
            cv.notify_all();
            QVERIFY(cv.wait_for(lock, 30s, [&] { return destroyed; }));
        }
        // The detached worker must not run the second row on the freed pool: give it the chance.
        for (int i = 0; i < 100; ++i)
            std::this_thread::yield();
        QCOMPARE(handled.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestThreadPool)
#include "tst_thread_pool.moc"
