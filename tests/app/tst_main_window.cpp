// The main window: its start, its face at creation and the start guard.
#include "app/startup.h"
#include "controls/control_state_store.h"
#include "platform/active_runs.h"
#include "platform/message_box.h"
#include "platform/runtime_exception.h"
#include "platform/shell_open.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/title_hint.h"

#include <QClipboard>
#include <QLineEdit>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace rg_Quorin_app;

// Drives the whole main window under Qt Test and checks what it shows, what it stores and which
// operations its events reach. A test starts rg_startup_class through rg_RunStart and works on its
// rg_MainWindow, or creates a window itself with rg_CreateMainWindow, in some cases a subclass
// that records calls. Input comes in by firing a control's event member, by sending Qt events or
// by setting control values; results are read from control fields, the settings file or the
// recordings. Settings, hooks and the scale factor are shared by the whole process, so init and
// cleanup must bracket each test and each data row.
class tst_main_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void defaultsWithoutSettings();
    void rectanglesAtScale_data();
    void rectanglesAtScale();
    void startGuard_data();
    void startGuard();
    void settingsRoundTrip();
    void settingsThatCannotBeWrittenAreReported();
    void outOfRangeGroupIndex();
    void optionRules_data();
    void optionRules();
    void resizeFollowsClient();
    void closeWaitsForRunningLoop();
    void headerSortsSizeByValue();
    void dropsReachStartAndList();
    void pasteAndSelectAll();
    void rowEventsReachTheirOperations();
    void resultListClicks();
    void poolTasksRunOffGuiThreadAndHoldClose();
    void nameClashPathsAreShownInTheFileManager();
    void noControlCoversAnother_data();
    void noControlCoversAnother();

private:
    std::unique_ptr<testsupport::TempHome> m_home;
};

// Qt Test calls this before each test and again before each data row. The shared control store
// outlives a single window, so it is emptied here; otherwise values kept by one test could turn up
// in the next one's controls.
void tst_main_window::init()
{
    m_home = std::make_unique<testsupport::TempHome>();
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
}

// Runs after each test and data row, also when a failed check has returned early from the body, so
// the hooks are taken back here and not at the end of each test. The handlers from startGuard hold
// references to its local variables, which are gone by now, so they must not stay installed.
void tst_main_window::cleanup()
{
    plat::ui::setScaleFactorForTesting(1.0);
    rg_startup_class::setStartForTesting({});
    rg_startup_class::setProcessExitForTesting({});
    plat::setMessageBoxHandler({});
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
    m_home.reset();
}

// Starts with no settings file in the fresh home, so each value read here is the one the window is
// created with. A changed default has to be changed here as well.
void tst_main_window::defaultsWithoutSettings()
{
    rg_startup_class program;
    // rg_RunStart answers 1 for a good start; startGuard shows the other answer, -1, when the
    // start throws.
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    QVERIFY(w.hasWindow());
    QCOMPARE(w.size(), QSize(1280, 720));
    QCOMPARE(w.windowTitle(), QStringLiteral("Velmora·Pellidor v2.6.0.0"));
    // Four option groups stand at their off choice, and one other member of each is checked to be
    // clear in the loop below.
    for (auto* off : {&w.rg_TextOffOption, &w.rg_LengthOffOption, &w.rg_TimeOffOption, &w.rg_DupOffOption})
        QCOMPARE(off->rg_Checked, 1);
    for (auto* on : {&w.rg_TextNameOption, &w.rg_LengthSizeOption, &w.rg_TimeCreatedOption, &w.rg_DupNameOption})
        QCOMPARE(on->rg_Checked, 0);
    QCOMPARE(w.rg_LengthCombo.rg_GetText(), QStringLiteral("3-10"));
    QCOMPARE(w.rg_UnitCombo.rg_GetText(), QStringLiteral("KB"));
    QCOMPARE(w.rg_SimilarityCombo.rg_GetText(), QStringLiteral("90%"));
    QCOMPARE(w.rg_ListDuplicatesCombo.rg_GetText(), QStringLiteral("保留一个不列出"));
    QCOMPARE(w.rg_CacheModeCombo.rg_GetText(), QStringLiteral("内存"));
    QCOMPARE(w.rg_DepthCombo.rg_GetText(), QStringLiteral("所有子文件夹"));
    QCOMPARE(w.rg_FilterCombo.rg_GetText(), QStringLiteral("*.*"));
    QCOMPARE(w.rg_MatchModeCombo.rg_GetText(), QStringLiteral("一行一个关键字，有一个匹配就行"));
    const QString keywords = w.rg_KeywordCombo.rg_GetText();
    // The split accepts both \r\n and \n, so the check covers the three keywords and their order
    // but not the kind of line break the box hands back.
    QCOMPARE(keywords.split(QRegularExpression(QStringLiteral("\r?\n"))),
             QStringList({QStringLiteral("人工智能"), QStringLiteral("外星人"), QStringLiteral("新世纪")}));
    QCOMPARE(w.rg_IgnoreCaseCheck.rg_Checked, 1);
    QCOMPARE(w.rg_SampleDedupCheck.rg_Checked, 1);
    QVERIFY(w.rg_NameClashPanel.isHidden());
    QCOMPARE(w.rg_Banner.width(), 1280);
    QVERIFY(w.rg_StartButton.isVisible());
    QCOMPARE(w.rg_StartButton.rg_GetCaption(), QStringLiteral("开始筛选"));
    // The object name is a number, and findChild looks controls up by it in rectanglesAtScale and
    // optionRules. Renumbering a control breaks those rows.
    QCOMPARE(w.rg_StartButton.objectName(), QStringLiteral("160"));
    QVERIFY(!w.windowIcon().isNull());
    // The operation buttons stay above the title label and the case check above the text panel.
    QCOMPARE(w.childAt(w.rg_DeleteButton.geometry().center()), &w.rg_DeleteButton);
    QCOMPARE(w.childAt(w.rg_IgnoreCaseCheck.geometry().center()), &w.rg_IgnoreCaseCheck);
    // The path is relative to the working directory of the run. The picture is for looking at
    // only: a failed save does not fail the test.
    QDir().mkpath(QStringLiteral("tests/screenshots"));
    w.grab().save(QStringLiteral("tests/screenshots/main_window.png"));
}

