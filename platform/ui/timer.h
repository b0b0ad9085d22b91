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
    // While resting no tick arrives, whatever the interval; the interval stays (and may be set),
    // and its ticks start afresh when the rest ends.
    void setResting(bool resting);
    bool isResting() const { return m_resting; }
    bool isTicking() const { return m_interval > 0 && !m_resting; }

    // The handler gets the timer and the binding's extra value.
    plat::Event<void(Timer*, qint64)> tick;

    // Tests: one tick now, whether running or not.
    void fireForTesting() { tick.fire(this, tick.extra()); }

private:
    void apply();

    QTimer* m_timer = nullptr;
    int m_interval = 0;
    bool m_resting = false;
};

}  // namespace plat::ui
