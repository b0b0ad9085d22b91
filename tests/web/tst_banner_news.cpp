// The banner's news tick against a local server: which addresses it asks for, when a downloaded
// icon replaces the built-in one, how the news text changes the tooltips, and a banner that is
// stopped or taken away while a request waits.
#include "app/startup.h"
#include "config/config_store.h"
#include "config/product_texts.h"
#include "controls/control_state_store.h"
#include "platform/active_runs.h"
#include "platform/ui/scale.h"
#include "platform/ui/svg_render_process.h"
#include "support/local_http_server.h"
#include "support/svg_samples.h"
#include "support/test_support.h"
#include "web/brand_banner.h"
#include "web/web_access.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

using namespace rg_Velmora_GongNengChuangKou;
using testsupport::LocalHttpServer;

namespace {

const QString CreationTip = QStringLiteral("最新推荐包括官方新出软件、升级记录等信息。");

QByteArray svgIcon(const QByteArray& closing = "</svg>", const QByteArray& padding = QByteArray())
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
           "height=\"64\" viewBox=\"0 0 64 64\">"
           "<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"#e03030\"/>" +
           padding + closing;
}

struct Host {
    QWidget window;
    std::unique_ptr<rg_VelmoraPinPaiHengFuLei1> banner = std::make_unique<rg_VelmoraPinPaiHengFuLei1>();
    Host()
    {
        window.resize(1400, 200);
        banner->createWindow(&window, 0, 0, 1278, 91, 164);
    }
    void tick() { banner->rg_NewsTimer.fireForTesting(); }
};

// A downloaded icon is drawn in the render process and arrives later.
bool iconRenderEnded(const rg_VelmoraPinPaiHengFuLei1& banner)
{
    return QTest::qWaitFor([&banner] { return !banner.newsIconRender().running(); }, 60000);
}

}  // namespace

Q_DECLARE_METATYPE(LocalHttpServer::Reply)

