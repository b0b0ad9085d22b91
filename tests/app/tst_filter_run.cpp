// The filter run driven through the real main window, offscreen: the folder question answered,
// the panels set as a user sets them, the start button pressed, the rows read back.
#include "app/main_window.h"
#include "app/startup.h"
#include "controls/control_state_store.h"
#include "engine/digests.h"
#include "engine/dir_listing.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/ui/input_state.h"
#include "support/deep_chain.h"
#include "support/folder_answer.h"
#include "support/folder_swap.h"
#include "support/test_support.h"
#include "tree/dir_tree_folders.h"
#include "tree/folder_browse.h"
#include "util/date_time.h"
#include "util/number_format.h"
#include "util/path_commands.h"
#include "util/ui/title_hint.h"

#include <QDateTime>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Quorin_app;
using testsupport::FolderAnswer;

namespace {

void check(rg_VelmoraXuanZhongKuang1& box) { box.rg_RadioGroup->rg_CheckMember(&box); }

// The file names of the rows, in row order.
QStringList rowNames(const rg_VelmoraChaoLieKuang1& list)
{
    QStringList names;
    for (qint32 r = 0; r < list.rowCount(); ++r)
        names.append(list.rg_GetCellText(r, 0));
    return names;
}

// A pump that also runs one action at its first call while a folder's files are tested.
std::function<void()> g_pumpAction;
QWidget* g_pumpWindow = nullptr;
void pumpWithAction()
{
    if (g_pumpAction && g_pumpWindow && g_pumpWindow->windowTitle().contains(QStringLiteral("正在筛选文件夹")))
        std::exchange(g_pumpAction, {})();
    QCoreApplication::processEvents();
}

// What the end title of a run appends after its duration ("" when nothing).
QString endCounts(const QString& title)
{
    static const QRegularExpression end(QStringLiteral("筛选结束。耗时 [0-9.]+ (毫秒|秒)(.*)$"));
    const QRegularExpressionMatch m = end.match(title);
    return m.hasMatch() ? m.captured(2) : QStringLiteral("no end title in: ") + title;
}

// The kinds of run the counting of unreadable files is tried in.
enum class RunKind {
    Names,            // no test, no count: every file listed by its name
    Content,          // the text holds "same"
    TextLength,       // text length 1 to 100
    SizeLength,       // size 1 to 100 000 bytes
    Time,             // modified in 2000 to 2100
    Digest,           // MD5 duplicates, the stats taken ahead
    DigestAfterTest,  // MD5 duplicates after a name test
    Size,             // size duplicates
    SimilarNames,
    SimilarContent,
};

void setUpRun(rg_ZhuChuangKouLei& w, RunKind kind)
{
    switch (kind) {
    case RunKind::Names:
        break;
    case RunKind::Content:
        check(w.rg_TextContentOption);
        w.rg_MatchModeCombo.rg_SetCurrentIndex(0);
        w.rg_KeywordCombo.rg_SetText(QStringLiteral("same"));
        break;
    case RunKind::TextLength:
    case RunKind::SizeLength:
        check(kind == RunKind::TextLength ? w.rg_LengthTextOption : w.rg_LengthSizeOption);
        w.rg_LengthCombo.rg_SetText(QStringLiteral("1-100000"));
        w.rg_UnitCombo.rg_SetCurrentIndex(0);
        break;
    case RunKind::Time:
        check(w.rg_TimeModifiedOption);
        w.rg_StartTimeCombo.rg_SetText(QStringLiteral("2000/1/1"));
        w.rg_EndTimeCombo.rg_SetText(QStringLiteral("2100/1/1"));
        break;
    case RunKind::DigestAfterTest:
        check(w.rg_TextNameOption);
        w.rg_MatchModeCombo.rg_SetCurrentIndex(0);
        w.rg_KeywordCombo.rg_SetText(QStringLiteral(".txt"));
        [[fallthrough]];
    case RunKind::Digest:
    case RunKind::Size:
        check(kind == RunKind::Size ? w.rg_DupSizeOption : w.rg_DupDigestOption);
        w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
        break;
    case RunKind::SimilarNames:
    case RunKind::SimilarContent:
        check(kind == RunKind::SimilarNames ? w.rg_DupNameOption : w.rg_DupContentOption);
        w.rg_SimilarityCombo.rg_SetText(QStringLiteral("100%"));
        w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
        break;
    }
}

// A clock that moves 20 ms at every reading, so every pump point pumps.
// Read by the compare's workers too (the expression engine's time limits).
std::atomic<quint32> g_ticks{0};
quint32 advancingTicks() { return g_ticks += 20; }

}  // namespace

Q_DECLARE_METATYPE(RunKind)

class tst_filter_run : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void digestDuplicates_data();
    void digestDuplicates();
    void digestsAcrossFolders_data();
    void digestsAcrossFolders();
    void sizeDuplicates();
    void linkedFileShownByItsOwnPath_data();
    void linkedFileShownByItsOwnPath();
    void unreadableIsNotEmpty();
    void endTitleCountsFilesAndFoldersApart_data();
    void endTitleCountsFilesAndFoldersApart();
    void hiddenFoldersAreToldInTheEndTitle();
    void unexaminableFileIsCounted_data();
    void unexaminableFileIsCounted();
    void goneBeforeReadIsNoFailure_data();
    void goneBeforeReadIsNoFailure();
    void similarPathsOfOneFileAreOneFile_data();
    void similarPathsOfOneFileAreOneFile();
    void similarDeleteKeepsTheOnlyCopy_data();
    void similarDeleteKeepsTheOnlyCopy();
    void folderSwappedWhenWalkedIsNeverEntered_data();
    void folderSwappedWhenWalkedIsNeverEntered();
    void filesAreReadInTheFolderAsWalked_data();
    void filesAreReadInTheFolderAsWalked();
    void unexaminablePathIsNotComparedWithItsOtherPath();
    void fileReplacedByAFolderIsGone();
    void unexaminableFileShowsNoMadeUpFigures_data();
    void unexaminableFileShowsNoMadeUpFigures();
    void linkIntoUnsearchableFolderIsCounted_data();
    void linkIntoUnsearchableFolderIsCounted();
    void deepFoldersAreFiltered();
    void textMatching_data();
    void textMatching();
    void largeTextsSearchedInParts_data();
    void largeTextsSearchedInParts();
    void lengthTests_data();
    void lengthTests();
    void lengthBounds_data();
    void lengthBounds();
    void timeTest();
    void depthAndWildcards_data();
    void depthAndWildcards();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void validationMessages_data();
    void validationMessages();
    void extraColumnAcrossRuns();
    void droppedOnStartButton();
    void droppedOnList();
    void stopPressDuringWalk();
    void manyTextsInOneFolder_data();
    void manyTextsInOneFolder();
    void stopAndCloseWhileReadingTexts_data();
    void stopAndCloseWhileReadingTexts();
    void closeDuringWalk();
    void cancelledFolderQuestion();
    void moveToParent_data();
    void moveToParent();

private:
    // A window over a fresh tree root; the test fills the root, then runs.
    void startWindow();
    void write(const QString& relative, const QByteArray& bytes);
    // Presses the start button with the folder question answered by the root.
    void press();
    // Lays out a tree below the root: "path=content" a file, "path->target" a symbolic link,
    // "path=>target" a hard link (targets below the root too).
    void lay(const QStringList& entries);
    // The rows as paths below the root ("folder/name"), in row order.
    QStringList rowPaths() const;

    std::unique_ptr<testsupport::TempHome> m_home;
    std::unique_ptr<rg_ZhuChuangKouLei> m_window;
    QString m_root;
};

void tst_filter_run::initTestCase()
{
    // The folder window's tree shows only "/" and needs no real volumes.
    rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::setVolumeSourceForTesting([] {
        return std::vector<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::TreeVolume>{{QStringLiteral("/"), QString()}};
    });
    plat::setSystemCodePageForTesting(936);
}

void tst_filter_run::init()
{
    m_home = std::make_unique<testsupport::TempHome>();
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
    m_root = m_home->file(QStringLiteral("根"));
    QVERIFY(plat::makeFolderChain(m_root));
}

void tst_filter_run::cleanup()
{
    m_window.reset();
    plat::setPumpForTesting(nullptr);
    plat::setTickSourceForTesting(nullptr);
    g_pumpAction = {};
    g_pumpWindow = nullptr;
    plat::ui::clearHeldKeysForTesting();
    plat::clearFailuresForTesting();
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
    m_home.reset();
}

void tst_filter_run::startWindow()
{
    m_window = std::make_unique<rg_ZhuChuangKouLei>();
    QVERIFY(m_window->rg_CreateMainWindow());
}

void tst_filter_run::write(const QString& relative, const QByteArray& bytes)
{
    const QString path = plat::joinPath(m_root, relative);
    QVERIFY(plat::makeFolderChain(rg_Velmora_MingLingJi::rg_GetParentPath(path)));
    QVERIFY(testsupport::writeRaw(path, bytes));
}

void tst_filter_run::press()
{
    FolderAnswer answer(m_root);
    m_window->rg_StartButton.rg_Clicked.fire(&m_window->rg_StartButton, 0);
    QCOMPARE(answer.asked, 1);
    QCOMPARE(answer.prompt, QStringLiteral("选择要筛选的文件夹："));
    QCOMPARE(m_window->rg_StartButton.rg_GetCaption(), QStringLiteral("开始筛选"));
}

void tst_filter_run::lay(const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (const qsizetype link = entry.indexOf(QStringLiteral("->")); link > 0) {
            const QString at = plat::joinPath(m_root, entry.left(link));
            QVERIFY(plat::makeFolderChain(rg_Velmora_MingLingJi::rg_GetParentPath(at)));
            QCOMPARE(::symlink(plat::pathToBytes(plat::joinPath(m_root, entry.mid(link + 2))).constData(),
                               plat::pathToBytes(at).constData()),
                     0);
        } else if (const qsizetype hard = entry.indexOf(QStringLiteral("=>")); hard > 0) {
            const QString at = plat::joinPath(m_root, entry.left(hard));
            QVERIFY(plat::makeFolderChain(rg_Velmora_MingLingJi::rg_GetParentPath(at)));
            QCOMPARE(::link(plat::pathToBytes(plat::joinPath(m_root, entry.mid(hard + 2))).constData(),
                            plat::pathToBytes(at).constData()),
                     0);
        } else {
            const qsizetype is = entry.indexOf(u'=');
            QVERIFY(is > 0);
            write(entry.left(is), entry.mid(is + 1).toUtf8());
        }
    }
}

QStringList tst_filter_run::rowPaths() const
{
    const rg_ZhuChuangKouLei& w = *m_window;
    QStringList paths;
    for (qint32 r = 0; r < w.rg_ResultList.rowCount(); ++r) {
        const QString folder = w.rg_ResultList.rg_GetCellText(r, w.rg_FolderColumn());
        const QString name = w.rg_ResultList.rg_GetCellText(r, 0);
        paths.append(folder == m_root ? name : folder.mid(m_root.size() + 1) + u'/' + name);
    }
    return paths;
}

