#pragma once
// Turns a control's mouse-move reports into enter and leave events: the first report from a
// control is its entry; from then on the cursor is polled every 50 ms until its estimated
// position lies outside the control, which fires leave. GUI thread only.
#include "platform/event.h"
#include "util/clocks.h"

#include <QPointer>
#include <QWidget>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraYiRuYiChuShiJianLei : public plat::EventReceiver {
public:
    using Handler = plat::Event<qint32(rg_VelmoraYiRuYiChuShiJianLei* source, QWidget* control, QWidget* sameControl,
                                       qint32 value)>;

    rg_VelmoraYiRuYiChuShiJianLei();
    // Stops polling without firing leave.
    ~rg_VelmoraYiRuYiChuShiJianLei() override;
    rg_VelmoraYiRuYiChuShiJianLei(const rg_VelmoraYiRuYiChuShiJianLei&) = delete;
    rg_VelmoraYiRuYiChuShiJianLei& operator=(const rg_VelmoraYiRuYiChuShiJianLei&) = delete;

    // Called from the control's mouse-move handling with the position in the control's
    // coordinates, on every move. 1 when this report made the control the tracked one.
    qint32 rg_OnMouseEnter(QWidget* control, qint32 x, qint32 y);
    // The poll; ticks of any other clock are ignored. Returns 0.
    qint32 rg_OnClockTick(rg_VelmoraShiZhongLei* clock);
    // Fires leave; its handler's result, 0 when unbound.
    qint32 rg_FireLeave(QWidget* control, QWidget* sameControl, qint32 value);

    Handler leave;
    Handler enter;

    QWidget* trackedControl() const { return m_tracked; }
    const rg_VelmoraShiZhongLei& clock() const { return m_clock; }

private:
    struct Place {
        qint32 left = 0, top = 0, width = 0, height = 0;
    };
    static Place placeOf(const QWidget* control);
    void stopPolling();

    qint32 m_x = 0, m_y = 0;
    qint32 m_cursorX = 0, m_cursorY = 0;
    rg_VelmoraShiZhongLei m_clock;
    QPointer<QWidget> m_tracked;  // a control deleted while tracked becomes null
    qint32 m_eventValue = 0;
    qint32 m_heightMargin = 0;
    qint32 m_widthMargin = 0;
    qint32 m_left = 0, m_top = 0;
    qint32 m_inside = 0;
    qint32 m_busy = 0;
};

}  // namespace rg_Velmora_MingLingJi
