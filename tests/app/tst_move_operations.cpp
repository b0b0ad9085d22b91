// Moving and copying result rows to a folder through the real main window, every name clash
// answered through the panel's buttons and the folder through the modal seam.
#include "app/main_window.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/tree_walk.h"
#include "support/test_support.h"
#include "tree/folder_browse.h"
#include "util/ui/title_hint.h"

#include <QLabel>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Quorin_app;
using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei;

// Runs the main window's copy and move buttons against real temporary folders, then checks the
// disk, the rows, the title and the message boxes. A test fills the result list, selects rows,
// installs the folder answer and, where a clash is expected, the clash answers, and then fires the
// button. The whole run happens inside that press, so the answers must be in place before it; a
// zero-interval timer works the clash panel while the run waits. Hooks, the test clock and the
// pump callback are shared process-wide state, so cleanup() resets them between tests.
class tst_move_operations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void autoRenameCopy();
    void namesNotUtf8MoveAndCopyByBytes();
    void autoRenameNames_data();
    void autoRenameNames();
    void overwrite_data();
    void overwrite();
    void keptAnswer_data();
    void keptAnswer();
    void overwriteOntoItselfIsRefused_data();
    void overwriteOntoItselfIsRefused();
    void closeButtonEndsRun();
    void oneRunAtATime();
    void crossDeviceFailureKeepsSource_data();
    void crossDeviceFailureKeepsSource();
    void movedRowsDrawnOnlyOnThePage();
    void chooserAndSelection();
    void closeRequestWhilePanelWaits();
    void folderRowsMoveWhole();
    void linkAtTheTargetIsReplacedItself_data();
    void linkAtTheTargetIsReplacedItself();
    void autoRenameOfLongNameFails_data();
    void autoRenameOfLongNameFails();
    void stopEndsFreeNameSearch();
    void unexaminableTargetFails_data();
    void unexaminableTargetFails();
    void failuresTellTheirReason_data();
    void failuresTellTheirReason();
    void moveRefusesTheHomeFolder();
    void editedFileOfAMovedFolderStays();
    void titleNamesTheFileAskedAbout();

private:
    // The folder chooser answers with this path ("" cancels) and records its prompt.
    void answerFolder(const QString& path);
    // Presses the panel's buttons in turn, one list per question; records what the panel showed.
    void answerClashes(rg_ZhuChuangKouLei& w, QList<QList<rg_VelmoraAnNiu1*>> presses);

    // One temporary home serves the whole program, made in initTestCase and removed in
    // cleanupTestCase. Each test works in its own numbered folder inside it, so files left by an
    // earlier test cause no clash in a later one.
    std::unique_ptr<testsupport::TempHome> m_home;
    QString m_dir;
    // Raised before use in init(), so the first folder is "t1". A data row counts as a test of its
    // own here and gets its own number.
    int m_count = 0;
    // Holds one entry per folder chooser opened, so its size also tells whether a press reached
    // the chooser at all.
    QStringList m_prompts;
    // Replaced at each question, so after a run it describes the last clash that was answered.
    QStringList m_panelTexts;  // target tag, source tag, target caption, source caption
    // Counts the questions answered by answerClashes and is also the index of the next list of
    // buttons to press.
    int m_questions = 0;
    // Owned by the fixture and deleted in cleanup(). It holds a single timer, so a test calls
    // answerClashes at most once and passes the answers for its later runs in the same call.
    QTimer* m_answerer = nullptr;
};

namespace {

// Adds a row without touching the disk, which is what folder rows need. The name is read back as
// column 0 and the folder as column 4, the two cells a move may change. Index -1 appends, so tests
// can number their rows in the order they added them.
void addFileRow(rg_VelmoraChaoLieKuang1& list, const QString& folder, const QString& name, qint64 size = 1)
{
    list.rg_InsertRow(-1, name, 0, size,
                      {QString::number(size), QStringLiteral("2025-01-13 09:30:05"), QStringLiteral("0"), folder}, 1);
}

// A file with the content, and its row.
QString addFile(rg_VelmoraChaoLieKuang1& list, const QString& folder, const QString& name, const QByteArray& data)
{
    // Called again for a folder that already exists when a test adds several files to it, so an
    // existing folder has to be acceptable here.
    plat::makeFolderChain(folder);
    const QString path = plat::joinPath(folder, name);
    testsupport::writeRaw(path, data);
    addFileRow(list, folder, name, data.size());
    return path;
}

// Fires the button's click event directly, with no mouse event and no event loop in between. The
// handler runs inside this call, so when press() returns from a copy or move button the run is
// over. What a real click does beyond this event does not happen.
void press(rg_VelmoraAnNiu1& button) { button.rg_Clicked.fire(&button, 0); }

// Returns what follows the first " - " of the window title: "X - 复制文件 (3:2) b.txt" gives "复制文件
// (3:2) b.txt". A later " - " inside the hint stays in it. Without a separator the result is an
// empty string, so a check for an expected start fails rather than matching the bare title.
QString titleHint(const QWidget& w)
{
    const QString title = w.windowTitle();
    const qsizetype at = title.indexOf(QStringLiteral(" - "));
    return at < 0 ? QString() : title.mid(at + 3);
}

// The pump hook is a plain function and cannot capture anything, so the test's callback and its
// clock reach it through these two globals. They refer to locals of the running test, and
// cleanup() clears them.
std::function<void()> g_onPump;
testsupport::ManualClock* g_clock = nullptr;
// Stands in for the pump while a test has it installed. The clock goes forward by 10 first, so the
// callback sees the new time and time-based conditions come due without real waiting.
void testPump()
{
    if (g_clock)
        g_clock->advance(10);
    if (g_onPump)
        g_onPump();
}

}  // namespace

// From here on HOME names the folder "home" inside this temporary one, which
// moveRefusesTheHomeFolder checks before it relies on it.
void tst_move_operations::initTestCase() { m_home = std::make_unique<testsupport::TempHome>(); }

void tst_move_operations::cleanupTestCase() { m_home.reset(); }

