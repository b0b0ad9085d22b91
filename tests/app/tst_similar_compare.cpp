// The similarity compare through the real main window: queued files, the duplicate panel's options,
// the groups and rows it adds, its caches, and how it ends when no worker starts or the window closes.
#include "app/main_window.h"
#include "engine/similarity.h"
#include "platform/active_runs.h"
#include "platform/paths.h"
#include "support/test_support.h"

#include <QThread>
#include <QtTest>

#include <chrono>
#include <map>
#include <random>
#include <sys/stat.h>

using namespace rg_Quorin_app;

namespace {

enum Mode { NameMode, ContentMode };

// A main window set up as the filter run leaves it before the compare: the duplicate option, the
// extra column "特征值" and the queue.
struct CompareWindow {
    rg_ZhuChuangKouLei w;

    CompareWindow(Mode mode, const QString& similarity, qint32 listMode, qint32 cacheMode = 1)
    {
        w.rg_CreateMainWindow();
        w.rg_DuplicateOptionGroup.rg_CheckMember(mode == NameMode ? &w.rg_DupNameOption : &w.rg_DupContentOption);
        w.rg_SimilarityCombo.rg_SetText(similarity);
        w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(listMode);
        w.rg_CacheModeCombo.rg_SetCurrentIndex(cacheMode);
        w.rg_SampleDedupCheck.rg_Checked = 0;
        w.rg_ResultList.rg_InsertColumn(3, QStringLiteral("特征值"), 200);
    }
    void run(const QStringList& paths)
    {
        w.rg_SimilarQueue = paths;
        w.rg_RunDuplicateCompare();
    }
    QString rowPath(qint32 row) const
    {
        return plat::joinPath(w.rg_ResultList.rg_GetCellText(row, 5), w.rg_ResultList.rg_GetCellText(row, 0));
    }
    // Each group in list order: its first row (the anchor) and the paths of the others.
    QList<QPair<QString, QStringList>> groups() const
    {
        QList<QPair<QString, QStringList>> out;
        QString checksum;
        for (qint32 r = 0; r < w.rg_ResultList.rowCount(); ++r) {
            const QString c = w.rg_ResultList.rg_GetCellText(r, 3);
            if (r == 0 || c != checksum)
                out.append({rowPath(r), {}});
            else
                out.last().second.append(rowPath(r));
            checksum = c;
        }
        for (auto& group : out)
            group.second.sort();
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (qint32 r = 0; r < w.rg_ResultList.rowCount(); ++r)
            out.append(w.rg_ResultList.rg_GetCellText(r, 0));
        return out;
    }
    QSet<QString> checksums() const
    {
        QSet<QString> out;
        for (qint32 r = 0; r < w.rg_ResultList.rowCount(); ++r)
            out.insert(w.rg_ResultList.rg_GetCellText(r, 3));
        return out;
    }
};

QStringList pathsIn(const QString& folder, const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out.append(plat::joinPath(folder, name));
    return out;
}

// Random words of three to eight letters, so every word is a sample.
QString words(std::mt19937& random, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        const int length = 3 + int(random() % 6);
        for (int j = 0; j < length; ++j)
            out += QChar(char16_t(u'a' + random() % 26));
        out += u' ';
    }
    return out;
}

// Names of 1 to 40 units from a small alphabet of letters and ideographs, a third of them near
// copies (shuffled or with one unit changed) of an earlier name.
QStringList generatedNames(int count, unsigned seed)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz报告文件数据合同照片会议记录");
    std::mt19937 random(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString name;
        if (i > 10 && random() % 3 == 0) {
            name = out[int(random() % out.size())];
            name = name.section(u'/', -1).section(u'.', 0, 0);
            if (random() % 2)
                std::shuffle(name.begin(), name.end(), random);
            else if (!name.isEmpty())
                name[int(random() % name.size())] = alphabet[int(random() % alphabet.size())];
        } else {
            const int length = 1 + int(random() % 40);
            for (int j = 0; j < length; ++j)
                name += alphabet[int(random() % alphabet.size())];
        }
        // Files need not exist for names; a folder per file keeps equal names apart.
        out.append(QStringLiteral("/nowhere/%1/%2.txt").arg(i).arg(name));
    }
    return out;
}

}  // namespace

