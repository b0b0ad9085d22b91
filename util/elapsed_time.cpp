#include "util/elapsed_time.h"

#include "platform/clock.h"
#include "util/number_format.h"

namespace rg_Velmora_MingLingJi {

rg_VelmoraShiJianCeLiangLei::rg_VelmoraShiJianCeLiangLei() : m_lapStart(plat::tickCount()) {}

QString rg_VelmoraShiJianCeLiangLei::rg_Lap(const QString& label, qint32 withoutLog)
{
    // The tick counter wraps every 49.7 days: the difference is taken modulo 2^32.
    const quint32 elapsed = plat::tickCount() - m_lapStart;
    m_lapStart = plat::tickCount();
    const QString text = label + QStringLiteral("用时 ") + rg_FormatDuration(qint64(elapsed));
    if (withoutLog == 0 && m_appendToLog)
        m_appendToLog(text + QStringLiteral("\r\n"));
    return text;
}

}  // namespace rg_Velmora_MingLingJi