void tst_move_operations::init()
{
    // QtTest calls init() before each data row as well as before each plain test, so two rows of
    // one table never share a folder.
    m_dir = m_home->file(QStringLiteral("t%1").arg(++m_count));
    QVERIFY(plat::makeFolderChain(m_dir));
    m_prompts.clear();
    m_panelTexts.clear();
    m_questions = 0;
}

// QtTest calls this even after a failed check. QVERIFY and QCOMPARE leave the test function at
// once, so resets written at the end of a test would be skipped and its hooks would reach into the
// next one.
void tst_move_operations::cleanup()
{
    // Deleting the timer also drops its connection, whose function refers to a window that was
    // local to the finished test. A null pointer is fine here, as many tests never start the
    // timer.
    delete m_answerer;
    m_answerer = nullptr;
    g_onPump = nullptr;
    g_clock = nullptr;
    plat::setPumpForTesting(nullptr);
    plat::setModalHandler(nullptr);
    plat::setMessageBoxHandler({});
    plat::clearFailuresForTesting();
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
}

void tst_move_operations::answerFolder(const QString& path)
{
    // The handler replaces the one set before, so a test can call this again to send its next run
    // to another folder. The chosen path travels through the dialog's rg_Result; the return value
    // 0 is the same for a choice, a cancel and an unrelated request.
    plat::setModalHandler([this, path](const plat::ModalRequest& r) {
        auto* browse = dynamic_cast<rg_VelmoraLiuLanWenJianGaLei*>(r.subject);
        // Anything that is not the folder dialog gets a plain 0 and leaves no entry in m_prompts,
        // so the number of prompts is the number of choosers.
        if (r.kind != plat::ModalKind::Window || !browse)
            return 0;
        // Joins the text of all labels, so a test can look for its prompt without knowing which
        // label shows it.
        QStringList texts;
        for (QLabel* label : browse->findChildren<QLabel*>())
            texts.append(label->text());
        m_prompts.append(texts.join(u'|'));
        browse->rg_Result = path;
        return 0;
    });
}

void tst_move_operations::answerClashes(rg_ZhuChuangKouLei& w, QList<QList<rg_VelmoraAnNiu1*>> presses)
{
    // With an interval of 0 the timer fires whenever the event loop has nothing else to do, so it
    // gets its turn while the run waits at the panel. The button lists are copied into the
    // function, but the window is held by reference and must outlive the run.
    m_answerer = new QTimer;
    m_answerer->setInterval(0);
    connect(m_answerer, &QTimer::timeout, m_answerer, [this, &w, presses] {
        // A question beyond the last list is left unanswered and the run would go on waiting. A
        // test therefore supplies one list for each question it expects.
        if (w.rg_NameClashPanel.isHidden() || m_questions >= presses.size())
            return;
        // Read before a button is pressed, because the answer closes the panel or leads on to the
        // next file.
        m_panelTexts = {w.rg_NameClashTargetLabel.tagText(), w.rg_NameClashSourceLabel.tagText(),
                        w.rg_NameClashTargetLabel.rg_Caption, w.rg_NameClashSourceLabel.rg_Caption};
        // The index moves on before the buttons fire, so whatever the presses lead to already
        // finds this question counted.
        const QList<rg_VelmoraAnNiu1*> buttons = presses[m_questions++];
        for (rg_VelmoraAnNiu1* b : buttons) {
            if (b == &w.rg_NameClashDontAskCheck)
                w.rg_NameClashDontAskCheck.rg_Checked = 1;  // the check box's own click toggles it
            press(*b);
        }
    });
    m_answerer->start();
}

// The target holds both "a.txt" and "a (1).txt", so the automatic rename has to go on to "a
// (2).txt". Since this is a copy, the row must keep its old name and folder. The chooser's answer
// ends in a separator to show that the button remembers the folder without it.
void tst_move_operations::autoRenameCopy()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString dst = m_dir + QStringLiteral("/dst");
    const QString source = addFile(w.rg_ResultList, src, QStringLiteral("a.txt"), "source");
    QVERIFY(plat::makeFolderChain(dst));
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/a.txt"), "old"));
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/a (1).txt"), "old1"));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst + u'/');
    answerClashes(w, {{&w.rg_AutoRenameButton}});
    press(w.rg_CopyToButton);

    QCOMPARE(m_questions, 1);
    QVERIFY(w.rg_NameClashPanel.isHidden());
    // The tags carry the full paths of both files, while the captions show just the target's name
    // and the source's folder.
    QCOMPARE(m_panelTexts, QStringList({dst + QStringLiteral("/a.txt"), source, QStringLiteral("【目的文件名】a.txt"),
                                        QStringLiteral("【来源文件夹】") + src}));
    QVERIFY(m_prompts.value(0).contains(QStringLiteral("复制 1 个文件到选择的文件夹：")));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/a (2).txt")), QByteArray("source"));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/a.txt")), QByteArray("old"));
    QCOMPARE(testsupport::readRaw(source), QByteArray("source"));
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 0), QStringLiteral("a.txt"));
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), src);
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 1 个文件，复制成功了 1 个。用时 ")));
    // The caption is compared because the same button serves as the stop button during a run; it
    // must be back to its idle text afterwards.
    QCOMPARE(w.rg_CopyToButton.rg_GetCaption(), QStringLiteral("复制到"));
    QCOMPARE(w.rg_CopyToButton.tagText(), dst);  // without the trailing separator
}

void tst_move_operations::namesNotUtf8MoveAndCopyByBytes()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    // GBK "报告一.txt" in the GBK folder "资料", copied twice (the second time beside itself under
    // a free name) and then moved.
    const QString src = plat::pathFromBytes(plat::pathToBytes(m_dir) + "/\xD7\xCA\xC1\xCF");
    const QString dst = m_dir + QStringLiteral("/dst");
    // The name is kept without its extension so that the same bytes can build both "name.txt" and
    // "name (1).txt". Paths are put together as bytes and converted once, because these bytes are
    // not valid UTF-8 and would not survive being treated as such.
    const QByteArray name = "\xB1\xA8\xB8\xE6\xD2\xBB";
    const QString source = addFile(w.rg_ResultList, src, plat::pathFromBytes(name + ".txt"), "source");
    QVERIFY(plat::makeFolderChain(dst));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst + u'/');
    press(w.rg_CopyToButton);
    QCOMPARE(testsupport::readRaw(plat::pathFromBytes(plat::pathToBytes(dst) + "/" + name + ".txt")), "source");
    // The first copy found the name free and needed no answer. This second copy meets the file the
    // first one made, so from here an answer is needed.
    answerClashes(w, {{&w.rg_AutoRenameButton}});
    press(w.rg_CopyToButton);
    QCOMPARE(m_questions, 1);
    // Leaves out the two tags and compares the captions, where the bytes must appear as readable
    // Chinese text even though the files keep their original bytes.
    QCOMPARE(m_panelTexts.mid(2), QStringList({QStringLiteral("【目的文件名】报告一.txt"),
                                               QStringLiteral("【来源文件夹】") + m_dir + QStringLiteral("/资料")}));
    QCOMPARE(testsupport::readRaw(plat::pathFromBytes(plat::pathToBytes(dst) + "/" + name + " (1).txt")), "source");
    QCOMPARE(testsupport::readRaw(source), QByteArray("source"));

    // A fresh folder, so the move meets no clash; the single answer given above is already used
    // up.
    const QString other = m_dir + QStringLiteral("/moved");
    QVERIFY(plat::makeFolderChain(other));
    answerFolder(other + u'/');
    press(w.rg_MoveToButton);
    QVERIFY(!plat::pathExists(source));
    QCOMPARE(testsupport::readRaw(plat::pathFromBytes(plat::pathToBytes(other) + "/" + name + ".txt")), "source");
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), other);
}

// The number goes before the last dot, or at the end when there is none: "archive.tar.gz" splits
// into "archive.tar" and ".gz" and becomes "archive.tar (1).gz".
void tst_move_operations::autoRenameNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("no extension") << QStringLiteral("README") << QStringLiteral("README (1)");
    QTest::newRow("two dots") << QStringLiteral("archive.tar.gz") << QStringLiteral("archive.tar (1).gz");
}

// A move under the automatic rename: the row names the moved file by its new name.
void tst_move_operations::autoRenameNames()
{
    QFETCH(QString, name);
    QFETCH(QString, renamed);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString dst = m_dir + QStringLiteral("/dst");
    const QString source = addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), name, "moved");
    QVERIFY(plat::makeFolderChain(dst));
    QVERIFY(testsupport::writeRaw(plat::joinPath(dst, name), "there"));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst);
    answerClashes(w, {{&w.rg_AutoRenameButton}});
    press(w.rg_MoveToButton);
    QCOMPARE(testsupport::readRaw(plat::joinPath(dst, renamed)), QByteArray("moved"));
    QCOMPARE(testsupport::readRaw(plat::joinPath(dst, name)), QByteArray("there"));
    QVERIFY(!plat::pathExists(source));
    // A move changes the row in both cells: the new name in column 0 and the new folder in column
    // 4. A row still carrying the old name would point at the file that was there before.
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 0), renamed);
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), dst);
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 1 个文件，移动成功了 1 个。")));
}

void tst_move_operations::overwrite_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("move") << true;
    QTest::newRow("copy") << false;
}

// One body serves both verbs. The target must end up with the new bytes either way; what differs
// is whether the source is still there and whether the row's folder follows the file.
void tst_move_operations::overwrite()
{
    QFETCH(bool, move);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString dst = m_dir + QStringLiteral("/dst");
    const QString source = addFile(w.rg_ResultList, src, QStringLiteral("a.txt"), "new content");
    QVERIFY(plat::makeFolderChain(dst));
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/a.txt"), "old"));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst);
    answerClashes(w, {{&w.rg_OverwriteButton}});
    press(move ? w.rg_MoveToButton : w.rg_CopyToButton);
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/a.txt")), QByteArray("new content"));
    QCOMPARE(plat::pathExists(source), !move);
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), move ? dst : src);
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 0), QStringLiteral("a.txt"));
}

void tst_move_operations::keptAnswer_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("overwrite") << true;
    QTest::newRow("skip") << false;
}

// "本次不再询问" at the first of three clashes: asked once, the answer serves all three; the next
// run asks again.
void tst_move_operations::keptAnswer()
{
    QFETCH(bool, overwrite);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    // Gives each source its own content, "src0" to "src2", so a target overwritten from the wrong
    // row would show up.
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), name, "src" + QByteArray::number(i));
        QVERIFY(testsupport::writeRaw(plat::joinPath(dst, name), "old"));
    }
    w.rg_ResultList.setSelectedRows({0, 1, 2});
    answerFolder(dst);
    rg_VelmoraAnNiu1* answer = overwrite ? &w.rg_OverwriteButton : &w.rg_SkipButton;
    // The first list answers the first run, the second list the next run. If the first run asked a
    // second time it would use up the second list, and the count of 1 checked after it would be 2.
    answerClashes(w, {{&w.rg_NameClashDontAskCheck, answer}, {&w.rg_NameClashDontAskCheck, &w.rg_SkipButton}});
    press(w.rg_CopyToButton);
    QCOMPARE(m_questions, 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(testsupport::readRaw(plat::joinPath(dst, QStringLiteral("f%1.txt").arg(i))),
                 overwrite ? "src" + QByteArray::number(i) : QByteArray("old"));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 3 个文件，复制成功了 %1 个。").arg(overwrite ? 3 : 0)));
    // A copy leaves sources, targets and selection as they were, so the same three clashes come up
    // again. The count goes from 1 to exactly 2: the earlier answer is no longer in force, and the
    // new one again covers its whole run.
    press(w.rg_CopyToButton);
    QCOMPARE(m_questions, 2);
}

void tst_move_operations::overwriteOntoItselfIsRefused_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("move");
    QTest::newRow("own folder, copy") << false << false;
    QTest::newRow("own folder, move") << false << true;
    QTest::newRow("hard link, copy") << true << false;
    QTest::newRow("hard link, move") << true << true;
}

