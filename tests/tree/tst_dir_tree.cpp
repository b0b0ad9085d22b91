// The directory tree over the tree box: its roots and node paths, listing on expansion, locating a
// path, renaming, favourites, the menu and keys, new folders and dropped files.
#include "config/config_store.h"
#include "platform/clipboard.h"
#include "platform/modal.h"
#include "platform/ui/input_state.h"
#include "platform/wall_clock.h"
#include "support/test_support.h"
#include "tree/dir_tree.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu;
using Menu = rg_VelmoraMuLuShuKuangCaiChanLei;

namespace {

// The bytes C4 E3 BA C3 are "你好" in GBK but not valid UTF-8: E3 cannot follow C4 there. A folder
// of this name shows whether bytes survive the trip through QString.
const QByteArray GbkName = QByteArray::fromHex("c4e3bac3");

// Volumes "/" and T/v for the lifetime of the object.
class TwoVolumes {
public:
    // Declare it before the ShownTree, so that the volumes are in place when the roots are built
    // and are dropped after the tree is gone. The lambda holds its own copy of t, because it is
    // called long after this constructor returns.
    explicit TwoVolumes(const QString& t)
    {
        setVolumeSourceForTesting([t] {
            // Each entry is a path and a label. A volume's node reads label, blank, path in
            // brackets, so the empty label gives " (/)" and the second entry "卷 (T/v)".
            return std::vector<TreeVolume>{{QStringLiteral("/"), QString()},
                                           {t + QStringLiteral("/v"), QStringLiteral("卷")}};
        });
    }
    // Without this the next test would still see the volume of a folder that belongs to this one.
    ~TwoVolumes() { setVolumeSourceForTesting(nullptr); }
};

// A shown directory tree with its roots built.
struct ShownTree {
    // The roots are built by rg_OnCreated, called here by hand, so a test sets its volumes and
    // makes its folders before it constructs this.
    ShownTree()
    {
        tree.create(nullptr, 0, 0, 379, 514);
        tree.show();
        tree.rg_OnCreated();
    }
    rg_VelmoraMuLuShuKuang1 tree;
    rg_VelmoraShuXingKuang& box() { return tree.rg_TreeBox; }
    // Exact match in node order, -1 if there is none. Children follow their parent, so searching
    // from the parent's index meets its child before a node of the same name further down. An
    // index is good only until nodes are inserted or removed before it; search again after that.
    qint32 find(const QString& text, qint32 from = 0)
    {
        for (qint32 i = from; i < box().nodeCount(); ++i) {
            if (box().rg_GetNodeText(i) == text)
                return i;
        }
        return -1;
    }
    // The texts come in node order, so a comparison checks the sorting of a listing as well as its
    // content.
    QStringList childTexts(qint32 node)
    {
        QList<qint32> children;
        box().rg_CollectChildren(-1, children, nullptr, node);
        QStringList texts;
        for (qint32 c : children)
            texts << box().rg_GetNodeText(c);
        return texts;
    }
    // Goes the way a user does: open the edit box on the node, type, commit. A failed QVERIFY
    // leaves just this helper, not the test that called it, although the test is marked as failed.
    void rename(qint32 node, const QString& to)
    {
        QVERIFY(box().rg_BeginRename(node, -1));
        box().renameBox()->setText(to);
        box().rg_CommitRename();
    }
};

// The folder lies beside the test program, outside the temporary home, so the pictures outlive the
// run. mkpath succeeds on an existing folder; one that could not be made shows up as a failed save
// in the tests.
QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

// Tests share one temporary home, and with it the settings and the trash, but each works in its
// own numbered folder. Hooks into the platform layer are global: some are reset in cleanup(),
// others by the object or the test that set them.
class TestDirTree : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    // Path of the temporary home, set in initTestCase. The user's folders are below it in "home",
    // the test folders beside that as "case1", "case2" and so on.
    QString m_t;
    // Counts the folders handed out. A data-driven test runs its function once for each row, so
    // every row gets a number of its own.
    int m_case = 0;

