// "删除" in the directory tree: folders and favourites, the questions, the trash and its failures.
#include "config/config_store.h"
#include "platform/ui/input_state.h"
#include "platform/wall_clock.h"
#include "support/test_support.h"
#include "tree/dir_tree_delete.h"
#include "tree/dir_tree_folders.h"

#include <QTest>

#include <cerrno>
#include <cstring>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu;
using rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei;

namespace {
// The bytes c4 e3 ba c3 are not valid UTF-8, so a path holding them has to be joined as bytes and
// converted with pathFromBytes.
const QByteArray GbkName = QByteArray::fromHex("c4e3bac3");
}  // namespace

using testsupport::listed;

// Scripted message boxes answer the questions of the delete functions, and the tests then compare
// the recorded texts with what is left on disk and in the store. The home is shared by all tests,
// while injected failures and held keys last for one test at most.
class TestDirTreeDelete : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    // One home for the program: the trash's folder is read once per process.
    void initTestCase() { m_home = std::make_unique<testsupport::TempHome>(); }
    void cleanupTestCase() { QVERIFY(testsupport::removeTree(plat::pathToBytes(m_home->path()))); }
    // QtTest runs this after each test function, including one that a failed check left early, so
    // a held Ctrl or an injected failure cannot change the outcome of the next test.
    void cleanup()
    {
        plat::clearFailuresForTesting();
        plat::ui::clearHeldKeysForTesting();
    }

    void folderGoesToTheTrashOnOk()
    {
        const QString folder = plat::pathFromBytes(plat::pathToBytes(m_home->path()) + "/d/" + GbkName);
        QVERIFY(plat::makeFolderChain(folder));
        {
            // Cancel has to end the matter after one question: the result is false and the folder
            // is still there.
            testsupport::ScriptedMessageBoxes boxes({plat::IdCancel});
            QVERIFY(!deleteFolderToTrash(nullptr, listed(folder)));
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].text, QStringLiteral("确定要删除到回收站吗？") + plat::displayPath(folder));
            QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
            QVERIFY(plat::statPath(folder).isDir());
        }
        {
            // One scripted answer is enough for this block, although the confirmation is followed
            // by a failure message.
            testsupport::ScriptedMessageBoxes boxes({plat::IdOk});
            // The failure is tied to this one path. After it is cleared the same call succeeds,
            // which shows that nothing else had held the folder back.
            plat::failForTesting(plat::FsOp::Remove, folder);
            QVERIFY(!deleteFolderToTrash(nullptr, listed(folder)));
            QCOMPARE(boxes.asked().size(), 2);
            QCOMPARE(boxes.asked()[1].text,
                     QStringLiteral("删除到回收站失败：") + plat::displayPath(folder) + QStringLiteral("（权限不足）"));
            QVERIFY(plat::statPath(folder).isDir());
            plat::clearFailuresForTesting();
            QVERIFY(deleteFolderToTrash(nullptr, listed(folder)));
            QVERIFY(!plat::pathExists(folder));
        }
        {
            testsupport::ScriptedMessageBoxes boxes({plat::IdOk});
            QVERIFY(!deleteFolderToTrash(nullptr, listed(m_home->programFolder())));
            // Only the last box is compared, so this check does not depend on how many questions
            // came before the refusal.
            QCOMPARE(boxes.asked().last().text,
                     QStringLiteral("不能将此文件夹删除到回收站：") + m_home->programFolder());
            QVERIFY(plat::statPath(m_home->programFolder()).isDir());
        }
    }

    void favouriteWithCtrlKeepsTheProgramFolder()
    {
        rg_VelmoraPeiZhiLei store;
        // The section is still empty, so reading it creates the default favourite, which points at
        // the program folder and gets the given time as its id.
        const std::vector<Favourite> favourites = readFavourites(store, QStringLiteral("目录树"), 1700000000);
        QCOMPARE(favourites.size(), std::size_t(1));
        const Favourite& own = favourites[0];
        // Ctrl must be down before the call, because deleteFavourite runs through its question and
        // the choice about the folder without returning here.
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, true);
        testsupport::ScriptedMessageBoxes boxes({plat::IdOk});
        // The result is true although the folder is refused: it reports that the favourite was
        // removed, not that the folder went with it.
        QVERIFY(deleteFavourite(nullptr, store, QStringLiteral("目录树"), own.id, own.name, own.path));
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[0].text,
                 QStringLiteral("确定要删除收藏项吗？本软件所在目录\r\n") + m_home->programFolder() +
                     QStringLiteral("/\r\n(如果需要连同收藏指向的文件夹一起删除，请按下Ctrl键再点击确定按钮)"));
        QCOMPARE(boxes.asked()[1].text,
                 QStringLiteral("不能将此文件夹删除到回收站：") + m_home->programFolder() + QLatin1Char('/'));
        QVERIFY(plat::statPath(m_home->programFolder()).isDir());
        QStringList keys;
        // No key may remain in the section, so the name and the path of the favourite must both be
        // gone.
        store.findEntries(keys, QString(), QString(), QStringLiteral("目录树_收藏夹"), QString(), QString());
        QVERIFY(keys.isEmpty());
    }

    void favouriteWithoutCtrlKeepsItsFolder()
    {
        const QString folder = m_home->file(QStringLiteral("fav"));
        QVERIFY(plat::makeFolderChain(folder));
        rg_VelmoraPeiZhiLei store;
        // A pinned clock makes the id predictable, as addFavourite takes it from the current
        // second.
        plat::setUnixSecondsForTesting([] { return qint64(5); });
        const qint64 id =
            addFavourite(store, QStringLiteral("目录树"), QStringLiteral("收"), folder + QLatin1Char('/'));
        // Lifted here because cleanup() resets failures and keys but not the clock.
        plat::setUnixSecondsForTesting(nullptr);
        {
            testsupport::ScriptedMessageBoxes boxes({plat::IdCancel});
            QVERIFY(!deleteFavourite(nullptr, store, QStringLiteral("目录树"), id, QStringLiteral("收"), folder));
            QCOMPARE(readFavourites(store, QStringLiteral("目录树"), 9).size(), std::size_t(1));
        }
        testsupport::ScriptedMessageBoxes boxes({plat::IdOk});
        QVERIFY(deleteFavourite(nullptr, store, QStringLiteral("目录树"), id, QStringLiteral("收"), folder));
        // A single box means that without Ctrl the folder is neither asked about separately nor
        // refused; it simply stays.
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(plat::statPath(folder).isDir());

        // With Ctrl the folder goes to the trash too.
        const qint64 again = addFavourite(store, QStringLiteral("目录树"), QStringLiteral("收"), folder);
        // The key stays down until cleanup(), so checks that need it released belong above this
        // line.
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, true);
        QVERIFY(deleteFavourite(nullptr, store, QStringLiteral("目录树"), again, QStringLiteral("收"), folder));
        QVERIFY(!plat::pathExists(folder));
    }
};

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included after it;
// without that include the program does not link.
QTEST_MAIN(TestDirTreeDelete)
#include "tst_dir_tree_delete.moc"
