#pragma once
// The timer control of the windows: an interval in milliseconds (0 = stopped) and a tick event,
// over QTimer. Ticks arrive on the GUI thread from the event loop; tests fire them directly.
#include "platform/event.h"

#include <QObject>

class QTimer;

namespace plat::ui {

class Timer : public QObject, public plat::EventReceiver {
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts (or restarts) the ticks every ms milliseconds; 0 or less stops them.
    void setInterval(int ms);
    int interval() const { return m_interval; }
    bool isRunning() const { return m_interval > 0; }

    // The handler gets the timer and the binding's extra value.
    plat::Event<void(Timer*, qint64)> tick;

    // Tests: one tick now, whether running or not.
    void fireForTesting() { tick.fire(this, tick.extra()); }

private:
    QTimer* m_timer = nullptr;
    int m_interval = 0;
};

}  // namespace plat::ui