// Each row names a scale, the object name of a control and the rectangle it must have, in scaled
// pixels and relative to its parent.
void tst_main_window::rectanglesAtScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("start 1.5") << 1.5 << QStringLiteral("160") << QRect(14, 899, 848, 96);
    QTest::newRow("name clash 1.5") << 1.5 << QStringLiteral("101") << QRect(981, 483, 807, 263);
    // The list follows the client size from the start.
    QTest::newRow("list 1") << 1.0 << QStringLiteral("162") << QRect(585, 141, 684, 567);
    QTest::newRow("case check 1.25") << 1.25 << QStringLiteral("165") << QRect(559, 190, 140, 38);
}

void tst_main_window::rectanglesAtScale()
{
    QFETCH(double, scale);
    QFETCH(QString, child);
    QFETCH(QRect, rect);
    // The factor has to be set before the window is created, since the test reads the geometry
    // straight after the start. cleanup puts it back to 1.0.
    plat::ui::setScaleFactorForTesting(scale);
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    auto* widget = program.rg_MainWindow.findChild<QWidget*>(child);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), rect);
    // Adding 0.5 before the cut to int rounds to the nearest pixel: at 1.25 the width is
    // int(1600.5) = 1600 and the height int(900.5) = 900.
    QCOMPARE(program.rg_MainWindow.size(), QSize(int(1280 * scale + 0.5), int(720 * scale + 0.5)));
}

// One row per branch of the guard: a plat::RuntimeException is reported with its code and
// description, any other exception with a fixed text that leaves out its message, here "boom".
void tst_main_window::startGuard_data()
{
    QTest::addColumn<bool>("runtime");
    QTest::addColumn<QString>("text");
    QTest::newRow("runtime exception") << true << QStringLiteral("俘获到异常,代码值为: -1, 描述为: x");
    QTest::newRow("other exception") << false << QStringLiteral("程序在运行时抛出了未被管理的异常");
}

// Replaces the start routine by one that throws, and the message box and process exit by
// recorders, so that the guard inside rg_RunStart can run to its end without a dialog or the end
// of the test process.
void tst_main_window::startGuard()
{
    QFETCH(bool, runtime);
    QFETCH(QString, text);
    QList<plat::MessageBoxRequest> boxes;
    plat::setMessageBoxHandler([&](const plat::MessageBoxRequest& r) {
        boxes.append(r);
        return plat::IdOk;
    });
    int exitCode = 0;
    rg_startup_class::setProcessExitForTesting([&](int code) { exitCode = code; });
    // The hook takes the place of the normal start, so no window is ever created in this test; the
    // last check relies on that.
    rg_startup_class::setStartForTesting([runtime](rg_startup_class&) -> qint32 {
        if (runtime)
            throw plat::RuntimeException(-1, QStringLiteral("x"));
        throw std::runtime_error("boom");
    });
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), -1);
    QCOMPARE(exitCode, -1);
    // An exit status that keeps only the low eight bits turns -1 into 255, and this line pins that
    // value.
    QCOMPARE(quint8(exitCode), quint8(255));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].caption, QStringLiteral("运行时异常"));
    QCOMPARE(boxes[0].text, text);
    QVERIFY(boxes[0].flags & plat::MbIconError);
    // There is no window yet that could own the box, so the owner must be null.
    QVERIFY(!boxes[0].owner);
    QVERIFY(!program.rg_MainWindow.hasWindow());
}

namespace {

// Picks an option through its radio group, as a direct write to rg_Checked would leave the other
// members as they are. The box must already belong to a group, because rg_RadioGroup is followed
// without a check.
void clickOption(rg_VelmoraXuanZhongKuang1& box) { box.rg_RadioGroup->rg_CheckMember(&box); }

}  // namespace