class tst_similar_compare : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void contentSizeGate_data();
    void contentSizeGate();
    void namesAtHundredPercent();
    void namesNotUtf8CompareAsShown();
    void listModes_data();
    void listModes();
    void groupsHaveTheirOwnChecksum();
    void groupsEqualThePairByPairReference();
    void historyCacheFile();
    void noWorkerStillCompares();
    void invalidSimilarityComparesNothing();
    void closeDuringCompareWaitsForWorkers();
    void closeDuringWalkStopsTheHandedOverCompare();
    void contentOnFiveWorkers();
    void aSlowAnchorHoldsNoOtherBack();

private:
    std::unique_ptr<testsupport::TempHome> m_home;
};

void tst_similar_compare::init() { m_home = std::make_unique<testsupport::TempHome>(); }

void tst_similar_compare::cleanup()
{
    plat::setMessageBoxHandler({});
    plat::clearFailuresForTesting();
    m_home.reset();
}

void tst_similar_compare::contentSizeGate_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("twice the size") << 0 << QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    QTest::newRow("one byte more") << 1 << QStringList();
}

void tst_similar_compare::contentSizeGate()
{
    QFETCH(int, extra);
    QFETCH(QStringList, rows);
    QByteArray a = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt labore ";
    a += QByteArray(99 - a.size(), 'x');
    a += '\n';
    QCOMPARE(a.size(), 100);
    QVERIFY(testsupport::writeRaw(m_home->file(QStringLiteral("a.txt")), a));
    QVERIFY(testsupport::writeRaw(m_home->file(QStringLiteral("b.txt")), a + a + QByteArray(extra, 'y')));
    CompareWindow c(ContentMode, QStringLiteral("100%"), 1);
    c.run(pathsIn(m_home->path(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    QCOMPARE(c.names(), rows);
    QCOMPARE(c.w.rg_ResultList.rg_GetColumnTitle(0),
             rows.isEmpty() ? QStringLiteral("文件名") : QStringLiteral("文件名 (2)"));
    QCOMPARE(c.w.compareUnreadableCount(), 0);
    if (!rows.isEmpty()) {
        QCOMPARE(c.w.rg_ResultList.rowAt(1).userValue(), qint64(200));
        QCOMPARE(c.w.rg_ResultList.rg_GetCellText(0, 5), m_home->path());
    }
}

void tst_similar_compare::namesAtHundredPercent()
{
    CompareWindow c(NameMode, QStringLiteral("100%"), 1);
    c.run(pathsIn(m_home->path(), {QStringLiteral("abc.txt"), QStringLiteral("abd.txt"), QStringLiteral(".txt"),
                                   QStringLiteral("cab.txt"), QStringLiteral(".md")}));
    QCOMPARE(c.names(), QStringList({QStringLiteral("abc.txt"), QStringLiteral("cab.txt")}));
    QCOMPARE(c.checksums().size(), 1);
    // Files that do not exist still show their row, with size -1.
    QCOMPARE(c.w.rg_ResultList.rowAt(0).userValue(), qint64(-1));
    QCOMPARE(c.w.rg_GroupedFiles, QSet<qint32>({0, 3}));
}

void tst_similar_compare::namesNotUtf8CompareAsShown()
{
    // GBK "报告一" is the same name as the UTF-8 "一报告"; its bytes read as UTF-8 would share nothing.
    CompareWindow c(NameMode, QStringLiteral("100%"), 1);
    const QString gbk = plat::pathFromBytes(QByteArray("\xB1\xA8\xB8\xE6\xD2\xBB.txt"));
    c.run(pathsIn(m_home->path(), {gbk, QStringLiteral("一报告.txt"), QStringLiteral("其他.txt")}));
    QCOMPARE(c.names(), QStringList({gbk, QStringLiteral("一报告.txt")}));
}

void tst_similar_compare::listModes_data()
{
    QTest::addColumn<qint32>("listMode");
    QTest::addColumn<int>("partners");
    QTest::newRow("只列出一个") << 0 << 0;
    QTest::newRow("列出所有") << 1 << 3;
    QTest::newRow("保留一个不列出") << 2 << 2;
}

void tst_similar_compare::listModes()
{
    QFETCH(qint32, listMode);
    QFETCH(int, partners);
    CompareWindow c(NameMode, QStringLiteral("100%"), listMode);
    c.run(pathsIn(m_home->path(), {QStringLiteral("ab.txt"), QStringLiteral("ba.txt"), QStringLiteral("bab.txt"),
                                   QStringLiteral("bba.txt")}));
    const QStringList rows = c.names();
    QCOMPARE(rows.size(), 1 + partners);
    QCOMPARE(rows.first(), QStringLiteral("ab.txt"));
    QCOMPARE(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
    QCOMPARE(c.checksums(),
             QSet<QString>({QString::number(rg_Velmora_MingLingJi::textChecksum(QStringLiteral("ab")))}));
    QCOMPARE(c.w.rg_GroupedFiles.size(), 4);
    QCOMPARE(c.w.rg_ResultList.rg_GetColumnTitle(0), QStringLiteral("文件名 (%1)").arg(rows.size()));
}

void tst_similar_compare::groupsHaveTheirOwnChecksum()
{
    CompareWindow c(NameMode, QStringLiteral("100%"), 1);
    c.run(pathsIn(m_home->path(), {QStringLiteral("ac.txt"), QStringLiteral("bb.txt"), QStringLiteral("ca.txt"),
                                   QStringLiteral("bbb.txt")}));
    const auto groups = c.groups();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].first, m_home->file(QStringLiteral("ac.txt")));
    QCOMPARE(groups[0].second, QStringList({m_home->file(QStringLiteral("ca.txt"))}));
    QCOMPARE(groups[1].first, m_home->file(QStringLiteral("bb.txt")));
    QCOMPARE(groups[1].second, QStringList({m_home->file(QStringLiteral("bbb.txt"))}));
    QCOMPARE(c.w.rg_ResultList.rg_GetCellText(0, 3), c.w.rg_ResultList.rg_GetCellText(1, 3));
    QCOMPARE(c.w.rg_ResultList.rg_GetCellText(2, 3), c.w.rg_ResultList.rg_GetCellText(3, 3));
    QVERIFY(c.w.rg_ResultList.rg_GetCellText(0, 3) != c.w.rg_ResultList.rg_GetCellText(2, 3));
}

void tst_similar_compare::groupsEqualThePairByPairReference()
{
    const QStringList names = generatedNames(2000, 11);
    CompareWindow fast(NameMode, QStringLiteral("80%"), 1);
    fast.run(names);
    CompareWindow reference(NameMode, QStringLiteral("80%"), 1);
    reference.w.setReferenceCompareForTesting(true);
    reference.run(names);
    const auto groups = fast.groups();
    QVERIFY(groups.size() > 50);
    QCOMPARE(groups, reference.groups());
    QCOMPARE(fast.w.rg_GroupedFiles, reference.w.rg_GroupedFiles);
}

void tst_similar_compare::historyCacheFile()
{
    // c holds the words of a and of b, so only c as anchor groups them, after a and b were each
    // sampled once already: their lists come back from the cache.
    const QString pad = QStringLiteral("                    ");
    const QMap<QString, QString> texts{
        {QStringLiteral("a.txt"), (QStringLiteral("alpha beta gamma") + pad).left(20)},
        {QStringLiteral("b.txt"), (QStringLiteral("delta epsilon zeta") + pad).left(20)},
        {QStringLiteral("c.txt"), QStringLiteral("alpha beta gamma delta epsilon zeta")}};
    for (auto it = texts.begin(); it != texts.end(); ++it)
        QVERIFY(testsupport::writeRaw(m_home->file(it.key()), it.value().toUtf8()));
    const QStringList queue = pathsIn(m_home->path(), texts.keys());
    const QString cachePath = plat::joinPath(m_home->programFolder(), u"历史缓存.txt");
    QVERIFY(testsupport::writeRaw(cachePath, QByteArray("stale")));

    CompareWindow memory(ContentMode, QStringLiteral("100%"), 1, 1);
    memory.run(queue);
    const auto expected = memory.groups();
    QCOMPARE(expected.size(), 1);
    QCOMPARE(expected[0].first, m_home->file(QStringLiteral("c.txt")));

    CompareWindow file(ContentMode, QStringLiteral("100%"), 1, 0);
    file.run(queue);
    QCOMPARE(file.groups(), expected);
    const QByteArray bytes = testsupport::readRaw(cachePath);
    const QString cached = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    QCOMPARE(cached.size(), qsizetype(16 + 18 + 35));  // the three lists, no mark, nothing stale
    for (const QString& list : {QStringLiteral("alpha,beta,gamma"), QStringLiteral("delta,epsilon,zeta"),
                                QStringLiteral("alpha,beta,gamma,delta,epsilon,zeta")})
        QVERIFY2(cached.contains(list), qPrintable(cached));
    struct stat st {};
    QCOMPARE(::stat(plat::pathToBytes(cachePath).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QVERIFY(!file.w.rg_HistoryCacheFile.isOpen());

    // Without a writable cache file the samples stay in memory and the groups are the same.
    CompareWindow failing(ContentMode, QStringLiteral("100%"), 1, 0);
    plat::failForTesting(plat::FsOp::Write, cachePath);
    failing.run(queue);
    QCOMPARE(failing.groups(), expected);
    plat::clearFailuresForTesting();
    CompareWindow failingLater(ContentMode, QStringLiteral("100%"), 1, 0);
    plat::failForTesting(plat::FsOp::Write, cachePath, 2);  // the file is made, then a list fails
    failingLater.run(queue);
    QCOMPARE(failingLater.groups(), expected);
}

void tst_similar_compare::noWorkerStillCompares()
{
    const QStringList names = generatedNames(300, 5);
    CompareWindow normal(NameMode, QStringLiteral("90%"), 1);
    normal.run(names);
    CompareWindow alone(NameMode, QStringLiteral("90%"), 1);
    alone.w.rg_ComparePool.failWorkerStartsForTesting(1000);
    alone.run(names);
    QCOMPARE(alone.w.rg_ComparePool.startedWorkers(), 0);
    QVERIFY(!normal.groups().isEmpty());
    QCOMPARE(alone.groups(), normal.groups());
}

void tst_similar_compare::invalidSimilarityComparesNothing()
{
    testsupport::ScriptedMessageBoxes boxes;
    CompareWindow c(NameMode, QStringLiteral("5%"), 1);
    c.run(pathsIn(m_home->path(), {QStringLiteral("ab.txt"), QStringLiteral("cd.txt")}));
    QCOMPARE(c.w.rg_ResultList.rowCount(), 0);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("相似度必须设置！"));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
}

namespace {

// Every task waits until the window, asked to close, has stopped the compare.
class ClosingWindow : public rg_ZhuChuangKouLei {
public:
    std::atomic<bool> entered{false};
    void runCompareTask(qint64 record, qint64 serial) override
    {
        entered.store(true);
        while (!compareStopRequested())
            QThread::yieldCurrentThread();
        rg_ZhuChuangKouLei::runCompareTask(record, serial);
    }
    int refused = 0;
    int accepted = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        rg_ZhuChuangKouLei::closeEvent(event);
        ++(event->isAccepted() ? accepted : refused);
    }
};

}  // namespace

void tst_similar_compare::closeDuringCompareWaitsForWorkers()
{
    ClosingWindow w;
    QVERIFY(w.rg_CreateMainWindow());
    w.rg_DuplicateOptionGroup.rg_CheckMember(&w.rg_DupNameOption);
    w.rg_SimilarityCombo.rg_SetText(QStringLiteral("80%"));
    w.rg_SimilarQueue = generatedNames(3000, 3);
    // The close request arrives while the compare pumps events and a task is running.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (w.entered.load()) {
            poll.stop();
            w.close();
        }
    });
    poll.start(1);
    w.rg_RunDuplicateCompare();
    // The close waited for the compare: refused while it ran and not yet done when it returned,
    // and nothing was grouped after it stopped.
    QVERIFY(w.entered.load());
    QCOMPARE(w.refused, 1);
    QCOMPARE(w.accepted, 0);
    QVERIFY(w.compareStopRequested());
    QVERIFY(w.rg_ComparePool.isIdle());
    QCOMPARE(w.rg_ResultList.rowCount(), 0);
    // Then the window closes by the normal path.
    QTRY_COMPARE(w.accepted, 1);
    QTRY_COMPARE(w.rg_ComparePool.startedWorkers(), 0);
}