// Source and target are the same file here, either by the same path or as two hard links to one
// inode. Clearing the target before copying would destroy the one set of bytes both names lead to.
// The hard link rows show that comparing paths is not enough to notice this.
void tst_move_operations::overwriteOntoItselfIsRefused()
{
    QFETCH(bool, hardLink);
    QFETCH(bool, move);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString source = addFile(w.rg_ResultList, src, QStringLiteral("a.txt"), "only copy");
    QString dst = src;
    if (hardLink) {
        dst = m_dir + QStringLiteral("/dst");
        QVERIFY(plat::makeFolderChain(dst));
        // Gives the source a second name in the target folder. The two paths differ, yet they lead
        // to the same data.
        QCOMPARE(::link(plat::pathToBytes(source).constData(),
                        plat::pathToBytes(dst + QStringLiteral("/a.txt")).constData()),
                 0);
    }
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst);
    answerClashes(w, {{&w.rg_OverwriteButton}});
    press(move ? w.rg_MoveToButton : w.rg_CopyToButton);
    // The clash is still put to the user; the refusal comes after the answer to overwrite.
    QCOMPARE(m_questions, 1);
    QCOMPARE(testsupport::readRaw(source), QByteArray("only copy"));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/a.txt")), QByteArray("only copy"));
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), src);
    // Looks for the count anywhere in the title, since the verb before it depends on the data row.
    QVERIFY(titleHint(w).contains(QStringLiteral("成功了 0 个。")));
}

// Three rows meet three outcomes: "free.txt" is moved, "taken.txt" raises the question that is
// closed, and "later.txt" is not reached. The title therefore says 1 of 3, with the total being
// the selected rows and not the rows handled.
void tst_move_operations::closeButtonEndsRun()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    const QString src = m_dir + QStringLiteral("/src");
    addFile(w.rg_ResultList, src, QStringLiteral("free.txt"), "1");
    addFile(w.rg_ResultList, src, QStringLiteral("taken.txt"), "2");
    addFile(w.rg_ResultList, src, QStringLiteral("later.txt"), "3");
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/taken.txt"), "old"));
    w.rg_ResultList.setSelectedRows({0, 1, 2});
    answerFolder(dst);
    answerClashes(w, {{&w.rg_NameClashCloseButton}});
    press(w.rg_MoveToButton);
    QVERIFY(w.rg_NameClashPanel.isHidden());
    QVERIFY(plat::pathExists(dst + QStringLiteral("/free.txt")));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/taken.txt")), QByteArray("old"));
    QVERIFY(!plat::pathExists(dst + QStringLiteral("/later.txt")));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 3 个文件，移动成功了 1 个。")));
    QCOMPARE(w.rg_MoveToButton.rg_GetCaption(), QStringLiteral("移动到"));
    // The panel's buttons answer nothing once no question is open.
    w.rg_ClashAbort = 0;
    // The field has just been set to 0, so a different value afterwards could only come from these
    // two presses.
    press(w.rg_OverwriteButton);
    press(w.rg_NameClashCloseButton);
    QCOMPARE(w.rg_ClashAbort, 0);
}

// During a move (between rows, no panel) "复制到" starts nothing and "移动到" ends the run after
// the current row.
void tst_move_operations::oneRunAtATime()
{
    testsupport::ManualClock clock;
    g_clock = &clock;
    plat::setPumpForTesting(testPump);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    // Four files leave some over after the stop, so a run that ignored the press would show as 4
    // moved.
    for (int i = 0; i < 4; ++i)
        addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), QStringLiteral("f%1.txt").arg(i), "x");
    w.rg_ResultList.setSelectedRows({0, 1, 2, 3});
    answerFolder(dst);
    bool pressed = false;
    int choosersBefore = 0;
    qsizetype movedAtPress = 0;
    // Counts files on disk through a new QDir each time, so the pump callback sees the progress of
    // the run as it is at that moment.
    auto moved = [&] { return QDir(dst).entryList(QDir::Files).size(); };
    g_onPump = [&] {
        // Waits until one file has arrived, so the presses fall in the middle of the run. The flag
        // is set before the presses, because they may lead back to the pump and must not be
        // repeated from there.
        if (!pressed && moved() > 0) {
            pressed = true;
            movedAtPress = moved();
            choosersBefore = m_prompts.size();
            // The copy button comes first, while the run is still fully under way. After the move
            // button the run is already stopping, and a copy that stays away would prove less.
            press(w.rg_CopyToButton);
            press(w.rg_MoveToButton);
        }
    };
    press(w.rg_MoveToButton);
    QVERIFY(pressed);
    // Still the one chooser of the move itself: the copy press did not get as far as asking for a
    // folder.
    QCOMPARE(m_prompts.size(), 1);
    QCOMPARE(choosersBefore, 1);
    // The row under way when the press came is finished, no further one.
    QVERIFY(moved() == movedAtPress || moved() == movedAtPress + 1);
    // With the press after 1 moved file, 1 or 2 files may be in the folder at the end, but not 4.
    QVERIFY(moved() < 4);
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 4 个文件，移动成功了 %1 个。").arg(moved())));
    QCOMPARE(w.rg_CopyToButton.rg_GetCaption(), QStringLiteral("复制到"));
    QCOMPARE(w.rg_MoveToButton.rg_GetCaption(), QStringLiteral("移动到"));
}

void tst_move_operations::crossDeviceFailureKeepsSource_data()
{
    QTest::addColumn<bool>("syncFails");
    QTest::newRow("a copy fails") << false;
    // The batch's one sync fails: no source is deleted, and the copies go again.
    QTest::newRow("the sync fails") << true;
}

