// The result rows' operations through the real main window: paths, open, locate, rename, the six
// operations, delete, and the editor window on demand.
#include "app/main_window.h"
#include "editor/document.h"
#include "editor/editor_window.h"
#include "platform/active_runs.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/remove_tree.h"
#include "platform/shell_open.h"
#include "platform/wall_clock.h"
#include "support/deep_chain.h"
#include "support/folder_answer.h"
#include "support/test_support.h"
#include "tree/dir_tree_folders.h"
#include "util/date_time.h"
#include "util/path_commands.h"
#include "util/ui/title_hint.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <glib.h>
#include <sys/mount.h>

using namespace rg_Quorin_app;

// Fires the main window's button and row events directly and then compares what is left on disk
// with the title hint, the message boxes, the clipboard and the recorded URIs. Rows come from
// helpers that lay them out by hand, from dropped files, or from a run started with the start
// button. The home folder is shared by the whole run, while init gives each case its own folder
// and puts recorders in place of the launcher and the file manager, and cleanup takes back every
// hook. A script of message boxes has to exist before the press that asks, because the press
// returns only when the operation is done.
class tst_result_operations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void resultPaths_data();
    void resultPaths();
    void exportFile_data();
    void exportFile();
    void exportFailureWritesNothing();
    void exportAfterTheRenameIsDone_data();
    void exportAfterTheRenameIsDone();
    void exportFolderIsNeverALink();
    void copyNamesAndPaths();
    void confirmationAboveHundredRows_data();
    void confirmationAboveHundredRows();
    void nestedOperationKeepsOuterStop();
    void deletePermanentlyTheSelectedRows();
    void deleteToTrash();
    void deleteRefusesTheHomeFolder_data();
    void deleteRefusesTheHomeFolder();
    void deleteActsInTheListedFolder_data();
    void deleteActsInTheListedFolder();
    void deleteOfRowsAddedOtherwise_data();
    void deleteOfRowsAddedOtherwise();
    void transfersActInTheListedFolder_data();
    void transfersActInTheListedFolder();
    void deleteForGoodStaysOnItsFileSystem_data();
    void deleteForGoodStaysOnItsFileSystem();
    void deleteActsOnConfirmedFilesAfterSort();
    void deleteStopsAfterCurrentFile();
    void closeStopsRunningOperation();
    void rowHandlers();
    void renameRefusals_data();
    void renameRefusals();
    void renameFailureTellsWhy();
    void namesNotUtf8ShowChineseAndActOnBytes();
    void viewHandsPathsToEditor();
    void deepPathsFailWithAReason();

private:
    // Lives from initTestCase to cleanupTestCase, so the export folder and the trash inside it
    // carry files over from one case to the next. Tests that count files there, or look for a name
    // there, have to allow for that.
    std::unique_ptr<testsupport::TempHome> m_home;
    QString m_dir;  // this test's folder
    // Goes up by one in every init, which Qt Test runs once per data row, so each case gets a new
    // folder t1, t2 and so on. exportAfterTheRenameIsDone also uses it to keep its file names
    // apart.
    int m_count = 0;
    // What the setter handed back in init, given back to it in cleanup. The same holds for the
    // file manager hook below.
    plat::UriLauncher m_launcher;
    plat::FileManagerShower m_shower;
    // The URIs handed to the launcher in this case, in order and as raw bytes. The recorder
    // answers true, so a row that gets this far counts as opened.
    QList<QByteArray> m_launched;
    QList<QByteArray> m_shown;
};

namespace {

// A row as a filter run lays it out: name, size, time, [MD5,] text length, folder; value = size.
void addFileRow(rg_VelmoraChaoLieKuang1& list, const QString& folder, const QString& name, qint64 size = 1)
{
    QStringList cells{QString::number(size), QStringLiteral("2025-01-13 09:30:05")};
    // With the MD5 column in the list the folder sits in column 5 instead of 4. Without this extra
    // cell the text length would land under MD5 and the folder one column too far left, and the
    // row's path would be built from the wrong cell.
    if (list.columnCount() == 6)
        cells.append(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    cells << QStringLiteral("0") << folder;
    // The name goes in as the row's own text and the other cells follow from column 1 on. Index -1
    // puts the row at the end, so rows keep the order in which a test adds them.
    list.rg_InsertRow(-1, name, 0, size, cells, 1);
}

// Files f0.txt .. f<n-1>.txt in the folder, each a row, with the size as its content length.
// The paths of the editor's open documents, in tab order.
QStringList openPaths(const rg_DuoBiaoQianJiShiBenZhuChuangKouLei& editor)
{
    // Paths are gathered from the editor's own document list, so the result shows both which files
    // are open and the order of their tabs.
    QStringList paths;
    for (const auto* document : editor.rg_Documents)
        paths.append(document->rg_Path);
    return paths;
}

// File f<i> holds i + 1 bytes, so f0 reads "x" and f1 reads "xx", and a test can tell by content
// which file it has before it. Index i of the result is row i only if the list was empty before:
// deleteRefusesTheHomeFolder adds another row first, so there files[0] is row 1.
QStringList addFiles(rg_VelmoraChaoLieKuang1& list, const QString& folder, int n)
{
    QStringList paths;
    plat::makeFolderChain(folder);
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        const QString path = plat::joinPath(folder, name);
        testsupport::writeRaw(path, QByteArray(i + 1, 'x'));
        addFileRow(list, folder, name, i + 1);
        paths.append(path);
    }
    return paths;
}

QStringList rowNames(const rg_VelmoraChaoLieKuang1& list)
{
    QStringList names;
    for (qint32 r = 0; r < list.rowCount(); ++r)
        names.append(list.rg_GetCellText(r, 0));
    return names;
}

// The pump of the loops, replaced: each pump moves the manual clock on, so every row is a pump
// point, and runs the test's action.
std::function<void()> g_onPump;
// Null in tests that do not steer the time; testPump then runs only the action. It points at a
// local of the running test, so cleanup clears it.
testsupport::ManualClock* g_clock = nullptr;
void testPump()
{
    if (g_clock)
        g_clock->advance(10);
    if (g_onPump)
        g_onPump();
}

// Runs the click handler on the spot, without a shown window or an event loop, and returns when
// the operation has ended. Called from inside a pump it reaches an operation that is still
// running, which is how the tests press stop.
void press(rg_VelmoraAnNiu1& button) { button.rg_Clicked.fire(&button, 0); }

// Names are handed over as bytes, so names that are not UTF-8 would work as well. symlink does not
// replace an existing entry, so callers must unlink or move away what stands at the place first;
// otherwise this returns false.
bool makeLink(const QString& target, const QString& at)
{
    return ::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(at).constData()) == 0;
}

// Deletes the selected rows: for good (the right click) or to the trash (the press).
void runDelete(rg_ZhuChuangKouLei& w, bool permanent)
{
    if (permanent)
        w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    else
        press(w.rg_DeleteButton);
}

// Gives the part of the title after the first " - ", or an empty string when there is none. For a
// title "T - 共 2 个文件" the separator is found at 1 and the text from 4 on is returned. Most callers
// compare only the start, since the elapsed time at the end varies.
QString titleHint(const QWidget& w)
{
    const QString title = w.windowTitle();
    const qsizetype at = title.indexOf(QStringLiteral(" - "));
    return at < 0 ? QString() : title.mid(at + 3);
}

}  // namespace

void tst_result_operations::initTestCase()
{
    // Made before any main window exists, because the export folder, the trash and HOME used by
    // the tests all lie in it.
    m_home = std::make_unique<testsupport::TempHome>();
    // The folder window of a filter run shows only "/" and needs no real volumes.
    rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::setVolumeSourceForTesting([] {
        return std::vector<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::TreeVolume>{{QStringLiteral("/"), QString()}};
    });
}

void tst_result_operations::cleanupTestCase() { m_home.reset(); }

void tst_result_operations::init()
{
    // A folder of its own for each data row, so names such as f0.txt or real can be used again
    // without meeting the files of an earlier case.
    m_dir = m_home->file(QStringLiteral("t%1").arg(++m_count));
    QVERIFY(plat::makeFolderChain(m_dir));
    m_launched.clear();
    m_shown.clear();
    // The setter returns the launcher it replaces, which is kept for cleanup. From here on no test
    // starts a real program; the URI is only noted.
    m_launcher = plat::setUriLauncherForTesting([this](const QByteArray& uri, QString*) {
        m_launched.append(uri);
        return true;
    });
    m_shower = plat::setFileManagerForTesting([this](const QList<QByteArray>& uris) {
        m_shown += uris;
        return true;
    });
    // Cleared so that an empty clipboard later on proves that this case copied nothing, as
    // deletePermanentlyTheSelectedRows relies on.
    plat::clearRecordedClipboardText();
}

