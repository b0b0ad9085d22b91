/*
 * An interval change and a rest both end in apply(), the one place that starts or stops the QTimer
 * from their combined state.
 */
#include "platform/ui/timer.h"

#include <QTimer>

namespace plat::ui {

Timer::Timer(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { tick.fire(this, tick.extra()); });
}

Timer::~Timer()
{
    detachEvents();
    m_timer->stop();
}

void Timer::setInterval(int ms)
{
    m_interval = ms > 0 ? ms : 0;
    apply();
}

void Timer::setResting(bool resting)
{
    // Repeating the current value must not reach apply(), which would restart a running interval
    // and delay its tick.
    if (m_resting == resting)
        return;
    m_resting = resting;
    apply();
}

void Timer::apply()
{
    if (isTicking())
        m_timer->start(m_interval);
    else
        m_timer->stop();
}

}  // namespace plat::ui
