/*
 * Checks how numbers become display text: byte sizes, durations, large counts, plain doubles and
 * zero-padded integers. Most slots are driven by a table of values and exact expected strings. The
 * scaled formats share a pattern that the rows pin down: a unit is chosen from the unrounded
 * value, the quotient is rounded to two decimals, and trailing zeros are dropped.
 */
#include "util/number_format.h"

#include <QtTest>

#include <limits>

using namespace rg_Velmora_MingLingJi;

class TestNumberFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void byteSize_data()
    {
        // Qt Test insists that streamed values have exactly the column's type. A bare 0 is an int,
        // which is why the rows cast to qint64.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below KB") << qint64(1023) << "1023 B";
        QTest::newRow("KB") << qint64(1024) << "1 KB";
        QTest::newRow("half") << qint64(1536) << "1.5 KB";
        // 1048575 / 1024 is 1023.999, which rounds to 1024. The unit was settled before rounding,
        // so the text does not move up to "1 MB".
        QTest::newRow("unit before rounding") << qint64(1048575) << "1024 KB";
        QTest::newRow("MB") << qint64(1048576) << "1 MB";
        // 1234567 / 1048576 is about 1.1774, shown as 1.18.
        QTest::newRow("two decimals") << qint64(1234567) << "1.18 MB";
        QTest::newRow("GB") << qint64(5368709120) << "5 GB";
        QTest::newRow("TB") << qint64(1099511627776) * 3 / 2 << "1.5 TB";
        QTest::newRow("PB") << qint64(1125899906842624) << "1 PB";
        // The largest qint64 is one byte short of 8 EB and rounds up to it. No larger unit can be
        // reached.
        QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << "8 EB";
        // Negative values lie below the first threshold and keep the base unit. The duration table
        // expects the same.
        QTest::newRow("negative") << qint64(-1) << "-1 B";
    }
    void byteSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(rg_FormatByteSize(bytes), text);
    }

    void duration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 毫秒";
        QTest::newRow("ms") << qint64(999) << "999 毫秒";
        QTest::newRow("second") << qint64(1000) << "1 秒";
        QTest::newRow("1.5 s") << qint64(1500) << "1.5 秒";
        // 59.999 seconds rounds to 60 but stays in seconds, because the value is still below the
        // 60000 ms where minutes begin.
        QTest::newRow("rounds up to 60") << qint64(59999) << "60 秒";
        QTest::newRow("minute") << qint64(60000) << "1 分";
        QTest::newRow("hour") << qint64(3600000) << "1 小时";
        QTest::newRow("day") << qint64(86400000) << "1 天";
        QTest::newRow("1.43 days") << qint64(123456789) << "1.43 天";
        // A month counts as 30 days: 30 x 86400000 ms.
        QTest::newRow("month") << qint64(2592000000) << "1 月";
        // A year is twelve such months, so 360 days and not 365.
        QTest::newRow("year") << qint64(31104000000) << "1 年";
        QTest::newRow("negative") << qint64(-5) << "-5 毫秒";
    }
    void duration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(rg_FormatDuration(ms), text);
    }

    void largeCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << qint64(9999) << "9999";
        QTest::newRow("wan") << qint64(10000) << "1 万";
        QTest::newRow("1.23 wan") << qint64(12345) << "1.23 万";
        // 99999999 / 10000 is 9999.9999, which rounds to 10000. The larger unit starts only at
        // 100000000 itself.
        QTest::newRow("10000 wan") << qint64(99999999) << "10000 万";
        QTest::newRow("yi") << qint64(100000000) << "1 亿";
        QTest::newRow("1234.57 yi") << qint64(123456789012) << "1234.57 亿";
        // The size of a negative count does not matter: -20000 is printed in full although 20000
        // would be scaled.
        QTest::newRow("negative") << qint64(-20000) << "-20000";
    }
    void largeCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(rg_FormatLargeCount(count), text);
    }

    // Each value is checked twice, once as it stands and once after roundTwoDecimals, so a row
    // shows which of the two steps changes the text.
    void numberTextAndRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("rounded");
        QTest::newRow("tiny") << 0.0000005 << "0"
                              << "0";
        // Values this close to zero collapse to "0", and the minus sign goes with them, so "-0"
        // never shows here.
        QTest::newRow("tiny negative") << -0.000001 << "0"
                                       << "0";
        QTest::newRow("half away from zero") << 2.345 << "2.345"
                                             << "2.35";
        // Negative halves mirror positive ones. Rounding halves upwards would give -2.34 instead.
        QTest::newRow("negative half") << -2.345 << "-2.345"
                                       << "-2.35";
        QTest::newRow("below half") << 0.994 << "0.994"
                                    << "0.99";
        // The sum is not exactly 0.3 in binary and would show stray digits at 17 significant
        // places. Fifteen places hide them.
        QTest::newRow("fifteen digits") << 0.1 + 0.2 << "0.3"
                                        << "0.3";
        QTest::newRow("exponent") << 1e20 << "1E+20"
                                  << "1E+20";
        // Times 100 does not fit a double: there are no decimals to round, and no infinity either.
        QTest::newRow("huge") << 1e307 << "1E+307"
                              << "1E+307";
        QTest::newRow("huge negative") << -1.5e307 << "-1.5E+307"
                                       << "-1.5E+307";
    }
    void numberTextAndRounding()
    {
        QFETCH(double, value);
        QFETCH(QString, plain);
        QFETCH(QString, rounded);
        QCOMPARE(numberText(value), plain);
        // The rounded value is compared as text, since a result such as 2.35 has no exact double.
        QCOMPARE(numberText(roundTwoDecimals(value)), rounded);
    }

    void smallTexts()
    {
        QCOMPARE(rg_BoolToDigitText(true), QStringLiteral("1"));
        QCOMPARE(rg_BoolToDigitText(false), QStringLiteral("0"));
        // Negative input has no two-digit form and gives "x". Larger values are not cut, as 2024
        // shows below.
        QCOMPARE(rg_TwoDigitText(-1), QStringLiteral("x"));
        QCOMPARE(rg_TwoDigitText(0), QStringLiteral("00"));
        QCOMPARE(rg_TwoDigitText(7), QStringLiteral("07"));
        QCOMPARE(rg_TwoDigitText(10), QStringLiteral("10"));
        QCOMPARE(rg_TwoDigitText(2024), QStringLiteral("2024"));
    }

    void padNumber_data()
    {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<qint32>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 5 << 3 << "005";
        QTest::newRow("zero") << 0 << 3 << "000";
        // The width is a minimum, so longer numbers keep all their digits.
        QTest::newRow("wider than width") << 123 << 2 << "123";
        QTest::newRow("no width") << 42 << 0 << "42";
        // The sign takes up one place of the width and the zeros go after it: "-05" is three
        // characters, not "-005".
        QTest::newRow("negative") << -5 << 3 << "-05";
        // The magnitude 2147483648 does not fit a qint32, so negating the value in 32 bits would
        // overflow. The sign, one zero and ten digits fill the width of 12.
        QTest::newRow("int min") << std::numeric_limits<qint32>::min() << 12 << "-02147483648";
    }
    void padNumber()
    {
        QFETCH(qint32, value);
        QFETCH(qint32, width);
        QFETCH(QString, text);
        QCOMPARE(rg_PadNumber(value, width), text);
    }
};

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_number_format.moc"