void tst_filter_run::digestDuplicates_data()
{
    QTest::addColumn<bool>("large");  // larger than one block: first blocks are compared first
    QTest::addColumn<int>("listMode");
    QTest::addColumn<QStringList>("rows");
    const QStringList all{QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral("c.txt")};
    for (bool large : {false, true}) {
        const char* size = large ? "large, " : "small, ";
        QTest::addRow("%sonly one", size) << large << 0 << QStringList{QStringLiteral("b.txt")};
        QTest::addRow("%sall", size) << large << 1 << all;
        QTest::addRow("%skeep one", size)
            << large << 2 << QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    }
}

// Identical a, b, c; a hard link to a; empty files; a file of their size with other bytes; a
// file of a size of its own.
void tst_filter_run::digestDuplicates()
{
    QFETCH(bool, large);
    QFETCH(int, listMode);
    QFETCH(QStringList, rows);
    const QByteArray head = large ? QByteArray(9000, 'h') : QByteArray();
    const QByteArray same = head + "same content";
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        write(QString::fromLatin1(name), same);
    write(QStringLiteral("e1.txt"), QByteArray());
    write(QStringLiteral("e2.txt"), QByteArray());
    // Of their size: the same first block and another end; another first block.
    write(QStringLiteral("f.txt"), head + "SAME CONTENT");
    write(QStringLiteral("f2.txt"), "H" + same.mid(1));
    write(QStringLiteral("g.txt"), QByteArray("other size"));
    QCOMPARE(::link(plat::pathToBytes(m_root + QStringLiteral("/a.txt")).constData(),
                    plat::pathToBytes(m_root + QStringLiteral("/d-link.txt")).constData()),
             0);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_DupDigestOption);
    w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(listMode);
    press();
    QCOMPARE(rowNames(w.rg_ResultList), rows);
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(3), QStringLiteral("MD5"));
    const QString md5 = rg_Velmora_MingLingJi::rg_GetMd5Hex(same);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(md5).hasMatch());
    for (qint32 r = 0; r < w.rg_ResultList.rowCount(); ++r) {
        QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 3), md5);
        QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 5), m_root);
        QCOMPARE(w.rg_ResultList.rowAt(r).userValue(), qint64(same.size()));
        QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 1), rg_Velmora_MingLingJi::rg_FormatByteSize(same.size()));
    }
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(0), QStringLiteral("文件名 (%1)").arg(rows.size()));
    QVERIFY(w.windowTitle().contains(QStringLiteral("筛选结束。耗时 ")));
    QVERIFY(!w.windowTitle().contains(QStringLiteral("无法读取")));
    // The run's maps are emptied at its end.
    QVERIFY(w.rg_DigestCounts.isEmpty());
    QVERIFY(w.rg_DigestFirstPaths.isEmpty());
}

void tst_filter_run::digestsAcrossFolders_data()
{
    QTest::addColumn<int>("listMode");
    QTest::newRow("only one") << 0;
    QTest::newRow("all") << 1;
    QTest::newRow("keep one") << 2;
}

// Many folders, one with more files than are sorted out at once: copies of small files, of files
// that share their first block with others of their size (and of files too large to be digested
// whole ahead), a copy whose first of its size stood in an earlier folder, a hard link, empty and
// unreadable files. The rows are those of digesting every file in walk order.
void tst_filter_run::digestsAcrossFolders()
{
    QFETCH(int, listMode);
    struct Planted {
        QString path;
        QByteArray bytes;
    };
    std::vector<Planted> walkOrder;
    const QByteArray head(4096, 'H');
    int g = 0;
    for (const QString& folder :
         {QString(), QStringLiteral("a"), QStringLiteral("a/x"), QStringLiteral("b"), QStringLiteral("c")}) {
        const bool big = folder == u"c";
        for (int k = 0; k < (big ? 4300 : 40); ++k, ++g) {
            QByteArray bytes;
            switch (big ? (g % 2 ? 1 : 9) : g % 10) {
            case 0:
                break;  // empty
            case 1:
            case 2:
            case 3:
            case 4:
                bytes = QByteArray(1 + g * 7 % 23, char('a' + g % 3));
                break;
            case 5:
            case 6:
                bytes = head + QByteArray(900 + g % 3, char('0' + g % 4));
                break;
            case 7:
                bytes = head + QByteArray(70000, char('0' + g % 2));
                break;
            case 8:
                bytes = QByteArray(100000 + g, 'u');
                break;
            default:
                bytes = QByteArray::number(g).rightJustified(1 + g * 7 % 23, '-', true);
                break;
            }
            const QString name = QStringLiteral("f%1.bin").arg(k, 5, 10, QLatin1Char('0'));
            const QString relative = folder.isEmpty() ? name : folder + u'/' + name;
            write(relative, bytes);
            walkOrder.push_back({plat::joinPath(m_root, relative), bytes});
        }
    }
    // Another path of the root's second file, and a file of a common size that cannot be read.
    QCOMPARE(::link(plat::pathToBytes(walkOrder[1].path).constData(),
                    plat::pathToBytes(m_root + QStringLiteral("/b/link.bin")).constData()),
             0);
    const QString unreadable = m_root + QStringLiteral("/a/x/f00003.bin");
    QVERIFY(walkOrder[83].path == unreadable && walkOrder[83].bytes.size() > 0);
    plat::failForTesting(plat::FsOp::Read, unreadable);

    // Every non-empty readable file digested, in walk order (the link comes after the last of b).
    QStringList want;
    QHash<QString, int> counts;
    QHash<QString, QString> firsts;
    for (const Planted& p : walkOrder) {
        if (p.bytes.isEmpty() || p.path == unreadable)
            continue;
        const QString md5 = rg_Velmora_MingLingJi::rg_GetMd5Hex(p.bytes);
        const QString row = p.path + u' ' + md5;
        const int seen = counts[md5]++;
        if (seen == 0)
            firsts.insert(md5, row);
        else if (listMode == 1 && seen == 1)
            want << row << firsts.value(md5);
        else if (listMode != 0 || seen == 1)
            want << row;
    }
    QVERIFY2(want.size() > 90, qPrintable(QString::number(want.size())));

    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_DupDigestOption);
    w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(listMode);
    w.rg_DepthCombo.rg_SetCurrentIndex(1);
    press();
    QStringList got;
    for (qint32 r = 0; r < w.rg_ResultList.rowCount(); ++r)
        got << plat::joinPath(w.rg_ResultList.rg_GetCellText(r, 5), w.rg_ResultList.rg_GetCellText(r, 0)) + u' ' +
                   w.rg_ResultList.rg_GetCellText(r, 3);
    QCOMPARE(got.size(), want.size());
    QCOMPARE(got, want);
    QVERIFY2(w.windowTitle().endsWith(QStringLiteral("，1 个文件无法读取")), qPrintable(w.windowTitle()));
}

void tst_filter_run::sizeDuplicates()
{
    write(QStringLiteral("a.txt"), "1234");
    write(QStringLiteral("b.txt"), "abcd");
    write(QStringLiteral("c.txt"), "xyz");
    write(QStringLiteral("e1.txt"), "");
    write(QStringLiteral("e2.txt"), "");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_DupSizeOption);
    w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
    press();
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    // No extra column in size mode: the parent stands in column 4.
    QCOMPARE(w.rg_ResultList.columnCount(), 5);
    QCOMPARE(w.rg_ResultList.rg_GetCellText(1, 4), m_root);
    QVERIFY(w.rg_SizeCounts.isEmpty());
}

void tst_filter_run::linkedFileShownByItsOwnPath_data()
{
    QTest::addColumn<bool>("digest");
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("link");  // to the real file
    QTest::addColumn<QString>("copy");  // same content
    QTest::addColumn<QStringList>("rows");
    for (bool digest : {true, false}) {
        const char* mode = digest ? "digest, " : "size, ";
        QTest::addRow("%slink first of its group", mode)
            << digest << QStringLiteral("b/real.txt") << QStringLiteral("a/link.txt") << QStringLiteral("c/copy.txt")
            << QStringList{QStringLiteral("c/copy.txt"), QStringLiteral("b/real.txt")};
        QTest::addRow("%slink second of its group", mode)
            << digest << QStringLiteral("c/real.txt") << QStringLiteral("b/link.txt") << QStringLiteral("a/copy.txt")
            << QStringList{QStringLiteral("c/real.txt"), QStringLiteral("a/copy.txt")};
        // The link's row is made in the same folder just before the real file comes.
        QTest::addRow("%slink listed in the real file's folder", mode)
            << digest << QStringLiteral("b/real.txt") << QStringLiteral("b/link.txt") << QStringLiteral("a/copy.txt")
            << QStringList{QStringLiteral("b/real.txt"), QStringLiteral("a/copy.txt")};
    }
}

// A file the walk meets through a link and then under its own path counts once, and its row shows
// the path that is not a link: deleting that row's file frees what it says.
void tst_filter_run::linkedFileShownByItsOwnPath()
{
    QFETCH(bool, digest);
    QFETCH(QString, real);
    QFETCH(QString, link);
    QFETCH(QString, copy);
    QFETCH(QStringList, rows);
    const QByteArray same = "same content";
    write(real, same);
    write(copy, same);
    QVERIFY(plat::makeFolderChain(plat::joinPath(m_root, rg_Velmora_MingLingJi::rg_GetParentPath(link))));
    QCOMPARE(::symlink(plat::pathToBytes(plat::joinPath(m_root, real)).constData(),
                       plat::pathToBytes(plat::joinPath(m_root, link)).constData()),
             0);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(digest ? w.rg_DupDigestOption : w.rg_DupSizeOption);
    w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
    press();
    QStringList shown;
    for (qint32 r = 0; r < w.rg_ResultList.rowCount(); ++r) {
        const QString folder = w.rg_ResultList.rg_GetCellText(r, w.rg_FolderColumn());
        shown.append(folder.mid(m_root.size() + 1) + u'/' + w.rg_ResultList.rg_GetCellText(r, 0));
    }
    QCOMPARE(shown, rows);
}

