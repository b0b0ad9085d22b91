/*
 * Supplies the tick, the event pump and the sleep, each through an atomic function pointer that
 * replaces the real one when set. pumpIfDue limits the rate by tickCount and passes on to
 * processPendingEvents, so a replaced clock also drives the pumping.
 */
#include "platform/clock.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {

namespace {
std::atomic<TickSource> g_tickSource{nullptr};
std::atomic<PumpFunction> g_pump{nullptr};
std::atomic<SleepFunction> g_sleep{nullptr};
thread_local quint32 t_lastPump = 0;
thread_local bool t_pumped = false;
}  // namespace

quint32 tickCount()
{
    if (TickSource source = g_tickSource.load(std::memory_order_acquire))
        return source();
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setTickSourceForTesting(TickSource source) { g_tickSource.store(source, std::memory_order_release); }

namespace {
// False on a thread other than the event loop's.
bool onEventThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object every thread passes, so a replaced pump still runs.
    return !app || QThread::currentThread() == app->thread();
}
}  // namespace

void processPendingEvents()
{
    if (!onEventThread())
        return;
    if (PumpFunction pump = g_pump.load(std::memory_order_acquire)) {
        pump();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void pumpIfDue()
{
    // Code shared with worker threads (a keyword search, a text read) reaches here too: only the
    // thread of the event loop pumps.
    if (!onEventThread())
        return;
    const quint32 now = tickCount();
    // The unsigned difference survives the wrap: from 0xFFFFFFFC to 3 is 7 ms, too soon. t_pumped
    // lets a thread's first call through whatever the tick, as t_lastPump starts at 0.
    if (t_pumped && quint32(now - t_lastPump) < 10)
        return;
    // Recorded before pumping, so an event handler that reaches pumpIfDue again within 10 ms
    // returns instead of nesting another pump.
    t_pumped = true;
    t_lastPump = now;
    processPendingEvents();
}

void setPumpForTesting(PumpFunction pump) { g_pump.store(pump, std::memory_order_release); }

void sleepMilliseconds(quint32 milliseconds)
{
    if (SleepFunction sleep = g_sleep.load(std::memory_order_acquire)) {
        sleep(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setSleepForTesting(SleepFunction sleep) { g_sleep.store(sleep, std::memory_order_release); }

}  // namespace plat
