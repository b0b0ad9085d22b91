// The real program on a real (virtual) desktop: an X server (Xvfb), a window manager (openbox),
// real input (xdotool), the system clipboard read by another process (xclip), and screenshots
// checked by their pixels. The unit tests run the windows offscreen against stand-ins of the
// clipboard, the message boxes and the window system; this test is where those stand-ins are not.
//
// It runs the program given at build time (the sanitizer build's `pellidor` under scripts/test)
// with a temporary program folder, home and data folders, and that program installed into a scratch
// prefix as a user starts it from the menu. Without an X server it skips (exit 77).
#include "support/scratch_install.h"
#include "support/temp_folder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// Screenshots go beside the other tests' ones in the build folder, which outlives the test's fence.
QString screenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QStringLiteral("screenshots/") + name;
}

}  // namespace

namespace {

QString g_display;  // ":N" of the server this test started

// Runs a helper program on the test's display and returns what it printed, trimmed.
QString runTool(const QString& program, const QStringList& args, int timeoutMs = 10000, bool* ok = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool finished = p.waitForFinished(timeoutMs);
    if (!finished)
        p.kill();
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Polls `condition` every 50 ms until it holds or the time is over.
template <typename F> bool waitFor(F condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A window as the window manager shows it.
struct WindowPlace {
    QRect client;  // the program's own area, in screen coordinates
    QRect frame;   // with the title bar and borders the window manager adds
    int titleHeight = 0;
};

qulonglong findWindow(const QString& namePattern, int timeoutMs)
{
    qulonglong id = 0;
    waitFor(
        [&] {
            const QStringList ids =
                runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), namePattern})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            id = ids.isEmpty() ? 0 : ids.last().toULongLong();
            return id != 0;
        },
        timeoutMs);
    return id;
}

QString windowName(qulonglong id)
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(id)});
}