// Qt Test calls this after a failed check too, when the test function has returned early, so hooks
// set in a test body are undone here and not at the end of that body.
void tst_result_operations::cleanup()
{
    // The action captures locals of the test by reference. It is dropped as soon as the test is
    // over, so that no later pump can run it.
    g_onPump = nullptr;
    g_clock = nullptr;
    plat::setPumpForTesting(nullptr);
    plat::setUriLauncherForTesting(m_launcher);
    plat::setFileManagerForTesting(m_shower);
    plat::setUnixSecondsForTesting({});
    plat::setMessageBoxHandler({});
    // A failure set with failForTesting stays in force until it is cleared, so one left behind
    // would make file operations of the next case fail.
    plat::clearFailuresForTesting();
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
}

void tst_result_operations::resultPaths_data()
{
    QTest::addColumn<bool>("sixColumns");
    QTest::newRow("five columns") << false;
    QTest::newRow("six columns") << true;
}

void tst_result_operations::resultPaths()
{
    QFETCH(bool, sixColumns);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    // Inserted at index 3, which moves the text length to 4 and the folder to 5. The column has to
    // be there before rows are added, because addFileRow decides by the column count.
    if (sixColumns)
        list.rg_InsertColumn(3, QStringLiteral("MD5"), 100);
    QCOMPARE(w.rg_FolderColumn(), sixColumns ? 5 : 4);

    rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei paths;
    // Leftovers on purpose: the call must drop both the old entry and the old prefix. With no rows
    // the count has to come out as 0, and none of the paths read later may begin with /old/.
    paths.setPrefix(QStringLiteral("/old/"));
    paths.rg_AddPath(u"stale");
    w.rg_GetResultPaths(paths);
    QCOMPARE(paths.count(), 0);

    addFileRow(list, QStringLiteral("/data/a"), QStringLiteral("x.txt"));
    // The root and, below, a folder with a slash at its end show that joining adds a separator
    // only where one is needed: "/" and root.txt give /root.txt, not //root.txt.
    addFileRow(list, QStringLiteral("/"), QStringLiteral("root.txt"));
    addFileRow(list, QStringLiteral("/data/b/"), QStringLiteral("y z.txt"));
    w.rg_GetResultPaths(paths);
    QCOMPARE(paths.count(), 3);
    QCOMPARE(paths.rg_GetPath(0), QStringLiteral("/data/a/x.txt"));
    QCOMPARE(paths.rg_GetPath(1), QStringLiteral("/root.txt"));
    QCOMPARE(paths.rg_GetPath(2), QStringLiteral("/data/b/y z.txt"));
}

void tst_result_operations::exportFile_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<qint32>>("selection");
    // Selected against the row order, so the test can tell a list written in selection order (r3,
    // r1) from one written in row order (r1, r3).
    QTest::newRow("r3 then r1") << QList<QByteArray>{"r0", "r1", "r2", "r3"} << QList<qint32>{3, 1};
    QTest::newRow("one row") << QList<QByteArray>{"only.txt"} << QList<qint32>{0};
    QTest::newRow("name bytes not UTF-8") << QList<QByteArray>{QByteArray::fromHex("c4e3bac3")} << QList<qint32>{0};
}

void tst_result_operations::exportFile()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<qint32>, selection);
    // Built from local time, as the export's file name is. The name 20250113_093005 is therefore
    // expected in whatever time zone the test runs.
    const qint64 when = QDateTime(QDate(2025, 1, 13), QTime(9, 30, 5)).toSecsSinceEpoch();
    plat::setUnixSecondsForTesting([when] { return when; });
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    QList<QByteArray> rowBytes;
    for (const QByteArray& name : names) {
        addFileRow(w.rg_ResultList, m_dir, plat::pathFromBytes(name));
        // The expected path is put together from bytes and does not pass through a QString, so the
        // test would notice if the export changed a name that is not UTF-8.
        rowBytes.append(plat::pathToBytes(m_dir) + '/' + name);
    }
    w.rg_ResultList.setSelectedRows(selection);
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_ExportButton);

    const QString file = m_home->programFolder() + QStringLiteral("/导出/20250113_093005.txt");
    // The file starts with a UTF-8 byte order mark, and CR LF stands between the paths but not
    // after the last. Rows 3 and 1 give the mark, the path of r3, CR LF, the path of r1.
    QByteArray expected("\xEF\xBB\xBF");
    for (qsizetype i = 0; i < selection.size(); ++i)
        expected += (i ? "\r\n" : "") + rowBytes[selection[i]];
    QCOMPARE(testsupport::readRaw(file), expected);
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 %1 个文件，导出成功了 %1 个。用时 ").arg(selection.size())));
    QCOMPARE(m_shown, QList<QByteArray>({plat::fileUriFromPath(file)}));
    QVERIFY(boxes.asked().isEmpty());
    // The caption shows progress or stop while an operation runs, so it has to be back to the
    // plain word afterwards.
    QCOMPARE(w.rg_ExportButton.rg_GetCaption(), QStringLiteral("导出"));
    // The list names the user's files: the owner's alone, in a folder of the owner's alone.
    QCOMPARE(plat::statPath(file).mode & 07777, 0600u);
    // The mask also keeps the setuid, setgid and sticky bits, so 0700 here means that none of
    // these is set either.
    QCOMPARE(plat::statPath(rg_Velmora_MingLingJi::rg_GetParentPath(file)).mode & 07777, 0700u);
}

void tst_result_operations::exportFailureWritesNothing()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    addFiles(w.rg_ResultList, m_dir, 2);
    w.rg_ResultList.setSelectedRows({0, 1});
    const QString folder = m_home->programFolder() + QStringLiteral("/导出");
    QVERIFY(plat::makeFolderChain(folder));
    // Earlier cases may have left their exports in this folder, so the count is compared with the
    // one from before instead of with zero. Hidden files are counted too, so that a leftover under
    // a hidden name would show.
    const qsizetype before = QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
    // Set on the folder, while the message below names a file inside it: the failure reaches
    // writes to entries of the folder. The folder therefore has to exist already.
    plat::failForTesting(plat::FsOp::Write, folder);
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_ExportButton);
    QCOMPARE(boxes.asked().size(), 1);
    // Only the start is compared, because the clock is not fixed here and the file name after the
    // folder depends on the time of the run.
    QVERIFY(boxes.asked()[0].text.startsWith(QStringLiteral("导出失败：") + folder + u'/'));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    // The list is one file, so a failure counts for every row: 0 of 2, not a part of them.
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，导出成功了 0 个。")));
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), before);
}

void tst_result_operations::exportAfterTheRenameIsDone_data()
{
    QTest::addColumn<plat::FsOp>("fault");
    QTest::addColumn<bool>("warned");
    QTest::newRow("folder not readable") << plat::FsOp::List << false;
    QTest::newRow("folder sync fails") << plat::FsOp::FolderSync << true;
}

// A complete list under its name is an export done, whatever befalls the sync of the folder after
// it: a sync that failed is told as a warning, a folder that cannot be opened for it says nothing.
void tst_result_operations::exportAfterTheRenameIsDone()
{
    QFETCH(plat::FsOp, fault);
    QFETCH(bool, warned);
    // The count moves the time on by a second per case. In a full run the two cases are the
    // seventh and eighth, giving 04:05:13 and 04:05:14, so the second does not find the first
    // one's file under its own name.
    const qint64 when = QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)).toSecsSinceEpoch() + m_count;
    plat::setUnixSecondsForTesting([when] { return when; });
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QStringList paths = addFiles(w.rg_ResultList, m_dir, 2);
    w.rg_ResultList.setSelectedRows({0, 1});
    const QString folder = m_home->programFolder() + QStringLiteral("/导出");
    // Formatted with the same function and the fixed time, so the test knows the name the export
    // picks without repeating the added seconds by hand.
    const QString file = folder + u'/' +
                         rg_Velmora_MingLingJi::rg_FormatDateTime(QStringLiteral("[年][月][日]_[时][分][秒]"), 0) +
                         QStringLiteral(".txt");
    plat::failForTesting(fault, folder);
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_ExportButton);
    // Checked before the messages and for both faults alike: the list must be complete under its
    // final name whatever happened to the folder afterwards.
    QCOMPARE(testsupport::readRaw(file),
             "\xEF\xBB\xBF" + plat::pathToBytes(paths[0] + QStringLiteral("\r\n") + paths[1]));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，导出成功了 2 个。")));
    QCOMPARE(m_shown, QList<QByteArray>({plat::fileUriFromPath(file)}));
    // Both cases count both rows and show the file; the box is the only difference between them.
    QCOMPARE(boxes.asked().size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(boxes.asked()[0].text,
                 QStringLiteral("已导出到“%1”，但未能同步到磁盘（%2）。如果现在断电，导出的列表可能丢失。")
                     .arg(file, QStringLiteral("权限不足")));
        QCOMPARE(boxes.asked()[0].flags, plat::MbOk | plat::MbIconWarning);
    }
}

// "导出" of the program folder is never followed when it is a link (another user with write access
// to the program folder could point it at a folder of their choosing): the export fails and
// nothing is written there.
void tst_result_operations::exportFolderIsNeverALink()
{
    const QString folder = m_home->programFolder() + QStringLiteral("/导出");
    // An earlier case may have made the real folder, and symlink would fail on the taken name. It
    // is moved aside within the same home, so a plain rename is enough.
    if (plat::pathExists(folder))
        QCOMPARE(std::rename(plat::pathToBytes(folder).constData(), plat::pathToBytes(m_dir + "/aside").constData()),
                 0);
    const QString elsewhere = m_dir + QStringLiteral("/elsewhere");
    QVERIFY(plat::makeFolderChain(elsewhere));
    QCOMPARE(::symlink(plat::pathToBytes(elsewhere).constData(), plat::pathToBytes(folder).constData()), 0);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    addFiles(w.rg_ResultList, m_dir, 1);
    w.rg_ResultList.setSelectedRows({0});
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_ExportButton);
    QCOMPARE(boxes.asked().size(), 1);
    QVERIFY(boxes.asked()[0].text.startsWith(QStringLiteral("导出失败：")));
    QVERIFY(m_shown.isEmpty());
    // Hidden entries are listed as well, so even a temporary file written through the link would
    // be seen.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // With false the link itself is looked at, not the folder it leads to. It must still be a
    // link: the export may not have replaced it with a folder of its own.
    QCOMPARE(plat::statPath(folder, false).type, plat::FileType::Symlink);
    // Takes away the link and leaves its target. The home lives on after this case, and a later
    // export needs the name for a real folder.
    QVERIFY(plat::removeFile(folder));
}

void tst_result_operations::copyNamesAndPaths()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    addFileRow(list, m_dir, QStringLiteral("report.final.txt"));
    addFileRow(list, m_dir, QStringLiteral("README"));
    addFileRow(list, m_dir, plat::pathFromBytes(QByteArray::fromHex("c4e3") + ".txt"));
    // Neither sorted nor in row order, so the clipboard text shows that names follow the
    // selection. Only what comes after the last dot is cut: report.final.txt becomes report.final,
    // and README, without a dot, stays whole.
    list.setSelectedRows({1, 0, 2});
    press(w.rg_CopyNamesButton);
    QCOMPARE(plat::recordedClipboardText(), QStringLiteral("README\r\nreport.final\r\n你"));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 3 个文件，复制名称成功了 3 个。")));
    list.setSelectedRows({0});
    press(w.rg_CopyPathsButton);
    QCOMPARE(plat::recordedClipboardText(), m_dir + QStringLiteral("/report.final.txt"));
    // Nothing selected: the box, and nothing else.
    list.setSelectedRows({});
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_CopyPathsButton);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("请选择要复制路径的文件列表"));
    QCOMPARE(boxes.asked()[0].flags, plat::MbOk);
}

void tst_result_operations::confirmationAboveHundredRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("asks");
    // The numbers in quotes are the object names by which the test finds the buttons. 100 rows are
    // the most that start without a question and 101 the fewest that ask; copying paths does not
    // ask even at 101.
    QTest::newRow("100 open") << 100 << QStringLiteral("154") << false;
    QTest::newRow("101 open") << 101 << QStringLiteral("154") << true;
    QTest::newRow("101 locate") << 101 << QStringLiteral("153") << true;
    QTest::newRow("101 view") << 101 << QStringLiteral("152") << true;
    QTest::newRow("101 copy paths") << 101 << QStringLiteral("151") << false;
}

void tst_result_operations::confirmationAboveHundredRows()
{
    QFETCH(int, rows);
    QFETCH(QString, button);
    QFETCH(bool, asks);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    // Finds the button by object name and type and gives null if either does not fit, which the
    // check below turns into a plain failure instead of a crash.
    auto* b = w.findChild<rg_VelmoraAnNiu1*>(button);
    QVERIFY(b);
    // Read before the press, because the caption changes while an operation runs. The same word is
    // the verb in the question and in the title hint.
    const QString op = b->rg_GetCaption();
    // One file serves all rows, which name it again and again. The limit counts rows, not
    // different files.
    testsupport::writeRaw(plat::joinPath(m_dir, QStringLiteral("a.txt")), "a");
    for (int i = 0; i < rows; ++i)
        addFileRow(w.rg_ResultList, m_dir, QStringLiteral("a.txt"));
    press(w.rg_SelectAllButton);
    // Answers the question with Cancel, so in the asking cases nothing may start. In the other
    // cases the script must stay unused.
    testsupport::ScriptedMessageBoxes boxes({plat::IdCancel});
    press(*b);
    if (asks) {
        QCOMPARE(boxes.asked().size(), 1);
        // The first arg fills both places of %1 with the operation and the second fills %2 with
        // the row count, so 打开 with 101 rows gives 即将要打开 101 个文件 and later 打开操作.
        QCOMPARE(boxes.asked()[0].text,
                 QStringLiteral("即将要%1 %2 个文件，大量的%1操作很可能会引起系统崩溃。确认继续这样做吗？")
                     .arg(op)
                     .arg(rows));
        QCOMPARE(boxes.asked()[0].flags, plat::MbOkCancel);
        QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
        QVERIFY(m_launched.isEmpty() && m_shown.isEmpty());
        // The view case would need the editor window. After Cancel it must not even have been
        // created.
        QVERIFY(!w.rg_EditorWindow);
        QCOMPARE(b->rg_GetCaption(), op);
    } else {
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(titleHint(w).startsWith(QStringLiteral("共 %1 个文件，%2成功了 %1 个。").arg(rows).arg(op)));
        if (op == QStringLiteral("打开"))
            QCOMPARE(m_launched.size(), rows);
    }
}

// A stop pressed for the running open is not cleared by a copy started inside it.
void tst_result_operations::nestedOperationKeepsOuterStop()
{
    // Declared before the window, so it is destroyed after it and g_clock still points at a living
    // clock while the window goes away.
    testsupport::ManualClock clock;
    g_clock = &clock;
    plat::setPumpForTesting(testPump);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    addFiles(w.rg_ResultList, m_dir, 3);
    w.rg_ResultList.setSelectedRows({0, 1, 2});
    int pumps = 0;
    g_onPump = [&] {
        // Equality and not "from 2 on": the copy started here may pump as well and then raises the
        // count further, so this branch runs once and does not start itself again.
        if (++pumps == 2) {  // the open has opened its first file
            press(w.rg_OpenButton);
            press(w.rg_CopyPathsButton);
        }
    };
    press(w.rg_OpenButton);
    // The stop lets the file under way finish, so two of three are opened. Had the inner copy
    // cleared the stop, all three would be here.
    QCOMPARE(m_launched.size(), 2);
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 3 个文件，打开成功了 2 个。")));
    // The copy is not touched by the stop meant for the open: it puts all three paths on the
    // clipboard.
    QCOMPARE(plat::recordedClipboardText().split(QStringLiteral("\r\n")).size(), 3);
    QCOMPARE(w.rg_OpenButton.rg_GetCaption(), QStringLiteral("打开"));
    QCOMPARE(w.rg_OpenButton.rg_ProgressPercent, 0);
}

void tst_result_operations::deletePermanentlyTheSelectedRows()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QStringList files = addFiles(w.rg_ResultList, m_dir, 8);
    // Row 5 holds a folder with a link inside: the link goes, its target stays.
    const QString target = m_home->file(QStringLiteral("outside.txt"));
    QVERIFY(testsupport::writeRaw(target, "keep"));
    // f5.txt is replaced by a folder of the same name, so row 5 needs no change and the delete
    // meets a whole tree behind an ordinary row.
    QVERIFY(plat::removeFile(files[5]));
    QVERIFY(plat::makeFolderChain(files[5] + QStringLiteral("/sub")));
    QCOMPARE(::symlink(plat::pathToBytes(target).constData(),
                       plat::pathToBytes(files[5] + QStringLiteral("/sub/link")).constData()),
             0);
    // Not in ascending order, and removing one row moves those below it. If row 2 went first, the
    // old row 5 would then be row 4, so a delete by stale numbers would take the wrong row from
    // the list.
    w.rg_ResultList.setSelectedRows({5, 2});
    testsupport::ScriptedMessageBoxes boxes;
    w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("你确定要直接删除选择的 2 个文件吗？(删除后无法恢复)"));
    QCOMPARE(boxes.asked()[0].flags, plat::MbOkCancel);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(plat::pathExists(files[i]), i != 5 && i != 2);
    QCOMPARE(testsupport::readRaw(target), QByteArray("keep"));
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"f0.txt", "f1.txt", "f3.txt", "f4.txt", "f6.txt", "f7.txt"}));
    // The count in the column title must follow the removal: 8 rows less 2 gives 6.
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(0), QStringLiteral("文件名 (6)"));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，删除成功了 2 个。用时 ")));
    QCOMPARE(w.rg_DeleteButton.rg_GetCaption(), QStringLiteral("删除"));

    // Cancel deletes nothing; a right click on another button does nothing.
    w.rg_ResultList.setSelectedRows({0});
    // The newer script receives the boxes although the first one is still in scope. Its single
    // entry below also shows that the right click on the copy button asked nothing.
    testsupport::ScriptedMessageBoxes cancel({plat::IdCancel});
    w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    w.rg_CopyPathsButton.rg_RightClicked.fire(&w.rg_CopyPathsButton, 0);
    QVERIFY(plat::pathExists(files[0]));
    QCOMPARE(cancel.asked().size(), 1);
    QVERIFY(plat::recordedClipboardText().isEmpty());
}

void tst_result_operations::deleteToTrash()
{
    // GLib's user data folder holds the home trash, with the files in files and their records in
    // info. It is made up front so that the test can look there by fixed names.
    const QString trash = QString::fromLocal8Bit(g_get_user_data_dir()) + QStringLiteral("/Trash");
    QVERIFY(plat::makeFolderChain(trash));
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QStringList files = addFiles(w.rg_ResultList, m_dir, 3);
    w.rg_ResultList.setSelectedRows({0, 1, 2});
    // A failure of the removal also stops a move to the trash. The middle row is chosen to show
    // that the rows on both sides of it still go.
    plat::failForTesting(plat::FsOp::Remove, files[1]);
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_DeleteButton);
    QCOMPARE(boxes.asked().size(), 2);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("你确定要删除选择的 3 个文件到回收站吗？"));
    // Each path that stayed comes with the system's reason.
    QCOMPARE(boxes.asked()[1].text,
             QStringLiteral("删除到回收站失败：\r\n") + files[1] + QStringLiteral("（权限不足）"));
    QCOMPARE(boxes.asked()[1].caption, QStringLiteral("信息:"));
    QVERIFY(plat::pathExists(files[1]));
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"f1.txt"}));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 3 个文件，删除成功了 2 个。")));
    for (const int i : {0, 2}) {
        QVERIFY(!plat::pathExists(files[i]));
        const QString name = QStringLiteral("f%1.txt").arg(i);
        // The contents tell that each file arrived under its own name: f0.txt with one byte,
        // f2.txt with three.
        QCOMPARE(testsupport::readRaw(trash + QStringLiteral("/files/") + name), QByteArray(i + 1, 'x'));
        QVERIFY(plat::pathExists(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));
    }

    // A file that went away meanwhile: the reason stands beside its path.
    plat::clearFailuresForTesting();
    // The failure is lifted first, so that the reason reported next is the missing file and not
    // the refused removal. The row is left in the list, now as row 0, although its file is gone.
    QVERIFY(plat::removePathTree(files[1]));
    w.rg_ResultList.setSelectedRows({0});
    testsupport::ScriptedMessageBoxes vanished;
    press(w.rg_DeleteButton);
    QCOMPARE(vanished.asked().size(), 2);
    const QString head = QStringLiteral("删除到回收站失败：\r\n") + files[1] + QStringLiteral("（");
    QCOMPARE(vanished.asked()[1].text, head + QStringLiteral("文件不存在）"));
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"f1.txt"}));
}

void tst_result_operations::deleteRefusesTheHomeFolder_data()
{
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<QString>("heading");
    QTest::newRow("for good") << true << QStringLiteral("删除失败：");
    QTest::newRow("to the trash") << false << QStringLiteral("删除到回收站失败：");
}

// A row that is the user's home folder (the test's own, as HOME says) stays, with the reason beside
// it; the other selected row goes.
void tst_result_operations::deleteRefusesTheHomeFolder()
{
    QFETCH(bool, permanent);
    QFETCH(QString, heading);
    QVERIFY(plat::makeFolderChain(QString::fromLocal8Bit(g_get_user_data_dir()) + QStringLiteral("/Trash")));
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString home = m_home->file(QStringLiteral("home"));
    // Stands before the delete on purpose: a mismatch ends the test here, before a row for some
    // other folder can be handed to the delete.
    QCOMPARE(QString::fromLocal8Bit(qgetenv("HOME")), home);
    QVERIFY(testsupport::writeRaw(home + QStringLiteral("/kept.txt"), "k"));
    // The folder is the parent of home and the name is "home", so the joined path is the user's
    // home folder itself. It becomes row 0 and the ordinary file row 1.
    addFileRow(w.rg_ResultList, m_home->path(), QStringLiteral("home"));
    const QStringList files = addFiles(w.rg_ResultList, m_dir, 1);
    w.rg_ResultList.setSelectedRows({0, 1});
    testsupport::ScriptedMessageBoxes boxes;
    if (permanent)
        w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    else
        press(w.rg_DeleteButton);
    QCOMPARE(boxes.asked().size(), 2);
    // A failure reads: heading, CR LF, the path, and the reason in full-width brackets. The reason
    // comes from the guard's own function, so its wording is kept in one place.
    QCOMPARE(boxes.asked()[1].text, heading + QStringLiteral("\r\n") + home + QStringLiteral("（") +
                                        plat::removalGuardReason() + QStringLiteral("）"));
    QCOMPARE(testsupport::readRaw(home + QStringLiteral("/kept.txt")), QByteArray("k"));
    QVERIFY(!plat::pathExists(files[0]));
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"home"}));
}

void tst_result_operations::deleteActsInTheListedFolder_data()
{
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<bool>("throughLink");  // the run's folder is a link to the rows' folder
    QTest::addColumn<bool>("swapped");      // after the listing the rows' path leads to "outside"
    // All eight combinations of the three flags are run, because the two kinds of delete and the
    // two ways a folder can be replaced must each hold in every pairing.
    for (const bool permanent : {true, false}) {
        for (const bool throughLink : {true, false}) {
            for (const bool swapped : {false, true})
                QTest::addRow("%s, %s, %s", permanent ? "for good" : "to the trash",
                              throughLink ? "run over a link" : "run over the folder",
                              swapped ? "swapped after the listing" : "unchanged")
                    << permanent << throughLink << swapped;
        }
    }
}

// Rows of a real run, over "via" (a link to "real") or over "real" itself. A delete acts in the
// folder the rows were listed in, links on the way or not; once their path leads elsewhere (the
// link pointed at "outside", or "real" moved away and a link to "outside" put in its place) it
// acts nowhere, and says why: outside's files of the same names always stay.
void tst_result_operations::deleteActsInTheListedFolder()
{
    QFETCH(bool, permanent);
    QFETCH(bool, throughLink);
    QFETCH(bool, swapped);
    // An empty trash: the cases before left their files there.
    const QString trash = QString::fromLocal8Bit(g_get_user_data_dir()) + QStringLiteral("/Trash");
    // The cases of this test use the same two names in one trash. A file left by an earlier case
    // would look like one trashed now, or would make the new file take another name.
    QVERIFY(testsupport::removeTree(plat::pathToBytes(trash)));
    QVERIFY(plat::makeFolderChain(trash));
    const QString real = plat::joinPath(m_dir, QStringLiteral("real"));
    const QString outside = plat::joinPath(m_dir, QStringLiteral("outside"));
    const QString via = plat::joinPath(m_dir, QStringLiteral("via"));
    const QString movedAway = plat::joinPath(m_dir, QStringLiteral("moved-away"));
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    for (const QString& base : {real, outside}) {
        QVERIFY(plat::makeFolderChain(base));
        // The contents tell the two sets apart: reading "outside" later proves that the file of
        // the same name in the other folder is still the original one.
        for (const QString& name : names)
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, name), base == real ? "listed" : "outside"));
    }
    QVERIFY(makeLink(real, via));

    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString root = throughLink ? via : real;
    {
        // Answers the run's question for a folder, and only inside this block. The count below
        // makes sure that the run really asked, once.
        testsupport::FolderAnswer answer(root);
        press(w.rg_StartButton);
        QCOMPARE(answer.asked, 1);
    }
    QCOMPARE(rowNames(w.rg_ResultList), names);
    // The list shows the folder as it was chosen: over the link the rows read via, not the real
    // folder behind it. Later messages use that same text.
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), root);
    QString listedFolder = real;
    if (swapped && throughLink) {
        // The link is taken away and made anew towards outside. The listed files have not moved,
        // so they are still looked for in real.
        QCOMPARE(::unlink(plat::pathToBytes(via).constData()), 0);
        QVERIFY(makeLink(outside, via));
    } else if (swapped) {
        // Here the folder itself goes elsewhere and a link takes its old name, so the listed files
        // are now found under moved-away.
        QCOMPARE(::rename(plat::pathToBytes(real).constData(), plat::pathToBytes(movedAway).constData()), 0);
        QVERIFY(makeLink(outside, real));
        listedFolder = movedAway;
    }

    w.rg_ResultList.setSelectedRows({0, 1});
    testsupport::ScriptedMessageBoxes boxes;
    runDelete(w, permanent);
    for (const QString& name : names) {
        QCOMPARE(testsupport::readRaw(plat::joinPath(outside, name)), QByteArray("outside"));
        // The listed files are gone when nothing was swapped and still there when it was. The
        // trash holds them only in the unswapped case that is not permanent.
        QCOMPARE(plat::pathExists(plat::joinPath(listedFolder, name)), swapped);
        QCOMPARE(plat::pathExists(trash + QStringLiteral("/files/") + name), !swapped && !permanent);
    }
    if (!swapped) {
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，删除成功了 2 个。")));
        QVERIFY(rowNames(w.rg_ResultList).isEmpty());
        return;
    }
    QCOMPARE(boxes.asked().size(), 2);
    const QString reason = QStringLiteral("（所在文件夹已被替换，不是列出时的那个文件夹）");
    // The second name comes first because the delete works from the highest row down, so failures
    // are gathered in that order.
    QCOMPARE(boxes.asked()[1].text, (permanent ? QStringLiteral("删除失败：") : QStringLiteral("删除到回收站失败：")) +
                                        QStringLiteral("\r\n") + plat::joinPath(root, names[1]) + reason +
                                        QStringLiteral("\r\n") + plat::joinPath(root, names[0]) + reason);
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，删除成功了 0 个。")));
    QCOMPARE(rowNames(w.rg_ResultList), names);
}

