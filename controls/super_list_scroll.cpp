// The super list box's two scroll bars: which are needed, where they go, and what their
// positions mean.
#include "controls/scroll_bar.h"
#include "controls/super_list.h"
#include "controls/super_list_parts.h"
#include "util/ui/dpi_commands.h"

#include <algorithm>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian {

using rg_Velmora_MingLingJi::rg_ScaleByDpi;

void rg_VelmoraChaoLieKuang1::createScrollBars()
{
    m_vBar = new rg_VelmoraGunDongTiao1(this);
    m_vBar->rg_Orientation = 1;
    m_hBar = new rg_VelmoraGunDongTiao1(this);
    m_hBar->rg_Step = 5;
    for (rg_VelmoraGunDongTiao1* bar : {m_vBar, m_hBar})
        bar->rg_PositionChanged.bind(this, [this](rg_VelmoraGunDongTiao1* source, qint64, qint32 position) {
            rg_OnScrollBarMoved(source, position);
        });
    // Of the sizes given here only the thickness of 16 lasts: rg_PlaceScrollBars passes KeepSize
    // for it, sets position and length itself and decides whether the bar shows.
    m_vBar->createWindow(this, 456, 16, 16, 320, VScrollBarId);
    m_vBar->hide();
    m_hBar->createWindow(this, 0, 312, 400, 16, HScrollBarId);
    m_hBar->hide();
}

qint32 rg_VelmoraChaoLieKuang1::vBarPosition() const
{
    // Positions count from 1, so without a bar the list reads as standing at its start; the two
    // maximum functions answer 0 instead.
    if (!m_vBar)
        return 1;
    std::lock_guard lock(m_vBar->positionLock());
    return m_vBar->rg_Position;
}

qint32 rg_VelmoraChaoLieKuang1::hBarPosition() const
{
    if (!m_hBar)
        return 1;
    std::lock_guard lock(m_hBar->positionLock());
    return m_hBar->rg_Position;
}

qint32 rg_VelmoraChaoLieKuang1::vBarMaximum() const
{
    if (!m_vBar)
        return 0;
    std::lock_guard lock(m_vBar->positionLock());
    return m_vBar->rg_MaxPosition;
}

qint32 rg_VelmoraChaoLieKuang1::hBarMaximum() const
{
    if (!m_hBar)
        return 0;
    std::lock_guard lock(m_hBar->positionLock());
    return m_hBar->rg_MaxPosition;
}

// The bar draws at once on the GUI thread and reports a changed position through
// rg_OnScrollBarMoved.
void rg_VelmoraChaoLieKuang1::setVBarPosition(qint32 position)
{
    if (m_vBar)
        m_vBar->rg_SetPosition(position);
}

void rg_VelmoraChaoLieKuang1::setHBarPosition(qint32 position)
{
    if (m_hBar)
        m_hBar->rg_SetPosition(position);
}

void rg_VelmoraChaoLieKuang1::rg_OnScrollBarMoved(rg_VelmoraGunDongTiao1* bar, qint32 position)
{
    if (bar == m_hBar)
        onHScroll(position);
    else if (bar == m_vBar)
        onVScroll(position);
}

void rg_VelmoraChaoLieKuang1::rg_OnWheel(qint32 notches)
{
    if (!m_vBar)
        return;
    {
        // The inner scope releases the bar's lock before the redraw. Positive notches move towards
        // the first row: from position 10, 3 notches give 7.
        std::lock_guard lock(m_vBar->positionLock());
        m_vBar->rg_Position -= notches;
    }
    m_vBar->rg_Redraw(rg_VelmoraGunDongTiao1::PartNone, 0, 0);
}

void rg_VelmoraChaoLieKuang1::rg_PlaceScrollBars()
{
    if (!m_body || !m_vBar || !m_hBar)
        return;
    ++m_counters.placements;
    m_lastPlacement.start();
    qint32 total = 0;
    qint32 rows;
    QList<qint32> widths;  // of the columns that show
    {
        // Row count and widths are copied under the list lock, which is released before the bars
        // are touched. A column of width 0 or less adds nothing to the total and gets no scroll
        // position.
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
    // Decided first, because a horizontal bar counts as one more row in the vertical test. With 20
    // rows per page and 19 rows, 19 + 0 + 1 is not over 20, so no vertical bar shows; with the
    // horizontal bar, 19 + 1 + 1 is.
    rg_HScrollShown = total >= bodyWidth ? 1 : 0;
    rg_VScrollShown = qint64(rows) + rg_HScrollShown + 1 > rg_RowsPerPage ? 1 : 0;

    const qint32 W = width(), H = height();
    const qint32 hh = m_hBar->height(), vw = m_vBar->width();
    const qint32 bodyTop = m_body->y();
    // When both bars show they meet without overlapping: the horizontal one ends at W - vw - 2,
    // where the vertical one starts, and the vertical one ends at H - hh - 3, where the horizontal
    // one starts.
    m_hBar->setRect(2, H - hh - 3, W - (rg_VScrollShown ? vw : 0) - 4, KeepSize);
    m_vBar->setRect(W - vw - 2, bodyTop + 2, KeepSize, H - (rg_HScrollShown ? hh : 0) - bodyTop - 5);

    if (rg_HScrollShown) {
        // Positions 5 apart per column; the last ones that fit the body together need none.
        qint32 fit = 0, sum = 0;
        for (qsizetype i = widths.size() - 1; i >= 0; --i) {
            sum += widths[i];
            if (sum > bodyWidth)
                break;
            ++fit;
        }
        // Four columns of 100 in a body 250 wide: two fit from the right, so the maximum is 20 -
        // 10 + 5 = 15.
        m_hBar->rg_SetMaxPosition(5 * qint32(widths.size()) - 5 * fit + 5);
    } else {
        m_hBar->rg_SetPosition(1);  // back to the first column
    }
    if (rg_VScrollShown) {
        m_vBar->rg_SetItemCount(rows);
        m_vBar->rg_SetMaxPosition(rows + rg_HScrollShown - rg_RowsPerPage + 2);
    } else {
        m_vBar->rg_SetPosition(1);  // back to the first row
    }

    // The panels take their origin from the bars, so they are placed after them.
    m_vPanel->setRect(m_vBar->x(), m_vBar->y(), m_vBar->width() + 1, H - m_vBar->y() - 2);
    m_hPanel->setRect(m_hBar->x(), m_hBar->y(), W - m_hBar->x() - 1, m_hBar->height() + 1);
    m_vBar->setVisible(rg_VScrollShown);
    m_vPanel->setVisible(rg_VScrollShown);
    m_hBar->setVisible(rg_HScrollShown);
    m_hPanel->setVisible(rg_HScrollShown);
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian
