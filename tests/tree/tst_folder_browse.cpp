// The folder-browse window: what it shows for the initial path, what "确定" returns, drops, pasting,
// "新建", and that the window object is gone once the call returns.
#include "platform/modal.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "tree/folder_browse.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu;

namespace {

// Gives the tree the volumes "/" and t for the lifetime of the object. As t also lies below "/",
// the test folders can be reached through both.
class OneVolume {
public:
    explicit OneVolume(const QString& t)
    {
        // The lambda is called after the constructor has returned, so t is captured by value.
        setVolumeSourceForTesting([t] {
            return std::vector<TreeVolume>{{QStringLiteral("/"), QString()}, {t, QStringLiteral("测试")}};
        });
    }
    ~OneVolume() { setVolumeSourceForTesting(nullptr); }
};

// Answers the window's modal run with the given action on the shown window.
class Answer {
public:
    explicit Answer(std::function<void(rg_VelmoraLiuLanWenJianGaLei&)> act)
    {
        // The handler keeps a copy of act but points to this object for its results, so the Answer
        // must live until the modal run is over.
        plat::setModalHandler([this, act](const plat::ModalRequest& r) {
            auto* w = dynamic_cast<rg_VelmoraLiuLanWenJianGaLei*>(r.subject);
            // Other modal requests, and windows of another class, are answered with 0 and leave
            // window and wasVisible untouched.
            if (r.kind != plat::ModalKind::Window || !w)
                return 0;
            // Both are recorded before act runs, because act may close the window.
            window = w;
            wasVisible = w->isVisible();
            act(*w);
            return 0;
        });
    }
    ~Answer() { plat::setModalHandler(nullptr); }
    // A QPointer turns null when its object is destroyed, which is how a test sees that the window
    // is gone.
    QPointer<rg_VelmoraLiuLanWenJianGaLei> window;
    bool wasVisible = false;
};

}  // namespace

// Runs the window's modal call without a user: a test installs the volumes and an Answer, calls
// rg_BrowseForFolder, and the Answer acts on the shown window before the call returns. What the
// window showed is collected in local variables and compared afterwards, together with the
// returned path. The tests share one temporary home, whose basic folders initTestCase makes before
// the first of them, and folders added by a test stay for the later ones.
class TestFolderBrowse : public QObject {
    Q_OBJECT

    testsupport::TempHome m_home;
    QString m_t;

private Q_SLOTS:
    void initTestCase()
    {
        // The folder "t" lies one level below the home, so that "t/a" can serve as a relative path
        // that really exists.
        m_t = m_home.path() + QStringLiteral("/t");
        QVERIFY(plat::makeFolderChain(m_t + QStringLiteral("/a/b")));
        QVERIFY(testsupport::writeRaw(m_t + QStringLiteral("/a/file.txt"), "x"));
    }

    void confirmedPaths_data()
    {
        QTest::addColumn<QString>("typed");  // "" keeps what the tree put in the edit
        // With 0 a call without a confirmed path gives an empty string; with 1 it gives back the
        // initial path as it was passed, here "A" without a closing "/".
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("expected");  // "A" stands for T/a
        QTest::addColumn<bool>("refused");      // told that it does not exist, the window left open
        QTest::newRow("the folder shown") << "" << 0 << "A/" << false;
        QTest::newRow("dot") << "." << 0 << "" << true;
        QTest::newRow("dot, keep") << "." << 1 << "A" << true;
        QTest::newRow("relative") << "t/a" << 0 << "" << true;
        QTest::newRow("missing") << "A/missing" << 0 << "" << true;
        // An existing file is accepted, and typed text comes back as typed, with no "/" added.
        QTest::newRow("a file") << "A/file.txt" << 0 << "A/file.txt" << false;
    }
    void confirmedPaths()
    {
        QFETCH(QString, typed);
        QFETCH(int, keep);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        OneVolume volume(m_t);
        const QString a = m_t + QStringLiteral("/a");
        // replace changes the string it is called on, so it works on a copy. Only the capital is
        // replaced: "A/missing" becomes T/a/missing, while "t/a" stays as it is.
        const QString path = QString(typed).replace(QStringLiteral("A"), a);
        // With this current folder "." and "t/a" both exist, so their refusal comes from being
        // relative and not from being missing.
        QDir::setCurrent(m_home.path());  // "t/a" exists relative to here
        QString shown;
        bool openAfterOk = false;
        testsupport::ScriptedMessageBoxes boxes;
        // Capturing by reference works because the lambda runs inside rg_BrowseForFolder, while
        // these locals are alive.
        Answer answer([&](rg_VelmoraLiuLanWenJianGaLei& w) {
            shown = w.pathEdit()->text();
            if (!typed.isEmpty())
                w.pathEdit()->setText(path);
            w.rg_OnButtonClick(&w.rg_OkButton);
            // After a refusal the window is still open. The handler then returns with nothing
            // confirmed, so the call ends as if it were cancelled.
            openAfterOk = w.isVisible();
        });
        const QString result = rg_BrowseForFolder(QStringLiteral("p"), a, keep);
        QCOMPARE(shown, a + QLatin1Char('/'));
        QCOMPARE(result, QString(expected).replace(QStringLiteral("A"), a));
        QVERIFY(answer.wasVisible);
        QVERIFY(answer.window.isNull());  // the object is gone once the call returned
        QCOMPARE(openAfterOk, refused);
        // A failed comparison leaves the function here, so asked()[0] below is read only when
        // there is exactly one box.
        QCOMPARE(boxes.asked().size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(boxes.asked()[0].text, QStringLiteral("文件夹不存在：") + path);
            QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
        }
    }

