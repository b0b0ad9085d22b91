// The brand banner: its children at their scaled places, the tool slots placed right to left,
// the links and pictures, the usage notes, the logo animation driven tick by tick, and grabs of
// the whole strip for a person to look at.
#include "config/config_store.h"
#include "config/product_texts.h"
#include "controls/button.h"
#include "controls/control_state_store.h"
#include "editor/ui/rich_edit_box.h"
#include "pickers/input_box.h"
#include "platform/shell_open.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/title_hint.h"
#include "web/brand_banner.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace rg_Velmora_GongNengChuangKou;
using rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei;

namespace {

// A host window with a banner set up the way the main window sets it up.
struct Host {
    // Declared before the banner, so it is destroyed after it. A banner parented to this window
    // has then already left it and is not deleted a second time as its child.
    QWidget window;
    rg_VelmoraPinPaiHengFuLei1 banner;
    // `shown` picks tool slots by index. The address "-1" is not a link target: it hides the home
    // link and button, as homePageUrl checks.
    explicit Host(const QList<int>& shown = {0, 1, 2}, const QString& home = QStringLiteral("https://home.example/"))
    {
        // The bracketed part is a placeholder that creating the banner replaces with the version.
        // creationFillsCaptionAndResizeKeepsSlots compares the finished title, so the two texts
        // belong together.
        window.setWindowTitle(QStringLiteral("Velmora·Pellidor v[版本名称]"));
        window.resize(1400, 200);
        banner.rg_SetHomePageUrl(home);
        if (shown.contains(0)) {
            banner.rg_ShowToolSlot1();
            banner.rg_SetToolSlot1Caption(QStringLiteral("文件统计"));
        }
        if (shown.contains(1)) {
            banner.rg_ShowToolSlot2();
            banner.rg_SetToolSlot2Caption(QStringLiteral("文件归类"));
        }
        // Called after slots 0 and 1 are shown but before slot 2, whose width is still expected to
        // be 120 in toolSlotsRightToLeft.
        banner.rg_SetToolSlotWidths();
        if (shown.contains(2)) {
            banner.rg_SetToolSlot3Caption(QStringLiteral("移到父目录"));
            banner.rg_ShowToolSlot3();
        }
    }
    // Sizes are design units, scaled on creation. The finished strip is taller than the 91 passed
    // here: at scale 1 a rule 2 pixels high follows at y 91, which makes 93.
    void create(int designWidth = 1278) { banner.createWindow(&window, 0, 0, designWidth, 91, 164); }
};

// Records what would have been launched instead of starting a browser.
struct LaunchRecorder {
    // Filled in launch order, so a test can compare the whole list and catch a missing, extra or
    // swapped launch at once.
    QList<QByteArray> uris;
    plat::UriLauncher previous;
    LaunchRecorder()
    {
        // The lambda holds `this`, so the recorder must stay where it is while installed. Tests
        // declare it ahead of their Host, and it therefore outlives the banner that launches.
        // Returning true reports a successful launch without starting anything.
        previous = plat::setUriLauncherForTesting([this](const QByteArray& uri, QString*) {
            uris.append(uri);
            return true;
        });
    }
    // Puts back the launcher that was active before, so recorders can be nested as long as they
    // end in reverse order.
    ~LaunchRecorder() { plat::setUriLauncherForTesting(std::move(previous)); }
};

// Takes the place of the presenter that shows the usage notes, so a click returns at once instead
// of waiting for a box to be closed.
struct NotesRecorder {
    struct Call {
        QString title, text, label;
    };
    QList<Call> calls;
    NotesRecorder()
    {
        // The presenter is static and serves every banner in the process, which is why the
        // destructor has to take it out again before another test runs.
        rg_VelmoraPinPaiHengFuLei1::setUsageNotesPresenter(
            [this](const QString& title, const QString& text, const QString& label) {
                calls.append({title, text, label});
            });
    }
    // An empty presenter brings the standard behaviour back. usageNotesOpenTheDisplayOnlyInputBox
    // relies on it, because it expects the real input box.
    ~NotesRecorder() { rg_VelmoraPinPaiHengFuLei1::setUsageNotesPresenter({}); }
};

}  // namespace