// A file that cannot be read is neither empty text nor a duplicate, and the title counts it.
void tst_filter_run::unreadableIsNotEmpty()
{
    write(QStringLiteral("d1/a.txt"), "1");
    write(QStringLiteral("d1/b.txt"), "22");
    write(QStringLiteral("d1/c.txt"), "333");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_DupDigestOption);
    w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
    plat::failForTesting(plat::FsOp::Read, m_root);
    press();
    // Distinct sizes are never read, so nothing is unreadable.
    QCOMPARE(w.rg_ResultList.rowCount(), 0);
    QVERIFY(!w.windowTitle().contains(QStringLiteral("无法读取")));

    write(QStringLiteral("d2/x.txt"), "same");
    write(QStringLiteral("d2/y.txt"), "same");
    press();
    QCOMPARE(w.rg_ResultList.rowCount(), 0);
    QVERIFY2(w.windowTitle().endsWith(QStringLiteral("，2 个文件无法读取")), qPrintable(w.windowTitle()));

    // Content modes: an unreadable text passes neither a match nor a negated match.
    plat::clearFailuresForTesting();
    check(w.rg_DupOffOption);
    check(w.rg_TextContentOption);
    w.rg_KeywordCombo.rg_SetText(QStringLiteral("zzz"));
    for (qint32 mode : {0, 2, 6}) {
        w.rg_MatchModeCombo.rg_SetCurrentIndex(mode);
        plat::failForTesting(plat::FsOp::Read, m_root + QStringLiteral("/d2/x.txt"));
        press();
        QVERIFY2(!rowNames(w.rg_ResultList).contains(QStringLiteral("x.txt")), qPrintable(QString::number(mode)));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral("，1 个文件无法读取")));
        plat::clearFailuresForTesting();
    }
    // Readable again, it is listed by the negated modes.
    press();
    QCOMPARE(w.rg_ResultList.rowCount(), 5);

    // A folder that cannot be opened is counted too, as a folder: its files were never seen.
    write(QStringLiteral("d3/z.txt"), "z");
    plat::failForTesting(plat::FsOp::List, m_root + QStringLiteral("/d3"));
    check(w.rg_TextOffOption);
    press();
    QCOMPARE(rowNames(w.rg_ResultList), QStringList({"a.txt", "b.txt", "c.txt", "x.txt", "y.txt"}));
    QCOMPARE(endCounts(w.windowTitle()), QStringLiteral("，1 个文件夹无法读取"));
}

void tst_filter_run::endTitleCountsFilesAndFoldersApart_data()
{
    QTest::addColumn<QStringList>("unreadableFiles");
    QTest::addColumn<QStringList>("unopenedFolders");
    QTest::addColumn<QStringList>("goneFolders");  // gone when the walk comes to them
    QTest::addColumn<QString>("counts");
    QTest::newRow("a folder") << QStringList() << QStringList{"d3"} << QStringList() << "，1 个文件夹无法读取";
    QTest::newRow("a file") << QStringList{"d1/a.txt"} << QStringList() << QStringList() << "，1 个文件无法读取";
    QTest::newRow("a file and a folder") << QStringList{"d1/a.txt"} << QStringList{"d3"} << QStringList()
                                         << "，1 个文件无法读取，1 个文件夹无法读取";
    QTest::newRow("two of each") << QStringList{"d1/a.txt", "d2/b.txt"} << QStringList{"d3", "d4/e"} << QStringList()
                                 << "，2 个文件无法读取，2 个文件夹无法读取";
    QTest::newRow("a folder in a folder that is unread")
        << QStringList() << QStringList{"d4/e", "d4"} << QStringList() << "，1 个文件夹无法读取";
    QTest::newRow("a folder gone") << QStringList() << QStringList() << QStringList{"d3"} << QString();
}

// The end title of a content run counts the files that could not be read and the folders that
// could not be opened apart, files first.
void tst_filter_run::endTitleCountsFilesAndFoldersApart()
{
    QFETCH(QStringList, unreadableFiles);
    QFETCH(QStringList, unopenedFolders);
    QFETCH(QStringList, goneFolders);
    QFETCH(QString, counts);
    const QStringList files{"d1/a.txt", "d2/b.txt", "d3/c.txt", "d4/g.txt", "d4/e/f.txt"};  // in walk order
    for (const QString& file : files)
        write(file, "x");
    for (const QString& file : unreadableFiles)
        plat::failForTesting(plat::FsOp::Read, plat::joinPath(m_root, file));
    for (const QString& folder : unopenedFolders)
        plat::failForTesting(plat::FsOp::List, plat::joinPath(m_root, folder));
    for (const QString& folder : goneFolders)
        plat::failForTesting(plat::FsOp::List, plat::joinPath(m_root, folder), -1, ENOENT);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_TextContentOption);
    w.rg_KeywordCombo.rg_SetText(QStringLiteral("x"));
    press();
    QCOMPARE(endCounts(w.windowTitle()), counts);
    // Rows: the files read, outside the folders not opened.
    QStringList rows;
    for (const QString& file : files) {
        const auto under = [&](const QString& folder) { return file.startsWith(folder + u'/'); };
        if (!unreadableFiles.contains(file) && std::none_of(unopenedFolders.begin(), unopenedFolders.end(), under) &&
            std::none_of(goneFolders.begin(), goneFolders.end(), under))
            rows << rg_Velmora_MingLingJi::rg_GetFileName(file);
    }
    QCOMPARE(rowNames(w.rg_ResultList), rows);
}

// Folders whose names start with "." are passed over, and the end title says how many; where the
// run does not go below the chosen folder there are none to tell.
void tst_filter_run::hiddenFoldersAreToldInTheEndTitle()
{
    lay({QStringLiteral("发票.txt=a"), QStringLiteral(".config/app/发票.txt=b"), QStringLiteral(".cache/发票.txt=c"),
         QStringLiteral("docs/.git/发票.txt=d"), QStringLiteral("docs/.发票.txt=e")});
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_TextNameOption);
    w.rg_MatchModeCombo.rg_SetCurrentIndex(0);
    w.rg_KeywordCombo.rg_SetText(QStringLiteral("发票"));
    press();
    QCOMPARE(rowPaths(), QStringList({QStringLiteral("发票.txt"), QStringLiteral("docs/.发票.txt")}));
    QCOMPARE(endCounts(w.windowTitle()), QStringLiteral("，3 个隐藏文件夹未读取"));
    w.rg_DepthCombo.rg_SetCurrentIndex(0);
    press();
    QCOMPARE(rowPaths(), QStringList({QStringLiteral("发票.txt")}));
    QCOMPARE(endCounts(w.windowTitle()), QString());
}

void tst_filter_run::unexaminableFileIsCounted_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<QStringList>("rows");
    const QStringList all{"a.txt", "b.txt", "c.txt"};
    const QStringList pair{"b.txt", "a.txt"};  // the second of the group, then the first
    QTest::newRow("names") << RunKind::Names << all;
    QTest::newRow("content") << RunKind::Content << all;
    QTest::newRow("size length") << RunKind::SizeLength << QStringList{"a.txt", "b.txt"};
    QTest::newRow("time") << RunKind::Time << QStringList{"a.txt", "b.txt"};
    QTest::newRow("digest") << RunKind::Digest << pair;
    QTest::newRow("digest after a test") << RunKind::DigestAfterTest << pair;
    QTest::newRow("size") << RunKind::Size << pair;
    QTest::newRow("similar names") << RunKind::SimilarNames << QStringList();
    QTest::newRow("similar content") << RunKind::SimilarContent << QStringList{"a.txt", "b.txt"};
}

// A file whose stat fails (a folder that may be listed but not searched) is not an empty file: it
// counts once as unreadable in every run, and runs that compare sizes, digests or texts leave it
// out (those that list by name list it).
void tst_filter_run::unexaminableFileIsCounted()
{
    QFETCH(RunKind, kind);
    QFETCH(QStringList, rows);
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        write(QString::fromLatin1(name), "same");
    plat::failForTesting(plat::FsOp::Stat, m_root + QStringLiteral("/c.txt"));
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    press();
    QStringList names = rowNames(w.rg_ResultList);
    if (kind == RunKind::SimilarNames || kind == RunKind::SimilarContent)
        names.sort();
    QCOMPARE(names, rows);
    QCOMPARE(endCounts(w.windowTitle()), QStringLiteral("，1 个文件无法读取"));
}

void tst_filter_run::goneBeforeReadIsNoFailure_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<bool>("large");  // larger than a digest's first block
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("rows");
    const int read = int(plat::FsOp::Read);
    const int stat = int(plat::FsOp::Stat);
    const QStringList two{"a.txt", "b.txt"};
    const QStringList pair{"b.txt", "a.txt"};
    QTest::newRow("content") << RunKind::Content << false << read << two;
    QTest::newRow("large content") << RunKind::Content << true << read << two;
    QTest::newRow("text length") << RunKind::TextLength << false << read << two;
    QTest::newRow("digest") << RunKind::Digest << false << read << pair;
    QTest::newRow("large digest") << RunKind::Digest << true << read << pair;
    QTest::newRow("digest after a test") << RunKind::DigestAfterTest << false << read << pair;
    QTest::newRow("large digest after a test") << RunKind::DigestAfterTest << true << read << pair;
    QTest::newRow("similar content") << RunKind::SimilarContent << false << read << two;
    QTest::newRow("digest, stat") << RunKind::Digest << false << stat << pair;
    QTest::newRow("size, stat") << RunKind::Size << false << stat << pair;
    QTest::newRow("size length, stat") << RunKind::SizeLength << false << stat << two;
    QTest::newRow("time, stat") << RunKind::Time << false << stat << two;
    QTest::newRow("similar content, stat") << RunKind::SimilarContent << false << stat << two;
}

// A file gone between the listing and its read (its folder renamed meanwhile) is no read failure:
// it is left out and not counted, in every run that reads or stats it. The same failure for another
// reason than a missing name counts it.
void tst_filter_run::goneBeforeReadIsNoFailure()
{
    QFETCH(RunKind, kind);
    QFETCH(bool, large);
    QFETCH(int, op);
    QFETCH(QStringList, rows);
    // Files of one size: the file that goes is the third of its size, so a digest run reads it.
    const QByteArray same = QByteArray(large ? 300 * 1024 : 0, 'h') + "same";
    for (const char* name : {"a.txt", "b.txt", "g.txt"})
        write(QString::fromLatin1(name), same);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    const QString gone = m_root + QStringLiteral("/g.txt");
    for (const int error : {ENOENT, ENOTDIR, EACCES}) {
        plat::failForTesting(plat::FsOp(op), gone, -1, error);
        press();
        QStringList names = rowNames(w.rg_ResultList);
        if (kind == RunKind::SimilarContent)
            names.sort();
        QCOMPARE(names, rows);
        QCOMPARE(endCounts(w.windowTitle()), error == EACCES ? QStringLiteral("，1 个文件无法读取") : QString());
        plat::clearFailuresForTesting();
    }
}

void tst_filter_run::folderSwappedWhenWalkedIsNeverEntered_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<bool>("permanent");  // the delete of every row: for good, else to the trash
    QTest::newRow("names") << RunKind::Names << true;
    QTest::newRow("content") << RunKind::Content << false;
    QTest::newRow("text length") << RunKind::TextLength << true;
    QTest::newRow("digest") << RunKind::Digest << true;
    QTest::newRow("size") << RunKind::Size << false;
    QTest::newRow("similar names") << RunKind::SimilarNames << true;
    QTest::newRow("similar content") << RunKind::SimilarContent << true;
}

