// The super list box's two scroll bars: which are needed, where they go, and what their
// positions mean.
#include "controls/super_list.h"

#include "controls/super_list_parts.h"
#include "util/ui/dpi_commands.h"

#include <algorithm>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using rg_Velmora_MingLingJi::rg_ScaleByDpi;

void rg_VelmoraChaoLieKuang1::createScrollBars() {}

qint32 rg_VelmoraChaoLieKuang1::vBarPosition() const { return m_vStand.position; }
qint32 rg_VelmoraChaoLieKuang1::hBarPosition() const { return m_hStand.position; }
qint32 rg_VelmoraChaoLieKuang1::vBarMaximum() const { return m_vStand.maxPosition; }
qint32 rg_VelmoraChaoLieKuang1::hBarMaximum() const { return m_hStand.maxPosition; }

void rg_VelmoraChaoLieKuang1::setVBarPosition(qint32 position)
{
    m_vStand.position = std::clamp(position, 1, std::max(1, m_vStand.maxPosition));
    if (m_vStand.position != m_vStand.reported) {
        m_vStand.reported = m_vStand.position;
        onVScroll(m_vStand.position);
    }
}

void rg_VelmoraChaoLieKuang1::setHBarPosition(qint32 position)
{
    m_hStand.position = std::clamp(position, 1, std::max(1, m_hStand.maxPosition));
    if (m_hStand.position != m_hStand.reported) {
        m_hStand.reported = m_hStand.position;
        onHScroll(m_hStand.position);
    }
}

void rg_VelmoraChaoLieKuang1::rg_OnScrollBarMoved(rg_VelmoraGunDongTiao1* bar, qint32 position)
{
    if (bar == m_hBar)
        onHScroll(position);
    else
        onVScroll(position);
}

void rg_VelmoraChaoLieKuang1::rg_OnWheel(qint32 notches)
{
    setVBarPosition(vBarPosition() - notches);
}

void rg_VelmoraChaoLieKuang1::rg_PlaceScrollBars()
{
    if (!m_body)
        return;
    ++m_counters.placements;
    m_lastPlacement.start();
    qint32 total = 0;
    qint32 rows;
    QList<qint32> widths;
    {
        std::lock_guard lock(rg_ListLock);
        rows = qint32(rg_Rows.size());
        for (const Column& c : rg_Columns) {
            const qint32 w = std::max(0, rg_ScaleByDpi(c.rg_Width));
            total += w;
            if (c.rg_Width > 0)
                widths.append(w);
        }
    }
    const qint32 bodyWidth = m_body->width();
    rg_HScrollShown = total >= bodyWidth ? 1 : 0;
    rg_VScrollShown = rows + rg_HScrollShown + 1 > rg_RowsPerPage ? 1 : 0;

    if (rg_HScrollShown) {
        qint32 fit = 0, sum = 0;
        for (qsizetype i = widths.size() - 1; i >= 0; --i) {
            sum += widths[i];
            if (sum > bodyWidth)
                break;
            ++fit;
        }
        m_hStand.maxPosition = 5 * qint32(widths.size()) - 5 * fit + 5;
    } else {
        setHBarPosition(1);
    }
    if (rg_VScrollShown) {
        m_vStand.itemCount = rows;
        m_vStand.maxPosition = rows + rg_HScrollShown - rg_RowsPerPage + 2;
    } else {
        setVBarPosition(1);
    }
    m_vStand.shown = rg_VScrollShown;
    m_hStand.shown = rg_HScrollShown;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
