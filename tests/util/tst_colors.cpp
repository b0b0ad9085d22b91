/*
 * Tests conversions between packed colours, hue/saturation/lightness triples and hex text. A
 * packed colour keeps red in its lowest byte and blue in the third, while the text puts red first,
 * so 0x0080FF is written #FF8000. Saturation and lightness run from 0 to 240, and a full hue
 * circle is 240 steps, 80 from one primary to the next. The tables also pin down what odd input
 * gives.
 */
#include "util/colors.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

class TestColors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toHsl_data()
    {
        QTest::addColumn<qint32>("color");
        QTest::addColumn<QList<qint32>>("hsl");
        QTest::newRow("black") << 0x000000 << QList<qint32>{0, 0, 0};
        QTest::newRow("white") << 0xFFFFFF << QList<qint32>{0, 0, 240};
        QTest::newRow("red") << 0x0000FF << QList<qint32>{0, 240, 120};
        QTest::newRow("green") << 0x00FF00 << QList<qint32>{80, 240, 120};
        QTest::newRow("blue") << 0xFF0000 << QList<qint32>{160, 240, 120};
        // Magenta lies at 300 of 360 degrees, which is 200 of 240 steps.
        QTest::newRow("magenta wraps") << 0xFF00FF << QList<qint32>{200, 240, 120};
        // The channels span 64 to 128: lightness is 192 / 510 * 240 = 90.35, kept as 90, and
        // saturation is 64 / 192 * 240 = 80.
        QTest::newRow("dark light") << 0x404080 << QList<qint32>{0, 80, 90};  // lightness below half
        // Above half lightness the spread is divided by what is left up to 510: 63 / (510 - 447)
        // is 1, so saturation is 240.
        QTest::newRow("pale") << 0xC0C0FF << QList<qint32>{0, 240, 210};      // lightness above half
        QTest::newRow("top byte ignored") << qint32(0xAB0000FF) << QList<qint32>{0, 240, 120};
    }
    void toHsl()
    {
        QFETCH(qint32, color);
        QFETCH(QList<qint32>, hsl);
        QCOMPARE(rg_ColorToHsl(color), hsl);
    }

    void fromHsl_data()
    {
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("l");
        QTest::addColumn<qint32>("color");
        QTest::newRow("red") << 0.0 << 240.0 << 120.0 << 0x0000FF;
        QTest::newRow("green") << 80.0 << 240.0 << 120.0 << 0x00FF00;
        QTest::newRow("blue") << 160.0 << 240.0 << 120.0 << 0xFF0000;
        QTest::newRow("yellow") << 40.0 << 240.0 << 120.0 << 0x00FFFF;
        QTest::newRow("black") << 0.0 << 0.0 << 0.0 << 0x000000;
        QTest::newRow("white") << 0.0 << 0.0 << 240.0 << 0xFFFFFF;
        // Hues count from 0 up to but not including 240. Outside that the saturation has no effect
        // and each channel is half of 255, cut to 127.
        QTest::newRow("hue 240 is grey") << 240.0 << 240.0 << 120.0 << 0x7F7F7F;
        QTest::newRow("negative hue is grey") << -10.0 << 240.0 << 120.0 << 0x7F7F7F;
    }
    void fromHsl()
    {
        QFETCH(double, h);
        QFETCH(double, s);
        QFETCH(double, l);
        QFETCH(qint32, color);
        QCOMPARE(rg_HslToColor(h, s, l), color);
    }

    void hslRoundTripKeepsPrimaries()
    {
        // These colours have whole-number triples. Others lose a fraction on the way, as 0x404080
        // does with its lightness of 90.35, and need not come back exactly.
        for (qint32 c : {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000000, 0xFFFFFF}) {
            const QList<qint32> hsl = rg_ColorToHsl(c);
            QCOMPARE(rg_HslToColor(hsl[0], hsl[1], hsl[2]), c);
        }
    }

    void hexText()
    {
        QCOMPARE(rg_ColorToHexText(0x0080FF), QStringLiteral("#FF8000"));
        QCOMPARE(rg_ColorToHexText(0), QStringLiteral("#000000"));
        // A negative value gives empty text instead of six digits.
        QCOMPARE(rg_ColorToHexText(-1), QString());
        QCOMPARE(rg_ColorToHexText(0x0A0B0C), QStringLiteral("#0C0B0A"));
    }

    void hexToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("color");
        QTest::newRow("upper") << "#FF8000" << 0x0080FF;
        QTest::newRow("lower") << "#ff8000" << 0x0080FF;
        QTest::newRow("no hash") << "ff8000" << 0x0080FF;
        QTest::newRow("no hash, last six") << "colour ff8000" << 0x0080FF;
        QTest::newRow("text before hash") << "rgb #FF8000" << 0x0080FF;
        // After the first hash the pairs are FF, 80, 00 and "#0"; the last 0 has no partner and is
        // dropped.
        QTest::newRow("first hash counts") << "#FF8000#00" << qint32(0xF00080FF);  // 4th pair "#0"
        QTest::newRow("hash alone") << "#" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("short") << "#FF" << 0x0000FF;
        QTest::newRow("odd last ignored") << "#FF8" << 0x0000FF;
        QTest::newRow("top byte") << "#01020304" << 0x04030201;
        QTest::newRow("fifth pair ignored") << "#0102030405" << 0x04030201;
        // Both bad-digit rows fit a digit value of -1 joined by OR: (-1 << 4) | 1 ends in F1, and
        // (1 << 4) | -1 ends in FF.
        QTest::newRow("bad high half") << "#G1" << 0x0000F1;
        QTest::newRow("bad low half") << "#1G" << 0x0000FF;
    }
    void hexToColor()
    {
        QFETCH(QString, text);
        QFETCH(qint32, color);
        QCOMPARE(rg_HexTextToColor(text), color);
    }
};

QTEST_GUILESS_MAIN(TestColors)
#include "tst_colors.moc"