// A sub-folder swapped for a link to a folder outside the chosen one at the moment the walk opens
// it (after the folder above was listed): no row names a file of the outside folder, and the
// window's own select-all and delete leave every one of them where it is.
void tst_filter_run::folderSwappedWhenWalkedIsNeverEntered()
{
    QFETCH(RunKind, kind);
    QFETCH(bool, permanent);
    // The outside files are the same as the tree's own, by name, size, text and digest, so that
    // every kind of run would list them.
    lay({"a/f1.txt=same text one", "a/f2.txt=same text two", "d/own.txt=the folder's own"});
    const QString outside = m_home->file(QStringLiteral("outside"));
    const QString swapped = plat::joinPath(m_root, QStringLiteral("d"));
    QVERIFY(plat::makeFolderChain(outside));
    QVERIFY(testsupport::writeRaw(outside + QStringLiteral("/f1.txt"), "same text one"));
    QVERIFY(testsupport::writeRaw(outside + QStringLiteral("/f2.txt"), "same text two"));
    const testsupport::SwapWhenOpened swap(swapped, swapped, m_home->file(QStringLiteral("away")), outside);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    press();
    QCOMPARE(swap.swaps(), 1);
    QVERIFY(swap.swappedWell());
    for (const QString& row : rowPaths())
        QVERIFY2(row.startsWith(QStringLiteral("a/")), qPrintable(row));
    QCOMPARE(endCounts(w.windowTitle()), QString());

    w.rg_SelectAllButton.rg_Clicked.fire(&w.rg_SelectAllButton, 0);
    testsupport::ScriptedMessageBoxes boxes;
    if (permanent)
        w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
    else
        w.rg_DeleteButton.rg_Clicked.fire(&w.rg_DeleteButton, 0);
    QCOMPARE(testsupport::readRaw(outside + QStringLiteral("/f1.txt")), QByteArray("same text one"));
    QCOMPARE(testsupport::readRaw(outside + QStringLiteral("/f2.txt")), QByteArray("same text two"));
}

void tst_filter_run::filesAreReadInTheFolderAsWalked_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::newRow("digest") << RunKind::Digest;
    QTest::newRow("digest after a test") << RunKind::DigestAfterTest;
    QTest::newRow("similar content") << RunKind::SimilarContent;
}

// A folder listed and then swapped for a link to a folder outside (when the walk opens the next
// folder) whose file of the same name holds what a file of the tree holds: its digest or text is
// read in the folder as walked, never through the link, so no row shows the outside file's bytes
// under the tree's name. The file is gone, not unreadable.
void tst_filter_run::filesAreReadInTheFolderAsWalked()
{
    QFETCH(RunKind, kind);
    // Larger than the digests taken ahead with a file's stat: the first file of a size is digested
    // only once a second file of its size comes, in the next folder.
    const QByteArray own = QByteArray(100 * 1024, 'x') + "own";
    const QByteArray twin = QByteArray(100 * 1024, 'x') + "twn";
    write(QStringLiteral("d/a.txt"), own);
    write(QStringLiteral("e/b.txt"), twin);
    const QString outside = m_home->file(QStringLiteral("outside"));
    QVERIFY(plat::makeFolderChain(outside));
    QVERIFY(testsupport::writeRaw(outside + QStringLiteral("/a.txt"), twin));
    const QString listed = plat::joinPath(m_root, QStringLiteral("d"));
    const QString next = plat::joinPath(m_root, QStringLiteral("e"));
    const testsupport::SwapWhenOpened swap(next, listed, m_home->file(QStringLiteral("away")), outside);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    if (kind == RunKind::DigestAfterTest)
        w.rg_KeywordCombo.rg_SetText(QStringLiteral(".txt"));
    press();
    QVERIFY(swap.swappedWell());
    QCOMPARE(rowPaths(), QStringList());
    QCOMPARE(endCounts(w.windowTitle()), QString());
}

// A file with two paths, one of them in a folder that may be listed but not searched: its stat
// fails there. That path is not compared (it counts as unreadable), so the file is no pair of
// itself and a "keep one" list never names its only readable path.
void tst_filter_run::unexaminablePathIsNotComparedWithItsOtherPath()
{
    lay({QStringLiteral("u/同名文件.txt=text"), QStringLiteral("h/同名文件.txt=>u/同名文件.txt")});
    plat::failForTesting(plat::FsOp::Stat, m_root + QStringLiteral("/u/"));
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, RunKind::SimilarNames);
    for (const int listMode : {0, 1, 2}) {
        w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(listMode);
        press();
        QCOMPARE(rowPaths(), QStringList());
        QCOMPARE(endCounts(w.windowTitle()), QStringLiteral("，1 个文件无法读取"));
    }
}

// A listed file that another program replaces by a folder before the compare reads it is gone, as
// quiet as a missing name: not counted as a file that could not be read.
void tst_filter_run::fileReplacedByAFolderIsGone()
{
    // Of an empty folder's size here, so that the folder put in its place stays a candidate by size.
    const QString probe = m_home->file(QStringLiteral("probe"));
    QVERIFY(plat::makeFolderChain(probe));
    const qint64 folderSize = plat::statPath(probe).size;
    QVERIFY(folderSize >= 8);
    const QByteArray same = QByteArray(folderSize - 4, 's') + "same";
    for (const char* name : {"a.txt", "b.txt", "g.txt"})
        write(QString::fromLatin1(name), same);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, RunKind::SimilarContent);
    const QByteArray g = plat::pathToBytes(m_root + QStringLiteral("/g.txt"));
    bool replaced = false;
    g_pumpAction = [&] { replaced = ::unlink(g.constData()) == 0 && ::mkdir(g.constData(), 0755) == 0; };
    g_pumpWindow = &w;
    plat::setTickSourceForTesting(&advancingTicks);
    plat::setPumpForTesting(&pumpWithAction);
    press();
    QVERIFY(replaced);
    QStringList names = rowNames(w.rg_ResultList);
    names.sort();
    QCOMPARE(names, QStringList({"a.txt", "b.txt"}));
    QCOMPARE(endCounts(w.windowTitle()), QString());
}

void tst_filter_run::similarPathsOfOneFileAreOneFile_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("all");      // the rows of "列出所有"
    QTest::addColumn<QStringList>("keepOne");  // of "只列出一个" and of "保留一个不列出"
    // Similar texts.
    QTest::newRow("texts, a link to a file")
        << RunKind::SimilarContent << QStringList{"a/real.txt=same content", "z/link.txt->a/real.txt"} << QStringList()
        << QStringList();
    QTest::newRow("texts, hard links") << RunKind::SimilarContent
                                       << QStringList{"dups/a.txt=same content", "dups/hard.txt=>dups/a.txt"}
                                       << QStringList() << QStringList();
    QTest::newRow("texts, a link met before its file and a copy")
        << RunKind::SimilarContent
        << QStringList{"a/link.txt->b/real.txt", "b/real.txt=same content", "c/copy.txt=same content"}
        << QStringList{"b/real.txt", "c/copy.txt"} << QStringList{"b/real.txt"};
    QTest::newRow("texts, a link to a file and a copy")
        << RunKind::SimilarContent
        << QStringList{"a/real.txt=same content", "m/copy.txt=same content", "z/link.txt->a/real.txt"}
        << QStringList{"a/real.txt", "m/copy.txt"} << QStringList{"a/real.txt"};
    // Similar names.
    QTest::newRow("names, a link to a file")
        << RunKind::SimilarNames << QStringList{"a/年度报告.txt=a", "z/年度报告.txt->a/年度报告.txt"} << QStringList()
        << QStringList();
    QTest::newRow("names, hard links") << RunKind::SimilarNames
                                       << QStringList{"x/年度报告.txt=a", "y/年度报告.txt=>x/年度报告.txt"}
                                       << QStringList() << QStringList();
    QTest::newRow("names, a link met before its file and a namesake")
        << RunKind::SimilarNames
        << QStringList{"a/年度报告.txt->b/年度报告.txt", "b/年度报告.txt=b", "c/年度报告.txt=c"}
        << QStringList{"b/年度报告.txt", "c/年度报告.txt"} << QStringList{"b/年度报告.txt"};
}

// In the similar modes the paths of one file (a link and its target, hard links) are one file, as
// in the digest and size modes: never a pair of themselves, and the file is shown by a path that
// is no link. Each "列出重复" mode in turn.
void tst_filter_run::similarPathsOfOneFileAreOneFile()
{
    QFETCH(RunKind, kind);
    QFETCH(QStringList, tree);
    QFETCH(QStringList, all);
    QFETCH(QStringList, keepOne);
    lay(tree);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    for (const int listMode : {0, 1, 2}) {
        w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(listMode);
        press();
        QCOMPARE(rowPaths(), listMode == 1 ? all : keepOne);
        QCOMPARE(endCounts(w.windowTitle()), QString());
    }
}

void tst_filter_run::similarDeleteKeepsTheOnlyCopy_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<int>("listMode");
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("link");
    for (const int listMode : {2, 0}) {
        const char* mode = listMode == 2 ? "keep one" : "only one";
        QTest::addRow("texts, %s", mode) << RunKind::SimilarContent << listMode << QStringLiteral("a/real.txt")
                                         << QStringLiteral("z/link.txt");
        QTest::addRow("names, %s", mode) << RunKind::SimilarNames << listMode << QStringLiteral("a/年度报告.txt")
                                         << QStringLiteral("z/年度报告.txt");
    }
}

// What the similar modes are for: a "keep one" list, all selected and deleted through the window's
// own delete. A file and a link to it are one file: the only copy stays, and the link still leads
// to it.
void tst_filter_run::similarDeleteKeepsTheOnlyCopy()
{
    QFETCH(RunKind, kind);
    QFETCH(int, listMode);
    QFETCH(QString, real);
    QFETCH(QString, link);
    lay({real + QStringLiteral("=same content"), link + QStringLiteral("->") + real});
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(listMode);
    press();
    w.rg_SelectAllButton.rg_Clicked.fire(&w.rg_SelectAllButton, 0);
    testsupport::ScriptedMessageBoxes boxes;
    w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);  // for good
    QCOMPARE(testsupport::readRaw(plat::joinPath(m_root, real)), QByteArray("same content"));
    QCOMPARE(testsupport::readRaw(plat::joinPath(m_root, link)), QByteArray("same content"));
    QVERIFY2(!w.windowTitle().contains(QStringLiteral("删除成功了 1 个")), qPrintable(w.windowTitle()));
}

void tst_filter_run::unexaminableFileShowsNoMadeUpFigures_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::newRow("names") << RunKind::Names;
}

