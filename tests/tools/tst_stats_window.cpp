// The file statistics window: its face, its settings, the counts it lists and sums, the copy,
// choose and open buttons, and stopping or closing while a run walks.
#include "app/startup.h"
#include "controls/control_state_store.h"
#include "platform/clipboard.h"
#include "platform/modal.h"
#include "platform/shell_open.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "tools/stats_window.h"
#include "tree/folder_browse.h"
#include "util/path_commands.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <utility>

using namespace rg_Quorin_app;

namespace {

// The event pump of the runs: counts its calls and runs a test's action once, at the next call.
int g_pumps = 0;
// Emptied before it runs, so an action that should run at every pump has to put itself here again.
std::function<void()> g_atNextPump;
void testPump()
{
    ++g_pumps;
    // The slot is emptied before the action runs, so an action may store itself again for the
    // following pump, and a pump nested inside the action does not run it twice.
    if (auto action = std::exchange(g_atNextPump, {}))
        action();
}

// Waits move the test's clock; an action may run at the first wait.
testsupport::ManualClock* g_clock = nullptr;
std::function<void()> g_atFirstSleep;
// Stands in for a real wait: no time passes but the test clock's, so a pause of half a second
// costs the test nothing.
void testSleep(quint32 ms)
{
    if (auto action = std::exchange(g_atFirstSleep, {}))
        action();
    // Moved only after the action, so whatever the action does happens while the wait is still
    // under way.
    g_clock->advance(ms);
}

// Joins only the cells the row has. A folder without sums has three, as in "T/data/sub/leaf|2|0",
// and one with sums has five, so the text also tells whether the sums were ever written.
QString rowText(const rg_VelmoraChaoLieKuang1& list, qint32 row)
{
    const qint32 cells = list.rowAt(row).cellCount();
    QStringList parts;
    for (qint32 c = 0; c < cells; ++c)
        parts.append(list.rg_GetCellText(row, c));
    return parts.join(QLatin1Char('|'));
}

// The rows from top to bottom as the list holds them, so comparing the result checks the order as
// well as the contents.
QStringList rowsOf(const rg_VelmoraChaoLieKuang1& list)
{
    QStringList rows;
    for (qint32 r = 0; r < list.rowCount(); ++r)
        rows.append(rowText(list, r));
    return rows;
}

// The settings file: UTF-16LE after its byte-order mark.
QString settingsText(const QString& path)
{
    // Without the mark the result is a null string, in which no expected line is found, so a
    // missing file fails the caller's check.
    const QByteArray bytes = testsupport::readRaw(path);
    if (!bytes.startsWith("\xFF\xFE"))
        return QString();
    // The length is given in 16-bit units: a file of 12 bytes has 2 for the mark and 10 for the
    // text, which makes 5 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Fires the click event directly, with the button as its own sender. The handler runs inside this
// call, so a run or a copy is over when it returns.
void press(rg_VelmoraAnNiu1& button) { button.rg_Clicked.fire(&button, 0); }

bool makeFiles(const QString& folder, int count, const QString& stem = QStringLiteral("f"))
{
    // Parents made on the way get no files, which is why "data" and "data/sub" count 0 files of
    // their own when only "leaf" is filled.
    if (!plat::makeFolderChain(folder))
        return false;
    for (int i = 0; i < count; ++i)
        if (!testsupport::writeRaw(folder + QLatin1Char('/') + stem + QString::number(i) + QStringLiteral(".txt"), ""))
            return false;
    return true;
}

}  // namespace

// The tests share one read-only tree of folders, made once, while the home folder, the settings
// and the clock are new for each test. A test that changed the tree would change the counts the
// others expect.
class tst_stats_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this and cleanup() around every test function and around every row of a
    // function that has a _data table.
    void init();
    void cleanup();
    void faceAtScale_data();
    void faceAtScale();
    void defaultsAndColumns();
    void runs_data();
    void runs();
    void rootFolderOfTheSystem();
    void missingRootKeepsRows_data();
    void missingRootKeepsRows();
    void copyButtons();
    void headerSorts();
    void chooseAndOpen();
    void settingsAndSecondOpening();
    void pressAtFirstPumpStops();
    void closeAtFirstPumpStopsAndSaves();
    void escapeCloses_data();
    void escapeCloses();
    void sortDuringRunKeepsSums();
    void headerFollowsTheCountAndTellsUnreadableFolders();
    void mainWindowCloseWaitsForRun();

private:
    // Root text with "T" standing for the fixture folder.
    QString t(const QString& relative) const { return QString(relative).replace(QStringLiteral("T"), m_t); }
    // Fills in the folder and the depth, presses start and returns when the run is over. Depth
    // index 0 walks the folder alone, 1 all its sub-folders and 2 one level of them.
    void startRun(rg_WenJianTongJiChuangKouLei& w, const QString& root, qint32 depthIndex = 1);

    std::unique_ptr<testsupport::TempHome> m_home;
    // Owned here; g_clock only borrows it for the sleep function.
    std::unique_ptr<testsupport::ManualClock> m_clock;
    // Path of the shared tree. t() puts it in place of every capital T, so the relative names
    // passed to t() must hold no other one.
    QString m_t;
};

void tst_stats_window::initTestCase()
{
    // One fixture for every test, under its own temporary folder.
    static testsupport::TempHome fixtures;
    // The tree's home is a static local, so it outlives every m_home and goes only when the
    // program ends.
    m_t = fixtures.path() + QStringLiteral("/T");
    QVERIFY(makeFiles(m_t + QStringLiteral("/data/sub/leaf"), 2));
    // A folder of exactly 100 matching files, one of 99, beside 100 files of their parent.
    QVERIFY(makeFiles(m_t + QStringLiteral("/th"), 100));
    // With the 100 files of "th" itself these pin down the limit: at 100 this folder is listed and
    // its neighbour with 99 is not, yet both add to the parent's sum.
    QVERIFY(makeFiles(m_t + QStringLiteral("/th/hundred"), 100));
    QVERIFY(makeFiles(m_t + QStringLiteral("/th/ninety9"), 99));
    // Patterns without regard to case, dot files, a hidden folder and a link to a folder.
    const QString mix = m_t + QStringLiteral("/mix");
    QVERIFY(makeFiles(mix + QStringLiteral("/x"), 1));
    QVERIFY(makeFiles(mix + QStringLiteral("/.git"), 3));
    for (const char* name : {"a.txt", "b.TXT", "c.log", ".h.txt"})
        QVERIFY(testsupport::writeRaw(mix + QLatin1Char('/') + QLatin1String(name), ""));
    // The link leads to "x" beside it. If it were counted or followed, "mix" would show two
    // sub-folders and the file of "x" would be summed twice.
    QCOMPARE(::symlink(plat::pathToBytes(mix + QStringLiteral("/x")).constData(),
                       plat::pathToBytes(mix + QStringLiteral("/link")).constData()),
             0);
    QVERIFY(plat::makeFolderChain(m_t + QStringLiteral("/empty")));
    // Ten sub-folders with a file each, for the runs that stop early.
    for (int i = 0; i < 10; ++i)
        QVERIFY(makeFiles(m_t + QStringLiteral("/many/d") + QString::number(i), 1));
    // A folder name that is not UTF-8.
    const QByteArray bad = plat::pathToBytes(m_t) + "/bad\xff";
    // Made from raw bytes, because 0xFF occurs in no UTF-8 text. The copy test later names this
    // folder with U+DCFF in place of that byte.
    QCOMPARE(::mkdir(bad.constData(), 0755), 0);
    // GBK "资料" holding GBK "报告".
    QCOMPARE(::mkdir((plat::pathToBytes(m_t) + "/\xD7\xCA\xC1\xCF").constData(), 0755), 0);
    // mkdir makes one level at a time, so the outer folder has to exist first.
    QCOMPARE(::mkdir((plat::pathToBytes(m_t) + "/\xD7\xCA\xC1\xCF/\xB1\xA8\xB8\xE6").constData(), 0755), 0);
    QVERIFY(testsupport::writeRaw(
        plat::pathFromBytes(plat::pathToBytes(m_t) + "/\xD7\xCA\xC1\xCF/\xB1\xA8\xB8\xE6/a.txt"), ""));
    // The folder needs a file to be listed at all, as a folder holding nothing gets no row.
    QVERIFY(testsupport::writeRaw(bad + "/f.txt", ""));
}

void tst_stats_window::init()
{
    // A new home for each test keeps the settings saved by one window out of the next test's
    // defaults.
    m_home = std::make_unique<testsupport::TempHome>();
    m_clock = std::make_unique<testsupport::ManualClock>();
    g_clock = m_clock.get();
    // The store outlives the tests, so the values of the previous one are dropped before the new
    // file is loaded.
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
    // As the program's start does: the settings file is where the windows save.
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_LoadFromFile(
        m_home->programFolder() + QStringLiteral("/软件配置.ini"), 2);
    // The hooks are in place before a test makes its window, so no run pumps real events and no
    // copy waits in real time.
    plat::setPumpForTesting(testPump);
    plat::setSleepForTesting(testSleep);
    plat::clearRecordedClipboardText();
    g_pumps = 0;
    // An action left over from a failed test refers to that test's local variables, which are
    // gone, so it must not reach the next pump.
    g_atNextPump = {};
    g_atFirstSleep = {};
}

void tst_stats_window::cleanup()
{
    // Qt Test calls cleanup() after a failed test too, so hooks and handlers are taken back here
    // and not at the end of each test.
    plat::setPumpForTesting(nullptr);
    plat::setSleepForTesting(nullptr);
    plat::setMessageBoxHandler({});
    // This handler and the launcher below refer to local variables of the test that set them, so
    // they may not outlive it.
    plat::setModalHandler({});
    plat::setUriLauncherForTesting({});
    // The scale tests leave their own factor behind, and the other tests expect sizes at 1.0.
    plat::ui::setScaleFactorForTesting(1.0);
    // Cleared before the clock is destroyed, so the pointer never refers to a dead clock.
    g_clock = nullptr;
    m_clock.reset();
    m_home.reset();
}

// Everything set for the run, such as the filter, the limits or a pump action, has to be set
// before this call, as the whole run happens inside it.
void tst_stats_window::startRun(rg_WenJianTongJiChuangKouLei& w, const QString& root, qint32 depthIndex)
{
    w.rg_CountFolderCombo.rg_SetText(root);
    w.rg_CountDepthCombo.rg_SetCurrentIndex(depthIndex);
    // The first pump point of the run is due.
    m_clock->advance(1000);
    // Pressed while a run is under way, the same button stops that run instead of starting
    // another.
    press(w.rg_StartCountButton);
}

// The rectangles are in the pixels of the scaled window, relative to its client area. The child
// column holds the object name by which the control is found.
void tst_stats_window::faceAtScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("copy folders 1") << 1.0 << "101" << QRect(558, 561, 157, 27);
    QTest::newRow("copy counts 1.5") << 1.5 << "102" << QRect(1070, 842, 329, 41);
    QTest::newRow("list 1.25") << 1.25 << "103" << QRect(11, 150, 1153, 539);
    QTest::newRow("min folders 1") << 1.0 << "104" << QRect(233, 561, 213, 27);
    QTest::newRow("min files 1.5") << 1.5 << "105" << QRect(14, 842, 320, 41);
    QTest::newRow("start 1.5") << 1.5 << "106" << QRect(14, 83, 1383, 80);
    QTest::newRow("folder 1") << 1.0 << "107" << QRect(9, 13, 483, 27);
    QTest::newRow("choose 1.25") << 1.25 << "108" << QRect(614, 16, 60, 34);
    QTest::newRow("filter 1") << 1.0 << "109" << QRect(717, 13, 215, 27);
    QTest::newRow("depth 1.5") << 1.5 << "110" << QRect(824, 20, 239, 41);
}

void tst_stats_window::faceAtScale()
{
    QFETCH(double, scale);
    QFETCH(QString, child);
    QFETCH(QRect, rect);
    // Set before the window is made, so that the window and its controls are laid out at this
    // factor.
    plat::ui::setScaleFactorForTesting(scale);
    rg_WenJianTongJiChuangKouLei w;
    QVERIFY(w.openWindow(nullptr));
    // Sizes round half up: at 1.5 the width is 1417.5 and becomes 1418, the height 898.5 and
    // becomes 899.
    QCOMPARE(w.size(), QSize(int(945 * scale + 0.5), int(599 * scale + 0.5)));
    // Only the window's own children are searched, so a widget inside one of the controls cannot
    // be taken for the control.
    auto* widget = w.findChild<QWidget*>(child, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), rect);
}

// Checks the window as it opens with no saved settings, which holds because init() gives it an
// empty home and an empty store.
void tst_stats_window::defaultsAndColumns()
{
    rg_WenJianTongJiChuangKouLei w;
    QVERIFY(w.openWindow(nullptr));
    QVERIFY(w.isWindow());
    QCOMPARE(w.windowTitle(), QStringLiteral("文件统计 - 统计指定文件夹下有多少个文件和目录"));
    QCOMPARE(w.rg_StartCountButton.rg_GetCaption(), QStringLiteral("开始统计"));
    QCOMPARE(w.rg_StartCountButton.fontDescription(), QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0"));
    QCOMPARE(w.rg_CountChooseButton.rg_GetCaption(), QStringLiteral("选择"));
    QCOMPARE(w.rg_CopyFoldersButton.rg_GetCaption(), QStringLiteral("复制统计结果文件夹"));
    QCOMPARE(w.rg_CopyFolderCountsButton.rg_GetCaption(), QStringLiteral("复制统计结果文件夹及数量"));
    // Each button's state colours come from its theme colour, which it draws its text and border in.
    const QList<std::pair<rg_VelmoraAnNiu1*, qint32>> themes = {{&w.rg_CopyFoldersButton, 0xB41B3D},
                                                                {&w.rg_CopyFolderCountsButton, 0xB41B3D},
                                                                {&w.rg_StartCountButton, 0x008000},
                                                                {&w.rg_CountChooseButton, 0x004386}};
    // Only the first colour of each state list is compared.
    for (const auto& [button, theme] : themes) {
        QCOMPARE(button->rg_TextColors[0], theme);
        QCOMPARE(button->rg_BorderColors[0], theme);
    }
    QCOMPARE(w.rg_CountDepthCombo.rg_GetText(), QStringLiteral("所有子文件夹"));
    QCOMPARE(w.rg_CountDepthCombo.rg_Style, 2);
    QCOMPARE(w.rg_CountFilterCombo.rg_GetText(), QStringLiteral("*.*"));
    // "|" stays inside the filter's items.
    QCOMPARE(w.rg_CountFilterCombo.rg_GetItemText(3), QStringLiteral("*.htm|*.html|*.txt"));
    QCOMPARE(w.rg_CountFolderCombo.rg_NoDropButton, 1);
    QCOMPARE(w.rg_MinFilesCombo.rg_GetText(), QStringLiteral("不限"));
    QCOMPARE(w.rg_MinFilesCombo.rg_GetItemText(6), QStringLiteral("50000"));
    QCOMPARE(w.rg_MinFoldersCombo.rg_GetItemText(1), QStringLiteral("10"));
    QCOMPARE(w.rg_MinFoldersCombo.rg_Caption, QStringLiteral("本层目录数大于"));
    QCOMPARE(w.rg_MinFoldersCombo.shownTipText(), QStringLiteral("只列出本层目录数大于指定值的文件夹，开始统计前设置"));
    QCOMPARE(w.rg_MinFilesCombo.shownTipText(), QStringLiteral("只列出本层文件数量大于指定值的文件夹，开始统计前设置"));
    QCOMPARE(w.rg_FolderCountList.rg_MultiSelect, 1);
    QCOMPARE(w.rg_FolderCountList.rg_ClickClearsSelection, 1);
    const QStringList titles = {QStringLiteral("文件夹 (双击打开)"), QStringLiteral("本层文件数"),
                                QStringLiteral("本层目录数"), QStringLiteral("子层文件数"),
                                QStringLiteral("子层目录数")};
    QCOMPARE(w.rg_FolderCountList.columnCount(), 5);
    // The widths add up to 500 + 4 * 100 = 900, which fits the window's 945 at scale 1.
    for (qint32 i = 0; i < 5; ++i) {
        QCOMPARE(w.rg_FolderCountList.rg_GetColumnTitle(i), titles[i]);
        QCOMPARE(w.rg_FolderCountList.columnAt(i).rg_Width, i == 0 ? 500 : 100);
    }
    // The picture is kept beside the test program for looking at; only a failure to write it fails
    // the test.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(w.grab().save(folder + QStringLiteral("/stats_window.png")));
}

// A row's cells are the folder, its own files, its own sub-folders, then the files and the
// sub-folders counted below it. The last two are absent where no sub-folder was walked.
void tst_stats_window::runs_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("depth");  // the depth box's item index
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("minFiles");
    QTest::addColumn<QString>("minFolders");
    // The number the window should take from the text of the folder limit; 0 means no limit.
    QTest::addColumn<int>("minFoldersValue");
    QTest::addColumn<QStringList>("rows");  // cells joined by "|", absent cells left out
    const QString all = QStringLiteral("*.*"), none = QStringLiteral("不限");
    // "data" has no files and one sub-folder. Below it, "sub" adds 0 files and 1 folder, and
    // "leaf" adds 2 files and 0 folders, which gives the sums 2 and 1. Its own sub-folder is not
    // part of the second sum.
    const QStringList example = {"T/data|0|1|2|1", "T/data/sub|0|1|2|0", "T/data/sub/leaf|2|0"};
    QTest::newRow("all sub-folders") << "T/data" << 1 << all << none << none << 0 << example;
    QTest::newRow("trailing slash") << "T/data/" << 1 << all << none << none << 0 << example;
    // "sub" is counted as a sub-folder but not walked, so there are no sums.
    QTest::newRow("only the folder") << "T/data" << 0 << all << none << none << 0 << QStringList{"T/data|0|1"};
    // "leaf" counts as the one sub-folder of "sub" but its 2 files are out of reach, so the sums
    // of "data" are 0 files and 1 folder.
    QTest::newRow("one level") << "T/data" << 2 << all << none << none << 0
                               << QStringList{"T/data|0|1|0|1", "T/data/sub|0|1"};
    // The limit includes its own value, so folders with exactly 100 files are listed. "ninety9"
    // gets no row, but its files still reach the parent: 100 + 99 = 199.
    QTest::newRow("files at 100") << "T/th" << 1 << all << "100" << none << 0
                                  << QStringList{"T/th|100|2|199|0", "T/th/hundred|100|0"};
    // A typed limit is read up to its first character that is no digit, here as 250. No folder of
    // the tree has that many sub-folders, so nothing is listed.
    QTest::newRow("typed folder threshold") << "T/th" << 1 << all << none << "250abc" << 250 << QStringList{};
    // "th" has exactly 2 sub-folders and is listed; its two sub-folders have none and are left
    // out.
    QTest::newRow("folders at 2") << "T/th" << 1 << all << none << "2" << 2 << QStringList{"T/th|100|2|199|0"};
    // The 3 files are a.txt, b.TXT and .h.txt. The one sub-folder is "x", as neither the hidden
    // folder nor the link is counted.
    QTest::newRow("patterns, dot files, hidden folder, link")
        << "T/mix" << 1 << "*.txt" << none << none << 0 << QStringList{"T/mix|3|1|1|0", "T/mix/x|1|0"};
    // "c.log" fits two of the patterns but counts once, so the four files of "mix" give 4 and not
    // 5.
    QTest::newRow("several patterns") << "T/mix" << 0 << "*.log|*.TXT|c.*" << none << none << 0
                                      << QStringList{"T/mix|4|1"};
    // A folder with neither files nor sub-folders gets no row even when no limit is set.
    QTest::newRow("empty folder") << "T/empty" << 1 << all << none << none << 0 << QStringList{};
}