void tst_move_operations::crossDeviceFailureKeepsSource()
{
    QFETCH(bool, syncFails);
    // A rename cannot cross file systems, so a move there has to copy first and delete the source
    // afterwards. This test is about that order, and without a second file system it is skipped.
    testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
    if (!other.onOtherFileSystemThan(m_dir))
        QSKIP("no second file system to move to (scripts/test gives one)");
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    // Large enough that a source cut short would be noticed, as all 100000 bytes are compared
    // after the failed move.
    const QString source = addFile(w.rg_ResultList, src, QStringLiteral("a.txt"), QByteArray(100000, 'a'));
    const QString ok = addFile(w.rg_ResultList, src, QStringLiteral("b.txt"), "b");
    w.rg_ResultList.setSelectedRows({0, 1});
    // The sync failure is set on the target folder and so hits the batch as a whole; the copy
    // failure is set on one target path and leaves "b.txt" free to succeed.
    if (syncFails)
        plat::failForTesting(plat::FsOp::Sync, other.path());
    else
        plat::failForTesting(plat::FsOp::Copy, other.path() + QStringLiteral("/a.txt"));
    answerFolder(other.path());
    // Has to exist before the press, so that the failure message goes to the script instead of
    // waiting for a user. The messages are read back through asked().
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_MoveToButton);
    QCOMPARE(testsupport::readRaw(source), QByteArray(100000, 'a'));
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), src);
    // Hidden entries are listed too, so a partial or temporary file left by the failed transfer
    // would be found.
    const QStringList left = QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Each file that stayed is named with its reason.
    const QString reason = (syncFails ? QStringLiteral("无法写入磁盘：") : QString()) + plat::errorText(EACCES);
    QCOMPARE(boxes.asked().size(), 1);
    // Compares the beginning only, because after a failed sync both files stay and the second one
    // is named after the first.
    QVERIFY2(boxes.asked()[0].text.startsWith(QStringLiteral("移动失败：\r\n") + source + QStringLiteral("（") +
                                              reason + QStringLiteral("）")),
             qPrintable(boxes.asked()[0].text));
    // After the failed sync neither file counts as moved: the target folder is empty again, and
    // both sources and both rows are unchanged. After the failed copy just "a.txt" stays, and
    // "b.txt" completes its move.
    if (syncFails) {
        QCOMPARE(left, QStringList());
        QCOMPARE(testsupport::readRaw(ok), QByteArray("b"));
        QCOMPARE(w.rg_ResultList.rg_GetCellText(1, 4), src);
        QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，移动成功了 0 个。")));
    } else {
        QCOMPARE(left, QStringList({"b.txt"}));
        QVERIFY(!plat::pathExists(ok));
        QCOMPARE(w.rg_ResultList.rg_GetCellText(1, 4), other.path());
        QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，移动成功了 1 个。")));
    }
}

void tst_move_operations::movedRowsDrawnOnlyOnThePage()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    const QString src = m_dir + QStringLiteral("/src"), dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    // Two rows more than fit on a page. With 20 rows per page there are 22 rows, and the last one
    // has index 21, outside the page that begins at row 0.
    const qint32 rows = list.rg_RowsPerPage + 2;
    // Fails if the page has no rows, since then neither row would tell a visible row from a hidden
    // one.
    QVERIFY(rows > 2);
    for (qint32 i = 0; i < rows; ++i)
        addFile(list, src, QStringLiteral("f%1.txt").arg(i), "x");
    answerFolder(dst);
    list.setSelectedRows({rows - 1});  // below the page
    // Draws the list once with the selection already set, so that work is not counted as part of
    // the move. The baseline is read after this.
    list.rg_DrawRows(-1, -1, 0, 0, 0, 1);
    qint64 before = list.drawCounters().fullDrawings;
    press(w.rg_MoveToButton);
    QCOMPARE(list.rg_GetCellText(rows - 1, 4), dst);
    QCOMPARE(list.drawCounters().fullDrawings, before);
    list.setSelectedRows({0});
    // Taken again after the selection changed, so a redraw caused by selecting row 0 is not
    // mistaken for one caused by the move.
    before = list.drawCounters().fullDrawings;
    press(w.rg_MoveToButton);
    QCOMPARE(list.rg_GetCellText(0, 4), dst);
    QVERIFY(list.drawCounters().fullDrawings > before);
}

// With no rows, the press shows a message and opens no chooser. With a selected row and a
// cancelled chooser, nothing moves, the button keeps the folder it remembered, and no further
// message appears.
void tst_move_operations::chooserAndSelection()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    testsupport::ScriptedMessageBoxes boxes;
    answerFolder(m_dir);
    press(w.rg_MoveToButton);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("请选择要移动的文件列表"));
    QVERIFY(m_prompts.isEmpty());

    const QString source = addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), QStringLiteral("a.txt"), "a");
    w.rg_ResultList.setSelectedRows({0});
    // This folder need not exist; it is a marker that a cancelled chooser must not replace with
    // the empty answer.
    w.rg_MoveToButton.setTagText(QStringLiteral("/remembered"));
    answerFolder(QString());  // cancelled
    press(w.rg_MoveToButton);
    QCOMPARE(m_prompts.size(), 1);
    QCOMPARE(w.rg_MoveToButton.tagText(), QStringLiteral("/remembered"));
    QVERIFY(plat::pathExists(source));
    QCOMPARE(boxes.asked().size(), 1);
}

void tst_move_operations::closeRequestWhilePanelWaits()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    const QString source = addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), QStringLiteral("a.txt"), "new");
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/a.txt"), "old"));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst);
    // Holds what the window looked like right after close() returned, as opposed to its state once
    // the run has ended.
    bool visibleAfterRequest = false;
    bool requested = false;
    QTimer closer;
    closer.setInterval(0);
    // Uses its own timer in place of answerClashes, because the waiting question is met with a
    // request to close the window and not with one of the panel's buttons.
    connect(&closer, &QTimer::timeout, &w, [&] {
        if (requested || w.rg_NameClashPanel.isHidden())
            return;
        // Set before close(), so a further timer shot does not ask for the closing again while the
        // panel is still up.
        requested = true;
        w.close();
        visibleAfterRequest = w.isVisible();
    });
    closer.start();
    press(w.rg_CopyToButton);
    QVERIFY(requested);
    // The request is not carried out on the spot: the window stays while the run is inside it. The
    // run must then end without an answer to the clash, leaving the old target and the source
    // alone.
    QVERIFY(visibleAfterRequest);
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/a.txt")), QByteArray("old"));
    QVERIFY(plat::pathExists(source));
    // The window closes later, from the event loop, so this check keeps the loop running and
    // retries until it holds or the time is up.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(!plat::ActiveRuns::anyActive());
}