// A file whose stat failed, listed by a run that lists by name, shows no size and no time (not
// "-1 B" and the time of the run); sorting by size or by time keeps such rows together, both ways.
// (The similar-name run compares no such file: see unexaminablePathIsNotComparedWithItsOtherPath.)
void tst_filter_run::unexaminableFileShowsNoMadeUpFigures()
{
    QFETCH(RunKind, kind);
    const QStringList names{"同名.1", "同名.2", "同名.3", "同名.4", "同名.5"};
    const QStringList unexaminable{"同名.2", "同名.4"};
    const QList<QDateTime> times{QDateTime(QDate(2001, 5, 6), QTime(7, 8, 9)), QDateTime(),
                                 QDateTime(QDate(2099, 1, 2), QTime(3, 4, 5)), QDateTime(),
                                 QDateTime(QDate(2050, 10, 11), QTime(12, 13, 14))};
    for (int i = 0; i < names.size(); ++i) {
        write(names[i], QByteArray(i + 1, 'x'));
        if (times[i].isValid()) {
            const timespec t{times[i].toSecsSinceEpoch(), 0};
            const timespec both[2] = {t, t};
            QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(plat::joinPath(m_root, names[i])).constData(), both, 0),
                     0);
        }
    }
    for (const QString& name : unexaminable)
        plat::failForTesting(plat::FsOp::Stat, plat::joinPath(m_root, name));
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    press();
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    QCOMPARE(rowNames(list), names);
    QCOMPARE(endCounts(w.windowTitle()), QStringLiteral("，2 个文件无法读取"));
    for (qint32 r = 0; r < list.rowCount(); ++r) {
        if (unexaminable.contains(list.rg_GetCellText(r, 0))) {
            QCOMPARE(list.rg_GetCellText(r, 1), QString());
            QCOMPARE(list.rg_GetCellText(r, 2), QString());
            QCOMPARE(list.rowAt(r).userValue(), qint64(-1));
        } else {
            QCOMPARE(list.rg_GetCellText(r, 1), QStringLiteral("%1 B").arg(r + 1));
            QCOMPARE(list.rg_GetCellText(r, 2), times[r].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }
    // By size (column 1) and by time (column 2), ascending then descending: the two rows without
    // figures stand side by side, the others in their order.
    const QStringList bySize{"同名.1", "同名.3", "同名.5"};
    const QStringList byTime{"同名.1", "同名.5", "同名.3"};
    for (const qint32 column : {1, 2}) {
        for (const bool ascending : {true, false}) {
            w.rg_OnHeaderClicked(column);
            const QStringList sorted = rowNames(list);
            const qsizetype first = sorted.indexOf(unexaminable[0]);
            const qsizetype second = sorted.indexOf(unexaminable[1]);
            QVERIFY2(std::abs(first - second) == 1, qPrintable(sorted.join(u' ')));
            QStringList others = sorted;
            others.removeOne(unexaminable[0]);
            others.removeOne(unexaminable[1]);
            QStringList want = column == 1 ? bySize : byTime;
            if (!ascending)
                std::reverse(want.begin(), want.end());
            QCOMPARE(others, want);
        }
    }
}

void tst_filter_run::linkIntoUnsearchableFolderIsCounted_data()
{
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("names") << RunKind::Names << QStringList{"a.txt", "b.txt"};
    QTest::newRow("content") << RunKind::Content << QStringList{"a.txt", "b.txt"};
    QTest::newRow("digest") << RunKind::Digest << QStringList{"b.txt", "a.txt"};
    QTest::newRow("size") << RunKind::Size << QStringList{"b.txt", "a.txt"};
    QTest::newRow("similar names") << RunKind::SimilarNames << QStringList();
    QTest::newRow("similar content") << RunKind::SimilarContent << QStringList{"a.txt", "b.txt"};
}

// A link to a file in a folder without search permission (outside the tree) cannot be examined:
// it is not listed, and the end title counts it as a file that could not be read. A dangling link
// is nothing there and is not counted.
void tst_filter_run::linkIntoUnsearchableFolderIsCounted()
{
    QFETCH(RunKind, kind);
    QFETCH(QStringList, rows);
    write(QStringLiteral("a.txt"), "same");
    write(QStringLiteral("b.txt"), "same");
    const QString locked = m_home->file(QStringLiteral("locked"));
    QVERIFY(plat::makeFolderChain(locked));
    const QString real = plat::joinPath(locked, QStringLiteral("real.txt"));
    QVERIFY(testsupport::writeRaw(real, "same"));
    QVERIFY(plat::makeFolderChain(plat::joinPath(m_root, QStringLiteral("z"))));
    QCOMPARE(::symlink(plat::pathToBytes(real).constData(),
                       plat::pathToBytes(plat::joinPath(m_root, QStringLiteral("z/link.txt"))).constData()),
             0);
    QCOMPARE(::symlink(plat::pathToBytes(m_home->file(QStringLiteral("nowhere.txt"))).constData(),
                       plat::pathToBytes(plat::joinPath(m_root, QStringLiteral("z/dangling.txt"))).constData()),
             0);
    // Search permission taken from the folder for real; where the system ignores it (root), the
    // failure switch makes every stat below the folder fail as it would.
    QCOMPARE(::chmod(plat::pathToBytes(locked).constData(), 0600), 0);
    struct stat st;
    if (::stat(plat::pathToBytes(real).constData(), &st) == 0)
        plat::failForTesting(plat::FsOp::Stat, locked + u'/');
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    setUpRun(w, kind);
    press();
    ::chmod(plat::pathToBytes(locked).constData(), 0700);
    QStringList names = rowNames(w.rg_ResultList);
    QCOMPARE(names, rows);
    QCOMPARE(endCounts(w.windowTitle()), QStringLiteral("，1 个文件无法读取"));
}

// Files in folders whose paths the kernel takes only in pieces (PATH_MAX bytes or more) are listed,
// read and statted like any others: a chain of 100 folders of 60-byte names, each with one file
// holding the keyword, lists all 100 with their sizes and text lengths.
void tst_filter_run::deepFoldersAreFiltered()
{
    const auto textOf = [](int k) { return QStringLiteral("第%1层的深处").arg(k); };
    testsupport::DeepChain chain(m_root, 100, [&](int k) { return textOf(k).toUtf8(); });
    QVERIFY(chain.ok());
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_TextContentOption);
    w.rg_MatchModeCombo.rg_SetCurrentIndex(0);
    w.rg_KeywordCombo.rg_SetText(QStringLiteral("深处"));
    press();
    QCOMPARE(w.rg_ResultList.rowCount(), 100);
    for (int k = 1; k <= 100; ++k) {
        const qint32 r = k - 1;
        QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 0), QStringLiteral("f%1.txt").arg(k));
        QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 1),
                 rg_Velmora_MingLingJi::rg_FormatByteSize(textOf(k).toUtf8().size()));
        QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 3), QString::number(textOf(k).size()));
        QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 4), chain.folder(k));
    }
    QVERIFY2(!w.windowTitle().contains(QStringLiteral("无法读取")), qPrintable(w.windowTitle()));
    m_window.reset();
    QVERIFY(chain.remove());
}

void tst_filter_run::textMatching_data()
{
    QTest::addColumn<int>("where");  // 1 name, 2 text, 3 both
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("rows");
    const QStringList encoded{QStringLiteral("gbk.txt"), QStringLiteral("utf16.txt"), QStringLiteral("utf8.txt")};
    QTest::newRow("any, three encodings") << 2 << 0 << QStringLiteral("你好") << false << encoded;
    QTest::newRow("all") << 2 << 1 << QStringLiteral("你好\r\n世界") << false
                         << QStringList{QStringLiteral("utf8.txt")};
    QTest::newRow("none") << 2 << 2 << QStringLiteral("你好\r\n  \r\n") << false
                          << QStringList{QStringLiteral("ABC.txt"), QStringLiteral("x.txt")};
    QTest::newRow("none, empty list") << 1 << 2 << QStringLiteral("\r\n") << false
                                      << QStringList{QStringLiteral("ABC.txt"), QStringLiteral("gbk.txt"),
                                                     QStringLiteral("utf16.txt"), QStringLiteral("utf8.txt"),
                                                     QStringLiteral("x.txt")};
    QTest::newRow("any, empty list") << 1 << 0 << QString() << false << QStringList{};
    QTest::newRow("name and text") << 3 << 0 << QStringLiteral("txt") << false
                                   << QStringList{QStringLiteral("ABC.txt"), QStringLiteral("gbk.txt"),
                                                  QStringLiteral("utf16.txt"), QStringLiteral("utf8.txt"),
                                                  QStringLiteral("x.txt")};
    QTest::newRow("case ignored") << 1 << 0 << QStringLiteral("abc") << true << QStringList{QStringLiteral("ABC.txt")};
    QTest::newRow("case counts") << 1 << 0 << QStringLiteral("abc") << false << QStringList{};
    QTest::newRow("wildcard") << 1 << 3 << QStringLiteral("u*.txt") << false
                              << QStringList{QStringLiteral("utf16.txt"), QStringLiteral("utf8.txt")};
    QTest::newRow("wildcard negated, case ignored") << 1 << 4 << QStringLiteral("U*|GB*") << true
                                                    << QStringList{QStringLiteral("ABC.txt"), QStringLiteral("x.txt")};
    QTest::newRow("regex") << 2 << 5 << QStringLiteral("^世界$") << false << QStringList{QStringLiteral("utf8.txt")};
    QTest::newRow("regex negated") << 1 << 6 << QStringLiteral("\\d") << false
                                   << QStringList{QStringLiteral("ABC.txt"), QStringLiteral("gbk.txt"),
                                                  QStringLiteral("x.txt")};
    QTest::newRow("regex, case ignored") << 1 << 5 << QStringLiteral("^abc") << true
                                         << QStringList{QStringLiteral("ABC.txt")};
}

void tst_filter_run::textMatching()
{
    QFETCH(int, where);
    QFETCH(int, mode);
    QFETCH(QString, keywords);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, rows);
    write(QStringLiteral("utf8.txt"), QStringLiteral("前言 你好\n世界\n").toUtf8());
    write(QStringLiteral("gbk.txt"), QByteArray("\xC4\xE3\xBA\xC3 gbk"));
    QByteArray utf16("\xFF\xFE");
    const QString u16 = QStringLiteral("说你好");
    utf16.append(reinterpret_cast<const char*>(u16.utf16()), u16.size() * 2);
    write(QStringLiteral("utf16.txt"), utf16);
    write(QStringLiteral("x.txt"), "plain words");
    write(QStringLiteral("ABC.txt"), "upper");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(*w.rg_TextOptionGroup.rg_Members[where]);
    w.rg_MatchModeCombo.rg_SetCurrentIndex(mode);
    w.rg_KeywordCombo.rg_SetText(keywords);
    w.rg_IgnoreCaseCheck.rg_SetChecked(ignoreCase ? 1 : 0);
    press();
    QCOMPARE(rowNames(w.rg_ResultList), rows);
    if (where >= 2 && !rows.isEmpty() && mode <= 2) {
        // The text length cell counts the text alone, also with the name searched behind it.
        const qint32 r = qint32(rows.indexOf(QStringLiteral("utf8.txt")));
        if (r >= 0)
            QCOMPARE(w.rg_ResultList.rg_GetCellText(r, 3), QString::number(QStringLiteral("前言 你好\n世界\n").size()));
    }
}

