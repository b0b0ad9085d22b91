/*
 * Checks that paths split into parent, folder name, file name, stem and extension by text alone;
 * none of the paths needs to exist. One table feeds the same path to every function, so a row
 * shows how the parts fit together. Web addresses get their own slot because they need an extra
 * flag, and a last slot repeats the parent step until nothing is left.
 */
#include "util/path_commands.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

class TestPathCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The columns parent and belowRoot both describe the folder; belowRoot leaves out the leading
    // root, so it is also empty for a file directly in the root.
    void split_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("belowRoot");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");
        QTest::newRow("nested") << "/a/b/c.txt"
                                << "/a/b"
                                << "a/b"
                                << "b"
                                << "c.txt"
                                << "c"
                                << "txt";
        QTest::newRow("below root") << "/a/b.txt"
                                    << "/a"
                                    << "a"
                                    << "a"
                                    << "b.txt"
                                    << "b"
                                    << "txt";
        // The parent normally loses its trailing separator, but here the separator is the root
        // itself and stays. Dropping it would make the root look like "no parent".
        QTest::newRow("in root") << "/b.txt"
                                 << "/"
                                 << ""
                                 << ""
                                 << "b.txt"
                                 << "b"
                                 << "txt";
        // The root has no parent and no name. The empty parent is what ends an upward walk.
        QTest::newRow("root") << "/"
                              << ""
                              << ""
                              << ""
                              << ""
                              << ""
                              << "";
        // The extension starts after the last dot, so "a.b" remains as the stem. Without a
        // separator there is no parent.
        QTest::newRow("no separator") << "a.b.c"
                                      << ""
                                      << ""
                                      << ""
                                      << "a.b.c"
                                      << "a.b"
                                      << "c";
        // A leading dot counts like any other: the stem is empty and the whole rest is the
        // extension.
        QTest::newRow("dot name") << "/x/.ini"
                                  << "/x"
                                  << "x"
                                  << "x"
                                  << ".ini"
                                  << ""
                                  << "ini";
        // Only dots in the file name count. Searching the whole path for the last dot would give
        // "b/c" as extension.
        QTest::newRow("dot in folder") << "/a.b/c"
                                       << "/a.b"
                                       << "a.b"
                                       << "a.b"
                                       << "c"
                                       << "c"
                                       << "";
        // Everything after the last separator is the file name, here nothing. The parent is
        // therefore the same folder without its separator, not "/a".
        QTest::newRow("trailing separator") << "/a/b/"
                                            << "/a/b"
                                            << "a/b"
                                            << "b"
                                            << ""
                                            << ""
                                            << "";
        // There is no root to remove, so both parent forms are equal.
        QTest::newRow("relative") << "a/b.txt"
                                  << "a"
                                  << "a"
                                  << "a"
                                  << "b.txt"
                                  << "b"
                                  << "txt";
        QTest::newRow("cjk") << "/文件/报告.docx"
                             << "/文件"
                             << "文件"
                             << "文件"
                             << "报告.docx"
                             << "报告"
                             << "docx";
    }
    void split()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(QString, belowRoot);
        QFETCH(QString, folderName);
        QFETCH(QString, fileName);
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        QCOMPARE(rg_GetParentPath(path), parent);
        // The second argument is the one used for web addresses below. For these paths it must
        // change nothing.
        QCOMPARE(rg_GetParentPath(path, true), parent);
        QCOMPARE(rg_GetParentPath(path, false, true), belowRoot);
        QCOMPARE(rg_GetParentFolderName(path), folderName);
        QCOMPARE(rg_GetFileName(path), fileName);
        QCOMPARE(rg_GetNameWithoutExtension(path), stem);
        QCOMPARE(rg_GetExtension(path), extension);
    }

    void addresses()
    {
        // With the third argument set, the scheme and its slashes are removed like a root, so the
        // host becomes the first part.
        QCOMPARE(rg_GetParentPath("https://host/a/b.html", true, true), QStringLiteral("host/a"));
        // Without it the scheme stays, and only the last part is cut off.
        QCOMPARE(rg_GetParentPath("https://host/a/b.html", true, false), QStringLiteral("https://host/a"));
        QCOMPARE(rg_GetFileName("https://host/a/b.html", true), QStringLiteral("b.html"));
        // The only slashes belong to the scheme. They must not be taken for a folder separator, so
        // a bare host has no parent.
        QCOMPARE(rg_GetParentPath("https://host", true, true), QString());
    }

    // Callers can loop on rg_GetParentPath until it returns an empty string; the walk visits the
    // root once and then stops.
    void climbingEndsAtTheRoot()
    {
        QString p = "/a/b/c";
        QStringList seen;
        while (!p.isEmpty()) {
            seen << p;
            p = rg_GetParentPath(p);
            // If the parent of "/" were "/" again, the loop would never end. This makes the test
            // fail after ten steps instead of hanging.
            QVERIFY(seen.size() < 10);
        }
        QCOMPARE(seen, QStringList({"/a/b/c", "/a/b", "/a", "/"}));
    }
};

QTEST_GUILESS_MAIN(TestPathCommands)
#include "tst_path_commands.moc"
