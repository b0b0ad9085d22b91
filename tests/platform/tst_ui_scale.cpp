// The program's scale factor: taken from the screen's DPI, lowered to the largest step at which the
// program's largest window and its title bar fit the work area. The test runs on an offscreen
// screen of 1920 x 1080 pixels at 144 DPI (a factor of 1.5), set up before the application.
#include "platform/ui/scale.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class TestScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fittingScale_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("expected");
        QTest::newRow("fits at 1") << 1.0 << QSize(1366, 768) << 1.0;
        QTest::newRow("1.5 on 1920x1080") << 1.5 << QSize(1920, 1080) << 1.25;
        QTest::newRow("1.5 on 1920x1200") << 1.5 << QSize(1920, 1200) << 1.5;
        QTest::newRow("2 on 1920x1080") << 2.0 << QSize(1920, 1080) << 1.25;
        QTest::newRow("2 on 2880x1800") << 2.0 << QSize(2880, 1800) << 2.0;
        QTest::newRow("3 on 3840x2160") << 3.0 << QSize(3840, 2160) << 2.75;
        QTest::newRow("between steps, fits") << 1.4 << QSize(1920, 1080) << 1.4;
        QTest::newRow("between steps") << 1.45 << QSize(1920, 1080) << 1.25;
        QTest::newRow("too wide") << 1.5 << QSize(1800, 1200) << 1.25;
        QTest::newRow("1.25 too tall for a panel") << 1.25 << QSize(1920, 900) << 1.0;
        QTest::newRow("nothing fits") << 2.0 << QSize(800, 600) << 1.0;
    }
    void fittingScale()
    {
        QFETCH(double, factor);
        QFETCH(QSize, area);
        QFETCH(double, expected);
        QCOMPARE(plat::ui::fittingScale(factor, QSize(1280, 720), area), expected);
    }

    // What the program does at its start on that screen.
    void screenFactorIsLowered()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1920, 1080));
        QCOMPARE(plat::ui::scaleFactor(), 1.5);
        plat::ui::fitScaleToWorkArea(QSize(1280, 720));
        QCOMPARE(plat::ui::scaleFactor(), 1.25);
        QCOMPARE(plat::ui::designToPixels(720), 900);
        // A factor a test sets still wins.
        plat::ui::setScaleFactorForTesting(2.0);
        QCOMPARE(plat::ui::scaleFactor(), 2.0);
        plat::ui::setScaleFactorForTesting(0);
        QCOMPARE(plat::ui::scaleFactor(), 1.25);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,
                   "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    TestScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_scale.moc"
