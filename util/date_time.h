#pragma once
// Date-time value: a calendar date and a time of day as six separate numbers, any of which may be
// missing (-1). Parsed from the user's free texts through the shared templates, set from OLE
// dates (days since 1899-12-30, the fraction being the time of day), compared field by field and
// printed through templates. A value knows no time zone: it keeps the local time it is given.
#include <QString>
#include <QStringList>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraRiJiShiJianLei {
public:
    rg_VelmoraRiJiShiJianLei() = default;
    rg_VelmoraRiJiShiJianLei(qint32 year, qint32 month, qint32 day, qint32 hour, qint32 minute, qint32 second)
        : m_year(year), m_month(month), m_day(day), m_hour(hour), m_minute(minute), m_second(second)
    {
    }

    // Clamped to 0100-01-01 .. 9999-12-31 00:00:00 and rounded to the second; a date that is not a
    // number makes every field -1.
    void rg_SetFromOleDate(double oleDate);
    // An empty text sets the current local date and time. Otherwise the first of the twelve parse
    // templates that matches the whole text sets all six fields (those it lacks become -1). A text
    // that none matches leaves the value as it was; the result tells whether the value was set.
    bool rg_SetFromText(const QString& text);
    // fillCount > 0 appends that many "-1" parts, < 0 puts them in front; exactly six parts then
    // set year, month, day, hour, minute and second (decimal, leading zeros allowed).
    void rg_SetFromParts(const QStringList& parts, qint32 fillCount);

    // Granularity codes: 0 all six fields, 1 date, 2 time of day, 3..8 year..second alone; any
    // other code counts nothing.
    // A rough size in seconds (a year as 365 days, a month as 30, an unset field as -1 times its
    // weight). Not an ordering: use rg_Compare for that.
    qint64 rg_ToSeconds(qint32 code) const;
    // 1 when this value is later, -1 when earlier, 0 when equal in the fields the code counts.
    // Fields compare in calendar order (year first); an unset field is the smallest.
    qint32 rg_Compare(const rg_VelmoraRiJiShiJianLei& other, qint32 code) const;
    qint32 rg_CompareDate(const rg_VelmoraRiJiShiJianLei& other) const { return rg_Compare(other, 1); }
    qint32 rg_CompareTime(const rg_VelmoraRiJiShiJianLei& other) const { return rg_Compare(other, 2); }
    // At the precision of the other value: time of day when it has no year, date when it has no
    // hour, else everything.
    qint32 rg_CompareAuto(const rg_VelmoraRiJiShiJianLei& other) const;

    // The template with its placeholders filled: unset fields as "x", 0 to 9 with a leading zero.
    QString rg_Format(const QString& dateTemplate) const;

    qint32 year() const { return m_year; }
    qint32 month() const { return m_month; }
    qint32 day() const { return m_day; }
    qint32 hour() const { return m_hour; }
    qint32 minute() const { return m_minute; }
    qint32 second() const { return m_second; }

    // Every set field lies in its calendar range: year 1..9999, month 1..12, a day of that month
    // (1..31 when the year or month is unset), hour 0..23, minute and second 0..59. The parse
    // keeps any digits; a value that fails this names no moment.
    bool isCalendarValid() const;

    bool operator==(const rg_VelmoraRiJiShiJianLei&) const = default;

private:
    qint32 m_year = -1;
    qint32 m_month = -1;
    qint32 m_day = -1;
    qint32 m_hour = -1;
    qint32 m_minute = -1;
    qint32 m_second = -1;
};

// The simple-pattern form of a date template: "[年]" four digits, every other field one digit with
// an optional second; the compact template separates its fields by capture markers.
QString rg_TemplateToDatePattern(const QString& dateTemplate);
// A date printed through a template; a date below 1 means the current local date and time.
QString rg_FormatDateTime(const QString& dateTemplate, double oleDate);

// The days of a month (28..31); 31 for a month outside 1..12.
qint32 daysInMonth(qint32 year, qint32 month);

// The OLE date that the program uses for a file whose time cannot be read: 0100-01-01.
constexpr double MissingFileOleDate = -657434.0;
// The current local date and time as an OLE date, to the second.
double currentLocalOleDate();
// (It reads plat::unixSeconds, which tests fix through plat::setUnixSecondsForTesting.)
// A file time (milliseconds since the epoch, UTC) in local time as an OLE date, to the second.
double fileTimeToLocalOleDate(qint64 millisecondsSinceEpoch);
// The OLE date of a local calendar date and time of day.
double oleDateFromParts(qint32 year, qint32 month, qint32 day, qint32 hour, qint32 minute, qint32 second);

}  // namespace rg_Velmora_MingLingJi
