/*
 * Checks a list of path entries that share one prefix. Entries are kept as they were added and the
 * prefix is put in front when a path is read, so changing it changes the paths of entries already
 * there. The tests also cover clearing, many entries of different lengths, and random reading that
 * goes through all entries before any comes again.
 */
#include "engine/path_array.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

class TestPathArray : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBackWithPrefix()
    {
        rg_WenJianLuJingShuZuLei a;
        a.setPrefix("/A/");
        a.rg_AddPath(u"x.txt");
        a.rg_AddPath(u"y.txt");
        a.rg_AddPath(u"");
        QCOMPARE(a.count(), 3);
        QCOMPARE(a.rg_GetPath(0), QStringLiteral("/A/x.txt"));
        QCOMPARE(a.rg_GetPath(1), QStringLiteral("/A/y.txt"));
        QCOMPARE(a.rg_GetPath(2), QStringLiteral("/A/"));  // an empty entry is the prefix alone
        QCOMPARE(a.rg_GetPath(3), QStringLiteral("/A/"));  // one past the end likewise
        QCOMPARE(a.rg_GetPath(-1), QStringLiteral("/A/"));
        QCOMPARE(a.entry(1), u"y.txt");
        // Counts the entries without their prefix: 5 + 5 + 0.
        QCOMPARE(a.totalLength(), 10);
        QCOMPARE(a.lastLength(), 0);

        a.setPrefix(QString());
        QCOMPARE(a.rg_GetPath(0), QStringLiteral("x.txt"));

        a.setPrefix("/B/");
        a.rg_Clear(100);
        QCOMPARE(a.count(), 0);
        QCOMPARE(a.totalLength(), 0);
        QCOMPARE(a.prefix(), QStringLiteral("/B/"));  // clearing keeps the prefix
        a.addJoined(u"/C/", u"文件.txt");
        // Prefix and entry are put together as they are, so the double slash stays.
        QCOMPARE(a.rg_GetPath(0), QStringLiteral("/B//C/文件.txt"));
        QCOMPARE(a.entry(0), u"/C/文件.txt");
    }

    void manyEntriesStayIntact()
    {
        rg_WenJianLuJingShuZuLei a;
        a.rg_Clear(7);
        // The argument of the clear above does not limit what can be added. Entries grow from
        // "0_名" to "4999_名", so a wrong start or length would show in the samples below.
        for (int i = 0; i < 5000; ++i)
            a.rg_AddPath(QString::number(i) + QStringLiteral("_名"));
        QCOMPARE(a.count(), 5000);
        for (int i = 0; i < 5000; i += 499)
            QCOMPARE(a.rg_GetPath(i), QString::number(i) + QStringLiteral("_名"));
    }

    void randomOrderHandsOutEachEntryOncePerCycle()
    {
        rg_WenJianLuJingShuZuLei a;
        QCOMPARE(a.rg_GetRandomPath(), QString());
        a.setPrefix("/A/");
        for (const char* name : {"a", "b", "c"})
            a.rg_AddPath(QString::fromLatin1(name));
        const QStringList all = {"/A/a", "/A/b", "/A/c"};
        for (int cycle = 0; cycle < 4; ++cycle) {
            QStringList got;
            for (int i = 0; i < 3; ++i)
                got.append(a.rg_GetRandomPath());
            // The order within a cycle is free; only the set of three is fixed.
            got.sort();
            QCOMPARE(got, all);
        }

        // Clearing drops the running order: the new entries come in a fresh cycle.
        a.rg_GetRandomPath();
        // The draw above opened a fifth cycle with two entries still due, and neither may turn up
        // below.
        a.rg_Clear(0);
        a.rg_AddPath(u"x");
        a.rg_AddPath(u"y");
        QStringList got = {a.rg_GetRandomPath(), a.rg_GetRandomPath()};
        got.sort();
        QCOMPARE(got, QStringList({"/A/x", "/A/y"}));
    }
};

QTEST_GUILESS_MAIN(TestPathArray)
#include "tst_path_array.moc"
