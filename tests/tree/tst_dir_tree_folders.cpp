// The folders behind the directory tree's roots: volumes, the system folders, desktop and
// documents, and the favourites in the configuration.
#include "config/config_store.h"
#include "platform/wall_clock.h"
#include "support/test_support.h"
#include "tree/dir_tree_folders.h"

#include <QTest>

#include <cstdlib>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu;
using rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei;

// Each test builds its own TempHome as a local declared before the store, so the store is
// destroyed first. Volumes, environment variables and the clock are set to known values, and those
// overrides reach beyond the test, so each test has to undo its own.
class TestDirTreeFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void volumesRootFirstThenByMountPoint()
    {
        testsupport::TempHome home;
        const QString t = home.path();
        // Five entries in no order: a duplicate, one with a trailing slash and no label, and one
        // whose mount point is not absolute.
        setVolumeSourceForTesting([t] {
            return std::vector<TreeVolume>{{QStringLiteral("/media/数据"), QStringLiteral("数据")},
                                           {t + QStringLiteral("/v/"), QString()},
                                           {QStringLiteral("/"), QStringLiteral("系统")},
                                           {QStringLiteral("/media/数据"), QStringLiteral("数据")},
                                           {QStringLiteral("relative"), QString()}};
        });
        const std::vector<TreeVolume> volumes = treeVolumes();
        // Reset before the first check, because a failed QCOMPARE leaves the function at once and
        // the replaced source would stay for the following tests.
        setVolumeSourceForTesting(nullptr);
        // Five entries become three: the second "/media/数据" is merged with the first and
        // "relative" is dropped.
        QCOMPARE(volumes.size(), std::size_t(3));
        QCOMPARE(volumeNodeText(volumes[0]), QStringLiteral("系统 (/)"));
        QCOMPARE(volumeIcon(volumes[0]), int(IconRootVolume));
        QCOMPARE(volumeFolder(volumes[0]), QStringLiteral("/"));
        QCOMPARE(volumeNodeText(volumes[1]), QStringLiteral("数据 (/media/数据)"));
        QCOMPARE(volumeIcon(volumes[1]), int(IconVolume));
        // An empty label leaves the text starting with a space. The mount point is shown without
        // the trailing slash it was given.
        QCOMPARE(volumeNodeText(volumes[2]), QStringLiteral(" (") + t + QStringLiteral("/v)"));
        // The folder of a volume ends in one slash, whereas the node text has none; for the root
        // both are just "/".
        QCOMPARE(volumeFolder(volumes[2]), t + QStringLiteral("/v/"));

        // The longest mount point that is a whole-component prefix holds the path.
        QCOMPARE(volumeOfPath(volumes, t + QStringLiteral("/v/a/")), 2);
        QCOMPARE(volumeOfPath(volumes, t + QStringLiteral("/v")), 2);
        // "vx" begins with the letters of "v" but is another component, so only the root at index
        // 0 holds the path. The same goes for "数据2" below.
        QCOMPARE(volumeOfPath(volumes, t + QStringLiteral("/vx/a/")), 0);
        QCOMPARE(volumeOfPath(volumes, QStringLiteral("/media/数据2")), 0);
        // A relative path lies on no volume, not even the root, hence -1.
        QCOMPARE(volumeOfPath(volumes, QStringLiteral("a/b")), -1);

        // The system's own list always starts with "/".
        const std::vector<TreeVolume> real = treeVolumes();
        QVERIFY(!real.empty());
        QCOMPARE(real[0].mountPoint, QStringLiteral("/"));
    }

    void specialFolders()
    {
        testsupport::TempHome home;
        const QString t = home.path();
        const QString config = t + QStringLiteral("/config");
        const QString tmp = t + QStringLiteral("/tmp");
        QVERIFY(plat::makeFolderChain(config));
        QVERIFY(plat::makeFolderChain(tmp));
        // Just the fonts and desktop folders are made under the home; documents, applications and
        // autostart are left out so that the missing cases can be checked too.
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/home/.local/share/fonts")));
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/home/Desktop")));
        ::setenv("XDG_CONFIG_HOME", config.toUtf8().constData(), 1);
        ::setenv("TMPDIR", tmp.toUtf8().constData(), 1);

        QCOMPARE(desktopFolder(), t + QStringLiteral("/home/Desktop/"));
        // A missing folder gives an empty string; there is no fallback to the home folder.
        QCOMPARE(documentsFolder(), QString());  // missing

        const std::vector<SystemFolder> folders = systemFolders();
        // The list keeps nine entries even when some folders do not exist: those have an empty
        // path, and the positions used below stay fixed.
        QCOMPARE(folders.size(), std::size_t(9));
        const QStringList texts{
            QStringLiteral("我的收藏夹"), QStringLiteral("系统字体"),     QStringLiteral("开始菜单组"),
            QStringLiteral("程序菜单组"), QStringLiteral("启动菜单组"),   QStringLiteral("程序数据目录"),
            QStringLiteral("系统根目录"), QStringLiteral("系统程序目录"), QStringLiteral("临时文件目录")};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(folders[std::size_t(i)].text, texts[i]);
        QCOMPARE(folders[0].path, QString());
        QCOMPARE(folders[1].path, t + QStringLiteral("/home/.local/share/fonts/"));
        QCOMPARE(folders[2].path, QString());  // no applications folder in the data folder
        QCOMPARE(folders[4].path, QString());  // no autostart folder
        // Follows XDG_CONFIG_HOME as set above, just as the temporary folder at index 8 follows
        // TMPDIR.
        QCOMPARE(folders[5].path, config + QLatin1Char('/'));
        QCOMPARE(folders[6].path, QStringLiteral("/"));
        QCOMPARE(folders[7].path, QStringLiteral("/usr/"));
        QCOMPARE(folders[8].path, tmp + QLatin1Char('/'));

        // Without a fonts folder of the user's the system's is taken.
        QVERIFY(plat::removeEmptyFolder(t + QStringLiteral("/home/.local/share/fonts")));
        // The expected value depends on the machine: where /usr/share/fonts is absent, the entry
        // must be empty.
        const QString systemFonts = plat::statPath(QStringLiteral("/usr/share/fonts")).isDir()
                                        ? QStringLiteral("/usr/share/fonts/")
                                        : QString();
        // Calling systemFolders() again has to notice the removal, so its result must not be kept
        // from the first call.
        QCOMPARE(systemFolders()[1].path, systemFonts);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("TMPDIR");
    }

    void favouritesWithTheDefaultAndFreshIds()
    {
        testsupport::TempHome home;
        rg_VelmoraPeiZhiLei store;
        const qint64 t = 1700000000;
        // With an empty section the default favourite is created, and the time passed in becomes
        // its id.
        std::vector<Favourite> favourites = readFavourites(store, QStringLiteral("目录树"), t);
        QCOMPARE(favourites.size(), std::size_t(1));
        QCOMPARE(favourites[0].id, t);
        QCOMPARE(favourites[0].name, QStringLiteral("本软件所在目录"));
        QCOMPARE(favourites[0].path, home.programFolder() + QLatin1Char('/'));
        // The rg_SetText calls below name no section and write to the current one, so they rely on
        // this.
        QCOMPARE(store.currentSection(), QStringLiteral("目录树_收藏夹"));
        // The default is really stored, not just returned: its key is the id followed by "名称".
        QCOMPARE(store.rg_GetRawText(QStringLiteral("目录树_收藏夹"), QStringLiteral("1700000000名称"), QString()),
                 QStringLiteral("本软件所在目录"));

        // Two favourites added in the same second get ids t + 1 and t + 2; a name without its
        // path gives an empty path; the default is not added again.
        const qint64 first = newFavouriteId(store, QStringLiteral("目录树"), t);
        QCOMPARE(first, t + 1);
        store.rg_SetText(QString::number(first) + QStringLiteral("名称"), QStringLiteral("甲"));
        store.rg_SetText(QString::number(first) + QStringLiteral("路径"), QStringLiteral("/甲/"));
        // Asked with the same t, but t and t + 1 are both in use by now, so the answer is t + 2.
        const qint64 second = newFavouriteId(store, QStringLiteral("目录树"), t);
        QCOMPARE(second, t + 2);
        // The path is left out on purpose, for the check that a favourite with only a name is
        // still listed.
        store.rg_SetText(QString::number(second) + QStringLiteral("名称"), QStringLiteral("乙"));
        // Nothing uses t + 10, so the time is returned as it is; ids move up only on a collision.
        QCOMPARE(newFavouriteId(store, QStringLiteral("目录树"), t + 10), t + 10);

        // The time t + 20 has no effect here, as it would only serve as the id of a default. The
        // favourites come back in the order of their ids.
        favourites = readFavourites(store, QStringLiteral("目录树"), t + 20);
        QCOMPARE(favourites.size(), std::size_t(3));
        QCOMPARE(favourites[1].id, t + 1);
        QCOMPARE(favourites[1].path, QStringLiteral("/甲/"));
        QCOMPARE(favourites[2].name, QStringLiteral("乙"));
        QCOMPARE(favourites[2].path, QString());

        // Another tree keeps its own section.
        QCOMPARE(readFavourites(store, QStringLiteral("别的树"), t).size(), std::size_t(1));
    }

    void addedInOneSecondKeepApart()
    {
        testsupport::TempHome home;
        rg_VelmoraPeiZhiLei store;
        const qint64 t = 1800000000;
        // A fixed clock puts both additions in the same second, which otherwise would depend on
        // timing.
        plat::setUnixSecondsForTesting([t] { return t; });
        const qint64 a = addFavourite(store, QStringLiteral("目录树"), QStringLiteral("甲"), QStringLiteral("/a/"));
        const qint64 b = addFavourite(store, QStringLiteral("目录树"), QStringLiteral("乙"), QStringLiteral("/b/"));
        plat::setUnixSecondsForTesting(nullptr);
        // The first id is t itself, so adding to an empty section does not create the default
        // first; that would have taken t and moved this one to t + 1.
        QCOMPARE(a, t);
        QCOMPARE(b, t + 1);
        std::vector<Favourite> kept = readFavourites(store, QStringLiteral("目录树"), t + 5);
        QCOMPARE(kept.size(), std::size_t(2));
        QCOMPARE(kept[0].path, QStringLiteral("/a/"));
        QCOMPARE(kept[1].name, QStringLiteral("乙"));

        // Renaming keeps the id and the path: the checks below find "丙" still under t + 1 with
        // "/b/".
        QVERIFY(renameFavourite(store, QStringLiteral("目录树"), b, QStringLiteral("丙")));
        removeFavourite(store, QStringLiteral("目录树"), a);
        kept = readFavourites(store, QStringLiteral("目录树"), t + 5);
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(kept[0].id, t + 1);
        QCOMPARE(kept[0].name, QStringLiteral("丙"));
        QCOMPARE(kept[0].path, QStringLiteral("/b/"));
        // The last argument is what comes back for an absent key. Using "none" instead of an empty
        // text tells a removed path from one that was merely emptied.
        QCOMPARE(store.rg_GetRawText(QStringLiteral("目录树_收藏夹"), QString::number(t) + QStringLiteral("路径"),
                                     QStringLiteral("none")),
                 QStringLiteral("none"));
    }
};

QTEST_MAIN(TestDirTreeFolders)
#include "tst_dir_tree_folders.moc"