void tst_result_operations::transfersActInTheListedFolder_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("swapped");  // after the listing "real" moved away, a link to "outside" in its place
    // The words serve both as the case's name and as the operation in titles and messages, so they
    // have to match the wording of the window exactly. With and without the swap this makes six
    // cases.
    for (const char* operation : {"移动", "复制", "重命名"}) {
        for (const bool swapped : {false, true})
            QTest::addRow("%s, %s", operation, swapped ? "swapped after the listing" : "unchanged")
                << QString::fromUtf8(operation) << swapped;
    }
}

// 移动到 and 复制到 (within one file system) and the list's rename take each row's file in the folder
// it was listed in: once the rows' path leads elsewhere they act nowhere, say why, and count
// nothing; outside's files of the same names always stay where and as they are.
void tst_result_operations::transfersActInTheListedFolder()
{
    QFETCH(QString, operation);
    QFETCH(bool, swapped);
    const QString real = plat::joinPath(m_dir, QStringLiteral("real"));
    const QString outside = plat::joinPath(m_dir, QStringLiteral("outside"));
    const QString movedAway = plat::joinPath(m_dir, QStringLiteral("moved-away"));
    const QString target = plat::joinPath(m_dir, QStringLiteral("target"));
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    QVERIFY(plat::makeFolderChain(target));
    for (const QString& base : {real, outside}) {
        QVERIFY(plat::makeFolderChain(base));
        for (const QString& name : names)
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, name), base == real ? "listed" : "outside"));
    }
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    {
        testsupport::FolderAnswer answer(real);
        press(w.rg_StartButton);
    }
    QCOMPARE(rowNames(w.rg_ResultList), names);
    const QString listedFolder = swapped ? movedAway : real;
    if (swapped) {
        QCOMPARE(::rename(plat::pathToBytes(real).constData(), plat::pathToBytes(movedAway).constData()), 0);
        QVERIFY(makeLink(outside, real));
    }

    testsupport::ScriptedMessageBoxes boxes;
    const bool rename = operation == QStringLiteral("重命名");
    if (rename) {
        // Called directly with the row, the column, the old name and the new one. It answers 0
        // when the file was renamed and 1 when the rename was refused.
        QCOMPARE(w.rg_RenameRowFile(&w.rg_ResultList, 0, 0, names[0], QStringLiteral("c.txt")), swapped ? 1 : 0);
    } else {
        w.rg_ResultList.setSelectedRows({0, 1});
        testsupport::FolderAnswer answer(target);
        press(operation == QStringLiteral("移动") ? w.rg_MoveToButton : w.rg_CopyToButton);
        QCOMPARE(answer.asked, 1);
    }
    // Also asks for c.txt in outside, the name a rename through the link would have left there.
    // readRaw gives nothing for a missing file, so an empty result means that no such file came
    // into being.
    for (const QString& name : names + QStringList{QStringLiteral("c.txt")}) {
        QCOMPARE(testsupport::readRaw(plat::joinPath(outside, name)),
                 name == QStringLiteral("c.txt") ? QByteArray() : QByteArray("outside"));
        QVERIFY(testsupport::readRaw(plat::joinPath(target, name)) != "outside");
    }
    const QString reason = QStringLiteral("（所在文件夹已被替换，不是列出时的那个文件夹）");
    if (rename) {
        QCOMPARE(plat::pathExists(plat::joinPath(listedFolder, QStringLiteral("c.txt"))), !swapped);
        QCOMPARE(plat::pathExists(plat::joinPath(listedFolder, names[0])), swapped);
        if (swapped) {
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].text, QStringLiteral("重命名失败：") + plat::joinPath(real, names[0]) + reason);
        }
        return;
    }
    const bool moved = operation == QStringLiteral("移动");
    for (const QString& name : names) {
        QCOMPARE(testsupport::readRaw(plat::joinPath(target, name)), swapped ? QByteArray() : QByteArray("listed"));
        // A listed file is missing from its folder only after a move that went through. After a
        // copy, or once the folder was swapped, it must still be there.
        QCOMPARE(plat::pathExists(plat::joinPath(listedFolder, name)), swapped || !moved);
    }
    QVERIFY2(titleHint(w).startsWith(QStringLiteral("共 2 个文件，") + operation +
                                     QStringLiteral("成功了 %1 个").arg(swapped ? 0 : 2)),
             qPrintable(titleHint(w)));
    if (swapped) {
        QCOMPARE(boxes.asked().size(), 1);
        // Moves and copies report in rising row order, the first name before the second, unlike
        // the delete, which starts at the last row.
        QCOMPARE(boxes.asked()[0].text, operation + QStringLiteral("失败：\r\n") + plat::joinPath(real, names[0]) +
                                            reason + QStringLiteral("\r\n") + plat::joinPath(real, names[1]) + reason);
        QCOMPARE(rowNames(w.rg_ResultList), names);
        // A refused move must leave the row as it was, so the folder cell may not already show the
        // target.
        QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), real);
    }
}

void tst_result_operations::deleteOfRowsAddedOtherwise_data()
{
    QTest::addColumn<bool>("permanent");
    QTest::newRow("for good") << true;
    QTest::newRow("to the trash") << false;
}

// A file dropped on the list is listed in its folder as the drop found it, a link on the way or not;
// a row whose folder nobody listed (put into the list by other means) is deleted only along a path
// without links.
void tst_result_operations::deleteOfRowsAddedOtherwise()
{
    QFETCH(bool, permanent);
    QVERIFY(plat::makeFolderChain(QString::fromLocal8Bit(g_get_user_data_dir()) + QStringLiteral("/Trash")));
    const QString real = plat::joinPath(m_dir, QStringLiteral("real"));
    const QString outside = plat::joinPath(m_dir, QStringLiteral("outside"));
    const QString via = plat::joinPath(m_dir, QStringLiteral("via"));
    const QString unlistedVia = plat::joinPath(m_dir, QStringLiteral("unlisted-via"));
    for (const QString& base : {real, outside}) {
        QVERIFY(plat::makeFolderChain(base));
        // The same three names exist in both folders, so a delete that followed a link to the
        // wrong one would find a file to take and be noticed.
        for (const char* name : {"dropped.txt", "swapped.txt", "unlisted.txt"})
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, QString::fromLatin1(name)), "x"));
    }
    QVERIFY(makeLink(real, via));
    QVERIFY(makeLink(real, unlistedVia));
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;

    // Dropped through the link while it leads to real. One box, the confirmation, means that the
    // link on the way was no obstacle.
    w.rg_AddDroppedFilesToList({plat::joinPath(via, QStringLiteral("dropped.txt"))});
    list.setSelectedRows({0});
    {
        testsupport::ScriptedMessageBoxes boxes;
        runDelete(w, permanent);
        QCOMPARE(boxes.asked().size(), 1);
    }
    QVERIFY(!plat::pathExists(plat::joinPath(real, QStringLiteral("dropped.txt"))));
    QVERIFY(list.rowCount() == 0);

    // Dropped, then the link pointed elsewhere.
    w.rg_AddDroppedFilesToList({plat::joinPath(via, QStringLiteral("swapped.txt"))});
    // The link changes after the drop, so the row still names via while the folder behind that
    // name is another.
    QCOMPARE(::unlink(plat::pathToBytes(via).constData()), 0);
    QVERIFY(makeLink(outside, via));
    // In a folder nobody listed: only a path without a link is taken.
    addFileRow(list, unlistedVia, QStringLiteral("unlisted.txt"));
    list.setSelectedRows({0, 1});
    {
        testsupport::ScriptedMessageBoxes boxes;
        runDelete(w, permanent);
        QCOMPARE(boxes.asked().size(), 2);
        // Two rows with two different reasons. Row 1 was put in by hand and its path crosses a
        // link; row 0 was listed by the drop and its folder was replaced since. Row 1 comes first
        // because the delete works upwards from the last row.
        QCOMPARE(boxes.asked()[1].text,
                 (permanent ? QStringLiteral("删除失败：") : QStringLiteral("删除到回收站失败：")) +
                     QStringLiteral("\r\n") + plat::joinPath(unlistedVia, QStringLiteral("unlisted.txt")) +
                     QStringLiteral("（路径经过链接，无法确认所在文件夹仍是列出时的那个）\r\n") +
                     plat::joinPath(via, QStringLiteral("swapped.txt")) +
                     QStringLiteral("（所在文件夹已被替换，不是列出时的那个文件夹）"));
    }
    for (const char* name : {"swapped.txt", "unlisted.txt"}) {
        QVERIFY(plat::pathExists(plat::joinPath(real, QString::fromLatin1(name))));
        QVERIFY(plat::pathExists(plat::joinPath(outside, QString::fromLatin1(name))));
    }
    QCOMPARE(list.rowCount(), 2);
    // Through the real folder the unlisted row goes.
    addFileRow(list, real, QStringLiteral("unlisted.txt"));
    // The two refused rows are still at 0 and 1, so the one just added is row 2. It names the same
    // file as the refused row, but without a link in its path.
    list.setSelectedRows({2});
    {
        testsupport::ScriptedMessageBoxes boxes;
        runDelete(w, permanent);
        QCOMPARE(boxes.asked().size(), 1);
    }
    QVERIFY(!plat::pathExists(plat::joinPath(real, QStringLiteral("unlisted.txt"))));
}

