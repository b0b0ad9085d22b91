/*
 * Turns numbers into short texts for display. Sizes, durations and large counts are divided down
 * to a fitting unit, rounded to two decimals and printed through numberText. The unit is chosen
 * before rounding, so a value just under a limit can show the limit itself: 1048575 bytes give
 * "1024 KB".
 */
#include "util/number_format.h"

#include "platform/numbers.h"

#include <cmath>

namespace rg_Velmora_MingLingJi {

namespace {

constexpr double kTiny = 0.000001;

QString withUnit(double value, const char16_t* unit)
{
    return numberText(roundTwoDecimals(value)) + QString::fromUtf16(unit);
}

}  // namespace

QString numberText(double value)
{
    // Tiny values, negative zero among them, print as a plain "0" without sign or exponent.
    if (value >= -kTiny && value <= kTiny)
        return QStringLiteral("0");
    return plat::formatDouble(value, 'G', 15);
}

double roundTwoDecimals(double value)
{
    if (value >= -kTiny && value <= kTiny)
        return value;
    // The small addition makes up for binary fractions: 1.005 * 100 comes out just under 100.5 and
    // would round down to 1 instead of 1.01. Working on the absolute value rounds halves away from
    // zero.
    const double scaled = std::fabs(value) * 100 + kTiny;
    if (!std::isfinite(scaled))
        return value;  // too large to have decimals (or not a number): nothing to round
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5)
        whole += 1;
    const double rounded = whole / 100;
    return value < 0 ? -rounded : rounded;
}

QString rg_BoolToDigitText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

QString rg_FormatByteSize(qint64 bytes)
{
    static const char16_t* const units[] = {u" KB", u" MB", u" GB", u" TB", u" PB"};
    const double b = double(bytes);
    // Negative sizes end here too and stay in bytes.
    if (b < 1024)
        return numberText(b) + QStringLiteral(" B");
    double scaled = b;
    for (const char16_t* unit : units) {
        scaled /= 1024;
        if (scaled < 1024)
            return withUnit(scaled, unit);
    }
    // Still 1024 PB or more; a qint64 stays within 8 EB, so no larger unit is needed.
    return withUnit(scaled / 1024, u" EB");
}

QString rg_FormatDuration(qint64 milliseconds)
{
    const double ms = double(milliseconds);
    if (ms < 1000)
        return withUnit(ms, u" 毫秒");
    const double seconds = ms / 1000;
    if (seconds < 60)
        return withUnit(seconds, u" 秒");
    const double minutes = seconds / 60;
    if (minutes < 60)
        return withUnit(minutes, u" 分");
    const double hours = minutes / 60;
    if (hours < 24)
        return withUnit(hours, u" 小时");
    const double days = hours / 24;
    // A month counts as 30 days and a year as 12 of them, so 360 days already give "1 年".
    if (days < 30)
        return withUnit(days, u" 天");
    const double months = days / 30;
    if (months < 12)
        return withUnit(months, u" 月");
    return withUnit(months / 12, u" 年");
}

QString rg_FormatLargeCount(qint64 count)
{
    const double b = double(count);
    if (b < 10000)
        return numberText(b);
    if (b / 10000 < 10000)
        return withUnit(b / 10000, u" 万");
    return withUnit(b / 100000000, u" 亿");
}

QString rg_TwoDigitText(qint32 value)
{
    if (value < 0)
        return QStringLiteral("x");
    if (value < 10)
        return QLatin1Char('0') + QString::number(value);
    return QString::number(value);
}

QString rg_PadNumber(qint32 value, qint32 width)
{
    if (value < 0) {
        // Negated in 64 bits, as the smallest qint32 has no positive counterpart. The sign counts
        // towards the width: -5 at width 4 gives "-005".
        const QString digits = QString::number(-qint64(value));
        return QLatin1Char('-') + QString(qMax<qint64>(0, qint64(width) - 1 - digits.size()), u'0') + digits;
    }
    const QString digits = QString::number(value);
    // A number longer than the width is kept whole.
    return QString(qMax<qint64>(0, qint64(width) - digits.size()), u'0') + digits;
}

}  // namespace rg_Velmora_MingLingJi