void tst_stats_window::runs()
{
    QFETCH(QString, root);
    QFETCH(int, depth);
    QFETCH(QString, filter);
    QFETCH(QString, minFiles);
    QFETCH(QString, minFolders);
    QFETCH(int, minFoldersValue);
    QFETCH(QStringList, rows);
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    w.rg_CountFilterCombo.rg_SetText(filter);
    w.rg_MinFilesCombo.rg_SetText(minFiles);
    w.rg_MinFoldersCombo.rg_SetText(minFolders);
    startRun(w, t(root), depth);
    QCOMPARE(w.rg_MinFolders, minFoldersValue);
    // The root is kept without its trailing slash, so the folders below it are listed as
    // "T/data/sub" and not with two slashes.
    QCOMPARE(w.rg_CountRootFolder, t(root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root));
    QStringList expected;
    for (const QString& r : rows)
        expected.append(t(r));
    QCOMPARE(rowsOf(w.rg_FolderCountList), expected);
    // mix holds a hidden folder: passed over, and the header says so.
    const QString hidden =
        root.startsWith(QStringLiteral("T/mix")) ? QStringLiteral("，1 个隐藏文件夹未统计") : QString();
    // The header counts listed rows, not walked folders: "files at 100" walks three folders and
    // shows 2.
    QCOMPARE(w.rg_FolderCountList.rg_GetColumnTitle(0),
             QStringLiteral("文件夹 (双击打开) %1 个文件夹").arg(expected.size()) + hidden);
    QCOMPARE(w.rg_StartCountButton.rg_GetCaption(), QStringLiteral("开始统计"));
    // The map from folders to rows serves only a run under way and is empty once the run has
    // ended.
    QVERIFY(w.rg_FolderRowMap.isEmpty());
    QVERIFY(!w.isRunning());
}