    void folderNotUtf8ShowsChineseAndConfirmsItsBytes()
    {
        OneVolume volume(m_t);
        // GBK "资料": the edit shows the Chinese, "确定" gives the folder's own bytes.
        const QString gbk = plat::pathFromBytes(plat::pathToBytes(m_t) + "/\xD7\xCA\xC1\xCF");
        QVERIFY(plat::makeFolderChain(gbk + QStringLiteral("/sub")));
        QString shown;
        Answer answer([&](rg_VelmoraLiuLanWenJianGaLei& w) {
            shown = w.pathEdit()->text();
            w.rg_OnButtonClick(&w.rg_OkButton);
        });
        const QString result = rg_BrowseForFolder(QStringLiteral("p"), gbk, 0);
        QCOMPARE(shown, m_t + QStringLiteral("/资料/"));
        // The edit's text and the result differ for this folder, so the result is compared as
        // bytes.
        QCOMPARE(plat::pathToBytes(result), plat::pathToBytes(gbk) + "/");
    }

    void cancelGivesNothing()
    {
        OneVolume volume(m_t);
        Answer answer([](rg_VelmoraLiuLanWenJianGaLei& w) { w.rg_OnButtonClick(&w.rg_CancelButton); });
        QCOMPARE(rg_BrowseForFolder(QStringLiteral("p"), m_t, 0), QString());
        QCOMPARE(rg_BrowseForFolder(QStringLiteral("p"), m_t, 1), m_t);
        // This second handler replaces the first one. Locals are destroyed in reverse order, so
        // closing goes before answer, and both clear the handler. The window is closed here
        // without a button and still gives nothing.
        Answer closing([](rg_VelmoraLiuLanWenJianGaLei& w) { w.close(); });
        QCOMPARE(rg_BrowseForFolder(QStringLiteral("p"), m_t + QStringLiteral("/a"), 0), QString());
    }

