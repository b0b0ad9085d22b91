// The hyperlink and timer controls: what a click opens (http and https only, nothing for an
// empty address), the visited and hover looks, the events that fire before the link acts, and
// a timer's interval switching its ticks on and off.
#include "platform/shell_open.h"
#include "platform/ui/hyperlink.h"
#include "platform/ui/scale.h"
#include "platform/ui/timer.h"
#include "support/test_support.h"

#include <QEnterEvent>
#include <QTest>

using plat::ui::Hyperlink;
using plat::ui::Timer;

// Drives both controls without starting a browser: a launcher installed for the whole run records
// each URI in m_launched instead. init() empties that list before every test function and data
// row, so a case sees only its own launches. The hyperlink cases create the link in a parent
// widget, send it mouse or hover events, then compare its state, colours or painted image. The
// timer case fires one tick by hand before it lets the event loop deliver real ones.
class TestUiHyperlink : public QObject {
    Q_OBJECT

    QList<QByteArray> m_launched;
    // Holds the launcher that was in force before the run, so that cleanupTestCase() can give it
    // back.
    plat::UriLauncher m_previous;

private Q_SLOTS:
    void initTestCase()
    {
        // Pins the factor, so that sizes and click points do not depend on the screen.
        plat::ui::setScaleFactorForTesting(1.0);
        // The lambda captures this, so it must be uninstalled before the test object goes away.
        m_previous = plat::setUriLauncherForTesting([this](const QByteArray& uri, QString*) {
            m_launched.append(uri);
            // Reports success to the link without opening anything.
            return true;
        });
    }
    void cleanupTestCase() { plat::setUriLauncherForTesting(std::move(m_previous)); }
    void init() { m_launched.clear(); }

    void clickOpensWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("launched");  // empty: nothing
        // The blank reaches the launcher as %20, so the address is encoded on the way.
        QTest::newRow("https") << QStringLiteral("https://example.org/a b") << QByteArray("https://example.org/a%20b");
        QTest::newRow("http") << QStringLiteral("http://example.org/") << QByteArray("http://example.org/");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QByteArray();
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << QByteArray();
    }
    void clickOpensWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, launched);
        QWidget parent;
        Hyperlink link;
        link.setCaption(QStringLiteral("软件主页"));
        link.setAddress(address);
        link.setLinkColor(0x0000FF);
        link.setVisitedColor(0x00FF00);
        link.setBackColor(0xFFFFFF);
        QVERIFY(link.createWindow(&parent, 0, 0, 96, 22));
        QList<QString> order;
        // Records how many launches had happened when the handler ran: "down:0" means none yet,
        // while a launch made first would give "down:1".
        link.leftButtonDown.bind([&](Hyperlink*, qint64, qint32, qint32) {
            order.append(QStringLiteral("down:%1").arg(m_launched.size()));
        });
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 10));
        // The event comes first, then the link opens its address on the click.
        QCOMPARE(order, QList<QString>{QStringLiteral("down:0")});
        // Comparing the whole list also catches an address launched twice.
        QCOMPARE(m_launched, launched.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{launched});
        // A refused or empty address leaves the link unvisited and in its link colour.
        QCOMPARE(link.visited(), !launched.isEmpty());
        QCOMPARE(link.currentTextColor(), launched.isEmpty() ? 0x0000FF : 0x00FF00);
    }

    void pressOutsideReleaseOpensNothing()
    {
        QWidget parent;
        Hyperlink link;
        link.setAddress(QStringLiteral("https://example.org/"));
        link.createWindow(&parent, 0, 0, 96, 22);
        QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(10, 10));
        // x = 200 lies beyond the link's width of 96, so this release does not complete a click.
        QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(200, 10));
        QVERIFY(m_launched.isEmpty());
        int rights = 0;
        // A call with the right x adds 1 and any other adds 100, so a total of 1 proves one call
        // at x = 7.
        link.rightButtonDown.bind([&](Hyperlink*, qint64, qint32 x, qint32) { rights += x == 7 ? 1 : 100; });
        QTest::mousePress(&link, Qt::RightButton, {}, QPoint(7, 3));
        QCOMPARE(rights, 1);
        QVERIFY(m_launched.isEmpty());
    }

    void looksAndTooltip()
    {
        QWidget parent;
        parent.resize(200, 40);
        Hyperlink link;
        // The defaults are read before any setter runs.
        QCOMPARE(link.linkColor(), 0xFF0000);
        QCOMPARE(link.visitedColor(), 0x000080);
        QCOMPARE(link.hoverColor(), Hyperlink::HighlightColor);
        link.setCaption(QStringLiteral("客服"));
        link.setBackColor(0xFFFFFF);
        link.setHoverColor(0x8050FF);
        link.createWindow(&parent, 0, 0, 96, 22);
        parent.show();
        // A deep copy, so repainting the canvas cannot change the picture compared later.
        const QImage plain = link.canvas().image().copy();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&link, &enter);
        QVERIFY(link.hovered());
        QCOMPARE(link.currentTextColor(), 0x8050FF);
        QVERIFY(link.canvas().image() != plain);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&link, &leave);
        QVERIFY(!link.hovered());
        QCOMPARE(link.canvas().image(), plain);
        // Markup in a tooltip shows as written.
        link.setTipText(QStringLiteral("<b>x</b>"));
        QVERIFY(Hyperlink::tooltipHtml(link.tipText(), 0).contains(QStringLiteral("&lt;b&gt;")));
    }

    void timerInterval()
    {
        Timer timer;
        int ticks = 0;
        // The 7 given to bind() comes back as extra; a wrong sender or value adds 100 instead of
        // 1.
        timer.tick.bind([&](Timer* t, qint64 extra) { ticks += t == &timer && extra == 7 ? 1 : 100; }, 7);
        QVERIFY(!timer.isRunning());
        timer.setInterval(20);
        QCOMPARE(timer.interval(), 20);
        QVERIFY(timer.isRunning());
        timer.fireForTesting();
        // The event loop has not run since the timer started, so the only tick is the one fired by
        // hand.
        QCOMPARE(ticks, 1);
        timer.setInterval(0);
        QVERIFY(!timer.isRunning());
        timer.setInterval(-5);
        // A negative interval is stored as 0, which means stopped.
        QCOMPARE(timer.interval(), 0);
        // A running timer ticks from the event loop.
        timer.setInterval(1);
        // ticks is already 1 here, so only a further tick ends the wait.
        QTRY_VERIFY(ticks > 1);
        timer.setInterval(0);
    }
};

QTEST_MAIN(TestUiHyperlink)
#include "tst_ui_hyperlink.moc"