// The root "/" is the one path whose trailing slash has to stay, as removing it would leave an
// empty name.
void tst_stats_window::rootFolderOfTheSystem()
{
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    startRun(w, QStringLiteral("/"), 0);
    QCOMPARE(w.rg_FolderCountList.rowCount(), 1);
    QCOMPARE(w.rg_FolderCountList.rg_GetCellText(0, 0), QStringLiteral("/"));
    QCOMPARE(w.rg_CountRootFolder, QStringLiteral("/"));

    // One level down every direct sub-folder finds "/" as its listed parent.
    startRun(w, QStringLiteral("/"), 2);
    const auto& list = w.rg_FolderCountList;
    // Guards the sums below, which would agree trivially if only "/" were listed.
    QVERIFY(list.rowCount() > 1);
    QCOMPARE(list.rg_GetCellText(0, 0), QStringLiteral("/"));
    qint64 files = 0, folders = 0;
    // Adds up the direct sub-folders as they are listed. A folder without a row has nothing in it
    // and would add 0, so the totals still match those of "/".
    for (qint32 r = 1; r < list.rowCount(); ++r) {
        QCOMPARE(rg_Velmora_MingLingJi::rg_GetParentPath(list.rg_GetCellText(r, 0)), QStringLiteral("/"));
        files += list.rg_GetCellText(r, 1).toLongLong();
        folders += list.rg_GetCellText(r, 2).toLongLong();
    }
    QCOMPARE(list.rg_GetCellText(0, 3).toLongLong(), files);
    QCOMPARE(list.rg_GetCellText(0, 4).toLongLong(), folders);
}

void tst_stats_window::missingRootKeepsRows_data()
{
    QTest::addColumn<QString>("root");
    QTest::newRow("empty") << "";
    QTest::newRow("missing") << "T/nothing";
    QTest::newRow("missing with slash") << "T/nothing/";
}

// A folder that does not exist is refused before the list is cleared, so the rows of the last run
// survive.
void tst_stats_window::missingRootKeepsRows()
{
    QFETCH(QString, root);
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    startRun(w, t(QStringLiteral("T/data")));
    const QStringList before = rowsOf(w.rg_FolderCountList);
    // The first run has to list something, or keeping the rows would prove nothing.
    QCOMPARE(before.size(), 3);
    // Set up after the good run, so the box it records can only come from the second one.
    testsupport::ScriptedMessageBoxes boxes;
    startRun(w, t(root));
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("先选择一个要统计的文件夹"));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(boxes.asked()[0].flags, plat::MbOk | plat::MbIconInformation);
    // The box is shown without an owner window.
    QVERIFY(boxes.asked()[0].owner == nullptr);
    QCOMPARE(rowsOf(w.rg_FolderCountList), before);
    QCOMPARE(w.rg_StartCountButton.rg_GetCaption(), QStringLiteral("开始统计"));
}

void tst_stats_window::copyButtons()
{
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    startRun(w, t(QStringLiteral("T/data")));
    QString captionDuringPause;
    // Runs inside the wait of the first press. The slot is already empty then, so the wait of the
    // second press only moves the clock and does not press a third time.
    g_atFirstSleep = [&] {
        captionDuringPause = w.rg_CopyFolderCountsButton.rg_GetCaption();
        // A second press during the pause copies again; the first press, whose pause encloses the
        // second's, brings the caption back last.
        press(w.rg_CopyFolderCountsButton);
    };
    // Time is read from the test clock, which only the two waits move here.
    const quint32 before = m_clock->value();
    press(w.rg_CopyFolderCountsButton);
    QCOMPARE(captionDuringPause, QStringLiteral("已复制"));
    QVERIFY(m_clock->value() - before >= 500);
    QCOMPARE(w.rg_CopyFolderCountsButton.rg_GetCaption(), QStringLiteral("复制统计结果文件夹及数量"));
    // Cells are joined by commas and rows by CR LF, with none after the last. Absent sums become
    // empty cells, so "leaf" ends in two commas and every line has five fields.
    QCOMPARE(plat::recordedClipboardText(), t(QStringLiteral("T/data,0,1,2,1\r\nT/data/sub,0,1,2,0\r\n"
                                                             "T/data/sub/leaf,2,0,,")));

    // Names that are not UTF-8 are copied with U+FFFD.
    startRun(w, t(QStringLiteral("T/bad")) + QChar(0xDCFF));
    QCOMPARE(w.rg_FolderCountList.rowCount(), 1);
    press(w.rg_CopyFoldersButton);
    // U+DCFF is half of a surrogate pair and has no valid encoding by itself, so the clipboard
    // text holds the replacement character instead.
    QCOMPARE(plat::recordedClipboardText(), t(QStringLiteral("T/bad")) + QChar(0xFFFD));
    // GBK names are copied as their Chinese.
    startRun(w, plat::pathFromBytes(plat::pathToBytes(t(QStringLiteral("T"))) + "/\xD7\xCA\xC1\xCF"));
    // The outer folder has no files but one sub-folder, which is enough for a row.
    QCOMPARE(w.rg_FolderCountList.rowCount(), 2);
    press(w.rg_CopyFoldersButton);
    QCOMPARE(plat::recordedClipboardText(), t(QStringLiteral("T/资料\r\nT/资料/报告")));
    QCOMPARE(w.rg_CopyFoldersButton.rg_GetCaption(), QStringLiteral("复制统计结果文件夹"));
}