// Texts above the streaming size are searched as they are decoded: the same rows and text lengths,
// with the keywords in the text, in the name, or split between them.
void tst_filter_run::largeTextsSearchedInParts_data()
{
    QTest::addColumn<int>("where");  // 2 content, 3 content and name
    QTest::addColumn<int>("mode");   // 0 any keyword, 1 all
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("in the text") << 2 << 0 << QStringLiteral("末尾") << QStringList{QStringLiteral("big.txt")};
    QTest::newRow("all, one missing") << 2 << 1 << QStringLiteral("末尾\n没有") << QStringList();
    QTest::newRow("all, in the text") << 2 << 1 << QStringLiteral("末尾\n开头")
                                      << QStringList{QStringLiteral("big.txt")};
    QTest::newRow("all, one in the name")
        << 3 << 1 << QStringLiteral("末尾\nbig") << QStringList{QStringLiteral("big.txt")};
    QTest::newRow("name only, content only") << 2 << 0 << QStringLiteral("big") << QStringList();
}

void tst_filter_run::largeTextsSearchedInParts()
{
    QFETCH(int, where);
    QFETCH(int, mode);
    QFETCH(QString, keywords);
    QFETCH(QStringList, rows);
    QString text = QStringLiteral("开头\n");
    while (text.size() < 1600 * 1024)
        text += QStringLiteral("一行文字 some words\n");
    text += QStringLiteral("末尾");
    write(QStringLiteral("big.txt"), text.toUtf8());
    QVERIFY(text.toUtf8().size() > 2 * 1024 * 1024);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(*w.rg_TextOptionGroup.rg_Members[where]);
    w.rg_MatchModeCombo.rg_SetCurrentIndex(mode);
    w.rg_KeywordCombo.rg_SetText(keywords);
    press();
    QCOMPARE(rowNames(w.rg_ResultList), rows);
    if (!rows.isEmpty())
        QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 3), QString::number(text.size()));
}

void tst_filter_run::lengthTests_data()
{
    QTest::addColumn<int>("what");  // 1 size, 2 text, 3 name
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("noHtml");
    QTest::addColumn<bool>("noBlanks");
    QTest::addColumn<QStringList>("rows");
    // Files: n08 8 units, n09 9, n11 11, n12 12, one.bin 1 byte, html.htm "<p>ab</p>", blank.txt "a b\n".
    QTest::newRow("text about 10") << 2 << QStringLiteral("10") << 0 << false << false
                                   << QStringList{QStringLiteral("html.htm"), QStringLiteral("n09.txt"),
                                                  QStringLiteral("n11.txt")};
    QTest::newRow("size 5%1 bytes") << 1 << QStringLiteral("5%1") << 0 << false << false
                                    << QStringList{QStringLiteral("one.bin")};
    QTest::newRow("blanks left out") << 2 << QStringLiteral("=2") << 0 << false << true
                                     << QStringList{QStringLiteral("blank.txt")};
    QTest::newRow("tags left out") << 2 << QStringLiteral("=2") << 0 << true << false
                                   << QStringList{QStringLiteral("html.htm")};
    QTest::newRow("name length range") << 3 << QStringLiteral(" 4 - 5 ") << 0 << false << false
                                       << QStringList{QStringLiteral("blank.txt"), QStringLiteral("html.htm")};
    QTest::newRow("size below 2 KB") << 1 << QStringLiteral("<0.001") << 1 << false << false
                                     << QStringList{QStringLiteral("one.bin")};
}

void tst_filter_run::lengthTests()
{
    QFETCH(int, what);
    QFETCH(QString, range);
    QFETCH(int, unit);
    QFETCH(bool, noHtml);
    QFETCH(bool, noBlanks);
    QFETCH(QStringList, rows);
    write(QStringLiteral("n08.txt"), "12345678");
    write(QStringLiteral("n09.txt"), "123456789");
    write(QStringLiteral("n11.txt"), "12345678901");
    write(QStringLiteral("n12.txt"), "123456789012");
    write(QStringLiteral("one.bin"), "1");
    write(QStringLiteral("html.htm"), "<p>ab</p>");
    write(QStringLiteral("blank.txt"), "a b\n");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(*w.rg_LengthOptionGroup.rg_Members[what]);
    w.rg_LengthCombo.rg_SetText(range);
    w.rg_UnitCombo.rg_SetCurrentIndex(unit);
    w.rg_ExcludeHtmlTagsCheck.rg_SetChecked(noHtml ? 1 : 0);
    w.rg_ExcludeBlanksCheck.rg_SetChecked(noBlanks ? 1 : 0);
    press();
    QStringList names = rowNames(w.rg_ResultList);
    names.sort();
    QCOMPARE(names, rows);
    if (what == 2 && rows.size() == 1)
        QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 3), QStringLiteral("2"));
}

void tst_filter_run::lengthBounds_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::newRow("KB range") << 1 << QStringLiteral("3-10") << 1 << 3072.0 << 10240.0;
    QTest::newRow("MB lower bound") << 1 << QStringLiteral(">1000") << 2 << 1000.0 * 1024 * 1024
                                    << 9223372036854775808.0;
    QTest::newRow("about 10 characters") << 2 << QStringLiteral("10") << 1 << 9.0 << 11.0;
    QTest::newRow("about 1 byte") << 1 << QStringLiteral("5%1") << 0 << 0.975 << 1.025;
    QTest::newRow("upper bound") << 3 << QStringLiteral("<7.5") << 0 << 0.0 << 8.0;
}

void tst_filter_run::lengthBounds()
{
    QFETCH(int, what);
    QFETCH(QString, range);
    QFETCH(int, unit);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(*w.rg_LengthOptionGroup.rg_Members[what]);
    w.rg_LengthCombo.rg_SetText(range);
    w.rg_UnitCombo.rg_SetCurrentIndex(unit);
    press();
    QCOMPARE(w.rg_LengthMin, minimum);
    QCOMPARE(w.rg_LengthMax, maximum);
}

void tst_filter_run::timeTest()
{
    write(QStringLiteral("old.txt"), "o");
    write(QStringLiteral("new.txt"), "n");
    auto setTime = [this](const QString& name, const QDateTime& local) {
        const timespec t{local.toSecsSinceEpoch(), 0};
        const timespec times[2] = {t, t};
        QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(plat::joinPath(m_root, name)).constData(), times, 0), 0);
    };
    setTime(QStringLiteral("old.txt"), QDateTime(QDate(2015, 6, 1), QTime(8, 0, 0)));
    setTime(QStringLiteral("new.txt"), QDateTime(QDate(2021, 3, 2), QTime(23, 30, 5)));
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_TimeModifiedOption);
    w.rg_StartTimeCombo.rg_SetText(QStringLiteral("2020/1/1"));
    w.rg_EndTimeCombo.rg_SetText(QStringLiteral("2022/1/1"));
    press();
    QCOMPARE(rowNames(w.rg_ResultList), QStringList{QStringLiteral("new.txt")});
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 2), QStringLiteral("2021-03-02 23:30:05"));
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(2), QStringLiteral("修改时间"));
    // Time of day only: 20:00 to 23:59:59.
    w.rg_TimeCompareCombo.rg_SetCurrentIndex(2);
    w.rg_StartTimeCombo.rg_SetText(QStringLiteral("20:00:00"));
    w.rg_EndTimeCombo.rg_SetText(QStringLiteral("23:59:59"));
    press();
    QCOMPARE(rowNames(w.rg_ResultList), QStringList{QStringLiteral("new.txt")});
    // Off again: the column shows the last-write time under its plain title.
    check(w.rg_TimeOffOption);
    press();
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(2), QStringLiteral("文件时间"));
    QCOMPARE(w.rg_ResultList.rowCount(), 2);
}

void tst_filter_run::depthAndWildcards_data()
{
    QTest::addColumn<int>("depth");  // item index of "读取"
    QTest::addColumn<QString>("wildcards");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("only the folder") << 0 << QStringLiteral("*.*") << QStringList{QStringLiteral("f0.txt")};
    QTest::newRow("all levels") << 1 << QStringLiteral("*.*")
                                << QStringList{QStringLiteral("f0.txt"), QStringLiteral("f1.txt"),
                                               QStringLiteral("f2.htm"), QStringLiteral("f3.txt")};
    QTest::newRow("two levels") << 3 << QStringLiteral("*.*")
                                << QStringList{QStringLiteral("f0.txt"), QStringLiteral("f1.txt"),
                                               QStringLiteral("f2.htm")};
    QTest::newRow("wildcards") << 1 << QStringLiteral("*.htm|*3.txt")
                               << QStringList{QStringLiteral("f2.htm"), QStringLiteral("f3.txt")};
}

void tst_filter_run::depthAndWildcards()
{
    QFETCH(int, depth);
    QFETCH(QString, wildcards);
    QFETCH(QStringList, rows);
    write(QStringLiteral("f0.txt"), "0");
    write(QStringLiteral("a/f1.txt"), "1");
    write(QStringLiteral("a/b/f2.htm"), "2");
    write(QStringLiteral("a/b/c/f3.txt"), "3");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.rg_DepthCombo.rg_SetCurrentIndex(depth);
    w.rg_FilterCombo.rg_SetText(wildcards);
    press();
    QCOMPARE(rowNames(w.rg_ResultList), rows);
    // Rows of later folders are counted too, however soon after the first they came.
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(0), QStringLiteral("文件名 (%1)").arg(rows.size()));
    QCOMPARE(w.rg_StartButton.tagText(), m_root);
}

void tst_filter_run::namesNotUtf8_data()
{
    QTest::addColumn<int>("where");  // 0 no text test, 1 the name
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("wildcards");
    QTest::addColumn<QString>("nameLength");  // empty: no length test
    QTest::addColumn<QStringList>("rows");    // shown names, sorted
    const QString odd = QStringLiteral("\uFFFD\uFFFD报告.bin");
    QTest::newRow("keyword") << 1 << 0 << QStringLiteral("报告") << QStringLiteral("*.*") << QString()
                             << QStringList{QStringLiteral("年度报告.doc"), QStringLiteral("报告.txt"),
                                            QStringLiteral("报告一.txt"), odd};
    QTest::newRow("wildcard") << 1 << 3 << QStringLiteral("报告一*") << QStringLiteral("*.*") << QString()
                              << QStringList{QStringLiteral("报告一.txt")};
    QTest::newRow("regex") << 1 << 5 << QStringLiteral("^年度报告\\.doc$") << QStringLiteral("*.*") << QString()
                           << QStringList{QStringLiteral("年度报告.doc")};
    QTest::newRow("file list") << 0 << 0 << QString() << QStringLiteral("*报告*.doc|报告一.*") << QString()
                               << QStringList{QStringLiteral("年度报告.doc"), QStringLiteral("报告一.txt")};
    QTest::newRow("name length") << 0 << 0 << QString() << QStringLiteral("*.*") << QStringLiteral("3-4")
                                 << QStringList{QStringLiteral("年度报告.doc"), QStringLiteral("报告一.txt"), odd};
}

