// The tab strip: tabs from text, the layout (height, rows, wrapping, the per-row limit, widths
// that hold the captions whole under every locale), tooltips, icons, presets, clicks and their vetoes, pages created
// while their tab shows "载入..", nested layouts, drawing once per layout, and pictures of the
// presets and of a wrapped strip with icons.
#include "control_probe.h"
#include "controls/tab_strip.h"
#include "platform/codepage.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/icon_cache.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;
using Units = plat::ui::Control::Units;

namespace {

// A window holding one strip, shown so the strip is ready.
struct Host {
    // The window is declared before the strip, so the strip is destroyed first and leaves its
    // parent's child list. In the opposite order the window would try to delete a member of this
    // struct.
    QWidget window;
    rg_VelmoraXuanZeGa6 strip;
    // The default strip of 600 x 420 leaves free space to its right and below in the 700 x 500
    // window; bottomLineReportsFocus puts a second widget there, at (650, 450).
    explicit Host(int w = 600, int h = 420, int windowWidth = 700, int windowHeight = 500)
    {
        window.resize(windowWidth, windowHeight);
        // A failing QVERIFY returns from the function it stands in, which here is the lambda. The
        // failure is recorded, and the constructor still runs to its end.
        [&] { QVERIFY(strip.createWindow(&window, 0, 0, w, h, 0, Units::Pixels)); }();
    }
    // Showing is what triggers the first layout, so a test sets up text, pages and options before
    // this call when it wants to count a single layout. A failed wait ends this function, not the
    // calling test.
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The pointer is dereferenced unchecked, so i must be from 0 to tabCount() - 1. The reference
    // belongs to the present set of buttons and must be fetched again after the tabs are rebuilt.
    rg_VelmoraAnNiu1& tab(int i) { return *strip.tabButton(i); }
    QRect tabRect(int i) { return tab(i).geometry(); }
    QStringList captions()
    {
        QStringList out;
        for (int i = 0; i < strip.tabCount(); ++i)
            out << tab(i).rg_GetCaption();
        return out;
    }
    // Gives a list instead of one index, so that a comparison also catches two tabs checked at
    // once or none at all.
    QList<int> checked()
    {
        QList<int> out;
        for (int i = 0; i < strip.tabCount(); ++i)
            if (tab(i).rg_Checked)
                out << i;
        return out;
    }
};

// Records the strip's events in the order they fire, and answers the two vetoable ones.
struct EventLog {
    // One entry for each event, as its name and the index it carried, such as "clicked 2"; the
    // area height event carries no index. Comparing the whole list checks order and number of
    // events together.
    QStringList fired;
    // The two answers are read when the event fires, not when bind() runs, so a test may set them
    // after binding. 0 lets the selection go on and 1 vetoes it, provided the strip asks before it
    // selects.
    qint32 clickAnswer = 0;
    qint32 rightAnswer = 0;
    // The handlers capture this object's address, so the log must not be copied or moved once
    // bound. Tests that look at clicks alone bind after show(), which keeps the events of the
    // first layout out of the list.
    void bind(rg_VelmoraXuanZeGa6& s)
    {
        // Builds a handler for events whose answer no test varies. It keeps the name as a bare
        // pointer, so the name has to be a string literal or something else that outlives the
        // binding.
        const auto record = [this](const char* name, qint32 result = 0) {
            return [this, name, result](rg_VelmoraXuanZeGa6*, qint64, qint32 i) {
                fired << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(i);
                return result;
            };
        };
        s.rg_TabClicked.bind([this](rg_VelmoraXuanZeGa6*, qint64, qint32 i) {
            fired << QStringLiteral("clicked %1").arg(i);
            return clickAnswer;
        });
        s.rg_TabRightClicked.bind([this](rg_VelmoraXuanZeGa6*, qint64, qint32 i) {
            fired << QStringLiteral("right %1").arg(i);
            return rightAnswer;
        });
        s.rg_TabSelected.bind(record("selected"));
        s.rg_TabSelectedByRightClick.bind(record("selectedByRight"));
        s.rg_TabDoubleClicked.bind(record("double"));
        s.rg_TabPageShown.bind(record("pageShown"));
        s.rg_TabAreaHeightChanged.bind([this](rg_VelmoraXuanZeGa6*, qint64) {
            fired << QStringLiteral("areaHeight");
            return 0;
        });
    }
};

// A page that is a control: created by the strip when its tab is laid out as the current one.
class Page : public plat::ui::Control {
public:
    // Runs inside onCreate(), that is, while the strip is in the middle of a layout. A test uses
    // it to look at the half-finished state or to call back into the strip.
    std::function<void()> whileCreating;
    // Counted so that tests can show that leaving a tab and laying out again do not create its
    // page a second time.
    int creations = 0;

protected:
    void onCreate() override
    {
        ++creations;
        if (whileCreating)
            whileCreating();
    }
};

// Sends both halves of a click to the same widget, so w has to survive the press. A handler that
// rebuilds the tabs is fine, as the old buttons stay until the event loop runs; one that destroys
// the strip needs a bare press().
void click(QWidget& w, Qt::MouseButton b = Qt::LeftButton)
{
    const QPoint p(w.width() / 2, 3);
    press(w, p, b);
    release(w, p, b);
}

// The four captions of the main window's panels, in the strip's own font.
const QStringList kPanelCaptions{"文字筛选", "长度筛选", "时间筛选", "重复筛选"};

// The child process of captionsWholeUnderEveryLocale: the code page of the locale it was started
// with, then for the panel captions at font size 13 each tab's width and its caption's drawn
// width ("94/68"), then the font size 11 and the first tab's width at it.
int widthProbe(int argc, char** argv)
{
    // The probe builds its own application object because main() branches here before making one,
    // and a process can have just one at a time.
    QApplication app(argc, argv);
    // At factor 1.0 the printed widths are plain design pixels, which the parent process compares
    // with fixed numbers.
    plat::ui::setScaleFactorForTesting(1.0);
    QWidget window;
    window.resize(700, 300);
    rg_VelmoraXuanZeGa6 strip;
    strip.createWindow(&window, 0, 0, 600, 200, 0, Units::Pixels);
    strip.rg_SetTabsText(kPanelCaptions.join(QLatin1Char('|')));
    window.show();
    // All output forms one line separated by blanks, which the parent splits: one code page, four
    // width pairs and two closing numbers, seven fields in all.
    std::printf("%d", plat::systemCodePage());
    for (int i = 0; i < kPanelCaptions.size(); ++i) {
        // A missing tab prints -1 instead of crashing the child, so the parent reports a wrong
        // width and not merely a bad exit code.
        rg_VelmoraAnNiu1* tab = strip.tabButton(i);
        std::printf(" %d/%d", tab ? tab->width() : -1,
                    tab ? QFontMetrics(tab->font()).horizontalAdvance(tab->rg_GetCaption()) : -1);
    }
    // The font changes on the strip that is already shown, so the last two fields also prove that
    // existing tabs are measured again for a new font.
    strip.rg_SetTabFontText(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"), 0, 0);
    std::printf(" %d %d\n", strip.fontSize(), strip.tabButton(0) ? strip.tabButton(0)->width() : -1);
    return 0;
}

}  // namespace

// Each slot builds its own Host, so no strip state passes from one test to the next. What they
// share is the process-wide scale factor, which the geometry checks expect to be 1.0.
class TestTabStrip : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    void initTestCase()
    {
        // Held in a member, so it lasts until the test object itself is destroyed, after the last
        // slot.
        m_home = std::make_unique<testsupport::TempHome>();
        // A test that changes this factor must put it back, since the later tests compute their
        // rectangles from unscaled lengths.
        plat::ui::setScaleFactorForTesting(1.0);
    }