// Changes controls, closes the window to write the settings, reads the file as raw bytes and then
// starts a second window from it. The second close, with nothing changed, must leave both the
// content and the time stamp of the file alone.
void tst_main_window::settingsRoundTrip()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    {
        rg_startup_class program;
        QCOMPARE(program.rg_RunStart(), 1);
        rg_ZhuChuangKouLei& w = program.rg_MainWindow;
        clickOption(w.rg_TextNameOption);
        clickOption(w.rg_LengthSizeOption);
        w.rg_LengthCombo.rg_SetText(QStringLiteral(">1000"));
        // Index 2 is stored as a number and shows up as "MB" in the second window, while the
        // default is "KB".
        w.rg_UnitCombo.rg_SetCurrentIndex(2);
        w.rg_KeywordCombo.rg_SetText(QStringLiteral("a\r\nb"));
        // This check and the time comparison below are changed on purpose although they are not
        // carried over: the second window must show them at 1 and "自动" again.
        w.rg_IgnoreCaseCheck.rg_SetChecked(0);
        w.rg_TimeCompareCombo.rg_SetCurrentIndex(1);
        // The settings are written by the close, so the file can be read only after this line. The
        // block then destroys the first window before the second one starts.
        QVERIFY(w.close());
    }
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // FF FE is the byte order mark of little-endian UTF-16. The text starts two bytes later, and
    // each code unit takes two bytes, hence the + 2 and the (size - 2) / 2 in the conversion
    // below.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QCOMPARE(plat::statPath(ini).mode & 07777, 0600u);  // the settings may name the user's files
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QVERIFY(text.contains(QStringLiteral("[主界面]")));
    // A group is stored as the index of its chosen member, so 1 stands for the option after the
    // off choice. In the length line the first = ends the key and > belongs to the value. The line
    // break between a and b is stored as the single character U+001E, which keeps the value on one
    // line of the file.
    for (const QString& line :
         {QStringLiteral("Velmora选中框单选类文字筛选=1"), QStringLiteral("Velmora选中框单选类长度筛选=1"),
          QStringLiteral("组合框长度.内容=>1000"), QStringLiteral("组合框单位=2"),
          QStringLiteral("组合框关键文字.内容=a\u001Eb")})
        QVERIFY2(text.contains(line), qPrintable(line));
    const QDateTime written = QFileInfo(ini).lastModified();

    // Without this the second window could take its values from the store in memory, and the test
    // would pass without reading the file.
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
    {
        rg_startup_class program;
        QCOMPARE(program.rg_RunStart(), 1);
        rg_ZhuChuangKouLei& w = program.rg_MainWindow;
        QCOMPARE(w.rg_TextNameOption.rg_Checked, 1);
        QCOMPARE(w.rg_TextOffOption.rg_Checked, 0);
        QCOMPARE(w.rg_LengthSizeOption.rg_Checked, 1);
        QCOMPARE(w.rg_LengthCombo.rg_GetText(), QStringLiteral(">1000"));
        // The caption is not set by the test. It follows from the restored size option, so this
        // shows that the option rules are applied on loading too.
        QCOMPARE(w.rg_LengthCombo.rg_Caption, QStringLiteral("大小"));
        QCOMPARE(w.rg_UnitCombo.rg_GetText(), QStringLiteral("MB"));
        QCOMPARE(w.rg_KeywordCombo.rg_GetText().split(QRegularExpression(QStringLiteral("\r?\n"))),
                 QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(w.rg_IgnoreCaseCheck.rg_Checked, 1);
        QCOMPARE(w.rg_TimeCompareCombo.rg_GetText(), QStringLiteral("自动"));
        QVERIFY(w.close());
    }
    QFile again(ini);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), bytes);
    QCOMPARE(QFileInfo(ini).lastModified(), written);
}

// The old file stays when the settings cannot be written at the close, and the user is told that
// the new ones were lost.
void tst_main_window::settingsThatCannotBeWrittenAreReported()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    // Puts a valid but empty settings file in place, just the byte order mark, so that the last
    // check can tell an untouched file from a rewritten one.
    QVERIFY(testsupport::writeRaw(ini, QByteArray("\xFF\xFE", 2)));
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    clickOption(w.rg_TextNameOption);
    // Installed after the start, so that the one box counted below comes from the close.
    testsupport::ScriptedMessageBoxes boxes;
    plat::failForTesting(plat::FsOp::Write, ini);
    // The close itself still succeeds: a failed save is reported but does not keep the window
    // open.
    QVERIFY(w.close());
    plat::clearFailuresForTesting();
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("保存设置失败：") + ini);
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(testsupport::readRaw(ini), QByteArray("\xFF\xFE", 2));
}