void tst_result_operations::deleteForGoodStaysOnItsFileSystem_data()
{
    QTest::addColumn<QString>("kind");  // "tmpfs" or "bind"
    QTest::addColumn<bool>("rowIsMount");
    QTest::newRow("tmpfs inside") << "tmpfs" << false;
    // A bind mount of a folder from the same file system has the same device number as the tree
    // around it, so comparing device numbers alone would not find this border. The tmpfs cases
    // have a device of their own.
    QTest::newRow("bind mount inside") << "bind" << false;
    QTest::newRow("the row is a tmpfs") << "tmpfs" << true;
    QTest::newRow("the row is a bind mount") << "bind" << true;
}

// A folder row with another file system mounted inside it (a tmpfs, or a folder of the same file
// system bound there): what lies on the row's own file system goes, nothing inside the mount is
// touched, and the row stays with the reason. A row that is itself a mount point is not entered.
void tst_result_operations::deleteForGoodStaysOnItsFileSystem()
{
    QFETCH(QString, kind);
    QFETCH(bool, rowIsMount);
    const QString tree = plat::joinPath(m_dir, QStringLiteral("tree"));
    const QString mountPoint = rowIsMount ? tree : plat::joinPath(tree, QStringLiteral("sub/m"));
    const QString bound = plat::joinPath(m_dir, QStringLiteral("bound"));
    // Makes the folders above the mount point as well, so tree exists in each case before anything
    // is mounted.
    QVERIFY(plat::makeFolderChain(mountPoint));
    QVERIFY(plat::makeFolderChain(bound));
    const QByteArray at = plat::pathToBytes(mountPoint);
    const int mounted = kind == QStringLiteral("tmpfs")
                            ? ::mount("pellidor-test", at.constData(), "tmpfs", 0, "size=1m")
                            : ::mount(plat::pathToBytes(bound).constData(), at.constData(), nullptr, MS_BIND, nullptr);
    // Mounting needs rights that an ordinary test run lacks. The case is then skipped with the
    // system's reason and does not count as failed.
    if (mounted != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount here (needs root in a mount namespace): ") +
                         QString::fromLocal8Bit(std::strerror(errno))));
    // Runs on every way out of the test, also after a failed check, and after the window declared
    // below is destroyed. MNT_DETACH takes the mount out of the tree even if something still uses
    // it, so it cannot hold up later clean-up.
    const auto unmount = qScopeGuard([&] { ::umount2(at.constData(), MNT_DETACH); });
    // Written after the mount, so it lies inside the mounted file system and not in the folder
    // hidden beneath it.
    const QString kept = plat::joinPath(mountPoint, QStringLiteral("kept/k.txt"));
    QVERIFY(plat::makeFolderChain(rg_Velmora_MingLingJi::rg_GetParentPath(kept)));
    QVERIFY(testsupport::writeRaw(kept, "k"));
    // If the row itself is the mount point, this file too lies inside the mount. That is why the
    // check at the end expects it to stay in exactly those cases.
    QVERIFY(testsupport::writeRaw(plat::joinPath(tree, QStringLiteral("x.txt")), "x"));
    if (!rowIsMount)
        QVERIFY(testsupport::writeRaw(plat::joinPath(tree, QStringLiteral("sub/y.txt")), "y"));

    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    w.rg_AddDroppedFilesToList({tree});
    w.rg_ResultList.setSelectedRows({0});
    testsupport::ScriptedMessageBoxes boxes;
    runDelete(w, true);
    QCOMPARE(testsupport::readRaw(kept), QByteArray("k"));
    QCOMPARE(boxes.asked().size(), 2);
    // The message names the mount by its path within the row, sub/m, or speaks of the row itself
    // when that is the mount point.
    const QString reason = rowIsMount ? QStringLiteral("这是另一个文件系统的挂载点，没有删除其中的文件")
                                      : QStringLiteral("sub/m 是另一个文件系统的挂载点，没有删除其中的文件");
    QCOMPARE(boxes.asked()[1].text,
             QStringLiteral("删除失败：\r\n") + tree + QStringLiteral("（") + reason + QStringLiteral("）"));
    QCOMPARE(rowNames(w.rg_ResultList), QStringList{QStringLiteral("tree")});
    // What lies on the row's own file system goes, as far as the mount lets it.
    QCOMPARE(plat::pathExists(plat::joinPath(tree, QStringLiteral("x.txt"))), rowIsMount);
    if (!rowIsMount) {
        QVERIFY(!plat::pathExists(plat::joinPath(tree, QStringLiteral("sub/y.txt"))));
        // The mount point stays, and so do sub and tree above it, since a folder that is not empty
        // cannot be removed. Only y.txt beside it is gone.
        QVERIFY(plat::statPath(mountPoint).isDir());
    }
}

// The rows are sorted in the first pump of the delete: the confirmed files go, and their rows.
void tst_result_operations::deleteActsOnConfirmedFilesAfterSort()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    // Sizes 3 1 4 5 2: sorted by size the rows read f1 f4 f0 f2 f3.
    const QList<int> sizes{3, 1, 4, 5, 2};
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        files.append(plat::joinPath(m_dir, name));
        QVERIFY(testsupport::writeRaw(files.last(), QByteArray(sizes[i], 'x')));
        addFileRow(w.rg_ResultList, m_dir, name, sizes[i]);
    }
    // At this moment rows 1 and 3 are f1 and f3. After the sort the same numbers mean f4 and f2,
    // so a delete going by row numbers would take two files the user did not confirm.
    w.rg_ResultList.setSelectedRows({1, 3});
    int pumps = 0;
    plat::setPumpForTesting(testPump);
    g_onPump = [&] {
        // Only in the first pump: the sort has to come after the confirmation but before the rows
        // are worked on, and a second click on the header could turn the order round.
        if (++pumps == 1)
            w.rg_ResultList.rg_HeaderClicked.fire(&w.rg_ResultList, 0, 1);  // by size
    };
    testsupport::ScriptedMessageBoxes boxes;
    w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    // Without a pump there would have been no sort, and the checks below would pass without having
    // tested anything.
    QVERIFY(pumps >= 1);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(plat::pathExists(files[i]), i != 1 && i != 3);
    // The sorted order without the two deleted rows. It shows both that the sort took effect and
    // that the right rows were removed.
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"f4.txt", "f0.txt", "f2.txt"}));
}

void tst_result_operations::deleteStopsAfterCurrentFile()
{
    testsupport::ManualClock clock;
    g_clock = &clock;
    plat::setPumpForTesting(testPump);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QStringList files = addFiles(w.rg_ResultList, m_dir, 4);
    w.rg_ResultList.setSelectedRows({0, 1, 2, 3});
    QString captionSeen;
    QString captionAfterStop;
    g_onPump = [&] {
        // Waits for the first caption with a percentage, when one of four rows is done: 25%. The
        // caption is stored before the press, so a pump inside that press would not press a second
        // time.
        if (w.rg_DeleteButton.rg_GetCaption().endsWith(u'%') && captionSeen.isEmpty()) {
            captionSeen = w.rg_DeleteButton.rg_GetCaption();
            press(w.rg_DeleteButton);
            captionAfterStop = w.rg_DeleteButton.rg_GetCaption();
        }
    };
    testsupport::ScriptedMessageBoxes boxes;
    w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    QCOMPARE(captionSeen, QStringLiteral("25%"));
    QCOMPARE(captionAfterStop, QStringLiteral("停止中"));
    // The highest row went first, then the one under way when the stop came.
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"f0.txt", "f1.txt"}));
    // The delete goes from row 3 down. f3 was done, f2 was under way and is finished, and f1 and
    // f0 are not begun.
    QVERIFY(plat::pathExists(files[1]) && !plat::pathExists(files[2]));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 4 个文件，删除成功了 2 个。")));
    QCOMPARE(w.rg_DeleteButton.rg_GetCaption(), QStringLiteral("删除"));
}