    // Keys in the path edit: Return confirms what it holds, Escape gives nothing back.
    void keysInThePathEdit_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");     // "A" stands for T/a
        QTest::addColumn<QString>("expected");  // what the call gives
        QTest::addColumn<bool>("refused");      // told that it does not exist, the window left open
        QTest::newRow("Return") << int(Qt::Key_Return) << "A/b"
                                << "A/b" << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "A"
                                      << "A" << false;
        QTest::newRow("Return on a missing folder") << int(Qt::Key_Return) << "A/missing"
                                                    << "" << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "A/b"
                                << "" << false;
    }
    void keysInThePathEdit()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        OneVolume volume(m_t);
        const QString a = m_t + QStringLiteral("/a");
        testsupport::ScriptedMessageBoxes boxes;
        bool openAfterKey = false;
        Answer answer([&](rg_VelmoraLiuLanWenJianGaLei& w) {
            QLineEdit* edit = w.pathEdit();
            // Selecting everything first makes the typed keys replace the path that the tree put
            // in the edit.
            edit->selectAll();
            QTest::keyClicks(edit, QString(typed).replace(QStringLiteral("A"), a));
            QTest::keyClick(edit, Qt::Key(key));
            openAfterKey = w.isVisible();
            // A refused path leaves the window open, and Cancel then ends it. As keep is 0, the
            // result is empty, as the row expects.
            if (openAfterKey)
                w.rg_OnButtonClick(&w.rg_CancelButton);
        });
        QCOMPARE(rg_BrowseForFolder(QStringLiteral("p"), m_t, 0), QString(expected).replace(QStringLiteral("A"), a));
        QCOMPARE(openAfterKey, refused);
        QCOMPARE(boxes.asked().size(), refused ? 1 : 0);
    }

    // The window opens with the focus in the tree: the keys act there too, on the folder chosen.
    void keysInTheTree_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("chosen");  // the call gives the chosen folder, else nothing
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }
    void keysInTheTree()
    {
        QFETCH(int, key);
        QFETCH(bool, chosen);
        OneVolume volume(m_t);
        const QString a = m_t + QStringLiteral("/a");
        // Starts as true, so the check at the end also fails when the handler was not run at all.
        bool openAfterKey = true;
        QString shown;
        Answer answer([&](rg_VelmoraLiuLanWenJianGaLei& w) {
            shown = w.pathEdit()->text();
            // The key goes to the tree's drawing surface instead of the edit, so this covers the
            // tree's own way to OK and Cancel.
            QTest::keyClick(w.rg_DirectoryTree.rg_TreeBox.displaySurface(), Qt::Key(key));
            openAfterKey = w.isVisible();
            if (openAfterKey)
                w.rg_OnButtonClick(&w.rg_CancelButton);
        });
        // A folder chosen in the tree is shown and given with its closing "/".
        QCOMPARE(rg_BrowseForFolder(QStringLiteral("p"), a, 0), chosen ? a + u'/' : QString());
        QCOMPARE(shown, a + u'/');
        QVERIFY(!openAfterKey);
    }

    void dropPasteAndNewFolder()
    {
        OneVolume volume(m_t);
        const QString n = m_t + QStringLiteral("/n");
        // Numbers 1 and 2 are taken beforehand, so the new folder has to become 新文件夹3.
        QVERIFY(plat::makeFolderChain(n + QStringLiteral("/新文件夹1")));
        QVERIFY(plat::makeFolderChain(n + QStringLiteral("/新文件夹2")));
        QString afterDrop, afterNew, renaming;
        bool stillOpen = false;
        Answer answer([&](rg_VelmoraLiuLanWenJianGaLei& w) {
            // A drop of a folder and a file shows the first one's parent.
            w.rg_DirectoryTree.rg_TreeBox.rg_OnFileDropped(2, 0, m_t + QStringLiteral("/a/b"));
            // The arguments are the number of dropped files, the index of this one and its path.
            // The drop is complete with index 1 of 2, and the first path, T/a/b, leads to its
            // parent T/a.
            w.rg_DirectoryTree.rg_TreeBox.rg_OnFileDropped(2, 1, m_t + QStringLiteral("/a/file.txt"));
            afterDrop = w.pathEdit()->text();
            w.rg_DirectoryTree.rg_GoToPath(n);
            w.rg_OnButtonClick(&w.rg_NewButton);
            afterNew = w.pathEdit()->text();
            stillOpen = w.isVisible();
            // The text is taken only from a visible rename box; a hidden one gives an empty string
            // and fails the comparison below.
            renaming = w.rg_DirectoryTree.rg_TreeBox.renameBox()->isVisible()
                           ? w.rg_DirectoryTree.rg_TreeBox.renameBox()->text()
                           : QString();
            const QImage shot = w.grab().toImage();
            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
            QDir().mkpath(folder);
            // Inside the lambda a failed QVERIFY leaves just the lambda, which is why it must
            // return void. The OK click after it is then skipped.
            QVERIFY(shot.save(folder + QStringLiteral("/folder_browse.png")));
            w.rg_OnButtonClick(&w.rg_OkButton);
        });
        const QString result = rg_BrowseForFolder(QStringLiteral("选择要筛选的文件夹"), QString(), 0);
        QCOMPARE(afterDrop, m_t + QStringLiteral("/a/"));
        QCOMPARE(afterNew, n + QStringLiteral("/新文件夹3/"));
        QVERIFY(stillOpen);
        QCOMPARE(renaming, QStringLiteral("新文件夹3"));
        QVERIFY(plat::statPath(n + QStringLiteral("/新文件夹3")).isDir());
        QCOMPARE(result, n + QStringLiteral("/新文件夹3/"));
    }

    void sameObjectShownTwice()
    {
        OneVolume volume(m_t);
        // This window belongs to the test and outlives its showings, unlike the one
        // rg_BrowseForFolder makes for a single call.
        rg_VelmoraLiuLanWenJianGaLei window;
        Answer answer([](rg_VelmoraLiuLanWenJianGaLei& w) { w.rg_OnButtonClick(&w.rg_OkButton); });
        QCOMPARE(window.rg_ShowAndGetPath(QStringLiteral("p"), m_t + QStringLiteral("/a"), 11), m_t + "/a/");
        // The initial path is used up by the showing, so the next one does not start from it
        // again.
        QCOMPARE(window.rg_InitialPath, QString());
        QCOMPARE(window.promptLabel()->text(), QStringLiteral("p"));
        // The second showing starts with no result; the tree stays where it was.
        QCOMPARE(window.rg_ShowAndGetPath(QStringLiteral("q"), QString(), 0), m_t + "/a/");
        QCOMPARE(window.promptLabel()->text(), QStringLiteral("q"));
    }
};

QTEST_MAIN(TestFolderBrowse)
#include "tst_folder_browse.moc"