    // A fresh folder under the program's temporary home for each test.
    QString freshFolder()
    {
        const QString f = m_home->path() + QStringLiteral("/case") + QString::number(++m_case);
        plat::makeFolderChain(f);
        return f;
    }

private Q_SLOTS:
    // One home for the program: the trash's folder is read once per process.
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        m_t = m_home->path();
        // The desktop and documents roots resolve to these two folders, so both must exist before
        // the first tree is built.
        QVERIFY(plat::makeFolderChain(m_t + QStringLiteral("/home/Desktop")));
        QVERIFY(plat::makeFolderChain(m_t + QStringLiteral("/home/Documents/doc")));
    }
    void cleanupTestCase() { QVERIFY(testsupport::removeTree(plat::pathToBytes(m_home->path()))); }
    // QTest runs this after every test function and every data row, failed ones included. Handlers
    // set by a test hold references to its locals, and a Ctrl key left held or a failure left
    // injected would change the outcome of the next test.
    void cleanup()
    {
        plat::clearFailuresForTesting();
        plat::ui::clearHeldKeysForTesting();
        plat::setModalHandler(nullptr);
        plat::setUnixSecondsForTesting(nullptr);
    }

    void rootsAndNodePaths()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        ShownTree s;
        auto& box = s.box();
        QStringList roots;
        // Nodes form one flat list in display order, with the depth kept as a level; level 0 marks
        // a root.
        for (qint32 i = 0; i < box.nodeCount(); ++i) {
            if (box.rg_GetNodeLevel(i) == 0)
                roots << box.rg_GetNodeText(i);
        }
        QCOMPARE(roots, QStringList({QStringLiteral("桌面"), QStringLiteral("我的文档"), QStringLiteral("我的电脑"),
                                     QStringLiteral("系统夹"), QStringLiteral("收藏夹")}));
        const qint32 computer = s.find(QStringLiteral("我的电脑"));
        // State 2 is expanded and 0 collapsed. The computer root starts out expanded, so its
        // volumes are there without a key press.
        QCOMPARE(box.rg_GetNodeExpandState(computer), quint8(2));
        QCOMPARE(s.tree.rg_GetNodePath(computer), QStringLiteral("我的电脑"));
        // The first child sits directly behind its parent, so this is the first volume in the
        // table, "/".
        const qint32 rootVolume = computer + 1;
        QCOMPARE(box.rg_GetNodeText(rootVolume), QStringLiteral(" (/)"));
        QCOMPARE(box.rg_GetNodeIcon(rootVolume), 9);
        QCOMPARE(s.tree.rg_GetNodePath(rootVolume), QStringLiteral("/"));
        // This entry and the volume "/" both name the root folder, and the path must stay a single
        // slash. Other folder paths end in one slash too, which lets callers append a name
        // directly.
        QCOMPARE(s.tree.rg_GetNodePath(s.find(QStringLiteral("系统根目录"))), QStringLiteral("/"));
        QCOMPARE(s.tree.rg_GetNodePath(s.find(QStringLiteral("系统程序目录"))), QStringLiteral("/usr/"));
        QCOMPARE(s.tree.rg_GetNodePath(s.find(QStringLiteral("我的文档"))), m_t + QStringLiteral("/home/Documents/"));
        const qint32 favourite = s.find(QStringLiteral("本软件所在目录"));
        QCOMPARE(s.tree.rg_GetNodePath(favourite), m_home->programFolder() + QStringLiteral("/"));

        // The volume's path comes from its table entry, whatever its text says.
        const qint32 volume = s.find(QStringLiteral("卷 (") + t + QStringLiteral("/v)"));
        // The new text claims /etc. A path parsed out of the brackets would now lead there, and an
        // operation on the node would hit the wrong folder.
        box.rg_SetNodeState(volume, QStringLiteral("x (/etc)"), 255, 255);
        QCOMPARE(s.tree.rg_GetNodePath(volume), t + QStringLiteral("/v/"));

        // Folder b under folder a under "/".
        const qint32 a = box.rg_InsertChildNode(rootVolume, QStringLiteral("a"), 5, 4, 0);
        const qint32 b = box.rg_InsertChildNode(a, QStringLiteral("b"), 5, 4, 0);
        // The path is put together from the chain of nodes: "/" from the volume, then "a/", then
        // "b/".
        QCOMPARE(s.tree.rg_GetNodePath(b), QStringLiteral("/a/b/"));
        // A folder below a node without a folder path names no folder.
        const qint32 stray = box.rg_InsertChildNode(computer, QStringLiteral("c"), 5, 4, 0);
        // The computer node answers with its own text when asked for a path. Joining that with the
        // child would give a relative path such as "我的电脑/c/", so the answer is empty instead.
        QCOMPARE(s.tree.rg_GetNodePath(stray), QString());
        // Index -1 clears the selection; with no current node there is no current path.
        box.rg_SelectNode(-1);
        QCOMPARE(s.tree.rg_GetCurrentPath(), QString());
    }

    void locate_data()
    {
        QTest::addColumn<QString>("relative");  // below T; "" for the desktop itself
        QTest::addColumn<QString>("root");      // the level-0 ancestor of the node located
        QTest::addColumn<QString>("level1");    // its level-1 ancestor ("" for none)
        QTest::newRow("on volume T/v") << "/v/a"
                                       << "我的电脑"
                                       << "卷";
        // As plain text T/vx/a starts with T/v, yet it is not inside that volume. A prefix counts
        // only if it ends at a folder boundary, so this one belongs to "/".
        QTest::newRow("beside it, on /") << "/vx/a"
                                         << "我的电脑"
                                         << " (/)";
        // The volume "/" contains the desktop as well; the more specific root has to win. The node
        // found is then a root itself, so there is no level-1 ancestor to check.
        QTest::newRow("desktop itself") << "/home/Desktop"
                                        << "桌面"
                                        << "";
        QTest::newRow("below documents") << "/home/Documents/doc"
                                         << "我的文档"
                                         << "";
        // DESK is replaced by the full desktop path, so that path occurs in the middle of this
        // one. Searching for it anywhere but at the start would pick the desktop root.
        QTest::newRow("desktop path not at the start") << "/v/DESK/sub"
                                                       << "我的电脑"
                                                       << "卷";
    }
    void locate()
    {
        QFETCH(QString, relative);
        QFETCH(QString, root);
        QFETCH(QString, level1);
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        // Rows below /home/ use the shared home, where the desktop and documents roots point; the
        // others use this row's own folder.
        QString path = relative.startsWith(QLatin1String("/home/")) ? m_t + relative : t + relative;
        // mid(1) drops the leading slash to avoid a double one. With a home of /x, "/v/DESK/sub"
        // becomes "/v/x/home/Desktop/sub" below T.
        path.replace(QStringLiteral("DESK"), (m_t + QStringLiteral("/home/Desktop")).mid(1));
        QVERIFY(plat::makeFolderChain(path));
        ShownTree s;
        auto& box = s.box();
        qint32 chosen = 0;
        s.tree.rg_FolderChosen.bind([&](rg_VelmoraMuLuShuKuang1*, qint64, qint32) { ++chosen; });
        // The blanks around the path check that it is trimmed first, as pasted text often carries
        // some.
        const qint32 node = s.tree.rg_LocatePath(QStringLiteral("  ") + path + QStringLiteral(" "));
        QVERIFY(node >= 0);
        QCOMPARE(box.rg_GetCurrentNode(), node);
        QCOMPARE(s.tree.rg_GetCurrentPath(), path + QLatin1Char('/'));
        // Climbs by parent until level 0. For the desktop row the loop does not run, since the
        // node is already the root.
        qint32 top = node;
        while (box.rg_GetNodeLevel(top) > 0)
            top = box.rg_GetParentNode(top);
        QCOMPARE(box.rg_GetNodeText(top), root);
        if (!level1.isEmpty()) {
            qint32 up = node;
            while (box.rg_GetNodeLevel(up) > 1)
                up = box.rg_GetParentNode(up);
            // Just the start is compared, because a volume's text goes on with its path, which
            // differs from run to run.
            QVERIFY2(box.rg_GetNodeText(up).startsWith(level1), qPrintable(box.rg_GetNodeText(up)));
        }
        QVERIFY(chosen >= 1);
        // Relative and missing paths are never located.
        QDir::setCurrent(t);
        QCOMPARE(s.tree.rg_LocatePath(QStringLiteral(".")), -1);
        QCOMPARE(s.tree.rg_LocatePath(path + QStringLiteral("/missing")), -1);
        // A failed search leaves the current node where it was.
        QCOMPARE(box.rg_GetCurrentNode(), node);
    }

    void listingOnExpand()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        // Four cases in one tree: p has visible and hidden sub-folders, q a hidden one alone, r
        // none, and c in turn has a child. In p, c is made before b so that the order of creation
        // differs from the sorted one.
        for (const char* sub : {"v/p/c/x", "v/p/.h", "v/p/b", "v/q/.h", "v/r"})
            QVERIFY(plat::makeFolderChain(t + QLatin1Char('/') + QLatin1String(sub)));
        ShownTree s;
        auto& box = s.box();
        // The last node, current, must keep naming the same node while folders above it are listed.
        const qint32 last = box.nodeCount() - 1;
        const QString lastText = box.rg_GetNodeText(last);
        box.rg_SelectNode(last);
        qint32 chosen = 0;
        s.tree.rg_FolderChosen.bind([&](rg_VelmoraMuLuShuKuang1*, qint64, qint32) { ++chosen; });

        const qint32 volume = s.find(QStringLiteral("卷 (") + t + QStringLiteral("/v)"));
        // A folder with sub-folders has its expand box before they are read. The flag tells that
        // state from a listed folder, and the reading happens on the first expansion.
        QVERIFY(s.tree.isNotYetListed(volume));
        box.rg_SelectNode(volume);
        // Selecting the volume may itself report a chosen folder, so the count restarts right
        // before the key press.
        chosen = 0;
        box.rg_OnKey(plat::ui::VkRight, 0);
        QCOMPARE(chosen, 0);  // expanding reports no chosen folder
        QCOMPARE(s.childTexts(volume), QStringList({"p", "q", "r"}));
        const qint32 p = s.find(QStringLiteral("p"), volume);
        QVERIFY(s.tree.isNotYetListed(p));                                  // p has visible sub-folders
        QVERIFY(!box.rg_HasChildren(s.find(QStringLiteral("q"), volume)));  // only ".h": no expand box
        QCOMPARE(box.rg_GetCurrentNode(), volume);
        box.rg_SelectNode(p);
        box.rg_OnKey(plat::ui::VkRight, 0);
        // Sorted by name, and without the hidden ".h".
        QCOMPARE(s.childTexts(p), QStringList({"b", "c"}));
        QVERIFY(s.tree.isNotYetListed(s.find(QStringLiteral("c"), p)));

        // Collapsing and expanding again reads nothing more.
        const qint64 reads = s.tree.listingsRead();
        box.rg_OnKey(plat::ui::VkLeft, 0);
        QCOMPARE(box.rg_GetNodeExpandState(p), quint8(0));
        box.rg_OnKey(plat::ui::VkRight, 0);
        QCOMPARE(box.rg_GetNodeExpandState(p), quint8(2));
        QCOMPARE(s.tree.listingsRead(), reads);

        // Refreshing the current node finds a folder made outside the program.
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/p/a")));
        // Refresh must read the disk again although p is already listed. The index p stays valid,
        // since its new children are inserted behind it.
        s.tree.rg_RunCommand(Menu::RefreshChildren);
        QCOMPARE(s.childTexts(p), QStringList({"a", "b", "c"}));
        QCOMPARE(box.rg_GetNodeText(box.rg_GetCurrentNode()), QStringLiteral("p"));
        QCOMPARE(box.rg_GetNodeText(box.nodeCount() - 1), lastText);
    }

    void listingWhileTheTreeChanges()
    {
        // The listing pumps every 5000 entries; the pump here puts a node in front of the one
        // being listed.
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        // Exactly as many folders as it takes to reach the pump once. With 4999 the listing would
        // end undisturbed and the test would prove nothing.
        for (int i = 0; i < 5000; ++i)
            QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/f") + QString::number(i)));
        ShownTree s;
        auto& box = s.box();
        // Static, so that the pump lambda can use it without a capture. It doubles as the proof
        // that the pump ran, because the pump sets it to null.
        static rg_VelmoraShuXingKuang* changing = nullptr;
        changing = &box;
        // Each reading is 20 later than the last (20, 40, 60), so time passes for the code under
        // test without any waiting.
        plat::setTickSourceForTesting([] {
            static quint32 now = 0;
            return now += 20;
        });
        plat::setPumpForTesting([] {
            // Inserted under the first root, the node moves the volume one index down while its
            // listing is still under way. An index remembered from before the pump would now name
            // the node in front of it.
            if (changing)
                changing->rg_InsertChildNode(0, QStringLiteral("new"), 5, 4, 0, nullptr, 1);
            changing = nullptr;
        });
        const QString volumeText = QStringLiteral("卷 (") + t + QStringLiteral("/v)");
        const qint32 before = box.nodeCount();
        s.tree.rg_ListSubfolders(s.find(volumeText));
        // Both hooks go before the second listing, which has to run without interference.
        plat::setPumpForTesting(nullptr);
        plat::setTickSourceForTesting(nullptr);
        QVERIFY(changing == nullptr);  // the pump ran
        // Only the pump's node was added. The listing gave up whole instead of hanging some of the
        // 5000 folders on a wrong node.
        QCOMPARE(box.nodeCount(), before + 1);
        // The volume is looked up by text again, as its index has moved. Still marked as not
        // listed, it can be expanded later as if nothing had happened.
        QVERIFY(s.tree.isNotYetListed(s.find(volumeText)));
        // Listed again in peace, it gets its folders.
        s.tree.rg_ListSubfolders(s.find(volumeText));
        QCOMPARE(s.childTexts(s.find(volumeText)).size(), 5000);
    }

    void renames_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QString>("why");  // told in a box; empty: nothing told
        // POSIX rename() silently replaces an empty target folder, so the system call alone would
        // succeed here and b would be lost. The tree has to refuse with EEXIST.
        QTest::newRow("beside an empty folder of that name") << "b" << false << plat::errorText(EEXIST);
        // A slash would turn the rename into a move to another folder, and ".." names the parent,
        // so neither may reach the file system.
        QTest::newRow("slash") << "x/y" << false << QStringLiteral("不是有效的文件名");
        QTest::newRow("dot dot") << ".." << false << QStringLiteral("不是有效的文件名");
        // An empty name counts as giving up the edit: no rename and no message.
        QTest::newRow("empty") << "" << false << QString();
        QTest::newRow("new name") << "新名" << true << QString();
    }
    void renames()
    {
        QFETCH(QString, to);
        QFETCH(bool, renamed);
        QFETCH(QString, why);
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        // "inner" marks the folder that started as a, so after the rename it is possible to tell
        // which folder bears the name.
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/a/inner")));
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/b")));
        ShownTree s;
        const qint32 a = s.tree.rg_LocatePath(t + QStringLiteral("/v/a"));
        QVERIFY(a >= 0);
        testsupport::ScriptedMessageBoxes boxes;
        s.rename(a, to);
        QCOMPARE(boxes.asked().size(), why.isEmpty() ? 0 : 1);
        if (!why.isEmpty())
            QCOMPARE(boxes.asked()[0].text,
                     QStringLiteral("重命名失败：") + t + QStringLiteral("/v/a/（") + why + QStringLiteral("）"));
        // From here one set of checks serves both outcomes: the node's text, the folder on disk
        // and the node's path must agree on the same name. The index of a stays valid, because
        // renaming does not move the node.
        const QString shown = renamed ? to : QStringLiteral("a");
        QCOMPARE(s.box().rg_GetNodeText(a), shown);
        QVERIFY(plat::statPath(t + QStringLiteral("/v/") + shown + QStringLiteral("/inner")).isDir());
        // The neighbour b survives in every row, above all in the one that asks for its name.
        QVERIFY(plat::statPath(t + QStringLiteral("/v/b")).isDir());
        QCOMPARE(s.tree.rg_GetNodePath(a), t + QStringLiteral("/v/") + shown + QStringLiteral("/"));
    }

    // The tree renames, trashes and makes folders only in the folder it listed a node in: "shared"
    // swapped for a link to the user's own "victim", which holds a "proj" too, at the moment of the
    // act. Refused with the reason; nothing of victim's is touched.
    void actsOnlyInTheFolderItListed_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("rename") << int(Menu::Rename);
        QTest::newRow("delete to the trash") << int(Menu::Delete);
        QTest::newRow("new folder") << int(Menu::NewFolder);
    }
    void actsOnlyInTheFolderItListed()
    {
        QFETCH(int, command);
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        const QString shared = t + QStringLiteral("/v/shared"), victim = t + QStringLiteral("/victim");
        // Both folders hold a "proj", so after the swap the remembered path still resolves, but to
        // the victim's. "inner" and "keep" tell the two apart.
        QVERIFY(plat::makeFolderChain(shared + QStringLiteral("/proj/inner")));
        QVERIFY(plat::makeFolderChain(victim + QStringLiteral("/proj/keep")));
        ShownTree s;
        const qint32 node = s.tree.rg_LocatePath(shared + QStringLiteral("/proj"));
        QVERIFY(node >= 0);
        // Moves the real folder to v/away and puts a link to victim in its place, under the old
        // name. A check made by path alone would notice nothing.
        const auto swap = [&] {
            QCOMPARE(::rename(plat::pathToBytes(shared).constData(),
                              plat::pathToBytes(t + QStringLiteral("/v/away")).constData()),
                     0);
            QCOMPARE(::symlink(plat::pathToBytes(victim).constData(), plat::pathToBytes(shared).constData()), 0);
        };
        // The delete's question is answered, and the folder swapped, as the act begins.
        QStringList asked;
        // Records each box and answers OK. For the delete, the first box is the question, so the
        // swap falls between the user's consent and the act. The size test keeps the failure
        // message that follows from swapping again.
        plat::setMessageBoxHandler([&](const plat::MessageBoxRequest& request) {
            asked << request.text;
            if (asked.size() == 1 && command == Menu::Delete)
                swap();
            return int(plat::IdOk);
        });
        // Rename and new folder ask nothing beforehand, so the swap comes right before the
        // command.
        if (command == Menu::Rename) {
            swap();
            s.rename(node, QStringLiteral("renamed"));
        } else if (command == Menu::NewFolder) {
            swap();
            s.tree.rg_RunCommand(command);
            // Should a folder have been made after all, its edit box is open; committing finishes
            // the operation, so that the checks below see its full effect.
            if (s.box().renameBox()->isVisible())
                s.box().rg_CommitRename();
        } else {
            s.tree.rg_RunCommand(command);
        }
        // The handler refers to locals of this function and cleanup() does not remove it, so it
        // must go before the function ends.
        plat::setMessageBoxHandler({});
        const QString heading = command == Menu::Rename   ? QStringLiteral("重命名失败：")
                                : command == Menu::Delete ? QStringLiteral("删除到回收站失败：")
                                                          : QStringLiteral("创建文件夹失败：");
        QVERIFY(!asked.isEmpty());
        // The last box is the refusal. It names the folder by the path under which the tree had
        // listed it, not by where the link leads.
        QCOMPARE(asked.last(),
                 heading + shared + QStringLiteral("/proj/（所在文件夹已被替换，不是列出时的那个文件夹）"));
        QCOMPARE(s.box().rg_GetNodeText(node), QStringLiteral("proj"));
        // Whole listings are compared, so an extra "renamed" or new folder would show up as well
        // as a missing one, both here and one level down.
        QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"proj"}));
        QCOMPARE(QDir(victim + QStringLiteral("/proj")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"keep"}));
        // The folder moved aside is intact too, and nothing called proj has reached the trash of
        // the temporary home.
        QVERIFY(plat::statPath(t + QStringLiteral("/v/away/proj/inner")).isDir());
        QVERIFY(!plat::pathExists(m_t + QStringLiteral("/home/.local/share/Trash/files/proj")));
    }

    void refusedRenamesAndKeysOnVolumes()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        ShownTree s;
        auto& box = s.box();
        testsupport::ScriptedMessageBoxes boxes;
        // A volume, the root above it and a fixed system entry: nodes whose text is a label rather
        // than the name of a folder the user may change.
        for (const QString& text : {QStringLiteral(" (/)"), QStringLiteral("我的电脑"), QStringLiteral("系统根目录")}) {
            box.rg_SelectNode(s.find(text));
            // Function keys have consecutive codes, so F1 + 1 is F2.
            box.rg_OnKey(plat::ui::VkF1 + 1, 0);  // F2
            QVERIFY2(!box.renameBox()->isVisible(), qPrintable(text));
            box.rg_OnKey(46, 0);  // Del: greyed, nothing asked
        }
        QCOMPARE(boxes.asked().size(), 0);
        QCOMPARE(box.rg_GetNodeText(s.find(QStringLiteral("我的电脑")) + 1), QStringLiteral(" (/)"));
    }

    void nonUtf8FolderListsRenamesAndTrashes()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        // Paths are built and compared as raw bytes, because a QString made from them in the usual
        // way would lose the name.
        const QByteArray v = plat::pathToBytes(t) + "/v";
        QVERIFY(plat::makeFolderChain(plat::pathFromBytes(v + "/" + GbkName + "/x")));
        ShownTree s;
        auto& box = s.box();
        const QString odd = plat::pathFromBytes(v + "/" + GbkName);
        const qint32 node = s.tree.rg_LocatePath(odd);
        QVERIFY(node >= 0);
        QCOMPARE(plat::pathToBytes(s.tree.rg_GetCurrentPath()), v + "/" + GbkName + "/");
        // Shown, copied and offered for renaming as its GBK reading "你好".
        QStringList drawn;
        // With this switch on, painting asks the handler for the text of the nodes it draws, which
        // shows what appears on screen without reading pixels.
        box.rg_AskNodeText = 1;
        box.rg_QueryNodeText.bind([&](rg_VelmoraShuXingKuang*, qint64, qint32, QString& text) { drawn << text; });
        box.rg_Paint();
        QVERIFY2(drawn.contains(QStringLiteral("你好")), qPrintable(drawn.join(u'|')));
        box.rg_AskNodeText = 0;
        s.tree.rg_RunCommand(Menu::CopyName);
        QCOMPARE(plat::recordedClipboardText(), QStringLiteral("你好"));
        s.tree.rg_RunCommand(Menu::CopyPath);
        QCOMPARE(plat::recordedClipboardText(), t + QStringLiteral("/v/你好/"));
        QVERIFY(box.rg_BeginRename(node, -1));
        QCOMPARE(box.renameBox()->text(), QStringLiteral("你好"));
        // The text in the box is the GBK reading, not the name as stored. Taken as a new name it
        // would turn the folder into its UTF-8 spelling, so an unchanged text must be recognised
        // and dropped.
        box.rg_CommitRename();  // unchanged: renames nothing
        QCOMPARE(plat::pathToBytes(s.tree.rg_GetCurrentPath()), v + "/" + GbkName + "/");
        QVERIFY(plat::statPath(odd + QStringLiteral("/x")).isDir());
        // A name really typed is written as UTF-8, and the folder's content moves along with it.
        s.rename(node, QStringLiteral("好"));
        QVERIFY(plat::statPath(t + QStringLiteral("/v/好/x")).isDir());
        // The other way round: a text that stands for raw bytes is written back as those same
        // bytes, not as a converted form.
        s.rename(node, plat::pathFromBytes(GbkName));
        QCOMPARE(plat::pathToBytes(s.tree.rg_GetCurrentPath()), v + "/" + GbkName + "/");

        testsupport::ScriptedMessageBoxes boxes({plat::IdOk});
        const qint32 before = box.nodeCount();
        // The injected failure hits the removal of this one folder. The message shows the readable
        // name, and the node has to stay as long as the folder does.
        plat::failForTesting(plat::FsOp::Remove, odd);
        box.rg_OnKey(46, 0);
        QCOMPARE(boxes.asked().last().text, QStringLiteral("删除到回收站失败：") + t + QStringLiteral("/v/你好/（") +
                                                QStringLiteral("权限不足）"));
        QCOMPARE(box.nodeCount(), before);
        plat::clearFailuresForTesting();
        box.rg_OnKey(46, 0);
        QVERIFY(!plat::pathExists(odd));
        // With the failure cleared the same key trashes the folder, and its node goes together
        // with the ones below it.
        QVERIFY(box.nodeCount() < before);
        QVERIFY(s.find(plat::pathFromBytes(GbkName)) < 0);
    }

    void favourites()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/fav/sub")));
        ShownTree s;
        const qint64 now = 1900000000;
        // A favourite's id is the time of its creation in seconds. Stopping the clock makes two
        // additions fall into the same second, where equal ids would make them impossible to tell
        // apart.
        plat::setUnixSecondsForTesting([now] { return now; });
        auto& box = s.box();
        const qint32 folder = s.tree.rg_LocatePath(t + QStringLiteral("/v/fav"));
        QVERIFY(folder >= 0);
        box.rg_OnKey(118, 0);  // F7
        // The key and the menu item each add one, so the same folder may be a favourite twice. The
        // second gets the next free id, 1900000001.
        s.tree.rg_RunCommand(Menu::AddFavourite);
        QCOMPARE(box.rg_GetNodeText(box.rg_GetCurrentNode()), QStringLiteral("fav"));  // the current node stays
        // Collects the ids of the favourites named "fav" in node order. One with a wrong path or
        // no expand box yields -1, so a single list comparison covers all three properties.
        auto favouriteIds = [&]() -> QList<qint64> {
            QList<qint64> ids;
            const qint32 root = box.rg_FindFavouritesRoot();
            QList<qint32> children;
            box.rg_CollectChildren(-1, children, nullptr, root);
            for (qint32 c : children) {
                if (box.rg_GetNodeText(c) == QStringLiteral("fav")) {
                    // A favourite without its path or its expand box counts as wrong.
                    const bool whole =
                        s.tree.rg_GetNodePath(c) == t + QStringLiteral("/v/fav/") && s.tree.isNotYetListed(c);
                    ids << (whole ? box.rg_GetNodeData(c) : -1);
                }
            }
            return ids;
        };
        QCOMPARE(favouriteIds(), QList<qint64>({now, now + 1}));
        // A rebuild makes the favourites anew from what was stored, so ids and order must have
        // been saved along with the paths.
        s.tree.rg_RebuildTree();
        QCOMPARE(favouriteIds(), QList<qint64>({now, now + 1}));

        // Ctrl+OK on the program's folder: its path is shown, it stays, the favourite goes.
        const qint32 program = s.find(QStringLiteral("本软件所在目录"));
        const qint64 programId = box.rg_GetNodeData(program);
        box.rg_SelectNode(program);
        // With Ctrl held the delete has two effects, one on the folder and one on the favourite.
        // The first fails for the program's own folder, and the second must happen all the same.
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, true);
        testsupport::ScriptedMessageBoxes boxes({plat::IdOk});
        s.tree.rg_RunCommand(Menu::Delete);
        // The question showing the path, then the refusal.
        QCOMPARE(boxes.asked().size(), 2);
        QVERIFY(boxes.asked()[0].text.contains(plat::displayPath(m_home->programFolder())));
        QVERIFY(boxes.asked()[1].text.startsWith(QStringLiteral("不能将此文件夹删除到回收站：")));
        QVERIFY(plat::statPath(m_home->programFolder()).isDir());
        QCOMPARE(s.find(QStringLiteral("本软件所在目录")), -1);
        s.tree.rg_RebuildTree();
        // The removal has to outlast a rebuild. The search goes by icon and id together, since the
        // id alone could equal the data of some other kind of node.
        for (qint32 i = 0; i < box.nodeCount(); ++i)
            QVERIFY(!(box.rg_GetNodeIcon(i) == 3 && box.rg_GetNodeData(i) == programId));
    }

    void menuOnNodes()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/m")));
        ShownTree s;
        auto& box = s.box();
        QStringList greyed;
        int answer = 0;
        QImage shot;
        // Takes the place of the menu's own event loop: it notes the greyed items and returns the
        // scripted choice, where 0 stands for nothing chosen. The text is cut at the tab, which
        // separates the shortcut from the name.
        plat::setModalHandler([&](const plat::ModalRequest& r) {
            greyed.clear();
            auto* menu = qobject_cast<QMenu*>(r.subject);
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator() && !a->isEnabled())
                    greyed << a->text().section(QLatin1Char('\t'), 0, 0);
            }
            // The menu is never shown on screen, so it needs its size set before it can be drawn
            // into an image.
            menu->adjustSize();
            shot = menu->grab().toImage();
            return answer;
        });
        qint32 rightClicks = 0;
        s.tree.rg_RightClicked.bind([&](rg_VelmoraMuLuShuKuang1*, qint64) { ++rightClicks; });
        box.rg_SelectNode(s.find(QStringLiteral("我的电脑")));
        s.tree.rg_OnRightClicked();
        // The computer node has no folder behind it, so whatever needs a path is off. The volume
        // below has one and loses just the items that would rename, remove or bookmark it.
        QCOMPARE(greyed, QStringList({"打开", "重命名", "删除", "新建", "复制路径", "刷新子目录", "加入收藏夹"}));
        box.rg_SelectNode(s.find(QStringLiteral(" (/)")));
        s.tree.rg_OnRightClicked();
        QCOMPARE(greyed, QStringList({"重命名", "删除", "加入收藏夹"}));
        QCOMPARE(rightClicks, 2);

        // A chosen item runs on the current node.
        s.tree.rg_LocatePath(t + QStringLiteral("/v/m"));
        answer = Menu::CopyPath;
        s.tree.rg_OnRightClicked();
        // An ordinary folder offers everything.
        QVERIFY(greyed.isEmpty());
        QCOMPARE(plat::recordedClipboardText(), t + QStringLiteral("/v/m/"));
        // The key copies the bare name, while the menu item above copied the full path with its
        // slash.
        box.rg_OnKey('C', 0xA000);
        QCOMPARE(plat::recordedClipboardText(), QStringLiteral("m"));
        QVERIFY(shot.save(screenshotFolder() + QStringLiteral("/dir_tree_popup.png")));
    }

    void newFolderOpensItsRename()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        // Names 1 and 2 are taken, so the first free one is 3 and, on the second pass, 4.
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/n/新文件夹1")));
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/n/新文件夹2")));
        ShownTree s;
        auto& box = s.box();
        // Once not yet listed (listed first, then located), once listed (appended as last child).
        for (const char* made : {"新文件夹3", "新文件夹4"}) {
            // After the first pass the new folder is current, so n has to be located again or the
            // next folder would be made inside it.
            QVERIFY(s.tree.rg_LocatePath(t + QStringLiteral("/v/n")) >= 0);
            s.tree.rg_RunCommand(Menu::NewFolder);
            QVERIFY(plat::statPath(t + QStringLiteral("/v/n/") + QString::fromUtf8(made)).isDir());
            QCOMPARE(s.tree.rg_GetCurrentPath(), t + QStringLiteral("/v/n/") + QString::fromUtf8(made) + "/");
            QVERIFY(box.renameBox()->isVisible());
            // The edit box offers the name given on disk. Committing it as it stands keeps the
            // folder and closes the box for the next pass.
            QCOMPARE(box.renameBox()->text(), QString::fromUtf8(made));
            box.rg_CommitRename();
        }
        QCOMPARE(s.childTexts(s.find(QStringLiteral("n"))),
                 QStringList({"新文件夹1", "新文件夹2", "新文件夹3", "新文件夹4"}));
    }

    void droppedFilesReachTheTree()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        ShownTree s;
        s.tree.registerDropTarget();
        s.tree.registerDropTarget();  // a second registration adds no record
        qsizetype records = 0;
        // The list of drop windows is shared by the whole program, so just the records of this
        // surface are counted.
        for (const auto& r : rg_Velmora_MingLingJi::rg_DropWindowList)
            records += r.window == s.box().displaySurface() ? 1 : 0;
        QCOMPARE(records, 1);
        QStringList got;
        qint32 events = 0;
        s.tree.rg_FilesDropped.bind([&](rg_VelmoraMuLuShuKuang1*, qint64, const QStringList& paths) {
            ++events;
            got = paths;
        });
        // QUrl::fromLocalFile takes a QString and encodes it as UTF-8, so the URI for this name is
        // written by percent-encoding its raw bytes, with slashes left alone.
        const QByteArray odd = plat::pathToBytes(t) + "/" + GbkName;
        // A URI list separates its entries with CRLF. The last one has no line end here and must
        // be read as well.
        QByteArray uris = QUrl::fromLocalFile(t + QStringLiteral("/a.txt")).toEncoded() + "\r\n" + "file://" +
                          odd.toPercentEncoding("/") + "\r\n" +
                          QUrl::fromLocalFile(QStringLiteral("/a.b/c")).toEncoded();
        QMimeData mime;
        // The events keep a pointer to this object, so it has to live until both have been
        // handled.
        mime.setData(QStringLiteral("text/uri-list"), uris);
        QWidget* surface = s.box().displaySurface();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &drop);
        // One drop is one event carrying all the paths, in the order of the list.
        QCOMPARE(events, 1);
        QCOMPARE(got.size(), 3);
        QCOMPARE(plat::pathToBytes(got[1]), odd);
        QCOMPARE(got[2], QStringLiteral("/a.b/c"));
    }

    void checksAndClipboardJumps()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        for (const char* sub : {"v/k/a", "v/k/b", "v/k/c"})
            QVERIFY(plat::makeFolderChain(t + QLatin1Char('/') + QLatin1String(sub)));
        // A file inside b, so that the clipboard can later name something that is not a folder.
        QVERIFY(testsupport::writeRaw(t + QStringLiteral("/v/k/b/file.txt"), "x"));
        ShownTree s;
        auto& box = s.box();
        // The texts of the checked nodes in node order, read afresh on each call.
        auto checked = [&] {
            QList<qint32> nodes;
            box.rg_CollectCheckedNodes(nodes, nullptr, nullptr, nullptr);
            QStringList texts;
            for (qint32 n : nodes)
                texts << box.rg_GetNodeText(n);
            return texts;
        };
        const qint32 k = s.tree.rg_LocatePath(t + QStringLiteral("/v/k"));
        box.rg_OnKey(plat::ui::VkRight, 0);
        QCOMPARE(checked(), QStringList({"k"}));  // one mark follows the current node
        box.rg_SelectNode(s.find(QStringLiteral("a"), k));
        QCOMPARE(checked(), QStringList({"a"}));
        // With a single mark, selecting k also brings the mark back to it. That is why k is in the
        // list below although the command checks its children.
        box.rg_SelectNode(k);
        s.tree.rg_RunCommand(Menu::CheckChildren);
        QCOMPARE(checked(), QStringList({"k", "a", "b", "c"}));
        box.rg_SelectNode(s.find(QStringLiteral("b"), k));  // several marks stay as they are
        QCOMPARE(checked(), QStringList({"k", "a", "b", "c"}));
        box.rg_SelectNode(k);
        // Held Ctrl turns the command around: the children lose their marks and k keeps its own.
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, true);
        s.tree.rg_RunCommand(Menu::CheckChildren);
        QCOMPARE(checked(), QStringList({"k"}));

        // A file on the clipboard goes to its folder; a missing path is told.
        testsupport::ScriptedMessageBoxes boxes;
        QGuiApplication::clipboard()->setText(t + QStringLiteral("/v/k/b/file.txt"));
        s.tree.rg_RunCommand(Menu::GoToClipboardPath);
        QCOMPARE(s.tree.rg_GetCurrentPath(), t + QStringLiteral("/v/k/b/"));
        // The text fits the nodes k and b on screen, but it is a relative path and is refused. The
        // message quotes it as it stood on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("k/b"));
        s.tree.rg_RunCommand(Menu::GoToClipboardPath);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, QStringLiteral("剪贴板中的路径不存在：k/b"));
        // The failed jump leaves the current node alone.
        QCOMPARE(s.tree.rg_GetCurrentPath(), t + QStringLiteral("/v/k/b/"));
    }

    void grabOfTheTree()
    {
        const QString t = freshFolder();
        TwoVolumes volumes(t);
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/照片/2024/夏天")));
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/文档/信件")));
        ShownTree s;
        // Locating 2024 opens the folders above it, which brings long rows into view for the width
        // check and the picture.
        QVERIFY(s.tree.rg_LocatePath(t + QStringLiteral("/v/照片/2024")) >= 0);
        // The surface is as wide as the widest row, though it was sized before the tree box was.
        QVERIFY(s.box().rg_WidestRow > 0);
        QVERIFY(s.box().displaySurface()->width() >= s.box().rg_WidestRow);
        const QImage shot = s.tree.grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(screenshotFolder() + QStringLiteral("/dir_tree.png")));
    }
};

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so its moc output has to be included below it.
QTEST_MAIN(TestDirTree)
#include "tst_dir_tree.moc"