// Works on rows added by hand, so the order depends on no walk. The first click on a column sorts
// upwards and the next one on it downwards.
void tst_stats_window::headerSorts()
{
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    auto& list = w.rg_FolderCountList;
    list.rg_AddRow(QStringLiteral("/b"), -1, 0, QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("10"));
    list.rg_AddRow(QStringLiteral("/a"), -1, 0, QStringLiteral("9"), QStringLiteral("0"), QStringLiteral("9"));
    list.rg_AddRow(QStringLiteral("/c"), -1, 0, QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("100"));
    auto column = [&](qint32 c) {
        QStringList cells;
        for (qint32 r = 0; r < list.rowCount(); ++r)
            cells.append(list.rg_GetCellText(r, c));
        return cells;
    };
    auto click = [&](qint32 c) { list.rg_HeaderClicked.fire(&list, 0, c); };
    click(3);
    // Counts are compared as numbers; as text "10" and "100" would come before "9".
    QCOMPARE(column(3), QStringList({"9", "10", "100"}));
    click(3);
    QCOMPARE(column(3), QStringList({"100", "10", "9"}));
    click(0);
    QCOMPARE(column(0), QStringList({"/a", "/b", "/c"}));
    click(0);
    QCOMPARE(column(0), QStringList({"/c", "/b", "/a"}));
    // A click fired by another list sorts nothing.
    rg_VelmoraChaoLieKuang1 other;
    // The list was last sorted downwards, so a sort here would show by turning the order round.
    list.rg_HeaderClicked.fire(&other, 0, 0);
    QCOMPARE(column(0), QStringList({"/c", "/b", "/a"}));
}

void tst_stats_window::chooseAndOpen()
{
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei;
    QString typed = t(QStringLiteral("T/data"));
    QString prompt;
    // Plays the user in the folder dialog: types a path and confirms, or cancels when there is
    // none to type. The test's variables are taken by reference, so clearing the text later
    // switches it to cancelling.
    plat::setModalHandler([&](const plat::ModalRequest& r) {
        // A modal request from anything but the folder dialog gives null here and is left alone.
        auto* browse = dynamic_cast<rg_VelmoraLiuLanWenJianGaLei*>(r.subject);
        if (!browse)
            return 0;
        prompt = browse->promptLabel()->text();
        if (typed.isEmpty()) {
            browse->rg_OnButtonClick(&browse->rg_CancelButton);
        } else {
            browse->pathEdit()->setText(typed);
            browse->rg_OnButtonClick(&browse->rg_OkButton);
        }
        return 0;
    });
    press(w.rg_CountChooseButton);
    QCOMPARE(prompt, QStringLiteral("选择要统计的文件夹："));
    QCOMPARE(w.rg_CountFolderCombo.rg_GetText(), t(QStringLiteral("T/data")));
    typed.clear();  // cancelled: the folder stays
    press(w.rg_CountChooseButton);
    QCOMPARE(w.rg_CountFolderCombo.rg_GetText(), t(QStringLiteral("T/data")));

    startRun(w, t(QStringLiteral("T/data")));
    QList<QByteArray> launched;
    // Records the address instead of opening it and reports success.
    plat::setUriLauncherForTesting([&](const QByteArray& uri, QString*) {
        launched.append(uri);
        return true;
    });
    auto& list = w.rg_FolderCountList;
    // Row 1 is "T/data/sub", the second of the three rows, so the path must come from the clicked
    // row and not from the root.
    list.rg_RowDoubleClicked.fire(&list, 0, 1, 0);
    QCOMPARE(launched, QList<QByteArray>{plat::fileUriFromPath(t(QStringLiteral("T/data/sub")))});
    rg_VelmoraChaoLieKuang1 other;
    list.rg_RowDoubleClicked.fire(&other, 0, 1, 0);
    list.rg_RowDoubleClicked.fire(&list, 0, 7, 0);  // no such row
    // Still one launch: neither the foreign sender nor the row past the end opened anything.
    QCOMPARE(launched.size(), 1);
}

void tst_stats_window::settingsAndSecondOpening()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    {
        rg_WenJianTongJiChuangKouLei w;
        QVERIFY(w.openWindow(nullptr));
        w.rg_CountFilterCombo.rg_SetText(QStringLiteral("*.txt"));
        w.rg_MinFilesCombo.rg_SetText(QStringLiteral("250"));
        w.rg_MinFoldersCombo.rg_SetText(QStringLiteral("1"));
        // A row has to meet both limits. "data" has the 1 sub-folder asked for but 0 files against
        // 250, so the list stays empty.
        startRun(w, t(QStringLiteral("T/data")), 2);
        const QStringList rows = rowsOf(w.rg_FolderCountList);
        QCOMPARE(rows, QStringList{});
        // The first item takes the file limit away; the folder limit of 1 remains.
        w.rg_MinFilesCombo.rg_SetCurrentIndex(0);
        startRun(w, t(QStringLiteral("T/data/")), 1);
        const QStringList listed = rowsOf(w.rg_FolderCountList);
        // "data" and "sub" have one sub-folder each, while "leaf" has none and falls out.
        QCOMPARE(listed.size(), 2);
        // Changed after the run: the rows stay as they are, and closing saves what the box shows
        // now.
        w.rg_MinFilesCombo.rg_SetText(QStringLiteral("250"));
        w.close();
        // Closing takes the window away but not the object, whose rows and boxes can still be
        // read.
        QVERIFY(!w.hasWindow());
        QVERIFY(!w.isVisible());
        const QString saved = settingsText(ini);
        for (const QString& line :
             {QStringLiteral("[文件统计]"), QStringLiteral("组合框读取=1"), QStringLiteral("组合框过滤器.内容=*.txt"),
              QStringLiteral("组合框统计文件夹.内容=") + t(QStringLiteral("T/data/")),
              QStringLiteral("组合框本层文件数大于.内容=250"), QStringLiteral("组合框本层目录数大于.内容=1")})
            QVERIFY2(saved.contains(line), qPrintable(line));

        // Made again: the last run's rows, one set of columns, the settings loaded again.
        w.rg_MinFilesCombo.rg_SetCurrentIndex(0);
        // The box was set back to its first item while closed, so the 250 found below can only
        // come from the saved settings.
        QVERIFY(w.openWindow(nullptr));
        QVERIFY(w.isVisible());
        QCOMPARE(w.rg_FolderCountList.columnCount(), 5);
        QCOMPARE(rowsOf(w.rg_FolderCountList), listed);
        QCOMPARE(w.rg_MinFilesCombo.rg_GetText(), QStringLiteral("250"));
        QVERIFY(!w.openWindow(nullptr));  // already there: only shown
    }
    // A new object restores what the last one saved, as typed.
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    QCOMPARE(w.rg_CountDepthCombo.rg_GetCurrentIndex(), 1);
    QCOMPARE(w.rg_CountFilterCombo.rg_GetText(), QStringLiteral("*.txt"));
    QCOMPARE(w.rg_CountFolderCombo.rg_GetText(), t(QStringLiteral("T/data/")));
    QCOMPARE(w.rg_MinFilesCombo.rg_GetText(), QStringLiteral("250"));
    QCOMPARE(w.rg_MinFoldersCombo.rg_GetText(), QStringLiteral("1"));
}