// Qt Test runs the slots in the order declared and calls init() before each data row. Scale,
// settings and animation direction live outside the banner, so a test that needs other values sets
// them before it builds its Host.
class TestBrandBanner : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    // A reference to the process-wide store, not a copy: what is written here is what a banner
    // finds.
    rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& m_store = rg_Velmora_MingLingJi::rg_SharedControlStateStore;

    // Call it before constructing the Host that should see the values. Switching off writes empty
    // texts under the same four keys, which overwrites what an earlier test left.
    void setAddresses(bool on)
    {
        // The keys below are written without naming a section, so the current section has to be
        // chosen first or they would land in another one.
        m_store.setCurrentSection(rg_VelmoraPinPaiHengFuLei1::SettingsSection);
        m_store.rg_SetText(QStringLiteral("官网地址"), on ? QStringLiteral("https://site.example/") : QString());
        m_store.rg_SetText(QStringLiteral("客服账号"), on ? QStringLiteral("800123456") : QString());
        m_store.rg_SetText(QStringLiteral("客服地址"), on ? QStringLiteral("https://support.example/") : QString());
        m_store.rg_SetText(QStringLiteral("最新推荐地址"), on ? QStringLiteral("https://news.example/") : QString());
    }

    // Ticks until the direction flips; the logo's right edge (or left edge) of the tick before the
    // turn and of the turning tick.
    static std::pair<int, int> ticksUntilTurn(rg_VelmoraPinPaiHengFuLei1& banner, bool edgeRight)
    {
        // The direction is static, shared by all banners, so a turn is recognised by comparing
        // with the value at entry, not by assuming a starting direction.
        const bool start = rg_VelmoraPinPaiHengFuLei1::animationMovingLeft();
        // Reads the live position on each call. The right edge is x plus width, one past the last
        // pixel, and not what QRect::right() would give.
        const auto edge = [&] {
            return edgeRight ? banner.rg_LogoButton.x() + banner.rg_LogoButton.width() : banner.rg_LogoButton.x();
        };
        // The limit keeps a logo that never turns from hanging the run; the result is then {-1,
        // -1}, which matches no expected bound. In the slots case the right edge goes from 467 +
        // 210 = 677 to 899, far less than 5000 ticks.
        for (int i = 0; i < 5000; ++i) {
            const int previous = edge();
            // Hands the timer to the handler directly, so the logo moves without waiting for real
            // time.
            banner.rg_HandleTimers(&banner.rg_AnimationTimer);
            if (rg_VelmoraPinPaiHengFuLei1::animationMovingLeft() != start)
                return {previous, edge()};
        }
        return {-1, -1};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The temporary home comes first, ahead of the work on the settings store, and is held as
        // a member so that it lasts for the whole run.
        m_home = std::make_unique<testsupport::TempHome>();
        m_store.rg_Clear();
        rg_Velmora_MingLingJi::fillProductTexts();
    }
    void init()
    {
        // These three values survive a banner's destruction. Without the reset, a row at scale 1.5
        // or a logo left moving left would change the numbers of the next test.
        plat::ui::setScaleFactorForTesting(1.0);
        setAddresses(false);
        rg_VelmoraPinPaiHengFuLei1::setAnimationMovingLeft(false);
    }
    void cleanupTestCase() { m_store.rg_Clear(); }

    void toolSlotsRightToLeft_data()
    {
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("expectedX");  // per slot 0..3, -1 not placed
        // Slots are laid from the right with a margin of 10: 1278 - 10 - 120 = 1148, then 120
        // further left each time, 1028 and 908. Slot 3 is never requested.
        QTest::newRow("three") << QList<int>{0, 1, 2} << QList<int>{1148, 1028, 908, -1};
        // A slot that is not shown leaves no hole: slot 2 takes x 1028, which slot 1 has in the
        // row above.
        QTest::newRow("no gap") << QList<int>{0, 2} << QList<int>{1148, -1, 1028, -1};
        QTest::newRow("none") << QList<int>{} << QList<int>{-1, -1, -1, -1};
    }
    void toolSlotsRightToLeft()
    {
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, expectedX);
        Host host(shown);
        host.create();
        QCOMPARE(host.banner.width(), 1278);
        const QStringList captions{QStringLiteral("文件统计"), QStringLiteral("文件归类"),
                                   QStringLiteral("移到父目录")};
        // Stays -1 when no slot is placed, which selects the empty branch after the loop.
        int leftmost = -1;
        for (int i = 0; i < 4; ++i) {
            const auto& button = host.banner.rg_ToolSlotButtons[size_t(i)];
            const auto& link = host.banner.rg_ToolSlotLinks[size_t(i)];
            QCOMPARE(button.hasWindow(), expectedX[i] >= 0);
            QCOMPARE(link.hasWindow(), expectedX[i] >= 0);
            // A slot that is not shown has no window at all, rather than a hidden one, so there is
            // no geometry to compare.
            if (expectedX[i] < 0)
                continue;
            QCOMPARE(button.geometry(), QRect(expectedX[i], 1, 120, 64));
            QCOMPARE(link.geometry(), QRect(expectedX[i], 66, 120, 22));
            QCOMPARE(link.caption(), captions[i]);
            QCOMPARE(link.linkColor(), 0xFF0090);
            QVERIFY(!button.rg_NormalBitmap.isNull());
            // Later slots lie further left, so the last one assigned in this loop is the leftmost.
            leftmost = expectedX[i];
        }
        // The slot lying leftmost is the last one placed, and the animation's right bound.
        if (leftmost < 0) {
            // With no slots both pointers are null and no width is reserved; code using them has
            // to test for that.
            QVERIFY(!host.banner.rg_FirstToolSlot);
            QVERIFY(!host.banner.rg_LastToolSlot);
            QCOMPARE(host.banner.rg_ToolSlotReserve, 0);
        } else {
            QCOMPARE(host.banner.rg_LastToolSlot->x(), leftmost);
            // Whatever the name suggests, this pointer also stands at the leftmost slot and not at
            // slot 0. With three slots it is expected at 908, not 1148.
            QCOMPARE(host.banner.rg_FirstToolSlot->x(), leftmost);
            // The reserve runs from the leftmost slot to the right edge, margin included: 1278 -
            // 908 = 370 for three slots, 1278 - 1028 = 250 for two.
            QCOMPARE(host.banner.rg_ToolSlotReserve, 1278 - leftmost);
        }
    }

    void childrenScaled_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("logo");
        QTest::addColumn<QRect>("homeLink");
        QTest::addColumn<int>("ruleTop");
        QTest::addColumn<int>("height");
        QTest::newRow("1") << 1.0 << QRect(467, 8, 210, 70) << QRect(212, 66, 96, 22) << 91 << 93;
        QTest::newRow("1.5") << 1.5 << QRect(701, 12, 315, 105) << QRect(318, 99, 144, 33) << 136 << 138;
        // Children are rounded and the strip's height is truncated. At 1.25 the logo's x is 583.75
        // and becomes 584, its width 262.5 becomes 263, but 91 * 1.25 = 113.75 gives a rule top of
        // 113. The rule's 2 pixels are not scaled, hence 115.
        QTest::newRow("1.25") << 1.25 << QRect(584, 10, 263, 88) << QRect(265, 83, 120, 28) << 113 << 115;
    }
    void childrenScaled()
    {
        QFETCH(double, scale);
        QFETCH(QRect, logo);
        QFETCH(QRect, homeLink);
        QFETCH(int, ruleTop);
        QFETCH(int, height);
        // Has to precede the Host, since the banner already picks its pictures for the current
        // scale in its constructor.
        plat::ui::setScaleFactorForTesting(scale);
        Host host;
        host.create();
        QCOMPARE(host.banner.rg_LogoButton.geometry(), logo);
        QCOMPARE(host.banner.rg_HomeLink.geometry(), homeLink);
        QCOMPARE(host.banner.rg_BottomRule.y(), ruleTop);
        QCOMPARE(host.banner.height(), height);
        // The rule spans the scaled strip, whatever the rounding of the width gives.
        QCOMPARE(host.banner.rg_BottomRule.width(), host.banner.width());
    }

    void bitmapsByScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<int>>("ids");  // logo, usage notes, home, support
        QTest::addColumn<QSize>("logoSize");
        // Each picture has five consecutive ids, one per scale step, and the four pictures follow
        // one another. Picture 2 at scale 1.5 is therefore 548 + 2 * 5 + 2 = 560.
        QTest::newRow("1") << 1.0 << QList<int>{548, 553, 558, 563} << QSize(209, 70);
        QTest::newRow("1.25") << 1.25 << QList<int>{549, 554, 559, 564} << QSize(262, 87);
        // The picture's own size is not the scaled button size: here it is 318 wide, while
        // childrenScaled expects a button of 315 at the same scale.
        QTest::newRow("1.5") << 1.5 << QList<int>{550, 555, 560, 565} << QSize(318, 105);
        QTest::newRow("1.75") << 1.75 << QList<int>{551, 556, 561, 566} << QSize(368, 122);
        QTest::newRow("2") << 2.0 << QList<int>{552, 557, 562, 567} << QSize(422, 140);
    }
    void bitmapsByScale()
    {
        QFETCH(double, scale);
        QFETCH(QList<int>, ids);
        QFETCH(QSize, logoSize);
        for (int b = 0; b < 4; ++b)
            QCOMPARE(bannerBitmapId(b, scale), ids[b]);
        plat::ui::setScaleFactorForTesting(scale);
        // Constructed but never created as a window: the pictures are loaded by the constructor
        // alone.
        rg_VelmoraPinPaiHengFuLei1 banner;
        QCOMPARE(banner.rg_LogoButton.rg_NormalBitmap.size(), logoSize);
        // Each picture is the compiled-in drawing of its id.
        const QSize side = banner.rg_UsageNotesButton.rg_NormalBitmap.size();
        QVERIFY(!side.isEmpty());
        QCOMPARE(side.width(), side.height());
        QVERIFY(!banner.rg_HomeButton.rg_NormalBitmap.isNull());
        QVERIFY(!banner.rg_SupportButton.rg_NormalBitmap.isNull());
        // First and last id of the whole table, 4 pictures times 5 scales: 548 + 20 - 1 = 567.
        QCOMPARE(banner.rg_LogoBitmapIds.front(), 548);
        QCOMPARE(banner.rg_LogoBitmapIds.back(), 567);
    }

    void creationFillsCaptionAndResizeKeepsSlots()
    {
        Host host;
        host.create();
        QCOMPARE(host.window.windowTitle(), QStringLiteral("Velmora·Pellidor v2.6.0.0"));
        QCOMPARE(host.banner.height(), 93);
        QCOMPARE(host.banner.rg_BottomRule.geometry(), QRect(0, 91, 1278, 2));
        QCOMPARE(host.banner.rg_NewsTimer.interval(), 2000);
        QCOMPARE(host.banner.rg_AnimationTimer.interval(), 20);

        host.window.resize(1700, 200);
        // Qt delivers a resize to a visible widget at once but holds it back for a hidden one, so
        // the window is shown before the banner is resized.
        host.window.show();
        // The height passed is again the one without the rule, so asking for 91 leaves the strip
        // at 93.
        host.banner.resize(1600, 91);
        QCOMPARE(host.banner.height(), 93);
        QCOMPARE(host.banner.rg_BottomRule.width(), 1600);
        // Slots keep the places computed at creation from a width of 1278; in the wider strip they
        // do not move along with the right edge.
        QCOMPARE(host.banner.rg_ToolSlotButtons[0].x(), 1148);
        QCOMPARE(host.banner.rg_ToolSlotButtons[2].x(), 908);

        // The news tick only ends its timer for now: one download attempt per banner.
        host.banner.rg_NewsTimer.fireForTesting();
        // Interval 0 is the stopped state of these timers, the same value the logo's right click
        // sets.
        QCOMPARE(host.banner.rg_NewsTimer.interval(), 0);
    }

    void homePageUrl()
    {
        // Before creation: the shown state and the address; the bound stays where it is made.
        {
            Host host({0, 1, 2}, QStringLiteral("-1"));
            host.create();
            QVERIFY(host.banner.rg_HomeLink.isHidden());
            QVERIFY(host.banner.rg_HomeButton.isHidden());
            // With "-1" given before creation the bound keeps its creation value of 413, although
            // the home group is hidden.
            QCOMPARE(host.banner.rg_AnimationBound.x(), 413);
            QCOMPARE(host.banner.rg_HomeAddress, QStringLiteral("-1"));
        }
        Host host;
        host.create();
        QVERIFY(!host.banner.rg_HomeLink.isHidden());
        QCOMPARE(host.banner.rg_HomeLink.address(), QStringLiteral("https://home.example/"));
        host.banner.rg_SetHomePageUrl(QStringLiteral("-1"));
        QVERIFY(host.banner.rg_HomeLink.isHidden());
        QVERIFY(host.banner.rg_HomeButton.isHidden());
        // After creation the setter moves the bound itself: 228 without the home group, 328 with
        // it. Showing the group again does not bring back 413.
        QCOMPARE(host.banner.rg_AnimationBound.x(), 228);
        host.banner.rg_SetHomePageUrl(QStringLiteral("https://other.example/"));
        QVERIFY(!host.banner.rg_HomeButton.isHidden());
        QCOMPARE(host.banner.rg_AnimationBound.x(), 328);
        QCOMPARE(host.banner.rg_HomeAddress, QStringLiteral("https://other.example/"));
    }

    void animationTurnsAtTheBounds_data()
    {
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<int>("rightBound");
        // The bound lies 10 to the left of the reserved area: 1278 - 370 - 10 = 898. Without slots
        // nothing is reserved and it is 1278 - 10 = 1268.
        QTest::newRow("slots") << QList<int>{0, 1, 2} << 898;
        QTest::newRow("no slots") << QList<int>{} << 1268;
    }
    void animationTurnsAtTheBounds()
    {
        QFETCH(QList<int>, shown);
        QFETCH(int, rightBound);
        Host host(shown);
        host.create();
        auto& banner = host.banner;
        // Stopping the timer also keeps real ticks from slipping in between two measured
        // positions.
        banner.rg_AnimationTimer.setInterval(0);  // the ticks below are the only ones
        const auto [beforeRight, atRight] = ticksUntilTurn(banner, true);
        QCOMPARE(beforeRight, rightBound);
        // The bound itself is still allowed; the logo turns on the tick that takes it one pixel
        // past, 899 in the slots row.
        QCOMPARE(atRight, rightBound + 1);
        QVERIFY(rg_VelmoraPinPaiHengFuLei1::animationMovingLeft());

        // Moving left it turns once its left edge falls below the bound's left edge.
        const auto [beforeLeft, atLeft] = ticksUntilTurn(banner, false);
        QCOMPARE(beforeLeft, 413);
        QCOMPARE(atLeft, 412);
        QVERIFY(!rg_VelmoraPinPaiHengFuLei1::animationMovingLeft());

        // A moved bound is where it turns next time.
        banner.rg_SetHomePageUrl(QStringLiteral("-1"));
        // The bound is now 228. Starting at 230, just right of it, the logo turns at 227 after a
        // few ticks.
        banner.rg_LogoButton.move(230, banner.rg_LogoButton.y());
        // The turn before left the direction at right, so it has to be set back for another run to
        // the left.
        rg_VelmoraPinPaiHengFuLei1::setAnimationMovingLeft(true);
        QCOMPARE(ticksUntilTurn(banner, false).second, 227);

        // The news timer's tick never moves the logo.
        const int x = banner.rg_LogoButton.x();
        // Both timers share one handler, which tells them apart by address.
        banner.rg_HandleTimers(&banner.rg_NewsTimer);
        QCOMPARE(banner.rg_LogoButton.x(), x);
    }

    void rightClickOnLogoSwitchesAnimation()
    {
        Host host;
        host.create();
        auto& logo = host.banner.rg_LogoButton;
        QTest::mouseClick(&logo, Qt::RightButton, {}, QPoint(20, 20));
        // The right click stops the animation by setting the interval to 0, and the next one
        // restores 20, so the interval doubles as the on/off state.
        QCOMPARE(host.banner.rg_AnimationTimer.interval(), 0);
        QTest::mouseClick(&logo, Qt::RightButton, {}, QPoint(20, 20));
        QCOMPARE(host.banner.rg_AnimationTimer.interval(), 20);
    }

    // The animation rests while its window is minimized or hidden and goes on as it was when the
    // window is seen again: running again, or still stopped when the user had stopped it.
    void animationRestsWhileUnseen()
    {
        Host host;
        host.create();
        auto& timer = host.banner.rg_AnimationTimer;
        auto& logo = host.banner.rg_LogoButton;
        // The interval is already 20 at this point: being switched on and actually ticking are
        // separate states, and ticking also needs a visible window.
        QVERIFY(!timer.isTicking());  // not shown yet
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QVERIFY(timer.isTicking());
        // 100 ms is five intervals of 20 ms, enough for a running animation to have moved the
        // logo.
        const auto restsFor100ms = [&] {
            const int x = logo.x();
            QTest::qWait(100);
            return logo.x() == x;
        };
        for (const bool minimize : {true, false}) {
            // Read anew on each pass, so the second pass proves that the logo moved again after
            // the restore.
            const int x = logo.x();
            QTRY_VERIFY(logo.x() != x);  // it moves while seen
            if (minimize)
                host.window.showMinimized();
            else
                host.window.hide();
            QVERIFY(!timer.isTicking());
            // The interval is kept while resting. That is how a restore can tell a resting
            // animation, 20, from one the user stopped, 0.
            QCOMPARE(timer.interval(), 20);
            QVERIFY(restsFor100ms());
            if (minimize)
                host.window.showNormal();
            else
                host.window.show();
            QVERIFY(timer.isTicking());
        }
        // Stopped by a right click, it stays stopped through a minimize and a restore.
        QTest::mouseClick(&logo, Qt::RightButton, {}, QPoint(20, 20));
        host.window.showMinimized();
        host.window.showNormal();
        QCOMPARE(timer.interval(), 0);
        QVERIFY(!timer.isTicking());
        QVERIFY(restsFor100ms());
        QTest::mouseClick(&logo, Qt::RightButton, {}, QPoint(20, 20));
        // The window is visible again here, so switching on starts the ticking at once.
        QVERIFY(timer.isTicking());
    }

    void usageNotes()
    {
        NotesRecorder notes;
        Host host;
        host.create();
        QTest::mouseClick(&host.banner.rg_UsageNotesButton, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(notes.calls.size(), 1);
        QCOMPARE(notes.calls[0].title, QString());
        QCOMPARE(notes.calls[0].label, QStringLiteral("疑点说明"));
        QCOMPARE(notes.calls[0].text, rg_Velmora_MingLingJi::rg_ProductDescription);
        // Without this the comparison above would also hold for two empty texts, for instance if
        // initTestCase had not filled the product texts.
        QVERIFY(!notes.calls[0].text.isEmpty());

        // The link under the button leads to the same notes as the button.
        QTest::mousePress(&host.banner.rg_UsageNotesLink, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(&host.banner.rg_UsageNotesLink, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(notes.calls.size(), 2);

        int asked = 0;
        // A bound handler that returns 1 takes the request over: the count of presented notes
        // stays at 2 while the handler is called once.
        host.banner.rg_UsageNotesRequested.bind([&](rg_VelmoraPinPaiHengFuLei1*, qint64) {
            ++asked;
            return 1;
        });
        QTest::mouseClick(&host.banner.rg_UsageNotesButton, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(asked, 1);
        QCOMPARE(notes.calls.size(), 2);
    }

    void usageNotesOpenTheDisplayOnlyInputBox()
    {
        Host host;
        host.create();
        auto& box = rg_Velmora_MingLingJi::rg_SharedInputBox();
        QString label, text, closeCaption;
        bool readOnly = false;
        // The click below does not return until the box is closed, so the inspection is queued
        // beforehand and runs inside the box's own event loop. It must close the box, or the test
        // would never continue.
        QTimer::singleShot(0, [&] {
            // If the box never opened, the captured texts stay empty and the comparisons after the
            // click fail.
            if (!box.isOpen())
                return;
            // Values are copied out while the box is open, because its window is gone once the
            // click returns.
            label = box.informationBox()->toPlainText();
            text = box.input()->rg_GetText();
            readOnly = box.input()->isReadOnly() && box.button(box.ConfirmId)->isHidden();
            closeCaption = box.button(box.CloseId)->rg_GetCaption();
            box.closeWindow();
        });
        QTest::mouseClick(&host.banner.rg_UsageNotesButton, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(label, QStringLiteral("疑点说明"));
        QCOMPARE(text, rg_Velmora_MingLingJi::rg_ProductDescription);
        QVERIFY(readOnly);
        QCOMPARE(closeCaption, QStringLiteral("关闭"));
        QVERIFY(!box.hasWindow());
    }

    void toolSlotClicksReachTheHost()
    {
        LaunchRecorder launches;
        Host host;
        host.create();
        QList<int> clicked;
        // One event serves buttons and links alike, and the slot index tells which was hit. The
        // clicks on button 1, link 2 and button 0 must arrive as 1, 2, 0.
        host.banner.rg_ToolSlotClicked.bind([&](rg_VelmoraPinPaiHengFuLei1* b, qint64, qint32 slot) {
            Q_ASSERT(b == &host.banner);
            clicked.append(slot);
            return 0;
        });
        QTest::mouseClick(&host.banner.rg_ToolSlotButtons[1], Qt::LeftButton, {}, QPoint(40, 30));
        QTest::mouseClick(&host.banner.rg_ToolSlotLinks[2], Qt::LeftButton, {}, QPoint(40, 10));
        QTest::mouseClick(&host.banner.rg_ToolSlotButtons[0], Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(clicked, (QList<int>{1, 2, 0}));
        // A slot link has no address: nothing is launched and it stays unvisited.
        QVERIFY(launches.uris.isEmpty());
        QVERIFY(!host.banner.rg_ToolSlotLinks[2].visited());

        // Right button down on a link reaches the host's right-click event.
        int rightClicks = 0;
        host.banner.rg_RightClicked.bind([&](rg_VelmoraPinPaiHengFuLei1*, qint64) { return ++rightClicks; });
        // Only a press is sent, so the event has to come on button down and not on release.
        QTest::mousePress(&host.banner.rg_ToolSlotLinks[0], Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(rightClicks, 1);
    }

    void addressesComeFromSettings()
    {
        LaunchRecorder launches;
        {
            // Without addresses the support and news groups are hidden and the logo opens nothing.
            Host host;
            host.create();
            QVERIFY(host.banner.rg_SupportLink.isHidden());
            QVERIFY(host.banner.rg_SupportButton.isHidden());
            QVERIFY(host.banner.rg_NewsButton.isHidden());
            QVERIFY(host.banner.rg_NewsLink.isHidden());
            QVERIFY(!host.banner.rg_LogoButton.isHidden());
            QTest::mouseClick(&host.banner.rg_LogoButton, Qt::LeftButton, {}, QPoint(30, 30));
            // The hidden support button cannot be clicked, so its handler is called directly to
            // show that an empty address launches nothing even then.
            host.banner.rg_OnButtonClicked(&host.banner.rg_SupportButton);
            QVERIFY(launches.uris.isEmpty());
        }
        setAddresses(true);
        // Built after the settings changed, so the test makes no claim that an existing banner
        // would follow them.
        Host host;
        host.create();
        QVERIFY(!host.banner.rg_SupportButton.isHidden());
        QVERIFY(!host.banner.rg_NewsLink.isHidden());
        // The link shows the account number, while a click opens the separate support address.
        QCOMPARE(host.banner.rg_SupportLink.caption(), QStringLiteral("800123456"));
        QTest::mouseClick(&host.banner.rg_LogoButton, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseClick(&host.banner.rg_NewsButton, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseClick(&host.banner.rg_SupportLink, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(launches.uris,
                 (QList<QByteArray>{"https://site.example/", "https://news.example/", "https://support.example/"}));
        QVERIFY(host.banner.rg_SupportLink.visited());
        // Opening the news through its button does not mark the link below it as visited; only a
        // click on the link itself does.
        QVERIFY(!host.banner.rg_NewsLink.visited());
    }

    void screenshots_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
    }
    void screenshots()
    {
        QFETCH(double, scale);
        plat::ui::setScaleFactorForTesting(scale);
        setAddresses(true);
        Host host;
        host.create();
        // Fitted to the scaled strip, so the whole banner lies inside the window.
        host.window.resize(host.banner.width(), host.banner.height());
        host.window.show();
        host.banner.rg_SetToolSlot1Tip(QStringLiteral("统计指定文件夹下的文件和子文件夹的数量"));
        QCOMPARE(host.banner.rg_ToolSlotButtons[0].tipText(), QStringLiteral("统计指定文件夹下的文件和子文件夹的数量"));
        const QImage shot = host.banner.grab().toImage();
        // The same truncation as in childrenScaled: int(91 * 1.5) + 2 = 138.
        QCOMPARE(shot.height(), int(91 * scale) + 2);
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        // The row's tag goes into the name, so the two scales do not overwrite each other's
        // picture.
        const QString path = folder + QStringLiteral("/brand_banner_%1.png").arg(QTest::currentDataTag());
        QVERIFY2(shot.save(path), qPrintable(path));
        // The logo's picture is drawn: its area is not plain white.
        const QRect logo = host.banner.rg_LogoButton.geometry();
        bool coloured = false;
        // Every third pixel in both directions is enough to find a drawn picture, and the search
        // ends at the first one that is not white.
        for (int y = logo.top(); y <= logo.bottom() && !coloured; y += 3)
            for (int x = logo.left(); x <= logo.right() && !coloured; x += 3)
                coloured = shot.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(coloured);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// Q_OBJECT code to be built.
QTEST_MAIN(TestBrandBanner)
#include "tst_brand_banner.moc"
