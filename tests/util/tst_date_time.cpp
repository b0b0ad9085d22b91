/*
 * Tests a date-time value of six separate fields, in which -1 marks a field that is not set. Text
 * and OLE day numbers are read into the value; comparing, counting seconds and formatting then
 * work on its fields. Parsing accepts impossible numbers as long as the shape fits, and a separate
 * check decides whether the value is a real moment. Helpers that turn file times into local OLE
 * dates and templates into search patterns are tested alongside. Tests that involve the present
 * time allow for the clock moving on while they run.
 */
#include "config/date_templates.h"
#include "util/date_time.h"

#include <QDateTime>
#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace rg_Velmora_MingLingJi;

using Value = rg_VelmoraRiJiShiJianLei;
// Lets the value type travel through addColumn and QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(rg_VelmoraRiJiShiJianLei)

namespace {
const Value Unset;
// A filled-in starting value: after a refused parse it must still be there untouched, which an
// unset value could not show.
const Value Earlier(1999, 9, 9, 9, 9, 9);

// A local date-time of now, read independently of the code under test.
QDateTime valueAsDateTime(const Value& v)
{
    // Works for values with all six fields set; a -1 in any of them would make the QDate or QTime
    // invalid.
    return QDateTime(QDate(v.year(), v.month(), v.day()), QTime(v.hour(), v.minute(), v.second()));
}
}  // namespace

class TestDateTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Value>("expected");
        const Value keep = Earlier;
        QTest::newRow("dash date time") << "2024-01-05 08:30:00" << Value(2024, 1, 5, 8, 30, 0);
        QTest::newRow("single digits") << "2024-1-5 8:3:9" << Value(2024, 1, 5, 8, 3, 9);
        QTest::newRow("slash date time") << "2024/01/05 08:30:00" << Value(2024, 1, 5, 8, 30, 0);
        QTest::newRow("cjk date time") << "2024年1月5日8时30分0秒" << Value(2024, 1, 5, 8, 30, 0);
        QTest::newRow("slash all") << "2024/1/5/8/30/0" << Value(2024, 1, 5, 8, 30, 0);
        QTest::newRow("dash all") << "2024-1-5-8-30-0" << Value(2024, 1, 5, 8, 30, 0);
        // A date without a time leaves the time fields at -1, not at midnight; compareAuto relies
        // on that difference.
        QTest::newRow("dash date") << "2024-01-05" << Value(2024, 1, 5, -1, -1, -1);
        QTest::newRow("slash date") << "2024/1/5" << Value(2024, 1, 5, -1, -1, -1);
        QTest::newRow("cjk date") << "2024年1月5日" << Value(2024, 1, 5, -1, -1, -1);
        QTest::newRow("colon time") << "8:30:00" << Value(-1, -1, -1, 8, 30, 0);
        QTest::newRow("dash time") << "08-30-00" << Value(-1, -1, -1, 8, 30, 0);
        QTest::newRow("cjk time") << "8时30分0秒" << Value(-1, -1, -1, 8, 30, 0);
        // A year needs four digits, so three two-digit groups are read as hour, minute and second,
        // even with dashes and an hour of 24.
        QTest::newRow("two-digit year is a time") << "24-01-05" << Value(-1, -1, -1, 24, 1, 5);
        QTest::newRow("compact") << "20240105083000" << Value(2024, 1, 5, 8, 30, 0);
        // The fields take two digits while they can: 2024, 01, 05, 83, 00, and the single 0 left
        // over is the second. Hour 83 is kept, since parsing checks no ranges.
        QTest::newRow("compact, 13 digits") << "2024010583000" << Value(2024, 1, 5, 83, 0, 0);
        QTest::newRow("nonsense numbers kept") << "2024-13-45 99:99:99" << Value(2024, 13, 45, 99, 99, 99);
        // From here on the text is refused: it must match a known shape from its first to its last
        // character, with ASCII digits.
        QTest::newRow("no seconds") << "2024-01-05 08:30" << keep;
        QTest::newRow("T separator") << "2024-01-05T08:30:00" << keep;
        QTest::newRow("compact date only") << "20240105" << keep;
        QTest::newRow("leading blank") << " 2024-01-05" << keep;
        QTest::newRow("trailing blank") << "2024-01-05 " << keep;
        QTest::newRow("full-width digits") << "２０２４-01-05" << keep;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Value, expected);
        Value v = Earlier;
        const bool set = v.rg_SetFromText(text);
        QCOMPARE(v, expected);
        // The result must be true exactly when the text was taken over; no accepted row expects
        // the value of Earlier, so that comparison marks the refused ones.
        QCOMPARE(set, !(expected == Earlier));
    }

    // A value names a real moment: the parse keeps any digits, the filter run asks this.
    void calendarValidity_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("date time") << Value(2024, 2, 29, 23, 59, 59) << true;
        // A date or time group that is wholly -1 counts as absent and does not make the value
        // invalid.
        QTest::newRow("date alone") << Value(2024, 12, 31, -1, -1, -1) << true;
        QTest::newRow("time alone") << Value(-1, -1, -1, 0, 0, 0) << true;
        QTest::newRow("day 00") << Value(2020, 3, 0, 12, 0, 0) << false;
        QTest::newRow("month 00") << Value(2020, 0, 1, -1, -1, -1) << false;
        QTest::newRow("month 13") << Value(2020, 13, 1, -1, -1, -1) << false;
        QTest::newRow("February 29, 2023") << Value(2023, 2, 29, -1, -1, -1) << false;
        // A century year is a leap year only when 400 divides it, so 1900 has no February 29 and
        // 2000 has one.
        QTest::newRow("February 29, 1900") << Value(1900, 2, 29, -1, -1, -1) << false;
        QTest::newRow("February 29, 2000") << Value(2000, 2, 29, -1, -1, -1) << true;
        QTest::newRow("April 31") << Value(2024, 4, 31, -1, -1, -1) << false;
        QTest::newRow("hour 24") << Value(-1, -1, -1, 24, 0, 0) << false;
        QTest::newRow("second 60") << Value(2024, 1, 1, 0, 0, 60) << false;
        QTest::newRow("year 0") << Value(0, 1, 1, -1, -1, -1) << false;
    }
    void calendarValidity()
    {
        QFETCH(Value, value);
        QFETCH(bool, valid);
        QCOMPARE(value.isCalendarValid(), valid);
    }

    void emptyTextIsNow()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        Value v;
        QVERIFY(v.rg_SetFromText(QString()));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        const QDateTime got = valueAsDateTime(v);
        // The value holds whole seconds, so the lower bound loses its milliseconds too: a start at
        // 12:00:05.700 gives 12:00:04.700 and then 12:00:04.000.
        QVERIFY2(got >= before.addMSecs(-before.time().msec()) && got <= after, qPrintable(got.toString()));
    }

    void templatePattern_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<QString>("pattern");
        // The year turns into four digit marks and each other field into two, the second followed
        // by \*; text between the fields is copied.
        QTest::newRow("dash date") << rg_TplDashDate << "\\d\\d\\d\\d-\\d\\d\\*-\\d\\d\\*";
        QTest::newRow("compact") << rg_TplCompact
                                 << "\\d\\d\\d\\d\\1\\d\\d\\*\\1\\d\\d\\*\\1\\d\\d\\*\\1\\d\\d\\*\\1\\d\\d\\*";
        QTest::newRow("cjk time") << rg_TplCjkTime << "\\d\\d\\*时\\d\\d\\*分\\d\\d\\*秒";
        QTest::newRow("file stamp has no markers")
            << rg_TplFileStamp << "\\d\\d\\d\\d\\d\\d\\*\\d\\d\\*_\\d\\d\\*\\d\\d\\*\\d\\d\\*";
    }
    void templatePattern()
    {
        QFETCH(QString, tpl);
        QFETCH(QString, pattern);
        QCOMPARE(rg_TemplateToDatePattern(tpl), pattern);
    }

    void oleDates_data()
    {
        QTest::addColumn<double>("ole");
        QTest::addColumn<Value>("expected");
        QTest::newRow("zero") << 0.0 << Value(1899, 12, 30, 0, 0, 0);
        QTest::newRow("noon") << 0.5 << Value(1899, 12, 30, 12, 0, 0);
        // The whole part counts days back from 1899-12-30 and the fraction still counts forward
        // from midnight: -1 is December 29 and .25 is 06:00.
        QTest::newRow("negative keeps time forward") << -1.25 << Value(1899, 12, 29, 6, 0, 0);
        // Numbers outside the years 100 to 9999 are clamped to the first or last day, at midnight.
        QTest::newRow("below range") << -1000000.0 << Value(100, 1, 1, 0, 0, 0);
        QTest::newRow("above range") << 3000000.0 << Value(9999, 12, 31, 0, 0, 0);
        QTest::newRow("leap day") << 45351.75 << Value(2024, 2, 29, 18, 0, 0);
        QTest::newRow("rounds to the second") << 45351.0 + 59.6 / 86400 << Value(2024, 2, 29, 0, 1, 0);
        // The missing 0.0000001 day is under 0.01 s, so rounding reaches 24:00:00 and has to carry
        // into the date, here past a leap day.
        QTest::newRow("rounds into the next day") << 45351.9999999 << Value(2024, 3, 1, 0, 0, 0);
        QTest::newRow("not a number") << std::nan("") << Value();
    }
    void oleDates()
    {
        QFETCH(double, ole);
        QFETCH(Value, expected);
        // Starting from a filled value shows that a NaN clears the fields instead of leaving the
        // old ones.
        Value v = Earlier;
        v.rg_SetFromOleDate(ole);
        QCOMPARE(v, expected);
    }

    void oleRoundTrip()
    {
        // Two of these lie before day 0, where the time part must be subtracted from the day
        // number: 1899-12-29 06:00 is -1.25.
        for (const Value& v : {Value(2024, 1, 5, 8, 30, 0), Value(1899, 12, 29, 6, 0, 0), Value(100, 1, 2, 0, 0, 1),
                               Value(1900, 2, 28, 23, 59, 59), Value(9999, 12, 30, 13, 14, 15)}) {
            Value back;
            back.rg_SetFromOleDate(oleDateFromParts(v.year(), v.month(), v.day(), v.hour(), v.minute(), v.second()));
            QCOMPARE(back, v);
        }
        // The marker for a missing file equals the first moment of the range, so the two cannot be
        // told apart by value.
        QCOMPARE(oleDateFromParts(100, 1, 1, 0, 0, 0), MissingFileOleDate);
        QCOMPARE(oleDateFromParts(2024, 1, 5, 0, 0, 0), 45296.0);
    }

    void fileTimesAreLocal()
    {
        const QByteArray oldTz = qgetenv("TZ");
        // Changing the environment is not enough: tzset makes the C library read TZ again.
        qputenv("TZ", "CST-8");  // eight hours east of UTC, no daylight saving
        ::tzset();
        Value v;
        // 2024-01-31 20:30:15.900 UTC is 2024-02-01 04:30:15 in that zone.
        v.rg_SetFromOleDate(fileTimeToLocalOleDate(1706733015900));
        // 15.9 s must become 15, though reading an OLE date rounds to the nearest second, so the
        // milliseconds have to go before the conversion.
        QCOMPARE(v, Value(2024, 2, 1, 4, 30, 15));
        // Before 1970 the millisecond part still falls into the second before it.
        v.rg_SetFromOleDate(fileTimeToLocalOleDate(-1500));
        // -1.5 s is rounded down to -2, giving 58; cutting toward zero would give 59.
        QCOMPARE(v, Value(1970, 1, 1, 7, 59, 58));
        // A null array means TZ was not set at all, which differs from set but empty, so it is
        // removed again rather than set to nothing.
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        ::tzset();
    }

    void compare_data()
    {
        QTest::addColumn<Value>("a");
        QTest::addColumn<Value>("b");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        const Value jan31(2024, 1, 31, 23, 0, 0);
        const Value feb1(2024, 2, 1, 1, 0, 0);
        // Fields must be compared from the year down. With 30-day months, as rg_ToSeconds counts
        // them, both dates are day 61 (30 + 31 and 60 + 1), and the hours 23 and 1 would then give
        // the wrong order.
        QTest::newRow("month end before next month") << jan31 << feb1 << 0 << -1;
        QTest::newRow("and the other way") << feb1 << jan31 << 0 << 1;
        QTest::newRow("date code") << jan31 << feb1 << 1 << -1;
        QTest::newRow("time code") << jan31 << feb1 << 2 << 1;
        QTest::newRow("year over month") << Value(2023, 12, 31, 0, 0, 0) << Value(2024, 1, 1, 0, 0, 0) << 1 << -1;
        QTest::newRow("equal") << feb1 << feb1 << 0 << 0;
        QTest::newRow("unset is smallest") << Value(2024, 1, 5, -1, -1, -1) << Value(2024, 1, 5, 0, 0, 0) << 0 << -1;
        // Code 4 looks at the month alone: 3 is after 2, although 1990 is before 2024.
        QTest::newRow("month only") << Value(1990, 3, 1, 0, 0, 0) << Value(2024, 2, 9, 9, 9, 9) << 4 << 1;
        QTest::newRow("second only") << jan31 << feb1 << 8 << 0;
        // A code outside the known ones compares as equal and reports no error.
        QTest::newRow("code 9") << jan31 << feb1 << 9 << 0;
        QTest::newRow("code -1") << jan31 << feb1 << -1 << 0;
    }
    void compare()
    {
        QFETCH(Value, a);
        QFETCH(Value, b);
        QFETCH(int, code);
        QFETCH(int, expected);
        QCOMPARE(a.rg_Compare(b, code), expected);
        // Swapping the two sides must flip the sign, and leave 0 as it is.
        QCOMPARE(b.rg_Compare(a, code), -expected);
        if (code == 1)
            QCOMPARE(a.rg_CompareDate(b), expected);
        if (code == 2)
            QCOMPARE(a.rg_CompareTime(b), expected);
    }

    void compareAuto()
    {
        // The argument's unset fields choose what is compared. A plain comparison would rank the
        // set year 2024 above -1 and return 1 for both time-only bounds.
        const Value file(2024, 3, 10, 14, 0, 0);
        // A time-only bound compares times of day, even against a full date.
        QCOMPARE(file.rg_CompareAuto(Value(-1, -1, -1, 9, 0, 0)), 1);
        QCOMPARE(file.rg_CompareAuto(Value(-1, -1, -1, 15, 0, 0)), -1);
        // A date-only bound compares dates.
        QCOMPARE(file.rg_CompareAuto(Value(2024, 3, 10, -1, -1, -1)), 0);
        QCOMPARE(file.rg_CompareAuto(Value(2024, 3, 11, -1, -1, -1)), -1);
        // A full bound compares everything.
        QCOMPARE(file.rg_CompareAuto(Value(2024, 3, 10, 14, 0, 1)), -1);
    }

    void toSeconds()
    {
        const Value v(2024, 1, 5, 8, 30, 0);
        // Years count as 365 days and months as 30, so the sum is not a true span of time.
        QCOMPARE(v.rg_ToSeconds(1), 2024LL * 31536000 + 1 * 2592000 + 5 * 86400);
        QCOMPARE(v.rg_ToSeconds(2), 8LL * 3600 + 30 * 60);
        QCOMPARE(v.rg_ToSeconds(0), v.rg_ToSeconds(1) + v.rg_ToSeconds(2));
        // Code 7 takes the minute alone; unset it is -1, and -1 * 60 is -60.
        QCOMPARE(Unset.rg_ToSeconds(7), -60LL);
        QCOMPARE(v.rg_ToSeconds(9), 0LL);
    }

    void format()
    {
        QCOMPARE(Value(2024, 1, 5, 8, 30, 0).rg_Format(rg_TplDashDateTime), QStringLiteral("2024-01-05 08:30:00"));
        // An unset field is written as a single x, without padding.
        QCOMPARE(Value(2024, 1, 5, -1, -1, -1).rg_Format(rg_TplDashDateTime), QStringLiteral("2024-01-05 x:x:x"));
        // Padding goes to two digits for the year as well, not to four.
        QCOMPARE(Value(5, 1, 1, 0, 0, 0).rg_Format(QStringLiteral("[年]")), QStringLiteral("05"));
        QCOMPARE(Value(2024, 12, 25, 23, 5, 9).rg_Format(rg_TplFileStamp), QStringLiteral("20241225_230509"));
        QCOMPARE(Value(2024, 1, 5, 8, 30, 0).rg_Format(QStringLiteral("[日][日]/no")), QStringLiteral("0505/no"));
    }

    void formatDateTime()
    {
        QCOMPARE(rg_FormatDateTime(rg_TplDashDateTime, 45296.5), QStringLiteral("2024-01-05 12:00:00"));
        // 1.0 is the smallest number still taken as a date: one day after 1899-12-30.
        QCOMPARE(rg_FormatDateTime(rg_TplDashDate, 1.0), QStringLiteral("1899-12-31"));
        // Below 1 means now, not 1899-12-30 12:00:00.
        for (double date : {0.5, 0.0, -3.0}) {
            const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd"));
            const QString got = rg_FormatDateTime(rg_TplDashDate, date);
            if (got != now)  // midnight passed between the two readings
                QCOMPARE(got, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd")));
        }
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
