#include "platform/dir_reader.h"
#include "platform/held_folders.h"
#include "platform/removal_guard.h"
#include "platform/remove_tree.h"
#include "platform/tree_walk.h"
#include "support/deep_chain.h"
#include "support/test_support.h"
#include "util/path_commands.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Velmora_MingLingJi;
using testsupport::readRaw;
using testsupport::writeRaw;

namespace {

void makeFile(const QString& path, const QByteArray& data)
{
    QVERIFY(plat::makeFolderChain(rg_GetParentPath(path)));
    QVERIFY(writeRaw(path, data));
}

// Names in a folder, hidden ones included, sorted; leftovers of temporary files show up here.
QStringList namesIn(const QString& folder)
{
    QStringList out;
    plat::DirReader reader(folder);
    const char* name;
    qsizetype length;
    plat::FileType type;
    while (reader.next(name, length, type))
        out.append(plat::pathFromBytes(name, length));
    out.sort();
    return out;
}

// Acts at the copy's and move's test points while it lives.
class TransferHook {
public:
    explicit TransferHook(std::function<void(plat::TransferStep, const QString&)> hook)
    {
        plat::setTransferHookForTesting(std::move(hook));
    }
    ~TransferHook() { plat::setTransferHookForTesting({}); }
    TransferHook(const TransferHook&) = delete;
    TransferHook& operator=(const TransferHook&) = delete;
};

// What another local user who may rename inside a shared folder does: the folder goes elsewhere
// and a link to a folder of the mover's takes its place.
bool swapForLink(const QString& folder, const QString& elsewhere, const QString& linkTarget)
{
    return ::rename(plat::pathToBytes(folder).constData(), plat::pathToBytes(elsewhere).constData()) == 0 &&
           ::symlink(plat::pathToBytes(linkTarget).constData(), plat::pathToBytes(folder).constData()) == 0;
}

bool append(const QString& path, const QByteArray& data)
{
    const int fd = ::open(plat::pathToBytes(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return fd >= 0 && ::close(fd) == 0 && ok;
}

// Saves new content over a file as an editor does: in place, or as a new file renamed over it.
bool saveOver(const QString& path, const QByteArray& data, bool inPlace)
{
    if (inPlace)
        return writeRaw(path, data);
    const QString temp = path + ".saving";
    return writeRaw(temp, data) &&
           ::rename(plat::pathToBytes(temp).constData(), plat::pathToBytes(path).constData()) == 0;
}

}  // namespace

class TestFileCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The umask the copies' modes are checked with (read once, before the first copy).
    void initTestCase() { ::umask(022); }
    void init() { plat::clearFailuresForTesting(); }

    void writeBytes()
    {
        testsupport::TempHome home;
        const QString path = home.file("a/b/c/值.bin");
        QCOMPARE(rg_WriteBytesToFile(path, "one"), 1);  // the whole chain of folders is made
        QCOMPARE(readRaw(path), QByteArray("one"));
        QCOMPARE(rg_WriteBytesToFile(path, QByteArray()), 1);
        QCOMPARE(plat::statPath(path).size, 0);
        QCOMPARE(rg_WriteBytesToFile(path, "two"), 1);
        QCOMPARE(rg_WriteBytesToFile(QString(), "x"), 0);

        // A failed write keeps the old content and leaves nothing behind.
        plat::failForTesting(plat::FsOp::Write, path);
        QCOMPARE(rg_WriteBytesToFile(path, "three"), 0);
        QCOMPARE(readRaw(path), QByteArray("two"));
        QCOMPARE(namesIn(home.file("a/b/c")), QStringList({"值.bin"}));
        plat::failForTesting(plat::FsOp::MakeFolder, home.file("x"));
        QCOMPARE(rg_WriteBytesToFile(home.file("x/y.bin"), "z"), 0);
    }

    void copyFileKeepsModeAndTimes()
    {
        testsupport::TempHome home;
        const QString src = home.file("src/a.txt");
        makeFile(src, "data");
        QCOMPARE(::chmod(plat::pathToBytes(src).constData(), 0640), 0);
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(src).constData(), old, 0), 0);

        const QString dst = home.file("new/folder/a.txt");
        QCOMPARE(rg_CopyOrMovePath(src, dst, false), 1);
        QCOMPARE(readRaw(dst), QByteArray("data"));
        QCOMPARE(readRaw(src), QByteArray("data"));
        const plat::FileInfo info = plat::statPath(dst);
        QCOMPARE(info.mode & 07777, 0640u);
        QCOMPARE(info.modificationTime, qint64(1000000000) * 1000);

