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
    if (m_interval == 0) {
        m_timer->stop();
        return;
    }
    m_timer->start(m_interval);
}

}  // namespace plat::ui
