#include "util/elapsed_time.h"

#include "platform/clock.h"
#include "platform/numbers.h"

#include <cmath>

namespace rg_Velmora_MingLingJi {

namespace {

// Rounded to two decimals, halves away from zero; values within a millionth of 0 stay as they are.
double roundTwoDecimals(double value)
{
    if (value >= -0.000001 && value <= 0.000001)
        return value;
    const double scaled = std::fabs(value) * 100 + 0.000001;
    const double whole = std::floor(scaled);
    const double rounded = (scaled - whole >= 0.5 ? whole + 1 : whole) / 100;
    return value < 0 ? -rounded : rounded;
}

QString numberText(double value)
{
    if (value >= -0.000001 && value <= 0.000001)
        return QStringLiteral("0");
    return plat::formatDouble(value, 'G', 15);
}

// The duration as the program prints it everywhere: the largest unit whose value stays below the
// next unit's size (months of 30 days, years of 12 such months).
QString durationText(qint64 milliseconds)
{
    double x = double(milliseconds);
    if (x < 1000)
        return numberText(roundTwoDecimals(x)) + QStringLiteral(" 毫秒");
    x /= 1000;
    if (x < 60)
        return numberText(roundTwoDecimals(x)) + QStringLiteral(" 秒");
    x /= 60;
    if (x < 60)
        return numberText(roundTwoDecimals(x)) + QStringLiteral(" 分");
    x /= 60;
    if (x < 24)
        return numberText(roundTwoDecimals(x)) + QStringLiteral(" 小时");
    x /= 24;
    if (x < 30)
        return numberText(roundTwoDecimals(x)) + QStringLiteral(" 天");
    x /= 30;
    if (x < 12)
        return numberText(roundTwoDecimals(x)) + QStringLiteral(" 月");
    return numberText(roundTwoDecimals(x / 12)) + QStringLiteral(" 年");
}

} // namespace

rg_VelmoraShiJianCeLiangLei::rg_VelmoraShiJianCeLiangLei() : m_lapStart(plat::tickCount()) {}

QString rg_VelmoraShiJianCeLiangLei::rg_Lap(const QString& label, qint32 withoutLog)
{
    // The tick counter wraps every 49.7 days: the difference is taken modulo 2^32.
    const quint32 elapsed = plat::tickCount() - m_lapStart;
    m_lapStart = plat::tickCount();
    const QString text = label + QStringLiteral("用时 ") + durationText(qint64(elapsed));
    if (withoutLog == 0 && m_appendToLog)
        m_appendToLog(text + QStringLiteral("\r\n"));
    return text;
}

} // namespace rg_Velmora_MingLingJi
