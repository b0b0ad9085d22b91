// The SVG kit draws only documents that name nothing outside themselves: a picture, style sheet or
// entity from elsewhere is refused before the renderer could open it, and so are documents whose
// size or drawing has no bound.
#include "platform/paths.h"
#include "platform/ui/canvas.h"
#include "platform/ui/svg_kit.h"
#include "platform/ui/svg_render_process.h"
#include "support/svg_samples.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace plat::ui;

namespace {

QByteArray svg(const QByteArray& inside, const QByteArray& rootAttributes = QByteArray())
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"16\" "
           "height=\"16\" viewBox=\"0 0 16 16\"" +
           rootAttributes + ">" + inside + "</svg>";
}

QByteArray pictureAt(const QByteArray& href, const QByteArray& attribute = "href")
{
    return svg("<image x=\"0\" y=\"0\" width=\"16\" height=\"16\" " + attribute + "=\"" + href + "\"/>");
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray dataUri(const QByteArray& mime, const QByteArray& bytes)
{
    return "data:" + mime + ";base64," + bytes.toBase64();
}

// Groups each holding ten uses of the group before: 10^levels drawn elements from a few lines.
QByteArray useBomb(int levels)
{
    QByteArray defs = "<defs><rect id=\"g0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= levels; ++level) {
        defs += "<g id=\"g" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            defs += "<use href=\"#g" + QByteArray::number(level - 1) + "\"/>";
        defs += "</g>";
    }
    return svg(defs + "</defs><use href=\"#g" + QByteArray::number(levels) + "\"/>");
}

// A zigzag path of n segments through the 16 x 16 box.
QByteArray zigzag(int segments)
{
    QByteArray d = "M0 0";
    for (int i = 0; i < segments; ++i)
        d += i % 2 ? " L0 " + QByteArray::number(i % 16) : " L16 " + QByteArray::number((i * 7) % 16);
    return d;
}

// Levels of ten uses each whose references disagree: xlink:href names the level below, href a
// single rectangle. The renderer of this Qt expands xlink:href: 10^levels drawn elements.
QByteArray twoReferenceBomb(int levels)
{
    QByteArray defs = "<defs><rect id=\"g0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= levels; ++level) {
        defs += "<g id=\"g" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            defs += "<use xlink:href=\"#g" + QByteArray::number(level - 1) + "\" href=\"#g0\"/>";
        defs += "</g>";
    }
    return svg(defs + "</defs><use xlink:href=\"#g" + QByteArray::number(levels) + "\" href=\"#g0\"/>");
}

QByteArray nested(int depth)
{
    return svg(QByteArray("<g>").repeated(depth) + "<rect width=\"4\" height=\"4\"/>" +
               QByteArray("</g>").repeated(depth));
}

// Runs the render on a thread of its own: a render that opened a FIFO or a device would wait there
// for ever, and the test must fail instead of hanging.
bool renderEndsInTime(const QByteArray& source, QByteArray& image)
{
    std::promise<QByteArray> rendered;
    std::future<QByteArray> result = rendered.get_future();
    std::thread worker(
        [source](std::promise<QByteArray> done) { done.set_value(renderSvg(source, 16, 16, 0, SvgPng)); },
        std::move(rendered));
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        worker.detach();  // blocked for good in an open() or read() it should never have made
        return false;
    }
    worker.join();
    image = result.get();
    return true;
}

QByteArray circle() { return svg("<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#e03030\"/>"); }

// What one render in the render process gave, and how the event loop fared meanwhile.
struct ProcessRender {
    bool doneAtOnce = false;  // done was called inside start()
    int calls = 0;
    QByteArray image;
    qint64 elapsedMs = 0;
    qint64 longestGapMs = 0;  // between two beats of a 10 ms timer
    QString limits;           // the child's /proc limits, read while it drew
};

ProcessRender renderInProcess(SvgRenderProcess& render, const QByteArray& source, int side)
{
    ProcessRender result;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    render.start(source, side, side, 0, SvgPng, [&](const QByteArray& image) {
        ++result.calls;
        result.image = image;
        loop.quit();
    });
    result.doneAtOnce = result.calls > 0;
    qint64 last = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        result.longestGapMs = std::max(result.longestGapMs, now - last);
        last = now;
        QFile limits(QStringLiteral("/proc/%1/limits").arg(render.processId()));
        if (render.processId() > 0 && limits.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromLatin1(limits.readAll());
            if (text.contains(QRegularExpression(QStringLiteral("Max cpu time +\\d"))))
                result.limits = text;
        }
    });
    beat.start();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (result.calls == 0)
        loop.exec();
    result.elapsedMs = clock.elapsed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

