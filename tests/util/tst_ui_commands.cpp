// Scaling and window commands, font descriptions, the title hint and the shared constant texts.
#include "config/shared_texts.h"
#include "config/ui_caches.h"
#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/font_description.h"
#include "util/ui/title_hint.h"

#include <QFontMetrics>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

using namespace rg_Velmora_MingLingJi;

// Drives the commands through a scale factor, held keys and a registered main window that the
// tests set themselves, so the results do not depend on the display or on real input. That state
// is global, which makes the cleanup between tests part of how they work.
class TestUiCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and each data row. titleHintWithoutMainWindowSaysSo depends on
    // it, since it follows tests that register a window and expects no window and no saved title.
    // A forced scale factor or a held key would likewise carry over.
    void cleanup()
    {
        plat::ui::setScaleFactorForTesting(0);
        plat::ui::clearHeldKeysForTesting();
        resetTitleHintForTesting();
    }

    // --- scaling and window commands -----------------------------------------------------
    void scaleTruncatesTowardsZero_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");
        QTest::newRow("1.0 keeps") << 1.0 << 37 << 37;
        // 5 * 1.25 is 6.25, and the fraction is dropped.
        QTest::newRow("1.25: 5 -> 6") << 1.25 << 5 << 6;
        QTest::newRow("1.5: 1 -> 1") << 1.5 << 1 << 1;
        // -4.5 becomes -4. Rounding down would give -5, so a floor cannot replace the truncation.
        QTest::newRow("1.5: -3 -> -4") << 1.5 << -3 << -4;
        QTest::newRow("2.0: -7 -> -14") << 2.0 << -7 << -14;
        // The factor never shrinks anything: 0.5 is treated as 1, so 7 stays 7.
        QTest::newRow("below 1 is raised to 1") << 0.5 << 7 << 7;
        // Beyond 32 bits the result stays at the end it ran over, never wrapping to the other.
        QTest::newRow("1.5: max stays max") << 1.5 << INT_MAX << INT_MAX;
        QTest::newRow("1.5: min stays min") << 1.5 << INT_MIN << INT_MIN;
        // INT_MIN has no positive counterpart in 32 bits, so scaling the magnitude in an int and
        // putting the sign back afterwards would overflow.
        QTest::newRow("1.0: min stays min") << 1.0 << INT_MIN << INT_MIN;
    }
    void scaleTruncatesTowardsZero()
    {
        QFETCH(double, factor);
        QFETCH(int, n);
        QFETCH(int, expected);
        plat::ui::setScaleFactorForTesting(factor);
        QCOMPARE(rg_ScaleByDpi(n), expected);
    }

    // Halves go up towards positive infinity on both sides of zero, which is adding 0.5 and
    // rounding down. Rounding halves away from zero, as std::round does, would turn -2.5 into -3.
    void designSizesRoundToNearest_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("expected");
        QTest::newRow("1.25: 5 -> 6") << 1.25 << 5 << 6;      // 6.25
        QTest::newRow("1.25: 10 -> 13") << 1.25 << 10 << 13;  // 12.5 rounds up
        QTest::newRow("1.0: -3 keeps") << 1.0 << -3 << -3;
        QTest::newRow("1.0: -1 keeps") << 1.0 << -1 << -1;
        QTest::newRow("1.25: -5 -> -6") << 1.25 << -5 << -6;  // -6.25
        QTest::newRow("1.25: -3 -> -4") << 1.25 << -3 << -4;  // -3.75
        QTest::newRow("1.25: -2 -> -2") << 1.25 << -2 << -2;  // -2.5 rounds up, as 12.5 does
        // -494 * 1.5 is exactly -741, so a large negative size without a fraction must not be
        // shifted by the rounding.
        QTest::newRow("1.5: -494 -> -741") << 1.5 << -494 << -741;
        QTest::newRow("1.0: min keeps") << 1.0 << INT_MIN << INT_MIN;
        QTest::newRow("1.5: max stays max") << 1.5 << INT_MAX << INT_MAX;
    }
    void designSizesRoundToNearest()
    {
        QFETCH(double, factor);
        QFETCH(int, v);
        QFETCH(int, expected);
        plat::ui::setScaleFactorForTesting(factor);
        QCOMPARE(plat::ui::designToPixels(v), expected);
    }

    // A factor of 1 corresponds to 96 dpi, so 1.25 * 96 gives 120.
    void textDpiFollowsTheFactor()
    {
        plat::ui::setScaleFactorForTesting(1.25);
        QCOMPARE(plat::ui::textDpi(), 120.0);
    }

    // The right and bottom values are start plus size, one past the last pixel, unlike
    // QRect::right(). For the child that is 10 + 30 = 40 and 20 + 40 = 60.
    void windowRectangleRelativeToParent()
    {
        QWidget top;
        top.setGeometry(100, 50, 300, 200);
        QWidget child(&top);
        child.setGeometry(10, 20, 30, 40);
        top.show();
        // Until the window is really on the screen its position may still change, and the screen
        // coordinates below would be compared against a moving target.
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        const WindowRectangle relative = rg_GetWindowRectangle(&child, false, true);
        QCOMPARE(relative, (WindowRectangle{10, 20, 40, 60}));
        // The origin is asked for instead of assuming 100, 50, because a window manager may place
        // the window elsewhere or add a frame.
        const QPoint origin = top.mapToGlobal(QPoint(0, 0));
        const WindowRectangle onScreen = rg_GetWindowRectangle(&child, true, false);
        QCOMPARE(onScreen, (WindowRectangle{origin.x() + 10, origin.y() + 20, origin.x() + 40, origin.y() + 60}));
        // A top-level window has no parent: screen coordinates either way.
        QCOMPARE(rg_GetWindowRectangle(&top, false, true), rg_GetWindowRectangle(&top, false, false));
        // A null window gives an empty rectangle whatever the flags are.
        QCOMPARE(rg_GetWindowRectangle(nullptr, true, true), WindowRectangle{});
    }

    // Three rules are held here: a hidden window is not shown, a minimized one is restored, and no
    // window is left permanently above the others.
    void bringToFrontRestoresButLeavesHiddenWindowsAlone()
    {
        QWidget hidden;
        rg_BringWindowToFront(&hidden);
        QVERIFY(!hidden.isVisible());

        QWidget shown;
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        shown.setWindowState(Qt::WindowMinimized);
        rg_BringWindowToFront(&shown);
        QVERIFY(!(shown.windowState() & Qt::WindowMinimized));
        // If raising the window goes through the stay-on-top flag, the flag must be gone again
        // afterwards.
        QVERIFY(!(shown.windowFlags() & Qt::WindowStaysOnTopHint));
    }

    // The command returns the new check state, not whether it succeeded. The false for the unknown
    // id 43 therefore looks the same as the false for an item that was just unchecked.
    void menuCheckTogglesBackAndForth()
    {
        QMainWindow window;
        // The item sits in a menu below the menu bar, so looking up its id has to go down into the
        // menus.
        QAction* item = window.menuBar()->addMenu(QStringLiteral("查看"))->addAction(QStringLiteral("自动换行"));
        setMenuItemId(item, 42);
        QVERIFY(rg_ToggleMenuItemCheck(42, &window));
        QVERIFY(item->isChecked());
        QVERIFY(!rg_ToggleMenuItemCheck(42, &window));
        QVERIFY(!item->isChecked());
        QVERIFY(!rg_ToggleMenuItemCheck(43, &window));
    }

    // The answer is the current state of the key: it stays true however often it is asked and
    // turns false only on release.
    void keyDownFollowsTheHeldState()
    {
        QVERIFY(!rg_IsKeyDown(plat::ui::VkLButton));
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
        QVERIFY(rg_IsKeyDown(plat::ui::VkLButton));
        QVERIFY(rg_IsKeyDown(plat::ui::VkLButton));  // asking does not change the answer
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, false);
        QVERIFY(!rg_IsKeyDown(plat::ui::VkLButton));
    }

    // --- font descriptions ---------------------------------------------------------------
    void fontDescriptionParses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("flags");  // bold, italic, underline, strikeout
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("printed");
        QTest::newRow("two fields") << QStringLiteral("宋体, 9") << QStringLiteral("宋体") << 9
                                    << QList<int>{0, 0, 0, 0} << 0 << QStringLiteral("宋体, 9, 0, 0, 0, 0, 0");
        // Flags may be words in either language and any letter case, with blanks around them. The
        // eighth field "x" is ignored.
        QTest::newRow("words and extra field")
            << QStringLiteral("宋体, 9, TRUE , 真 ,false,0,900,x") << QStringLiteral("宋体") << 9
            << QList<int>{1, 1, 0, 0} << 900 << QStringLiteral("宋体, 9, 1, 1, 0, 0, 900");
        // Parsing an empty text clears the record; the default face and size do not survive it.
        QTest::newRow("empty") << QString() << QString() << 0 << QList<int>{0, 0, 0, 0} << 0
                               << QStringLiteral(", 0, 0, 0, 0, 0, 0");
        QTest::newRow("ideographic blanks, trailing comma")
            << QStringLiteral("\u3000微软雅黑 ,\u300012 ,") << QStringLiteral("微软雅黑") << 12
            << QList<int>{0, 0, 0, 0} << 0 << QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0");
        // "-7pt" is read as -7 and "+45deg" as 45, so a sign is accepted and a unit behind the
        // digits does no harm.
        QTest::newRow("numbers read up to a non-digit")
            << QStringLiteral("a, -7pt, 1, 假, 1, true, +45deg") << QStringLiteral("a") << -7 << QList<int>{1, 0, 1, 1}
            << 45 << QStringLiteral("a, -7, 1, 0, 1, 1, 45");
    }
    void fontDescriptionParses()
    {
        QFETCH(QString, text);
        QFETCH(QString, face);
        QFETCH(int, size);
        QFETCH(QList<int>, flags);
        QFETCH(int, angle);
        QFETCH(QString, printed);
        rg_VelmoraZiTiLei1 font;
        // Set to something other than 0 beforehand, so that a parser which cleared the whole
        // record would be noticed.
        font.reserved = 5;
        font.rg_SetFromText(text);
        QCOMPARE(font.face, face);
        QCOMPARE(font.size, size);
        QCOMPARE((QList<int>{font.bold, font.italic, font.underline, font.strikeout}), flags);
        QCOMPARE(font.angle, angle);
        QCOMPARE(font.reserved, 5);  // never parsed
        QCOMPARE(font.rg_ToText(), printed);
    }

    void fontDescriptionDefaultsAndEquality()
    {
        rg_VelmoraZiTiLei1 a;
        QCOMPARE(a.rg_ToText(), QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
        rg_VelmoraZiTiLei1 b;
        b.rg_CopyFrom(a);
        QVERIFY(a == b);
        b.reserved = 1;
        // Equality covers the reserved field too, although it never appears in the text form.
        QVERIFY(!(a == b));
        b = a;
        // Chinese characters have no letter case, so the lowering changes nothing and only the
        // added blank makes the faces differ. Faces are compared exactly, without trimming.
        b.face = QStringLiteral("微软雅黑").toLower() + QStringLiteral(" ");
        QVERIFY(!(a == b));
    }

    // Pixels are points * 96 * factor / 72, rounded to the nearest. 11 points give 14.67, so 15,
    // at factor 1, and 18.33, so 18, at factor 1.25.
    void applyingGivesPixelsFromPointsAndTheFactor_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::newRow("11 pt at 96 dpi") << 1.0 << QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0") << 15;
        QTest::newRow("11 pt at 120 dpi") << 1.25 << QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0") << 18;
        // The sign of the size is dropped: 12 * 96 / 72 = 16.
        QTest::newRow("negative size as positive") << 1.0 << QStringLiteral("微软雅黑, -12") << 16;
        QTest::newRow("13 pt at 144 dpi") << 1.5 << QStringLiteral("微软雅黑, 13") << 26;
    }
    void applyingGivesPixelsFromPointsAndTheFactor()
    {
        QFETCH(double, factor);
        QFETCH(QString, text);
        QFETCH(int, pixels);
        plat::ui::setScaleFactorForTesting(factor);
        QCOMPARE(plat::ui::fontFromDescription(text).pixelSize(), pixels);
    }

    // Applying a description is stricter than parsing it into a record: a flag counts only when it
    // is written as 1. Whatever is missing or 0 keeps the value of the default GUI font.
    void applyingKeepsWhatIsMissingAndReadsOnlyOne()
    {
        const QFont base = plat::ui::defaultGuiFont();
        QCOMPARE(plat::ui::fontFromDescription(QString()), base);
        QCOMPARE(plat::ui::fontFromDescription(QStringLiteral("宋体, 0")).pixelSize(), base.pixelSize());
        // The angle is brought into one full turn of 3600 tenths of a degree: -900 + 3600 = 2700,
        // and 3600 itself becomes 0.
        QCOMPARE(plat::ui::applyFontDescription(QStringLiteral("宋体, 9, 0, 0, 0, 0, -900")).escapement, 2700);
        QCOMPARE(plat::ui::applyFontDescription(QStringLiteral("宋体, 9, 0, 0, 0, 0, 3600")).escapement, 0);

        const QString wordy = QStringLiteral("宋体, 9, true, 1, 1, 1, 0");
        const QFont applied = plat::ui::fontFromDescription(wordy);
        // The word "true" in the bold field is not a 1 and leaves the font unbold, while the flags
        // written as 1 take effect.
        QVERIFY(!applied.bold());
        QVERIFY(applied.italic() && applied.underline() && applied.strikeOut());
        rg_VelmoraZiTiLei1 parsed;
        parsed.rg_SetFromText(wordy);
        QCOMPARE(parsed.bold, 1);
        // The record does read "true" as 1 and prints it as 1, so sending the text through it
        // first makes the font bold.
        QVERIFY(plat::ui::fontFromDescription(parsed.rg_ToText()).bold());

        const QString longFace(40, QLatin1Char('F'));
        // Face names are cut to 31 characters, so of the 40 given here the last 9 are lost.
        QCOMPARE(plat::ui::fontFromDescription(longFace + QStringLiteral(", 9")).families().first(), longFace.left(31));
    }

    // The named faces may not be installed on the machine running the test. Whichever font is
    // chosen in their place must still contain Chinese glyphs.
    void chineseFacesRenderChinese_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("微软雅黑") << QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
        QTest::newRow("宋体") << QStringLiteral("宋体, 9");
        QTest::newRow("default") << QString();
    }
    void chineseFacesRenderChinese()
    {
        QFETCH(QString, text);
        const QFontMetrics metrics(plat::ui::fontFromDescription(text));
        QVERIFY(metrics.inFont(QChar(0x5B57)));  // 字
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("字")) > 0);
    }

    // --- title hint ----------------------------------------------------------------------
    void titleHintBuildsOnTheSavedCaption_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("caption");
        QTest::newRow("wait 3") << QStringLiteral("正在筛选中..") << QStringLiteral("3")
                                << QStringLiteral("T - 等待 3 秒后，正在筛选中..");
        QTest::newRow("wait as written") << QStringLiteral("h") << QStringLiteral("2.5")
                                         << QStringLiteral("T - 等待 2.5 秒后，h");
        QTest::newRow("wait 0") << QStringLiteral("h") << QStringLiteral("0") << QStringLiteral("T - h");
        QTest::newRow("no wait") << QStringLiteral("h") << QString() << QStringLiteral("T - h");
        QTest::newRow("wait not a number") << QStringLiteral("h") << QStringLiteral("x3") << QStringLiteral("T - h");
        // With an empty hint the wait is ignored and the plain caption comes back.
        QTest::newRow("empty hint restores") << QString() << QStringLiteral("3") << QStringLiteral("T");
    }
    void titleHintBuildsOnTheSavedCaption()
    {
        QFETCH(QString, hint);
        QFETCH(QString, wait);
        QFETCH(QString, caption);
        QWidget window;
        window.setWindowTitle(QStringLiteral("T"));
        registerMainWindow(&window);
        // This first hint changes the caption, so the second call finds a window title that is no
        // longer "T". Building on that title instead of the saved one would chain the two hints
        // together.
        rg_SetTitleHint(QStringLiteral("an earlier hint"), QStringLiteral("9"));
        rg_SetTitleHint(hint, wait);
        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(rg_SavedMainTitle, QStringLiteral("T"));
    }

    void titleHintWithoutMainWindowSaysSo()
    {
        // Must exist before the call, since it takes the message box and records it for the checks
        // below.
        testsupport::ScriptedMessageBoxes boxes;
        rg_SetTitleHint(QStringLiteral("h"));
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, QStringLiteral("还没有设置主窗口指针，无法设置标题提示"));
        QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
        QCOMPARE(boxes.asked()[0].owner, nullptr);
        // The icon is held in bits 4 to 7 of the flags, as in the Windows message box flags; the
        // mask leaves out the button choice.
        QCOMPARE(boxes.asked()[0].flags & 0xF0, int(plat::MbIconInformation));
        // The failed call must not store a title, or a window registered later would be given the
        // wrong caption.
        QVERIFY(rg_SavedMainTitle.isEmpty());
    }

    // The caption has to be saved before it is restored. In the opposite order the very first
    // empty hint would write the still empty saved title over the window's own.
    void emptyHintFirstSavesTheCaption()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("主界面"));
        registerMainWindow(&window);
        rg_SetTitleHint(QString());
        QCOMPARE(rg_SavedMainTitle, QStringLiteral("主界面"));
        QCOMPARE(window.windowTitle(), QStringLiteral("主界面"));
    }

    // The placeholder must match as a whole and is replaced wherever it occurs. The version number
    // is spelled out here, so this test has to change together with it.
    void captionVersionFillsEveryPlaceholder()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("A[版本名称]B[版本名称]"));
        rg_FillCaptionVersion(&window);
        QCOMPARE(rg_GetWindowText(&window), QStringLiteral("A2.6.0.0B2.6.0.0"));
        window.setWindowTitle(QStringLiteral("[版本] 无"));
        rg_FillCaptionVersion(&window);
        QCOMPARE(rg_GetWindowText(&window), QStringLiteral("[版本] 无"));
    }

    // --- shared texts --------------------------------------------------------------------
    void sharedTextsAreAsTheProgramUsesThem()
    {
        QCOMPARE(rg_TextHeightSample, QStringLiteral("字aA样"));
        // A minus belongs to the number only if no digit stands before it: "3-2" gives 3 and 2,
        // while "3*-2" gives 3 and -2.
        QCOMPARE(rg_ExprNumberPattern, QStringLiteral("((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)"));
        QCOMPARE(rg_ExprModOpPattern, QStringLiteral("(%|\\\\)"));
        // This matches a run of characters that may not appear in an expression, so a match means
        // the input is invalid. An operator added to the evaluator must be added here as well.
        QCOMPARE(rg_ExprInvalidPattern, QStringLiteral("[^\\d\\.\\+\\-\\*\\/%\\\\\\^\\&\\(\\)\\s\\=]+"));
        QCOMPARE(rg_ExprDigitPattern, QStringLiteral("\\d"));
        QVERIFY(rg_DefaultUserAgent.startsWith(QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) ")));
        QVERIFY(rg_DefaultUserAgent.endsWith(QStringLiteral("Chrome/106.0.0.0 Safari/537.36 Edg/106.0.1370.52")));
        QVERIFY(rg_BrandName.isEmpty() && rg_BrandLink.isEmpty() && rg_BrandImage1.isEmpty());
    }
};

// The tests create widgets and measure fonts, so they need a full application object and not just
// the core one.
QTEST_MAIN(TestUiCommands)
#include "tst_ui_commands.moc"