void tst_result_operations::closeStopsRunningOperation()
{
    testsupport::ManualClock clock;
    g_clock = &clock;
    plat::setPumpForTesting(testPump);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    addFiles(w.rg_ResultList, m_dir, 3);
    w.rg_ResultList.setSelectedRows({0, 1, 2});
    bool visibleAfterRequest = false;
    g_onPump = [&] {
        // Closes once, after the first file has been opened. The window must still be visible
        // right after close, because a running operation puts the closing off.
        if (m_launched.size() == 1 && !visibleAfterRequest) {
            w.close();
            visibleAfterRequest = w.isVisible();
        }
    };
    press(w.rg_OpenButton);
    QVERIFY(visibleAfterRequest);
    // The file under way is still opened, the third is not: the request to close acts as a stop.
    QCOMPARE(m_launched.size(), 2);
    // The action and the test pump go first, because the wait below runs the event loop and the
    // window should close through the ordinary one.
    g_onPump = nullptr;
    plat::setPumpForTesting(nullptr);
    // The closing follows from the event loop after the operation has returned, so it is waited
    // for and not checked at once.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(!plat::ActiveRuns::anyActive());
}

void tst_result_operations::rowHandlers()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    const QStringList files = addFiles(list, m_dir, 2);
    list.rg_RowDoubleClicked.fire(&list, 0, 1, 0);
    QCOMPARE(m_launched, QList<QByteArray>({plat::fileUriFromPath(files[1])}));
    // The -1 is handed in as an answer different from the 0 of a handler that did its work, so the
    // comparison shows that the handler answered.
    QCOMPARE(list.rg_RowRightButtonDown.fireOr(-1, &list, 0, 0, 2), 0);
    QCOMPARE(m_shown, QList<QByteArray>({plat::fileUriFromPath(files[0])}));
    // Rows that do not exist open and show nothing.
    list.rg_RowDoubleClicked.fire(&list, 0, 7, 0);
    // Row 7 lies past the last row and -1 before the first. Both counts stay at 1, from the valid
    // rows above.
    list.rg_RowRightButtonDown.fireOr(-1, &list, 0, -1, 0);
    QCOMPARE(m_launched.size(), 1);
    QCOMPARE(m_shown.size(), 1);
    // A rename moves the file and the list keeps the new text.
    QCOMPARE(list.rg_CellEditCommitted.fireOr(-1, &list, 0, 0, 0, QStringLiteral("f0.txt"), QStringLiteral("新.txt")),
             0);
    QVERIFY(!plat::pathExists(files[0]));
    QCOMPARE(testsupport::readRaw(plat::joinPath(m_dir, QStringLiteral("新.txt"))), QByteArray("x"));
}

void tst_result_operations::renameRefusals_data()
{
    QTest::addColumn<QString>("newName");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("separator") << QStringLiteral("sub/x.txt");
    // A C string ends at the NUL, so if this name were let through, the file would silently be
    // called "a".
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("existing file") << QStringLiteral("f1.txt");
    QTest::newRow("existing folder") << QStringLiteral("sub");
}

void tst_result_operations::renameRefusals()
{
    QFETCH(QString, newName);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    const QStringList files = addFiles(list, m_dir, 2);
    // Left empty on purpose: rename would replace an empty folder without an error, so only a
    // check by the program keeps sub2 from being moved onto it.
    QVERIFY(plat::makeFolderChain(plat::joinPath(m_dir, QStringLiteral("sub"))));
    addFileRow(list, m_dir, QStringLiteral("sub2"));
    QVERIFY(plat::makeFolderChain(plat::joinPath(m_dir, QStringLiteral("sub2"))));
    testsupport::ScriptedMessageBoxes boxes;
    // The answer 1 means that the edit is refused; 0 would let the new text stand.
    QCOMPARE(list.rg_CellEditCommitted.fireOr(-1, &list, 0, 0, 0, QStringLiteral("f0.txt"), newName), 1);
    QCOMPARE(boxes.asked().size(), 1);
    // The last two cases are valid names that are already taken and get the system's text for an
    // existing file. The other four cannot be the name of one entry and get the program's own
    // text.
    const bool taken = newName == QStringLiteral("f1.txt") || newName == QStringLiteral("sub");
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("重命名失败：") + files[0] + QStringLiteral("（") +
                                        (taken ? plat::errorText(EEXIST) : QStringLiteral("不是有效的文件名")) +
                                        QStringLiteral("）"));
    QCOMPARE(testsupport::readRaw(files[0]), QByteArray("x"));
    // rename replaces an existing file without asking, so the two bytes of f1.txt show that f0.txt
    // was not put over it.
    QCOMPARE(testsupport::readRaw(files[1]), QByteArray("xx"));
    // A folder is not moved onto an existing one either.
    QCOMPARE(list.rg_CellEditCommitted.fireOr(-1, &list, 0, 2, 0, QStringLiteral("sub2"), QStringLiteral("sub")), 1);
    QVERIFY(plat::statPath(plat::joinPath(m_dir, QStringLiteral("sub2"))).isDir());
}

// F2 on a row, a new name typed and Return, in a folder that cannot be changed: the name stays and
// the user is told why.
void tst_result_operations::renameFailureTellsWhy()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    // This test uses real mouse and key events, which need a window on the screen, unlike the
    // tests that fire the events directly.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    const QStringList files = addFiles(list, m_dir, 2);
    // The rows were added after the window was shown, so the list is laid out again before the
    // mouse is aimed at one of them.
    list.rg_LayoutAndRedraw(0, 0);
    plat::failForTesting(plat::FsOp::Rename, m_dir);
    testsupport::ScriptedMessageBoxes boxes;
    QWidget* body = list.bodySurface();
    // The middle of the second row: one row height down and half of another. With a height of 20
    // that is y = 30, between 20 and 40.
    const QPoint secondRow(60, list.pitch() + list.pitch() / 2);
    QTest::mouseMove(body, secondRow);
    QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, secondRow);
    QTest::keyClick(body, Qt::Key_F2);
    QVERIFY(list.isEditing());
    QTest::keyClicks(list.editBox(), QStringLiteral("renamed.txt"));
    QTest::keyClick(list.editBox(), Qt::Key_Return);
    QVERIFY(!list.isEditing());
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("重命名失败：") + files[1] + QStringLiteral("（") +
                                        plat::errorText(EACCES) + QStringLiteral("）"));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    // The cell keeps the old name although another was typed and confirmed, so list and disk still
    // agree.
    QCOMPARE(list.rg_GetCellText(1, 0), QStringLiteral("f1.txt"));
    QCOMPARE(testsupport::readRaw(files[1]), QByteArray("xx"));
    QVERIFY(!plat::pathExists(plat::joinPath(m_dir, QStringLiteral("renamed.txt"))));
}

