// The directory tree's menu as its definition text builds it, with a picture of it.
#include "support/test_support.h"
#include "tree/dir_tree_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTest>

#include <algorithm>

using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraMuLuShuKuangCaiChanLei;

// Checks the menu in three steps that share no state: what a freshly built menu contains, which
// items a tree node greys, and which command a key stands for. The last two are table driven: Qt
// Test runs the slot ending in _data first and then the slot of the same name once per row, so
// columns and QFETCH lines must agree in name and type.
class TestDirTreeMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheFolderCommands()
    {
        testsupport::TempHome home;
        rg_VelmoraMuLuShuKuangCaiChanLei menu;
        QCOMPARE(menu.topMenuCount(), 1);
        QVERIFY(menu.hasAcceleratorTable());
        // A caption holds the name, a tab and the key, so these comparisons fix both halves. "新建"
        // has no tab because it shows no key.
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::Load), QStringLiteral("读入\tF5"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::Delete), QStringLiteral("删除\tDel"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::CopyName),
                 QStringLiteral("复制名称\tCtrl+Shift+C"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::CopyPath), QStringLiteral("复制路径\tCtrl+C"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::NewFolder), QStringLiteral("新建"));

        QList<int> separators;
        QStringList shown;
        for (QAction* a : menu.topMenu(0)->actions()) {
            // The key after the tab is display text. With a shortcut of its own the action would
            // answer the key too, beside commandForKey. The three checks run for separators as
            // well.
            QVERIFY(a->shortcut().isEmpty());
            QVERIFY(a->isEnabled());
            QVERIFY(!a->isChecked());
            // A separator is known by the id in its data. A command is known by the text before
            // the tab, so "读入\tF5" is listed as "读入".
            if (a->isSeparator())
                separators << a->data().toInt();
            else
                shown << a->text().section(QLatin1Char('\t'), 0, 0);
        }
        QCOMPARE(separators, QList<int>({60018, 60019, 60020, 60021}));
        QCOMPARE(shown, QStringList({QStringLiteral("读入"), QStringLiteral("打开"), QStringLiteral("重命名"),
                                     QStringLiteral("删除"), QStringLiteral("新建"), QStringLiteral("复制名称"),
                                     QStringLiteral("复制路径"), QStringLiteral("跳转剪贴板路径"),
                                     QStringLiteral("批量选中"), QStringLiteral("刷新子目录"),
                                     QStringLiteral("加入收藏夹"), QStringLiteral("重建目录树")}));

        // A greyed item, as the tree shows its menu on "我的电脑".
        menu.setItemDisabled(rg_VelmoraMuLuShuKuangCaiChanLei::Open, true);
        // The menu is not shown here, so it has no laid-out size until adjustSize gives it one for
        // the grab.
        QMenu* top = menu.topMenu(0);
        top->adjustSize();
        const QImage shot = top->grab().toImage();
        QVERIFY(!shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        // QImage::save creates no folders. mkpath also succeeds when the folder exists already.
        QDir().mkpath(folder);
        QVERIFY(shot.save(folder + QStringLiteral("/dir_tree_menu.png")));
    }

    void statesByNode_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<QList<int>>("greyed");
        using M = rg_VelmoraMuLuShuKuangCaiChanLei;
        // Seven items are greyed on the fixed roots. What is absent here, such as Load, has to
        // stay enabled, since the test compares the whole set.
        const QList<int> rootGrey{M::Open,     M::NewFolder,       M::Delete,      M::Rename,
                                  M::CopyPath, M::RefreshChildren, M::AddFavourite};
        QTest::newRow("我的电脑") << 6 << false << rootGrey;
        QTest::newRow("收藏夹") << 2 << false << rootGrey;
        QTest::newRow("系统夹") << 8 << false << rootGrey;
        QTest::newRow("volume") << 10 << false << QList<int>{M::Delete, M::Rename, M::AddFavourite};
        QTest::newRow("root volume") << 9 << false << QList<int>{M::Delete, M::Rename, M::AddFavourite};
        QTest::newRow("folder") << 5 << false << QList<int>{};
        QTest::newRow("current folder") << 4 << false << QList<int>{};
        // Icon 3 stands in two rows: as a favourite it greys one item, otherwise three. The icon
        // alone does not decide.
        QTest::newRow("favourite") << 3 << true << QList<int>{M::AddFavourite};
        QTest::newRow("system folder") << 3 << false << QList<int>{M::Delete, M::Rename, M::AddFavourite};
        QTest::newRow("no node") << -1 << false << QList<int>{M::Delete, M::Rename, M::AddFavourite};
    }
    void statesByNode()
    {
        QFETCH(int, icon);
        QFETCH(bool, favourite);
        QFETCH(QList<int>, greyed);
        rg_VelmoraMuLuShuKuangCaiChanLei menu;
        // States left by an earlier node never stay behind.
        menu.applyNodeStates(6, false);
        menu.applyNodeStates(icon, favourite);
        QList<int> actual;
        for (const auto& item : menu.items()) {
            if (item.disabled)
                actual << item.id;
        }
        // The actual ids come in menu order and the expected ones in the row's order, so both are
        // sorted. QFETCH made a local copy, and the row itself is not changed.
        std::sort(actual.begin(), actual.end());
        std::sort(greyed.begin(), greyed.end());
        QCOMPARE(actual, greyed);
    }

    void keysToCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // 0 means that the key gives no command. The enumerators are cast because a streamed value
        // must have exactly the column's type.
        QTest::addColumn<int>("command");
        using M = rg_VelmoraMuLuShuKuangCaiChanLei;
        QTest::newRow("Del") << 0x2E << 0 << int(M::Delete);
        QTest::newRow("Shift+Del") << 0x2E << 0x8000 << int(M::Delete);
        QTest::newRow("Ctrl+Shift+C") << int('C') << 0xA000 << int(M::CopyName);
        // The modifiers are bits: 0x8000 Shift, 0x4000 Alt, 0x2000 Ctrl, together 0xE000.
        // Ctrl+Shift has to be tested before Ctrl alone, or this row would give CopyPath.
        QTest::newRow("Ctrl+Alt+Shift+C") << int('C') << 0xE000 << int(M::CopyName);
        QTest::newRow("Ctrl+C") << int('C') << 0x2000 << int(M::CopyPath);
        QTest::newRow("C") << int('C') << 0 << 0;
        QTest::newRow("Shift+C") << int('C') << 0x8000 << 0;
        QTest::newRow("F3") << 0x72 << 0 << int(M::Open);
        // Ctrl is held here and F5 still loads, whereas "C" needs its modifiers.
        QTest::newRow("F5") << 0x74 << 0x2000 << int(M::Load);
        QTest::newRow("F7") << 0x76 << 0 << int(M::AddFavourite);
        QTest::newRow("F2 is the tree box's") << 0x71 << 0 << 0;
        QTest::newRow("F4") << 0x73 << 0 << 0;
    }
    void keysToCommands()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        QCOMPARE(rg_VelmoraMuLuShuKuangCaiChanLei::commandForKey(key, modifiers), command);
    }
};

QTEST_MAIN(TestDirTreeMenu)
#include "tst_dir_tree_menu.moc"