// A close asked during the walk also stops the compare that the walk then hands the queue to.
void tst_similar_compare::closeDuringWalkStopsTheHandedOverCompare()
{
    ClosingWindow w;
    QVERIFY(w.rg_CreateMainWindow());
    w.rg_DuplicateOptionGroup.rg_CheckMember(&w.rg_DupNameOption);
    w.rg_SimilarityCombo.rg_SetText(QStringLiteral("100%"));
    {
        std::atomic<qint32> walkStop{0};
        plat::ActiveRuns::Guard walk(&walkStop);
        w.close();
        QCOMPARE(walkStop.load(), 1);
        QCOMPARE(w.refused, 1);
        w.rg_SimilarQueue = pathsIn(m_home->path(), {QStringLiteral("ab.txt"), QStringLiteral("ba.txt")});
        w.rg_RunDuplicateCompare();
        QVERIFY(w.compareStopRequested());
        QCOMPARE(w.rg_ResultList.rowCount(), 0);
    }
    QTRY_COMPARE(w.accepted, 1);
}

// Run under ThreadSanitizer as well: five workers on a content compare of 2000 files.
void tst_similar_compare::contentOnFiveWorkers()
{
    std::mt19937 random(3);
    QStringList queue;
    QStringList texts;
    QList<qint32> bases;
    QList<QPair<qint32, qint32>> nearCopies;  // (copy, its base)
    for (int i = 0; i < 2000; ++i) {
        QString text;
        if (i % 10 == 9) {
            // A near copy: an earlier text with one word added. Whichever of the two comes first as
            // an anchor groups the other, unless an earlier group took that one.
            const qint32 base = bases[int(random() % bases.size())];
            text = texts[base] + words(random, 1);
            nearCopies.append({i, base});
        } else {
            text = words(random, 3 + int(random() % (1 + i % 60)));
            bases.append(i);
        }
        texts.append(text);
        const QString path = m_home->file(QStringLiteral("t%1.txt").arg(i));
        QVERIFY(testsupport::writeRaw(path, text.toUtf8()));
        queue.append(path);
    }
    // A file gone since it was queued is not counted as unreadable; one that cannot be read is.
    queue.append(m_home->file(QStringLiteral("missing.txt")));
    const QString unreadable = m_home->file(QStringLiteral("unreadable.txt"));
    QVERIFY(testsupport::writeRaw(unreadable, texts.first().toUtf8()));
    plat::failForTesting(plat::FsOp::Read, unreadable);
    queue.append(unreadable);
    CompareWindow c(ContentMode, QStringLiteral("90%"), 1);
    c.run(queue);
    for (const auto& [copy, base] : nearCopies)
        QVERIFY(c.w.rg_GroupedFiles.contains(copy) || c.w.rg_GroupedFiles.contains(base));
    QCOMPARE(c.w.compareUnreadableCount(), 1);
    QVERIFY(!c.w.rg_GroupedFiles.contains(qint32(queue.size()) - 1));

    // The first files against the pair-by-pair reference.
    QStringList first = queue.mid(0, 500);
    first.append(queue.last());
    CompareWindow part(ContentMode, QStringLiteral("90%"), 1);
    part.run(first);
    CompareWindow reference(ContentMode, QStringLiteral("90%"), 1);
    reference.w.setReferenceCompareForTesting(true);
    reference.run(first);
    QVERIFY(part.groups().size() > 10);
    QCOMPARE(part.groups(), reference.groups());
}

