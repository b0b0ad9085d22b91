// The program's scale factor: taken from the screen's DPI or the factors the user gave Qt, lowered
// to the largest step at which the program's largest window and its title bar fit the work area.
// The test runs on an offscreen screen of 1920 x 1080 pixels at 144 DPI (a factor of 1.5), set up
// before the application; the factors Qt reads from the environment are tried in child processes
// of this program, each with its own environment.
#include "platform/shell_open.h"
#include "platform/ui/scale.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace {

// A screen of 1920 x 1080 pixels named "wide" at the DPI, for the offscreen platform.
bool writeScreenConfig(const QString& path, int dpi)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,
                   "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(dpi)
                   .toUtf8());
    return true;
}

// The child process of the environment cases: the program's start as main() does it, then what
// came of the factors: "factor before the fit, factor after it, the screen's and a window's
// device-pixel ratio, whether Qt's factors are still in the environment". With SCALE_PROBE_LAUNCH
// set it also opens that address, as the program opens a file with its associated program.
int scaleProbe(int argc, char** argv)
{
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    const double before = plat::ui::scaleFactor();
    plat::ui::fitScaleToWorkArea(QSize(1280, 720));
    QWidget window;
    window.resize(200, 100);
    window.show();
    const bool qtFactorsLeft = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ||
                               qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS") ||
                               qgetenv("QT_ENABLE_HIGHDPI_SCALING") != "0";
    std::printf("%g %g %g %g %s\n", before, plat::ui::scaleFactor(),
                QGuiApplication::primaryScreen()->devicePixelRatio(), window.devicePixelRatioF(),
                qtFactorsLeft ? "left" : "taken");
    if (qEnvironmentVariableIsSet("SCALE_PROBE_LAUNCH")) {
        QString error;
        if (!plat::launchUri(qgetenv("SCALE_PROBE_LAUNCH"), &error)) {
            std::printf("launch failed: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}

}  // namespace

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

    void screenFactorFromList_data()
    {
        QTest::addColumn<QString>("factors");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("expected");
        QTest::newRow("none") << QString() << 0 << 0.0;
        QTest::newRow("one for all") << "1.5" << 0 << 1.5;
        QTest::newRow("by order, first") << "2;1.5" << 0 << 2.0;
        QTest::newRow("by order, second") << "2;1.5" << 1 << 1.5;
        QTest::newRow("by order, no such screen") << "2" << 1 << 0.0;
        QTest::newRow("by name") << "left=3;wide=1.75" << 5 << 1.75;
        QTest::newRow("other names only") << "left=3" << 0 << 0.0;
        QTest::newRow("bad entries do not count") << "x;0;-1;2.5" << 0 << 2.5;
        QTest::newRow("bad factor by name") << "wide=big" << 0 << 0.0;
    }
    void screenFactorFromList()
    {
        QFETCH(QString, factors);
        QFETCH(int, index);
        QFETCH(double, expected);
        QCOMPARE(plat::ui::screenFactorFromList(factors, QStringLiteral("wide"), index), expected);
    }

    // Whatever sets the factor, the program scales once (Qt's device-pixel ratio stays 1: nothing
    // is drawn at one size and stretched) and fits the 1920 x 1080 screen.
    void factorsOfTheEnvironment_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("global");   // QT_SCALE_FACTOR, unset when empty
        QTest::addColumn<QString>("screens");  // QT_SCREEN_SCALE_FACTORS, unset when empty
        QTest::addColumn<QString>("expected");
        QTest::newRow("96 DPI") << 96 << QString() << QString() << "1 1 1 1 taken";
        QTest::newRow("144 DPI") << 144 << QString() << QString() << "1.5 1.25 1 1 taken";
        QTest::newRow("QT_SCALE_FACTOR") << 96 << "1.5" << QString() << "1.5 1.25 1 1 taken";
        QTest::newRow("QT_SCALE_FACTOR that fits") << 96 << "1.3" << QString() << "1.3 1.3 1 1 taken";
        QTest::newRow("QT_SCALE_FACTOR times the DPI") << 144 << "1.5" << QString() << "2.25 1.25 1 1 taken";
        QTest::newRow("QT_SCALE_FACTOR below 1") << 144 << "0.5" << QString() << "1 1 1 1 taken";
        QTest::newRow("QT_SCALE_FACTOR not a number") << 96 << "big" << QString() << "1 1 1 1 taken";
        QTest::newRow("QT_SCREEN_SCALE_FACTORS") << 96 << QString() << "2"
                                                 << "2 1.25 1 1 taken";
        QTest::newRow("QT_SCREEN_SCALE_FACTORS by name") << 96 << QString() << "other=3;wide=1.5"
                                                         << "1.5 1.25 1 1 taken";
        // The screen's factor stands in for the one of its DPI, as in Qt.
        QTest::newRow("screen factor over the DPI") << 144 << QString() << "1"
                                                    << "1 1 1 1 taken";
        QTest::newRow("both factors") << 96 << "1.5"
                                      << "1.25"
                                      << "1.875 1.25 1 1 taken";
    }
    void factorsOfTheEnvironment()
    {
        QFETCH(int, dpi);
        QFETCH(QString, global);
        QFETCH(QString, screens);
        QFETCH(QString, expected);
        testsupport::TempFolder dir;
        const QString config = dir.file(QStringLiteral("screens.json"));
        QVERIFY(writeScreenConfig(config, dpi));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SCALE_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        if (!global.isEmpty())
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), global);
        if (!screens.isEmpty())
            env.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), screens);
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(probe.waitForFinished(120000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), expected);
    }

    // A program opened from this one (GIO starts it) gets Qt's variables as the user set them, not
    // as the program changed them for itself.
    void launchedProgramsKeepTheUserScaling()
    {
        testsupport::TempFolder dir;
        for (const char* sub : {"data/applications", "config", "nothing"})
            QVERIFY(QDir(dir.path()).mkpath(QLatin1String(sub)));
        const QString config = dir.file(QStringLiteral("screens.json"));
        QVERIFY(writeScreenConfig(config, 96));
        const QString dump = dir.file(QStringLiteral("environment.txt"));
        const auto write = [](const QString& path, const QString& text) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
        };
        QVERIFY(write(dir.file(QStringLiteral("dump.sh")),
                      QStringLiteral("env > '%1.part' && mv '%1.part' '%1'\n").arg(dump)));
        QVERIFY(write(dir.file(QStringLiteral("data/applications/scaleprobe.desktop")),
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=probe\nExec=/bin/sh %1 %u\n"
                                     "MimeType=x-scheme-handler/scaleprobe;\n")
                          .arg(dir.file(QStringLiteral("dump.sh")))));
        QVERIFY(write(dir.file(QStringLiteral("config/mimeapps.list")),
                      QStringLiteral("[Default Applications]\nx-scheme-handler/scaleprobe=scaleprobe.desktop\n")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SCALE_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("SCALE_PROBE_LAUNCH"), QStringLiteral("scaleprobe:environment"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
        env.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("wide=1.25"));
        env.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), dir.file(QStringLiteral("nothing")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.file(QStringLiteral("nothing")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(probe.waitForFinished(120000));
        const QString out = QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
        QVERIFY2(probe.exitCode() == 0, qPrintable(out));
        QCOMPARE(out, QStringLiteral("1.875 1.25 1 1 taken"));
        // The started program writes its environment and ends on its own.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 30000);
        QFile file(dump);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("QT_SCALE_FACTOR=1.5")));
        QVERIFY(lines.contains(QStringLiteral("QT_SCREEN_SCALE_FACTORS=wide=1.25")));
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^QT_ENABLE_HIGHDPI_SCALING="))).isEmpty(),
                 qPrintable(lines.join(u' ')));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("SCALE_PROBE"))
        return scaleProbe(argc, argv);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    if (!dir.isValid() || !writeScreenConfig(config, 144))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    TestScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_scale.moc"
