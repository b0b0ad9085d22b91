/*
 * One process-wide sequence feeds every draw here: rand15 steps the shared state, randomInRange
 * joins two of its draws into one wider value, and rg_RandomInt builds large ranges out of several
 * such values. The shuffle class takes its swaps from rg_RandomInt and hands the order out one
 * index at a time. Its constructor and discardOrder reseed the shared state, so a seed given to
 * seedRandom lasts only until one of them does so.
 */
#include "util/random.h"

#include "platform/clock.h"

#include <cmath>

namespace rg_Velmora_MingLingJi {

std::atomic<qint32> rg_RandomSeeded{0};

namespace {

std::atomic<quint32> g_state{1};

// Draws in [0, range] with one composed 31-bit value; range <= 30000 at every caller.
qint64 drawUpTo(qint64 range) { return randomInRange(0, qint32(range)); }

// (p, v div p) with p the largest power of ten not above the integer square root of v.
qint64 splitFactor(qint64 v)
{
    const qint64 s = qint64(std::sqrt(double(v)));
    qint64 p = 1;
    while (p * 10 <= s)
        p *= 10;
    return p;
}

}  // namespace

void seedRandom(quint32 seed)
{
    g_state.store(seed, std::memory_order_relaxed);
    // The flag is set after the state, with release order, so a thread that sees 1 in rand15 also
    // sees the seed.
    rg_RandomSeeded.store(1, std::memory_order_release);
}

void seedRandomFromTick() { seedRandom(plat::tickCount()); }

qint32 rand15()
{
    if (rg_RandomSeeded.load(std::memory_order_acquire) == 0)
        seedRandomFromTick();
    quint32 current = g_state.load(std::memory_order_relaxed);
    quint32 next;
    do {
        // A failed exchange reloads current, so each retry steps from the newest state.
        next = current * 1103515245u + 12345u;
    } while (!g_state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return qint32((next / 65536u) % 32768u);
}

qint32 randomInRange(qint32 a, qint32 b)
{
    const qint64 lo = qMin(a, b);
    const qint64 span = qint64(qMax(a, b)) - lo + 1;  // up to 2^32: kept in 64 bits
    // Separate statements fix which draw becomes the high part, so a given seed repeats its
    // results.
    const qint32 r1 = rand15();
    const qint32 r2 = rand15();
    const qint64 v = (qint64(r1) << 16) | (r2 & 0xFFFF);
    return qint32(lo + v % span);
}

qint32 rg_RandomInt(qint32 n)
{
    const qint64 lo = qMin<qint64>(n, 0);
    const qint64 range = std::abs(qint64(n));  // |INT_MIN| does not fit 32 bits
    if (range <= 30000)
        return qint32(lo + drawUpTo(range));

    QList<qint64> factors;
    qint64 p = splitFactor(range);
    // 45678 has the root 213, so p is 100 and the factors are 100 and 456; their product 45600
    // leaves a rest of 78.
    factors << p << range / p;
    while (factors.last() > 30000) {
        const qint64 q = factors.takeLast();
        p = splitFactor(q);
        factors << p << q / p;
    }
    qint64 product = 1;
    for (qint64 f : factors)
        product *= f;
    const qint64 rest = range - product;

    qint64 composed = 1;
    bool anyNonZero = false;
    // A zero draw is skipped instead of wiping out the product; the part is 0 only when every draw
    // was.
    for (qint64 f : factors) {
        const qint64 d = drawUpTo(f);
        if (d != 0) {
            composed *= d;
            anyNonZero = true;
        }
    }
    const qint64 part1 = anyNonZero ? composed : 0;
    qint64 part2 = 0;
    if (rest > 0)
        part2 = rest <= 30000 ? drawUpTo(rest) : rg_RandomInt(qint32(rest));
    return qint32(lo + part1 + part2);
}

rg_VelmoraSuiJiShuBuChongFuLei::rg_VelmoraSuiJiShuBuChongFuLei() { seedRandomFromTick(); }

qint32 rg_VelmoraSuiJiShuBuChongFuLei::nextValue(qint32 n)
{
    if (n < 1)
        return -1;
    // With n = 3 the fourth call stands at position 2, and 3 is past the last index, so it
    // shuffles again.
    if (m_order.isEmpty() || m_position + 1 > n - 1 || m_position + 1 > m_order.size() - 1) {
        m_order.resize(n);
        for (qint32 i = 0; i < n; ++i)
            m_order[i] = i;
        for (qint32 i = 0; i < n; ++i) {
            const qint32 j = rg_RandomInt(n - 1);
            if (j != i)
                std::swap(m_order[i], m_order[j]);
        }
        m_position = -1;
    }
    ++m_position;
    return m_order[m_position];
}

void rg_VelmoraSuiJiShuBuChongFuLei::discardOrder()
{
    if (m_order.isEmpty())
        return;
    m_order.clear();
    m_position = -1;
    seedRandomFromTick();
}

}  // namespace rg_Velmora_MingLingJi