        // A copy that cannot take its name leaves nothing behind.
        plat::failForTesting(plat::FsOp::Rename, home.file("new/folder/b.txt"));
        QCOMPARE(rg_CopyOrMovePath(src, home.file("new/folder/b.txt"), false), 0);
        QCOMPARE(namesIn(home.file("new/folder")), QStringList({"a.txt"}));
    }

    // What a copy makes never carries setuid or setgid, and takes the umask as cp does; a move
    // keeps the mode as mv does, less setuid and setgid where it had to copy and the copy does not
    // have the source's owner and group (a file of another group).
    void modesOfCopiesAndMoves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("ourGroup");
        const uint umask = plat::processUmask();
        for (const uint mode : {0666u, 04755u, 02755u, 0640u}) {
            const QByteArray octal = QByteArray::number(mode, 8);
            QTest::addRow("copy %s", octal.constData()) << "copy" << mode << true;
            QTest::addRow("move %s to another file system", octal.constData()) << "other" << mode << true;
            QTest::addRow("move %s by rename", octal.constData()) << "rename" << mode << true;
        }
        for (const uint mode : {04755u, 02755u}) {
            const QByteArray octal = QByteArray::number(mode, 8);
            QTest::addRow("move %s of another group to another file system", octal.constData())
                << "other" << mode << false;
        }
        QVERIFY2(umask != 0, "the cases need a umask that takes bits away");
    }
    void modesOfCopiesAndMoves()
    {
        QFETCH(QString, how);
        QFETCH(uint, mode);
        QFETCH(bool, ourGroup);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (how == "other" && !other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        if (!ourGroup && !testsupport::canGiveFilesAway())
            QSKIP("giving a file to another group needs root");
        const QString src = home.file("src/prog");
        makeFile(src, "#!/bin/sh\n");
        if (!ourGroup)
            QCOMPARE(::chown(plat::pathToBytes(src).constData(), ::geteuid(), 65534), 0);
        QCOMPARE(::chmod(plat::pathToBytes(src).constData(), mode), 0);
        const QString dst = how == "other" ? other.file("prog") : home.file("dst/prog");
        QCOMPARE(rg_CopyOrMovePath(src, dst, how != "copy"), 1);
        const uint expected = how == "rename"  ? mode
                              : how == "other" ? mode & (ourGroup ? 07777 : 01777)
                                               : mode & 01777 & ~plat::processUmask();
        QCOMPARE(plat::statPath(dst).mode & 07777, expected);
    }

    // A folder copied into its own sub-folder ends: refused where one examination on the way fails
    // (it could be the source), and never copying a folder the copy made itself (one moved into the
    // source while the copy runs). A copy without end would fill the disk.
    void copyIntoItselfEnds_data()
    {
        QTest::addColumn<bool>("madeFolderMovedIn");
        QTest::addColumn<QString>("why");
        QTest::newRow("the source's examination fails once")
            << false << QStringLiteral("无法检查目标文件：") + plat::errorText(EIO);
        QTest::newRow("the made folder moved into the source") << true << QStringLiteral("目标文件夹在源文件夹之内");
    }
    void copyIntoItselfEnds()
    {
        QFETCH(bool, madeFolderMovedIn);
        QFETCH(QString, why);
        testsupport::TempHome home;
        const QString src = home.file("src");
        makeFile(src + "/a.txt", "a");
        makeFile(src + "/sub/b.txt", "b");
        const QString target = madeFolderMovedIn ? home.file("out") : src + "/inner";
        // Counts what the copy makes (the top folder, the two files, the sub-folder), and stops one
        // without end after many.
        int made = 0;
        TransferHook hook([&](plat::TransferStep step, const QString& path) {
            if (step != plat::TransferStep::Copied)
                return;
            if (++made == 100)
                plat::failForTesting(plat::FsOp::MakeFolder, home.path());
            if (madeFolderMovedIn && path == target)
                QCOMPARE(::rename(plat::pathToBytes(target).constData(), plat::pathToBytes(src + "/zz").constData()),
                         0);
        });
        if (!madeFolderMovedIn) {
            // The source's stat, the target's, then the target's and the source's in the check of
            // whether the target lies within the source: the last one fails.
            plat::failForTesting(plat::FsOp::Stat, src, plat::InjectedFailure{1, EIO, 3});
        }
        QCOMPARE(rg_CopyOrMovePath(src, target, false), 0);
        QCOMPARE(lastTransferFailure(), why);
        QVERIFY2(made <= 4, qPrintable(QString::number(made)));
        QCOMPARE(readRaw(src + "/sub/b.txt"), QByteArray("b"));
    }

    // An edit that keeps the size and puts the old modification time back, made after the copy:
    // the change time tells it, and the source stays with the edit.
    void sameSizeEditWithOldTimeKeepsTheSource_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a file") << false;
        QTest::newRow("a file of a folder") << true;
    }
    void sameSizeEditWithOldTimeKeepsTheSource()
    {
        QFETCH(bool, folder);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString file = home.file("tree/notes.txt");
        makeFile(file, "draft 1\n");
        const QString source = folder ? home.file("tree") : file;
        int edited = 0;
        TransferHook hook([&](plat::TransferStep step, const QString& path) {
            if (step != plat::TransferStep::Copied || !path.endsWith("/notes.txt") || edited++ != 0)
                return;
            struct stat before;
            QCOMPARE(::stat(plat::pathToBytes(file).constData(), &before), 0);
            QVERIFY(testsupport::writeRaw(file, "draft 2\n"));
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(file).constData(), times, 0), 0);
        });
        const QString target = other.file(folder ? "tree" : "notes.txt");
        QCOMPARE(rg_CopyOrMovePath(source, target, true), 0);
        QCOMPARE(edited, 1);
        QCOMPARE(readRaw(file), QByteArray("draft 2\n"));
        QVERIFY(lastTransferFailure().startsWith(QStringLiteral("源文件在复制后被改动")));
    }

    // A move to another file system whose source folder cannot be removed after the copy names the
    // removal's own reason, not one left over from an earlier call.
    void sourceKeptNamesItsOwnReason()
    {
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString src = home.file("tree");
        QVERIFY(plat::makeFolderChain(src));
        plat::failForTesting(plat::FsOp::Remove, src, 1, ENOSPC);
        QCOMPARE(rg_CopyOrMovePath(src, other.file("tree"), true), 0);
        QCOMPARE(lastTransferFailure(),
                 QStringLiteral("无法删除源文件：") + plat::errorText(ENOSPC) + QStringLiteral("：tree"));
        QVERIFY(plat::statPath(src).isDir());
    }

    void replaceOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void replaceOnlyWhenAsked()
    {
        QFETCH(bool, move);
        testsupport::TempHome home;
        const QString src = home.file("a.txt"), dst = home.file("b.txt");
        makeFile(src, "new");
        makeFile(dst, "old");
        QCOMPARE(rg_CopyOrMovePath(src, dst, move), 0);
        QCOMPARE(readRaw(src), QByteArray("new"));
        QCOMPARE(readRaw(dst), QByteArray("old"));

        // A replacement that fails keeps the old target.
        plat::failForTesting(plat::FsOp::Rename, dst);
        plat::failForTesting(plat::FsOp::Write, dst);
        QCOMPARE(rg_CopyOrMovePath(src, dst, move, true), 0);
        QCOMPARE(readRaw(src), QByteArray("new"));
        QCOMPARE(readRaw(dst), QByteArray("old"));
        plat::clearFailuresForTesting();
        QCOMPARE(namesIn(home.path()), QStringList({"a.txt", "b.txt", "home", "program"}));

        QCOMPARE(rg_CopyOrMovePath(src, dst, move, true), 1);
        QCOMPARE(readRaw(dst), QByteArray("new"));
        QCOMPARE(plat::pathExists(src), !move);

        // A folder never takes a file's place, nor a file a folder's.
        QVERIFY(plat::makeFolderChain(home.file("dir/in")));
        makeFile(home.file("c.txt"), "c");
        QCOMPARE(rg_CopyOrMovePath(home.file("c.txt"), home.file("dir"), move, true), 0);
        QCOMPARE(rg_CopyOrMovePath(home.file("dir"), home.file("c.txt"), move, true), 0);
        QVERIFY(plat::statPath(home.file("dir/in")).isDir());
        QCOMPARE(readRaw(home.file("c.txt")), QByteArray("c"));
    }

    void neverOntoItself_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void neverOntoItself()
    {
        QFETCH(bool, move);
        testsupport::TempHome home;
        const QString file = home.file("f/a.txt");
        makeFile(file, "keep");
        const QString hardLink = home.file("f/hard.txt");
        QCOMPARE(::link(plat::pathToBytes(file).constData(), plat::pathToBytes(hardLink).constData()), 0);
        const QString softLink = home.file("f/soft.txt");
        QCOMPARE(::symlink("a.txt", plat::pathToBytes(softLink).constData()), 0);
        for (const QString& target : {file, home.file("f/./a.txt"), hardLink, softLink}) {
            for (bool replace : {false, true}) {
                QCOMPARE(rg_CopyOrMovePath(file, target, move, replace), 0);
                QCOMPARE(readRaw(file), QByteArray("keep"));
            }
        }
        QCOMPARE(rg_CopyOrMovePath(softLink, file, move, true), 0);
        QCOMPARE(readRaw(file), QByteArray("keep"));

        // A folder never goes into itself, and nothing is made on the way.
        const QString folder = home.file("f");
        QCOMPARE(rg_CopyOrMovePath(folder, folder + "/sub/deeper", move), 0);
        QCOMPARE(rg_CopyOrMovePath(folder, folder, move, true), 0);
        QVERIFY(!plat::pathExists(folder + "/sub"));
        QCOMPARE(namesIn(folder), QStringList({"a.txt", "hard.txt", "soft.txt"}));
    }

    void missingAndSpecialSources()
    {
        testsupport::TempHome home;
        QCOMPARE(rg_CopyOrMovePath(home.file("missing"), home.file("t/x"), false), 0);
        QCOMPARE(rg_CopyOrMovePath(home.file("missing"), home.file("t/x"), true), 0);
        QVERIFY(!plat::pathExists(home.file("t")));
        QCOMPARE(rg_CopyOrMovePath(QString(), home.file("x"), false), 0);

        const QString fifo = home.file("fifo");
        QCOMPARE(::mkfifo(plat::pathToBytes(fifo).constData(), 0644), 0);
        QCOMPARE(rg_CopyOrMovePath(fifo, home.file("copy"), false), 0);  // never opened for reading
        QVERIFY(!plat::pathExists(home.file("copy")));
    }

    void folderCopyAndMove()
    {
        testsupport::TempHome home;
        const QString src = home.file("src");
        makeFile(src + "/a.txt", "a");
        makeFile(src + "/.hidden", "h");
        makeFile(src + "/sub/深/b.txt", "b");
        QVERIFY(plat::makeFolderChain(src + "/empty"));
        QCOMPARE(::symlink("sub/深/b.txt", plat::pathToBytes(src + "/link").constData()), 0);
        const QString gbk = plat::pathFromBytes(QByteArray("\xC9\xEE.txt"));  // not UTF-8
        QVERIFY(writeRaw(plat::pathToBytes(src) + "/\xC9\xEE.txt", "gbk"));

        QCOMPARE(rg_CopyOrMovePath(src, home.file("copy"), false), 1);
        QCOMPARE(namesIn(home.file("copy")), QStringList({".hidden", "a.txt", "empty", "link", "sub", gbk}));
        QCOMPARE(readRaw(home.file("copy/") + gbk), QByteArray("gbk"));
        QCOMPARE(readRaw(home.file("copy/sub/深/b.txt")), QByteArray("b"));
        QCOMPARE(plat::statPath(home.file("copy/link"), false).type, plat::FileType::Symlink);
        QCOMPARE(readRaw(home.file("copy/link")), QByteArray("b"));

        QCOMPARE(rg_CopyOrMovePath(src, home.file("moved/here"), true), 1);
        QVERIFY(!plat::pathExists(src));
        QCOMPARE(readRaw(home.file("moved/here/sub/深/b.txt")), QByteArray("b"));
        QCOMPARE(readRaw(home.file("moved/here/") + gbk), QByteArray("gbk"));
    }

    void folderMergeKeepsClashingFiles()
    {
        testsupport::TempHome home;
        const QString src = home.file("src"), dst = home.file("dst");
        makeFile(src + "/same.txt", "from source");
        makeFile(src + "/only.txt", "only");
        makeFile(dst + "/same.txt", "in target");

        QCOMPARE(rg_CopyOrMovePath(src, dst, true), 0);
        QCOMPARE(readRaw(dst + "/same.txt"), QByteArray("in target"));
        QCOMPARE(readRaw(src + "/same.txt"), QByteArray("from source"));  // the move deleted nothing
        QCOMPARE(readRaw(src + "/only.txt"), QByteArray("only"));
        QCOMPARE(namesIn(dst), QStringList{"same.txt"});  // and made nothing

        QCOMPARE(rg_CopyOrMovePath(src, dst, true, true), 1);
        QCOMPARE(readRaw(dst + "/same.txt"), QByteArray("from source"));
        QCOMPARE(readRaw(dst + "/only.txt"), QByteArray("only"));
        QVERIFY(!plat::pathExists(src));
    }

    // A folder that already existed keeps its own mode and times when another is merged into it;
    // folders the copy makes get the source's.
    void mergeKeepsTheTargetFoldersAttributes()
    {
        testsupport::TempHome home;
        const QString src = home.file("src"), dst = home.file("dst");
        makeFile(src + "/sub/a.txt", "a");
        makeFile(src + "/new/b.txt", "b");
        QVERIFY(plat::makeFolderChain(dst + "/sub"));
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        for (const QString& folder : {src, src + "/sub", src + "/new"})
            QCOMPARE(::chmod(plat::pathToBytes(folder).constData(), 0755), 0);
        QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(src + "/new").constData(), old, 0), 0);
        for (const QString& folder : {dst, dst + "/sub"})
            QCOMPARE(::chmod(plat::pathToBytes(folder).constData(), 0700), 0);

        QCOMPARE(rg_CopyOrMovePath(src, dst, false), 1);
        QCOMPARE(readRaw(dst + "/sub/a.txt"), QByteArray("a"));
        QCOMPARE(plat::statPath(dst).mode & 07777, 0700u);
        QCOMPARE(plat::statPath(dst + "/sub").mode & 07777, 0700u);
        QCOMPARE(plat::statPath(dst + "/new").mode & 07777, 0755u);
        QCOMPARE(plat::statPath(dst + "/new").modificationTime, qint64(1000000000) * 1000);
    }

    // Merging a folder into its own parent, where it holds a folder of its own name: that inner
    // folder's target is the source itself, which must never be written.
    void mergeNeverWritesIntoTheSource_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void mergeNeverWritesIntoTheSource()
    {
        QFETCH(bool, move);
        testsupport::TempHome home;
        const QString parent = home.file("p"), src = home.file("p/b");
        makeFile(src + "/f.txt", "outer");
        makeFile(src + "/b/f.txt", "inner");
        makeFile(src + "/b/only.txt", "only");
        QCOMPARE(rg_CopyOrMovePath(src, parent, move, true), 0);
        QCOMPARE(readRaw(src + "/f.txt"), QByteArray("outer"));
        QCOMPARE(readRaw(src + "/b/f.txt"), QByteArray("inner"));
        QCOMPARE(namesIn(src), QStringList({"b", "f.txt"}));
        QCOMPARE(namesIn(src + "/b"), QStringList({"f.txt", "only.txt"}));
    }

    void failedFolderCopyKeepsTheSource()
    {
        testsupport::TempHome home;
        const QString src = home.file("src"), other = home.file("other");
        makeFile(src + "/a.txt", "a");
        makeFile(src + "/z/b.txt", "b");
        // A rename across file systems is what makes a move copy; the test makes the copy of one
        // file fail instead, on a target that exists so that the folder is merged.
        QVERIFY(plat::makeFolderChain(other));
        plat::failForTesting(plat::FsOp::Copy, src + "/z/b.txt");
        QCOMPARE(rg_CopyOrMovePath(src, other, true), 0);
        QCOMPARE(readRaw(src + "/a.txt"), QByteArray("a"));
        QCOMPARE(readRaw(src + "/z/b.txt"), QByteArray("b"));
        QCOMPARE(namesIn(other + "/z"), QStringList());  // no half-written leftovers
    }

    // A sync that fails: a replacement keeps the old target, a move keeps its sources; a copy to a
    // free name is not synced file by file, so it does not notice.
    void failedSyncKeepsTheOldFiles()
    {
        testsupport::TempHome home;
        const QString src = home.file("a.txt"), old = home.file("b.txt");
        makeFile(src, "new");
        makeFile(old, "old");
        makeFile(home.file("tree/x.txt"), "x");
        makeFile(home.file("tree/sub/y.txt"), "y");
        QVERIFY(plat::makeFolderChain(home.file("merged")));  // merged into, so the move copies
        plat::failForTesting(plat::FsOp::Sync, home.path());

        QCOMPARE(rg_CopyOrMovePath(src, home.file("c.txt"), false), 1);
        QCOMPARE(readRaw(home.file("c.txt")), QByteArray("new"));
        QCOMPARE(rg_CopyOrMovePath(src, old, false, true), 0);
        QCOMPARE(readRaw(old), QByteArray("old"));
        QCOMPARE(rg_CopyOrMovePath(home.file("tree"), home.file("merged"), true), 0);
        QCOMPARE(readRaw(home.file("tree/x.txt")), QByteArray("x"));
        QCOMPARE(readRaw(home.file("tree/sub/y.txt")), QByteArray("y"));
        QCOMPARE(namesIn(home.path()), QStringList({"a.txt", "b.txt", "c.txt", "home", "merged", "program", "tree"}));

        plat::clearFailuresForTesting();
        QCOMPARE(rg_CopyOrMovePath(home.file("tree"), home.file("merged"), true, true), 1);
        QVERIFY(!plat::pathExists(home.file("tree")));
        QCOMPARE(readRaw(home.file("merged/sub/y.txt")), QByteArray("y"));
    }

    // A folder whose entries cannot all be read makes the copy fail, and a move keep its source.
    void unreadableListingFailsTheCopy_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void unreadableListingFailsTheCopy()
    {
        QFETCH(bool, move);
        testsupport::TempHome home;
        const QString src = home.file("src"), other = home.file("other");
        makeFile(src + "/a.txt", "a");
        makeFile(src + "/z/b.txt", "b");
        QVERIFY(plat::makeFolderChain(other));  // merged, so a move copies
        plat::failForTesting(plat::FsOp::ListEntries, src + "/z");
        QCOMPARE(rg_CopyOrMovePath(src, other, move), 0);
        QCOMPARE(readRaw(src + "/a.txt"), QByteArray("a"));
        QCOMPARE(readRaw(src + "/z/b.txt"), QByteArray("b"));
    }

    void moveAcrossFileSystems()
    {
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString file = home.file("a.txt");
        makeFile(file, QByteArray(300000, 'x'));
        QCOMPARE(rg_CopyOrMovePath(file, other.path() + "/a.txt", true), 1);
        QVERIFY(!plat::pathExists(file));
        QCOMPARE(readRaw(other.path() + "/a.txt").size(), 300000);

        makeFile(home.file("tree/x/y.txt"), "y");
        QCOMPARE(rg_CopyOrMovePath(home.file("tree"), other.path() + "/tree", true), 1);
        QVERIFY(!plat::pathExists(home.file("tree")));
        QCOMPARE(readRaw(other.path() + "/tree/x/y.txt"), QByteArray("y"));

        // A copy that fails on the other side, or whose sync fails, keeps the source.
        makeFile(file, "again");
        plat::failForTesting(plat::FsOp::Sync, other.path());
        QCOMPARE(rg_CopyOrMovePath(file, other.path() + "/b.txt", true), 0);
        QCOMPARE(readRaw(file), QByteArray("again"));
        QVERIFY(!plat::pathExists(other.path() + "/b.txt"));
        plat::clearFailuresForTesting();
        plat::failForTesting(plat::FsOp::Write, other.path() + "/b.txt");
        QCOMPARE(rg_CopyOrMovePath(file, other.path() + "/b.txt", true), 0);
        QCOMPARE(readRaw(file), QByteArray("again"));
        QVERIFY(!plat::pathExists(other.path() + "/b.txt"));
        plat::clearFailuresForTesting();
        // A source that cannot be removed after its copy: the move fails and its copy goes again,
        // so trying once more finds its name free.
        plat::failForTesting(plat::FsOp::Remove, file);
        QCOMPARE(rg_CopyOrMovePath(file, other.path() + "/b.txt", true), 0);
        QCOMPARE(readRaw(file), QByteArray("again"));
        QVERIFY(!plat::pathExists(other.path() + "/b.txt"));
        plat::clearFailuresForTesting();
    }

    // A move to another file system names its copy, makes the name durable by syncing the folder,
    // and only then deletes the source. Where that sync fails, the copy under a free name goes again:
    // the source stays, and a second try finds the name free (no "a (1)"). A folder that cannot be
    // opened for the sync (write and enter only, mode 0300) has its file system synced instead, and
    // the move is done. Links likewise (their folder's file system is synced).
    void moveWhoseNewNameCannotBeSynced_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<plat::FsOp>("fault");
        QTest::addColumn<bool>("moved");
        QTest::newRow("file, folder sync fails") << false << plat::FsOp::FolderSync << false;
        QTest::newRow("file, folder not readable") << false << plat::FsOp::List << true;
        QTest::newRow("link, sync fails") << true << plat::FsOp::Sync << false;
        QTest::newRow("link, folder not readable") << true << plat::FsOp::List << true;
    }
    void moveWhoseNewNameCannotBeSynced()
    {
        QFETCH(bool, link);
        QFETCH(plat::FsOp, fault);
        QFETCH(bool, moved);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString source = home.file("a.bin");
        if (link)
            QCOMPARE(::symlink("somewhere", plat::pathToBytes(source).constData()), 0);
        else
            makeFile(source, QByteArray(70000, 'a'));
        const QString folder = other.file("out");
        QVERIFY(plat::makeFolderChain(folder));
        plat::failForTesting(fault, folder);
        for (int attempt = 0; attempt < (moved ? 1 : 2); ++attempt)
            QCOMPARE(rg_CopyOrMovePath(source, folder + "/a.bin", true), moved ? 1 : 0);
        plat::clearFailuresForTesting();
        QCOMPARE(plat::pathExists(source), !moved);
        QCOMPARE(namesIn(folder), moved ? QStringList{"a.bin"} : QStringList());
        if (!link)
            QCOMPARE(readRaw(moved ? folder + "/a.bin" : source), QByteArray(70000, 'a'));
    }

    // A move to another file system that fails before it deleted anything leaves no copy behind: the
    // source stays whole, and trying again finds the names free (no "a (1)"). A link's copy has
    // times of its own; a folder's copies go with the folders the move made.
    void failedMoveLeavesNoCopy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<plat::FsOp>("fault");
        QTest::addColumn<QString>("failing");  // below the source, or "*" for the target
        QTest::newRow("link, source cannot be removed") << "l" << plat::FsOp::Remove << "";
        QTest::newRow("folder, an entry cannot be copied") << "tree" << plat::FsOp::Copy << "/sub/b.txt";
        QTest::newRow("folder, an entry cannot be listed") << "tree" << plat::FsOp::ListEntries << "/sub";
        QTest::newRow("folder, the sync fails") << "tree" << plat::FsOp::Sync << "*";
    }
    void failedMoveLeavesNoCopy()
    {
        QFETCH(QString, source);
        QFETCH(plat::FsOp, fault);
        QFETCH(QString, failing);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        makeFile(home.file("tree/a.txt"), "a");
        makeFile(home.file("tree/sub/b.txt"), "b");
        makeFile(home.file("tree/sub/c.txt"), "c");
        QCOMPARE(::symlink("tree/a.txt", plat::pathToBytes(home.file("l")).constData()), 0);
        // An old time, which a link's copy never has (one made within the same clock tick would).
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, plat::pathToBytes(home.file("l")).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
        const QString out = other.file("out");
        QVERIFY(plat::makeFolderChain(out));
        const QString from = home.file(source), to = out + "/" + source;
        plat::failForTesting(fault, failing == "*" ? other.path() : from + failing);
        QCOMPARE(rg_CopyOrMovePath(from, to, true), 0);
        QVERIFY(!lastTransferFailure().isEmpty());
        plat::clearFailuresForTesting();
        QCOMPARE(namesIn(out), QStringList());
        QCOMPARE(readRaw(home.file("tree/sub/b.txt")), QByteArray("b"));
        QCOMPARE(readRaw(home.file("l")), QByteArray("a"));

        QCOMPARE(rg_CopyOrMovePath(from, to, true), 1);
        QCOMPARE(namesIn(out), QStringList{source});
        QVERIFY(!plat::pathExists(from));
        if (source == "tree")
            QCOMPARE(readRaw(out + "/tree/sub/c.txt"), QByteArray("c"));
        else
            QCOMPARE(plat::statPath(out + "/l", false).type, plat::FileType::Symlink);
    }

    // A source or target that cannot be examined (for another reason than a missing name) fails
    // with that reason: it is neither taken for the other one nor written over.
    void unexaminableSourceOrTarget_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("reason");
        QTest::newRow("source") << "a.txt" << QStringLiteral("无法检查源文件：");
        QTest::newRow("target") << "b.txt" << QStringLiteral("无法检查目标文件：");
        QTest::newRow("both") << "" << QStringLiteral("无法检查源文件：");
    }
    void unexaminableSourceOrTarget()
    {
        QFETCH(QString, failing);
        QFETCH(QString, reason);
        testsupport::TempHome home;
        makeFile(home.file("f/a.txt"), "new");
        makeFile(home.file("f/b.txt"), "old");
        plat::failForTesting(plat::FsOp::Stat, home.file("f/") + failing);
        QCOMPARE(rg_CopyOrMovePath(home.file("f/a.txt"), home.file("f/b.txt"), false, true), 0);
        QCOMPARE(lastTransferFailure(), reason + plat::errorText(EACCES));
        plat::clearFailuresForTesting();
        QCOMPARE(readRaw(home.file("f/b.txt")), QByteArray("old"));
        QCOMPARE(namesIn(home.file("f")), QStringList({"a.txt", "b.txt"}));
    }

    // A batch of moves to another file system deletes its sources only after one sync of the
    // target, and only sources whose copy that sync made durable and that are still what was copied.
    // A source that cannot be deleted takes its copy back; each failure says why.
    void batchedMovesAcrossFileSystems_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("copyStays");
        QTest::addColumn<QString>("reason");
        QTest::newRow("synced") << "" << true << true << "";
        QTest::newRow("sync fails") << "sync" << false << false << QStringLiteral("无法写入磁盘：");
        QTest::newRow("source rewritten after its copy")
            << "rewrite" << false << true << QStringLiteral("源文件在复制后被改动");
        QTest::newRow("source cannot be removed") << "remove" << false << false << QStringLiteral("无法删除源文件：");
        QTest::newRow("source cannot be examined") << "stat" << false << true << QStringLiteral("无法检查源文件：");
    }
    void batchedMovesAcrossFileSystems()
    {
        QFETCH(QString, fault);
        QFETCH(bool, done);
        QFETCH(bool, copyStays);
        QFETCH(QString, reason);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString a = home.file("src/a.txt"), b = home.file("src/b.txt"), link = home.file("src/l");
        makeFile(a, QByteArray(70000, 'a'));
        makeFile(b, "b");
        QCOMPARE(::symlink("a.txt", plat::pathToBytes(link).constData()), 0);
        const QString near = home.file("near/a.txt");
        makeFile(home.file("same.txt"), "s");

        MoveBatch batch;
        const auto move = [&](const QString& from, const QString& to) {
            return batch.move(plat::UserPath(from), plat::UserPath(to));
        };
        QCOMPARE(move(a, other.path() + "/a.txt"), MoveBatch::Step::Waiting);
        QCOMPARE(move(b, other.path() + "/sub/b.txt"), MoveBatch::Step::Waiting);
        QCOMPARE(move(link, other.path() + "/l"), MoveBatch::Step::Waiting);
        // Within one file system a move is done at once; a clash is refused at once.
        QCOMPARE(move(home.file("same.txt"), near), MoveBatch::Step::Done);
        QCOMPARE(move(b, other.path() + "/a.txt"), MoveBatch::Step::Failed);
        QCOMPARE(batch.waiting(), 3);
        QCOMPARE(batch.waitingBytes(), 70001 + plat::statPath(link, false).size);
        // Nothing is deleted before the batch is finished.
        QCOMPARE(readRaw(a), QByteArray(70000, 'a'));
        QCOMPARE(readRaw(other.path() + "/a.txt"), QByteArray(70000, 'a'));

        if (fault == "sync")
            plat::failForTesting(plat::FsOp::Sync, other.path());
        else if (fault == "remove")
            plat::failForTesting(plat::FsOp::Remove, home.file("src"));
        else if (fault == "stat")
            plat::failForTesting(plat::FsOp::Stat, home.file("src"));
        else if (fault == "rewrite") {
            for (const QString& path : {a, b})
                QVERIFY(writeRaw(path, "newer"));
            // The new link is made before the old one goes, so it cannot reuse the old inode.
            const QString newer = home.file("src/l2");
            QCOMPARE(::symlink("b.txt", plat::pathToBytes(newer).constData()), 0);
            QCOMPARE(::rename(plat::pathToBytes(newer).constData(), plat::pathToBytes(link).constData()), 0);
        }
        QStringList reasons;
        const std::vector<bool> finished = batch.finish(&reasons);
        plat::clearFailuresForTesting();
        QCOMPARE(finished, std::vector<bool>(3, done));
        QCOMPARE(reasons.size(), 3);
        for (const QString& why : reasons)
            QVERIFY2(done ? why.isEmpty() : why.startsWith(reason), qPrintable(why));
        QCOMPARE(batch.waiting(), 0);
        QCOMPARE(plat::pathExists(a), !done);
        QCOMPARE(plat::pathExists(b), !done);
        QCOMPARE(plat::pathExists(link), !done);
        if (!done)
            QCOMPARE(readRaw(a), fault == "rewrite" ? QByteArray("newer") : QByteArray(70000, 'a'));
        QCOMPARE(plat::pathExists(other.path() + "/a.txt"), copyStays);
        QCOMPARE(plat::pathExists(other.path() + "/sub/b.txt"), copyStays);
        QCOMPARE(plat::pathExists(other.path() + "/l"), copyStays);
        if (copyStays) {
            QCOMPARE(readRaw(other.path() + "/a.txt"), QByteArray(70000, 'a'));
            QCOMPARE(readRaw(other.path() + "/sub/b.txt"), QByteArray("b"));
        }
        QCOMPARE(readRaw(near), QByteArray("s"));
        QVERIFY(batch.finish().empty());
    }

    // A move to another file system out of a shared folder, where another user swaps a folder of
    // the moved tree for a link to a folder of the mover's that holds the same names: before the
    // copy enters it, or after the copy, before the sources go. The mover's files are neither
    // copied nor deleted, and the move says what stayed.
    void swappedFolderLeadsTheMoveNowhere_data()
    {
        QTest::addColumn<QString>("source");  // below "shared"
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<plat::TransferStep>("when");
        QTest::addColumn<QString>("at");  // the hook acts at the first path that ends so
        QTest::addColumn<bool>("moved");
        QTest::newRow("folder, before the copy enters it")
            << "tree"
            << "tree/keys" << plat::TransferStep::Copied << "/tree/a.txt" << false;
        QTest::newRow("folder, after the copy") << "tree"
                                                << "tree/keys" << plat::TransferStep::Removing << "" << false;
        QTest::newRow("file, after its copy") << "tree/keys/id_ed25519"
                                              << "tree/keys" << plat::TransferStep::Copied << "/id_ed25519" << true;
    }
    void swappedFolderLeadsTheMoveNowhere()
    {
        QFETCH(QString, source);
        QFETCH(QString, swapped);
        QFETCH(plat::TransferStep, when);
        QFETCH(QString, at);
        QFETCH(bool, moved);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString shared = home.file("shared"), mine = home.file("mover/.ssh");
        makeFile(shared + "/tree/a.txt", "a");
        makeFile(shared + "/tree/keys/id_ed25519", "shared key");
        makeFile(mine + "/id_ed25519", "secret");
        makeFile(mine + "/known_hosts", "hosts");
        const QString target = other.file(rg_GetFileName(source));
        int acted = 0;
        TransferHook hook([&](plat::TransferStep step, const QString& path) {
            if (step == when && path.endsWith(at) && acted++ == 0)
                QVERIFY(swapForLink(plat::joinPath(shared, swapped), home.file("away"), mine));
        });
        QCOMPARE(rg_CopyOrMovePath(plat::joinPath(shared, source), target, true), moved ? 1 : 0);
        QCOMPARE(acted, 1);
        QCOMPARE(readRaw(mine + "/id_ed25519"), QByteArray("secret"));
        QCOMPARE(readRaw(mine + "/known_hosts"), QByteArray("hosts"));
        QVERIFY(!plat::pathExists(other.file("tree/keys/known_hosts")));
        QVERIFY(readRaw(other.file("tree/keys/id_ed25519")) != "secret");
        if (moved) {
            QCOMPARE(readRaw(target), QByteArray("shared key"));
            QVERIFY(!plat::pathExists(home.file("away/id_ed25519")));  // the file that was moved
        } else {
            QVERIFY2(!lastTransferFailure().isEmpty(), "a move that kept entries says so");
            QCOMPARE(readRaw(home.file("away/id_ed25519")), QByteArray("shared key"));
        }
    }

    // A row's source whose folder was swapped for a link since it was listed: the move is refused
    // (with the listing's folder known), and nothing of the folder the link leads to is touched.
    void sourceOfASwappedListedFolderIsRefused()
    {
        testsupport::TempHome home;
        const QString shared = home.file("shared/dir"), mine = home.file("mover/docs");
        makeFile(shared + "/a.txt", "shared");
        makeFile(mine + "/a.txt", "mine");
        const plat::FileInfo listed = plat::statPath(shared);
        QVERIFY(swapForLink(shared, home.file("away"), mine));
        const QString why = QStringLiteral("所在文件夹已被替换，不是列出时的那个文件夹");
        const plat::FolderIdentity listedIn{listed.device, listed.inode};
        QCOMPARE(rg_CopyOrMovePath(plat::ListedEntry{shared + "/a.txt", listedIn}, home.file("out/a.txt"), true), 0);
        QCOMPARE(lastTransferFailure(), why);
        MoveBatch batch;
        QCOMPARE(batch.move(plat::ListedEntry{shared + "/a.txt", listedIn}, plat::UserPath(home.file("out/a.txt"))),
                 MoveBatch::Step::Failed);
        QCOMPARE(lastTransferFailure(), why);
        QCOMPARE(readRaw(mine + "/a.txt"), QByteArray("mine"));
        QVERIFY(!plat::pathExists(home.file("out/a.txt")));
        // Through the folder it was listed in, wherever that is now, it goes.
        QCOMPARE(rg_CopyOrMovePath(plat::ListedEntry{home.file("away/a.txt"), listedIn}, home.file("out/a.txt"), true),
                 1);
        QCOMPARE(readRaw(home.file("out/a.txt")), QByteArray("shared"));
    }

    void heldFoldersNoticeASwapBetweenRows_data()
    {
        QTest::addColumn<QString>("operation");  // "rename", "move" or "copy"
        QTest::addColumn<bool>("listed");        // the folder's identity is known from its listing
        QTest::addColumn<bool>("forLink");       // swapped for a link, else for another folder
        for (const char* operation : {"rename", "move", "copy"}) {
            const QString op = QString::fromLatin1(operation);
            QTest::addRow("%s, swapped for a link", operation) << op << true << true;
            QTest::addRow("%s, swapped for another folder", operation) << op << true << false;
            QTest::addRow("%s, not listed, swapped for a link", operation) << op << false << true;
        }
    }

    // A run over many rows holds each folder once for all its rows: a folder swapped between two of
    // them is noticed, the second row is refused, and neither the listed folder's file nor the one
    // the path leads to now is touched.
    void heldFoldersNoticeASwapBetweenRows()
    {
        QFETCH(QString, operation);
        QFETCH(bool, listed);
        QFETCH(bool, forLink);
        testsupport::TempHome home;
        const QString shared = home.file("shared/dir"), away = home.file("away"), mine = home.file("mover/docs");
        makeFile(shared + "/a.txt", "listed a");
        makeFile(shared + "/b.txt", "listed b");
        makeFile(mine + "/b.txt", "mine");
        QVERIFY(plat::makeFolderChain(home.file("out")));
        std::optional<plat::FolderIdentity> listedIn;
        if (listed) {
            const plat::FileInfo info = plat::statPath(shared);
            listedIn = plat::FolderIdentity{info.device, info.inode};
        }
        plat::HeldFolders held;
        QString why;
        const auto act = [&](const QString& name) {
            const plat::ListedEntry entry{plat::joinPath(shared, name), listedIn};
            const plat::UserPath target(home.file("out/" + name));
            if (operation == "rename")
                return plat::renameGuardedNoReplace(entry, target, nullptr, &why, &held);
            const bool done = rg_CopyOrMovePath(entry, target, operation == "move", false, &held) == 1;
            why = lastTransferFailure();
            return done;
        };
        QVERIFY(act("a.txt"));
        QCOMPARE(readRaw(home.file("out/a.txt")), QByteArray("listed a"));
        if (forLink) {
            QVERIFY(swapForLink(shared, away, mine));
        } else {
            QCOMPARE(::rename(plat::pathToBytes(shared).constData(), plat::pathToBytes(away).constData()), 0);
            makeFile(shared + "/b.txt", "new b");
        }
        QVERIFY(!act("b.txt"));
        QCOMPARE(why, listed ? QStringLiteral("所在文件夹已被替换，不是列出时的那个文件夹")
                             : QStringLiteral("路径经过链接，无法确认所在文件夹仍是列出时的那个"));
        QVERIFY(!plat::pathExists(home.file("out/b.txt")));
        QCOMPARE(readRaw(away + "/b.txt"), QByteArray("listed b"));
        QCOMPARE(readRaw(forLink ? mine + "/b.txt" : shared + "/b.txt"), forLink ? QByteArray("mine") : "new b");
    }

    // In a folder held for many rows the guard still judges each entry: a file goes, the home
    // folder beside it stays.
    void heldFolderJudgesEachEntry()
    {
        testsupport::TempHome home;
        makeFile(home.file("first.txt"), "1");
        makeFile(home.file("home/kept.txt"), "k");
        QVERIFY(plat::makeFolderChain(home.file("out")));
        plat::HeldFolders held;
        const auto entry = [&](const char* name) { return plat::ListedEntry{home.file(name), std::nullopt}; };
        QVERIFY(plat::renameGuardedNoReplace(entry("first.txt"), plat::UserPath(home.file("out/first.txt")), nullptr,
                                             nullptr, &held));
        QString why;
        QVERIFY(
            !plat::renameGuardedNoReplace(entry("home"), plat::UserPath(home.file("out/home")), nullptr, &why, &held));
        QCOMPARE(why, plat::removalGuardReason());
        QCOMPARE(rg_CopyOrMovePath(entry("home"), plat::UserPath(home.file("out/home")), true, false, &held), 0);
        QCOMPARE(lastTransferFailure(), plat::removalGuardReason());
        QCOMPARE(readRaw(home.file("out/first.txt")), QByteArray("1"));
        QCOMPARE(readRaw(home.file("home/kept.txt")), QByteArray("k"));
        QVERIFY(!plat::pathExists(home.file("out/home")));
    }

    // A line added to a file of a folder that is being moved, after that file was copied: the
    // source keeps it and is named; what did not change is moved.
    void editDuringAFolderMoveKeepsTheSource()
    {
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString src = home.file("tree");
        makeFile(src + "/notes.txt", "line 1\n");
        makeFile(src + "/sub/b.txt", "b");
        int appended = 0;
        TransferHook hook([&](plat::TransferStep step, const QString& path) {
            if (step == plat::TransferStep::Copied && path.endsWith("/notes.txt") && appended++ == 0)
                QVERIFY(append(src + "/notes.txt", "line 2\n"));
        });
        QCOMPARE(rg_CopyOrMovePath(src, other.file("tree"), true), 0);
        QCOMPARE(appended, 1);
        QCOMPARE(lastTransferFailure(), QStringLiteral("源文件在复制后被改动：tree/notes.txt"));
        QCOMPARE(readRaw(src + "/notes.txt"), QByteArray("line 1\nline 2\n"));
        QCOMPARE(readRaw(other.file("tree/notes.txt")), QByteArray("line 1\n"));
        QCOMPARE(namesIn(src), QStringList{"notes.txt"});
        QCOMPARE(readRaw(other.file("tree/sub/b.txt")), QByteArray("b"));
    }

    // A move that fails after some of its copies were made takes back only what it made, as it
    // made it: a copy another program saved over in the meantime, a file that appeared in a folder
    // the move made, and the mover's files behind a made folder swapped for a link all stay.
    void takeBackRemovesOnlyWhatItMade_data()
    {
        QTest::addColumn<QString>("race");
        QTest::newRow("copy saved over in place") << "in place";
        QTest::newRow("copy saved over by a rename") << "rename";
        QTest::newRow("new file in a made folder") << "new file";
        QTest::newRow("made folder swapped for a link") << "link";
    }
    void takeBackRemovesOnlyWhatItMade()
    {
        QFETCH(QString, race);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString src = home.file("tree"), mine = home.file("mover/docs"), out = other.file("tree");
        makeFile(src + "/sub/b.txt", "b");
        makeFile(src + "/sub/deeper/c.txt", "c");
        makeFile(mine + "/b.txt", "mine");
        plat::failForTesting(plat::FsOp::Copy, src + "/sub/deeper/c.txt");
        int acted = 0;
        TransferHook hook([&](plat::TransferStep step, const QString& path) {
            if (step != plat::TransferStep::Copied || !path.endsWith("/sub/b.txt") || acted++ > 0)
                return;
            if (race == "link")
                QVERIFY(swapForLink(out + "/sub", other.file("away"), mine));
            else if (race == "new file")
                QVERIFY(writeRaw(out + "/sub/new.txt", "new"));
            else
                QVERIFY(saveOver(path, "saved", race == "in place"));
        });
        QCOMPARE(rg_CopyOrMovePath(src, out, true), 0);
        QCOMPARE(acted, 1);
        QCOMPARE(readRaw(src + "/sub/b.txt"), QByteArray("b"));
        QCOMPARE(readRaw(src + "/sub/deeper/c.txt"), QByteArray("c"));
        QCOMPARE(readRaw(mine + "/b.txt"), QByteArray("mine"));
        if (race == "link") {
            QCOMPARE(readRaw(other.file("away/b.txt")), QByteArray("b"));  // not the move's any more
        } else if (race == "new file") {
            QCOMPARE(namesIn(out + "/sub"), QStringList{"new.txt"});
        } else {
            QCOMPARE(namesIn(out + "/sub"), QStringList{"b.txt"});
            QCOMPARE(readRaw(out + "/sub/b.txt"), QByteArray("saved"));
        }
    }

    // A move's copy whose new name cannot be made durable goes again, but only while it is the
    // file the copy made: one another program saved in its place since stays. A replacement stays
    // where it is, and what was saved over it is not replaced a second time.
    void failedNameSyncKeepsASavedFile_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("free name") << false;
        QTest::newRow("replacing") << true;
    }
    void failedNameSyncKeepsASavedFile()
    {
        QFETCH(bool, replace);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString source = home.file("a.txt"), target = other.file("a.txt");
        makeFile(source, "new");
        if (replace)
            makeFile(target, "old");
        plat::failForTesting(plat::FsOp::FolderSync, target);
        int saved = 0;
        TransferHook hook([&](plat::TransferStep step, const QString& path) {
            if (step == plat::TransferStep::Copied && path == target && saved++ == 0)
                QVERIFY(saveOver(target, "saved", false));
        });
        QCOMPARE(rg_CopyOrMovePath(source, target, true, replace), 0);
        QCOMPARE(saved, 1);
        QCOMPARE(readRaw(source), QByteArray("new"));
        QCOMPARE(readRaw(target), QByteArray("saved"));
    }

    // The folders a move makes are the mover's only until the move is done (another user cannot
    // swap what is inside them); then they get their source's mode.
    void madeFoldersOpenOnlyOnceMoved()
    {
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString src = home.file("tree"), out = other.file("tree");
        makeFile(src + "/group/a.txt", "a");
        for (const QString& folder : {src, src + "/group"})
            QCOMPARE(::chmod(plat::pathToBytes(folder).constData(), 0777), 0);
        QList<quint32> modesWhileMoving;
        TransferHook hook([&](plat::TransferStep step, const QString&) {
            if (step == plat::TransferStep::Removing && modesWhileMoving.isEmpty())
                modesWhileMoving = {plat::statPath(out).mode & 07777, plat::statPath(out + "/group").mode & 07777};
        });
        QCOMPARE(rg_CopyOrMovePath(src, out, true), 1);
        QCOMPARE(modesWhileMoving, QList<quint32>({0700, 0700}));
        QCOMPARE(plat::statPath(out).mode & 07777, 0777u);
        QCOMPARE(plat::statPath(out + "/group").mode & 07777, 0777u);
        QCOMPARE(readRaw(out + "/group/a.txt"), QByteArray("a"));
    }

    // A tree deeper than the longest path the kernel takes whole is copied, and moved to another
    // file system, whole: the walk goes folder by folder.
    void deepTreeCopiesAndMoves()
    {
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (!other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        QVERIFY(plat::makeFolderChain(home.file("deep")));
        testsupport::DeepChain chain(home.file("deep"), 80, [](int k) { return QByteArray::number(k); });
        QVERIFY(chain.ok());
        QVERIFY(plat::pathToBytes(chain.file(80)).size() > PATH_MAX);
        const QString top = chain.folder(1);
        const auto below = [&](const QString& base) { return base + chain.file(80).mid(top.size()); };
        QCOMPARE(rg_CopyOrMovePath(top, home.file("copy"), false), 1);
        QCOMPARE(readRaw(below(home.file("copy"))), QByteArray("80"));
        QCOMPARE(rg_CopyOrMovePath(top, other.file("moved"), true), 1);
        QCOMPARE(readRaw(below(other.file("moved"))), QByteArray("80"));
        QCOMPARE(readRaw(plat::joinPath(other.file("moved"), QString::fromLatin1(chain.fileName(1)))), QByteArray("1"));
        QVERIFY(!plat::pathExists(top));
        // The fixtures' own removal cannot reach that deep.
        QVERIFY(plat::removePathTree(home.file("copy")));
        QVERIFY(plat::removePathTree(other.file("moved")));
    }

    // The folders a copy makes take the source's permission bits less the umask, as its files do;
    // a move to another file system keeps them, setuid where the moved file keeps its owner and
    // group; a copy never makes a setuid or setgid file.
    void modesOfWhatACopyMakes_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QList<quint32>>("modes");  // the folder, the 0666 file, the 4755 file
        QTest::newRow("copy") << false << QList<quint32>{0755, 0644, 0755};
        QTest::newRow("move to another file system") << true << QList<quint32>{0777, 0666, 04755};
    }
    void modesOfWhatACopyMakes()
    {
        QFETCH(bool, move);
        QFETCH(QList<quint32>, modes);
        testsupport::TempHome home;
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        if (move && !other.onOtherFileSystemThan(home.path()))
            QSKIP("no second file system to move to (scripts/test gives one)");
        const QString src = home.file("tree"), out = move ? other.file("tree") : home.file("copy");
        makeFile(src + "/group/shared.txt", "s");
        makeFile(src + "/group/program", "p");
        QCOMPARE(::chmod(plat::pathToBytes(src + "/group").constData(), 0777), 0);
        QCOMPARE(::chmod(plat::pathToBytes(src + "/group/shared.txt").constData(), 0666), 0);
        QCOMPARE(::chmod(plat::pathToBytes(src + "/group/program").constData(), 04755), 0);
        QCOMPARE(plat::statPath(src + "/group/program").mode & 07777, 04755u);
        QCOMPARE(rg_CopyOrMovePath(src, out, move), 1);
        QCOMPARE((QList<quint32>{plat::statPath(out + "/group").mode & 07777,
                                 plat::statPath(out + "/group/shared.txt").mode & 07777,
                                 plat::statPath(out + "/group/program").mode & 07777}),
                 modes);
    }

    // A link at the target name is never written through: one there before (the prompt named
    // only the name), one planted after the name was found free, a folder to merge into swapped
    // for a link or for another folder after it was examined. The copy is refused and nothing
    // lands where the link leads.
    void targetLinkIsNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("race");
        QTest::addColumn<bool>("move");
        for (const bool move : {false, true}) {
            const char* what = move ? "move" : "copy";
            QTest::addRow("%s, link there before", what) << "before" << move;
            QTest::addRow("%s, link planted at a free name", what) << "free name" << move;
            QTest::addRow("%s, merge folder swapped for a link", what) << "merge link" << move;
            QTest::addRow("%s, merge folder swapped for a folder", what) << "merge folder" << move;
        }
    }
    void targetLinkIsNeverWrittenThrough()
    {
        QFETCH(QString, race);
        QFETCH(bool, move);
        testsupport::TempHome home;
        const QString src = home.file("tree"), elsewhere = home.file("elsewhere"), target = home.file("drop/pkg");
        makeFile(src + "/a.txt", "new");
        makeFile(src + "/sub/b.txt", "b");
        makeFile(elsewhere + "/a.txt", "theirs");
        QVERIFY(plat::makeFolderChain(home.file("drop")));
        const QByteArray targetBytes = plat::pathToBytes(target), elsewhereBytes = plat::pathToBytes(elsewhere);
        const QString why = QStringLiteral("目标文件夹在检查后被替换");
        if (race == "before") {
            // Without the answer to replace the name is taken; with it the link itself is replaced.
            QCOMPARE(::symlink(elsewhereBytes.constData(), targetBytes.constData()), 0);
            QCOMPARE(rg_CopyOrMovePath(src, target, move, false), 0);
            QCOMPARE(lastTransferFailure(), QStringLiteral("目标已存在"));
            QCOMPARE(rg_CopyOrMovePath(src, target, false, true), 1);
            QCOMPARE(plat::statPath(target, false).type, plat::FileType::Directory);
            QCOMPARE(readRaw(target + "/a.txt"), QByteArray("new"));
        } else {
            // The copy itself, told what was examined; the entry changes after that.
            if (race != "free name")
                QVERIFY(plat::makeFolderChain(target));
            QByteArray name;
            const plat::HeldFolder holder(plat::openFolderHolding(target, name));
            QVERIFY(holder.ok());
            const plat::EntryIdentity examined = plat::identityAt(holder.fd(), name.constData(), target);
            if (race == "merge link" || race == "merge folder")
                QCOMPARE(::rename(targetBytes.constData(), plat::pathToBytes(home.file("away")).constData()), 0);
            if (race == "merge folder")
                QVERIFY(plat::makeFolderChain(target));
            else
                QCOMPARE(::symlink(elsewhereBytes.constData(), targetBytes.constData()), 0);
            QByteArray sourceName;
            const plat::HeldFolder sourceHolder(plat::openFolderHolding(src, sourceName));
            plat::FolderCopy copy({.replaceExisting = true, .forMove = move});
            QCOMPARE(
                copy.copy(sourceHolder.fd(), sourceName, src, plat::statPath(src), holder.fd(), name, target, examined),
                plat::FolderCopy::End::Refused);
            QCOMPARE(copy.failure(), why);
            copy.takeBack();
            if (race == "merge folder")
                QCOMPARE(namesIn(target), QStringList());
        }
        QCOMPARE(namesIn(elsewhere), QStringList{"a.txt"});
        QCOMPARE(readRaw(elsewhere + "/a.txt"), QByteArray("theirs"));
        QCOMPARE(readRaw(src + "/a.txt"), QByteArray("new"));
        QCOMPARE(readRaw(src + "/sub/b.txt"), QByteArray("b"));
    }

    void freeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "a.txt" << QStringList{} << "a.txt";
        QTest::newRow("taken") << "a.txt" << QStringList{"a.txt"} << "a (1).txt";
        QTest::newRow("smallest free") << "a.txt" << QStringList{"a.txt", "a (2).txt"} << "a (1).txt";
        QTest::newRow("last dot") << "a.b.c" << QStringList{"a.b.c", "a.b (1).c"} << "a.b (2).c";
        QTest::newRow("no extension") << "README" << QStringList{"README"} << "README (1)";
        QTest::newRow("leading dot") << ".rc" << QStringList{".rc"} << ".rc (1)";
        QTest::newRow("a folder takes a name") << "d" << QStringList{"d/"} << "d (1)";
    }
    void freeNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        testsupport::TempHome home;
        for (const QString& t : taken) {
            if (t.endsWith('/'))
                QVERIFY(plat::makeFolderChain(home.file(t)));
            else
                QVERIFY(testsupport::writeRaw(home.file(t), "x"));
        }
        QCOMPARE(freeNameBeside(home.file(name)).path, home.file(expected));
    }

    // The search ends at once, with its reason, where no further number can help: a real 252-byte
    // name whose numbered names are too long, a name that cannot be examined, a stop request.
    void freeNameSearchEnds()
    {
        testsupport::TempHome home;
        const QString longName = home.file(QString(248, u'x') + QStringLiteral(".txt"));
        QCOMPARE(plat::pathToBytes(rg_GetFileName(longName)).size(), 252);
        QVERIFY(testsupport::writeRaw(longName, "x"));
        FreeName free = freeNameBeside(longName);
        QCOMPARE(free.end, FreeNameEnd::NameTooLong);
        QVERIFY(free.path.isEmpty());
        QCOMPARE(freeNameFailureText(free.end), QStringLiteral("自动改名后的文件名太长"));
        // Under a folder that does not exist (yet) the system answers every name as missing: a name
        // too long to be made is still not free.
        const QString missingFolder = home.file(QStringLiteral("not-yet/"));
        free = freeNameBeside(missingFolder + QString(252, u'y') + QStringLiteral(".txt"));
        QCOMPARE(free.end, FreeNameEnd::NameTooLong);
        QVERIFY(free.path.isEmpty());
        free = freeNameBeside(missingFolder + QString(248, u'y') + QStringLiteral(".txt"),
                              {.alsoTaken = [](const QString&) { return true; }});
        QCOMPARE(free.end, FreeNameEnd::NameTooLong);
        free = freeNameBeside(missingFolder + QString(251, u'y'));
        QCOMPARE(free.end, FreeNameEnd::Found);

        const QString a = home.file(QStringLiteral("a.txt"));
        QVERIFY(testsupport::writeRaw(a, "a"));
        plat::failForTesting(plat::FsOp::Stat, home.file(QStringLiteral("a (")));
        free = freeNameBeside(a);
        plat::clearFailuresForTesting();
        QCOMPARE(free.end, FreeNameEnd::Unexaminable);
        QCOMPARE(freeNameFailureText(free.end), QStringLiteral("无法检查目标文件夹"));

        int asked = 0;
        free = freeNameBeside(a, {.keepGoing = [&] { return ++asked < 3; }});
        QCOMPARE(free.end, FreeNameEnd::Found);
        QCOMPARE(free.path, home.file(QStringLiteral("a (1).txt")));
        free = freeNameBeside(a, {.alsoTaken = [&](const QString& p) { return p.contains(QStringLiteral(" (")); },
                                  .keepGoing = [&] { return ++asked < 5; }});
        QCOMPARE(free.end, FreeNameEnd::Stopped);
        QVERIFY(free.path.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
