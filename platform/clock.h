#pragma once
// The monotonic 32-bit millisecond tick (wraps like the original) and the event pump that long
// loops call to keep the windows alive. Both can be replaced by tests.
#include <QtGlobal>

namespace plat {

using TickSource = quint32 (*)();
quint32 tickCount();
// nullptr restores the real clock. Set before any worker thread reads the clock.
void setTickSourceForTesting(TickSource source);

using PumpFunction = void (*)();
// Processes pending events of the GUI thread until none is pending; a quit request stays for the
// main loop. Does nothing off the GUI thread or without an application object.
void processPendingEvents();
// A pump point of a long loop: pumps unless fewer than 10 ms passed since the last pump. Does
// nothing off the GUI thread.
void pumpIfDue();
// Counts calls of the pump in tests, or replaces it (called on the GUI thread only); nullptr
// restores the real pump.
void setPumpForTesting(PumpFunction pump);

using SleepFunction = void (*)(quint32 milliseconds);
// Blocks the calling thread; tests replace it so that a wait moves their clock instead.
void sleepMilliseconds(quint32 milliseconds);
// nullptr restores the real sleep.
void setSleepForTesting(SleepFunction sleep);

}  // namespace plat