// An index past the end of a group, 9 in a group of four, must load without a crash and leave no
// member chosen. The keyword and match mode boxes are then disabled.
void tst_main_window::outOfRangeGroupIndex()
{
    // The file is built by hand as a byte order mark and the raw UTF-16 units, so the byte length
    // is the number of characters times 2. The units are in the byte order of the machine, which
    // matches the FF FE mark on a little-endian one.
    QVERIFY(testsupport::writeRaw(
        m_home->programFolder() + QStringLiteral("/软件配置.ini"),
        QByteArray("\xFF\xFE") +
            QByteArray(
                reinterpret_cast<const char*>(QStringLiteral("[主界面]\r\nVelmora选中框单选类文字筛选=9\r\n").utf16()),
                QStringLiteral("[主界面]\r\nVelmora选中框单选类文字筛选=9\r\n").size() * 2)));
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    for (auto* box : {&w.rg_TextOffOption, &w.rg_TextNameOption, &w.rg_TextContentOption, &w.rg_TextBothOption})
        QCOMPARE(box->rg_Checked, 0);
    QCOMPARE(w.rg_KeywordCombo.rg_Disabled, 1);
    QCOMPARE(w.rg_MatchModeCombo.rg_Disabled, 1);
}

// Each row picks one option, by object name, in a window that otherwise has its defaults, so the
// disabled states come from that option alone. A 1 means disabled. For "md5" just the last of the
// eight controls, the duplicates list, is usable.
void tst_main_window::optionRules_data()
{
    QTest::addColumn<QString>("option");
    // Expected disabled states, in the order of the list in optionRules.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<int>>("disabled");
    // length, unit, html, blanks, similarity, cache, sample, list duplicates
    QTest::newRow("size") << QStringLiteral("137") << QStringLiteral("大小") << QList<int>{0, 0, 1, 1, 1, 1, 1, 1};
    QTest::newRow("text length") << QStringLiteral("136") << QStringLiteral("字数")
                                 << QList<int>{0, 1, 0, 0, 1, 1, 1, 1};
    QTest::newRow("md5") << QStringLiteral("118") << QStringLiteral("长度") << QList<int>{1, 1, 1, 1, 1, 1, 1, 0};
    QTest::newRow("dup name") << QStringLiteral("116") << QStringLiteral("长度") << QList<int>{1, 1, 1, 1, 0, 1, 1, 0};
    QTest::newRow("dup text") << QStringLiteral("115") << QStringLiteral("长度") << QList<int>{1, 1, 1, 1, 0, 0, 0, 0};
}

