#include "engine/dir_listing.h"
#include "engine/traversal.h"
#include "platform/dir_reader.h"
#include "platform/walked_folder.h"
#include "support/deep_chain.h"
#include "support/folder_swap.h"
#include "support/test_support.h"
#include "util/path_commands.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <list>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Velmora_MingLingJi;

namespace {

// Makes entries below root: "a/b.txt" is a file, "a/" a folder.
void makeTree(const QString& root, const QStringList& entries)
{
    for (const QString& e : entries) {
        const QString path = plat::joinPath(root, e);
        if (e.endsWith(u'/')) {
            QVERIFY(plat::makeFolderChain(path.chopped(1)));
        } else {
            QVERIFY(plat::makeFolderChain(rg_GetParentPath(path)));
            QVERIFY(testsupport::writeRaw(path, "x"));
        }
    }
}

void makeLink(const QString& target, const QString& link)
{
    QCOMPARE(::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(link).constData()), 0);
}

QStringList paths(const rg_WenJianLuJingShuZuLei& a)
{
    QStringList out;
    for (qint32 i = 0; i < a.count(); ++i)
        out.append(a.rg_GetPath(i));
    return out;
}

QStringList entries(const rg_WenJianLuJingShuZuLei& a)
{
    QStringList out;
    for (qint32 i = 0; i < a.count(); ++i)
        out.append(a.entry(i).toString());
    return out;
}

// Counts pumps; every pump moves the clock on, so that the next pump point is due at once.
testsupport::ManualClock* g_clock = nullptr;
int g_pumps = 0;
void countingPump()
{
    ++g_pumps;
    g_clock->advance(10);
}

struct PumpCounter {
    testsupport::ManualClock clock;
    PumpCounter()
    {
        g_clock = &clock;
        g_pumps = 0;
        plat::setPumpForTesting(countingPump);
    }
    ~PumpCounter() { plat::setPumpForTesting(nullptr); }
};

// Whether a folder told ahead lies below another folder told ahead (listing that stops at the
// next folders never gets there).
bool goesDeeper(const QStringList& told)
{
    for (qsizetype j = 0; j < told.size(); ++j)
        for (qsizetype i = 0; i < told.size(); ++i)
            if (i != j && told[j].startsWith(told[i] + u'/'))
                return true;
    return false;
}

// A folder as an event reported it, or as the walk's workers told it ahead.
struct Reported {
    WalkPosition position;
    QString folder;
    QStringList files;
    qsizetype eventsBefore = 0;  // told ahead: how many events had been reported by then
};

// Records what a walk reports: folders relative to the root, files as full paths.
struct Recorder {
    explicit Recorder(const QString& walkedRoot) : root(walkedRoot) {}
    QString root;
    QStringList folders;
    QStringList files;
    QStringList counts;
    int stopAfter = -1;  // sets the stop flag in that file-list event
    // At a folder named b0 the handler waits (a while at most) until the workers told a folder ahead,
    // and with waitDeep at the folder named chain until one told ahead lies below another.
    bool waitAhead = false;
    bool waitDeep = false;
    QList<Reported> events;
    // The folders the workers told ahead (from their threads).
    std::mutex toldMutex;
    QList<Reported> told;

    QString rel(const QString& folder) const
    {
        return folder == root ? QStringLiteral(".") : folder.mid(root.size() + 1);
    }
    void attach(rg_VelmoraBianLiZiMuLuLei& w)
    {
        w.rg_FolderFilesListed.bind(
            [this](rg_VelmoraBianLiZiMuLuLei& walker, rg_WenJianLuJingShuZuLei& list, const QString& folder) {
                folders.append(rel(folder));
                files.append(paths(list));
                {
                    std::lock_guard lock(toldMutex);
                    events.append({walker.eventPosition(), rel(folder), paths(list), 0});
                }
                const auto toldEnough = [&] {
                    std::lock_guard lock(toldMutex);
                    if (waitAhead && folder.endsWith(u"/b0") && told.isEmpty())
                        return false;
                    if (waitDeep && folder.endsWith(u"/chain")) {
                        QStringList folders;
                        for (const Reported& t : told)
                            folders.append(t.folder);
                        return goesDeeper(folders);
                    }
                    return true;
                };
                QElapsedTimer waited;
                waited.start();
                while (!toldEnough() && waited.elapsed() < 5000)
                    QThread::msleep(1);
                if (folders.size() - 1 == stopAfter)
                    walker.m_stopFlag = 1;
                return qint32(0);
            });
        w.rg_FolderCounted.bind([this](rg_VelmoraBianLiZiMuLuLei&, qint32 f, qint32 d, const QString& folder) {
            counts.append(QStringLiteral("%1:%2/%3").arg(rel(folder)).arg(f).arg(d));
        });
        w.folderListedAhead.bind([this](const FolderListedAhead& ahead) {
            std::lock_guard lock(toldMutex);
            told.append({ahead.position, rel(ahead.folder), ahead.paths, events.size()});
        });
    }
};

}  // namespace

class TestWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { plat::clearFailuresForTesting(); }

    void listFiles_data()
    {
        QTest::addColumn<QString>("wildcards");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = {".x.txt", "a.html", "b.txt", "c.TXT", "d.htm", "link.txt", "noext"};
        QTest::newRow("each file once") << "*.htm|*.html|*.txt"
                                        << QStringList{"d.htm", "a.html", ".x.txt", "b.txt", "c.TXT", "link.txt"};
        QTest::newRow("star") << "*" << all;
        QTest::newRow("star dot star") << "*.*" << all;
        QTest::newRow("pattern order") << "*.txt | *" << QStringList{".x.txt", "b.txt", "c.TXT", "link.txt",
                                                                     "a.html", "d.htm", "noext"};
        QTest::newRow("exact, any case") << "B.TXT" << QStringList{"b.txt"};
        QTest::newRow("question mark") << "?.txt" << QStringList{"b.txt", "c.TXT"};
        QTest::newRow("dot star tail") << "noext.*" << QStringList{"noext"};
        QTest::newRow("inner star") << "*x*T" << QStringList{".x.txt", "b.txt", "c.TXT", "link.txt", "noext"};
        QTest::newRow("inner star, dot") << "*x.*t" << QStringList{".x.txt"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks and bars") << " | |" << QStringList{};
    }
    void listFiles()
    {
        QFETCH(QString, wildcards);
        QFETCH(QStringList, expected);
        testsupport::TempHome home;
        const QString root = home.file("d");
        makeTree(root, {"a.html", "b.txt", "c.TXT", "d.htm", ".x.txt", "noext", "s.txt/", ".git/", "Beta/"});
        QCOMPARE(::mkfifo(plat::pathToBytes(root + "/pipe.txt").constData(), 0644), 0);
        makeLink(root + "/b.txt", root + "/link.txt");
        makeLink(root + "/s.txt", root + "/dirlink.txt");
        makeLink(root + "/gone", root + "/dead.txt");

        rg_WenJianLuJingShuZuLei names;
        names.rg_AddPath(u"stale");
        QCOMPARE(rg_ListDirectory(root, wildcards, names, 0, 1), expected.size());
        QCOMPARE(entries(names), expected);
        if (!expected.isEmpty())
            QCOMPARE(names.rg_GetPath(0), root + "/" + expected[0]);

        rg_WenJianLuJingShuZuLei full;
        QCOMPARE(rg_ListDirectory(root + "/", wildcards, full, 0, 0), expected.size());
        QVERIFY(full.prefix().isEmpty());
        QStringList expectedPaths;
        for (const QString& name : expected)
            expectedPaths.append(root + "/" + name);
        QCOMPARE(entries(full), expectedPaths);
    }

    void listFoldersAndOrder()
    {
        testsupport::TempHome home;
        const QString root = home.file("d");
        makeTree(root, {"s.txt/", ".git/", "Beta/", "alpha/", "b", "B", "a", "Ä", "ä", "文件", "10", "9"});
        makeLink(root + "/alpha", root + "/dirlink");

        rg_WenJianLuJingShuZuLei a;
        QCOMPARE(rg_ListDirectory(root, "*", a, 1, 1), 3);  // hidden folders and folder links left out
        QCOMPARE(entries(a), QStringList({"alpha", "Beta", "s.txt"}));
        QCOMPARE(rg_ListDirectory(root, "s*|*", a, 1, 0), 3);
        QCOMPARE(entries(a), QStringList({root + "/s.txt", root + "/alpha", root + "/Beta"}));

        // Names sort without regard to case, ties by code units.
        QCOMPARE(rg_ListDirectory(root, "*", a, 0, 1), 8);
        QCOMPARE(entries(a), QStringList({"10", "9", "a", "B", "b", "Ä", "ä", "文件"}));

        QSet<QString> seen;
        rg_WenJianLuJingShuZuLei one;
        QCOMPARE(rg_ListFiles(root, "b", one, 1, 1, seen), 2);
        QCOMPARE(rg_ListFiles(root, "*", one, 1, 1, seen), 8);  // "B" and "b" not again
        QCOMPARE(entries(one).mid(0, 2), QStringList({"B", "b"}));
        QCOMPARE(rg_ListSubfolders(root, "*", one, 0, 0, seen), 11);
        QCOMPARE(one.rg_GetPath(10), root + "/s.txt");
    }

    void listingEdgeCases()
    {
        testsupport::TempHome home;
        const QString root = home.file("d");
        makeTree(root, {"a.txt", ".hidden/", "sub/"});
        rg_WenJianLuJingShuZuLei a;
        a.rg_AddPath(u"kept");
        QCOMPARE(rg_ListDirectory(QString(), "*", a, 0, 1), 0);
        QCOMPARE(entries(a), QStringList({"kept"}));  // an empty folder text leaves the array alone

        plat::failForTesting(plat::FsOp::List, root);
        QCOMPARE(rg_ListDirectory(root, "*", a, 0, 1), 0);
        QCOMPARE(a.count(), 0);
        QCOMPARE(rg_HasVisibleSubfolder(root), 0);
        plat::clearFailuresForTesting();

        QCOMPARE(rg_ListDirectory(root + "/missing", "*", a, 0, 1), 0);
        QCOMPARE(rg_HasVisibleSubfolder(root), 1);
        QCOMPARE(rg_HasVisibleSubfolder(root + "/sub"), 0);
        makeTree(root, {"only/.git/"});
        makeLink(root + "/sub", root + "/only/link");
        QCOMPARE(rg_HasVisibleSubfolder(root + "/only"), 0);
        QCOMPARE(rg_HasVisibleSubfolder(root + "/a.txt"), 0);
    }

    void oddBytesInNames()
    {
        testsupport::TempHome home;
        const QByteArray raw = home.path().toUtf8() + "/\xC4\xE3\xBA\xC3.txt";
        QVERIFY(testsupport::writeRaw(raw, "gbk"));
        rg_WenJianLuJingShuZuLei a;
        QCOMPARE(rg_ListDirectory(home.path(), "*.TXT", a, 0, 1), 1);
        QCOMPARE(plat::pathToBytes(a.rg_GetPath(0)), raw);
        QCOMPARE(testsupport::readRaw(a.rg_GetPath(0)), QByteArray("gbk"));
        QVERIFY(plat::removeFile(a.rg_GetPath(0)));  // the temporary folder's cleanup cannot name it
    }

    void trailingSlash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");
        QTest::newRow("folder") << "/a"
                                << "/a/"
                                << "/a";
        QTest::newRow("folder with slash") << "/a/"
                                           << "/a/"
                                           << "/a";
        QTest::newRow("two slashes") << "/a//"
                                     << "/a//"
                                     << "/a/";
        QTest::newRow("root") << "/"
                              << "/"
                              << "/";
        QTest::newRow("empty") << ""
                               << "/"
                               << "";
    }
    void trailingSlash()
    {
        QFETCH(QString, path);
        QFETCH(QString, added);
        QFETCH(QString, removed);
        QCOMPARE(rg_AddTrailingBackslash(path), added);
        QCOMPARE(rg_RemoveTrailingBackslash(path), removed);
    }

    void bigFolderPumps()
    {
        testsupport::TempHome home;
        const QString root = home.file("big");
        QVERIFY(plat::makeFolderChain(root));
        for (int i = 0; i < 10001; ++i)
            QVERIFY(testsupport::writeRaw(root + "/f" + QString::number(i), QByteArray()));
        PumpCounter pumps;
        rg_WenJianLuJingShuZuLei a;
        QCOMPARE(rg_ListDirectory(root, "*", a, 0, 1), 10001);
        QVERIFY2(g_pumps >= 2, qPrintable(QString::number(g_pumps)));
    }

    void depthAndRecursion_data()
    {
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<int>("recurse");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("depth 1") << 1 << 1 << QStringList{".", "e", "s1"};
        QTest::newRow("depth 2") << 2 << 1 << QStringList{".", "e", "s1", "s1/s2"};
        QTest::newRow("no limit") << 0 << 1 << QStringList{".", "e", "s1", "s1/s2"};
        QTest::newRow("no recursion") << 0 << 0 << QStringList{"."};
    }
    void depthAndRecursion()
    {
        QFETCH(int, maxDepth);
        QFETCH(int, recurse);
        QFETCH(QStringList, folders);
        testsupport::TempHome home;
        const QString root = home.file("root");
        makeTree(root, {"f1.txt", "s1/f2.txt", "s1/s2/f3.txt", "s1/s2/no.doc", "e/"});
        rg_VelmoraBianLiZiMuLuLei w;
        w.m_maxDepth = maxDepth;
        Recorder r{root};
        r.attach(w);
        PumpCounter pumps;
        QCOMPARE(w.rg_Walk(root, "*.txt", recurse, QString(), 0, 0), 1);
        QCOMPARE(r.folders, folders);  // an empty folder is reported too
        QVERIFY(g_pumps >= folders.size());
        QStringList expectedFiles = {root + "/f1.txt", root + "/s1/f2.txt", root + "/s1/s2/f3.txt"};
        QCOMPARE(r.files, expectedFiles.mid(0, folders.contains("s1/s2") ? 3 : folders.contains("s1") ? 2 : 1));

        // Counts mode: folders without files and sub-folders stay silent; at the depth limit the
        // sub-folders are still counted.
        Recorder c{root};
        c.attach(w);
        QCOMPARE(w.rg_Walk(root, "*.txt", recurse, QString(), 0, 1), 1);
        QVERIFY(c.folders.isEmpty());
        QStringList expectedCounts = {".:1/2", "s1:1/1", "s1/s2:1/0"};
        QCOMPARE(c.counts, expectedCounts.mid(0, recurse ? (maxDepth == 1 ? 2 : 3) : 1));
    }

    void namesAndFullPaths()
    {
        testsupport::TempHome home;
        const QString root = home.file("root");
        makeTree(root, {"a.txt"});
        rg_VelmoraBianLiZiMuLuLei w;
        QStringList got;
        w.rg_FolderFilesListed.bind([&](rg_VelmoraBianLiZiMuLuLei&, rg_WenJianLuJingShuZuLei& list, const QString& f) {
            got << list.prefix() << list.entry(0).toString() << f;
            return qint32(0);
        });
        w.rg_Walk(root + "/", "*", 1, QString(), 0, 0);
        QCOMPARE(got, QStringList({root + "/", "a.txt", root}));
        got.clear();
        w.m_namesMode = 0;
        w.rg_Walk(root, "*", 1, QString(), 0, 0);
        QCOMPARE(got, QStringList({QString(), root + "/a.txt", root}));
    }

    void exclusionsHiddenAndLinks()
    {
        testsupport::TempHome home;
        const QString root = home.file("tmp_old_root");
        makeTree(root, {"my_tmp/a.txt", "OLD2/b.txt", "keep/c.txt", "keep/deep_old/d.txt", "keep/x/e.txt", ".git/f.txt",
                        ".x.txt", "keep/x/real/g.txt"});
        makeLink(root + "/keep", root + "/keep/x/up");            // a link to an ancestor
        makeLink(root + "/keep/x/real", root + "/keep/x/again");  // a link to a sibling
        rg_VelmoraBianLiZiMuLuLei w;
        Recorder r{root};
        r.attach(w);
        QCOMPARE(w.rg_Walk(root, "*", 1, "tmp|old", 0, 0), 1);
        QCOMPARE(r.folders, QStringList({".", "keep", "keep/x", "keep/x/real"}));
        QCOMPARE(r.files, QStringList({root + "/.x.txt", root + "/keep/c.txt", root + "/keep/x/e.txt",
                                       root + "/keep/x/real/g.txt"}));
    }

    void linkedRootIsEntered()
    {
        testsupport::TempHome home;
        makeTree(home.path(), {"real/a.txt"});
        makeLink(home.file("real"), home.file("alias"));
        rg_VelmoraBianLiZiMuLuLei w;
        Recorder r{home.file("alias")};
        r.attach(w);
        QCOMPARE(w.rg_Walk(home.file("alias"), "*", 1, QString(), 0, 0), 1);
        QCOMPARE(r.files, QStringList({home.file("alias/a.txt")}));
    }

    void pseudoFileSystemsAreNotEntered()
    {
        plat::DirReader proc(QStringLiteral("/proc"));
        QVERIFY(proc.isOpen());
        QVERIFY(proc.onPseudoFileSystem());
        testsupport::TempHome home;
        plat::DirReader temp(home.path());
        QVERIFY(!temp.onPseudoFileSystem());

        rg_VelmoraBianLiZiMuLuLei w;
        Recorder r{QStringLiteral("/proc")};
        r.attach(w);
        QCOMPARE(w.rg_Walk(QStringLiteral("/proc"), "*", 1, QString(), 0, 0), 1);
        QVERIFY(r.folders.isEmpty());
    }

    // A folder that cannot be opened lists nothing and is counted; one that is not there is not.
    void unreadableFolderIsPassed_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("on the spot") << false;
        QTest::newRow("listed ahead") << true;
    }
    void unreadableFolderIsPassed()
    {
        QFETCH(bool, ahead);
        testsupport::TempHome home;
        const QString root = home.file("root");
        makeTree(root, {"a/x.txt", "a/deeper/y.txt", "b/z.txt", "c/d/e/w.txt"});
        plat::failForTesting(plat::FsOp::List, root + "/a");
        plat::failForTesting(plat::FsOp::List, root + "/c/d/e");
        rg_VelmoraBianLiZiMuLuLei w;
        w.m_listAhead = ahead;
        Recorder r{root};
        r.attach(w);
        QCOMPARE(w.rg_Walk(root, "*", 1, QString(), 0, 0), 1);
        QCOMPARE(r.folders, QStringList({".", "a", "b", "c", "c/d", "c/d/e"}));
        QCOMPARE(r.files, QStringList({root + "/b/z.txt"}));
        QCOMPARE(w.unopenedFolders(), 2);
        QCOMPARE(w.rg_Walk(root + "/missing", "*", 1, QString(), 0, 0), 1);
        QCOMPARE(w.unopenedFolders(), 0);
    }

    // A link whose target cannot be examined (a folder without search permission on the way) may
    // be a file: it is not listed, and the walk counts it. A dangling link, a link to a folder and a
    // link whose name the wildcards leave out are not counted.
    void linkThatCannotBeExaminedIsCounted_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("on the spot") << false;
        QTest::newRow("listed ahead") << true;
    }
    void linkThatCannotBeExaminedIsCounted()
    {
        QFETCH(bool, ahead);
        testsupport::TempHome home;
        const QString root = home.file("root");
        makeTree(root, {"a.txt", "sub/b.txt", "sub/deeper/"});
        const QString locked = home.file("locked");
        makeTree(locked, {"real.txt"});
        makeLink(locked + "/real.txt", root + "/link.txt");
        makeLink(locked + "/real.txt", root + "/sub/link.txt");
        makeLink(locked + "/real.txt", root + "/sub/link.dat");
        makeLink(root + "/nowhere.txt", root + "/sub/dangling.txt");
        makeLink(root + "/sub/deeper", root + "/sub/folder.txt");
        // Search permission taken for real; where the system ignores it (root), every stat below
        // the folder fails through the failure switch as it would.
        QCOMPARE(::chmod(plat::pathToBytes(locked).constData(), 0600), 0);
        struct stat st;
        if (::stat(plat::pathToBytes(locked + "/real.txt").constData(), &st) == 0)
            plat::failForTesting(plat::FsOp::Stat, locked + "/");
        QCOMPARE(plat::statPath(root + "/link.txt").type, plat::FileType::Unknown);
        QCOMPARE(plat::statPath(root + "/link.txt", false).type, plat::FileType::Symlink);
        rg_VelmoraBianLiZiMuLuLei w;
        w.m_listAhead = ahead;
        Recorder r{root};
        r.attach(w);
        QCOMPARE(w.rg_Walk(root, "*.txt", 1, QString(), 0, 0), 1);
        QCOMPARE(r.files, QStringList({root + "/a.txt", root + "/sub/b.txt"}));
        QCOMPARE(w.unexaminedFiles(), 2);
        QCOMPARE(w.unopenedFolders(), 0);
        plat::clearFailuresForTesting();
        QCOMPARE(::chmod(plat::pathToBytes(locked).constData(), 0700), 0);
        r.files.clear();
        QCOMPARE(w.rg_Walk(root, "*.txt", 1, QString(), 0, 0), 1);
        QCOMPARE(w.unexaminedFiles(), 0);
        QCOMPARE(w.unopenedFolders(), 0);
    }

    // Folders whose paths are longer than the kernel takes whole (PATH_MAX) are walked too: a chain
    // of 100 folders of 60-byte names, each with one file, lists all 100 files in order.
    void deepFoldersAreWalked_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("on the spot") << false;
        QTest::newRow("listed ahead") << true;
    }
    void deepFoldersAreWalked()
    {
        QFETCH(bool, ahead);
        testsupport::TempHome home;
        const QString root = home.file("root");
        QVERIFY(plat::makeFolderChain(root));
        testsupport::DeepChain chain(root, 100, [](int k) { return QByteArray::number(k); });
        QVERIFY(chain.ok());
        QVERIFY(plat::pathToBytes(chain.file(100)).size() > 6000);
        rg_VelmoraBianLiZiMuLuLei w;
        w.m_listAhead = ahead;
        Recorder r{root};
        r.attach(w);
        QCOMPARE(w.rg_Walk(root, "*.txt", 1, QString(), 0, 0), 1);
        QStringList expected;
        for (int k = 1; k <= 100; ++k)
            expected.append(chain.file(k));
        QCOMPARE(r.files, expected);
        QCOMPARE(r.folders.size(), 101);
        QCOMPARE(w.unopenedFolders(), 0);
        QVERIFY(chain.remove());
    }

    void stopInFirstHandler()
    {
        testsupport::TempHome home;
        const QString root = home.file("root");
        makeTree(root, {"f.txt", "s1/f.txt", "s1/s2/f.txt", "s3/f.txt"});
        rg_VelmoraBianLiZiMuLuLei w;
        Recorder r{root};
        r.stopAfter = 0;
        r.attach(w);
        QCOMPARE(w.rg_Walk(root, "*", 1, QString(), 0, 0), 0);
        QCOMPARE(r.folders, QStringList({"."}));
        QCOMPARE(w.rg_Walk(root, "*", 1, QString(), 0, 0), 0);  // the walker never clears the flag
        QCOMPARE(r.folders.size(), 1);

        // Stopped deeper down: every enclosing call returns 0 and nothing else is reported.
        w.m_stopFlag = 0;
        Recorder deep{root};
        deep.stopAfter = 1;
        deep.attach(w);
        QCOMPARE(w.rg_Walk(root, "*", 1, QString(), 0, 0), 0);
        QCOMPARE(deep.folders, QStringList({".", "s1"}));

        w.m_stopFlag = 0;
        Recorder dropped{root};
        dropped.stopAfter = 0;
        dropped.attach(w);
        QCOMPARE(w.rg_WalkDroppedPaths({root + "/f.txt", root + "/s1"}, "*", 1, QString()), 0);
        QCOMPARE(dropped.folders, QStringList({"."}));
        rg_WenJianLuJingShuZuLei loose;
        loose.rg_AddPath(root + "/f.txt");
        QCOMPARE(w.rg_WalkFolders(loose, loose, "*", 0, QString()), 0);  // still stopped: nothing fires
        QCOMPARE(dropped.folders.size(), 1);
    }

    void droppedPaths()
    {
        testsupport::TempHome home;
        const QString root = home.file("root");
        makeTree(root, {"one/a.doc", "two/b.txt", "f/c.txt", "f/sub/d.txt", "f/skip.doc"});
        QCOMPARE(::mkfifo(plat::pathToBytes(root + "/fifo").constData(), 0644), 0);
        makeLink(root + "/f", root + "/f-again");
        rg_VelmoraBianLiZiMuLuLei w;
        Recorder r{root};
        r.attach(w);
        QCOMPARE(w.rg_WalkDroppedPaths({root + "/one/a.doc", root + "/f/", root + "/two/b.txt", root + "/fifo",
                                        root + "/one/a.doc", root + "/f-again", root + "/f"},
                                       "*.txt", 1, QString()),
                 1);
        // Loose files in one event under the first one's folder, not matched against the wildcards;
        // the FIFO is no file; "f" is walked once however often it comes.
        QCOMPARE(r.folders, QStringList({"one", "f", "f/sub"}));
        QCOMPARE(r.files,
                 QStringList({root + "/one/a.doc", root + "/two/b.txt", root + "/f/c.txt", root + "/f/sub/d.txt"}));

        Recorder flat{root};
        flat.attach(w);
        QCOMPARE(w.rg_WalkDroppedPaths({root + "/f"}, "*.txt", 0, QString()), 1);
        QCOMPARE(flat.folders, QStringList({"f"}));
    }

    void walkFolders()
    {
        testsupport::TempHome home;
        const QString root = home.file("root");
        makeTree(root, {"a/x.txt", "a/in/y.txt", "b/z.txt", "loose/l.txt", "loose/m.txt"});
        rg_WenJianLuJingShuZuLei loose, folders;
        loose.rg_AddPath(root + "/loose/l.txt");
        loose.rg_AddPath(root + "/loose/m.txt");
        folders.rg_AddPath(root + "/a");
        folders.rg_AddPath(root + "/b");
        rg_VelmoraBianLiZiMuLuLei w;
        Recorder r{root};
        r.attach(w);
        QCOMPARE(w.rg_WalkFolders(loose, folders, "*.txt", 0, "in"), 1);
        QCOMPARE(r.folders, QStringList({"loose", "a", "b"}));
        QCOMPARE(r.files.size(), 4);
        QCOMPARE(w.rg_FireFilesEvent(loose, root), 0);

        rg_VelmoraBianLiZiMuLuLei unbound;
        QCOMPARE(unbound.rg_FireFilesEvent(loose, root), 0);
        w.rg_FolderFilesListed.bind(
            [](rg_VelmoraBianLiZiMuLuLei&, rg_WenJianLuJingShuZuLei& l, const QString&) { return l.count(); });
        QCOMPARE(w.rg_FireFilesEvent(loose, root), 2);
    }

    // Sub-folders listed ahead on workers: every event, file and count as listing each folder on
    // the spot, also with a depth limit, exclusions, a folder that cannot be read, a stop in a
    // handler, and more sub-folders than are listed ahead at once; and every folder the workers
    // tell ahead is what its event reports when the walk comes to it.
    void listAheadReportsTheSame_data()
    {
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<QString>("exclusions");
        QTest::addColumn<int>("countsMode");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("roots");  // walked one after the other; empty: the root alone
        QTest::addColumn<bool>("deep");          // some folders told ahead lie below others
        QTest::newRow("whole tree") << 0 << QString() << 0 << -1 << QString() << QStringList() << true;
        QTest::newRow("depth 2") << 2 << QString() << 0 << -1 << QString() << QStringList() << false;
        QTest::newRow("depth 4") << 4 << QString() << 0 << -1 << QString() << QStringList() << true;
        QTest::newRow("exclusions") << 0 << QStringLiteral("b1|c2|d4|x03") << 0 << -1 << QString() << QStringList()
                                    << true;
        QTest::newRow("counts") << 0 << QString() << 1 << -1 << QString() << QStringList() << false;
        QTest::newRow("counts, depth 1") << 1 << QString() << 1 << -1 << QString() << QStringList() << false;
        QTest::newRow("stopped early") << 0 << QString() << 0 << 3 << QString() << QStringList() << false;
        QTest::newRow("stopped late") << 0 << QString() << 0 << 40 << QString() << QStringList() << false;
        QTest::newRow("stopped deep") << 0 << QString() << 0 << 80 << QString() << QStringList() << true;
        QTest::newRow("unreadable folder")
            << 0 << QString() << 0 << -1 << QStringLiteral("a2/b1") << QStringList() << true;
        QTest::newRow("unreadable in a chain")
            << 0 << QString() << 0 << -1 << QStringLiteral("chain/d1/d2/d3") << QStringList() << true;
        // The second root reaches a2 again: the walk skips it, and what was listed below it.
        QTest::newRow("folder reached again")
            << 0 << QString() << 0 << -1 << QString() << QStringList{"a2", "."} << true;
    }
    void listAheadReportsTheSame()
    {
        QFETCH(int, maxDepth);
        QFETCH(QString, exclusions);
        QFETCH(int, countsMode);
        QFETCH(int, stopAfter);
        QFETCH(QString, failing);
        QFETCH(QStringList, roots);
        QFETCH(bool, deep);
        testsupport::TempHome home;
        const QString root = home.file("root");
        QStringList tree{"top.txt", "wide/"};
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 3; ++b) {
                for (int c = 0; c < 3; ++c)
                    tree << QStringLiteral("a%1/b%2/c%3/f%4.txt").arg(a).arg(b).arg(c).arg(a * 9 + b * 3 + c)
                         << QStringLiteral("a%1/b%2/c%3/skip.doc").arg(a).arg(b).arg(c);
                tree << QStringLiteral("a%1/b%2/Z%3.TXT").arg(a).arg(b).arg(b);
            }
        }
        for (int i = 0; i < 300; ++i)  // more than the workers hold at once
            tree << QStringLiteral("wide/w%1/").arg(i, 3, 10, QChar(u'0'));
        tree << "wide/w150/deep/x.txt";
        // A chain of single folders, one of them without matching files.
        QString link = QStringLiteral("chain");
        for (int d = 1; d <= 10; ++d) {
            link += QStringLiteral("/d%1").arg(d);
            tree << link + (d == 5 ? QStringLiteral("/skip.doc") : QStringLiteral("/f%1.txt").arg(d));
        }
        // Wide and deep: more folders than the workers hold at once, at several levels.
        for (int w = 0; w < 16; ++w)
            for (int x = 0; x < 16; ++x)
                tree << (w % 3 ? QStringLiteral("wd/w%1/x%2/y.txt") : QStringLiteral("wd/w%1/x%2/"))
                            .arg(w, 2, 10, QChar(u'0'))
                            .arg(x, 2, 10, QChar(u'0'));
        tree << "wd/w05/x03/z/deeper/q.txt"
             << "wd/w05/x03/z/r.txt";
        makeTree(root, tree);
        makeLink(root, root + QStringLiteral("/a1/b1/loop"));  // a link is not entered
        if (!failing.isEmpty())
            plat::failForTesting(plat::FsOp::List, root + u'/' + failing);

        std::list<Recorder> seen;
        for (bool ahead : {false, true}) {
            rg_VelmoraBianLiZiMuLuLei w;
            w.m_maxDepth = maxDepth;
            w.m_listAhead = ahead;
            Recorder& r = seen.emplace_back(root);
            r.stopAfter = stopAfter;
            r.waitAhead = ahead;
            r.waitDeep = ahead && deep;
            r.attach(w);
            if (roots.isEmpty()) {
                QCOMPARE(w.rg_Walk(root, "*.txt", 1, exclusions, 0, countsMode), stopAfter < 0 ? 1 : 0);
            } else {
                rg_WenJianLuJingShuZuLei loose, folders;
                for (const QString& r : roots)
                    folders.rg_AddPath(r == u"." ? root : root + u'/' + r);
                QCOMPARE(w.rg_WalkFolders(loose, folders, "*.txt", 0, exclusions), stopAfter < 0 ? 1 : 0);
            }
        }
        const Recorder& on = seen.front();
        const Recorder& r = seen.back();
        QCOMPARE(r.folders, on.folders);
        QCOMPARE(r.files, on.files);
        QCOMPARE(r.counts, on.counts);
        QVERIFY(on.told.isEmpty());

        // Events come in the order of their positions.
        for (qsizetype e = 1; e < r.events.size(); ++e)
            QVERIFY(r.events[e - 1].position < r.events[e].position);
        // Every folder told ahead has files, was told before its event came, and is what its event
        // reports; a folder told ahead and never reported is one the walk left (stopped, or reached
        // again).
        QStringList toldFolders;
        for (const Reported& t : r.told) {
            QVERIFY(!t.files.isEmpty());
            toldFolders.append(t.folder);
            const auto event = std::find_if(r.events.begin(), r.events.end(),
                                            [&](const Reported& e) { return e.position == t.position; });
            if (event == r.events.end()) {
                QVERIFY2(stopAfter >= 0 || !roots.isEmpty(), qPrintable(t.folder));
                continue;
            }
            QCOMPARE(t.folder, event->folder);
            QCOMPARE(t.files, event->files);
            QVERIFY(t.eventsBefore <= event - r.events.begin());
        }
        if (!countsMode)
            QVERIFY2(!r.told.isEmpty() || (stopAfter >= 0 && stopAfter < 3), "no folder was told ahead");
        if (deep)
            QVERIFY2(goesDeeper(toldFolders), "no folder told ahead lies below another one told ahead");
        QVERIFY(countsMode ? on.counts.size() > 3 : on.folders.size() > (stopAfter < 0 ? 40 : stopAfter));
    }

    // A sub-folder swapped at the moment the walk opens it, for a link to a folder outside the tree or
    // for another folder: the walk opens only the folder its listing named, beneath the root, so it
    // passes over the swapped one as gone and never reports a file outside the tree.
    void folderSwappedWhenOpenedIsPassedOver_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<bool>("link");  // else another folder renamed into its place
        for (const bool ahead : {false, true}) {
            QTest::addRow("%s, a link", ahead ? "listed ahead" : "on the spot") << ahead << true;
            QTest::addRow("%s, another folder", ahead ? "listed ahead" : "on the spot") << ahead << false;
        }
    }
    void folderSwappedWhenOpenedIsPassedOver()
    {
        QFETCH(bool, ahead);
        QFETCH(bool, link);
        testsupport::TempHome home;
        const QString root = home.file("root");
        const QString outside = home.file("outside");
        makeTree(root, {"a/x.txt", "d/own.txt", "d/deeper/own2.txt", "e/y.txt"});
        makeTree(outside, {"o1.txt", "sub/o2.txt"});
        const QString swapped = root + "/d";
        const testsupport::SwapWhenOpened swap(swapped, swapped, home.file("away"), outside,
                                               link ? testsupport::SwapWhenOpened::Put::Link
                                                    : testsupport::SwapWhenOpened::Put::Folder);
        rg_VelmoraBianLiZiMuLuLei w;
        w.m_listAhead = ahead;
        Recorder r{root};
        r.attach(w);
        QCOMPARE(w.rg_Walk(root, "*", 1, QString(), 0, 0), 1);
        QCOMPARE(swap.swaps(), 1);
        QVERIFY(swap.swappedWell());
        QCOMPARE(r.files, QStringList({root + "/a/x.txt", root + "/e/y.txt"}));
        for (const Reported& told : r.told)
            QVERIFY2(!told.folder.startsWith(u"d"), qPrintable(told.folder));
        QCOMPARE(w.unopenedFolders(), 0);  // gone, not unreadable
    }

    // Files a walk found are read and examined in their folder as it was listed. Once the folder is a
    // link or another folder, its files are those of the folder listed while it is still held, and
    // gone when it must be opened again: nothing of the other folder is read. A file replaced by a
    // folder is gone too, where the same path handed in by the user is no file to read. A link to a
    // file in the folder still reads as that file.
    void filesAreReadInTheFolderAsWalked()
    {
        testsupport::TempHome home;
        const QString root = home.file("root");
        const QString outside = home.file("outside");
        makeTree(root, {"d/f.txt", "d/g.txt", "d/real.txt"});
        makeTree(outside, {"f.txt"});
        QVERIFY(testsupport::writeRaw(root + "/d/f.txt", "inside"));
        QVERIFY(testsupport::writeRaw(outside + "/f.txt", "outside"));
        makeLink(root + "/d/real.txt", root + "/d/link.txt");
        std::shared_ptr<const plat::WalkedFolder> walked;
        rg_VelmoraBianLiZiMuLuLei w;
        w.rg_FolderFilesListed.bind(
            [&](rg_VelmoraBianLiZiMuLuLei& walker, rg_WenJianLuJingShuZuLei&, const QString& f) {
                if (f.endsWith(u"/d"))
                    walked = walker.walkedFolder();
                return qint32(0);
            });
        QCOMPARE(w.rg_Walk(root, "*", 1, QString(), 0, 0), 1);
        QVERIFY(walked && walked->identity());
        QCOMPARE(walked->path(), root + "/d");
        // The same folder as a walk that has not opened it for reading yet hands it out.
        const auto unheld = [&] {
            return std::make_shared<const plat::WalkedFolder>(plat::WalkRoot::open(root), QByteArray("d"), root + "/d",
                                                              walked->identity());
        };
        const QString f = root + "/d/f.txt";
        const auto read = [](const plat::FileRef& file, plat::ReadStatus expected, const QByteArray& bytes) {
            QByteArray out;
            QCOMPARE(plat::readWholeFile(file, out), expected);
            QCOMPARE(out, bytes);
        };
        read(plat::FileRef(f, walked), plat::ReadStatus::Ok, "inside");
        read(plat::FileRef(root + "/d/link.txt", walked), plat::ReadStatus::Ok, "x");
        QCOMPARE(plat::statPath(plat::FileRef(f, walked)).size, 6);

        const QByteArray d = plat::pathToBytes(root + "/d");
        const QByteArray away = plat::pathToBytes(home.file("away"));
        QCOMPARE(::rename(d.constData(), away.constData()), 0);
        makeLink(outside, root + "/d");
        read(plat::FileRef(f, walked), plat::ReadStatus::Ok, "inside");
        const auto linked = unheld();
        read(plat::FileRef(f, linked), plat::ReadStatus::Missing, {});
        QCOMPARE(plat::statPath(plat::FileRef(f, linked)).type, plat::FileType::Missing);
        QCOMPARE(::unlink(d.constData()), 0);
        QCOMPARE(::rename(plat::pathToBytes(outside).constData(), d.constData()), 0);  // another folder
        read(plat::FileRef(f, unheld()), plat::ReadStatus::Missing, {});
        QCOMPARE(::rename(d.constData(), plat::pathToBytes(outside).constData()), 0);
        QCOMPARE(::rename(away.constData(), d.constData()), 0);  // the folder listed is back
        read(plat::FileRef(f, unheld()), plat::ReadStatus::Ok, "inside");

        const QString g = root + "/d/g.txt";
        QCOMPARE(::unlink(plat::pathToBytes(g).constData()), 0);
        QCOMPARE(::mkdir(plat::pathToBytes(g).constData(), 0755), 0);
        read(plat::FileRef(g, walked), plat::ReadStatus::Missing, {});
        read(g, plat::ReadStatus::NotRegularFile, {});
    }

    void copiesCarryTheSettings()
    {
        rg_VelmoraBianLiZiMuLuLei a;
        a.m_maxDepth = 3;
        a.m_namesMode = 0;
        a.m_listAhead = true;
        a.rg_FolderFilesListed.bind(
            [](rg_VelmoraBianLiZiMuLuLei&, rg_WenJianLuJingShuZuLei&, const QString&) { return qint32(1); });
        rg_VelmoraBianLiZiMuLuLei b(a);
        QVERIFY(b == a);
        QVERIFY(!b.rg_FolderFilesListed.isBound());
        QVERIFY(b.m_listAhead);
        b.m_stopFlag = 1;
        QVERIFY(!(b == a));
    }
};

QTEST_GUILESS_MAIN(TestWalk)
#include "tst_walk.moc"
