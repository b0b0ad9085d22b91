#pragma once
// Clocks: periodic timers that need no window. Each running clock's timer id is registered in
// rg_ClockMap, through which the shared timer procedure finds the clock a tick belongs to, so a
// tick that was already queued when its clock stopped reaches nobody.
#include "platform/event.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>

class QTimer;

namespace rg_Velmora_MingLingJi {

class rg_VelmoraShiZhongLei {
public:
    // A stopped clock. GUI thread only: the clock's timer runs in that thread's event loop.
    rg_VelmoraShiZhongLei();
    // Stops the timer and removes the registry entry.
    ~rg_VelmoraShiZhongLei();
    // A copy would carry the timer id and unregister the original's timer when it goes away.
    rg_VelmoraShiZhongLei(const rg_VelmoraShiZhongLei&) = delete;
    rg_VelmoraShiZhongLei& operator=(const rg_VelmoraShiZhongLei&) = delete;

    // Milliseconds between ticks; below 1 stops the clock. The same value again changes nothing:
    // a running clock keeps its timer and its phase.
    void rg_SetInterval(qint32 milliseconds);

    qint32 interval() const { return m_interval; }
    // The running timer's id, 0 while stopped (or when the timer could not be started).
    std::intptr_t timerId() const { return m_timerId; }

    // Fired on the GUI thread once per expiry, with the clock and the binding's extra value.
    plat::Event<void(rg_VelmoraShiZhongLei* clock, qint64 extra)> tick;

private:
    void stopTimer();

    std::unique_ptr<QTimer> m_timer;
    std::intptr_t m_timerId = 0;
    qint32 m_interval = 0;
};

// The shared timer procedure: fires the tick of the clock registered under the id; an id without
// a clock is ignored. Returns 0.
int rg_ClockTimerProc(std::intptr_t timerId);

}  // namespace rg_Velmora_MingLingJi