void tst_filter_run::namesNotUtf8()
{
    QFETCH(int, where);
    QFETCH(int, mode);
    QFETCH(QString, keywords);
    QFETCH(QString, wildcards);
    QFETCH(QString, nameLength);
    QFETCH(QStringList, rows);
    // GBK names as Chinese Windows wrote them, one in a GBK-named folder, one name of stray bytes
    // around UTF-8 and two UTF-8 names.
    const QByteArray root = plat::pathToBytes(m_root);
    const QList<QByteArray> files{root + "/\xB1\xA8\xB8\xE6\xD2\xBB.txt",
                                  root + "/\xD7\xCA\xC1\xCF/\xC4\xEA\xB6\xC8\xB1\xA8\xB8\xE6.doc",
                                  root + "/\xFF\xFE" + QStringLiteral("报告").toUtf8() + ".bin",
                                  root + "/" + QStringLiteral("报告").toUtf8() + ".txt", root + "/other.txt"};
    QVERIFY(plat::makeFolderChain(plat::pathFromBytes(root + "/\xD7\xCA\xC1\xCF")));
    for (const QByteArray& f : files)
        QVERIFY(testsupport::writeRaw(plat::pathFromBytes(f), "x"));
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.rg_DepthCombo.rg_SetCurrentIndex(1);
    check(*w.rg_TextOptionGroup.rg_Members[where]);
    w.rg_MatchModeCombo.rg_SetCurrentIndex(mode);
    w.rg_KeywordCombo.rg_SetText(keywords);
    w.rg_FilterCombo.rg_SetText(wildcards);
    if (!nameLength.isEmpty()) {
        check(*w.rg_LengthOptionGroup.rg_Members[3]);
        w.rg_LengthCombo.rg_SetText(nameLength);
    }
    press();
    QStringList shown;
    const rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    for (qint32 r = 0; r < list.rowCount(); ++r) {
        shown.append(plat::displayPath(list.rg_GetCellText(r, 0)));
        // Each row still names its file by its bytes.
        const QString path = plat::joinPath(list.rg_GetCellText(r, list.columnCount() - 1), list.rg_GetCellText(r, 0));
        QVERIFY2(files.contains(plat::pathToBytes(path)), qPrintable(plat::displayPath(path)));
    }
    shown.sort();
    QCOMPARE(shown, rows);
}

void tst_filter_run::validationMessages_data()
{
    QTest::addColumn<QString>("panel");  // which option to check
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::newRow("range with one part") << QStringLiteral("size") << QStringLiteral("5-") << QString()
                                         << QStringLiteral("长度筛选的范围设置错误，出现多个-符号：5-");
    QTest::newRow("range of three") << QStringLiteral("size") << QStringLiteral("1-2-3") << QString()
                                    << QStringLiteral("长度筛选的范围设置错误，出现多个-符号：1-2-3");
    QTest::newRow("band 0") << QStringLiteral("text") << QStringLiteral("0%5") << QString()
                            << QStringLiteral("长度筛选的约等百分比设置有误，百分之为%1到%100：0%5");
    QTest::newRow("band 101") << QStringLiteral("text") << QStringLiteral("101%5") << QString()
                              << QStringLiteral("长度筛选的约等百分比设置有误，百分之为%1到%100：101%5");
    QTest::newRow("date after time") << QStringLiteral("time") << QStringLiteral("2012/12/21")
                                     << QStringLiteral("15:31:10") << QStringLiteral("开始时间不能大于结束时间！");
    QTest::newRow("start after end") << QStringLiteral("time") << QStringLiteral("2024/1/1")
                                     << QStringLiteral("2012/12/21") << QStringLiteral("开始时间不能大于结束时间！");
    QTest::newRow("start unreadable") << QStringLiteral("time") << QStringLiteral("2024-01-05 08:30")
                                      << QStringLiteral("2024/1/1")
                                      << QStringLiteral("开始时间格式无法识别：2024-01-05 08:30");
    QTest::newRow("end unreadable") << QStringLiteral("time") << QStringLiteral("2024/1/1") << QStringLiteral("明天")
                                    << QStringLiteral("结束时间格式无法识别：明天");
    QTest::newRow("start on day 00") << QStringLiteral("time") << QStringLiteral("2020/03/00 12:00:00")
                                     << QStringLiteral("2024/1/1")
                                     << QStringLiteral("开始时间格式无法识别：2020/03/00 12:00:00");
    QTest::newRow("end in month 13") << QStringLiteral("time") << QStringLiteral("2020/1/1")
                                     << QStringLiteral("2024/13/01")
                                     << QStringLiteral("结束时间格式无法识别：2024/13/01");
    QTest::newRow("end on February 30") << QStringLiteral("time") << QStringLiteral("2020/1/1")
                                        << QStringLiteral("2021/02/30")
                                        << QStringLiteral("结束时间格式无法识别：2021/02/30");
    QTest::newRow("start at hour 24") << QStringLiteral("time") << QStringLiteral("24:00:00")
                                      << QStringLiteral("23:00:00") << QStringLiteral("开始时间格式无法识别：24:00:00");
    QTest::newRow("no comparison") << QStringLiteral("time-nocompare") << QStringLiteral("2012/1/1")
                                   << QStringLiteral("2013/1/1") << QStringLiteral("时间筛选的比较选项必须设置！");
    QTest::newRow("bad pattern") << QStringLiteral("regex") << QStringLiteral("(ab") << QString()
                                 << QStringLiteral("正则表达式有误：");
    QTest::newRow("no similarity") << QStringLiteral("similar") << QString() << QString()
                                   << QStringLiteral("相似度必须设置！");
}

// A failed validation shows its box before any folder is asked for, walks nothing and leaves the
// rows and the remembered folder.
void tst_filter_run::validationMessages()
{
    QFETCH(QString, panel);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    write(QStringLiteral("a.txt"), "a");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.rg_StartButton.setTagText(QStringLiteral("/before"));
    w.rg_ResultList.rg_AddRow(u"kept", 0, 1);
    if (panel == QStringLiteral("size") || panel == QStringLiteral("text")) {
        check(panel == QStringLiteral("size") ? w.rg_LengthSizeOption : w.rg_LengthTextOption);
        w.rg_LengthCombo.rg_SetText(first);
    } else if (panel.startsWith(QStringLiteral("time"))) {
        check(w.rg_TimeModifiedOption);
        w.rg_StartTimeCombo.rg_SetText(first);
        w.rg_EndTimeCombo.rg_SetText(second);
        if (panel == QStringLiteral("time-nocompare"))
            w.rg_TimeCompareCombo.rg_SetCurrentIndex(-1);
    } else if (panel == QStringLiteral("regex")) {
        check(w.rg_TextNameOption);
        w.rg_MatchModeCombo.rg_SetCurrentIndex(6);
        w.rg_KeywordCombo.rg_SetText(first);
    } else {
        check(w.rg_DupNameOption);
        w.rg_SimilarityCombo.rg_SetCurrentIndex(-1);
        w.rg_SimilarityCombo.rg_SetText(QStringLiteral("无"));
    }
    testsupport::ScriptedMessageBoxes boxes;
    {
        // The panels are checked before the folder is asked for.
        FolderAnswer answer(m_root);
        w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
        QCOMPARE(answer.asked, 0);
        QCOMPARE(w.rg_StartButton.rg_GetCaption(), QStringLiteral("开始筛选"));
    }
    QCOMPARE(boxes.asked().size(), 1);
    QVERIFY2(boxes.asked()[0].text.startsWith(message), qPrintable(boxes.asked()[0].text));
    if (panel == QStringLiteral("regex"))
        QVERIFY(boxes.asked()[0].text.size() > message.size());  // the engine's error text follows
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(boxes.asked()[0].flags, plat::MbOk | plat::MbIconInformation);
    QVERIFY(!boxes.asked()[0].owner);
    QCOMPARE(rowNames(w.rg_ResultList), QStringList{QStringLiteral("kept")});
    QCOMPARE(w.rg_StartButton.tagText(), QStringLiteral("/before"));
    if (panel.startsWith(QStringLiteral("time")))
        QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(2), QStringLiteral("修改时间"));
}

void tst_filter_run::extraColumnAcrossRuns()
{
    write(QStringLiteral("a.txt"), "x");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(w.rg_DupDigestOption);
    press();
    press();
    QCOMPARE(w.rg_ResultList.columnCount(), 6);
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(3), QStringLiteral("MD5"));
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(4), QStringLiteral("字数"));
    check(w.rg_DupOffOption);
    press();
    QCOMPARE(w.rg_ResultList.columnCount(), 5);
    QCOMPARE(w.rg_ResultList.rg_GetColumnTitle(3), QStringLiteral("字数"));
    QCOMPARE(rowNames(w.rg_ResultList), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(w.rg_ResultList.rg_GetCellText(0, 4), m_root);
}

// Files dropped on the start button are tested first, as one list; the folders are walked; the
// remembered folder is emptied; no folder question is asked.
void tst_filter_run::droppedOnStartButton()
{
    write(QStringLiteral("loose/z.txt"), "z");
    write(QStringLiteral("walked/sub/a.txt"), "a");
    write(QStringLiteral("walked/b.txt"), "b");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.rg_StartButton.setTagText(m_root);
    FolderAnswer answer(m_root);
    w.rg_StartFilter({m_root + QStringLiteral("/walked"), m_root + QStringLiteral("/loose/z.txt")});
    QCOMPARE(answer.asked, 0);
    QCOMPARE(rowNames(w.rg_ResultList),
             QStringList({QStringLiteral("z.txt"), QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    QCOMPARE(w.rg_StartButton.tagText(), QString());
    QCOMPARE(w.rg_StartButton.rg_GetCaption(), QStringLiteral("开始筛选"));
}

void tst_filter_run::droppedOnList()
{
    write(QStringLiteral("d/f.txt"), "12345");
    write(QStringLiteral("x.txt"), "ab");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    list.rg_AddRow(u"old", 0, 1);
    const QString folder = m_root + QStringLiteral("/d");
    w.rg_AddDroppedFilesToList({folder, m_root + QStringLiteral("/x.txt")});
    QCOMPARE(rowNames(list), QStringList({QStringLiteral("d"), QStringLiteral("x.txt")}));
    QCOMPARE(list.rg_GetRowIcon(0), 1);
    QCOMPARE(list.rowAt(0).userValue(), qint64(-1));
    QCOMPARE(list.rg_GetCellText(0, 1), QString());
    QCOMPARE(list.rg_GetCellText(0, 4), m_root);
    QCOMPARE(list.rg_GetRowIcon(1), 0);
    QCOMPARE(list.rowAt(1).userValue(), qint64(2));
    QCOMPARE(list.rg_GetCellText(1, 1), QStringLiteral("2 B"));
    QCOMPARE(list.rg_GetCellText(1, 3), QString());
    QCOMPARE(list.rg_GetColumnTitle(0), QStringLiteral("文件名 (2)"));

    // With the digest column of an earlier run the folder still stands in the folder column.
    check(w.rg_DupDigestOption);
    press();
    QCOMPARE(list.columnCount(), 6);
    plat::ui::setKeyHeldForTesting(plat::ui::VkControl, true);
    w.rg_AddDroppedFilesToList({folder + QStringLiteral("/f.txt")});
    w.rg_AddDroppedFilesToList({m_root + QStringLiteral("/missing")});
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.rg_GetCellText(0, 3), QString());
    QCOMPARE(list.rg_GetCellText(0, 5), folder);
    QCOMPARE(list.rg_GetColumnTitle(0), QStringLiteral("文件名 (2)"));
    // A path that is gone counts as a folder and shows the current time.
    QCOMPARE(list.rg_GetRowIcon(1), 1);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(list.rg_GetCellText(1, 2).startsWith(now));
}

void tst_filter_run::stopPressDuringWalk()
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("f%1.txt").arg(i), "x");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    QString captionAfterPress;
    g_pumpAction = [&] {
        // A second press while the run walks.
        w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
        captionAfterPress = w.rg_StartButton.rg_GetCaption();
    };
    g_pumpWindow = &w;
    plat::setTickSourceForTesting(&advancingTicks);
    plat::setPumpForTesting(&pumpWithAction);
    press();
    QCOMPARE(captionAfterPress, QStringLiteral("停止中"));
    // The file in progress is finished, then the walk ends; the title says the run was stopped.
    QCOMPARE(w.rg_ResultList.rowCount(), 1);
    QVERIFY2(w.windowTitle().contains(QStringLiteral("筛选已停止。耗时 ")), qPrintable(w.windowTitle()));
    QVERIFY(!w.windowTitle().contains(QStringLiteral("筛选结束")));
}