// Stops a run from inside: the second press comes while the first is still on the call stack, and
// the run ends at its own next check.
void tst_stats_window::pressAtFirstPumpStops()
{
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    startRun(w, t(QStringLiteral("T/many")));
    QCOMPARE(w.rg_FolderCountList.rowCount(), 11);
    QString caption;
    g_atNextPump = [&] {
        caption = w.rg_StartCountButton.rg_GetCaption();
        QVERIFY(w.isRunning());
        press(w.rg_StartCountButton);
    };
    startRun(w, t(QStringLiteral("T/many")));
    QCOMPARE(caption, QStringLiteral("正在统计"));
    // The root was listed before the pump; the walk ended before its first sub-folder.
    QCOMPARE(rowsOf(w.rg_FolderCountList), QStringList{t(QStringLiteral("T/many|0|10"))});
    QCOMPARE(w.rg_FolderCountList.rg_GetColumnTitle(0), QStringLiteral("文件夹 (双击打开) 1 个文件夹"));
    QCOMPARE(w.rg_StartCountButton.rg_GetCaption(), QStringLiteral("开始统计"));
    // The next press runs again from the start.
    startRun(w, t(QStringLiteral("T/many")));
    QCOMPARE(w.rg_FolderCountList.rowCount(), 11);
    // The stop holds for one run only: this one reaches all ten sub-folders and sums their 10
    // files.
    QCOMPARE(w.rg_FolderCountList.rg_GetCellText(0, 3), QStringLiteral("10"));
}

void tst_stats_window::closeAtFirstPumpStopsAndSaves()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    bool closedInRun = false;
    g_atNextPump = [&] {
        w.close();
        // Closing only asks the run to stop. It is still on the call stack here, so the object has
        // to stay alive until startRun() returns.
        closedInRun = w.isRunning();
    };
    startRun(w, t(QStringLiteral("T/many")));
    QVERIFY(closedInRun);
    QVERIFY(!w.hasWindow());
    QCOMPARE(w.rg_FolderCountList.rowCount(), 1);
    QCOMPARE(w.rg_StartCountButton.rg_GetCaption(), QStringLiteral("开始统计"));
    // The settings are in the file by the time the stopped run returns, including the folder it
    // was started with.
    const QString saved = settingsText(ini);
    for (const char* key :
         {"组合框读取=", "组合框过滤器.内容=", "组合框本层文件数大于.内容=", "组合框本层目录数大于.内容="})
        QVERIFY2(saved.contains(QString::fromUtf8(key)), key);
    QVERIFY(saved.contains(QStringLiteral("组合框统计文件夹.内容=") + t(QStringLiteral("T/many"))));
}

void tst_stats_window::escapeCloses_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("inRun");  // typed at the first pump point of a run
    QTest::newRow("start button") << "start" << false;
    QTest::newRow("folder field") << "folder" << false;
    QTest::newRow("list") << "list" << false;
    QTest::newRow("start button, while counting") << "start" << true;
}

// Escape typed into the window closes it as its close button does, whichever child has the focus;
// during a run the run stops first.
void tst_stats_window::escapeCloses()
{
    QFETCH(QString, focus);
    QFETCH(bool, inRun);
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    // Keyboard focus exists only in the active window, so the focus checks below have to wait for
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The folder field is reached through its inner edit widget; the other two take the focus
    // themselves.
    QWidget* target = focus == QLatin1String("start")    ? static_cast<QWidget*>(&w.rg_StartCountButton)
                      : focus == QLatin1String("folder") ? w.rg_CountFolderCombo.editWidget()
                                                         : static_cast<QWidget*>(&w.rg_FolderCountList);
    QVERIFY(target);
    target->setFocus();
    // A control may hand its focus to a widget inside it, so focus on one of its children counts
    // too.
    QVERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    // As the keyboard types it: to the window, which hands it to its focus.
    const auto escape = [&] { QTest::keyClick(w.windowHandle(), Qt::Key_Escape); };
    if (inRun) {
        bool closedInRun = false;
        g_atNextPump = [&] {
            escape();
            closedInRun = w.isRunning();
        };
        startRun(w, t(QStringLiteral("T/many")));
        QVERIFY(closedInRun);
        QCOMPARE(w.rg_StartCountButton.rg_GetCaption(), QStringLiteral("开始统计"));
    } else {
        escape();
    }
    QVERIFY(!w.hasWindow());
    QVERIFY(!w.isVisible());
}

