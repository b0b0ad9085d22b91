// Dropped files and folders turned into a list of paths: one question per drop, the three
// answers, names only with Ctrl held, sorted listings, "*.*" for every name, and a link back to
// the dropped folder that must not make the walk endless.
#include "engine/path_array.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/ui/input_state.h"
#include "support/folder_swap.h"
#include "support/test_support.h"
#include "util/ui/ask_text.h"
#include "util/ui/title_hint.h"

#include <QTest>
#include <QWidget>

#include <unistd.h>

using namespace rg_Velmora_MingLingJi;

class TestDroppedPaths : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    QString m_a;  // A: b2.txt, a.txt, noext, sub/b.txt, sub/up -> A, loop -> A, .hidden/h.txt
    QString m_c;  // c.txt beside A

    QString expand(const QStringList& paths, int answer, bool ctrl, int* asked = nullptr)
    {
        testsupport::ScriptedMessageBoxes boxes({answer});
        plat::ui::setKeyHeldForTesting(plat::ui::VkControl, ctrl);
        rg_WenJianLuJingShuZuLei array;
        for (const QString& p : paths)
            array.rg_AddPath(p);
        QWidget owner;
        QString result;
        rg_DroppedPathsToText(result, array, QStringLiteral("*.*"), &owner);
        plat::ui::clearHeldKeysForTesting();
        if (asked)
            *asked = int(boxes.asked().size());
        for (const auto& r : boxes.asked()) {
            [&] {
                QCOMPARE(r.owner, &owner);
                QCOMPARE(r.caption, QStringLiteral("信息:"));
                QCOMPARE(r.text, droppedFoldersQuestion());
                QCOMPARE(r.flags, plat::MbYesNoCancel | plat::MbIconQuestion);
            }();
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        m_a = m_home->file(QStringLiteral("A"));
        m_c = m_home->file(QStringLiteral("c.txt"));
        for (const char* d : {"A/sub", "A/.hidden"})
            QVERIFY(plat::makeFolderChain(m_home->file(QString::fromLatin1(d))));
        for (const char* f : {"A/b2.txt", "A/a.txt", "A/noext", "A/sub/b.txt", "A/.hidden/h.txt", "c.txt"})
            QVERIFY(testsupport::writeRaw(m_home->file(QString::fromLatin1(f)), "x"));
        QCOMPARE(
            ::symlink(plat::pathToBytes(m_a).constData(), plat::pathToBytes(m_a + QStringLiteral("/loop")).constData()),
            0);
        QCOMPARE(::symlink("../..", plat::pathToBytes(m_a + QStringLiteral("/sub/up")).constData()), 0);
    }
    void cleanup()
    {
        plat::clearFailuresForTesting();
        resetTitleHintForTesting();
    }

    void answers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QStringList>("expected");  // relative to the temporary folder
        QTest::newRow("yes: the folder's own files")
            << int(plat::IdYes) << false << QStringList{"A/a.txt", "A/b2.txt", "A/noext", "c.txt"};
        QTest::newRow("no: with every sub-folder")
            << int(plat::IdNo) << false << QStringList{"A/a.txt", "A/b2.txt", "A/noext", "A/sub/b.txt", "c.txt"};
        QTest::newRow("cancel: folders left out") << int(plat::IdCancel) << false << QStringList{"c.txt"};
        QTest::newRow("ctrl: names only") << int(plat::IdNo) << true << QStringList{"a", "b2", "noext", "b", "c"};
    }

    void answers()
    {
        QFETCH(int, answer);
        QFETCH(bool, ctrl);
        QFETCH(QStringList, expected);
        int asked = 0;
        // The folder dropped twice counts once; the question comes once.
        const QString result = expand({m_a, m_c, m_a}, answer, ctrl, &asked);
        QCOMPARE(asked, 1);
        QStringList want;
        for (const QString& e : expected)
            want << (ctrl ? e : m_home->file(e));
        QCOMPARE(result, want.join(QStringLiteral("\r\n")));
    }

    void filesAloneAskNothing()
    {
        int asked = -1;
        QCOMPARE(expand({m_c, m_a + QStringLiteral("/a.txt")}, plat::IdCancel, false, &asked),
                 m_c + QStringLiteral("\r\n") + m_a + QStringLiteral("/a.txt"));
        QCOMPARE(asked, 0);
    }

    void unreadableFolderAddsNothing()
    {
        plat::failForTesting(plat::FsOp::List, m_a + QStringLiteral("/sub"));
        QCOMPARE(expand({m_a}, plat::IdNo, false),
                 QStringList({m_a + "/a.txt", m_a + "/b2.txt", m_a + "/noext"}).join(QStringLiteral("\r\n")));
    }

    // A sub-folder swapped for a link to a folder outside at the moment it is opened adds nothing of
    // the outside folder: sub-folders are opened beneath the dropped folder, never through a link.
    void subfolderSwappedForALinkAddsNothing()
    {
        testsupport::TempHome home;
        const QString dropped = home.file(QStringLiteral("D"));
        const QString outside = home.file(QStringLiteral("outside"));
        QVERIFY(plat::makeFolderChain(dropped + QStringLiteral("/sub")) && plat::makeFolderChain(outside));
        QVERIFY(testsupport::writeRaw(dropped + QStringLiteral("/sub/own.txt"), "x"));
        QVERIFY(testsupport::writeRaw(outside + QStringLiteral("/key.txt"), "k"));
        const QString sub = dropped + QStringLiteral("/sub");
        const testsupport::SwapWhenOpened swap(sub, sub, home.file(QStringLiteral("away")), outside);
        const QString result = expand({dropped}, plat::IdNo, false);
        QVERIFY(swap.swappedWell());
        QCOMPARE(result, QString());
    }

    void subfolderHintIsClearedAtTheEnd()
    {
        QWidget main;
        main.setWindowTitle(QStringLiteral("主窗口"));
        registerMainWindow(&main);
        expand({m_a}, plat::IdNo, false);
        QCOMPARE(main.windowTitle(), QStringLiteral("主窗口"));
        rg_SetTitleHint(QStringLiteral("别的提示"));
        // "是" reads no sub-folder and leaves another hint alone.
        expand({m_a}, plat::IdYes, false);
        QCOMPARE(main.windowTitle(), QStringLiteral("主窗口 - 别的提示"));
    }
};

QTEST_MAIN(TestDroppedPaths)
#include "tst_ui_dropped_paths.moc"