void tst_main_window::optionRules()
{
    QFETCH(QString, option);
    QFETCH(QString, caption);
    QFETCH(QList<int>, disabled);
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    auto* box = w.findChild<rg_VelmoraXuanZhongKuang1*>(option);
    QVERIFY(box);
    clickOption(*box);
    QCOMPARE(w.rg_LengthCombo.rg_Caption, caption);
    // The check boxes show that they are disabled through their visual state, while the combo
    // boxes have a rg_Disabled field. This turns the former into the same 0 or 1, so that all
    // eight can be compared as one list and a failure shows in a single check.
    auto checkOff = [](const rg_VelmoraXuanZhongKuang1& b) {
        return b.rg_VisualState == rg_VelmoraAnNiu1::Disabled ? 1 : 0;
    };
    const QList<int> actual{w.rg_LengthCombo.rg_Disabled,        w.rg_UnitCombo.rg_Disabled,
                            checkOff(w.rg_ExcludeHtmlTagsCheck), checkOff(w.rg_ExcludeBlanksCheck),
                            w.rg_SimilarityCombo.rg_Disabled,    w.rg_CacheModeCombo.rg_Disabled,
                            checkOff(w.rg_SampleDedupCheck),     w.rg_ListDuplicatesCombo.rg_Disabled};
    QCOMPARE(actual, disabled);
    if (checkOff(w.rg_ExcludeHtmlTagsCheck)) {
        // A disabled check box is deaf to clicks.
        QTest::mouseClick(&w.rg_ExcludeHtmlTagsCheck, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(w.rg_ExcludeHtmlTagsCheck.rg_Checked, 0);
    }
}

// At 1600 x 900 the list ends at 585 + 1004 = 1589 and 141 + 747 = 888, again 11 and 12 pixels
// short of the client edges, while its top left corner stays put. Minimizing must not lay the list
// out again, so its size is the same afterwards.
void tst_main_window::resizeFollowsClient()
{
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    w.resize(1600, 900);
    QCoreApplication::processEvents();
    QCOMPARE(w.rg_ResultList.geometry(), QRect(585, 141, 1004, 747));
    QCOMPARE(w.rg_Banner.width(), 1600);
    w.showMinimized();
    QCoreApplication::processEvents();
    QCOMPARE(w.rg_ResultList.size(), QSize(1004, 747));
}

// Closing while a run is active may not tear the window down under the loop that is still using
// it. The close only sets the run's stop flag; the real close, with its saving of the settings,
// follows once the run has ended.
void tst_main_window::closeWaitsForRunningLoop()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    std::atomic<qint32> stop{0};
    bool visibleAfterRequest = false;
    {
        // Registers the stop flag as an active run for as long as the block lasts. Leaving the
        // block is what lets the pending close go on, so the checks on the still open window stand
        // inside it.
        plat::ActiveRuns::Guard run(&stop);
        // The loop pumps events until its stop flag is set, as a filter run does.
        QTimer::singleShot(0, &w, [&] {
            w.close();
            visibleAfterRequest = w.isVisible();
        });
        int rounds = 0;
        // The bound on the rounds turns a stop flag that is never set into a failed check instead
        // of a test that hangs.
        while (!stop.load() && ++rounds < 100000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(stop.load());
        QVERIFY(w.isVisible());
        QVERIFY(!QFileInfo::exists(ini));
    }
    // The value was taken directly after close() inside the timer call, so this shows that the
    // window was not hidden even for a moment there.
    QVERIFY(visibleAfterRequest);
    // Once the loop has returned, the window closes by the normal path, once.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(QFileInfo::exists(ini));
    const QDateTime written = QFileInfo(ini).lastModified();
    // Closing the window again must not save a second time; the unchanged time stamp proves it.
    QVERIFY(w.close());
    QCoreApplication::processEvents();
    QCOMPARE(QFileInfo(ini).lastModified(), written);
}

// The sizes are chosen so that text order and value order differ: as text "1 MB" comes before "2
// KB" and "900 B", by value 900 < 2048 < 1048576. A first header click sorts upwards and a second
// one on the same column downwards.
void tst_main_window::headerSortsSizeByValue()
{
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_VelmoraChaoLieKuang1& list = program.rg_MainWindow.rg_ResultList;
    list.rg_AddRow(u"b.txt", 0, 2048, u"2 KB");
    list.rg_AddRow(u"a.txt", 0, 900, u"900 B");
    list.rg_AddRow(u"c.txt", 0, 1048576, u"1 MB");
    list.rg_HeaderClicked.fire(&list, 0, 1);
    QCOMPARE(list.rg_GetCellText(0, 1), QStringLiteral("900 B"));
    QCOMPARE(list.rg_GetCellText(1, 1), QStringLiteral("2 KB"));
    QCOMPARE(list.rg_GetCellText(2, 1), QStringLiteral("1 MB"));
    list.rg_HeaderClicked.fire(&list, 0, 1);
    QCOMPARE(list.rg_GetCellText(0, 1), QStringLiteral("1 MB"));
    QCOMPARE(list.rg_GetCellText(2, 1), QStringLiteral("900 B"));
    // Only the first column is edited in place.
    qint32 editColumn = -1;
    // An answer of 1 refuses the edit and 0 lets it start. The -1 handed to fireOr equals neither,
    // so it cannot be mistaken for an answer of the window's handler.
    QCOMPARE(list.rg_CellEditStarting.fireOr(-1, &list, 0, 0, 1, 2, editColumn), 1);
    QCOMPARE(list.rg_CellEditStarting.fireOr(-1, &list, 0, 0, 0, 2, editColumn), 0);
}

namespace {

// Overrides the operations behind the window's events and only notes their arguments, so a test
// can see which one was called, with what and in which order, without touching files.
class RecordingWindow : public rg_ZhuChuangKouLei {
public:
    QList<QStringList> started;
    QList<QStringList> listed;
    void rg_StartFilter(const QStringList& paths) override { started.append(paths); }
    void rg_AddDroppedFilesToList(const QStringList& paths) override { listed.append(paths); }
    QStringList rowCalls;
    void rg_OpenRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row) override
    {
        // The comparison is written as 1 or 0, so "open 1 2" reads as row 2 of the result list,
        // and a wrong list pointer would show as 0.
        rowCalls.append(QStringLiteral("open %1 %2").arg(list == &rg_ResultList).arg(row));
    }
    void rg_LocateRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row) override
    {
        rowCalls.append(QStringLiteral("locate %1 %2").arg(list == &rg_ResultList).arg(row));
    }
    qint32 rg_RenameRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row, qint32 column, const QString& oldText,
                            const QString& newText) override
    {
        // The two names are filled in by one arg call with two arguments, so a percent sign
        // followed by a digit in the old name is not taken for a place marker.
        rowCalls.append(QStringLiteral("rename %1 %2 %3 %4 %5")
                            .arg(list == &rg_ResultList)
                            .arg(row)
                            .arg(column)
                            .arg(oldText, newText));
        return 1;
    }
};

// Records each compare task and holds it until released.
class PoolWindow : public rg_ZhuChuangKouLei {
public:
    std::mutex mutex;
    std::condition_variable releasedChanged;
    bool released = false;
    QList<qint64> order;
    QList<QThread*> threads;
    std::atomic<int> entered{0};
    std::atomic<bool> sawStop{false};
    void runCompareTask(qint64 queuedIndex, qint64 otherIndex) override
    {
        std::unique_lock lock(mutex);
        // Packs both indexes into one number: task (7, 3) becomes 703.
        order.append(queuedIndex * 100 + otherIndex);
        threads.append(QThread::currentThread());
        ++entered;
        // The wait gives the mutex up while it sleeps, so the test can take it to set released.
        // That flag is never cleared, so later tasks pass straight through. The stop request is
        // read only after the wait, when the close has already been made.
        releasedChanged.wait(lock, [this] { return released; });
        if (compareStopRequested())
            sawStop = true;
    }
};