void tst_move_operations::folderRowsMoveWhole()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    QVERIFY(plat::makeFolderChain(src + QStringLiteral("/tree/sub")));
    QVERIFY(testsupport::writeRaw(src + QStringLiteral("/tree/sub/x.txt"), "x"));
    // Adds just the row, because the folder and its content were made above. It stands for
    // everything below "tree" and counts as one file in the title.
    addFileRow(w.rg_ResultList, src, QStringLiteral("tree"));
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst);
    press(w.rg_CopyToButton);
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/tree/sub/x.txt")), QByteArray("x"));
    // A folder is never moved into itself.
    answerFolder(src + QStringLiteral("/tree/sub"));
    // The chosen folder lies inside the one being moved. A copy followed by a delete would take
    // the new copy away together with its source, so the row has to fail with the tree untouched.
    press(w.rg_MoveToButton);
    QVERIFY(plat::pathExists(src + QStringLiteral("/tree/sub/x.txt")));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 1 个文件，移动成功了 0 个。")));
}

void tst_move_operations::linkAtTheTargetIsReplacedItself_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("move") << true;
    QTest::newRow("copy") << false;
}

// A link at the target's name ("drop/pkg" leading to "elsewhere"): the question says it is a link,
// and 替换 replaces the link itself; nothing is written into the folder it leads to.
void tst_move_operations::linkAtTheTargetIsReplacedItself()
{
    QFETCH(bool, move);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString dst = m_dir + QStringLiteral("/drop");
    const QString elsewhere = m_dir + QStringLiteral("/elsewhere");
    QVERIFY(plat::makeFolderChain(src + QStringLiteral("/pkg")));
    // The two files detect different mistakes. "f.txt" also exists behind the link, so writing
    // through the link would change its "keep"; "g.txt" does not, so it would appear there as a
    // new file.
    QVERIFY(testsupport::writeRaw(src + QStringLiteral("/pkg/f.txt"), "new"));
    QVERIFY(testsupport::writeRaw(src + QStringLiteral("/pkg/g.txt"), "new g"));
    QVERIFY(plat::makeFolderChain(elsewhere));
    QVERIFY(testsupport::writeRaw(elsewhere + QStringLiteral("/f.txt"), "keep"));
    QVERIFY(plat::makeFolderChain(dst));
    // The first argument is what the link leads to, the second is the link that is created.
    QCOMPARE(::symlink(plat::pathToBytes(elsewhere).constData(),
                       plat::pathToBytes(dst + QStringLiteral("/pkg")).constData()),
             0);
    addFileRow(w.rg_ResultList, src, QStringLiteral("pkg"));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst);
    answerClashes(w, {{&w.rg_OverwriteButton}});
    press(move ? w.rg_MoveToButton : w.rg_CopyToButton);
    QCOMPARE(m_questions, 1);
    QCOMPARE(m_panelTexts.value(2), QStringLiteral("【目的文件名】pkg（链接，替换的是链接本身）"));
    QCOMPARE(testsupport::readRaw(elsewhere + QStringLiteral("/f.txt")), QByteArray("keep"));
    QVERIFY(!plat::pathExists(elsewhere + QStringLiteral("/g.txt")));
    // Reading "f.txt" and "g.txt" would also work through a link to a filled folder, so the type
    // of the entry at "drop/pkg" is compared as well.
    QCOMPARE(plat::statPath(dst + QStringLiteral("/pkg"), false).type, plat::FileType::Directory);
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/pkg/f.txt")), QByteArray("new"));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/pkg/g.txt")), QByteArray("new g"));
    QCOMPARE(plat::pathExists(src + QStringLiteral("/pkg")), !move);
    // Prints the actual title when the check fails, which a plain comparison of the beginning
    // would not show.
    QVERIFY2(titleHint(w).startsWith(QStringLiteral("共 1 个文件，") +
                                     (move ? QStringLiteral("移动") : QStringLiteral("复制")) +
                                     QStringLiteral("成功了 1 个")),
             qPrintable(titleHint(w)));
}

void tst_move_operations::autoRenameOfLongNameFails_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("move") << true;
    QTest::newRow("copy") << false;
}

// A 252-byte name that clashes has no numbered name the file system takes: the file fails with the
// reason named, the run goes on with the next row.
void tst_move_operations::autoRenameOfLongNameFails()
{
    QFETCH(bool, move);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString dst = m_dir + QStringLiteral("/dst");
    // 248 letters and ".txt" make 252 bytes. Adding " (1)" gives 256, one more than the 255 bytes
    // common file systems allow for a name, while the plain name still fits.
    const QString longName = QString(248, u'x') + QStringLiteral(".txt");
    QCOMPARE(plat::pathToBytes(longName).size(), 252);
    const QString source = addFile(w.rg_ResultList, src, longName, "source");
    const QString other = addFile(w.rg_ResultList, src, QStringLiteral("b.txt"), "b");
    QVERIFY(plat::makeFolderChain(dst));
    QVERIFY(testsupport::writeRaw(plat::joinPath(dst, longName), "old"));
    w.rg_ResultList.setSelectedRows({0, 1});
    answerFolder(dst);
    answerClashes(w, {{&w.rg_AutoRenameButton}});
    testsupport::ScriptedMessageBoxes boxes;
    press(move ? w.rg_MoveToButton : w.rg_CopyToButton);
    QCOMPARE(m_questions, 1);
    QCOMPARE(testsupport::readRaw(source), QByteArray("source"));
    QCOMPARE(testsupport::readRaw(plat::joinPath(dst, longName)), QByteArray("old"));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/b.txt")), QByteArray("b"));
    QCOMPARE(plat::pathExists(other), !move);
    // The old file with the long name and "b.txt", with hidden entries counted, so the failed
    // rename has left nothing else behind.
    QCOMPARE(QDir(dst).entryList(QDir::Files | QDir::Hidden).size(), 2);
    const QString verb = move ? QStringLiteral("移动") : QStringLiteral("复制");
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，") + verb + QStringLiteral("成功了 1 个。")));
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text,
             verb + QStringLiteral("失败：\r\n") + source + QStringLiteral("（自动改名后的文件名太长）"));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
}