void tst_filter_run::manyTextsInOneFolder_data()
{
    // More files than the texts read ahead at once; the keyword in every encoding and letter case,
    // in the middle and at the end of the folder; one file in the middle cannot be read.
    QTest::addColumn<int>("where");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("rows");
    const QStringList all{QStringLiteral("k0700.txt"), QStringLiteral("k0701.txt"), QStringLiteral("k0702.txt"),
                          QStringLiteral("k0703.txt"), QStringLiteral("k1499.txt")};
    QTest::newRow("any, case ignored") << 2 << 0 << true << all;
    QTest::newRow("any, case counts") << 2 << 0 << false
                                      << QStringList{QStringLiteral("k0700.txt"), QStringLiteral("k0702.txt"),
                                                     QStringLiteral("k1499.txt")};
    QTest::newRow("name and text") << 3 << 0 << true << all;
    QTest::newRow("regex") << 2 << 5 << true << all;
}

void tst_filter_run::manyTextsInOneFolder()
{
    QFETCH(int, where);
    QFETCH(int, mode);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, rows);
    auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bytes;
    };
    for (int i = 0; i < 1500; ++i) {
        const QString name = QStringLiteral("k%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        QByteArray bytes =
            i % 3 == 0 ? QByteArray("plain text ") + QByteArray::number(i) : utf16(QStringLiteral("其他"));
        if (i == 700)
            bytes = QByteArray("\xC4\xE3\xBA\xC3 gbk");  // GBK 你好
        else if (i == 701)
            bytes = utf16(QStringLiteral("说AB"));
        else if (i == 702)
            bytes = QStringLiteral("前 你好").toUtf8();
        else if (i == 703)
            bytes = QByteArray("\xC4\xE3\xC4\xE3 aB gbk");  // GBK 你你 aB
        else if (i == 1499)
            bytes = utf16(QStringLiteral("你好Ab"));
        write(name, bytes);
    }
    write(QStringLiteral("k0800.txt"), QStringLiteral("你好Ab").toUtf8());
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    check(*w.rg_TextOptionGroup.rg_Members[where]);
    w.rg_MatchModeCombo.rg_SetCurrentIndex(mode);
    w.rg_KeywordCombo.rg_SetText(mode == 5 ? QStringLiteral("你好|Ab") : QStringLiteral("你好\r\nAb"));
    w.rg_IgnoreCaseCheck.rg_SetChecked(ignoreCase ? 1 : 0);
    plat::failForTesting(plat::FsOp::Read, m_root + QStringLiteral("/k0800.txt"));
    press();
    QCOMPARE(rowNames(w.rg_ResultList), rows);
    QVERIFY2(w.windowTitle().endsWith(QStringLiteral("，1 个文件无法读取")), qPrintable(w.windowTitle()));
    // The text length cell of a UTF-16 file.
    QCOMPARE(w.rg_ResultList.rg_GetCellText(qint32(rows.size()) - 1, 3), QString::number(4));
}

void tst_filter_run::stopAndCloseWhileReadingTexts_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("stop press") << false;
    QTest::newRow("close request") << true;
}

void tst_filter_run::stopAndCloseWhileReadingTexts()
{
    // Texts are read ahead of the loop; a stop or a close ends the run at the file in progress.
    QFETCH(bool, close);
    for (int i = 0; i < 400; ++i)
        write(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "key " + QByteArray(2000, 'x'));
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    check(w.rg_TextContentOption);
    w.rg_MatchModeCombo.rg_SetCurrentIndex(0);
    w.rg_KeywordCombo.rg_SetText(QStringLiteral("key"));
    g_pumpAction = [&] {
        if (close)
            w.close();
        else
            w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
    };
    g_pumpWindow = &w;
    plat::setTickSourceForTesting(&advancingTicks);
    plat::setPumpForTesting(&pumpWithAction);
    {
        FolderAnswer answer(m_root);
        w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
    }
    QCOMPARE(w.rg_ResultList.rowCount(), 1);
    if (close) {
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!plat::ActiveRuns::anyActive());
        return;
    }
    QVERIFY2(w.windowTitle().contains(QStringLiteral("筛选已停止。耗时 ")), qPrintable(w.windowTitle()));
    // The next run reads the folder again from its start, and ends as a finished run.
    {
        FolderAnswer answer(m_root);
        w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
    }
    QVERIFY2(w.windowTitle().contains(QStringLiteral("筛选结束。耗时 ")), qPrintable(w.windowTitle()));
    QCOMPARE(w.rg_ResultList.rowCount(), 400);
    QCOMPARE(w.rg_ResultList.rg_GetCellText(399, 0), QStringLiteral("f399.txt"));
}

void tst_filter_run::closeDuringWalk()
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("f%1.txt").arg(i), "x");
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& w = program.rg_MainWindow;
    bool visibleAfterClose = false;
    g_pumpAction = [&] {
        w.close();
        visibleAfterClose = w.isVisible();
    };
    g_pumpWindow = &w;
    plat::setTickSourceForTesting(&advancingTicks);
    plat::setPumpForTesting(&pumpWithAction);
    {
        FolderAnswer answer(m_root);
        w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
    }
    QVERIFY(visibleAfterClose);
    QVERIFY(!QFileInfo::exists(ini));
    // The file in progress is finished, then the walk ends.
    QCOMPARE(w.rg_ResultList.rowCount(), 1);
    // The window goes once the run has returned, with its settings saved.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(QFileInfo::exists(ini));
    QVERIFY(!plat::ActiveRuns::anyActive());
}

void tst_filter_run::cancelledFolderQuestion()
{
    write(QStringLiteral("a.txt"), "a");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.rg_ResultList.rg_AddRow(u"kept", 0, 1);
    w.rg_StartButton.setTagText(QStringLiteral("/before"));
    FolderAnswer answer{QString()};
    w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
    QCOMPARE(answer.asked, 1);
    QCOMPARE(rowNames(w.rg_ResultList), QStringList{QStringLiteral("kept")});
    QCOMPARE(w.rg_StartButton.tagText(), QStringLiteral("/before"));
    QCOMPARE(w.rg_StartButton.rg_GetCaption(), QStringLiteral("开始筛选"));
}

void tst_filter_run::moveToParent_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("move") << false;
    QTest::newRow("copy") << true;
}

// Same names from two sub-folders: nothing is overwritten, the later one gets a free name.
void tst_filter_run::moveToParent()
{
    QFETCH(bool, copy);
    write(QStringLiteral("a/x.txt"), "from a");
    write(QStringLiteral("b/x.txt"), "from b");
    write(QStringLiteral("b/deep/y"), "y");
    if (copy)
        write(QStringLiteral("x.txt"), "was there");
    startWindow();
    rg_ZhuChuangKouLei& w = *m_window;
    w.rg_MoveToParentState = 1;
    w.rg_MoveToParentCount = 0;
    w.rg_MoveToParentCopyMode = copy ? 1 : 0;
    w.rg_MoveToParentFolder = m_root + QLatin1Char('/');
    // The tool walks the chosen folder; its own files stay where they are.
    w.rg_MoveToParentWalk.rg_Walk(w.rg_MoveToParentFolder, QStringLiteral("*.*"), 1, QString(), 0, 0);
    auto at = [this](const QString& name) { return testsupport::readRaw(plat::joinPath(m_root, name)); };
    if (copy) {
        QCOMPARE(at(QStringLiteral("x.txt")), QByteArray("was there"));
        QCOMPARE(at(QStringLiteral("x (1).txt")), QByteArray("from a"));
        QCOMPARE(at(QStringLiteral("x (2).txt")), QByteArray("from b"));
        QCOMPARE(at(QStringLiteral("a/x.txt")), QByteArray("from a"));
    } else {
        QCOMPARE(at(QStringLiteral("x.txt")), QByteArray("from a"));
        QCOMPARE(at(QStringLiteral("x (1).txt")), QByteArray("from b"));
        QVERIFY(!plat::pathExists(m_root + QStringLiteral("/a/x.txt")));
        QVERIFY(!plat::pathExists(m_root + QStringLiteral("/b/x.txt")));
    }
    QCOMPARE(at(QStringLiteral("y")), QByteArray("y"));
    QCOMPARE(w.rg_MoveToParentCount, 3);
    QVERIFY(w.windowTitle().endsWith(QStringLiteral(") 已") +
                                     (copy ? QStringLiteral("复制 ") : QStringLiteral("移动 ")) +
                                     QStringLiteral("3 个文件..y")));

    // A file that cannot be moved stays and is not counted; a stop ends the folder.
    write(QStringLiteral("c/sub/z.txt"), "z");
    plat::failForTesting(plat::FsOp::Rename, m_root + QStringLiteral("/c"));
    plat::failForTesting(plat::FsOp::Copy, m_root + QStringLiteral("/c"));
    plat::failForTesting(plat::FsOp::Read, m_root + QStringLiteral("/c"));
    w.rg_MoveToParentWalk.rg_Walk(m_root + QStringLiteral("/c"), QStringLiteral("*.*"), 1, QString(), 0, 0);
    plat::clearFailuresForTesting();
    QCOMPARE(w.rg_MoveToParentCount, 3);
    QCOMPARE(at(QStringLiteral("c/sub/z.txt")), QByteArray("z"));
    QVERIFY(!plat::pathExists(m_root + QStringLiteral("/z.txt")));
}

QTEST_MAIN(tst_filter_run)
#include "tst_filter_run.moc"
