#pragma once
// Random numbers. Every draw of the program comes from one process-wide 15-bit generator
// (values 0..32767, the range the formulas below are built for; glibc's rand() is 31-bit and
// would overflow them). It is seeded from the tick by the first draw that finds it unseeded,
// and may be drawn from any thread.
#include <QList>
#include <QtGlobal>

#include <atomic>

namespace rg_Velmora_MingLingJi {

// 0 until the generator has been seeded once; shared by every user of random numbers.
extern std::atomic<qint32> rg_RandomSeeded;

// Seeds the generator with the current tick and sets rg_RandomSeeded.
void seedRandomFromTick();
// Seeds the generator with a given value and sets rg_RandomSeeded (tests, reproducible runs).
void seedRandom(quint32 seed);
// One draw of the generator, 0..32767; seeds it first when it was never seeded.
qint32 rand15();
// A random integer between a and b inclusive, in either order: min + (v mod (|b - a| + 1)),
// v = (r1 << 16) | (r2 & 0xFFFF) from two successive draws.
qint32 randomInRange(qint32 a, qint32 b);

// A random integer between min(0, n) and max(0, n) inclusive. Ranges above 30000 are composed
// of products of smaller draws, so they are not uniform.
qint32 rg_RandomInt(qint32 n);

// The state of a random order without repetition over n items: each cycle hands out every
// index 0..n-1 once in a shuffled order, then a fresh shuffle starts.
class rg_VelmoraSuiJiShuBuChongFuLei {
public:
    // Empty order; reseeds the generator from the tick, as every new order does.
    rg_VelmoraSuiJiShuBuChongFuLei();

    // The next index for n items, or -1 (state untouched) when n < 1. A cycle ends when its
    // order is used up or no longer fits n; items added during a cycle wait for the next one.
    qint32 nextValue(qint32 n);
    // Drops a running order (reseeding the generator) so that the next draw shuffles anew.
    void discardOrder();

    const QList<qint32>& order() const { return m_order; }
    qint32 position() const { return m_position; }

private:
    QList<qint32> m_order;   // a permutation of 0..n-1 for the current cycle
    qint32 m_position = -1;  // index into m_order of the value handed out last
};

}  // namespace rg_Velmora_MingLingJi