class TestBannerNews : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& m_store = rg_Velmora_MingLingJi::rg_SharedControlStateStore;
    std::unique_ptr<LocalHttpServer> m_server;

    void setNewsFolder(const QString& address)
    {
        m_store.setCurrentSection(rg_VelmoraPinPaiHengFuLei1::SettingsSection);
        m_store.rg_SetText(QStringLiteral("最新推荐地址"), QStringLiteral("https://news.example/"));
        m_store.rg_SetText(QStringLiteral("最新推荐文件夹地址"), address);
    }
    QList<QByteArray> targets() const
    {
        QList<QByteArray> list;
        for (const LocalHttpServer::Request& request : m_server->requests())
            list.append(request.target);
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        m_store.rg_Clear();
        rg_Velmora_MingLingJi::fillProductTexts();
        // No set-up of libcurl here: as in the program, the first transfer opens and sets it up.
        // The news request asks for a direct connection; the environment must not matter either.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        plat::ui::setScaleFactorForTesting(1.0);
        plat::ui::SvgRenderProcess::setProgramForTesting(QStringLiteral(PELLIDOR_EXECUTABLE));
    }
    void init()
    {
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
        setNewsFolder(m_server->url());
    }
    void cleanup() { m_server.reset(); }

    void addresses_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QList<QByteArray>>("expected");
        const QList<QByteArray> both{"/NewsInfo/icon.svg", "/NewsInfo/icon.txt"};
        QTest::newRow("empty") << QString() << QList<QByteArray>();
        QTest::newRow("host") << QStringLiteral("URL") << both;
        QTest::newRow("host/") << QStringLiteral("URL/") << both;
        QTest::newRow("folder") << QStringLiteral("URL/a/b")
                                << QList<QByteArray>{"/a/b/NewsInfo/icon.svg", "/a/b/NewsInfo/icon.txt"};
    }
    void addresses()
    {
        QFETCH(QString, setting);
        QFETCH(QList<QByteArray>, expected);
        setting.replace(QLatin1String("URL"), m_server->url());
        setNewsFolder(setting);
        m_server->setReply("/NewsInfo/icon.svg", {200, {}, svgIcon(), 0});
        m_server->setReply("/a/b/NewsInfo/icon.svg", {200, {}, svgIcon(), 0});
        m_server->setReply("/NewsInfo/icon.txt", {200, {}, "*x", 0});
        m_server->setReply("/a/b/NewsInfo/icon.txt", {200, {}, "*x", 0});
        Host host;
        const QByteArray builtIn = host.banner->rg_NewsButton.rg_ImageData[0];
        const QImage builtInImage = host.banner->rg_NewsButton.rg_NormalBitmap;
        host.banner->rg_NewsTimer.setInterval(2000);
        host.tick();
        QVERIFY(iconRenderEnded(*host.banner));
        QVERIFY(!host.banner->rg_NewsTimer.isRunning());
        QCOMPARE(targets(), expected);
        for (const LocalHttpServer::Request& request : m_server->requests()) {
            QCOMPARE(request.method, QByteArray("GET"));
            QVERIFY(!request.has("Referer"));
            QCOMPARE(request.value("User-Agent"),
                     rg_Velmora_MingLingJi::rg_VelmoraWangYeFangWenLei::defaultUserAgent().toUtf8());
        }
        const bool fetched = !expected.isEmpty();
        QCOMPARE(host.banner->rg_NewsButton.rg_ImageData[0], builtIn);
        QCOMPARE(host.banner->rg_NewsButton.rg_NormalBitmap != builtInImage, fetched);
        QCOMPARE(host.banner->rg_NewsButton.tipText(), fetched ? CreationTip + "x" : CreationTip);
        QCOMPARE(host.banner->rg_NewsLink.tipText(), fetched ? CreationTip + "x" : CreationTip);
    }

    void icon_data()
    {
        QTest::addColumn<LocalHttpServer::Reply>("reply");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("iconRequests");
        QTest::newRow("svg") << LocalHttpServer::Reply{200, {}, svgIcon(), 0} << true << 1;
        // Case of the closing tag does not matter to the check, but a root opened as "svg" and
        // closed as "SVG" is not XML the SVG kit draws.
        QTest::newRow("upper-case close") << LocalHttpServer::Reply{200, {}, svgIcon("</SVG>"), 0} << false << 1;
        QTest::newRow("upper-case root")
            << LocalHttpServer::Reply{200,
                                      {},
                                      "<SVG xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" "
                                      "height=\"9\"><rect width=\"9\" height=\"9\"/></SVG>",
                                      0}
            << false << 1;
        QTest::newRow("html page") << LocalHttpServer::Reply{200, {}, "<html><body>Not here</body></html>", 0} << false
                                   << 1;
        QTest::newRow("text naming the tag") << LocalHttpServer::Reply{200, {}, "see </svg> here", 0} << false << 1;
        QTest::newRow("no size") << LocalHttpServer::Reply{200,
                                                           {},
                                                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" "
                                                           "height=\"0\"></svg>",
                                                           0}
                                 << false << 1;
        QTest::newRow("error status") << LocalHttpServer::Reply{500, {}, svgIcon(), 0} << false << 2;
        QTest::newRow("300 KiB")
            << LocalHttpServer::Reply{200, {}, svgIcon("</svg>", "<!--" + QByteArray(300 * 1024, 'x') + "-->"), 0}
            << false << 2;
        // The news folder is on the network: a picture it names on this machine is never drawn (the
        // renderer would open it), nor a style sheet from elsewhere.
        const QString local = m_home->file(QStringLiteral("secret.png"));
        QImage secret(8, 8, QImage::Format_RGB32);
        secret.fill(Qt::green);
        QVERIFY(secret.save(local, "PNG"));
        const auto picture = [](const QByteArray& href) {
            return svgIcon("<image width=\"64\" height=\"64\" xlink:href=\"" + href + "\"/></svg>");
        };
        QTest::newRow("local picture") << LocalHttpServer::Reply{200, {}, picture(local.toUtf8()), 0} << false << 1;
        QTest::newRow("style sheet from elsewhere")
            << LocalHttpServer::Reply{200, {}, svgIcon("<style>@import url(/etc/a.css);</style></svg>"), 0} << false
            << 1;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        secret.save(&buffer, "PNG");
        QTest::newRow("picture carried inside")
            << LocalHttpServer::Reply{200, {}, picture("data:image/png;base64," + png.toBase64()), 0} << true << 1;
        QTest::newRow("just under the cap")
            << LocalHttpServer::Reply{200, {}, svgIcon("</svg>", "<!--" + QByteArray(250 * 1024, 'x') + "-->"), 0}
            << true << 1;
    }
    void icon()
    {
        QFETCH(LocalHttpServer::Reply, reply);
        QFETCH(bool, taken);
        QFETCH(int, iconRequests);
        m_server->setReply("/NewsInfo/icon.svg", reply);
        Host host;
        rg_VelmoraAnNiu1& button = host.banner->rg_NewsButton;
        const QByteArray builtIn = button.rg_ImageData[0];
        const QImage builtInImage = button.rg_NormalBitmap;
        QVERIFY(!builtInImage.isNull());
        // A hover picture derived from the built-in one.
        button.rg_HoverBitmap = QImage(4, 4, QImage::Format_ARGB32);
        host.tick();
        QVERIFY(iconRenderEnded(*host.banner));
        QCOMPARE(targets().count("/NewsInfo/icon.svg"), iconRequests);
        // The image data keeps the built-in icon: a rebuild of the pictures never draws the
        // downloaded one in this process.
        QCOMPARE(button.rg_ImageData[0], builtIn);
        if (taken) {
            QVERIFY(!button.rg_NormalBitmap.isNull());
            QVERIFY(button.rg_NormalBitmap != builtInImage);
            QCOMPARE(button.rg_NormalBitmap.size(), QSize(55, 55));
            QVERIFY(button.rg_HoverBitmap.isNull());
        } else {
            QCOMPARE(button.rg_NormalBitmap, builtInImage);
            QCOMPARE(button.rg_HoverBitmap.size(), QSize(4, 4));
        }
    }

    void text_data()
    {
        QTest::addColumn<LocalHttpServer::Reply>("reply");
        QTest::addColumn<QString>("tip");
        const auto ok = [](const QByteArray& body) { return LocalHttpServer::Reply{200, {}, body, 0}; };
        QTest::newRow("replace") << ok("**hello") << QStringLiteral("hello");
        QTest::newRow("append") << ok("*x") << CreationTip + "x";
        QTest::newRow("markup stays text") << ok("**<b>hi</b>") << QStringLiteral("<b>hi</b>");
        QTest::newRow("replace with a star") << ok("***x") << QStringLiteral("*x");
        QTest::newRow("lone star") << ok("*") << CreationTip;
        QTest::newRow("two stars") << ok("**") << QString();
        QTest::newRow("no star") << ok("hello") << CreationTip;
        QTest::newRow("empty") << ok("") << CreationTip;
        QTest::newRow("broken UTF-8") << ok("*a\xff\xfe"
                                            "b")
                                      << CreationTip + QStringLiteral("a\uFFFD\uFFFDb");
        QTest::newRow("UTF-8") << ok("**新版本 2.7") << QStringLiteral("新版本 2.7");
        QTest::newRow("error page") << LocalHttpServer::Reply{404, {}, "**gone", 0} << CreationTip;
        QTest::newRow("over 16 KiB") << ok("**" + QByteArray(16 * 1024, 'y')) << CreationTip;
    }
    void text()
    {
        QFETCH(LocalHttpServer::Reply, reply);
        QFETCH(QString, tip);
        m_server->setReply("/NewsInfo/icon.txt", reply);
        Host host;
        host.tick();
        QVERIFY(targets().contains("/NewsInfo/icon.txt"));
        QCOMPARE(host.banner->rg_NewsButton.tipText(), tip);
        QCOMPARE(host.banner->rg_NewsButton.rg_TipText, tip);
        QCOMPARE(host.banner->rg_NewsLink.tipText(), tip);
        // Shown as the characters it holds, never as markup.
        if (!tip.isEmpty())
            QVERIFY(plat::ui::Control::tooltipHtml(tip, 0).contains(tip.toHtmlEscaped()));
    }

    // The window's close sets the stop hook while the icon request waits: the request ends
    // early, the text is never asked for, and nothing changes.
    void stopWhileWaiting()
    {
        m_server->setReply("/NewsInfo/icon.svg", {200, {}, svgIcon(), 120000});
        m_server->setReply("/NewsInfo/icon.txt", {200, {}, "**changed", 0});
        Host host;
        const QByteArray builtIn = host.banner->rg_NewsButton.rg_ImageData[0];
        bool inFlight = false;
        QTimer::singleShot(300, &host.window, [&] {
            inFlight = host.banner->newsDownloadInFlight();
            host.banner->stopNewsDownload();
        });
        QElapsedTimer clock;
        clock.start();
        host.tick();
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY(inFlight);
        QVERIFY(!host.banner->newsDownloadInFlight());
        QVERIFY(!targets().contains("/NewsInfo/icon.txt"));
        QCOMPARE(host.banner->rg_NewsButton.rg_ImageData[0], builtIn);
        QCOMPARE(host.banner->rg_NewsButton.tipText(), CreationTip);
        // Stopped before its tick, a banner fetches nothing.
        Host later;
        later.banner->stopNewsDownload();
        m_server->clearRequests();
        later.tick();
        QVERIFY(m_server->requests().isEmpty());
    }

    // A close request while the icon request waits: the download is a registered run, the close's
    // stopAll aborts it without a second attempt, and once it has returned no run is left.
    void closeRequestEndsTheDownload()
    {
        m_server->setReply("/NewsInfo/icon.svg", {200, {}, svgIcon(), 120000});
        m_server->setReply("/NewsInfo/icon.txt", {200, {}, "**changed", 0});
        Host host;
        bool registered = false;
        QTimer::singleShot(300, &host.window, [&] {
            registered = plat::ActiveRuns::anyActive();
            plat::ActiveRuns::stopAll();
        });
        host.tick();
        QVERIFY(registered);
        QVERIFY(!plat::ActiveRuns::anyActive());
        QCOMPARE(targets().count("/NewsInfo/icon.svg"), 1);
        QVERIFY(!targets().contains("/NewsInfo/icon.txt"));
        QCOMPARE(host.banner->rg_NewsButton.tipText(), CreationTip);
    }

    // An event run by the wait takes the banner away: the tick touches nothing of it afterwards
    // (the sanitizer build would see it) and asks for nothing more.
    void bannerGoneWhileWaiting_data()
    {
        QTest::addColumn<QByteArray>("slowPath");
        QTest::newRow("icon") << QByteArray("/NewsInfo/icon.svg");
        QTest::newRow("text") << QByteArray("/NewsInfo/icon.txt");
    }
    void bannerGoneWhileWaiting()
    {
        QFETCH(QByteArray, slowPath);
        m_server->setReply("/NewsInfo/icon.svg", {200, {}, svgIcon(), 0});
        m_server->setReply("/NewsInfo/icon.txt", {200, {}, "**changed", 0});
        m_server->setReply(slowPath, {200, {}, slowPath.endsWith(".svg") ? svgIcon() : "**x", 120000});
        Host host;
        QTimer::singleShot(300, &host.window, [&] { host.banner.reset(); });
        QElapsedTimer clock;
        clock.start();
        host.tick();
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY(!host.banner);
        QCOMPARE(targets().last(), slowPath);
        QCOMPARE(targets().count(slowPath), 1);
    }

    // Through the main window: a news icon that passes the SVG check but takes seconds to draw
    // neither holds the window (a timer keeps firing) nor is drawn; a good icon still shows. At
    // scale 3 the icon is 165 x 165 pixels, which the slow one would take this process well over
    // ten seconds to draw; the bound on the timer's gaps leaves room for a machine under load.
    void newsIconInTheMainWindow_data()
    {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("slow to draw") << testsupport::slowButAcceptedSvg() << false;
        QTest::newRow("good") << svgIcon() << true;
    }
    void newsIconInTheMainWindow()
    {
        QFETCH(QByteArray, icon);
        QFETCH(bool, drawn);
        plat::ui::setScaleFactorForTesting(3.0);
        const auto back = qScopeGuard([] { plat::ui::setScaleFactorForTesting(1.0); });
        m_server->setReply("/NewsInfo/icon.svg", {200, {}, icon, 0});
        m_server->setReply("/NewsInfo/icon.txt", {200, {}, "**news", 0});
        // The main window reads its settings file at start; the banner takes the addresses there.
        const QString settings =
            QStringLiteral("[品牌横幅]\r\n最新推荐地址=https://news.example/\r\n最新推荐文件夹地址=") +
            m_server->url() + QStringLiteral("\r\n");
        QVERIFY(testsupport::writeRaw(
            m_home->programFolder() + QStringLiteral("/软件配置.ini"),
            "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(settings.utf16()), settings.size() * 2)));
        rg_Quorin_app::rg_startup_class program;
        QCOMPARE(program.rg_RunStart(), 1);
        rg_VelmoraPinPaiHengFuLei1& banner = program.rg_MainWindow.rg_Banner;
        QCOMPARE(banner.newsFolderAddress(), m_server->url() + QStringLiteral("/NewsInfo/"));
        rg_VelmoraAnNiu1& button = banner.rg_NewsButton;
        const QImage builtIn = button.rg_NormalBitmap;
        QVERIFY(!builtIn.isNull());

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longestGap = 0;
        QTimer beat;
        beat.setInterval(10);
        connect(&beat, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        beat.start();
        banner.rg_NewsTimer.fireForTesting();
        QVERIFY(iconRenderEnded(banner));
        beat.stop();
        QVERIFY2(longestGap < 4000, qPrintable(QStringLiteral("the window stood still %1 ms").arg(longestGap)));
        QCOMPARE(button.tipText(), QStringLiteral("news"));
        if (drawn) {
            QCOMPARE(button.rg_NormalBitmap.size(), QSize(165, 165));
            QCOMPARE(button.rg_NormalBitmap.pixelColor(82, 82), QColor(0xe0, 0x30, 0x30));
        } else {
            QCOMPARE(button.rg_NormalBitmap, builtIn);
        }
    }

    void screenshot()
    {
        m_server->setReply("/NewsInfo/icon.svg", {200, {}, svgIcon(), 0});
        Host host;
        host.window.show();
        host.tick();
        QVERIFY(iconRenderEnded(*host.banner));
        const QImage shot = host.banner->grab().toImage();
        QVERIFY(!shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(shot.save(folder + QStringLiteral("/banner_news_icon.png")));
    }
};

QTEST_MAIN(TestBannerNews)
#include "tst_banner_news.moc"