// xwininfo gives the client's place on the screen; the frame comes from _NET_FRAME_EXTENTS, which
// the window manager sets once it has framed the window. (xdotool's own geometry adds the frame
// offset twice under a reparenting window manager.)
WindowPlace placeOf(qulonglong id)
{
    WindowPlace place;
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    auto number = [&](const QString& label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    place.client =
        QRect(number(QStringLiteral("Absolute upper-left X")), number(QStringLiteral("Absolute upper-left Y")),
              number(QStringLiteral("Width")), number(QStringLiteral("Height")));
    const QString extents = runTool(QStringLiteral("xprop"),
                                    {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    QMargins margins;
    if (m.hasMatch())
        margins = QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
    place.frame = place.client.marginsAdded(margins);
    place.titleHeight = margins.top();
    return place;
}

// The window is framed, has a title bar, and lies wholly on the screen.
void checkOnScreen(const WindowPlace& place, const char* what)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(place.titleHeight > 0, what);
    QVERIFY2(screen.contains(place.frame), qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 not inside the screen")
                                                          .arg(QLatin1String(what))
                                                          .arg(place.frame.x())
                                                          .arg(place.frame.y())
                                                          .arg(place.frame.width())
                                                          .arg(place.frame.height())));
}

// Centred over the owner's frame, give or take a title bar (frame sizes are estimated before the
// first show).
void checkCentredOn(const WindowPlace& place, const WindowPlace& owner, const char* what)
{
    const QPoint offset = place.frame.center() - owner.frame.center();
    QVERIFY2(qAbs(offset.x()) <= 32 && qAbs(offset.y()) <= 32,
             qPrintable(QStringLiteral("%1: %2,%3 from the owner's centre (frame %4,%5 %6x%7)")
                            .arg(QLatin1String(what))
                            .arg(offset.x())
                            .arg(offset.y())
                            .arg(place.frame.x())
                            .arg(place.frame.y())
                            .arg(place.frame.width())
                            .arg(place.frame.height())));
}

void clickAt(QPoint screenPos)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(screenPos.x()),
                                        QString::number(screenPos.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void typeText(const QString& text)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
}

QString clipboard()
{
    return runTool(QStringLiteral("xclip"),
                   {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, 3000);
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb c, int r, int g, int b, int tolerance)
{
    return qAbs(qRed(c) - r) <= tolerance && qAbs(qGreen(c) - g) <= tolerance && qAbs(qBlue(c) - b) <= tolerance;
}

bool isInk(QRgb c) { return qGray(c) < 128; }

// How well the rendering of `text` in the default font matches somewhere inside `area` of the
// screenshot: the best overlap of dark pixels (intersection over union, 0..1).
double bestTextMatch(const QImage& shot, const QRect& area, const QString& text)
{
    const QFont font = QGuiApplication::font();
    const QFontMetrics metrics(font);
    QImage tpl(metrics.horizontalAdvance(text) + 4, metrics.height() + 4, QImage::Format_RGB32);
    tpl.fill(Qt::white);
    {
        QPainter p(&tpl);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(2, 2 + metrics.ascent(), text);
    }
    QList<QPoint> ink;
    QRect box;
    for (int y = 0; y < tpl.height(); ++y)
        for (int x = 0; x < tpl.width(); ++x)
            if (isInk(tpl.pixel(x, y))) {
                ink.append(QPoint(x, y));
                box |= QRect(x, y, 1, 1);
            }
    if (ink.isEmpty())
        return 0;
    const QRect inside = area.intersected(shot.rect());
    double best = 0;
    for (int oy = inside.top(); oy + box.height() <= inside.bottom() + 1; ++oy) {
        for (int ox = inside.left(); ox + box.width() <= inside.right() + 1; ++ox) {
            int both = 0;
            for (const QPoint& q : ink)
                if (isInk(shot.pixel(ox + q.x() - box.x(), oy + q.y() - box.y())))
                    ++both;
            if (both * 2 < ink.size())
                continue;
            int shotInk = 0;
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x)
                    if (isInk(shot.pixel(ox + x, oy + y)))
                        ++shotInk;
            best = std::max(best, double(both) / double(ink.size() + shotInk - both));
        }
    }
    return best;
}

// What gives the program its scale: the screen's DPI (QT_FONT_DPI, as an X server's DPI does), or
// the factors the user gives Qt.
enum class ScaleRoad { Dpi, QtScaleFactor, QtScreenScaleFactors };

// One run of the program under test, on the test's display, with folders of its own.
class Program {
public:
    explicit Program(double scale, ScaleRoad road = ScaleRoad::Dpi)
    {
        m_process.setProgram(QStringLiteral(PELLIDOR_EXECUTABLE));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        switch (road) {
        case ScaleRoad::Dpi:
            env.insert(QStringLiteral("QT_FONT_DPI"), QString::number(qRound(96 * scale)));
            break;
        case ScaleRoad::QtScaleFactor:
            env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            break;
        case ScaleRoad::QtScreenScaleFactors:
            env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
            env.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QString::number(scale));
            break;
        }
        env.insert(QStringLiteral("PELLIDOR_HOME"), m_dir.file(QStringLiteral("program")));
        env.insert(QStringLiteral("HOME"), m_dir.file(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.file(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.file(QStringLiteral("runtime")));
        // No installed applications or file managers: opening a file fails the same on every machine.
        env.insert(QStringLiteral("XDG_DATA_DIRS"), m_dir.file(QStringLiteral("nothing")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Leaks at the forced end of the process are not this test's subject.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        for (const char* sub : {"program", "home", "data", "config", "cache", "runtime", "nothing", "tree", "target"})
            QDir(m_dir.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(m_dir.file(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_scale = scale;
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    QString path(const QString& name) const { return m_dir.file(name); }

    void addFile(const QString& relative, const QByteArray& content)
    {
        QFile f(m_dir.file(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    bool start()
    {
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        // Under the sanitizers and a busy machine the first window takes a while.
        m_main = findWindow(QStringLiteral("Pellidor v"), 60000);
        if (!m_main)
            return false;
        // Let the window manager frame it before anything measures or clicks.
        return waitFor([&] { return placeOf(m_main).titleHeight > 0; }, 5000);
    }

    qulonglong mainWindow() const { return m_main; }

    // A point of the main window given in design pixels (96 DPI), scaled as the program scales.
    QPoint atDesign(int x, int y) const
    {
        const QRect client = placeOf(m_main).client;
        return client.topLeft() + QPoint(px(x), px(y));
    }
    QRect designRect(int x, int y, int w, int h) const
    {
        const QPoint origin = placeOf(m_main).client.topLeft();
        return QRect(origin + QPoint(px(x), px(y)), QSize(px(w), px(h)));
    }
    int px(int v) const { return int(m_scale * v + 0.5); }
    // The scale the program took in the end (lower than asked where the windows would not fit).
    void setTakenScale(double scale) { m_scale = scale; }

    // Clicks the main window's button whose design rectangle is given.
    void clickButton(int x, int y, int w, int h) { clickAt(atDesign(x + w / 2, y + h / 2)); }

    // Answers the folder-browse window with `folder`; returns where the window was.
    WindowPlace chooseFolder(const QString& folder)
    {
        const qulonglong browse = findWindow(QStringLiteral("^选择文件夹$"), 15000);
        if (!browse)
            return {};
        waitFor([&] { return placeOf(browse).titleHeight > 0; }, 3000);
        const WindowPlace place = placeOf(browse);
        const QPoint origin = place.client.topLeft();
        clickAt(origin + QPoint(px(7 + 256), px(497 + 16)));  // the path edit
        typeText(folder);
        clickAt(origin + QPoint(px(263 + 68), px(542 + 24)));  // "确定"
        return place;
    }

    bool titleContains(const QString& text, int timeoutMs) const
    {
        return waitFor([&] { return windowName(m_main).contains(text); }, timeoutMs);
    }

private:
    testsupport::TempFolder m_dir;
    QProcess m_process;
    qulonglong m_main = 0;
    double m_scale = 1;
};

// Buttons of the main window, design rectangles.
constexpr int kStart[] = {9, 599, 565, 64};
constexpr int kSelectAll[] = {685, 106, 48, 29};
constexpr int kCopyTo[] = {838, 106, 61, 29};
constexpr int kOpen[] = {915, 106, 48, 29};
constexpr int kView[] = {1008, 106, 48, 29};
constexpr int kCopyNames[] = {1069, 106, 77, 29};
constexpr int kCopyPaths[] = {1145, 106, 77, 29};
constexpr int kResultList[] = {585, 141, 683, 565};
constexpr int kClashPanel[] = {654, 322, 538, 175};

void click(Program& program, const int (&r)[4]) { program.clickButton(r[0], r[1], r[2], r[3]); }

// Starts a filter run over `folder` and waits for its end.
void runFilter(Program& program, const QString& folder, WindowPlace* browsePlace = nullptr)
{
    click(program, kStart);
    const WindowPlace place = program.chooseFolder(folder);
    QVERIFY2(place.client.isValid(), "the folder-browse window did not open");
    if (browsePlace)
        *browsePlace = place;
    QVERIFY2(program.titleContains(QStringLiteral("筛选结束"), 20000), "the filter run did not end");
    // The pointer leaves the list (no hover colour on a row) and the last paints reach the screen
    // before anything is read from it; a loaded machine can lag behind the title.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QTest::qWait(300);
}

// Clicks at a point of the main window given in design pixels.
void clickDesign(Program& program, int x, int y) { clickAt(program.atDesign(x, y)); }

void xdotool(const QStringList& args) { runTool(QStringLiteral("xdotool"), args); }

// The paths of every result row, in the list's order, as 复制路径 copies them.
QStringList listedPaths(Program& program)
{
    runTool(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("/dev/null")});
    click(program, kSelectAll);
    click(program, kCopyPaths);
    QString text;
    waitFor([&] { return !(text = clipboard()).isEmpty(); }, 5000);
    return text.split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts);
}

void setModified(const QString& path, const QDateTime& time)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

}  // namespace

class tst_desktop : public QObject {
    Q_OBJECT

private slots:
    void scaledWindows_data();
    void scaledWindows();
    void clipboardDialogsAndEditor();
    void editorPromptOverTheEditor();
    void dateTypedAsAWhole();
    void headerClickRightAfterEntering();
    void folderBrowseKeys();
    void caseCheckClearOfCaptions_data();
    void caseCheckClearOfCaptions();
    void mainWindowFitsTheScreen_data();
    void mainWindowFitsTheScreen();
    void installedProgramWritesNothingInThePrefix_data();
    void installedProgramWritesNothingInThePrefix();
};

void tst_desktop::scaledWindows_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 1.5") << 1.5;
    QTest::newRow("scale 2") << 2.0;
}

// At each scale: the main window and the folder-browse window open on the screen with their title
// bars, the result row shows its icon beside the name (not over it, not in a black box), and the
// name-clash panel shows its title and its close box.
void tst_desktop::scaledWindows()
{
    QFETCH(double, scale);
    Program program(scale);
    program.addFile(QStringLiteral("tree/WWW.txt"), "one");
    program.addFile(QStringLiteral("target/WWW.txt"), "already there");
    QVERIFY2(program.start(), "the program's main window did not appear");
    const WindowPlace main = placeOf(program.mainWindow());
    checkOnScreen(main, "main window");
    if (QTest::currentTestFailed())
        return;

    WindowPlace browse;
    runFilter(program, program.path(QStringLiteral("tree")), &browse);
    if (QTest::currentTestFailed())
        return;
    checkOnScreen(browse, "folder-browse window");
    if (QTest::currentTestFailed())
        return;
    checkCentredOn(browse, main, "folder-browse window");
    if (QTest::currentTestFailed())
        return;

    // The first row: between the header and the first grid line, in the name column. On a loaded
    // machine the rows may be painted a while after the title said the run ended: the screen is read
    // again until they are.
    QImage shot;
    const QRect list = program.designRect(kResultList[0], kResultList[1], kResultList[2], kResultList[3]);
    const int probeX = list.left() + program.px(290);
    const QRgb white = qRgb(255, 255, 255);
    int rowTop = 0, rowBottom = 0;
    QList<QPair<int, int>> runs;  // columns with anything drawn on the row's background, left to right
    const auto readRow = [&] {
        shot = grabScreen();
        rowTop = list.top() + 3;
        while (rowTop < list.bottom() && shot.pixel(probeX, rowTop) != white)
            ++rowTop;
        rowBottom = rowTop;
        while (rowBottom < list.bottom() && shot.pixel(probeX, rowBottom) == white)
            ++rowBottom;
        runs.clear();
        for (int x = list.left() + 2; x < probeX; ++x) {
            bool drawn = false;
            for (int y = rowTop; y < rowBottom && !drawn; ++y)
                drawn = shot.pixel(x, y) != white;
            if (!drawn)
                continue;
            if (!runs.isEmpty() && runs.last().second == x - 1)
                runs.last().second = x;
            else
                runs.append({x, x});
        }
        return rowBottom - rowTop > program.px(20) && runs.size() >= 2;
    };
    waitFor(readRow, 10000);
    QVERIFY2(rowBottom - rowTop > program.px(20), "no result row found");
    shot.save(screenshotPath(QStringLiteral("pellidor-desktop-rows-%1.png").arg(scale)));
    QVERIFY2(runs.size() >= 2, "the row shows no icon and name");
    const int iconWidth = runs[0].second - runs[0].first + 1;
    QVERIFY2(iconWidth <= program.px(24),
             qPrintable(QStringLiteral("icon and name run together over %1 pixels").arg(iconWidth)));
    QVERIFY2(runs[1].first - runs[0].second > program.px(2), "the name touches the icon");
    int dark = 0, area = 0;
    for (int x = runs[0].first; x <= runs[0].second; ++x)
        for (int y = rowTop; y < rowBottom; ++y, ++area)
            if (qGray(shot.pixel(x, y)) < 40)
                ++dark;
    QVERIFY2(dark * 4 < area, qPrintable(QStringLiteral("the icon sits in a dark box (%1 of %2)").arg(dark).arg(area)));

    // Copying onto the same name shows the name-clash panel.
    click(program, kSelectAll);
    click(program, kCopyTo);
    program.chooseFolder(program.path(QStringLiteral("target")));
    const QRect panel = program.designRect(kClashPanel[0], kClashPanel[1], kClashPanel[2], kClashPanel[3]);
    const QRect title(panel.topLeft(), QSize(program.px(538 - 37), program.px(35)));
    const QRect closeBox(panel.topLeft() + QPoint(program.px(501), 0), QSize(program.px(37), program.px(35)));
    auto titleBandShown = [&](const QImage& image) {
        int band = 0;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x)
                if (near(image.pixel(x, y), 0x00, 0x60, 0xC0, 24))
                    ++band;
        return band * 2 > title.width() * title.height();
    };
    QVERIFY2(waitFor([&] { return titleBandShown(shot = grabScreen()); }, 15000),
             "the name-clash panel has no visible title bar");
    shot.save(screenshotPath(QStringLiteral("pellidor-desktop-clash-%1.png").arg(scale)));
    int whiteText = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            if (near(shot.pixel(x, y), 255, 255, 255, 40))
                ++whiteText;
    QVERIFY2(whiteText * 50 > title.width() * title.height(), "the name-clash panel's title text is not visible");
    int closeGlyph = 0;
    for (int y = closeBox.top(); y <= closeBox.bottom(); ++y)
        for (int x = closeBox.left(); x <= closeBox.right(); ++x)
            if (near(shot.pixel(x, y), 255, 255, 0, 60))
                ++closeGlyph;
    QVERIFY2(closeGlyph > program.px(10) * program.px(2), "the name-clash panel's close box is not visible");

    // Its close box abandons the run and the panel goes.
    clickAt(closeBox.center());
    QVERIFY2(waitFor([&] { return !titleBandShown(grabScreen()); }, 10000), "the close box did not close the panel");
}

// At scale 1: what is copied reaches the system clipboard, a message box opens centred on the
// main window with Chinese buttons, and 查看 brings the editor before the main window.
void tst_desktop::clipboardDialogsAndEditor()
{
    Program program(1.0);
    program.addFile(QStringLiteral("tree/name.txt"), "text");
    QVERIFY2(program.start(), "the program's main window did not appear");
    runFilter(program, program.path(QStringLiteral("tree")));
    if (QTest::currentTestFailed())
        return;
    const QString file = program.path(QStringLiteral("tree/name.txt"));

    click(program, kSelectAll);
    // 复制名称 copies names without their extension.
    click(program, kCopyNames);
    QVERIFY2(waitFor([] { return clipboard() == QStringLiteral("name"); }, 5000), qPrintable(clipboard()));
    click(program, kCopyPaths);
    QVERIFY2(waitFor([&] { return clipboard() == file; }, 5000), qPrintable(clipboard()));

    // Nothing opens files here: the failure box says the address was copied, and it was.
    runTool(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("/dev/null")});
    click(program, kOpen);
    const qulonglong box = findWindow(QStringLiteral("^信息:$"), 15000);
    QVERIFY2(box, "no message box after a failed open");
    QVERIFY(waitFor([&] { return placeOf(box).titleHeight > 0; }, 3000));
    QThread::msleep(300);
    const WindowPlace boxPlace = placeOf(box);
    const WindowPlace main = placeOf(program.mainWindow());
    checkOnScreen(boxPlace, "message box");
    if (QTest::currentTestFailed())
        return;
    checkCentredOn(boxPlace, main, "message box");
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitFor([&] { return clipboard() == file; }, 5000), qPrintable(clipboard()));
    const QImage shot = grabScreen();
    shot.save(screenshotPath(QStringLiteral("pellidor-desktop-box.png")));
    const double chinese = bestTextMatch(shot, boxPlace.client, QStringLiteral("确定"));
    QVERIFY2(chinese > 0.8, qPrintable(QStringLiteral("no \"确定\" on the box (best match %1)").arg(chinese)));
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(waitFor([&] { return findWindow(QStringLiteral("^信息:$"), 0) == 0; }, 5000));

    // 查看 opens the editor over the main window.
    click(program, kView);
    const qulonglong editor = findWindow(QStringLiteral("多标签记事本"), 20000);
    QVERIFY2(editor, "the editor did not open");
    QVERIFY(waitFor([&] { return placeOf(editor).titleHeight > 0; }, 3000));
    const WindowPlace editorPlace = placeOf(editor);
    checkOnScreen(editorPlace, "editor");
    if (QTest::currentTestFailed())
        return;
    checkCentredOn(editorPlace, main, "editor");
    if (QTest::currentTestFailed())
        return;

    // The user goes back to the main window, the editor now behind it; 查看 brings it forward.
    auto active = [] { return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULongLong(); };
    // Asked again while it has not taken effect: a slow program (a sanitizer build on a loaded
    // machine) may still be busy when the first request comes.
    QVERIFY(waitFor(
        [&] {
            if (active() == program.mainWindow())
                return true;
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("windowactivate"), QString::number(program.mainWindow())});
            return false;
        },
        10000));
    click(program, kView);
    QVERIFY2(waitFor([&] { return active() == editor; }, 5000), "the editor did not take the focus");
    const QStringList stacking =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
            .section(QLatin1Char('#'), 1)
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVERIFY(!stacking.isEmpty());
    QCOMPARE(stacking.last().trimmed().toULongLong(nullptr, 16), editor);
}

// A whole date typed into 开始时间 and 结束时间 (Ctrl+A, then the digits and separators) filters on
// that range; an unfinished one stops the run with a message before any folder is asked for.
void tst_desktop::dateTypedAsAWhole()
{
    Program program(1.0);
    const QStringList days{QStringLiteral("2019-12-31"), QStringLiteral("2020-01-01"), QStringLiteral("2020-01-15"),
                           QStringLiteral("2020-02-10"), QStringLiteral("2020-03-05")};
    for (const QString& day : days) {
        const QString name = QStringLiteral("tree/f_%1.txt").arg(day);
        program.addFile(name, "x");
        setModified(program.path(name), QDateTime(QDate::fromString(day, Qt::ISODate), QTime(12, 0)));
    }
    QVERIFY2(program.start(), "the program's main window did not appear");
    clickDesign(program, 335, 407);  // 修改时间
    clickDesign(program, 170, 455);  // 开始时间
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
             QStringLiteral("2020/01/01 00:00:00")});
    clickDesign(program, 400, 455);  // 结束时间
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("2020-2-1")});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTest::qWait(300);
    grabScreen().save(screenshotPath(QStringLiteral("pellidor-desktop-dates.png")));
    runFilter(program, program.path(QStringLiteral("tree")));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(listedPaths(program), (QStringList{program.path(QStringLiteral("tree/f_2020-01-01.txt")),
                                                program.path(QStringLiteral("tree/f_2020-01-15.txt"))}));

    // An unfinished date: the run is refused by name.
    clickDesign(program, 170, 455);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("2020/01")});
    click(program, kStart);
    const qulonglong box = findWindow(QStringLiteral("^信息:$"), 15000);
    QVERIFY2(box, "no message for an unfinished date");
    QVERIFY2(!findWindow(QStringLiteral("^选择文件夹$"), 0), "the run asked for a folder");
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// A click on a header column right after the pointer came onto the header sorts by that column.
void tst_desktop::headerClickRightAfterEntering()
{
    Program program(1.0);
    program.addFile(QStringLiteral("tree/a.txt"), "333");
    program.addFile(QStringLiteral("tree/b.txt"), "1");
    program.addFile(QStringLiteral("tree/c.txt"), "22");
    QVERIFY2(program.start(), "the program's main window did not appear");
    runFilter(program, program.path(QStringLiteral("tree")));
    if (QTest::currentTestFailed())
        return;
    const QString a = program.path(QStringLiteral("tree/a.txt"));
    const QString b = program.path(QStringLiteral("tree/b.txt"));
    const QString c = program.path(QStringLiteral("tree/c.txt"));
    QCOMPARE(listedPaths(program), (QStringList{a, b, c}));
    // From outside the list straight onto "文件大小" and pressed at once, three times.
    for (int i = 0; i < 3; ++i) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        QTest::qWait(200);
        const QPoint header = program.atDesign(585 + 300 + 50, 141 + 14);
        xdotool({QStringLiteral("mousemove"), QString::number(header.x()), QString::number(header.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
        const QStringList order = listedPaths(program);
        QVERIFY2(order == (QStringList{b, c, a}) || order == (QStringList{a, c, b}),
                 qPrintable(QStringLiteral("click %1: not sorted by size: %2").arg(i + 1).arg(order.join(u' '))));
    }
}

// In the folder-browse window's path edit Return acts as 确定 and Escape as 取消.
void tst_desktop::folderBrowseKeys()
{
    Program program(1.0);
    program.addFile(QStringLiteral("tree/one.txt"), "1");
    program.addFile(QStringLiteral("target/two.txt"), "2");
    QVERIFY2(program.start(), "the program's main window did not appear");
    auto openBrowse = [&]() -> qulonglong {
        click(program, kStart);
        const qulonglong browse = findWindow(QStringLiteral("^选择文件夹$"), 15000);
        if (!browse)
            return 0;
        waitFor([&] { return placeOf(browse).titleHeight > 0; }, 3000);
        clickAt(placeOf(browse).client.topLeft() + QPoint(7 + 256, 497 + 16));  // the path edit
        return browse;
    };
    qulonglong browse = openBrowse();
    QVERIFY2(browse, "the folder-browse window did not open");
    typeText(program.path(QStringLiteral("tree")));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY2(waitFor([&] { return !findWindow(QStringLiteral("^选择文件夹$"), 0); }, 10000),
             "Return left the window open");
    QVERIFY2(program.titleContains(QStringLiteral("筛选结束"), 20000), "Return started no run");
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QCOMPARE(listedPaths(program), QStringList{program.path(QStringLiteral("tree/one.txt"))});

    browse = openBrowse();
    QVERIFY2(browse, "the folder-browse window did not open again");
    typeText(program.path(QStringLiteral("target")));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY2(waitFor([&] { return !findWindow(QStringLiteral("^选择文件夹$"), 0); }, 10000),
             "Escape left the window open");
    QTest::qWait(500);
    QCOMPARE(listedPaths(program), QStringList{program.path(QStringLiteral("tree/one.txt"))});
}

void tst_desktop::caseCheckClearOfCaptions_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 1.5") << 1.5;
    QTest::newRow("scale 2") << 2.0;
}

// The 忽略大小写 check (its glyph is the only #FF6666 of the window) sits right of the keyword box,
// not over the caption "匹配模式" or the chosen mode.
void tst_desktop::caseCheckClearOfCaptions()
{
    QFETCH(double, scale);
    Program program(scale);
    QVERIFY2(program.start(), "the program's main window did not appear");
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QTest::qWait(500);
    const QImage shot = grabScreen();
    shot.save(screenshotPath(QStringLiteral("pellidor-desktop-panels-%1.png").arg(scale)));
    auto glyph = [&](const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += near(shot.pixel(x, y), 0xFF, 0x66, 0x66, 30) ? 1 : 0;
        return n;
    };
    // The match-mode row and the keyword box, whose captions and texts the check once covered.
    QCOMPARE(glyph(program.designRect(20, 226, 539, 30)), 0);
    QCOMPARE(glyph(program.designRect(20, 152, 420, 68)), 0);
    const int shown = glyph(program.designRect(436, 152, 130, 30));
    QVERIFY2(shown > program.px(6) * program.px(6), qPrintable(QStringLiteral("no check glyph (%1)").arg(shown)));
}

namespace {

// The client windows from bottom to top, as the window manager stacks them.
QList<qulonglong> stackingOrder()
{
    QList<qulonglong> ids;
    const QStringList entries =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
            .section(QLatin1Char('#'), 1)
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : entries)
        ids.append(entry.trimmed().toULongLong(nullptr, 16));
    return ids;
}

}  // namespace