void tst_stats_window::sortDuringRunKeepsSums()
{
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    // At the first pump after "T/th/hundred" was listed, before "T/th/ninety9" is walked, the rows
    // are sorted by their own folder counts: "T/th/hundred" (0) moves above "T/th" (2).
    std::function<void()> step = [&] {
        // Makes the next pump point due, so the run keeps pumping as it walks and the moment with
        // two rows is not missed.
        m_clock->advance(1000);
        // With one row only the root is listed, so the step waits for another pump. After the sort
        // it does not arm itself again.
        if (w.rg_FolderCountList.rowCount() == 2)
            w.rg_FolderCountList.rg_HeaderClicked.fire(&w.rg_FolderCountList, 0, 2);
        else
            g_atNextPump = step;
    };
    g_atNextPump = step;
    startRun(w, t(QStringLiteral("T/th")));
    // The sums 100 + 99 = 199 land on "T/th" although it moved from the first row to the second,
    // so the run finds a parent's row by its folder. "ninety9" is added at the end, as new rows
    // are not sorted in.
    QCOMPARE(rowsOf(w.rg_FolderCountList),
             t(QStringLiteral("T/th/hundred|100|0,T/th|100|2|199|0,T/th/ninety9|99|0")).split(QLatin1Char(',')));
}

// The header counts the rows of the count under way (never the last count's number), and a
// folder that cannot be read is no sub-folder: the header says how many there were, as the
// filter's title does.
void tst_stats_window::headerFollowsTheCountAndTellsUnreadableFolders()
{
    const auto header = [](qint64 folders, const QString& unreadable = QString()) {
        return QStringLiteral("文件夹 (双击打开) %1 个文件夹").arg(folders) + unreadable;
    };
    rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    auto& list = w.rg_FolderCountList;
    startRun(w, t(QStringLiteral("T/data")));
    // Leaves 3 in the header, a number the next run would show wrongly if it did not count afresh.
    QCOMPARE(list.rg_GetColumnTitle(0), header(3));

    QStringList during, expected;
    // Arms itself again at each pump, and takes the header and the row count at the same moment so
    // the two can be compared.
    std::function<void()> step = [&] {
        m_clock->advance(1000);
        during << list.rg_GetColumnTitle(0);
        expected << header(list.rowCount());
        g_atNextPump = step;
    };
    g_atNextPump = step;
    startRun(w, t(QStringLiteral("T/many")));
    // The step would otherwise stay armed and go on adding samples in the runs below.
    g_atNextPump = {};
    // Makes sure enough samples were taken, as two empty lists would also be equal.
    QVERIFY(during.size() >= 5);
    QCOMPARE(during, expected);
    QCOMPARE(list.rg_GetColumnTitle(0), header(11));

    // d3 cannot be read: the root has nine sub-folders, and the header says the tenth.
    plat::failForTesting(plat::FsOp::List, m_t + QStringLiteral("/many/d3"));
    startRun(w, t(QStringLiteral("T/many")));
    QCOMPARE(list.rowCount(), 10);
    // The unreadable folder is taken out of the root's own count, 10 - 1 = 9, and its one file is
    // missing from the sum.
    QCOMPARE(rowText(list, 0), t(QStringLiteral("T/many|0|9|9|0")));
    QVERIFY(!rowsOf(list).join(u',').contains(QStringLiteral("/many/d3")));
    QCOMPARE(list.rg_GetColumnTitle(0), header(10, QStringLiteral("，1 个文件夹无法读取")));
    // Nor the root itself.
    plat::failForTesting(plat::FsOp::List, m_t + QStringLiteral("/many"));
    startRun(w, t(QStringLiteral("T/many")));
    // The folder exists, so the run does start and clears the rows, unlike a missing folder, which
    // leaves them.
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.rg_GetColumnTitle(0), header(0, QStringLiteral("，1 个文件夹无法读取")));
    // The failures stay set until cleared and would spoil the later runs and tests that read
    // "many".
    plat::clearFailuresForTesting();
    startRun(w, t(QStringLiteral("T/many")));
    QCOMPARE(list.rg_GetColumnTitle(0), header(11));
    // A hidden folder (mix/.git) is passed over, and the header says so.
    startRun(w, t(QStringLiteral("T/mix")));
    QCOMPARE(list.rg_GetColumnTitle(0), header(2, QStringLiteral("，1 个隐藏文件夹未统计")));
}

// Closing the main window during a run stops the run first; the window itself goes only later,
// from the event loop.
void tst_stats_window::mainWindowCloseWaitsForRun()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    {
        // The scope ends the whole program object before the settings file is read below.
        rg_startup_class program;
        QCOMPARE(program.rg_RunStart(), 1);
        rg_ZhuChuangKouLei& main = program.rg_MainWindow;
        rg_WenJianTongJiChuangKouLei& w = main.rg_StatisticsWindow;
        QVERIFY(w.openWindow(&main));
        // Having an owner does not make it a part of the main window: it stays a window of its
        // own.
        QVERIFY(w.isWindow());
        QCOMPARE(w.parentWidget(), &main);
        bool mainVisibleAfterClose = false;
        g_atNextPump = [&] {
            main.close();
            mainVisibleAfterClose = main.isVisible();
        };
        startRun(w, t(QStringLiteral("T/many")));
        QVERIFY(mainVisibleAfterClose);
        // One row means the main window's close stopped the walk before the first sub-folder.
        QCOMPARE(w.rg_FolderCountList.rowCount(), 1);
        QVERIFY(main.isVisible());
        // The main window goes once the run has ended.
        plat::setPumpForTesting(nullptr);
        // Runs the event loop until the put-off close has been handled, or fails after its time
        // limit.
        QTRY_VERIFY(!main.isVisible());
    }
    // The statistics window went with its owner and saved its settings.
    QVERIFY(settingsText(ini).contains(QStringLiteral("[文件统计]")));
}

// Makes the QApplication the windows need and runs the tests. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_stats_window)
#include "tst_stats_window.moc"
