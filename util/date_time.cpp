/*
 * Turns date texts, OLE dates and epoch times into six calendar fields and back, by way of a day
 * count from 1970-01-01. A text is tried against the patterns made from the templates until one
 * matches; its captures are padded to six parts and stored without a range check, which
 * isCalendarValid does when asked. An OLE date is split into whole days and seconds, then into
 * fields. Clock and file times become local time through the C library first and then an OLE date.
 * An unset field is -1: it ranks lowest in comparisons and prints as "x".
 */
#include "util/date_time.h"

#include "config/date_templates.h"
#include "platform/numbers.h"
#include "platform/wall_clock.h"
#include "util/keyword_match.h"
#include "util/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

namespace rg_Velmora_MingLingJi {

namespace {

constexpr double OleMin = -657434.0;  // 0100-01-01 00:00:00
constexpr double OleMax = 2958465.0;  // 9999-12-31 00:00:00
constexpr qint64 SecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (valid far beyond 100..9999).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // The year is taken to start in March, so the leap day comes last and one formula gives the
    // month offsets; January and February count to the year before.
    y -= m <= 2;
    // Integer division truncates towards zero, so a negative year is shifted by 399 to get the
    // floor: year -1 falls in era -1, not 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1899-12-30 the sum is 4 * 146097 + 109511 - 719468 = -25569.
    return era * 146097 + doe - 719468;
}

void civilFromDays(qint64 z, qint32& year, qint32& month, qint32& day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // The leap days are taken out before dividing by 365; otherwise the last day of a leap year
    // would count to the next year.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February and belong to the
    // following calendar year.
    const qint64 mp = (5 * doy + 2) / 153;
    day = qint32(doy - (153 * mp + 2) / 5 + 1);
    month = qint32(mp < 10 ? mp + 3 : mp - 9);
    year = qint32(yoe + era * 400 + (month <= 2));
}

const qint64 OleEpochDays = daysFromCivil(1899, 12, 30);

double localOleDateOfEpochSeconds(std::time_t seconds)
{
    std::tm local{};
    // A time that the C library cannot convert gets the same date as an unreadable file.
    if (!::localtime_r(&seconds, &local))
        return MissingFileOleDate;
    return oleDateFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
}

// A pattern with the fillCount its captures need in rg_SetFromParts: 3 when the time is lacking,
// -3 when the date is.
struct ParseTemplate {
    QString pattern;
    qint32 fillCount;
};

// The twelve templates tried on a date text, in order; the file-stamp template is never tried.
const std::array<ParseTemplate, 12>& parseTemplates()
{
    // Built at the first call and then kept. The first match wins, so reordering can change how a
    // text is read.
    static const std::array<ParseTemplate, 12> templates = {{
        {rg_TemplateToDatePattern(rg_TplCompact), 0},
        {rg_TemplateToDatePattern(rg_TplSlashDateTime), 0},
        {rg_TemplateToDatePattern(rg_TplDashDateTime), 0},
        {rg_TemplateToDatePattern(rg_TplCjkDateTime), 0},
        {rg_TemplateToDatePattern(rg_TplSlashAll), 0},
        {rg_TemplateToDatePattern(rg_TplDashAll), 0},
        {rg_TemplateToDatePattern(rg_TplSlashDate), 3},
        {rg_TemplateToDatePattern(rg_TplDashDate), 3},
        {rg_TemplateToDatePattern(rg_TplCjkDate), 3},
        {rg_TemplateToDatePattern(rg_TplColonTime), -3},
        {rg_TemplateToDatePattern(rg_TplDashTime), -3},
        {rg_TemplateToDatePattern(rg_TplCjkTime), -3},
    }};
    return templates;
}

int compareInts(qint32 a, qint32 b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

void rg_VelmoraRiJiShiJianLei::rg_SetFromOleDate(double oleDate)
{
    // std::clamp would let NaN through, and converting that to an integer is undefined.
    if (std::isnan(oleDate)) {
        *this = rg_VelmoraRiJiShiJianLei();
        return;
    }
    const double date = std::clamp(oleDate, OleMin, OleMax);
    // The whole part counts days from 1899-12-30; the fraction is the time of day, also for
    // negative dates (-1.25 is 1899-12-29 06:00).
    const double whole = std::trunc(date);
    qint64 days = qint64(whole);
    qint64 seconds = std::llround(std::fabs(date - whole) * double(SecondsPerDay));
    // Rounding can reach a full day: 1.999999 gives 86399.9 seconds, rounded to 86400, which
    // becomes 00:00:00 of day 2. As the upper limit is itself a midnight, the carry cannot pass
    // 9999-12-31.
    if (seconds >= SecondsPerDay) {
        seconds -= SecondsPerDay;
        ++days;
    }
    civilFromDays(OleEpochDays + days, m_year, m_month, m_day);
    m_hour = qint32(seconds / 3600);
    m_minute = qint32(seconds / 60 % 60);
    m_second = qint32(seconds % 60);
}

bool rg_VelmoraRiJiShiJianLei::rg_SetFromText(const QString& text)
{
    if (text.isEmpty()) {
        rg_SetFromOleDate(currentLocalOleDate());
        return true;
    }
    QStringList parts;
    // "-1" keeps rg_MatchSimplePattern from copying the text here; just the captures are needed.
    QString whole = QStringLiteral("-1");
    for (const ParseTemplate& t : parseTemplates()) {
        if (rg_MatchSimplePattern(text, t.pattern, whole, &parts)) {
            rg_SetFromParts(parts, t.fillCount);
            return true;
        }
    }
    return false;
}

void rg_VelmoraRiJiShiJianLei::rg_SetFromParts(const QStringList& parts, qint32 fillCount)
{
    QStringList all = parts;
    const QString unset = QStringLiteral("-1");
    for (qint32 i = 0; i < fillCount; ++i)
        all.append(unset);
    for (qint32 i = 0; i < -qint64(fillCount); ++i)
        all.prepend(unset);
    // Any other count leaves the fields untouched. The parts 8, 5, 0 with -3 become -1, -1, -1, 8,
    // 5, 0, that is 08:05:00 without a date.
    if (all.size() != 6)
        return;
    m_year = plat::parseInt32(all[0]);
    m_month = plat::parseInt32(all[1]);
    m_day = plat::parseInt32(all[2]);
    m_hour = plat::parseInt32(all[3]);
    m_minute = plat::parseInt32(all[4]);
    m_second = plat::parseInt32(all[5]);
}

bool rg_VelmoraRiJiShiJianLei::isCalendarValid() const
{
    const auto within = [](qint32 v, qint32 low, qint32 high) { return v == -1 || (v >= low && v <= high); };
    // With no year to decide, 29 February passes; 2023-02-29 fails against 28.
    const qint32 lastDay = m_year >= 1 && m_month >= 1 && m_month <= 12 ? daysInMonth(m_year, m_month) : 31;
    return within(m_year, 1, 9999) && within(m_month, 1, 12) && within(m_day, 1, lastDay) && within(m_hour, 0, 23) &&
           within(m_minute, 0, 59) && within(m_second, 0, 59);
}

qint64 rg_VelmoraRiJiShiJianLei::rg_ToSeconds(qint32 code) const
{
    // 64 bits are needed: the year 2024 alone gives 63828864000.
    const qint64 year = qint64(m_year) * 31536000;
    const qint64 month = qint64(m_month) * 2592000;
    const qint64 day = qint64(m_day) * 86400;
    const qint64 hour = qint64(m_hour) * 3600;
    const qint64 minute = qint64(m_minute) * 60;
    const qint64 second = m_second;
    switch (code) {
    case 0:
        // 31 January and 1 February of one year both add 61 days here, so equal sums do not mean
        // equal dates.
        return year + month + day + hour + minute + second;
    case 1:
        return year + month + day;
    case 2:
        return hour + minute + second;
    case 3:
        return year;
    case 4:
        return month;
    case 5:
        return day;
    case 6:
        return hour;
    case 7:
        return minute;
    case 8:
        return second;
    default:
        return 0;
    }
}

qint32 rg_VelmoraRiJiShiJianLei::rg_Compare(const rg_VelmoraRiJiShiJianLei& other, qint32 code) const
{
    const std::array<qint32, 6> mine = {m_year, m_month, m_day, m_hour, m_minute, m_second};
    const std::array<qint32, 6> theirs = {other.m_year, other.m_month,  other.m_day,
                                          other.m_hour, other.m_minute, other.m_second};
    int first = 0;
    int last = -1;  // the fields first..last count
    switch (code) {
    case 0:
        last = 5;
        break;
    case 1:
        last = 2;
        break;
    case 2:
        first = 3;
        last = 5;
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        // Codes 3..8 select the indexes 0..5. An unknown code keeps last below first, so the loop
        // does not run and the values count as equal.
        first = last = code - 3;
        break;
    default:
        break;
    }
    for (int i = first; i <= last; ++i) {
        if (const int c = compareInts(mine[size_t(i)], theirs[size_t(i)]))
            return c;
    }
    return 0;
}

qint32 rg_VelmoraRiJiShiJianLei::rg_CompareAuto(const rg_VelmoraRiJiShiJianLei& other) const
{
    // The year is tested first, so another value with neither year nor hour is compared by time of
    // day.
    const qint32 code = other.m_year == -1 ? 2 : (other.m_hour == -1 ? 1 : 0);
    return rg_Compare(other, code);
}

QString rg_VelmoraRiJiShiJianLei::rg_Format(const QString& dateTemplate) const
{
    QString text = dateTemplate;
    // What is inserted is digits or "x", so no replacement can create a placeholder for a later
    // one.
    text.replace(QStringLiteral("[年]"), rg_TwoDigitText(m_year));
    text.replace(QStringLiteral("[月]"), rg_TwoDigitText(m_month));
    text.replace(QStringLiteral("[日]"), rg_TwoDigitText(m_day));
    text.replace(QStringLiteral("[时]"), rg_TwoDigitText(m_hour));
    text.replace(QStringLiteral("[分]"), rg_TwoDigitText(m_minute));
    text.replace(QStringLiteral("[秒]"), rg_TwoDigitText(m_second));
    return text;
}

QString rg_TemplateToDatePattern(const QString& dateTemplate)
{
    // The compact template has no separator to end a capture, so the digits of neighbouring fields
    // would run into one without the marker.
    const QString marker = dateTemplate == rg_TplCompact ? QStringLiteral("\\1") : QString();
    const QString field = QStringLiteral("\\d\\d\\*");
    QString pattern = dateTemplate;
    pattern.replace(QStringLiteral("[年]"), QStringLiteral("\\d\\d\\d\\d") + marker);
    pattern.replace(QStringLiteral("[月]"), field + marker);
    pattern.replace(QStringLiteral("[日]"), field + marker);
    pattern.replace(QStringLiteral("[时]"), field + marker);
    pattern.replace(QStringLiteral("[分]"), field + marker);
    // No marker here: a capture still open at the end of the pattern is closed by the matcher.
    pattern.replace(QStringLiteral("[秒]"), field);
    return pattern;
}

QString rg_FormatDateTime(const QString& dateTemplate, double oleDate)
{
    // NaN is not below 1, so it goes on and prints each field as "x".
    if (oleDate < 1)
        oleDate = currentLocalOleDate();
    rg_VelmoraRiJiShiJianLei value;
    value.rg_SetFromOleDate(oleDate);
    return value.rg_Format(dateTemplate);
}

qint32 daysInMonth(qint32 year, qint32 month)
{
    if (month < 1 || month > 12)
        return 31;
    // The distance between two firsts of a month brings in the leap rule: 29 for February 2024, 28
    // for 1900.
    const qint64 next = month == 12 ? daysFromCivil(qint64(year) + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    return qint32(next - daysFromCivil(year, month, 1));
}

double currentLocalOleDate() { return localOleDateOfEpochSeconds(std::time_t(plat::unixSeconds())); }

double fileTimeToLocalOleDate(qint64 millisecondsSinceEpoch)
{
    // Floor, so that a time before 1970 keeps the second it falls in.
    qint64 seconds = millisecondsSinceEpoch / 1000;
    // -1500 ms divides to -1 with remainder -500 and becomes -2; -2000 ms has no remainder and
    // stays -2.
    if (millisecondsSinceEpoch % 1000 < 0)
        --seconds;
    return localOleDateOfEpochSeconds(std::time_t(seconds));
}

double oleDateFromParts(qint32 year, qint32 month, qint32 day, qint32 hour, qint32 minute, qint32 second)
{
    const qint64 days = daysFromCivil(year, month, day) - OleEpochDays;
    const double fraction = double(qint64(hour) * 3600 + qint64(minute) * 60 + second) / double(SecondsPerDay);
    // The fraction grows away from zero, as rg_SetFromOleDate reads it: 1899-12-29 06:00 is -1 -
    // 0.25 = -1.25.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

}  // namespace rg_Velmora_MingLingJi
