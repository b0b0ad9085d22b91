// Folder trees far deeper than a walk keeps folders open for: copied, moved to another file system
// and deleted whole, however many files the process may open; a move that fails deep inside leaves
// nothing it made behind.
#include "platform/paths.h"
#include "platform/remove_tree.h"
#include "platform/tree_walk.h"
#include "support/test_support.h"
#include "util/path_commands.h"

#include <QtTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Velmora_MingLingJi;

// The depth of the deep trees: 20 000 levels; the thread checker's build, whose every call costs
// many times more, takes fewer (still far more than a walk keeps open or the 1 024 files allow).
#ifndef PELLIDOR_DEEP_TREE_LEVELS
#define PELLIDOR_DEEP_TREE_LEVELS 20000
#endif

namespace {

// A chain of `depth` folders "d" below the folder `top`, made and examined by descriptor (its
// lower end lies far past the longest path the kernel takes whole). Every 1 000th folder and the
// lowest hold a file "f" with the folder's level.
bool makeChain(const QString& top, int depth)
{
    int dir = ::open(plat::pathToBytes(top).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int k = 1; k <= depth && dir >= 0; ++k) {
        int next = -1;
        if (::mkdirat(dir, "d", 0755) == 0)
            next = ::openat(dir, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
        if (dir >= 0 && (k % 1000 == 0 || k == depth)) {
            const QByteArray level = QByteArray::number(k);
            const int fd = ::openat(dir, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            const bool written = fd >= 0 && ::write(fd, level.constData(), size_t(level.size())) == level.size();
            if (fd >= 0)
                ::close(fd);
            if (!written) {
                ::close(dir);
                return false;
            }
        }
    }
    return dir >= 0 && ::close(dir) == 0;
}

// How many folders "d" lie one below the other under `top`; `lowest` receives the lowest one's
// file "f" (empty when it has none).
int chainDepth(const QString& top, QByteArray* lowest = nullptr)
{
    int dir = ::open(plat::pathToBytes(top).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    for (int next; dir >= 0 && (next = ::openat(dir, "d", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0;
         ++depth) {
        ::close(dir);
        dir = next;
    }
    if (lowest && dir >= 0) {
        lowest->clear();
        const int fd = ::openat(dir, "f", O_RDONLY | O_CLOEXEC);
        char buffer[32];
        const ssize_t n = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : 0;
        if (n > 0)
            *lowest = QByteArray(buffer, n);
        if (fd >= 0)
            ::close(fd);
    }
    if (dir >= 0)
        ::close(dir);
    return dir >= 0 ? depth : -1;
}

// The path of level k of a chain below `top`.
QString chainLevel(const QString& top, int k) { return top + QString(QStringLiteral("/d")).repeated(k); }

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Sets the soft limit of open files while it lives (never above the hard limit).
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        struct rlimit now = m_old;
        now.rlim_cur = std::min(soft, m_old.rlim_max);
        m_set = ::setrlimit(RLIMIT_NOFILE, &now) == 0;
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;
    bool set() const { return m_set; }

private:
    struct rlimit m_old;
    bool m_set = false;
};

}  // namespace

class TestDeepTrees : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { plat::clearFailuresForTesting(); }

    // With the usual soft limit of open files a walk that holds folders per level ran out of
    // descriptors (and a failed move left a chain of empty folders behind); with a high one it ran
    // out of stack. One test function each, so that each has the test's time limit to itself.
    void treesOfAnyDepthWithTheUsualLimit() { actOnADeepTree(1024, true); }
    void treesOfAnyDepthWithAHighLimit() { actOnADeepTree(65536, false); }

    // A folder moved away while a deep copy runs: coming back up past the folders it keeps open,
    // the walk reopens each folder above through ".." and finds another folder there. It stops
    // and says so; a move takes back all it made, and the source stays whole where it is now.
    void walkStopsWhereAFolderAboveWasMoved_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move to another file system") << true;
    }
    void walkStopsWhereAFolderAboveWasMoved()
    {
        QFETCH(bool, move);
        constexpr int depth = 200;  // more levels than a walk keeps open
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString source = home.file("tree"), away = home.file("away");
        const QString target = move ? other.file("tree") : home.file("copy");
        QVERIFY(plat::makeFolderChain(source));
        QVERIFY(makeChain(source, depth));
        int acted = 0;
        plat::setTransferHookForTesting([&](plat::TransferStep step, const QString& path) {
            if (step == plat::TransferStep::Copied && path == chainLevel(target, depth) && acted++ == 0)
                QCOMPARE(::rename(plat::pathToBytes(chainLevel(source, 10)).constData(),
                                  plat::pathToBytes(away).constData()),
                         0);
        });
        const int done = rg_CopyOrMovePath(source, target, move);
        plat::setTransferHookForTesting({});
        QCOMPARE(acted, 1);
        QCOMPARE(done, 0);
        QCOMPARE(lastTransferFailure(), QStringLiteral("复制中的文件夹被移走或替换，没有继续"));
        QCOMPARE(chainDepth(source), 9);
        QCOMPARE(chainDepth(away), depth - 10);
        QCOMPARE(plat::pathExists(target), !move);
        for (const QString& tree : {source, away, target})
            QVERIFY(!plat::pathExists(tree) || plat::removePathTree(tree));
    }

    // A folder above that cannot be opened again on the way back up (an I/O error, no descriptor
    // left) is told with the system's reason; "moved away or replaced" only where it was. A move
    // whose made folders could not all get their modes back says so instead of reporting done.
    void climbThatFailsIsToldAsItIs_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("why");
        const QString io = plat::errorText(EIO);
        QTest::newRow("copy") << "copy" << io;
        QTest::newRow("removing a move's sources")
            << "sources" << QStringLiteral("无法删除源文件：") + io + QStringLiteral("：tree");
        QTest::newRow("modes after a move")
            << "modes" << QStringLiteral("已移到目标，但其中的文件夹没有恢复原来的权限：") + io;
        QTest::newRow("delete") << "delete" << io;
    }
    void climbThatFailsIsToldAsItIs()
    {
        QFETCH(QString, phase);
        QFETCH(QString, why);
        constexpr int depth = 200;  // more levels than a walk keeps open
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString source = home.file("tree");
        QVERIFY(plat::makeFolderChain(source));
        QVERIFY(makeChain(source, depth));
        if (phase == "delete") {
            plat::failForTesting(plat::FsOp::Climb, source, 1, EIO);
            QString reason;
            QVERIFY(!plat::removePathTree(source, &reason));
            QCOMPARE(reason, why);
            plat::clearFailuresForTesting();
            QVERIFY(plat::removePathTree(source));
            return;
        }
        const bool move = phase != "copy";
        const QString target = move ? other.file("tree") : home.file("copy");
        if (!move)
            plat::failForTesting(plat::FsOp::Climb, source, 1, EIO);
        // A move's climbs fail once the copy is done: on the way up the sources, or the folders made.
        bool armed = false;
        plat::setTransferHookForTesting([&](plat::TransferStep step, const QString&) {
            if (move && step == plat::TransferStep::Removing && !armed) {
                armed = true;
                plat::failForTesting(plat::FsOp::Climb, phase == "sources" ? source : target, 1, EIO);
            }
        });
        const int done = rg_CopyOrMovePath(source, target, move);
        plat::setTransferHookForTesting({});
        plat::clearFailuresForTesting();
        QCOMPARE(done, 0);
        QCOMPARE(lastTransferFailure(), why);
        if (phase == "modes") {
            QCOMPARE(chainDepth(target), depth);
            QVERIFY(!plat::pathExists(source));
        }
        for (const QString& tree : {source, target})
            QVERIFY(!plat::pathExists(tree) || plat::removePathTree(tree));
    }

    // A reason that names an entry deep in a tree shows the path's start and end, not all of it.
    void longPathsInReasonsAreShortened()
    {
        constexpr int depth = 400;
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString source = home.file("tree");
        QVERIFY(plat::makeFolderChain(source));
        QVERIFY(makeChain(source, depth));
        // The lowest file changes after it was copied: it stays, and the move names it.
        const QString lowest = chainLevel(source, depth) + "/f";
        plat::setTransferHookForTesting([&](plat::TransferStep step, const QString& path) {
            if (step == plat::TransferStep::Copied && path.endsWith(chainLevel("", depth) + "/f"))
                QVERIFY(testsupport::writeRaw(lowest, "changed"));
        });
        QCOMPARE(rg_CopyOrMovePath(source, other.file("tree"), true), 0);
        plat::setTransferHookForTesting({});
        const QString why = lastTransferFailure();
        QVERIFY2(why.startsWith(QStringLiteral("源文件在复制后被改动：tree/d/d/")), qPrintable(why));
        QVERIFY2(why.endsWith(QStringLiteral("/d/d/f")), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("…")) && why.size() < 600, qPrintable(QString::number(why.size())));
        QCOMPARE(testsupport::readRaw(lowest), QByteArray("changed"));
        for (const QString& tree : {source, other.file("tree")})
            QVERIFY(!plat::pathExists(tree) || plat::removePathTree(tree));
    }

private:
    // Copies, moves to another file system and deletes a deep tree; with failures, also moves that
    // fail deep inside. Every act ends with as many descriptors open as before it.
    void actOnADeepTree(int openFiles, bool failures)
    {
        constexpr int depth = PELLIDOR_DEEP_TREE_LEVELS;
        // Levels that hold a file "f" (every 1 000th), half and three quarters of the way down.
        constexpr int half = depth / 2000 * 1000, threeQuarters = depth * 3 / 4000 * 1000;
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const OpenFileLimit limit{rlim_t(openFiles)};
        QVERIFY(limit.set());
        const int descriptors = openDescriptors();
        const QString source = home.file("tree"), copy = home.file("copy"), moved = other.file("tree");
        QVERIFY(plat::makeFolderChain(source));
        QVERIFY(makeChain(source, depth));
        const auto whole = [&](const QString& tree) {
            QByteArray lowest;
            return chainDepth(tree, &lowest) == depth && lowest == QByteArray::number(depth) &&
                   testsupport::readRaw(chainLevel(tree, half) + "/f") == QByteArray::number(half);
        };

        QCOMPARE(rg_CopyOrMovePath(source, copy, false), 1);
        QVERIFY(whole(copy));
        QCOMPARE(openDescriptors(), descriptors);

        if (failures) {
            // A file that cannot be copied, and a folder that cannot be made, deep inside.
            const QList<QPair<plat::FsOp, QString>> faults = {
                {plat::FsOp::Copy, chainLevel(copy, threeQuarters) + "/f"},
                {plat::FsOp::MakeFolder, chainLevel(moved, depth * 17 / 20)}};
            for (const auto& [op, at] : faults) {
                plat::failForTesting(op, at);
                QCOMPARE(rg_CopyOrMovePath(copy, moved, true), 0);
                plat::clearFailuresForTesting();
                QVERIFY(!lastTransferFailure().isEmpty());
                QVERIFY(!plat::pathExists(moved));  // not one folder of the chain stays
                QVERIFY(whole(copy));
                QCOMPARE(openDescriptors(), descriptors);
            }
        }

        QCOMPARE(rg_CopyOrMovePath(copy, moved, true), 1);
        QVERIFY(!plat::pathExists(copy));
        QVERIFY(whole(moved));
        QCOMPARE(openDescriptors(), descriptors);

        // The delete; the fixtures' own removal cannot reach that deep either.
        for (const QString& tree : {source, moved}) {
            QString why;
            QVERIFY2(plat::removePathTree(tree, &why), qPrintable(why));
            QVERIFY(!plat::pathExists(tree));
        }
        QCOMPARE(openDescriptors(), descriptors);
    }
};

QTEST_GUILESS_MAIN(TestDeepTrees)
#include "tst_deep_trees.moc"
