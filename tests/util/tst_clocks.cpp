/*
 * Tests an interval clock and a stopwatch that words its laps in Chinese. A clock with a positive
 * interval holds a timer id, and a shared registry maps that id to the clock's address; the timer
 * procedure finds the clock there and runs its bound handler. The clock tests change the interval
 * and compare the clock's own id with the registry, which they read under its lock. The stopwatch
 * tests put a hand-driven time source in place first, so the expected texts are exact.
 */
#include "config/clock_registry.h"
#include "support/test_support.h"
#include "util/clocks.h"
#include "util/elapsed_time.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

namespace {

// The registry entries that name this clock.
int entriesOf(const rg_VelmoraShiZhongLei& clock)
{
    std::lock_guard lock(rg_ClockLock);
    int n = 0;
    // Counting by address rather than by id also finds an entry left behind under an id the clock
    // no longer uses.
    for (const auto& [id, owner] : rg_ClockMap)
        n += owner == reinterpret_cast<std::intptr_t>(&clock);
    return n;
}

bool registered(std::intptr_t id, const rg_VelmoraShiZhongLei& clock)
{
    std::lock_guard lock(rg_ClockLock);
    return rg_ClockMap.rg_ContainsKey(id) && rg_ClockMap.value(id) == reinterpret_cast<std::intptr_t>(&clock);
}

}  // namespace

class TestClocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameIntervalKeepsOneTimer()
    {
        rg_VelmoraShiZhongLei clock;
        QCOMPARE(clock.timerId(), 0);
        clock.rg_SetInterval(50);
        const std::intptr_t id = clock.timerId();
        QVERIFY(id != 0);
        clock.rg_SetInterval(50);
        // Setting 50 again must leave the running timer in place: same id, still one registry
        // entry.
        QCOMPARE(clock.timerId(), id);
        QCOMPARE(entriesOf(clock), 1);
        QVERIFY(registered(id, clock));
    }

    void intervalChangesRestartOrStop()
    {
        rg_VelmoraShiZhongLei clock;
        clock.rg_SetInterval(50);
        const std::intptr_t first = clock.timerId();
        clock.rg_SetInterval(100);
        const std::intptr_t second = clock.timerId();
        QVERIFY(second != 0);
        // The restart may be given the old id again, so the old id has to be gone from the
        // registry only when the two differ.
        QVERIFY(!registered(first, clock) || first == second);
        QVERIFY(registered(second, clock));
        QCOMPARE(entriesOf(clock), 1);
        QCOMPARE(clock.interval(), 100);

        clock.rg_SetInterval(0);
        QCOMPARE(clock.timerId(), 0);
        QCOMPARE(clock.interval(), 0);
        QCOMPARE(entriesOf(clock), 0);

        // A negative interval stops like 0 and is kept; the same value again does nothing.
        clock.rg_SetInterval(20);
        clock.rg_SetInterval(-5);
        QCOMPARE(clock.interval(), -5);
        QCOMPARE(clock.timerId(), 0);
        clock.rg_SetInterval(-5);
        QCOMPARE(entriesOf(clock), 0);
    }

    // The timer procedure reaches the clock only through the registry.
    void timerProcedureFindsClockByRegistry()
    {
        rg_VelmoraShiZhongLei clock;
        int ticks = 0;
        qint64 seenExtra = 0;
        rg_VelmoraShiZhongLei* seenClock = nullptr;
        clock.tick.bind(
            [&](rg_VelmoraShiZhongLei* source, qint64 extra) {
                ++ticks;
                seenClock = source;
                seenExtra = extra;
            },
            42);
        // The test calls the timer procedure itself and runs no event loop, so the ticks counted
        // below come from those direct calls.
        clock.rg_SetInterval(1000);
        const std::intptr_t id = clock.timerId();
        QCOMPARE(rg_ClockTimerProc(id), 0);
        QCOMPARE(ticks, 1);
        QCOMPARE(seenClock, &clock);
        QCOMPARE(seenExtra, 42);

        // An id that is not registered is passed over quietly: the result is still 0 and the
        // handler does not run.
        QCOMPARE(rg_ClockTimerProc(id + 100000), 0);
        QCOMPARE(ticks, 1);
        // A tick that arrives after the clock stopped reaches nobody.
        clock.rg_SetInterval(0);
        rg_ClockTimerProc(id);
        QCOMPARE(ticks, 1);
    }

    void destroyingUnregisters()
    {
        auto clock = std::make_unique<rg_VelmoraShiZhongLei>();
        clock->rg_SetInterval(30);
        const std::intptr_t id = clock->timerId();
        clock.reset();
        // Locked only after reset(), so the clock's destructor runs while this thread does not
        // hold the registry lock.
        std::lock_guard lock(rg_ClockLock);
        QVERIFY(!rg_ClockMap.rg_ContainsKey(id));
    }

    // Two clocks started at once get their own timers and both tick in the event loop.
    void twoClocksTick()
    {
        rg_VelmoraShiZhongLei a;
        rg_VelmoraShiZhongLei b;
        int ticksA = 0;
        int ticksB = 0;
        a.tick.bind([&](rg_VelmoraShiZhongLei*, qint64) { ++ticksA; });
        b.tick.bind([&](rg_VelmoraShiZhongLei*, qint64) { ++ticksB; });
        a.rg_SetInterval(1);
        b.rg_SetInterval(2);
        QVERIFY(a.timerId() != b.timerId());
        QTRY_VERIFY_WITH_TIMEOUT(ticksA > 0 && ticksB > 0, 30000);
        a.rg_SetInterval(0);
        // Read after the stop, so any later growth would be a tick from a stopped clock.
        const int stoppedAt = ticksA;
        QTRY_VERIFY_WITH_TIMEOUT(ticksB > 3, 30000);
        QCOMPARE(ticksA, stoppedAt);
    }

    void lapTexts_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("elapsed");
        QTest::addColumn<QString>("expected");
        // The u suffixes matter: a value in a row must have exactly its column's type, here
        // quint32.
        QTest::newRow("0") << 1000u << 0u << "甲用时 0 毫秒";
        QTest::newRow("999 ms") << 1000u << 999u << "甲用时 999 毫秒";
        QTest::newRow("1.5 s") << 1000u << 1500u << "甲用时 1.5 秒";
        // The unit is picked before rounding: 59999 ms is less than a minute, so it stays in
        // seconds and 59.999 is shown as 60.
        QTest::newRow("59999 ms") << 1000u << 59999u << "甲用时 60 秒";
        QTest::newRow("1 min") << 1000u << 60000u << "甲用时 1 分";
        QTest::newRow("1 h") << 1000u << 3600000u << "甲用时 1 小时";
        // 123456789 / 86400000 is about 1.4289, shown with two decimals.
        QTest::newRow("1.43 d") << 1000u << 123456789u << "甲用时 1.43 天";
        QTest::newRow("30 d") << 1000u << 2592000000u << "甲用时 1 月";
        // The count starts 16 below 2^32 and ends at 16; the unsigned difference is 32 again.
        QTest::newRow("across the wrap") << 0xFFFFFFF0u << 32u << "甲用时 32 毫秒";
    }
    void lapTexts()
    {
        QFETCH(quint32, start);
        QFETCH(quint32, elapsed);
        QFETCH(QString, expected);
        // Must be built before the stopwatch, which takes its starting time on construction.
        testsupport::ManualClock clock(start);
        rg_VelmoraShiJianCeLiangLei measure;
        clock.advance(elapsed);
        QCOMPARE(measure.rg_Lap(QStringLiteral("甲"), 1), expected);
    }

    // Each lap counts from the end of the previous one; the log gets lines only when asked.
    void lapsAndLog()
    {
        testsupport::ManualClock clock;
        rg_VelmoraShiJianCeLiangLei measure;
        clock.advance(5);
        QCOMPARE(measure.rg_Lap(QStringLiteral("一")), QStringLiteral("一用时 5 毫秒"));  // no log box yet

        QStringList log;
        measure.setLogBox([&](const QString& line) { log.append(line); });
        clock.advance(20);
        QCOMPARE(measure.rg_Lap(QStringLiteral("二")), QStringLiteral("二用时 20 毫秒"));
        clock.advance(7);
        QCOMPARE(measure.rg_Lap(QStringLiteral("三"), 1), QStringLiteral("三用时 7 毫秒"));
        // The first lap came before the box was set and the third passed 1, so one line remains;
        // the line break is added for the log and is not in the returned text.
        QCOMPARE(log, QStringList{QStringLiteral("二用时 20 毫秒\r\n")});
    }
};

QTEST_GUILESS_MAIN(TestClocks)
#include "tst_clocks.moc"
