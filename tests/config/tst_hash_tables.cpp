/*
 * Pins down the behaviour other code may rely on in the hash tables and the content hash: a lookup
 * that inserts, iteration in sorted order, and exact hash numbers. The tables are used purely in
 * memory. The hash is checked against fixed results, so a change to its arithmetic shows up here.
 */
#include "config/content_hash.h"
#include "config/hash_tables.h"

#include <QtTest>

using namespace rg_VelmoraMingLingJi_ChangYongJiChengLei;

class TestHashTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findOrInsertAddsOneDefaultEntry()
    {
        rg_ChangZhengShuDaoZhengShuHaXiBiao counts;
        QCOMPARE(counts.rg_ContainsKey(5), 0);
        // The reference leads into the table, so adding to it changes the entry; the second lookup
        // finds that entry and brings it to 2.
        qint32& slot = counts.rg_FindOrInsert(5);
        QCOMPARE(slot, 0);
        slot += 1;
        counts.rg_FindOrInsert(5) += 1;
        QCOMPARE(counts.size(), 1);
        QCOMPARE(counts.value(5), 2);
        QCOMPARE(counts.rg_EraseKey(5), 1);
        QCOMPARE(counts.rg_EraseKey(5), 0);

        rg_ChangZhengShuDaoWenBenHaXiBiao paths;
        QCOMPARE(paths.rg_FindOrInsert(1), QString());
        rg_WenBenDaoLuoJiXingHaXiBiao flags;
        QCOMPARE(flags.rg_FindOrInsert(u"x"_qs), false);
    }

    void keysIterateInOrder()
    {
        rg_ChangZhengShuDaoZhengShuHaXiBiao t;
        t.rg_FindOrInsert(1) = 10;
        t.rg_FindOrInsert(-1) = 20;
        QCOMPARE(t.rg_ContainsKey(-2), 0);
        QList<qint64> keys;
        for (const auto& [k, v] : t)
            keys << k;
        // Keys are ordered as signed numbers; the lookup of -2 before added no entry.
        QCOMPARE(keys, QList<qint64>({-1, 1}));

        // Texts by UTF-16 code units, a prefix before the longer text.
        rg_WenBenDaoLuoJiXingHaXiBiao texts;
        for (const QString& s : {u"b"_qs, u"中"_qs, u"B"_qs, u"ab"_qs, u"a"_qs})
            texts.rg_FindOrInsert(s) = true;
        QStringList order;
        for (const auto& [k, v] : texts)
            order << k;
        QCOMPARE(order, QStringList({"B", "a", "ab", "b", "中"}));
        texts.rg_ClearEntries();
        QVERIFY(texts.isEmpty());
    }

    void contentHash_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("hash");
        QTest::newRow("empty") << QByteArray() << 0;
        // 6 bytes: h = 6; the word gives 6 * 5 + 0x00620061 = 6422655; then the bytes 0x63 and 0
        // give 32113374 and 160566870.
        QTest::newRow("abc utf16le") << QByteArray("a\0b\0c\0", 6) << 160566870;
        // 5 bytes: one word then one byte. h = 5; h = 5*5 + 0x04030201; h = h*5 + 5.
        QTest::newRow("word and tail") << QByteArray("\x01\x02\x03\x04\x05")
                                       << int(((25u + 0x04030201u) * 5u + 5u) & 0x7FFFFFFFu);
        // The sum wraps at 32 bits: 20 + 0xFFFFFFFF leaves 19.
        QTest::newRow("high bytes") << QByteArray("\xFF\xFF\xFF\xFF") << int((4u * 5u + 0xFFFFFFFFu) & 0x7FFFFFFFu);
    }
    void contentHash()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, hash);
        QCOMPARE(rg_Velmora_MingLingJi::contentHash31(bytes), hash);
    }

    // The text overload must agree with hashing the UTF-16LE bytes above.
    void contentHashOfText() { QCOMPARE(rg_Velmora_MingLingJi::contentHash31(QStringView(u"abc")), 160566870); }
};

QTEST_GUILESS_MAIN(TestHashTables)
#include "tst_hash_tables.moc"