    // --- tabs from text ---------------------------------------------------------------------

    void tabsFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("stored");
        // A line break separates tabs just as a bar does, but the stored text comes back with bars
        // alone.
        QTest::newRow("CR LF and bar") << "A\r\nB|C" << QStringList{"A", "B", "C"} << "A|B|C";
        QTest::newRow("empty middle") << "A||C" << QStringList{"A", "", "C"} << "A||C";
        // Empty parts count: n bars make n + 1 tabs, so one trailing bar gives a second tab with
        // an empty caption.
        QTest::newRow("trailing bar") << "A|" << QStringList{"A", ""} << "A|";
        QTest::newRow("blanks kept") << " A | B" << QStringList{" A ", " B"} << " A | B";
        // The exception to that count: an empty text means no tabs at all, not one tab without a
        // caption.
        QTest::newRow("empty removes all") << "" << QStringList{} << "";
    }
    void tabsFromText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, captions);
        QFETCH(QString, stored);
        Host host;
        // Makes the width of an empty tab predictable: a fixed 10 plus the padding on both sides,
        // 10 + 2 x 7 = 24.
        host.strip.rg_ExtraPadding = 7;
        host.show();
        // Starts every row with four existing tabs, so each case tests a replacement, and the
        // empty text really has something to remove.
        host.strip.rg_SetTabsText(QStringLiteral("x|y|z|w"));
        // The guarded pointer turns null when the button is deleted. Until then the old button
        // still occupies its address, so a new button cannot land there by chance and the
        // comparison below means something.
        const QPointer<rg_VelmoraAnNiu1> old = host.strip.tabButton(0);
        host.strip.rg_SetTabsText(text);
        QCOMPARE(host.captions(), captions);
        QCOMPARE(host.strip.tabsText(), stored);
        for (int i = 0; i < host.strip.tabCount(); ++i) {
            QVERIFY(&host.tab(i) != old.data());  // never re-used
            // Tabs made from text are numbered by their position; tabs added one by one can carry
            // another number, as addedTabsKeepTheirIconsOnlyWhenAskedTo shows.
            QCOMPARE(host.strip.tabNumber(i), i);
            if (captions[i].isEmpty())
                QCOMPARE(host.tabRect(i).width(), 10 + 2 * 7);
        }
        // The old buttons go once the event loop runs again.
        QTRY_VERIFY(old.isNull());
    }

    void tabsGivenBeforeCreationAreBuiltAtCreation()
    {
        QWidget window;
        window.resize(500, 300);
        rg_VelmoraXuanZeGa6 strip;
        // Without a window the strip merely remembers text and font: the tab count stays 0 until
        // createWindow() turns them into buttons.
        strip.rg_SetTabsText(QStringLiteral("甲|乙"));
        strip.setFontText(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
        QCOMPARE(strip.tabCount(), 0);
        QVERIFY(strip.createWindow(&window, 0, 0, 400, 200, 0, Units::Pixels));
        QCOMPARE(strip.tabCount(), 2);
        QCOMPARE(strip.fontSize(), 11);
        QCOMPARE(strip.tabButton(1)->rg_FontText, QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
        QVERIFY(strip.rg_TextHeight > 0);
        // Not shown yet: nothing is laid out, a tab passed still becomes current.
        QCOMPARE(strip.rg_LayoutTabs(strip.tabButton(1), 0), 0);
        // Choosing the current tab and laying out are separate: the index is taken at once, while
        // the layout count stays 0 until the window is shown. That first layout then checks tab 1.
        QCOMPARE(strip.rg_CurrentIndex, 1);
        QCOMPARE(strip.layoutCount(), 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(strip.layoutCount(), 1);
        QCOMPARE(strip.tabButton(1)->rg_Checked, 1);
        // With 1 as second argument the call returns the tab's index, here 0, and stops: the
        // current tab stays 1 and no layout is added.
        QCOMPARE(strip.rg_LayoutTabs(strip.tabButton(0), 1), 0);  // find only
        QCOMPARE(strip.rg_CurrentIndex, 1);
        QCOMPARE(strip.layoutCount(), 1);
    }

    void fontSizeOfFontText_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("size");
        // The size is the number at the start of the field after the first comma. Leading blanks
        // are skipped and reading stops at the first character that doesn't belong to it, so "
        // 12pt" gives 12; a missing or empty field gives 0.
        QTest::newRow("usual") << "微软雅黑, 11, 0, 0, 0, 0, 0" << 11;
        QTest::newRow("last field") << "宋体,  9" << 9;
        QTest::newRow("trailing text") << "a, 12pt, 0" << 12;
        QTest::newRow("negative") << "a, -3, 0" << -3;
        QTest::newRow("no comma") << "微软雅黑" << 0;
        QTest::newRow("empty field") << "a,, 5" << 0;
    }
    void fontSizeOfFontText()
    {
        QFETCH(QString, font);
        QFETCH(int, size);
        // The name must be qualified: inside the class, the plain name finds this test slot and
        // hides the function under test.
        QCOMPARE(rg_VelmoraMingLingJi_ChuangKouZuJian::fontSizeOfFontText(font), size);
    }

    // --- layout -----------------------------------------------------------------------------

    void withoutPageAreaTheStripShrinksToItsTabs()
    {
        Host host(600, 420);
        EventLog log;
        // Bound before the window is shown, because the first layout is what announces the height
        // of the tab area.
        log.bind(host.strip);
        host.strip.rg_SetTabsText(QStringLiteral("A|B"));
        host.show();
        // Tabs start at y = 1 and are 45 high, so the strip shrinks from 420 to 1 + 45 = 46.
        QCOMPARE(host.strip.height(), 46);
        QCOMPARE(host.strip.tabAreaBottom(), 45);
        QCOMPARE(host.tabRect(0), QRect(5, 1, host.tabRect(0).width(), 45));
        // The line lies at y = 45, which is also the last pixel row of the tabs (1 + 45 - 1), so
        // it is drawn along their lower edge and adds no height.
        QCOMPARE(host.strip.lineUnderTabs().geometry(), QRect(0, 45, 600, 1));
        QVERIFY(host.strip.lineUnderTabs().isVisible());
        // The resize the strip caused laid nothing out again.
        QCOMPARE(host.strip.layoutCount(), 1);
        QCOMPARE(log.fired, QStringList{"areaHeight"});

        // A later real resize lays out, and an unchanged tab area is not announced again.
        host.strip.setRect(0, 0, 500, 46);
        // The width went from 600 to 500, so a second layout must stretch the line anew. The tabs
        // still end at 45, hence no second event.
        QCOMPARE(host.strip.layoutCount(), 2);
        QCOMPARE(host.strip.lineUnderTabs().width(), 500);
        QCOMPARE(log.fired, QStringList{"areaHeight"});
    }

    void aResizeHeldBackWhileHiddenIsNotSwallowed()
    {
        Host host(600, 420);
        host.strip.rg_SetTabsText(QStringLiteral("A"));
        host.show();
        QCOMPARE(host.strip.height(), 46);
        // Resized while hidden: Qt holds the resize back, so the layout's own height change
        // changes nothing the control hears of.
        host.strip.hide();
        // A hidden widget gets its resize event when it is next shown. The layout below sets the
        // height back to 46 first, so a strip that waits for the echo of its own resize could go
        // on waiting.
        host.strip.resize(600, 300);
        host.strip.rg_LayoutTabs(nullptr, 0);
        QCOMPARE(host.strip.height(), 46);
        host.strip.show();
        // Taken after show(), so layouts caused by showing are not counted. If the strip still
        // ignored one resize, the change to 450 would be lost and the count would not rise.
        const int before = host.strip.layoutCount();
        host.strip.setRect(0, 0, 450, 46);
        QCOMPARE(host.strip.layoutCount(), before + 1);
        QCOMPARE(host.strip.lineUnderTabs().width(), 450);
    }

    void captionsWholeUnderEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("codePage");
        // The code page may differ between the rows, but the widths expected later are the same
        // for all of them: a tab's width must not depend on the locale.
        QTest::newRow("C") << "C" << 936;
        QTest::newRow("en_US") << "en_US.UTF-8" << 936;
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << 936;
        // Big5 has none of the simplified characters of the captions.
        QTest::newRow("zh_TW") << "zh_TW.UTF-8" << 950;
        QTest::newRow("zh_HK") << "zh_HK.UTF-8" << 950;
    }
    void captionsWholeUnderEveryLocale()
    {
        // The code page is taken from the locale once per process: each locale gets its own.
        QFETCH(QString, locale);
        QFETCH(int, codePage);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL takes precedence over both removed variables; clearing them leaves the tested
        // locale as the sole source in the child.
        env.remove(QStringLiteral("LANG"));
        env.remove(QStringLiteral("LC_CTYPE"));
        env.insert(QStringLiteral("LC_ALL"), locale);
        // Sends the child's main() into widthProbe() instead of running the tests again, which
        // would start children without end.
        env.insert(QStringLiteral("TAB_STRIP_WIDTH_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(env);
        // Starts this same test program, so the probe measures with the very code the other tests
        // use.
        probe.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(probe.waitForFinished(120000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList out =
            QString::fromLatin1(probe.readAllStandardOutput()).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // 1 code page + 4 width pairs + 2 numbers for the second font = 7. Checked before
        // indexing, as a short output would otherwise be read past its end.
        QCOMPARE(out.size(), 1 + kPanelCaptions.size() + 2);
        QCOMPARE(out[0].toInt(), codePage);
        for (int i = 0; i < kPanelCaptions.size(); ++i) {
            // A pair such as "94/68" is the tab's width followed by the caption's drawn width.
            const QStringList widths = out[1 + i].split(QLatin1Char('/'));
            QCOMPARE(widths.size(), 2);
            // Whole: the caption as drawn and the tab's 15 pixels of air around it.
            QVERIFY2(
                widths[0].toInt() >= widths[1].toInt() + 15,
                qPrintable(
                    QStringLiteral("%1: tab %2 for a caption of %3").arg(kPanelCaptions[i], widths[0], widths[1])));
            // As under zh_CN: trunc(8 x 0.6 x (13 + 3.5)) + 15 for eight half-width cells.
            QCOMPARE(widths[0].toInt(), 94);
        }
        // trunc(8 x 0.6 x (11 + 3.5)) + 15.
        QCOMPARE(out.mid(1 + kPanelCaptions.size()), (QStringList{"11", "84"}));
    }

    // A caption drawn wider than the estimate gives it (wide Latin letters in a large font) gets
    // the width it is drawn with.
    void tabFitsACaptionWiderThanItsEstimate()
    {
        Host host(600, 420);
        host.strip.setFontText(QStringLiteral("微软雅黑, 13, 1, 0, 0, 0, 0"));
        // Both captions have the same estimate: eight Latin letters count as many half-width cells
        // as four Chinese characters, giving 94. Any difference between the two tabs thus comes
        // from the drawn width.
        host.strip.rg_SetTabsText(QStringLiteral("WWWWMMMM|时间筛选"));
        host.show();
        for (int i = 0; i < 2; ++i) {
            const int drawn = QFontMetrics(host.tab(i).font()).horizontalAdvance(host.tab(i).rg_GetCaption());
            QVERIFY2(host.tabRect(i).width() >= drawn + 15,
                     qPrintable(QStringLiteral("tab %1 for a caption of %2").arg(host.tabRect(i).width()).arg(drawn)));
        }
        QCOMPARE(host.tabRect(1).width(), 94);  // the estimate, wider than the drawn caption
    }

    void wrappedRows()
    {
        Host host(200, 420);
        // An empty tab becomes 10 + 2 x 55 = 120 wide. A second one beside it would run from 126
        // to 246, beyond the strip's 200, so every row holds one tab.
        host.strip.rg_ExtraPadding = 55;
        host.strip.setWrapRows(1);
        host.strip.rg_SetTabsText(QStringLiteral("||"));
        host.show();
        QCOMPARE(host.tabRect(0), QRect(5, 1, 120, 45));
        // Rows are 46 apart, the tab height of 45 plus a gap of 1, which puts the three tabs at y
        // = 1, 47 and 93.
        QCOMPARE(host.tabRect(1), QRect(5, 47, 120, 45));
        QCOMPARE(host.tabRect(2), QRect(5, 93, 120, 45));
        // The last row starts at 93 and is 45 high, so its bottom pixel is 137 and the strip is
        // one more, 138, in height.
        QCOMPARE(host.strip.tabAreaBottom(), 45 + 93 - 1);
        QCOMPARE(host.strip.height(), 45 + 93);

        // A first tab never wraps: it is cut to what is left of the strip.
        host.strip.rg_ExtraPadding = 150;
        host.strip.rg_SetTabsText(QStringLiteral("|"));
        QCOMPARE(host.tabRect(0), QRect(5, 1, 195, 45));
        QCOMPARE(host.tabRect(1), QRect(5, 47, 195, 45));

        // Without wrapping the second tab is cut where the strip ends.
        host.strip.rg_ExtraPadding = 55;
        // The options are set before the text, because the text triggers the layout that reads
        // them. The second tab starts at 5 + 120 + 1 = 126 and keeps 200 - 126 = 74 of its 120.
        host.strip.setWrapRows(0);
        host.strip.rg_SetTabsText(QStringLiteral("|"));
        QCOMPARE(host.tabRect(1), QRect(126, 1, 74, 45));
        QCOMPARE(host.strip.height(), 46);
    }

    void wrappedRowsAtScaleOneAndAHalf()
    {
        // Every design length is scaled and truncated on its own.
        plat::ui::setScaleFactorForTesting(1.5);
        // A failing QCOMPARE returns from the test at once; the destructor still resets the
        // factor, so one failure here doesn't upset the tests that follow.
        struct Restore {
            ~Restore() { plat::ui::setScaleFactorForTesting(1.0); }
        } restore;
        Host host(300, 420);
        host.strip.rg_ExtraPadding = 55;
        host.strip.setWrapRows(1);
        host.strip.rg_SetTabsText(QStringLiteral("|"));
        host.show();
        // 5, 1 and 45 become 7.5, 1.5 and 67.5 and are cut to 7, 1 and 67. The padding of 55 gives
        // 82 for each side, so the width is 15 + 164 = 179; scaling the sum of 120 would give 180.
        QCOMPARE(host.tabRect(0), QRect(7, 1, 15 + 2 * 82, 67));
        // The row step is scaled as one length: 46 x 1.5 = 69. Adding the scaled height and gap,
        // 67 + 1, would put the second row one pixel too high.
        QCOMPARE(host.tabRect(1), QRect(7, 1 + 69, 179, 67));
        QCOMPARE(host.strip.tabAreaBottom(), 67 + 70 - 1);
        QCOMPARE(host.strip.height(), 137);
    }

    void tabsPerRowLimitAndTipTemplates()
    {
        Host host(400, 420);
        // The limit caps how wide a tab may get, at about a quarter of the strip for the value 3.
        // It does not widen short tabs.
        host.strip.rg_TabsPerRow = 3;
        host.strip.rg_SetTabsText(QStringLiteral("文字筛选文字筛选|短"));
        host.show();
        // 16 bytes: trunc(16 x 0.6 x 16.5) + 15 = 173 > 400 / 4.
        QCOMPARE(host.tabRect(0).width(), (400 - 5 - 3 - 1) / 4);
        // A tab cut by the limit shows its whole caption as tooltip. The second needs just 34
        // pixels, well below the cap of 97, so it gets none.
        QCOMPARE(host.tab(0).tipText(), QStringLiteral("文字筛选文字筛选"));
        QCOMPARE(host.tabRect(1).width(), 19 + 15);
        QCOMPARE(host.tab(1).tipText(), QString());

        // Templates: "[序号]" is the tab's number from 1; the limit's caption follows.
        host.strip.rg_TipTemplates = {QStringLiteral("第[序号]页")};
        host.strip.rg_FirstTipForAll = 1;
        host.strip.rg_SetTabsText(QStringLiteral("a|b|c|d|e|f|g|h|i|文字筛选文字筛选"));
        QCOMPARE(host.tab(0).tipText(), QStringLiteral("第1页"));
        QCOMPARE(host.tab(9).tipText(), QStringLiteral("第10页文字筛选文字筛选"));
        // Now the template serves tab 0 alone. Tooltips are worked out afresh in each layout, so
        // tab 1 loses the borrowed one and tab 9 keeps only its caption.
        host.strip.rg_FirstTipForAll = 0;
        host.strip.rg_LayoutTabs(nullptr, 0);
        QCOMPARE(host.tab(0).tipText(), QStringLiteral("第1页"));
        QCOMPARE(host.tab(1).tipText(), QString());  // removed again
        QCOMPARE(host.tab(9).tipText(), QStringLiteral("文字筛选文字筛选"));
    }

    void drawsEachTabOncePerLayout()
    {
        Host host(600, 420);
        host.strip.setWrapRows(1);
        host.show();
        QStringList parts;
        for (int i = 1; i <= 20; ++i)
            parts << QString::number(i);
        host.strip.rg_SetTabsText(parts.join(QLatin1Char('|')));
        QCOMPARE(host.strip.tabCount(), 20);
        // The text was set while the window was shown, so these new buttons have been through
        // exactly one layout. A higher count would mean a redraw for every property the layout
        // sets.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(host.tab(i).drawCount(), 1);
        // Assigning the index by itself draws nothing; the layout called next applies it and
        // returns it. Even the tabs whose checked state changes are drawn just once more.
        host.strip.rg_CurrentIndex = 7;
        QCOMPARE(host.strip.rg_LayoutTabs(nullptr, 0), 7);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(host.tab(i).drawCount(), 2);
        // Makes sure that the counts above were taken over several rows and not in the simpler
        // case of a single one.
        QVERIFY(host.tabRect(19).y() > 1);  // wrapped
    }

    // --- icons ------------------------------------------------------------------------------

    void iconsFromTheImageGroup()
    {
        Host host(600, 420);
        // The first two captions alike: their tabs differ by the icon alone.
        host.strip.rg_SetTabsText(QStringLiteral("a|a|c|d"));
        host.show();
        const qint32 th = host.strip.rg_TextHeight;
        QVERIFY(th > 0);
        // Slots 0 and 2 are filled and 1 and 3 left empty, so the tabs with and without an icon
        // can be compared in one strip.
        host.strip.rg_Images.rg_SetImage(0, 533, QByteArray(), th, th, true, false);
        host.strip.rg_Images.rg_SetImage(2, 534, QByteArray(), th, th, true, false);
        host.strip.rg_LayoutTabs(nullptr, 0);
        QCOMPARE(host.tab(0).rg_NormalBitmap.width(), th);
        QVERIFY(host.tab(1).rg_NormalBitmap.isNull());
        QVERIFY(!host.tab(2).rg_NormalBitmap.isNull());
        QVERIFY(host.tab(3).rg_NormalBitmap.isNull());
        QCOMPARE(host.tab(0).rg_TransparentColor, 0xFFFFFF);
        QCOMPARE(host.tab(0).rg_HoverBrightness, 30);
        // An icon widens its tab by its width and the button's gap.
        QCOMPARE(host.tabRect(0).width(), host.tabRect(1).width() + th + 5);

        // The first image fills in for tabs whose own slot is empty; tab 2 has an image and must
        // keep it.
        host.strip.rg_FirstImageForAll = 1;
        host.strip.rg_LayoutTabs(nullptr, 0);
        QCOMPARE(host.tab(1).rg_NormalBitmap, host.tab(0).rg_NormalBitmap);
        QCOMPARE(host.tab(3).rg_NormalBitmap, host.tab(0).rg_NormalBitmap);
        QVERIFY(host.tab(2).rg_NormalBitmap != host.tab(0).rg_NormalBitmap);

        // A larger font renders the group again at the new text height.
        host.strip.setFontText(QStringLiteral("微软雅黑, 20, 0, 0, 0, 0, 0"));
        QVERIFY(host.strip.rg_TextHeight > th);
        QCOMPARE(host.tab(0).rg_NormalBitmap.height(), host.strip.rg_TextHeight);
    }

    void addedTabsKeepTheirIconsOnlyWhenAskedTo()
    {
        Host host(600, 420);
        host.show();
        host.strip.rg_AddTab(QStringLiteral("文档1"), 0, 533, 0.9);
        host.strip.rg_AddTab(QStringLiteral("文档2"), 0, 0, 0.9);
        // The last argument scales the icon against the text height, and the product is truncated,
        // so the expected side is computed the same way.
        const int side = int(host.strip.rg_TextHeight * 0.9);
        // The second tab sits at index 1 but has number 0, so code must not take a tab's number
        // for its position.
        QCOMPARE(host.strip.tabNumber(1), 0);
        // Without keeping own icons the layout takes the (empty) image group's.
        QVERIFY(host.tab(0).rg_NormalBitmap.isNull());
        // Setting a tab puts its icon on directly. The option switched on next lays out again, and
        // the icon has to survive that; tab 1 was added with icon 0 and stays bare.
        host.strip.rg_SetTab(0, QStringLiteral("文档1"), 1, 533, 0.9);
        QCOMPARE(host.tab(0).rg_NormalBitmap.size(), QSize(side, side));
        host.strip.setTabsKeepOwnIcons(1);
        QCOMPARE(host.tab(0).rg_NormalBitmap.size(), QSize(side, side));
        QVERIFY(host.tab(1).rg_NormalBitmap.isNull());

        host.strip.rg_SetTab(1, QStringLiteral("新的"), 0, 534, 1.0);
        QCOMPARE(host.tab(1).rg_GetCaption(), QStringLiteral("新的"));
        QCOMPARE(host.tab(1).rg_NormalBitmap.width(), host.strip.rg_TextHeight);
        host.strip.rg_SetTab(1, QString(), 0, 0, 1.0);  // an empty caption is set too
        QCOMPARE(host.tab(1).rg_GetCaption(), QString());
        // Index 2 is one past the last tab and -1 lies before the first. Both calls must leave the
        // strip alone: they neither add a tab nor change a caption, as the final list shows.
        host.strip.rg_SetTab(2, QStringLiteral("x"), 0, 0, 1.0);
        host.strip.rg_SetTab(-1, QStringLiteral("x"), 0, 0, 1.0);
        QCOMPARE(host.captions(), (QStringList{"文档1", ""}));
    }

    // --- presets ----------------------------------------------------------------------------

    void presetsColourTheTabsAndTheLine_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<qint32>("normalBack");
        QTest::addColumn<qint32>("currentBack");
        QTest::addColumn<qint32>("line");
        QTest::addColumn<QString>("font");
        // The strip's own font has size 12. Preset 1 brings a font of size 13 that wins over it,
        // while the other four presets leave the strip's font in force.
        const QString strip = QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0");
        const QString fixed = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
        QTest::newRow("0") << 0 << 0xFFF7FC << 0x80FFFF << 0xB99D7F << strip;
        QTest::newRow("1") << 1 << 0x241FAC << 0x0000FF << 0xB99D7F << fixed;
        QTest::newRow("2") << 2 << 0xFAF5ED << 0x80FFFF << 0xAD9EB1 << strip;
        QTest::newRow("3") << 3 << 0xFFCD95 << 0xC06000 << 0xB99D7F << strip;
        QTest::newRow("4") << 4 << 0xDBCDBD << 0xB99D7F << 0xB99D7F << strip;
    }
    void presetsColourTheTabsAndTheLine()
    {
        QFETCH(int, preset);
        QFETCH(qint32, normalBack);
        QFETCH(qint32, currentBack);
        QFETCH(qint32, line);
        QFETCH(QString, font);
        Host host(420, 160);
        host.strip.setFontText(QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0"));
        host.strip.setColorPreset(preset);
        // Height, current tab, page area and border are all set before the text and the showing,
        // so the first layout already draws the final state.
        host.strip.rg_TabHeight = 40;
        host.strip.rg_CurrentIndex = 1;
        host.strip.rg_EnablePageArea();
        host.strip.rg_ShowPageBorder();
        host.strip.rg_SetTabsText(QStringLiteral("文字筛选|时间筛选|长度筛选|重复筛选"));
        host.show();
        QCOMPARE(host.tab(0).rg_FontText, font);
        // The point (3, 3) lies near the corner, away from the caption, so it shows the
        // background. Tab 0 stands for the normal look and tab 1, the current one, for the
        // selected look.
        QCOMPARE(pixelAt(host.tab(0), 3, 3), normalBack);
        QCOMPARE(pixelAt(host.tab(1), 3, 3), currentBack);
        QCOMPARE(host.strip.lineUnderTabs().color(), line);
        QCOMPARE(host.strip.bottomBorderLine().color(), line);
        QCOMPARE(host.strip.height(), 160);  // the page area keeps the strip's height
        // With tabs 40 high the line under them is at y = 1 + 40 - 1 = 40. The side borders start
        // there and take the remaining 160 - 40 = 120 rows; the bottom line is the last row, 159.
        QCOMPARE(host.strip.leftBorderLine().geometry(), QRect(0, 40, 1, 120));
        QCOMPARE(host.strip.rightBorderLine().geometry(), QRect(419, 40, 1, 120));
        QCOMPARE(host.strip.bottomBorderLine().geometry(), QRect(0, 159, 420, 1));
        QVERIFY(host.strip.bottomBorderLine().isVisible());
        const QImage shot = host.strip.grab().toImage();
        // One picture for each preset, with its number in the name, so the rows don't overwrite
        // each other's file.
        const QString path = screenshotFolder() + QStringLiteral("/tab_strip_preset_%1.png").arg(preset);
        QVERIFY2(shot.save(path), qPrintable(path));
    }

    void perTabPresets()
    {
        Host host(600, 420);
        // Keyed by tab index. Tab 0 is left out on purpose here, so that it takes the strip's
        // preset and the last check on the map has something to find.
        host.strip.rg_TabPresets.insert(1, 3);
        host.strip.rg_TabPresets.insert(2, 7);  // not a preset: the button's own colours
        host.strip.rg_SetTabsText(QStringLiteral("a|b|c"));
        host.show();
        QCOMPARE(host.tab(0).rg_BackColors[0], 0xFFF7FC);
        QCOMPARE(host.tab(1).rg_BackColors[0], 0xFFCD95);
        QCOMPARE(host.tab(2).rg_BackColors[0], 0xECECEC);
        // The fallback -5 would come back if the map had no entry for tab 0. Getting 0 shows that
        // the layout wrote the strip's preset into it.
        QCOMPARE(host.strip.rg_TabPresets.value(0, -5), 0);  // entry made for the tab
        QCOMPARE(host.strip.lineUnderTabs().color(), 0xB99D7F);
        QCOMPARE(host.tab(1).rg_CheckMode, 1);
        QCOMPARE(host.tab(1).focusPolicy(), Qt::ClickFocus);
    }

    void wrappedStripWithIconsPicture()
    {
        Host host(260, 300);
        host.strip.rg_TabHeight = 26;
        host.strip.setFontText(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
        host.strip.setColorPreset(2);
        host.strip.setWrapRows(1);
        host.strip.setExactTextWidths(1);
        host.strip.setTabsKeepOwnIcons(1);
        host.strip.setTabHoverBrightening(0);
        host.strip.setTabImageTransparentColor(0);
        host.show();
        const QStringList names{"说明.txt", "新建文本.txt", "日志.log", "配置.ini", "列表.csv", "备注.md"};
        // The strip is shown by now, so each added tab goes through a real layout, with its own
        // icon kept by the option set above.
        for (int i = 0; i < names.size(); ++i)
            host.strip.rg_AddTab(names[i], 1, 533 + i, 0.9);
        host.strip.rg_CurrentIndex = 2;
        host.strip.rg_LayoutTabs(nullptr, 0);
        QVERIFY(host.tabRect(5).y() > 1);
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(!host.tab(i).rg_NormalBitmap.isNull());
            // Checked for every tab, since wrapping has to keep each row inside the 260 pixels,
            // not just move the last tab down.
            QVERIFY(host.tabRect(i).right() < 260);
        }
        QCOMPARE(host.checked(), QList<int>{2});
        const QImage shot = host.strip.grab().toImage();
        const QString path = screenshotFolder() + QStringLiteral("/tab_strip_wrapped_icons.png");
        QVERIFY2(shot.save(path), qPrintable(path));
    }

    // --- clicks -----------------------------------------------------------------------------

    void leftClickSelectsFirst()
    {
        Host host;
        EventLog log;
        host.strip.rg_SetTabsText(QStringLiteral("A|B|C"));
        host.show();
        // The option that selects before reporting is not touched here, so this test covers its
        // default. The answer 1 comes too late to stop anything, which is why "selected" stands
        // before "clicked".
        log.bind(host.strip);
        log.clickAnswer = 1;  // ignored: the tab is selected already
        click(host.tab(2));
        QCOMPARE(host.strip.rg_CurrentIndex, 2);
        QCOMPARE(host.checked(), QList<int>{2});
        QCOMPARE(log.fired, (QStringList{"selected 2", "clicked 2"}));
    }

    void leftClickVeto_data()
    {
        QTest::addColumn<qint32>("answer");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("allowed") << 0 << 2 << QStringList{"clicked 2", "selected 2"};
        QTest::newRow("vetoed") << 1 << 0 << QStringList{"clicked 2"};
    }
    void leftClickVeto()
    {
        QFETCH(qint32, answer);
        QFETCH(int, current);
        QFETCH(QStringList, fired);
        Host host;
        EventLog log;
        // Reverses the order: the strip asks the click handler first and selects only if the
        // answer is 0. A veto therefore leaves no "selected" entry.
        host.strip.rg_LeftClickSelectsFirst = 0;
        host.strip.rg_SetTabsText(QStringLiteral("A|B|C"));
        host.show();
        log.bind(host.strip);
        log.clickAnswer = answer;
        click(host.tab(2));
        QCOMPARE(host.strip.rg_CurrentIndex, current);
        QCOMPARE(host.checked(), QList<int>{current});
        QCOMPARE(log.fired, fired);
        // The strip remembers the clicked tab while it asks. The value has to be back at -1 after
        // either answer, or a later step could act on a stale click.
        QCOMPARE(host.strip.pendingTabIndex(), -1);
        // Drawn as it is: pressed colours only on the current tab.
        QCOMPARE(pixelAt(host.tab(2), 3, 3), current == 2 ? 0x80FFFF : 0xFFF7FC);
        // A vetoed click on the current tab leaves it checked.
        click(host.tab(current));
        QCOMPARE(host.checked(), QList<int>{current});
    }

    void rightClick_data()
    {
        QTest::addColumn<qint32>("selectsFirst");
        QTest::addColumn<qint32>("answer");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("fired");
        // The answer is 1 on purpose: once the tab is selected first, a veto has no effect and tab
        // 1 stays current.
        QTest::newRow("selects first") << 1 << 1 << 1 << QStringList{"selectedByRight 1", "right 1"};
        QTest::newRow("allowed") << 0 << 0 << 1 << QStringList{"right 1", "selectedByRight 1"};
        QTest::newRow("vetoed") << 0 << 1 << 0 << QStringList{"right 1"};
    }
    void rightClick()
    {
        QFETCH(qint32, selectsFirst);
        QFETCH(qint32, answer);
        QFETCH(int, current);
        QFETCH(QStringList, fired);
        Host host;
        EventLog log;
        host.strip.rg_RightClickSelectsFirst = selectsFirst;
        host.strip.rg_SetTabsText(QStringLiteral("A|B|C"));
        host.show();
        log.bind(host.strip);
        log.rightAnswer = answer;
        click(host.tab(1), Qt::RightButton);
        QCOMPARE(host.strip.rg_CurrentIndex, current);
        QCOMPARE(host.checked(), QList<int>{current});
        QCOMPARE(log.fired, fired);
    }

    void currentBeyondTheLastTab()
    {
        Host host;
        EventLog log;
        host.strip.rg_SetTabsText(QStringLiteral("A|B|C"));
        host.show();
        log.bind(host.strip);
        // Three tabs have the indexes 0 to 2, so 5 matches none. The layout answers -1 and
        // unchecks all tabs, but the stored index is kept, as the end of the test confirms.
        host.strip.rg_CurrentIndex = 5;
        QCOMPARE(host.strip.rg_LayoutTabs(nullptr, 0), -1);
        QVERIFY(host.checked().isEmpty());
        // Reported as -1 although tab 1 was hit: the double click event carries the current tab,
        // not the one under the mouse.
        doubleClick(host.tab(1), QPoint(5, 5));
        // At x = 550 the point is far right of the three short tabs, so this press and the next
        // double click reach the strip itself and not a button.
        press(host.strip, QPoint(550, 10), Qt::RightButton);
        doubleClick(host.strip, QPoint(550, 10));
        QCOMPARE(log.fired, (QStringList{"double -1", "right -1", "double -1"}));
        QCOMPARE(host.strip.rg_CurrentIndex, 5);
        QVERIFY(host.checked().isEmpty());
    }

    void aHandlerMayRebuildTheTabsOrDestroyTheStrip()
    {
        // On the heap, so that a handler can destroy window and strip together from inside one of
        // their own events.
        auto host = std::make_unique<Host>();
        host->strip.rg_SetTabsText(QStringLiteral("A|B|C"));
        host->show();
        // By default the tab is selected before this handler runs, so index 1 is current when the
        // tabs are replaced, and the new second tab, "Y", ends up checked.
        host->strip.rg_TabClicked.bind([&](rg_VelmoraXuanZeGa6* s, qint64, qint32) {
            s->rg_SetTabsText(QStringLiteral("X|Y"));
            return 0;
        });
        click(host->tab(1));
        QCOMPARE(host->captions(), (QStringList{"X", "Y"}));
        QCOMPARE(host->checked(), QList<int>{1});

        // Now the handler runs before the selection, so the strip still has work to do when the
        // call returns. It must notice that it is gone and not touch its members.
        host->strip.rg_LeftClickSelectsFirst = 0;
        QPointer<rg_VelmoraAnNiu1> tab = host->strip.tabButton(0);
        // After the reset the handler just returns a constant, because the strip that held the
        // handler and its captures no longer exists.
        host->strip.rg_TabClicked.bind([&](rg_VelmoraXuanZeGa6*, qint64, qint32) {
            host.reset();
            return 1;
        });
        press(*tab, QPoint(5, 3));  // the release would go to a deleted button
        QVERIFY(!host);
        QVERIFY(tab.isNull());
    }

    void bottomLineReportsFocus()
    {
        Host host;
        host.strip.rg_EnablePageArea();
        host.strip.rg_ShowPageBorder();
        QWidget other(&host.window);
        other.setFocusPolicy(Qt::StrongFocus);
        other.setGeometry(650, 450, 10, 10);
        host.show();
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // Puts the focus outside the strip first, so that the later move to the border line is a
        // real change and gives an event. Focus events also need the active window awaited above.
        other.setFocus();
        QCOMPARE(QApplication::focusWidget(), &other);
        QStringList fired;
        host.strip.rg_GotFocus.bind([&](rg_VelmoraXuanZeGa6*, qint64) {
            fired << QStringLiteral("got");
            return 0;
        });
        host.strip.rg_LostFocus.bind([&](rg_VelmoraXuanZeGa6*, qint64) {
            fired << QStringLiteral("lost");
            return 0;
        });
        // The line is a child of the strip, yet its focus is reported through the strip's own
        // events, once for gaining and once for losing it.
        host.strip.bottomBorderLine().setFocus();
        other.setFocus();
        QCOMPARE(fired, (QStringList{"got", "lost"}));
    }

    // --- pages ------------------------------------------------------------------------------

    void pageCreatedWhileItsTabShowsLoading()
    {
        Host host(500, 300);
        EventLog log;
        log.bind(host.strip);
        host.strip.rg_EnablePageArea();
        host.strip.rg_ShowPageBorder();
        host.strip.rg_SetTabsText(QStringLiteral("文字筛选|时间筛选"));
        // Declared after the host, so it is destroyed first. The strip becomes its parent, and a
        // parent that died earlier would delete this local object.
        Page page;
        QStringList captionsDuringCreation;
        QWidget* parentDuringCreation = nullptr;
        page.whileCreating = [&] {
            captionsDuringCreation = host.captions();
            parentDuringCreation = page.parentWidget();
        };
        // Owned by a pointer and not a plain local, so the test can delete it halfway and see how
        // the strip copes.
        auto framed = std::make_unique<QFrame>();
        framed->setFrameStyle(QFrame::Box | QFrame::Plain);
        host.strip.rg_Pages[0] = &page;
        host.strip.rg_Pages[1] = framed.get();
        host.show();

        QCOMPARE(page.creations, 1);
        QCOMPARE(captionsDuringCreation, (QStringList{"载入..", "时间筛选"}));
        QCOMPARE(parentDuringCreation, &host.strip);
        QCOMPARE(host.captions(), (QStringList{"文字筛选", "时间筛选"}));
        // The borders take one pixel on either side, 500 - 2 = 498. The page starts below the line
        // at 45, and its height is 300 - 1 - 45 - 2 = 252.
        QCOMPARE(page.geometry(), QRect(1, 46, 498, 300 - 1 - 45 - 2));
        QVERIFY(page.isVisible());
        QCOMPARE(host.strip.currentPage(), &page);
        // A page that isn't current is adopted by the strip and hidden as well; otherwise it would
        // remain a separate window.
        QCOMPARE(framed->parentWidget(), &host.strip);
        QVERIFY(framed->isHidden());
        QCOMPARE(log.fired, (QStringList{"pageShown 0", "areaHeight"}));

        log.fired.clear();
        click(host.tab(1));
        QVERIFY(page.isHidden());
        QVERIFY(framed->isVisible());
        QCOMPARE(framed->frameShape(), QFrame::NoFrame);
        QCOMPARE(framed->geometry(), page.geometry());
        // The page is shown before the selection is announced, so a handler of "selected" already
        // finds it in place. The tab area kept its height, so no further height event comes.
        QCOMPARE(log.fired, (QStringList{"pageShown 1", "selected 1", "clicked 1"}));
        QCOMPARE(page.creations, 1);

        // A laid out again page that shows already is not announced again.
        log.fired.clear();
        host.strip.rg_LayoutTabs(nullptr, 0);
        QVERIFY(log.fired.isEmpty());

        // A page deleted by its owner leaves its slot empty.
        framed.reset();
        // The slots hold guarded pointers, so deleting a page elsewhere needs no call to the
        // strip. Tab 1 remains current with nothing to show, and page 0 must not reappear in its
        // stead.
        QVERIFY(host.strip.rg_Pages[1].isNull());
        QCOMPARE(host.strip.rg_LayoutTabs(nullptr, 0), 1);
        QCOMPARE(host.strip.currentPage(), nullptr);
        QVERIFY(page.isHidden());
    }

    void aNestedLayoutEndsTheOuterOne()
    {
        Host host(500, 300);
        EventLog log;
        log.bind(host.strip);
        host.strip.rg_EnablePageArea();
        host.strip.rg_SetTabsText(QStringLiteral("a|b|c"));
        Page page;
        // Neither an index nor the -1 of a strip without a current tab, so any other value proves
        // that the nested call really ran.
        qint32 nested = -2;
        page.whileCreating = [&] { nested = host.strip.rg_LayoutTabs(nullptr, 0); };
        host.strip.rg_Pages[0] = &page;
        host.show();
        QCOMPARE(nested, 0);
        // The outer layout and the nested one count as one each. The flag checked next must be
        // cleared although the outer layout ended early, or the strip would seem busy from then
        // on.
        QCOMPARE(host.strip.layoutCount(), 2);
        QVERIFY(!host.strip.isPlacing());
        // The outer layout stopped after the tab whose page it created: the rest were placed,
        // and announced, once.
        QCOMPARE(host.tab(1).drawCount(), 1);
        QCOMPARE(host.tab(2).drawCount(), 1);
        QCOMPARE(log.fired, (QStringList{"pageShown 0", "areaHeight"}));
        QVERIFY(page.isVisible());
        QCOMPARE(host.captions(), (QStringList{"a", "b", "c"}));
    }

    void tabsBeyondTheHundredthHaveNoPage()
    {
        Host host(600, 420);
        host.strip.setWrapRows(1);
        QStringList parts;
        // 101 empty parts are joined by 100 bars, which gives tabs with the indexes 0 to 100; the
        // last is the first one without a page slot.
        for (int i = 0; i < 101; ++i)
            parts << QString();
        host.strip.rg_SetTabsText(parts.join(QLatin1Char('|')));
        QCOMPARE(host.strip.tabCount(), 101);
        QWidget page;
        // Index 99 is the last slot that exists. Testing both sides of the limit shows that the
        // strip neither reads past it nor falls short by one.
        host.strip.rg_Pages[99] = &page;
        host.strip.rg_CurrentIndex = 100;
        host.show();
        QCOMPARE(host.strip.currentPage(), nullptr);
        QCOMPARE(page.parentWidget(), &host.strip);
        QVERIFY(page.isHidden());
        // The assignment alone doesn't switch pages; the layout that follows makes the page of tab
        // 99 current.
        host.strip.rg_CurrentIndex = 99;
        host.strip.rg_LayoutTabs(nullptr, 0);
        QCOMPARE(host.strip.currentPage(), &page);
    }
};

int main(int argc, char** argv)
{
    // Has to come before the application object is made, since the probe creates its own. The
    // variable alone decides, so it must not be set for a normal test run.
    if (qEnvironmentVariableIsSet("TAB_STRIP_WIDTH_PROBE"))
        return widthProbe(argc, argv);
    QApplication app(argc, argv);
    // Created after the application and therefore destroyed before it, as long as the slots'
    // widgets and the test object may still need it.
    TestTabStrip test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tab_strip.moc"
