#include "util/ui/mouse_tracker.h"

#include "platform/ui/control.h"
#include "platform/ui/input_state.h"
#include "util/ui/dpi_commands.h"

namespace rg_Velmora_MingLingJi {

rg_VelmoraYiRuYiChuShiJianLei::rg_VelmoraYiRuYiChuShiJianLei()
{
    m_clock.tick.bind(
        this, [this](rg_VelmoraShiZhongLei* clock, qint64) { rg_OnClockTick(clock); }, 0);
}

rg_VelmoraYiRuYiChuShiJianLei::~rg_VelmoraYiRuYiChuShiJianLei()
{
    // A tick being delivered now finds its receiver gone; then the clock stops with the member.
    detachEvents();
    leave.unbind();
    enter.unbind();
}

rg_VelmoraYiRuYiChuShiJianLei::Place rg_VelmoraYiRuYiChuShiJianLei::placeOf(const QWidget* control)
{
    Place place;
    if (!control)
        return place;
    if (const auto* c = dynamic_cast<const plat::ui::Control*>(control); c && !c->hasWindow())
        return place;
    const WindowRectangle r = rg_GetWindowRectangle(control, true, true);
    place.left = r.left;
    place.top = r.top;
    place.width = r.right - r.left;
    place.height = r.bottom - r.top;
    return place;
}

void rg_VelmoraYiRuYiChuShiJianLei::stopPolling() { m_clock.rg_SetInterval(0); }

qint32 rg_VelmoraYiRuYiChuShiJianLei::rg_OnMouseEnter(QWidget* control, qint32 x, qint32 y)
{
    if (m_inside == 0)
        m_inside = 1;
    if (m_busy == 1)
        return 0;
    // A running clock with nothing tracked means the tracked control was deleted before the
    // poll noticed: this report is an entry (there is nobody to hear of the leave).
    if (m_clock.interval() != 0 && m_tracked) {
        if (m_tracked == control) {
            const Place now = placeOf(control);
            if (now.left == m_left && now.top == m_top)
                return 0;  // the reference point of the entry stays
            const QPoint cursor = plat::ui::cursorPos();
            m_left = now.left;
            m_top = now.top;
            m_x = x;
            m_y = y;
            m_cursorX = cursor.x();
            m_cursorY = cursor.y();
            return 0;
        }
    }
    // An entry.
    const QPoint cursor = plat::ui::cursorPos();
    m_cursorX = cursor.x();
    m_cursorY = cursor.y();
    if (QWidget* previous = m_tracked) {
        m_busy = 1;  // reports caused by the leave handler change nothing
        rg_FireLeave(previous, previous, m_eventValue);
    }
    const Place now = placeOf(control);
    m_left = now.left;
    m_top = now.top;
    m_x = x;
    m_y = y;
    m_eventValue = 0;
    m_tracked = control;
    m_clock.rg_SetInterval(50);
    m_busy = 0;
    enter.fire(this, control, control, 0);
    return 1;
}

qint32 rg_VelmoraYiRuYiChuShiJianLei::rg_OnClockTick(rg_VelmoraShiZhongLei* clock)
{
    if (clock != &m_clock || m_busy == 1)
        return 0;
    QWidget* control = m_tracked;
    if (!control) {
        // The control went away while tracked: nobody is left to hear of the leave.
        m_inside = 0;
        stopPolling();
        return 0;
    }
    const qint32 ex = m_x + (plat::ui::cursorPos().x() - m_cursorX);
    const qint32 ey = m_y + (plat::ui::cursorPos().y() - m_cursorY);
    const Place now = placeOf(control);
    if (ex >= 0 && ex <= now.width + m_widthMargin - 1 && ey >= 0 && ey <= now.height + m_heightMargin - 1)
        return 0;
    m_inside = 0;
    stopPolling();
    m_tracked = nullptr;
    rg_FireLeave(control, control, m_eventValue);
    return 0;
}

qint32 rg_VelmoraYiRuYiChuShiJianLei::rg_FireLeave(QWidget* control, QWidget* sameControl, qint32 value)
{
    return leave.fireOr(0, this, control, sameControl, value);
}

}  // namespace rg_Velmora_MingLingJi