// The stop press during a long free-name search ends the run there: no numbered copy is made and no
// further row is handled.
void tst_move_operations::stopEndsFreeNameSearch()
{
    testsupport::ManualClock clock;
    g_clock = &clock;
    plat::setPumpForTesting(testPump);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), QStringLiteral("a.txt"), "a");
    addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), QStringLiteral("b.txt"), "b");
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/a.txt"), "old"));
    // Takes the numbers 1 to 30, so the first free name would be "a (31).txt". The search is then
    // long enough to pass pump points before it finds one.
    for (int n = 1; n <= 30; ++n)
        QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/a (%1).txt").arg(n), "old"));
    w.rg_ResultList.setSelectedRows({0, 1});
    answerFolder(dst);
    answerClashes(w, {{&w.rg_AutoRenameButton}});
    int pressed = 0;
    g_onPump = [&] {
        // True once the question is answered and the panel is gone, which is when the search
        // begins. The counter goes up on each pump after that, but the button is pressed just the
        // first time; during the run this press means stop.
        if (m_questions == 1 && w.rg_NameClashPanel.isHidden() && pressed++ == 0)
            press(w.rg_CopyToButton);
    };
    press(w.rg_CopyToButton);
    QCOMPARE(pressed > 0, true);
    // The name the search would have reached if it had gone on after the stop.
    QVERIFY(!plat::pathExists(dst + QStringLiteral("/a (31).txt")));
    QVERIFY(!plat::pathExists(dst + QStringLiteral("/b.txt")));
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，复制成功了 0 个。")));
    QCOMPARE(w.rg_CopyToButton.rg_GetCaption(), QStringLiteral("复制到"));
}

void tst_move_operations::unexaminableTargetFails_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("move") << true;
    QTest::newRow("copy") << false;
}

// A target that cannot be examined for another reason than a missing name is no clash to ask
// about: that file fails, named with the reason, and the next one goes on.
void tst_move_operations::unexaminableTargetFails()
{
    QFETCH(bool, move);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString dst = m_dir + QStringLiteral("/dst");
    const QString source = addFile(w.rg_ResultList, src, QStringLiteral("a.txt"), "a");
    addFile(w.rg_ResultList, src, QStringLiteral("b.txt"), "b");
    QVERIFY(plat::makeFolderChain(dst));
    plat::failForTesting(plat::FsOp::Stat, dst + QStringLiteral("/a.txt"));
    // The rename onto the same path fails too, so "a.txt" stays out of the folder even if the move
    // tries it. The message must still give the reason that the target could not be examined.
    plat::failForTesting(plat::FsOp::Rename, dst + QStringLiteral("/a.txt"));
    w.rg_ResultList.setSelectedRows({0, 1});
    answerFolder(dst);
    // No question is expected. The answer is there so that a wrongly asked one shows up as a count
    // of 1 instead of leaving the test waiting.
    answerClashes(w, {{&w.rg_AutoRenameButton}});
    testsupport::ScriptedMessageBoxes boxes;
    press(move ? w.rg_MoveToButton : w.rg_CopyToButton);
    // The injected failures are lifted before the checks, so these look at the folder as it really
    // is.
    plat::clearFailuresForTesting();
    QCOMPARE(m_questions, 0);
    QCOMPARE(testsupport::readRaw(source), QByteArray("a"));
    QCOMPARE(QDir(dst).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("b.txt")});
    const QString verb = move ? QStringLiteral("移动") : QStringLiteral("复制");
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，") + verb + QStringLiteral("成功了 1 个。")));
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text,
             verb + QStringLiteral("失败：\r\n") + source + QStringLiteral("（无法检查目标文件）"));
}

void tst_move_operations::failuresTellTheirReason_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

// A file that cannot be copied or moved into the folder is named with the system's reason.
void tst_move_operations::failuresTellTheirReason()
{
    QFETCH(bool, move);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString dst = m_dir + QStringLiteral("/dst");
    const QString source = addFile(w.rg_ResultList, src, QStringLiteral("a.txt"), "a");
    addFile(w.rg_ResultList, src, QStringLiteral("b.txt"), "b");
    QVERIFY(plat::makeFolderChain(dst));
    // The failure is put on the operation the verb depends on: within one file system a move is a
    // rename, while a copy has to write the file.
    plat::failForTesting(move ? plat::FsOp::Rename : plat::FsOp::Copy, dst + QStringLiteral("/a.txt"));
    w.rg_ResultList.setSelectedRows({0, 1});
    answerFolder(dst);
    testsupport::ScriptedMessageBoxes boxes;
    press(move ? w.rg_MoveToButton : w.rg_CopyToButton);
    plat::clearFailuresForTesting();
    QCOMPARE(testsupport::readRaw(source), QByteArray("a"));
    QCOMPARE(QDir(dst).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("b.txt")});
    const QString verb = move ? QStringLiteral("移动") : QStringLiteral("复制");
    QVERIFY(titleHint(w).startsWith(QStringLiteral("共 2 个文件，") + verb + QStringLiteral("成功了 1 个。")));
    QCOMPARE(boxes.asked().size(), 1);
    // The expected reason comes from the same errorText() for EACCES, the error an injected
    // failure reports, so the test does not fix the wording.
    QCOMPARE(boxes.asked()[0].text, verb + QStringLiteral("失败：\r\n") + source + QStringLiteral("（") +
                                        plat::errorText(EACCES) + QStringLiteral("）"));
}