void tst_result_operations::namesNotUtf8ShowChineseAndActOnBytes()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    // GBK "报告一.txt" in the GBK folder "资料", and a name of stray bytes.
    const QByteArray folder = plat::pathToBytes(m_dir) + "/\xD7\xCA\xC1\xCF";
    const QByteArray gbk = folder + "/\xB1\xA8\xB8\xE6\xD2\xBB.txt";
    // Split into two literals because a hex escape takes in every hex digit that follows: written
    // in one piece, "ab" would become part of the second byte.
    const QByteArray odd = folder + "/\xFF\xFE"
                                    "ab.txt";
    QVERIFY(plat::makeFolderChain(plat::pathFromBytes(folder)));
    QVERIFY(testsupport::writeRaw(plat::pathFromBytes(gbk), "gbk"));
    QVERIFY(testsupport::writeRaw(plat::pathFromBytes(odd), "odd"));
    addFileRow(list, plat::pathFromBytes(folder), rg_Velmora_MingLingJi::rg_GetFileName(plat::pathFromBytes(gbk)));
    addFileRow(list, plat::pathFromBytes(folder), rg_Velmora_MingLingJi::rg_GetFileName(plat::pathFromBytes(odd)));

    list.setSelectedRows({0, 1});
    press(w.rg_CopyNamesButton);
    // Each stray byte that is not text in the tried encodings becomes one replacement character,
    // while the file on disk keeps its bytes.
    QCOMPARE(plat::recordedClipboardText(), QStringLiteral("报告一\r\n\uFFFD\uFFFDab"));
    list.setSelectedRows({0});
    press(w.rg_CopyPathsButton);
    QCOMPARE(plat::recordedClipboardText(), m_dir + QStringLiteral("/资料/报告一.txt"));

    // Renaming: the box shows the Chinese; left unchanged nothing is renamed; a typed name is
    // written as UTF-8.
    QCOMPARE(list.rg_BeginCellEdit(0, 0, 2), 1);
    QCOMPARE(list.editBox()->text(), QStringLiteral("报告一.txt"));
    list.rg_EndCellEdit();
    // The edit box held the readable form, not the bytes. Ending the edit without a change must
    // not write that form back, or the file would be renamed to UTF-8 without the user having
    // typed anything.
    QCOMPARE(testsupport::readRaw(plat::pathFromBytes(gbk)), QByteArray("gbk"));
    QCOMPARE(list.rg_BeginCellEdit(0, 0, 2), 1);
    list.editBox()->setText(QStringLiteral("总结.txt"));
    list.rg_EndCellEdit();
    QVERIFY(!plat::pathExists(plat::pathFromBytes(gbk)));
    // The new name is UTF-8, but the folder before it keeps its own bytes: a rename changes only
    // the last part of the path.
    QCOMPARE(testsupport::readRaw(plat::pathFromBytes(folder + "/" + QStringLiteral("总结.txt").toUtf8())),
             QByteArray("gbk"));
    QCOMPARE(list.rg_GetCellText(0, 0), QStringLiteral("总结.txt"));

    // Trashed and deleted by their bytes; the failure message shows the Chinese folder.
    QVERIFY(testsupport::writeRaw(plat::pathFromBytes(gbk), "again"));
    // The first row now carries the new name, so the file written again under the old bytes gets a
    // row of its own, number 2.
    addFileRow(list, plat::pathFromBytes(folder), rg_Velmora_MingLingJi::rg_GetFileName(plat::pathFromBytes(gbk)));
    const QString trash = QString::fromLocal8Bit(g_get_user_data_dir()) + QStringLiteral("/Trash");
    QVERIFY(plat::makeFolderChain(trash));
    list.setSelectedRows({2});
    plat::failForTesting(plat::FsOp::Remove, plat::pathFromBytes(gbk));
    {
        testsupport::ScriptedMessageBoxes boxes;
        press(w.rg_DeleteButton);
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[1].text,
                 QStringLiteral("删除到回收站失败：\r\n") + m_dir + QStringLiteral("/资料/报告一.txt（权限不足）"));
    }
    plat::clearFailuresForTesting();
    list.setSelectedRows({2});
    {
        testsupport::ScriptedMessageBoxes boxes;
        press(w.rg_DeleteButton);
    }
    QVERIFY(!plat::pathExists(plat::pathFromBytes(gbk)));
    // Looked up by its original bytes, since the trash has to keep the file's name as it was and
    // not its readable form.
    QCOMPARE(
        testsupport::readRaw(plat::pathFromBytes(plat::pathToBytes(trash) + "/files/\xB1\xA8\xB8\xE6\xD2\xBB.txt")),
        QByteArray("again"));
    QCOMPARE(rowNames(list).size(), 2);
    list.setSelectedRows({1});
    {
        testsupport::ScriptedMessageBoxes boxes;
        w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);  // deleted for good
    }
    QVERIFY(!plat::pathExists(plat::pathFromBytes(odd)));
    QCOMPARE(rowNames(list), QStringList{QStringLiteral("总结.txt")});
}

void tst_result_operations::viewHandsPathsToEditor()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QStringList files = addFiles(w.rg_ResultList, m_dir, 4);
    // The higher row first, so the order of the tabs shows that files open in selection order.
    w.rg_ResultList.setSelectedRows({3, 1});
    press(w.rg_ViewButton);
    auto* editor = w.rg_EditorWindow;
    QVERIFY(editor);
    QCOMPARE(editor->rg_Embedded, 1);
    QVERIFY(editor->isWindow());
    QCOMPARE(editor->parentWidget(), &w);
    QCOMPARE(editor->size(), QSize(1100, 650));
    QVERIFY(editor->isVisible());
    QCOMPARE(openPaths(*editor), (QStringList{files[3], files[1]}));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，查看成功了 2 个。")));

    editor->showMinimized();
    QVERIFY(editor->isMinimized());
    w.rg_ResultList.setSelectedRows({0});
    press(w.rg_ViewButton);
    // The second request must use the window that is there, bring it back from minimized and add
    // its file after the tabs already open.
    QCOMPARE(w.rg_EditorWindow, editor);
    QVERIFY(!editor->isMinimized());
    QCOMPARE(openPaths(*editor), (QStringList{files[3], files[1], files[0]}));
    // Closing the embedded editor hides it; the next request shows the same window.
    editor->close();
    QVERIFY(editor->isHidden());
    // Asking for the window is enough to show it again. The same pointer tells that closing had
    // only hidden it, so its documents are not lost.
    QCOMPARE(w.rg_GetTextEditorWindow(), editor);
    QVERIFY(editor->isVisible());
}

// A file whose path is PATH_MAX bytes or more (deep in a tree): the operations that hand the path to
// the system or to another program fail its row and say why; the others act on it.
void tst_result_operations::deepPathsFailWithAReason()
{
    testsupport::DeepChain chain(m_dir, 80, [](int k) { return QByteArray::number(k); });
    QVERIFY(chain.ok());
    const QString deep = chain.file(80);
    // PATH_MAX counts the closing NUL, so a path of exactly 4096 bytes is already too long.
    // Measured in bytes, since a character may take several.
    QVERIFY(plat::pathToBytes(deep).size() >= 4096);
    // The path shows its start and its end.
    const QString reason =
        deep.left(200) + QStringLiteral("…") + deep.right(300) + QStringLiteral("（路径超过 4096 字节，系统无法处理）");
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    // An ordinary row beside the deep one, so each operation must fail for one row and still do
    // its work for the other.
    const QStringList files = addFiles(w.rg_ResultList, m_dir, 1);
    addFileRow(w.rg_ResultList, chain.folder(80), QStringLiteral("f80.txt"));

    struct Case {
        rg_VelmoraAnNiu1* button;
        QString verb;
    };
    for (const Case& c :
         {Case{&w.rg_OpenButton, QStringLiteral("打开")}, Case{&w.rg_LocateButton, QStringLiteral("定位")}}) {
        w.rg_ResultList.setSelectedRows({0, 1});
        testsupport::ScriptedMessageBoxes boxes;
        press(*c.button);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, c.verb + QStringLiteral("失败：\r\n") + reason);
        QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，") + c.verb + QStringLiteral("成功了 1 个。")));
    }
    // Checked after both rounds: each recorder holds only the ordinary file, so the deep path was
    // turned down before it was handed to another program.
    QCOMPARE(m_launched, QList<QByteArray>({plat::fileUriFromPath(files[0])}));
    QCOMPARE(m_shown, QList<QByteArray>({plat::fileUriFromPath(files[0])}));
    {
        // The row's own handlers and its rename.
        testsupport::ScriptedMessageBoxes boxes;
        w.rg_ResultList.rg_RowDoubleClicked.fire(&w.rg_ResultList, 0, 1, 0);
        w.rg_ResultList.rg_RowRightButtonDown.fireOr(-1, &w.rg_ResultList, 0, 1, 2);
        QCOMPARE(w.rg_ResultList.rg_CellEditCommitted.fireOr(-1, &w.rg_ResultList, 0, 1, 0, QStringLiteral("f80.txt"),
                                                             QStringLiteral("g.txt")),
                 1);
        // One box for each of the three: double click, right click and rename. All use the wording
        // of the button operations, with the path on a line of its own, also for a single row.
        QCOMPARE(boxes.asked().size(), 3);
        QCOMPARE(boxes.asked()[0].text, QStringLiteral("打开失败：\r\n") + reason);
        QCOMPARE(boxes.asked()[1].text, QStringLiteral("定位失败：\r\n") + reason);
        QCOMPARE(boxes.asked()[2].text, QStringLiteral("重命名失败：\r\n") + reason);
        QCOMPARE(m_launched.size(), 1);
        // The file is still found by its long path, so pathExists can deal with such paths
        // although the system calls that take a whole path cannot.
        QVERIFY(plat::pathExists(deep));
    }
    {
        // Copied to a folder: the deep file stays behind with its reason.
        const QString target = m_home->file(QStringLiteral("copies"));
        QVERIFY(plat::makeFolderChain(target));
        testsupport::FolderAnswer answer(target);
        w.rg_ResultList.setSelectedRows({1});
        testsupport::ScriptedMessageBoxes boxes;
        press(w.rg_CopyToButton);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, QStringLiteral("复制失败：\r\n") + reason);
        QVERIFY(!plat::pathExists(plat::joinPath(target, QStringLiteral("f80.txt"))));
    }
    {
        // To the trash: it stays, with its reason.
        w.rg_ResultList.setSelectedRows({1});
        testsupport::ScriptedMessageBoxes boxes;
        press(w.rg_DeleteButton);
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[1].text, QStringLiteral("删除到回收站失败：\r\n") + reason);
        QVERIFY(plat::pathExists(deep));
    }
    // Deleted for good: the delete goes down the path one folder at a time.
    w.rg_ResultList.setSelectedRows({1});
    testsupport::ScriptedMessageBoxes boxes;
    w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    // Only the confirmation, no failure: the length limit that stopped the trash does not apply
    // here.
    QCOMPARE(boxes.asked().size(), 1);
    QVERIFY(!plat::pathExists(deep));
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"f0.txt"}));
    // The delete took just the file, so the chain of folders is still there. It takes itself down,
    // and the result is checked so that no deep tree is left in the home.
    QVERIFY(chain.remove());
}

// Supplies main with an application object fit for widgets. The generated moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_result_operations)
#include "tst_result_operations.moc"
