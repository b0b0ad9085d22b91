/*
 * Tests a seeded 15-bit generator, the range functions built on it, and a class that hands out
 * indexes in shuffled order without repeats. The generator state is global, so slots that need a
 * known sequence call seedRandom first, while the others check only properties that hold for any
 * seed. Exact sequences, range limits, concurrent use and changes of the item count during a cycle
 * are covered.
 */
#include "util/random.h"

#include "support/test_support.h"

#include <QtTest>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

using namespace rg_Velmora_MingLingJi;

namespace {
// True when v is 0 or the product of at most two factors of 1..1000.
bool isProductOfTwoDrawsUpTo1000(qint32 v)
{
    // Values up to 1000 pass as v x 1, and negative ones are rejected here, so the loop only sees
    // larger numbers.
    if (v == 0 || v <= 1000)
        return v >= 0;
    // Looks for a divisor whose cofactor also fits: 1001 passes as 7 x 143, while the prime 1009
    // finds none.
    for (qint32 d = 2; d <= 1000; ++d)
        if (v % d == 0 && v / d <= 1000)
            return true;
    return false;
}
}  // namespace

class TestRandom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generatorIsTheClassic15BitOne()
    {
        // With a fixed seed the sequence is fully determined, so any change to the recurrence
        // shows up in the values below.
        seedRandom(1);
        QList<qint32> got;
        for (int i = 0; i < 5; ++i)
            got << rand15();
        QCOMPARE(got, QList<qint32>({16838, 5758, 10113, 17515, 31051}));
    }

    void firstDrawSeedsFromTheTick()
    {
        // The clock supplies 4242 as the tick. Seeding by hand with the same number gives the
        // value an automatic seed has to reproduce.
        testsupport::ManualClock clock(4242);
        seedRandom(4242);
        const qint32 expected = rand15();

        // Clearing the flag makes the next draw seed itself from the tick and set the flag again.
        rg_RandomSeeded = 0;
        QCOMPARE(rand15(), expected);
        QCOMPARE(rg_RandomSeeded.load(), 1);

        // A new order reseeds even when the generator was seeded already.
        rand15();
        // The extra draw above moved the generator on, so seeing the first value again proves that
        // construction reset it.
        rg_VelmoraSuiJiShuBuChongFuLei order;
        QCOMPARE(rand15(), expected);
    }

    void randomIntStaysInRange_data()
    {
        QTest::addColumn<qint32>("n");
        QTest::addColumn<int>("calls");
        QTest::newRow("zero") << 0 << 100;
        QTest::newRow("negative") << -5 << 1000;
        QTest::newRow("single draw") << 30000 << 10000;
        // 30000 is the largest range served by one draw; from 30001 on the range is split into
        // several draws.
        QTest::newRow("just split") << 30001 << 10000;
        QTest::newRow("million") << 1000000 << 10000;
        QTest::newRow("123456789") << 123456789 << 100000;
        QTest::newRow("int max") << INT_MAX << 10000;
        QTest::newRow("int min") << INT_MIN << 10000;
        QTest::newRow("large negative") << -987654321 << 10000;
    }
    void randomIntStaysInRange()
    {
        QFETCH(qint32, n);
        QFETCH(int, calls);
        // The range runs from 0 to n inclusive, on whichever side of zero n lies. INT_MIN is
        // covered without negating it, which would overflow.
        const qint32 lo = std::min(0, n);
        const qint32 hi = std::max(0, n);
        for (int i = 0; i < calls; ++i) {
            const qint32 v = rg_RandomInt(n);
            if (v < lo || v > hi)
                QFAIL(qPrintable(QStringLiteral("rg_RandomInt(%1) gave %2").arg(n).arg(v)));
        }
    }

    void randomIntDrawsShape()
    {
        // Small ranges: one uniform draw that reaches both ends.
        QSet<qint32> seen;
        // -5 to 0 holds six values. With 2000 draws, missing one of them by chance is practically
        // impossible.
        for (int i = 0; i < 2000; ++i)
            seen.insert(rg_RandomInt(-5));
        QCOMPARE(seen.size(), 6);

        // Seeding twice with the same number shows that a small range gives exactly the result of
        // randomInRange.
        seedRandom(99);
        const qint32 single = randomInRange(0, 30000);
        seedRandom(99);
        QCOMPARE(rg_RandomInt(30000), single);

        // Guards the upper end: draws that stopped well short of 30000 would still pass a pure
        // range check.
        qint32 top = 0;
        for (int i = 0; i < 20000; ++i)
            top = std::max(top, rg_RandomInt(30000));
        QVERIFY2(top > 29000, qPrintable(QString::number(top)));

        // 1000000 splits into 1000 x 1000 with nothing left over: every result is 0 or such a product.
        for (int i = 0; i < 3000; ++i) {
            const qint32 v = rg_RandomInt(1000000);
            // A single uniform draw would soon hit a number with a prime factor above 1000, which
            // the helper rejects.
            QVERIFY2(isProductOfTwoDrawsUpTo1000(v), qPrintable(QString::number(v)));
        }
    }

    void randomInRangeTakesEitherOrder()
    {
        for (int i = 0; i < 1000; ++i) {
            const qint32 v = randomInRange(7, -3);
            QVERIFY(v >= -3 && v <= 7);
            const qint32 w = randomInRange(INT_MIN, INT_MAX);
            Q_UNUSED(w);  // full int32 span: must not overflow (the sanitizer checks)
        }
        QCOMPARE(randomInRange(4, 4), 4);
    }

    void drawsFromManyThreads()
    {
        // The counter is atomic because the workers raise it concurrently; they only count, and
        // the verdict is left to the main thread.
        std::atomic<int> outside{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&outside] {
                for (int i = 0; i < 20000; ++i) {
                    const qint32 v = rg_RandomInt(123456789);
                    if (v < 0 || v > 123456789)
                        ++outside;
                }
            });
        // Every thread must be joined before the counter is read, and before the vector dies,
        // since destroying a joinable std::thread ends the program.
        for (auto& th : threads)
            th.join();
        QCOMPARE(outside.load(), 0);
    }

    void cycleHandsOutEveryIndexOnce()
    {
        rg_VelmoraSuiJiShuBuChongFuLei order;
        for (int cycle = 0; cycle < 20; ++cycle) {
            QList<qint32> got;
            for (int i = 0; i < 3; ++i)
                got << order.nextValue(3);
            // The order within a cycle is random, so sorting is needed to compare it with 0, 1, 2.
            std::sort(got.begin(), got.end());
            QCOMPARE(got, QList<qint32>({0, 1, 2}));
            QCOMPARE(order.position(), 2);
        }
        const qint32 first = order.nextValue(3);  // a fresh shuffle
        QCOMPARE(order.position(), 0);
        QCOMPARE(order.order().first(), first);

        // 50000 exceeds the 32768 values of one 15-bit draw, so the shuffle must cope with larger
        // ranges. The set reaches full size only if no index repeats.
        rg_VelmoraSuiJiShuBuChongFuLei big;
        QSet<qint32> seen;
        for (int i = 0; i < 50000; ++i)
            seen.insert(big.nextValue(50000));
        QCOMPARE(seen.size(), 50000);
    }

    void edgeCounts()
    {
        rg_VelmoraSuiJiShuBuChongFuLei order;
        // With no items there is nothing to hand out: the result is -1, and no order is started.
        QCOMPARE(order.nextValue(0), -1);
        QVERIFY(order.order().isEmpty());
        QCOMPARE(order.position(), -1);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(order.nextValue(1), 0);

        // Items added during a cycle wait for the next cycle.
        rg_VelmoraSuiJiShuBuChongFuLei growing;
        QList<qint32> got;
        // The chain is evaluated left to right under C++17, so the count of 5 arrives in
        // mid-cycle. The third call still finishes the order made for three items.
        got << growing.nextValue(3) << growing.nextValue(3) << growing.nextValue(5);
        std::sort(got.begin(), got.end());
        QCOMPARE(got, QList<qint32>({0, 1, 2}));
        // The first order is used up, so this call shuffles all five and stands at its first
        // place.
        growing.nextValue(5);
        QCOMPARE(growing.order().size(), 5);
        QCOMPARE(growing.position(), 0);

        // Fewer items than the cycle's order: a new cycle over the smaller count.
        rg_VelmoraSuiJiShuBuChongFuLei shrinking;
        shrinking.nextValue(10);
        shrinking.nextValue(10);
        // Eight indexes of the old order are still pending and could be as high as 9, so it has to
        // be thrown away rather than continued.
        const qint32 v = shrinking.nextValue(2);
        QVERIFY(v == 0 || v == 1);
        QCOMPARE(shrinking.order().size(), 2);

        // Discarding returns the object to its state before the first draw: no order and position
        // -1.
        shrinking.discardOrder();
        QVERIFY(shrinking.order().isEmpty());
        QCOMPARE(shrinking.position(), -1);
    }
};

QTEST_GUILESS_MAIN(TestRandom)
#include "tst_random.moc"
