#include "util/clocks.h"

#include "config/clock_registry.h"

#include <QTimer>

namespace rg_Velmora_MingLingJi {

rg_VelmoraShiZhongLei::rg_VelmoraShiZhongLei() = default;

rg_VelmoraShiZhongLei::~rg_VelmoraShiZhongLei()
{
    if (m_interval != 0) {
        stopTimer();
        m_interval = 0;
    }
    tick.unbind();
}

void rg_VelmoraShiZhongLei::stopTimer()
{
    if (m_timerId == 0)
        return;
    // Kill first, then unregister: no expiry can arrive for an id that is still mapped.
    m_timer->stop();
    std::lock_guard lock(rg_ClockLock);
    rg_ClockMap.rg_EraseKey(m_timerId);
    m_timerId = 0;
}

void rg_VelmoraShiZhongLei::rg_SetInterval(qint32 milliseconds)
{
    if (milliseconds == m_interval)
        return;
    stopTimer();
    m_interval = milliseconds;
    if (milliseconds < 1)
        return;

    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        QTimer* timer = m_timer.get();
        // The id is read at each expiry, so the registry decides who (if anyone) gets the tick.
        QObject::connect(timer, &QTimer::timeout, timer, [timer] { rg_ClockTimerProc(timer->timerId()); });
    }
    std::lock_guard lock(rg_ClockLock);
    m_timer->start(milliseconds);
    const int id = m_timer->timerId();
    if (id <= 0) {
        // No event loop can run the timer on this thread: the clock keeps its interval and never ticks.
        m_timer->stop();
        return;
    }
    m_timerId = id;
    rg_ClockMap.rg_FindOrInsert(m_timerId) = reinterpret_cast<std::intptr_t>(this);
}

int rg_ClockTimerProc(std::intptr_t timerId)
{
    const std::intptr_t id = std::intptr_t(qint32(timerId));
    rg_VelmoraShiZhongLei* clock = nullptr;
    {
        std::lock_guard lock(rg_ClockLock);
        clock = reinterpret_cast<rg_VelmoraShiZhongLei*>(rg_ClockMap.value(id));
    }
    if (!clock)
        return 0;
    clock->tick.fire(clock, clock->tick.extra());
    return 0;
}

}  // namespace rg_Velmora_MingLingJi