// Sends the enter event before the drop, the order in which a real drag arrives. sendEvent returns
// after the event has been handled, so the mime data on the stack outlives both events.
void dropUris(QWidget* target, const QByteArray& uris)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uris);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

}  // namespace

// Two files dropped on the start button arrive as one call with both paths, and %20 is decoded to
// a space. Drops on the view button and the case check must reach neither list, which the exact
// comparisons cover.
void tst_main_window::dropsReachStartAndList()
{
    RecordingWindow w;
    QVERIFY(w.rg_CreateMainWindow());
    const QByteArray two("file:///tmp/a%20b\r\nfile:///tmp/c.txt\r\n");
    dropUris(&w.rg_StartButton, two);
    dropUris(&w.rg_ResultList, QByteArray("file:///tmp/d\r\n"));
    dropUris(&w.rg_ViewButton, two);
    dropUris(&w.rg_IgnoreCaseCheck, two);
    QCOMPARE(w.started, QList<QStringList>({{QStringLiteral("/tmp/a b"), QStringLiteral("/tmp/c.txt")}}));
    QCOMPARE(w.listed, QList<QStringList>({{QStringLiteral("/tmp/d")}}));
}

void tst_main_window::pasteAndSelectAll()
{
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    QGuiApplication::clipboard()->setText(QStringLiteral("甲\n乙"));
    w.rg_PasteButton.rg_Clicked.fire(&w.rg_PasteButton, 0);
    QCOMPARE(w.rg_KeywordCombo.rg_GetText().split(QRegularExpression(QStringLiteral("\r?\n"))),
             QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
    QGuiApplication::clipboard()->clear();
    // Pasting from an empty clipboard replaces the old keywords with nothing; it does not leave
    // them standing.
    w.rg_PasteButton.rg_Clicked.fire(&w.rg_PasteButton, 0);
    QCOMPARE(w.rg_KeywordCombo.rg_GetText(), QString());

    for (const char16_t* name : {u"a", u"b", u"c"})
        w.rg_ResultList.rg_AddRow(name, 0, 1);
    // Starts from a partial selection, so that selecting all has to extend it and not only fill an
    // empty one.
    w.rg_ResultList.setSelectedRows({1});
    w.rg_SelectAllButton.rg_Clicked.fire(&w.rg_SelectAllButton, 0);
    QCOMPARE(w.rg_ResultList.selectedRows(), QList<qint32>({0, 1, 2}));
}

// Fires the list's events directly and checks that row and column come through in the right
// places: the double-click on row 2 opens it and the right button on row 1 locates that file.
void tst_main_window::rowEventsReachTheirOperations()
{
    RecordingWindow w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    list.rg_RowDoubleClicked.fire(&list, 0, 2, 1);
    QCOMPARE(list.rg_RowRightButtonDown.fireOr(-1, &list, 0, 1, 0), 0);
    // The rename's answer goes back to the list: 1 keeps the old text.
    QCOMPARE(list.rg_CellEditCommitted.fireOr(-1, &list, 0, 0, 0, QStringLiteral("a.txt"), QStringLiteral("b.txt")), 1);
    QCOMPARE(w.rowCalls, QStringList({QStringLiteral("open 1 2"), QStringLiteral("locate 1 1"),
                                      QStringLiteral("rename 1 0 0 a.txt b.txt")}));
}

// Real clicks on the result list, as the window system delivers them: a second, slower click on a
// selected name renames it in place, a double-click opens it and renames nothing, a click below the
// rows clears the selection.
void tst_main_window::resultListClicks()
{
    RecordingWindow w;
    QVERIFY(w.rg_CreateMainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    for (const char16_t* name : {u"a.txt", u"b.txt", u"c.txt"})
        list.rg_AddRow(name, 0, 1);
    QWidget* body = list.bodySurface();
    QVERIFY(body);
    QTRY_VERIFY(list.rg_IconTextX > 0);  // where the names start is known once the rows are drawn
    // Inside the name column, right of the row's icon.
    const auto at = [&](qint32 row) { return body->mapTo(&w, QPoint(list.rg_IconTextX + 20, row * list.pitch() + 3)); };
    // The clicks go to the native window, not to the list widget, so Qt's own routing finds the
    // widget under the point. That is why the positions above are mapped to window coordinates.
    QWindow* window = w.windowHandle();

    QTest::mouseClick(window, Qt::LeftButton, {}, at(1));
    QCOMPARE(list.selectedRows(), QList<qint32>({1}));
    QVERIFY(!list.isEditing());
    QTest::mouseClick(window, Qt::LeftButton, {}, at(1));  // after the double-click time
    QVERIFY(list.isEditing());
    QCOMPARE(list.editBox()->text(), QStringLiteral("b.txt"));
    list.rg_EndCellEdit();

    QTest::mouseDClick(window, Qt::LeftButton, {}, at(2));
    // The exact list also shows that ending the untouched edit of b.txt above sent no rename.
    QCOMPARE(w.rowCalls, QStringList({QStringLiteral("open 1 2")}));
    QVERIFY(!list.isEditing());
    QCOMPARE(list.selectedRows(), QList<qint32>({2}));

    // With three rows the last one has index 2, so a point at row 5 lies below them all.
    QTest::mouseClick(window, Qt::LeftButton, {}, at(5));
    QVERIFY(list.selectedRows().isEmpty());
    QVERIFY(!list.isEditing());
}

// Holds one task inside a worker, closes the window meanwhile and follows the pool to its end. The
// two tasks still queued run as well, and the newest one goes first, which gives 703, 702, 701.
void tst_main_window::poolTasksRunOffGuiThreadAndHoldClose()
{
    PoolWindow w;
    QVERIFY(w.rg_CreateMainWindow());
    // Queued before any worker runs, so the single worker's order shows which task it takes first.
    for (qint64 other = 1; other <= 3; ++other)
        w.rg_ComparePool.rg_AddTask(7, other);
    QCOMPARE(w.rg_ComparePool.setWantedWorkers(1), 0);
    // Waits until the worker is inside the task, so that the close below is sure to meet running
    // work.
    QTRY_COMPARE(w.entered.load(), 1);

    // A close while the task runs stops the compare and leaves the window up.
    w.close();
    QVERIFY(w.isVisible());
    QVERIFY(w.compareStopRequested());
    {
        std::lock_guard lock(w.mutex);
        w.released = true;
    }
    // Wakes the worker after the mutex has been given up, so that it does not wake only to wait
    // for the lock.
    w.releasedChanged.notify_all();

    // Once the pool's work has ended the window closes by the normal path.
    QTRY_VERIFY(!w.isVisible());
    QTRY_VERIFY(w.rg_ComparePool.isIdle());
    QVERIFY(w.sawStop.load());
    std::lock_guard lock(w.mutex);
    QCOMPARE(w.order, QList<qint64>({703, 702, 701}));
    for (QThread* thread : w.threads)
        QVERIFY(thread != QCoreApplication::instance()->thread());
}

// The generated main needs only the class declaration, so it can stand before the test bodies that
// follow. A new test takes part by being declared among the private slots.
QTEST_MAIN(tst_main_window)
// A press on the source or target path of the name-clash panel shows that file in the file
// manager; a press on the panel's title shows nothing.
void tst_main_window::nameClashPathsAreShownInTheFileManager()
{
    // The space and the non-ASCII character make the URI differ from the plain path, so handing
    // over an unencoded path would fail the comparison.
    const QString source = m_home->path() + QStringLiteral("/源 a.txt");
    const QString target = m_home->path() + QStringLiteral("/b.txt");
    for (const QString& path : {source, target})
        QVERIFY(plat::writeFileSafely(path, QByteArray("x")));
    QList<QByteArray> shown;
    // cleanup does not reset this hook, so the previous one is kept and put back once the window
    // is gone.
    const plat::FileManagerShower previous = plat::setFileManagerForTesting([&](const QList<QByteArray>& uris) {
        shown += uris;
        return true;
    });
    {
        rg_ZhuChuangKouLei w;
        QVERIFY(w.rg_CreateMainWindow());
        w.rg_NameClashSourceLabel.setTagText(source);
        w.rg_NameClashTargetLabel.setTagText(target);
        // The title gets a path as well, so its silence cannot come from an empty tag.
        w.rg_NameClashTitleLabel.setTagText(source);
        w.rg_NameClashTitleLabel.rg_LeftButtonDown.fire(&w.rg_NameClashTitleLabel, 0, 1, 1);
        QVERIFY(shown.isEmpty());
        w.rg_NameClashSourceLabel.rg_LeftButtonDown.fire(&w.rg_NameClashSourceLabel, 0, 1, 1);
        w.rg_NameClashTargetLabel.rg_LeftButtonDown.fire(&w.rg_NameClashTargetLabel, 0, 1, 1);
    }
    plat::setFileManagerForTesting(previous);
    QCOMPARE(shown, QList<QByteArray>({plat::fileUriFromPath(source), plat::fileUriFromPath(target)}));
}

namespace {

// Names a control for the failure message, by class name when it has no object name. A control 160
// in a parent without a name reads "160 (14,899 848x96 in )".
QString controlName(const QWidget* w)
{
    const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QRect r = w->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5 in %6)")
        .arg(id)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(w->parentWidget() ? w->parentWidget()->objectName() : QString());
}

// The window and its panels hold controls side by side; any other widget is one control, and its
// parts may lie over each other (a list's scroll bar over its body).
bool holdsControls(const QWidget* w, const QWidget& window)
{
    // Also answers false for a null pointer, which commonAncestor may return, as the cast of null
    // yields null.
    return w == &window || dynamic_cast<const rg_VelmoraXuanZeGa6*>(w);
}

// Climbs from a and stops at the first widget that is b or contains it, so the nearest shared
// ancestor wins. If one of the two contains the other, that one is returned.
const QWidget* commonAncestor(const QWidget* a, const QWidget* b)
{
    for (const QWidget* w = a; w; w = w->parentWidget())
        if (w == b || w->isAncestorOf(b))
            return w;
    return nullptr;
}

// Where a control's own drawing (its texts and glyphs: every pixel that is not its background,
// apart from a frame 2 design pixels wide that a neighbour may share) does not reach the window
// because another control lies over it, one line per pair with the number of pixels hidden.
QStringList coveredDrawings(QWidget& window)
{
    const int frame = plat::ui::designToPixels(2);
    const QImage full = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QMap<QPair<QWidget*, QWidget*>, int> hidden;
    for (QWidget* lower : window.findChildren<QWidget*>()) {
        // Hidden controls draw nothing, separate top-level windows are not part of the window's
        // picture, and an empty size leaves nothing to compare.
        if (!lower->isVisible() || lower->isWindow() || lower->size().isEmpty())
            continue;
        const QImage own = lower->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The part of the control its ancestors leave visible, in its own coordinates.
        QRect visible = lower->rect();
        for (QWidget* ancestor = lower->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            // Maps the ancestor's origin into the control's coordinates: a control at (10, 10)
            // sees it at (-10, -10). The window is clipped against too before the loop ends, which
            // keeps the later reads inside its picture.
            visible &= QRect(lower->mapFrom(ancestor, QPoint(0, 0)), ancestor->size());
            if (ancestor == &window)
                break;
        }
        // Its background: the colour it has most of.
        QHash<QRgb, int> counts;
        for (int y = 0; y < own.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(own.constScanLine(y));
            for (int x = 0; x < own.width(); ++x)
                ++counts[line[x]];
        }
        QRgb background = 0;
        int most = -1;
        // Starting from -1 makes the first colour win at once. Between equally frequent colours
        // the hash order decides.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        const QPoint origin = lower->mapTo(&window, QPoint(0, 0));
        visible &= lower->rect().adjusted(frame, frame, -frame, -frame);
        for (int y = visible.top(); y <= visible.bottom(); ++y) {
            const auto* ownLine = reinterpret_cast<const QRgb*>(own.constScanLine(y));
            const auto* fullLine = reinterpret_cast<const QRgb*>(full.constScanLine(origin.y() + y));
            for (int x = visible.left(); x <= visible.right(); ++x) {
                const QRgb c = ownLine[x];
                // Pixels that are not opaque mix with what lies below and so differ without being
                // covered; background and unchanged pixels hide nothing.
                if (qAlpha(c) != 255 || c == background || fullLine[origin.x() + x] == c)
                    continue;
                QWidget* upper = window.childAt(origin + QPoint(x, y));
                // A control's own children are part of its grab and do not cover it. The nearest
                // shared ancestor must be the window or a panel, otherwise both are parts of one
                // control and may overlap.
                if (upper && upper != lower && !lower->isAncestorOf(upper) &&
                    holdsControls(commonAncestor(lower, upper), window))
                    ++hidden[{lower, upper}];
            }
        }
    }
    QStringList lines;
    // The map is sorted by pointer, so the order of the lines can change from run to run.
    for (auto it = hidden.cbegin(); it != hidden.cend(); ++it)
        lines << QStringLiteral("%1 hides %2 pixels of %3")
                     .arg(controlName(it.key().second))
                     .arg(it.value())
                     .arg(controlName(it.key().first));
    return lines;
}

}  // namespace

// The fractional scale is there because rounding can move neighbouring edges against each other in
// ways the whole factors do not show.
void tst_main_window::noControlCoversAnother_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
}

// No control of the main window lies over another's text or drawing (the case check once covered
// the caption "匹配模式" and the top of the chosen mode), with every panel's controls enabled.
void tst_main_window::noControlCoversAnother()
{
    QFETCH(double, scale);
    plat::ui::setScaleFactorForTesting(scale);
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    // Choosing these four options goes through the radio groups, so the window's rules enable the
    // dependent controls, which are then drawn in their normal colours.
    for (auto* on : {&w.rg_TextBothOption, &w.rg_LengthSizeOption, &w.rg_TimeModifiedOption, &w.rg_DupNameOption})
        on->rg_RadioGroup->rg_CheckMember(on);
    // Lets pending layout and paint events finish before the window is grabbed.
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral("tests/screenshots"));
    w.grab().save(QStringLiteral("tests/screenshots/main_window_%1.png").arg(scale));
    const QStringList covered = coveredDrawings(w);
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u'\n')));
}

#include "tst_main_window.moc"
