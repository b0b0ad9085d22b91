// The directory tree's menu as its definition text builds it, with a picture of it.
#include "support/test_support.h"
#include "tree/dir_tree_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTest>

using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraMuLuShuKuangCaiChanLei;

class TestDirTreeMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheFolderCommands()
    {
        testsupport::TempHome home;
        rg_VelmoraMuLuShuKuangCaiChanLei menu;
        QCOMPARE(menu.topMenuCount(), 1);
        QVERIFY(menu.hasAcceleratorTable());
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::Load), QStringLiteral("读入\tF5"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::Delete), QStringLiteral("删除\tDel"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::CopyName),
                 QStringLiteral("复制名称\tCtrl+Shift+C"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::CopyPath), QStringLiteral("复制路径\tCtrl+C"));
        QCOMPARE(menu.itemCaption(rg_VelmoraMuLuShuKuangCaiChanLei::NewFolder), QStringLiteral("新建"));

        QList<int> separators;
        QStringList shown;
        for (QAction* a : menu.topMenu(0)->actions()) {
            QVERIFY(a->shortcut().isEmpty());
            QVERIFY(a->isEnabled());
            QVERIFY(!a->isChecked());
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
        QMenu* top = menu.topMenu(0);
        top->adjustSize();
        const QImage shot = top->grab().toImage();
        QVERIFY(!shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QVERIFY(shot.save(folder + QStringLiteral("/dir_tree_menu.png")));
    }
};

QTEST_MAIN(TestDirTreeMenu)
#include "tst_dir_tree_menu.moc"
