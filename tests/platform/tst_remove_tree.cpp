// Deleting for good: a whole tree goes, links go as links, and a folder on the way that was swapped
// for a link between the listing and the delete makes that delete fail instead of reaching the
// link's target.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/remove_tree.h"
#include "support/test_support.h"

#include <QtTest>

#include <cstdio>
#include <unistd.h>

class TestRemoveTree : public QObject {
    Q_OBJECT

    static bool link(const QString& target, const QString& at)
    {
        return ::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(at).constData()) == 0;
    }

private Q_SLOTS:
    void treesAndLinks()
    {
        testsupport::TempHome home;
        const QString tree = home.file(QStringLiteral("tree"));
        QVERIFY(plat::makeFolderChain(tree + QStringLiteral("/a/b")));
        QVERIFY(testsupport::writeRaw(tree + QStringLiteral("/a/b/c.txt"), "c"));
        const QString outside = home.file(QStringLiteral("outside.txt"));
        QVERIFY(testsupport::writeRaw(outside, "o"));
        QVERIFY(link(outside, tree + QStringLiteral("/a/link")));
        QVERIFY(link(home.file(QStringLiteral("kept")), tree + QStringLiteral("/dangling")));
        QVERIFY(plat::makeFolderChain(home.file(QStringLiteral("kept"))));
        QVERIFY(plat::removePathTree(tree));
        QVERIFY(!plat::pathExists(tree));
        QCOMPARE(testsupport::readRaw(outside), QByteArray("o"));
        QVERIFY(plat::statPath(home.file(QStringLiteral("kept"))).isDir());

        // A link row goes as a link; a missing name, and a name that is no entry of its folder, are
        // failures (never the folder the name leads to: "/" is not tried here, as a fault would empty it).
        const QString fileLink = home.file(QStringLiteral("file-link"));
        QVERIFY(link(outside, fileLink));
        QVERIFY(plat::removePathTree(fileLink));
        QVERIFY(!plat::pathExists(fileLink));
        QCOMPARE(testsupport::readRaw(outside), QByteArray("o"));
        const QString inner = home.file(QStringLiteral("inner"));
        QVERIFY(plat::makeFolderChain(inner));
        QVERIFY(!plat::removePathTree(inner + QStringLiteral("/..")));
        QVERIFY(!plat::removePathTree(inner + QStringLiteral("/.")));
        QVERIFY(plat::statPath(inner).isDir());
        QCOMPARE(testsupport::readRaw(outside), QByteArray("o"));
        QVERIFY(!plat::removePathTree(home.file(QStringLiteral("missing"))));
    }

    void swappedFolderFails_data()
    {
        QTest::addColumn<QString>("row");      // below "listed"
        QTest::addColumn<QString>("swapped");  // the folder below "listed" replaced by a link
        QTest::newRow("parent of a file") << "sub/f.txt"
                                          << "sub";
        QTest::newRow("grandparent of a file") << "sub/deeper/f.txt"
                                               << "sub";
        QTest::newRow("parent of a folder") << "sub/folder"
                                            << "sub";
        QTest::newRow("the listed root") << "sub/f.txt"
                                         << "";
    }
    // A real planted link: the listed folder's content moved away and a link to the victim's folder,
    // which holds the same names, put in its place.
    void swappedFolderFails()
    {
        QFETCH(QString, row);
        QFETCH(QString, swapped);
        testsupport::TempHome home;
        const QString listed = home.file(QStringLiteral("listed"));
        const QString victim = home.file(QStringLiteral("victim"));
        for (const QString& base : {listed, victim}) {
            QVERIFY(plat::makeFolderChain(plat::joinPath(base, QStringLiteral("sub/deeper"))));
            QVERIFY(plat::makeFolderChain(plat::joinPath(base, QStringLiteral("sub/folder"))));
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, QStringLiteral("sub/f.txt")), "f"));
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, QStringLiteral("sub/deeper/f.txt")), "f"));
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, QStringLiteral("sub/folder/g.txt")), "g"));
        }
        const QString from = swapped.isEmpty() ? listed : plat::joinPath(listed, swapped);
        const QString to = swapped.isEmpty() ? victim : plat::joinPath(victim, swapped);
        QCOMPARE(std::rename(plat::pathToBytes(from).constData(),
                             plat::pathToBytes(home.file(QStringLiteral("moved-away"))).constData()),
                 0);
        QVERIFY(link(to, from));

        QVERIFY(!plat::removePathTree(plat::joinPath(listed, row)));
        QVERIFY(plat::pathExists(plat::joinPath(victim, row)));
        QCOMPARE(testsupport::readRaw(plat::joinPath(victim, QStringLiteral("sub/folder/g.txt"))), QByteArray("g"));
        // Through the real folder the same delete works.
        QVERIFY(plat::removePathTree(plat::joinPath(victim, row)));
        QVERIFY(!plat::pathExists(plat::joinPath(victim, row)));
    }
};

QTEST_GUILESS_MAIN(TestRemoveTree)
#include "tst_remove_tree.moc"