// The editor's close prompt about a modified document opens over the editor, and the editor stays
// above the main window: the document asked about is in sight.
void tst_desktop::editorPromptOverTheEditor()
{
    Program program(1.0);
    program.addFile(QStringLiteral("tree/doc.txt"), "text");
    QVERIFY2(program.start(), "the program's main window did not appear");
    runFilter(program, program.path(QStringLiteral("tree")));
    if (QTest::currentTestFailed())
        return;
    click(program, kSelectAll);
    click(program, kView);
    const qulonglong editor = findWindow(QStringLiteral("多标签记事本"), 20000);
    QVERIFY2(editor, "the editor did not open");
    QVERIFY(waitFor([&] { return placeOf(editor).titleHeight > 0; }, 3000));
    auto active = [] { return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULongLong(); };
    QVERIFY2(waitFor([&] { return active() == editor; }, 10000), "the editor did not take the focus");
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("more ")});
    QThread::msleep(300);
    // The window manager's close key on the editor.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
    const qulonglong prompt = findWindow(QStringLiteral("^关闭文档$"), 15000);
    QVERIFY2(prompt, "no prompt about the modified document");
    QVERIFY(waitFor([&] { return placeOf(prompt).titleHeight > 0; }, 3000));
    QThread::msleep(500);
    const QImage shot = grabScreen();
    shot.save(screenshotPath(QStringLiteral("pellidor-desktop-editor-prompt.png")));
    const QString transientFor = runTool(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(prompt), QStringLiteral("WM_TRANSIENT_FOR")});
    QVERIFY2(transientFor.section(QLatin1Char('#'), 1).trimmed().toULongLong(nullptr, 16) == editor,
             qPrintable(transientFor));
    const QList<qulonglong> stacking = stackingOrder();
    QVERIFY(!stacking.isEmpty());
    QCOMPARE(stacking.last(), prompt);
    QVERIFY2(stacking.indexOf(editor) > stacking.indexOf(program.mainWindow()),
             "the main window lies over the editor whose document the prompt asks about");
    // Escape answers 取消: nothing is saved.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(waitFor([&] { return findWindow(QStringLiteral("^关闭文档$"), 0) == 0; }, 5000));
    QFile file(program.path(QStringLiteral("tree/doc.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("text"));
}

namespace {

// Starts Xvfb on a display number it picks itself, then openbox on it.
struct Desktop {
    QProcess server;
    QProcess windowManager;
    testsupport::TempFolder home;

    QString start(const QString& screen = QStringLiteral("2880x1800x24"))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("Xvfb is not installed");
        // -displayfd: the server takes a free display number and prints it once it accepts clients.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(5000))
            return QStringLiteral("Xvfb did not start");
        QByteArray number;
        QElapsedTimer timer;
        timer.start();
        while (!number.contains('\n') && timer.elapsed() < 15000) {
            if (!server.waitForReadyRead(500) && server.state() != QProcess::Running)
                return QStringLiteral("Xvfb ended: ") + QString::fromLocal8Bit(server.readAllStandardError());
            number += server.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return QStringLiteral("Xvfb gave no display number");
        g_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_display);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        windowManager.setProcessEnvironment(env);
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        return {};
    }

    bool windowManagerReady()
    {
        return waitFor(
            [] {
                return runTool(QStringLiteral("xprop"),
                               {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QLatin1String("window id"));
            },
            15000);
    }

    ~Desktop()
    {
        for (QProcess* p : {&windowManager, &server}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
};

}  // namespace

void tst_desktop::mainWindowFitsTheScreen_data()
{
    QTest::addColumn<ScaleRoad>("road");
    QTest::newRow("DPI") << ScaleRoad::Dpi;
    QTest::newRow("QT_SCALE_FACTOR") << ScaleRoad::QtScaleFactor;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS") << ScaleRoad::QtScreenScaleFactors;
}

// At a factor of 1.5 on a 1920 x 1080 screen the main window (1920 x 1080 and its title bar at that
// factor) takes the largest step that fits, 1.25: it lies wholly on the screen, and so does the
// folder-browse window it opens. Whether the DPI or the user's Qt variables ask for the factor, the
// program scales once: its window is as large as the step makes it, not stretched again by Qt.
void tst_desktop::mainWindowFitsTheScreen()
{
    QFETCH(ScaleRoad, road);
    const QString first = g_display;
    struct Restore {
        QString display;
        ~Restore() { g_display = display; }
    } restore{first};
    Desktop small;
    const QString problem = small.start(QStringLiteral("1920x1080x24"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(small.windowManagerReady(), "the window manager did not start on the second display");
    Program program(1.5, road);
    program.addFile(QStringLiteral("tree/one.txt"), "1");
    QVERIFY2(program.start(), "the program's main window did not appear");
    program.setTakenScale(1.25);
    const WindowPlace main = placeOf(program.mainWindow());
    QCOMPARE(main.client.size(), QSize(1600, 900));
    QVERIFY2(QRect(0, 0, 1920, 1080).contains(main.frame),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 not inside the 1920 x 1080 screen")
                            .arg(main.frame.x())
                            .arg(main.frame.y())
                            .arg(main.frame.width())
                            .arg(main.frame.height())));
    QVERIFY(main.titleHeight > 0);

    click(program, kStart);
    const qulonglong browse = findWindow(QStringLiteral("^选择文件夹$"), 15000);
    QVERIFY2(browse, "the folder-browse window did not open");
    QVERIFY(waitFor([&] { return placeOf(browse).titleHeight > 0; }, 3000));
    const WindowPlace browsePlace = placeOf(browse);
    QVERIFY2(QRect(0, 0, 1920, 1080).contains(browsePlace.frame),
             qPrintable(QStringLiteral("folder-browse frame %1,%2 %3x%4 not inside the 1920 x 1080 screen")
                            .arg(browsePlace.frame.x())
                            .arg(browsePlace.frame.y())
                            .arg(browsePlace.frame.width())
                            .arg(browsePlace.frame.height())));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(waitFor([&] { return !findWindow(QStringLiteral("^选择文件夹$"), 0); }, 10000));
}

void tst_desktop::installedProgramWritesNothingInThePrefix_data()
{
    QTest::addColumn<bool>("prefixOfRoot");
    QTest::newRow("root's prefix, another user") << true;
    QTest::newRow("the user's own prefix") << false;
}

// The program installed into a prefix (`cmake --install` of this build), started by its desktop entry's
// command as a user who names no program folder, and closed with the window manager's close key (it
// writes its settings and icon cache as its window closes): it keeps its files in that user's data
// folder and writes nothing into the prefix, be it root's (as /usr/local) or the user's own (as ~/.local).
void tst_desktop::installedProgramWritesNothingInThePrefix()
{
    QFETCH(bool, prefixOfRoot);
    // Root starts the program as another user; root of a user namespace that maps no other user, or an
    // ordinary user, starts it as itself, whose own prefix it then is.
    const bool asOtherUser = testsupport::canRunAsOtherUser();
    if (prefixOfRoot && !asOtherUser)
        QSKIP("a prefix of root's needs root, to start the program as another user");
    testsupport::TempFolder scratch;
    QCOMPARE(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);  // the other user reaches it
    const QString prefix = scratch.file(QStringLiteral("prefix"));
    const testsupport::CommandRun install = testsupport::installInto(prefix);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    const QString home = scratch.file(QStringLiteral("home"));
    const QString runtime = scratch.file(QStringLiteral("runtime"));
    QCOMPARE(::mkdir(QFile::encodeName(home).constData(), 0755), 0);
    QCOMPARE(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    if (asOtherUser) {
        for (const QString& own : {home, runtime})
            QCOMPARE(::chown(QFile::encodeName(own).constData(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
        if (!prefixOfRoot)
            QVERIFY(testsupport::giveTreeAway(prefix));
    }
    const QStringList before = testsupport::treeListing(prefix);

    // The menu's command, found on the PATH as the desktop finds it: the installed program.
    QString exec;
    QFile entry(prefix + QStringLiteral("/share/applications/") + QStringLiteral(PELLIDOR_APP_ID ".desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("Exec="))
            exec = QString::fromUtf8(line.mid(5));
    const QString program = QStandardPaths::findExecutable(exec, {prefix + QStringLiteral("/bin")});
    QCOMPARE(program, prefix + QStringLiteral("/bin/pellidor"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PELLIDOR_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), g_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PATH"), prefix + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), scratch.file(QStringLiteral("nothing")));
    // Leaks are not this test's subject (and the leak check cannot trace a process that changed its user).
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList command = testsupport::commandAs(asOtherUser, program);
    process.start(command.takeFirst(), command);
    QVERIFY(process.waitForStarted(10000));
    struct Stop {
        QProcess& process;
        ~Stop()
        {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    } stop{process};
    const qulonglong window = findWindow(QStringLiteral("Pellidor v"), 60000);
    QVERIFY2(window, "the installed program's main window did not appear");
    QVERIFY(waitFor([&] { return placeOf(window).titleHeight > 0; }, 5000));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window), QStringLiteral("key"),
             QStringLiteral("alt+F4")});
    QVERIFY2(process.waitForFinished(60000), "the installed program did not end when its window was closed");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QCOMPARE(testsupport::treeListing(prefix), before);
    struct stat st;
    const QString settings = home + QStringLiteral("/.local/share/pellidor/软件配置.ini");
    QVERIFY2(::stat(QFile::encodeName(settings).constData(), &st) == 0, "no settings in the user's data folder");
    QCOMPARE(st.st_uid, asOtherUser ? testsupport::kOtherUser : ::geteuid());
}

int main(int argc, char** argv)
{
    Desktop desktop;
    const QString problem = desktop.start();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "SKIP: no X server could be started for the desktop test (%s)\n", qPrintable(problem));
        return 77;
    }
    for (const char* tool : {"openbox", "xdotool", "xclip", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            std::fprintf(stderr, "FAIL: %s is missing (scripts/setup installs it)\n", tool);
            return 1;
        }
    if (!desktop.windowManagerReady()) {
        std::fprintf(stderr, "FAIL: the window manager did not start on %s\n", qPrintable(g_display));
        return 1;
    }
    // This process reads the screen of that server.
    qputenv("DISPLAY", g_display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QGuiApplication app(argc, argv);
    tst_desktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
