// What the directory tree reads and changes on disk: its listing of sub-folders, new folder names
// and renaming, with names that are not UTF-8.
#include "support/test_support.h"
#include "tree/dir_tree_disk.h"

#include <QTest>

#include <unistd.h>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu;

namespace {

// Turns a listing into one string per folder, with "+" after those that have sub-folders: "b"
// holding "x" becomes "b+". A single comparison then covers names, order and the flag together.
QStringList names(const std::vector<ListedFolder>& listed)
{
    QStringList out;
    for (const ListedFolder& f : listed)
        out << f.name + (f.hasSubfolders ? QStringLiteral("+") : QString());
    return out;
}

// Written as hex because the other literals here are Unicode text, which could not carry these
// non-UTF-8 bytes to the disk.
const QByteArray GbkName = QByteArray::fromHex("c4e3bac3");

}  // namespace

// Real folders, files and links are made in a fresh home for each test, the function under test
// runs on them, and the disk is examined again afterwards. Injected failures stand in for errors
// that are hard to provoke for real.
class TestDirTreeDisk : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    // Runs before each data row too, so all nine rename rows start with their own untouched "a",
    // "b" and "f".
    void init() { m_home = std::make_unique<testsupport::TempHome>(); }
    void cleanup()
    {
        QVERIFY(testsupport::removeTree(plat::pathToBytes(m_home->path())));
        // The old home has to be destroyed here: otherwise make_unique in init() would build the
        // next one while the old one still exists.
        m_home.reset();
    }

    void listsVisibleFoldersAndLinksByName()
    {
        const QString t = m_home->file(QStringLiteral("t"));
        // "only" holds nothing but a hidden folder, while "b" holds a visible one. They are
        // created out of alphabetical order so that the sorting is really tested.
        for (const char* sub : {"c", ".h", "b/x", "only/.h", "z"})
            QVERIFY(plat::makeFolderChain(plat::joinPath(t, QString::fromLatin1(sub))));
        QVERIFY(testsupport::writeRaw(plat::joinPath(t, QStringLiteral("f")), "file"));
        const QByteArray raw = plat::pathToBytes(t);
        // Two links: "l" leads to the existing folder "z" and must be listed, "d" leads nowhere
        // and must be left out.
        QCOMPARE(::symlink((raw + "/z").constData(), (raw + "/l").constData()), 0);
        QCOMPARE(::symlink((raw + "/gone").constData(), (raw + "/d").constData()), 0);
        // Made with the raw bytes directly, so the name on disk does not depend on the path
        // conversion being tested.
        QCOMPARE(::mkdir((raw + '/' + GbkName).constData(), 0755), 0);

        const std::vector<ListedFolder> listed = listTreeSubfolders(t);
        // Absent are the hidden ".h", the file "f" and the dangling link "d". The name in GBK
        // bytes sorts after the ASCII ones.
        QCOMPARE(names(listed),
                 QStringList({QStringLiteral("b+"), QStringLiteral("c"), QStringLiteral("l"), QStringLiteral("only"),
                              QStringLiteral("z"), plat::pathFromBytes(GbkName)}));
        // The listed name must convert back to the same four bytes, or the folder could not be
        // opened again from its node.
        QCOMPARE(plat::pathToBytes(listed.back().name), GbkName);
        // A hidden sub-folder does not count, in line with the listing, which would show nothing
        // under this folder.
        QVERIFY(!hasTreeSubfolder(plat::joinPath(t, QStringLiteral("only"))));
        QVERIFY(hasTreeSubfolder(t));

        // A folder that cannot be read looks like one without sub-folders: an empty list and
        // false, the same as for an empty path.
        plat::failForTesting(plat::FsOp::List, t);
        QVERIFY(listTreeSubfolders(t).empty());
        QVERIFY(!hasTreeSubfolder(t));
        QVERIFY(listTreeSubfolders(QString()).empty());
    }

    void newFolderTakesTheFirstFreeNumber()
    {
        const QString t = m_home->path();
        plat::FolderIdentity madeIn;
        testsupport::ScriptedMessageBoxes boxes;
        QCOMPARE(createNewFolder(nullptr, plat::UserPath(t), madeIn), t + QStringLiteral("/新文件夹1"));
        const plat::FileInfo folder = plat::statPath(t);
        // madeIn receives the device and inode of the parent folder, not those of the folder just
        // created.
        QCOMPARE(madeIn, (plat::FolderIdentity{folder.device, folder.inode}));
        // Number 2 is now taken by a file, so the next free number is 3.
        QVERIFY(testsupport::writeRaw(t + QStringLiteral("/新文件夹2"), "a file takes the name too"));

        // Failing on number 3 also shows that 2 was passed over quietly: the one box names 3. The
        // trailing slash given with the parent is not doubled in that text.
        plat::failForTesting(plat::FsOp::MakeFolder, t + QStringLiteral("/新文件夹3"));
        QCOMPARE(createNewFolder(nullptr, plat::UserPath(t + QLatin1Char('/')), madeIn), QString());
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text,
                 QStringLiteral("创建文件夹失败：") + t + QStringLiteral("/新文件夹3（权限不足）"));
        plat::clearFailuresForTesting();
        QCOMPARE(createNewFolder(nullptr, plat::UserPath(t), madeIn), t + QStringLiteral("/新文件夹3"));
        QVERIFY(plat::statPath(t + QStringLiteral("/新文件夹3")).isDir());
        // A missing parent and a text that is not a path both give an empty result without a
        // message, so the count of boxes stays at 1.
        QCOMPARE(createNewFolder(nullptr, plat::UserPath(t + QStringLiteral("/missing")), madeIn), QString());
        QCOMPARE(createNewFolder(nullptr, plat::UserPath(QStringLiteral("我的电脑")), madeIn), QString());
        QCOMPARE(boxes.asked().size(), 1);

        // In a folder node: the folder of that name in the folder it was listed in.
        QCOMPARE(createNewFolder(nullptr, testsupport::listed(t + QStringLiteral("/新文件夹1/")), madeIn),
                 t + QStringLiteral("/新文件夹1/新文件夹1"));
        QVERIFY(plat::statPath(t + QStringLiteral("/新文件夹1/新文件夹1")).isDir());
    }

    // Each row gives a new name for the folder "a" and whether the rename should go through.
    void renameKeepsTheOldNameUnlessItIsSafe_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("new name") << QStringLiteral("新名") << true;
        // POSIX rename() silently replaces an empty folder, so this case needs a refusal before
        // the system call; an error from it would not come.
        QTest::newRow("taken by an empty folder") << QStringLiteral("b") << false;
        QTest::newRow("taken by a file") << QStringLiteral("f") << false;
        QTest::newRow("slash") << QStringLiteral("x/y") << false;
        QTest::newRow("climbs") << QStringLiteral("../b2") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("unchanged") << QStringLiteral("a") << false;
        // A name that is not UTF-8 is allowed as the new name and must reach the disk with its
        // bytes unchanged.
        QTest::newRow("gbk bytes") << plat::pathFromBytes(GbkName) << true;
    }
    void renameKeepsTheOldNameUnlessItIsSafe()
    {
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        const QString t = m_home->path();
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/a/inner")));
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/b")));
        QVERIFY(testsupport::writeRaw(t + QStringLiteral("/f"), "f"));
        QCOMPARE(renameFolderOnDisk(testsupport::listed(t + QStringLiteral("/a/")), newName), renamed);
        // "inner" travels with its parent, so it is at the old place exactly when the rename was
        // refused.
        QCOMPARE(plat::statPath(t + QStringLiteral("/a/inner")).isDir(), !renamed);
        if (renamed)
            QVERIFY(plat::statPath(plat::joinPath(t, newName) + QStringLiteral("/inner")).isDir());
        // Whatever the row, the neighbours stay as they were; comparing the content of "f" would
        // reveal a file that had been replaced.
        QVERIFY(plat::statPath(t + QStringLiteral("/b")).isDir());
        QCOMPARE(testsupport::readRaw(t + QStringLiteral("/f")), QByteArray("f"));
        QVERIFY(!plat::pathExists(m_home->file(QStringLiteral("b2"))));
    }

    // A rename takes a folder away from its name as a delete would: the (test's) home folder, a link
    // to it and a folder the removal guard cannot examine keep their names, as the delete keeps them.
    void renameOfAGuardedFolderIsRefused()
    {
        const QString t = m_home->path();
        const QString own = m_home->file(QStringLiteral("home"));
        QVERIFY(!renameFolderOnDisk(testsupport::listed(own), QStringLiteral("moved")));
        // The trailing slash must not let the same folder slip past the guard.
        QVERIFY(!renameFolderOnDisk(testsupport::listed(own + QStringLiteral("/")), QStringLiteral("moved")));
        const QString link = t + QStringLiteral("/to-home");
        QCOMPARE(::symlink(plat::pathToBytes(own).constData(), plat::pathToBytes(link).constData()), 0);
        QVERIFY(!renameFolderOnDisk(testsupport::listed(link), QStringLiteral("moved")));
        QVERIFY(plat::statPath(own).isDir());
        // The second argument false examines the link itself; following it would report the home
        // folder's type and say nothing about the link.
        QCOMPARE(plat::statPath(link, false).type, plat::FileType::Symlink);
        QVERIFY(!plat::pathExists(t + QStringLiteral("/moved")));

        const QString folder = t + QStringLiteral("/plain");
        QVERIFY(plat::makeFolderChain(folder));
        // With stat failing for this path the guard learns nothing about the folder, and not
        // knowing counts as a refusal.
        plat::failForTesting(plat::FsOp::Stat, folder, plat::InjectedFailure{-1, EIO, 2});
        QVERIFY(!renameFolderOnDisk(testsupport::listed(folder), QStringLiteral("moved")));
        // Cleared before the next check because statPath on this folder would run into the same
        // failure. The rename then succeeds, so only the failed examination had stopped it.
        plat::clearFailuresForTesting();
        QVERIFY(plat::statPath(folder).isDir());
        QVERIFY(renameFolderOnDisk(testsupport::listed(folder), QStringLiteral("moved")));
        QVERIFY(plat::statPath(t + QStringLiteral("/moved")).isDir());
    }

    void renameFromBytesAndFailure()
    {
        const QString t = m_home->path();
        // Joined as bytes and converted once, since the name has no form as ordinary text.
        const QString gbk = plat::pathFromBytes(plat::pathToBytes(t) + '/' + GbkName);
        QVERIFY(plat::makeFolderChain(gbk));
        QVERIFY(renameFolderOnDisk(testsupport::listed(gbk), QStringLiteral("你好")));
        QVERIFY(plat::statPath(t + QStringLiteral("/你好")).isDir());

        // This failure sits in the rename step itself, and is registered under the old path. The
        // result must be false with the folder still under its old name.
        plat::failForTesting(plat::FsOp::Rename, t + QStringLiteral("/你好"));
        QVERIFY(!renameFolderOnDisk(testsupport::listed(t + QStringLiteral("/你好")), QStringLiteral("别名")));
        QVERIFY(plat::statPath(t + QStringLiteral("/你好")).isDir());
    }
};

QTEST_MAIN(TestDirTreeDisk)
#include "tst_dir_tree_disk.moc"
