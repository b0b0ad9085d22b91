// The nodes a rebuilt directory tree starts with, where locating a path starts, and the names and
// folders the tree's commands refuse.
#include "config/config_store.h"
#include "support/test_support.h"
#include "tree/dir_tree_roots.h"

#include <QTest>

#include <cstdlib>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu;
using rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei;

namespace {

// Volumes "/" and T/v for the lifetime of the object.
class TwoVolumes {
public:
    explicit TwoVolumes(const QString& t)
    {
        // The lambda outlives this constructor call, so it holds its own copy of t. It gives T/v
        // before "/", while the tests expect "/" as volume 0 and T/v as volume 1: the order given
        // here is not the order in the tree.
        setVolumeSourceForTesting([t] {
            return std::vector<TreeVolume>{{t + QStringLiteral("/v"), QStringLiteral("卷")},
                                           {QStringLiteral("/"), QString()}};
        });
    }
    // A failed QCOMPARE returns from the test function, and the destructor still takes the source
    // away before the next test.
    ~TwoVolumes() { setVolumeSourceForTesting(nullptr); }
};

}  // namespace

// Builds the root nodes over a temporary home and two made-up volumes, then checks the nodes, the
// tables filled beside them and the functions that judge paths and names. buildRootNodes has to
// run before locateBase, which reads the desktop, documents and volumes from those tables. Each
// test makes its own folders and tables, so the tests do not depend on their order.
class TestDirTreeRoots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rootsInOrder()
    {
        testsupport::TempHome home;
        const QString t = home.path();
        TwoVolumes volumes(t);
        // The folders must exist before the nodes are built. Desktop and T/v have a subfolder and
        // get a "+" child. Documents is not made, so its node has no child and tables.documents
        // stays empty.
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/home/Desktop/sub")));
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/v/a")));
        rg_VelmoraPeiZhiLei store;
        RootTables tables;
        // The number passed here comes back below as the default favourite's user data and as the
        // start of its key in the store.
        const std::vector<RootNode> nodes = buildRootNodes(store, QStringLiteral("目录树"), 1700000000, tables);

        QStringList texts;
        QList<int> icons;
        for (const RootNode& n : nodes) {
            // Level and text are joined to compare both at once: "1+" is a node of level 1 with
            // the text "+".
            texts << QString::number(n.level) + n.text;
            icons << n.icon;
        }
        QStringList expected{QStringLiteral("0桌面"),
                             QStringLiteral("1+"),
                             QStringLiteral("0我的文档"),
                             QStringLiteral("0我的电脑"),
                             QStringLiteral("1 (/)"),
                             QStringLiteral("2+"),
                             QStringLiteral("1卷 (") + t + QStringLiteral("/v)"),
                             QStringLiteral("2+"),
                             QStringLiteral("0系统夹")};
        // Only the first nine nodes are compared as a list. The system folders and favourites that
        // follow are looked up further down.
        QCOMPARE(texts.mid(0, expected.size()), expected);
        QCOMPARE(icons.mid(0, 9), QList<int>({11, -1, 7, 6, 9, -1, 10, -1, 8}));
        QCOMPARE(nodes[3].expandState, 2);
        QCOMPARE(nodes[6].userData, 1);
        // A volume node's user data is its index in tables.volumes, and the folder found there
        // ends in "/".
        QCOMPARE(volumeFolder(tables.volumes[std::size_t(nodes[6].userData)]), t + QStringLiteral("/v/"));

        // Nine system folders, each with its index as user data.
        QStringList systemTexts;
        for (const RootNode& n : nodes) {
            // The bound of 9 keeps out nodes whose user data is no system folder index, such as
            // the default favourite with 1700000000.
            if (n.level == 1 && n.icon == IconListedFolder && n.userData < 9)
                systemTexts << n.text;
        }
        QCOMPARE(systemTexts.size(), 9);
        QCOMPARE(systemTexts[6], QStringLiteral("系统根目录"));
        QCOMPARE(tables.systemFolderPaths.size(), 9);
        QCOMPARE(tables.systemFolderPaths[6], QStringLiteral("/"));
        QCOMPARE(tables.systemFolderPaths[7], QStringLiteral("/usr/"));

        // The favourites close the roots, the default one stored in the tree's section.
        const auto favourites = std::find_if(nodes.begin(), nodes.end(),
                                             [](const RootNode& n) { return n.text == QStringLiteral("收藏夹"); });
        // This check has to come before the iterator is used. The default favourite is expected
        // directly behind its root, hence the + 1 below.
        QVERIFY(favourites != nodes.end());
        QCOMPARE(favourites->icon, int(IconFavouritesRoot));
        QCOMPARE((favourites + 1)->text, QStringLiteral("本软件所在目录"));
        QCOMPARE((favourites + 1)->userData, 1700000000);
        QCOMPARE(tables.favouritePaths.at(1700000000), home.programFolder() + QLatin1Char('/'));
        // The section is the name given to buildRootNodes plus "_收藏夹"; the key is the number plus
        // "路径".
        QCOMPARE(store.rg_GetRawText(QStringLiteral("目录树_收藏夹"), QStringLiteral("1700000000路径"), QString()),
                 home.programFolder() + QLatin1Char('/'));
        QCOMPARE(tables.desktop, t + QStringLiteral("/home/Desktop/"));
        QCOMPARE(tables.documents, QString());
    }

    void locatingStarts_data()
    {
        QTest::addColumn<QString>("path");  // "@" stands for the temporary folder without its leading "/"
        QTest::addColumn<int>("kind");
        // 0 is "/", 1 is T/v, and -1 goes with a start that is no volume.
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("relative");
        QTest::newRow("on the second volume") << "/@/v/a" << int(LocateBase::Volume) << 1 << "a";
        QTest::newRow("volume itself") << "/@/v/" << int(LocateBase::Volume) << 1 << "";
        // "/@/vx" begins with the letters of "/@/v" but is another folder, so the path falls back
        // to volume 0, with everything after "/" as its relative part.
        QTest::newRow("not a whole component") << "/@/vx/a" << int(LocateBase::Volume) << 0 << "@/vx/a";
        QTest::newRow("desktop itself") << "/@/home/Desktop" << int(LocateBase::Desktop) << -1 << "";
        // The closing "/" is dropped: "b/c/" gives "b/c".
        QTest::newRow("below the desktop") << "/@/home/Desktop/b/c/" << int(LocateBase::Desktop) << -1 << "b/c";
        QTest::newRow("below the documents") << "/@/home/Documents/d" << int(LocateBase::Documents) << -1 << "d";
        // The desktop's full path occurs in the middle here. It counts only at the start, so T/v
        // wins with the rest as relative part.
        QTest::newRow("desktop not at the start")
            << "/@/v/@/home/Desktop/b" << int(LocateBase::Volume) << 1 << "@/home/Desktop/b";
        // Letter case matters: DESKTOP is not the desktop folder, and the path starts at "/".
        QTest::newRow("desktop in other letter case")
            << "/@/home/DESKTOP/b" << int(LocateBase::Volume) << 0 << "@/home/DESKTOP/b";
        QTest::newRow("root") << "/" << int(LocateBase::Volume) << 0 << "";
        QTest::newRow("relative") << "a/b" << int(LocateBase::None) << -1 << "";
    }
    void locatingStarts()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(int, volume);
        QFETCH(QString, relative);
        testsupport::TempHome home;
        const QString t = home.path();
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/home/Desktop")));
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/home/Documents")));
        TwoVolumes volumes(t);
        rg_VelmoraPeiZhiLei store;
        RootTables tables;
        // Called for the tables it fills; the nodes themselves are not needed.
        buildRootNodes(store, QStringLiteral("目录树"), 1, tables);
        // mid(1) drops the leading "/". With T = "/tmp/x", "/@/v/a" becomes "/tmp/x/v/a" and a
        // relative "@/vx/a" becomes "tmp/x/vx/a".
        path.replace(QLatin1Char('@'), t.mid(1));
        relative.replace(QLatin1Char('@'), t.mid(1));
        const LocateBase base = locateBase(path, tables);
        QCOMPARE(int(base.kind), kind);
        QCOMPARE(base.volume, volume);
        QCOMPARE(base.relative, relative);
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << QStringLiteral("新名") << true;
        // Dots are refused only as the whole name "." or "..", not inside a longer one.
        QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("climbs") << QStringLiteral("../b") << false;
        QTest::newRow("slash") << QStringLiteral("x/y") << false;
        // System calls end a path at a NUL, so "a" plus NUL would name a different folder than the
        // text says.
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) << false;
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(isUsableFolderName(name), usable);
    }

    void protectedFolders()
    {
        testsupport::TempHome home;
        const QString t = home.path();
        QVERIFY(plat::makeFolderChain(t + QStringLiteral("/other")));
        QVERIFY(isProtectedFolder(QStringLiteral("/")));
        // The closing "/" must make no difference: the home folder is given with it, the program
        // folder both with and without.
        QVERIFY(isProtectedFolder(t + QStringLiteral("/home/")));
        QVERIFY(isProtectedFolder(home.programFolder()));
        QVERIFY(isProtectedFolder(home.programFolder() + QLatin1Char('/')));
        QVERIFY(isProtectedFolder(t));  // holds the program folder
        // The detour through /other/.. leads back to T, so this is the program folder under
        // another spelling.
        QVERIFY(isProtectedFolder(t + QStringLiteral("/other/../program")));
        QVERIFY(!isProtectedFolder(t + QStringLiteral("/other/")));
        // "/prog" is merely the beginning of the letters of "/program", not a folder holding it,
        // so it is not protected.
        QVERIFY(!isProtectedFolder(t + QStringLiteral("/prog")));
    }
};

QTEST_MAIN(TestDirTreeRoots)
#include "tst_dir_tree_roots.moc"