namespace {

// The first task stalls until another task has finished, or two seconds have passed.
class StallingWindow : public rg_ZhuChuangKouLei {
public:
    std::atomic<bool> stalled{false};
    std::atomic<int> finished{0};
    bool othersFinishedMeanwhile = false;
    void runCompareTask(qint64 record, qint64 serial) override
    {
        if (!stalled.exchange(true)) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (finished.load() == 0 && std::chrono::steady_clock::now() < until)
                QThread::yieldCurrentThread();
            othersFinishedMeanwhile = finished.load() > 0;
        }
        rg_ZhuChuangKouLei::runCompareTask(record, serial);
        ++finished;
    }
};

}  // namespace

// The workers do not wait for one another anchor by anchor: while one is held up, the others go
// on measuring the next anchors, and the groups are those of an undisturbed run.
void tst_similar_compare::aSlowAnchorHoldsNoOtherBack()
{
    const QStringList names = generatedNames(400, 9);
    StallingWindow w;
    QVERIFY(w.rg_CreateMainWindow());
    w.rg_DuplicateOptionGroup.rg_CheckMember(&w.rg_DupNameOption);
    w.rg_SimilarityCombo.rg_SetText(QStringLiteral("80%"));
    w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
    w.rg_ResultList.rg_InsertColumn(3, QStringLiteral("特征值"), 200);
    w.rg_SimilarQueue = names;
    w.rg_RunDuplicateCompare();
    QVERIFY(w.othersFinishedMeanwhile);
    CompareWindow normal(NameMode, QStringLiteral("80%"), 1);
    normal.run(names);
    QVERIFY(!normal.groups().isEmpty());
    QCOMPARE(w.rg_GroupedFiles, normal.w.rg_GroupedFiles);
    QCOMPARE(w.rg_ResultList.rowCount(), normal.w.rg_ResultList.rowCount());
}

QTEST_MAIN(tst_similar_compare)
#include "tst_similar_compare.moc"