// The user's home folder (the test's own, as HOME says) is never moved away, not even by the one
// rename a move within a file system is.
void tst_move_operations::moveRefusesTheHomeFolder()
{
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString home = m_home->file(QStringLiteral("home"));
    // Makes sure HOME is the test's own folder before a press that tries to move it.
    QCOMPARE(QString::fromLocal8Bit(qgetenv("HOME")), home);
    QVERIFY(testsupport::writeRaw(home + QStringLiteral("/kept.txt"), "k"));
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    // The row names the folder "home" by its parent and its name, as any other folder row does, so
    // nothing about the row itself marks it as special.
    addFileRow(w.rg_ResultList, m_home->path(), QStringLiteral("home"));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(dst);
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_MoveToButton);
    QCOMPARE(testsupport::readRaw(home + QStringLiteral("/kept.txt")), QByteArray("k"));
    // Nothing may have arrived, not even a hidden or partial entry.
    QVERIFY(QDir(dst).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("移动失败：\r\n") + home + QStringLiteral("（") +
                                        plat::removalGuardReason() + QStringLiteral("）"));
}

// A file of a folder row that is edited while the folder moves to another file system, after its
// copy was made: it stays where it was, with the new line, and the failure names it.
void tst_move_operations::editedFileOfAMovedFolderStays()
{
    testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
    if (!other.onOtherFileSystemThan(m_dir))
        QSKIP("no second file system to move to (scripts/test gives one)");
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString src = m_dir + QStringLiteral("/src");
    const QString notes = src + QStringLiteral("/tree/notes.txt");
    QVERIFY(plat::makeFolderChain(src + QStringLiteral("/tree/sub")));
    QVERIFY(testsupport::writeRaw(notes, "line 1\n"));
    QVERIFY(testsupport::writeRaw(src + QStringLiteral("/tree/sub/b.txt"), "b"));
    addFileRow(w.rg_ResultList, src, QStringLiteral("tree"));
    w.rg_ResultList.setSelectedRows({0});
    answerFolder(other.path());
    int appended = 0;
    // The hook is called at the steps of the transfer, which lets the edit fall exactly between
    // the copy of the file and the removal of its source. The counter goes up for each finished
    // copy of "notes.txt", so the value 1 checked later also shows it was copied once.
    plat::setTransferHookForTesting([&](plat::TransferStep step, const QString& path) {
        if (step == plat::TransferStep::Copied && path.endsWith(QStringLiteral("/tree/notes.txt")) && appended++ == 0) {
            const int fd = ::open(plat::pathToBytes(notes).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            QVERIFY(fd >= 0 && ::write(fd, "line 2\n", 7) == 7 && ::close(fd) == 0);
        }
    });
    testsupport::ScriptedMessageBoxes boxes;
    press(w.rg_MoveToButton);
    // cleanup() does not reset this hook, and it refers to locals of this test. It is dropped
    // before the first check, since a failing check would leave the function.
    plat::setTransferHookForTesting({});
    QCOMPARE(appended, 1);
    QCOMPARE(testsupport::readRaw(notes), QByteArray("line 1\nline 2\n"));
    QCOMPARE(testsupport::readRaw(other.path() + QStringLiteral("/tree/notes.txt")), QByteArray("line 1\n"));
    QCOMPARE(testsupport::readRaw(other.path() + QStringLiteral("/tree/sub/b.txt")), QByteArray("b"));
    // The row still names the old folder, because the folder there still holds the edited file.
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), src);
    QCOMPARE(boxes.asked().size(), 1);
    // The row's folder is named by its full path, and the file inside the reason by its path
    // starting at that folder.
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("移动失败：\r\n") + src + QStringLiteral("/tree（") +
                                        QStringLiteral("源文件在复制后被改动：tree/notes.txt）"));
}

// Between two pump points the name-clash panel asks about one file after the other: the title
// names the file being asked about (and its place in the run), not the one of the last pump point.
void tst_move_operations::titleNamesTheFileAskedAbout()
{
    testsupport::ManualClock clock;  // no pump point falls due after the first file
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    const QString dst = m_dir + QStringLiteral("/dst");
    QVERIFY(plat::makeFolderChain(dst));
    // "a.txt" is free in the target and is copied without a question; "b.txt" and "c.txt" clash
    // one right after the other.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        addFile(w.rg_ResultList, m_dir + QStringLiteral("/src"), QLatin1String(name), "new");
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/b.txt"), "old"));
    QVERIFY(testsupport::writeRaw(dst + QStringLiteral("/c.txt"), "old"));
    w.rg_ResultList.setSelectedRows({0, 1, 2});
    answerFolder(dst);
    QStringList titles, asked;
    QTimer answerer;
    answerer.setInterval(0);
    connect(&answerer, &QTimer::timeout, [&] {
        if (w.rg_NameClashPanel.isHidden())
            return;
        // The title is read while the question is open and before the answer, since the press
        // moves the run on to the next file.
        titles << titleHint(w);
        asked << w.rg_NameClashTargetLabel.rg_Caption;
        press(w.rg_SkipButton);
    });
    answerer.start();
    press(w.rg_CopyToButton);
    QCOMPARE(asked, QStringList({QStringLiteral("【目的文件名】b.txt"), QStringLiteral("【目的文件名】c.txt")}));
    // The first number is the size of the run, the second how many files are left with the current
    // one included. "b.txt" is the second of three, so 3 - 1 = 2; "c.txt" is the third, so 3 - 2 =
    // 1.
    QCOMPARE(titles, QStringList({QStringLiteral("复制文件 (3:2) b.txt"), QStringLiteral("复制文件 (3:1) c.txt")}));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/b.txt")), QByteArray("old"));
    QCOMPARE(testsupport::readRaw(dst + QStringLiteral("/a.txt")), QByteArray("new"));
}

// Creates the application object the window needs and runs the test slots in the order they are
// declared. The moc include after it is needed because the Q_OBJECT class is defined in a .cpp and
// not in a header.
QTEST_MAIN(tst_move_operations)
#include "tst_move_operations.moc"