bool processGone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

class TestUiSvgKit : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

    // An executable script standing in for the program in its render mode.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_home->file(name);
        if (!testsupport::writeRaw(path, "#!/bin/sh\n" + body + "\n") ||
            ::chmod(plat::pathToBytes(path).constData(), 0700) != 0)
            return QString();
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        SvgRenderProcess::setProgramForTesting(QStringLiteral(PELLIDOR_EXECUTABLE));
    }
    void cleanup()
    {
        SvgRenderProcess::setProgramForTesting(QStringLiteral(PELLIDOR_EXECUTABLE));
        SvgRenderProcess::setTimesForTesting(0, 0);
    }
    void cleanupTestCase() { m_home.reset(); }

    void onlySelfContainedDocumentsAreDrawn_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("drawn");

        const QString png = m_home->file(QStringLiteral("red.png"));
        QVERIFY(testsupport::writeRaw(png, pngBytes(16, 16)));
        const QByteArray local = plat::pathToBytes(png);

        QTest::newRow("shapes") << svg("<circle cx=\"8\" cy=\"8\" r=\"6\" fill=\"#e03030\"/>") << true;
        QTest::newRow("references inside")
            << svg("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>"
                   "<rect id=\"r\" width=\"8\" height=\"8\"/></defs>"
                   "<use xlink:href=\"#r\" style=\"fill: url( '#g' )\"/><rect width=\"4\" height=\"4\" "
                   "fill=\"url(#g)\"/><style>rect { fill: url(#g) }</style>")
            << true;
        QTest::newRow("small data picture") << pictureAt(dataUri("image/png", pngBytes(8, 8))) << true;
        QTest::newRow("many plain elements")
            << svg(QByteArray("<rect width=\"1\" height=\"1\"/>").repeated(4000)) << true;
        QTest::newRow("a few uses") << useBomb(3) << true;

        QTest::newRow("local file by href") << pictureAt(local) << false;
        QTest::newRow("local file by xlink:href") << pictureAt(local, "xlink:href") << false;
        QTest::newRow("file address") << pictureAt("file://" + local) << false;
        QTest::newRow("relative name") << pictureAt("red.png") << false;
        QTest::newRow("web address") << pictureAt("http://127.0.0.1:9/x.png") << false;
        QTest::newRow("device") << pictureAt("/dev/ptmx") << false;
        QTest::newRow("data that is no picture") << pictureAt("data:image/png;base64,aGVsbG8=") << false;
        QTest::newRow("data picture too large") << pictureAt(dataUri("image/png", pngBytes(2000, 1))) << false;
        QTest::newRow("data svg") << pictureAt(dataUri("image/svg+xml", pictureAt(local))) << false;
        QTest::newRow("data text") << pictureAt("data:text/plain;base64,aGVsbG8=") << false;
        QTest::newRow("use of another file") << svg("<use href=\"other.svg#a\"/>") << false;
        QTest::newRow("link out") << svg("<a href=\"http://example.invalid/\"><rect width=\"4\" height=\"4\"/></a>")
                                  << false;
        QTest::newRow("style sheet import")
            << svg("<style>@import url(http://127.0.0.1:9/a.css);</style><rect width=\"4\" height=\"4\"/>") << false;
        QTest::newRow("style sheet url") << svg("<style>rect { fill: url(http://127.0.0.1:9/p.svg#x) }</style>")
                                         << false;
        QTest::newRow("style attribute url")
            << svg("<rect width=\"4\" height=\"4\" style=\"fill:url(" + local + ")\"/>") << false;
        QTest::newRow("fill url") << svg("<rect width=\"4\" height=\"4\" fill=\"url(p.svg#x)\"/>") << false;
        QTest::newRow("style sheet instruction")
            << "<?xml-stylesheet href=\"http://127.0.0.1:9/a.css\"?>" + svg("<rect width=\"4\" height=\"4\"/>")
            << false;
        QTest::newRow("external entity") << "<!DOCTYPE svg [<!ENTITY e SYSTEM \"file://" + local + "\">]>" +
                                                svg("<text>&e;</text>")
                                         << false;
        QTest::newRow("expanding entities")
            << "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                   svg("<text>&b;&b;&b;</text>")
            << false;
        QTest::newRow("uses multiplying") << useBomb(7) << false;
        QTest::newRow("use of itself") << svg("<g id=\"a\"><use href=\"#a\"/></g>") << false;
        QTest::newRow("too many elements")
            << svg(QByteArray("<rect width=\"1\" height=\"1\"/>").repeated(6000)) << false;
        QTest::newRow("too deep") << nested(100) << false;
        QTest::newRow("too large") << svg("<!--" + QByteArray(kMaxSvgBytes, 'x') + "-->") << false;
        // An <image> reference the renderer does not take as data it opens as a file: "#name"
        // too, and "data:" in other letters or after a blank.
        const QByteArray small = pngBytes(8, 8).toBase64();
        QTest::newRow("picture by #name") << pictureAt("#pic") << false;
        QTest::newRow("picture by #name, xlink") << pictureAt("#pic", "xlink:href") << false;
        QTest::newRow("DATA: picture") << pictureAt("DATA:image/png;base64," + small) << false;
        QTest::newRow("Data: picture") << pictureAt("Data:image/png;base64," + small) << false;
        QTest::newRow("data: after a blank") << pictureAt(" data:image/png;base64," + small) << false;
        QTest::newRow("data: in capitals of the type")
            << pictureAt("data:IMAGE/PNG;BASE64," + small, "xlink:href") << true;
        // The renderer reads a style element's text after a nested element as style sheet too.
        QTest::newRow("import after a nested element")
            << svg("<style>rect {}<g/>@import url(http://127.0.0.1:9/a.css);</style>") << false;
        QTest::newRow("url after a nested element")
            << svg("<style><g/>rect { fill: url(http://127.0.0.1:9/p.svg#x) }</style>") << false;
        QTest::newRow("import split by a section")
            << svg("<style>@imp<![CDATA[ort url(http://127.0.0.1:9/a.css);]]></style>") << false;
        QTest::newRow("not well-formed") << QByteArray("<svg><rect></svg>") << false;
    }
    void onlySelfContainedDocumentsAreDrawn()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, drawn);
        QByteArray image;
        QVERIFY2(renderEndsInTime(source, image), "the render waited for a file it opened");
        QCOMPARE(!image.isEmpty(), drawn);
        QCOMPARE(isSelfContainedSvg(source), drawn);
    }

    // The check counts what the renderer draws: every <use> expanded as the renderer expands it,
    // path segments, and the dashes along a dashed outline. Checked without drawing: each refused
    // document here takes the renderer seconds to minutes and gigabytes.
    void drawingCostIsBounded_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("accepted");
        const QByteArray path = "<path d=\"" + zigzag(30000) + "\" fill=\"none\" stroke=\"red\" stroke-width=\"2\"";
        QTest::newRow("long path") << svg(path + "/>") << true;
        QTest::newRow("long path, dashed") << svg(path + " stroke-dasharray=\"0.01\"/>") << false;
        QTest::newRow("long path, dashed by its style")
            << svg(path + " style=\"stroke-dasharray: 0.01 0.01\"/>") << false;
        QTest::newRow("long path, dashed by a style sheet")
            << svg(path + "/><style>path { stroke-dasharray :/* */0.01 }</style>") << false;
        // The count reads path data as the renderer does: a number it reads as 0 ("16E"), a
        // character that is no command, and arc flags written together do not end it.
        const QByteArray dashed = "\" fill=\"none\" stroke=\"red\" stroke-width=\"2\" stroke-dasharray=\"1\"/>";
        QTest::newRow("dashed path, a number without exponent digits")
            << svg("<path d=\"M0 0 L16E 3" + zigzag(30000).mid(4) + dashed) << false;
        QTest::newRow("dashed path, a character that is no command")
            << svg("<path d=\"M0 0 ! " + zigzag(30000).mid(4) + dashed) << false;
        QTest::newRow("dashed path, arcs with flags written together")
            << svg("<path d=\"M0 0" + QByteArray(" a8 8 0 018 0 a8 8 0 01-8 0").repeated(4000) + dashed) << false;
        QTest::newRow("long path, dashed by a group")
            << svg("<g stroke-dasharray=\"0.01\">" + path + "/></g>") << false;
        QTest::newRow("circle, dashed") << svg("<circle cx=\"8\" cy=\"8\" r=\"6\" stroke=\"red\" "
                                               "stroke-dasharray=\"1 0.5\"/>")
                                        << true;
        QTest::newRow("dashes on a non-scaling stroke")
            << svg("<circle cx=\"8\" cy=\"8\" r=\"6\" stroke=\"red\" stroke-dasharray=\"1\" "
                   "vector-effect=\"non-scaling-stroke\"/>")
            << false;
        QTest::newRow("dashes of no length")
            << svg("<circle cx=\"8\" cy=\"8\" r=\"6\" stroke=\"red\" stroke-dasharray=\"0 0\"/>") << false;
        QTest::newRow("dashed arc of a flat ellipse")
            << svg("<path d=\"M8 0 A100000 0.001 0 0 1 8 16\" stroke=\"red\" stroke-dasharray=\"0.1\"/>") << false;
        QByteArray uses = "<defs><path id=\"p\" d=\"" + zigzag(4000) + "\" stroke=\"red\"/></defs>";
        for (int i = 0; i < 1000; ++i)
            uses += "<use xlink:href=\"#p\"/>";
        QTest::newRow("a long path drawn 1000 times") << svg(uses) << false;
        QTest::newRow("uses whose references disagree") << twoReferenceBomb(6) << false;
        QTest::newRow("a use with both references, drawing little") << twoReferenceBomb(2) << true;
        QTest::newRow("a reference after a blank")
            << svg("<defs><g id=\"#a\">" + QByteArray("<path d=\"" + zigzag(2000) + "\"/>").repeated(20) +
                   "</g><rect id=\"a\" width=\"1\" height=\"1\"/></defs>" +
                   QByteArray("<use xlink:href=\" #a\"/>").repeated(10))
            << false;
        QTest::newRow("much text") << svg("<text>" + QByteArray(20000, 'x') + "</text>") << false;
    }
    void drawingCostIsBounded()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, accepted);
        QVERIFY(source.size() <= kMaxSvgBytes);
        QCOMPARE(isSelfContainedSvg(source), accepted);
    }

    // A FIFO named by the document would block whoever opens it until a writer comes: the render
    // ends at once, so nothing opened it. "#name" is opened in the working folder.
    void aNamedFifoIsNeverOpened_data()
    {
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<bool>("byHash");
        QTest::newRow("href") << QByteArray("href") << false;
        QTest::newRow("xlink:href") << QByteArray("xlink:href") << false;
        QTest::newRow("#name by href") << QByteArray("href") << true;
        QTest::newRow("#name by xlink:href") << QByteArray("xlink:href") << true;
    }
    void aNamedFifoIsNeverOpened()
    {
        QFETCH(QByteArray, attribute);
        QFETCH(bool, byHash);
        const QString name =
            (byHash ? QStringLiteral("#pipe-") : QStringLiteral("pipe-")) + QString::fromLatin1(attribute);
        const QByteArray fifo = plat::pathToBytes(m_home->file(name));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_home->path()));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        QByteArray image = "stale";
        const bool ended = renderEndsInTime(pictureAt(byHash ? name.toUtf8() : fifo, attribute), image);
        if (!ended) {
            // Let the blocked open return so the process can end, then fail.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            QFAIL("the render opened the FIFO and waited for a writer");
        }
        QVERIFY(image.isEmpty());
    }

    // A document from elsewhere is drawn by the program in its render mode; the answer comes
    // later, through the event loop.
    void renderProcessDrawsADocument()
    {
        SvgRenderProcess render;
        const ProcessRender result = renderInProcess(render, circle(), 32);
        QVERIFY(!result.doneAtOnce);
        QCOMPARE(result.calls, 1);
        const QImage image = imageFromBytes(result.image);
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(image.pixelColor(16, 16), QColor(0xe0, 0x30, 0x30));
        QVERIFY(!render.running());
    }

    // A document the check accepts but that takes seconds to draw: the event loop keeps running,
    // the render ends after about a second with nothing, and the child drew under limits of CPU
    // time, address space and core files.
    void renderProcessDropsASlowDocument()
    {
        const QByteArray slow = testsupport::slowButAcceptedSvg();
        QVERIFY(isSelfContainedSvg(slow));
        SvgRenderProcess render;
        const ProcessRender result = renderInProcess(render, slow, 110);
        QCOMPARE(result.calls, 1);
        QVERIFY(result.image.isEmpty());
        QVERIFY2(result.elapsedMs < SvgRenderProcess::StartMs, qPrintable(QString::number(result.elapsedMs)));
        // Drawn here, it would hold the event loop for seconds (more on a loaded machine).
        QVERIFY2(result.longestGapMs < 3000, qPrintable(QString::number(result.longestGapMs)));
        QVERIFY2(!result.limits.isEmpty(), "the child was never seen with its limits");
        for (const char* limit : {"Max cpu time +\\d+ +\\d+ +seconds", "Max address space +\\d+ +\\d+ +bytes",
                                  "Max core file size +0 +0 +bytes"})
            QVERIFY2(result.limits.contains(QRegularExpression(QLatin1String(limit))), qPrintable(result.limits));
    }

    // Whatever goes wrong in the render process, the answer is an empty image, in time.
    void renderProcessFailuresGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("side");
        QTest::addColumn<QByteArray>("script");  // a stand-in for the program; empty: the program
        QTest::newRow("refused by the check") << pictureAt("red.png") << 16 << QByteArray();
        QTest::newRow("no size") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" "
                                               "height=\"0\"></svg>")
                                 << 16 << QByteArray();
        QTest::newRow("not SVG") << QByteArray("<html></html>") << 16 << QByteArray();
        // 11000 x 11000 pixels are 484 MB, beyond the child's address space.
        QTest::newRow("picture beyond the memory limit") << circle() << 11000 << QByteArray();
        QTest::newRow("program missing") << circle() << 16 << QByteArray("-");
        QTest::newRow("not ready, some other answer") << circle() << 16 << QByteArray("printf 'PNG'");
        QTest::newRow("ready, then nothing") << circle() << 16 << QByteArray("printf R");
        // The document fills the pipe; the child leaves without reading it.
        QTest::newRow("gone before reading a large document")
            << svg("<!--" + QByteArray(250 * 1024, 'x') + "-->") << 16 << QByteArray("printf R");
        QTest::newRow("ready, then a failure") << circle() << 16 << QByteArray("printf Rx; exit 3");
        QTest::newRow("ready, then killed") << circle() << 16 << QByteArray("printf Rx; kill -9 $$");
        QTest::newRow("ready, then never ending") << circle() << 16 << QByteArray("printf R; exec sleep 600");
        QTest::newRow("never ready") << circle() << 16 << QByteArray("exec sleep 600");
        QTest::newRow("ready, then too much") << circle() << 16 << QByteArray("printf R; exec cat /dev/zero");
    }
    void renderProcessFailuresGiveNothing()
    {
        QFETCH(QByteArray, source);
        QFETCH(int, side);
        QFETCH(QByteArray, script);
        if (script == "-")
            SvgRenderProcess::setProgramForTesting(m_home->file(QStringLiteral("no-such-program")));
        else if (!script.isEmpty())
            SvgRenderProcess::setProgramForTesting(this->script(QStringLiteral("render.sh"), script));
        // A child that never says it is ready is given up after its start time.
        SvgRenderProcess::setTimesForTesting(script.startsWith("exec sleep") ? 2000 : 0, 0);
        SvgRenderProcess render;
        const ProcessRender result = renderInProcess(render, source, side);
        QCOMPARE(result.calls, 1);
        QVERIFY(!result.doneAtOnce);
        QVERIFY(result.image.isEmpty());
        QVERIFY2(result.elapsedMs < SvgRenderProcess::StartMs, qPrintable(QString::number(result.elapsedMs)));
        QVERIFY(!render.running());
    }

    // Stopped, or destroyed, while it draws: the child ends and done is never called.
    void renderProcessStopsItsChild_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop") << false;
        QTest::newRow("destroy") << true;
    }
    void renderProcessStopsItsChild()
    {
        QFETCH(bool, destroy);
        SvgRenderProcess::setTimesForTesting(0, 60000);
        auto render = std::make_unique<SvgRenderProcess>();
        int calls = 0;
        render->start(testsupport::slowButAcceptedSvg(), 110, 110, 0, SvgPng, [&calls](const QByteArray&) { ++calls; });
        QTRY_VERIFY(render->processId() > 0);
        const qint64 pid = render->processId();
        QTest::qWait(300);
        if (destroy)
            render.reset();
        else
            render->stop();
        QTRY_VERIFY(processGone(pid));
        QTest::qWait(100);
        QCOMPARE(calls, 0);
        if (render)
            QVERIFY(!render->running());
    }
};

QTEST_MAIN(TestUiSvgKit)
#include "tst_ui_svg_kit.moc"
