// Row keys of the super list box: rows keep them through sorting, inserting and deleting, and the
// rows of a set of keys go in one pass with the selection following the rows that stay.
#include "controls/super_list.h"

#include <QtTest>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;

class tst_super_list_keys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysFollowTheirRows();
    void removeByKeys();
    void selectingManyRowsIsLinear();
};

namespace {

QStringList names(const rg_VelmoraChaoLieKuang1& list)
{
    QStringList out;
    list.visitRows([&](qint32, const SuperListRow& row) { out.append(row.cellText(0).toString()); });
    return out;
}

}  // namespace

void tst_super_list_keys::keysFollowTheirRows()
{
    rg_VelmoraChaoLieKuang1 list;
    QVERIFY(list.create(nullptr, 0, 0));
    list.rg_InsertColumn(-1, QStringLiteral("名"), 100);
    list.rg_InsertColumn(-1, QStringLiteral("大小"), 100);
    list.rg_AddRow(u"c", 0, 3, u"3");
    list.rg_AddRow(u"a", 0, 1, u"1");
    list.rg_AddRow(u"b", 0, 2, u"2");
    const quint64 keyC = list.rowKey(0), keyA = list.rowKey(1), keyB = list.rowKey(2);
    QVERIFY(keyC && keyA && keyB && keyC != keyA && keyA != keyB && keyB != keyC);
    QCOMPARE(list.rowKey(3), quint64(0));

    list.rg_Sort(4, 1);  // by value, ascending
    QCOMPARE(names(list), QStringList({"a", "b", "c"}));
    QCOMPARE(list.rowOfKey(keyC), 2);
    QCOMPARE(list.rowOfKey(keyC, 0), 2);  // a stale hint still finds it
    // A row inserted in front moves the others; a copy of a row put back gets a key of its own.
    list.insertRowRecord(0, list.rowAt(2));
    QCOMPARE(list.rowOfKey(keyA), 1);
    QVERIFY(list.rowKey(0) != keyC);
    QCOMPARE(list.rowOfKey(keyC), 3);
    QVERIFY(list.rowAt(0) == list.rowAt(3));  // same content, the keys aside
    QCOMPARE(list.setCellTextOfKey(keyB, 1, QStringLiteral("二"), 0), 1);
    QCOMPARE(list.rg_GetCellText(2, 1), QStringLiteral("二"));
    QCOMPARE(list.rowAt(2).key(), keyB);  // a cell change keeps the key
    list.rg_DeleteRow(1);
    QCOMPARE(list.rowOfKey(keyA), -1);
    QCOMPARE(list.setCellTextOfKey(keyA, 1, QStringLiteral("x")), 0);
    QCOMPARE(list.rowOfKey(0), -1);
}

void tst_super_list_keys::removeByKeys()
{
    rg_VelmoraChaoLieKuang1 list;
    QVERIFY(list.create(nullptr, 0, 0));
    list.rg_InsertColumn(-1, QStringLiteral("名"), 100);
    QList<quint64> keys;
    for (const char16_t* name : {u"r0", u"r1", u"r2", u"r3", u"r4", u"r5"}) {
        list.rg_AddRow(name, 0, 0);
        keys.append(list.rowKey(list.rowCount() - 1));
    }
    list.setSelectedRows({5, 1, 3, 4});
    list.setCurrentRow(5);
    // Keys of rows that are gone already count for nothing; a stale hint still finds its row.
    QCOMPARE(list.removeRowsOfKeys({{keys[1], 1}, {keys[4], 0}, {999999, 2}}), 2);
    QCOMPARE(names(list), QStringList({"r0", "r2", "r3", "r5"}));
    QCOMPARE(list.selectedRows(), QList<qint32>({3, 2}));
    QCOMPARE(list.rg_GetCurrentRow(), 3);
    QStringList visited;
    list.visitSelectedRows([&](qint32 r, const SuperListRow& row) {
        visited.append(QStringLiteral("%1:%2").arg(r).arg(row.cellText(0)));
    });
    QCOMPARE(visited, QStringList({"3:r5", "2:r3"}));
    QCOMPARE(list.removeRowsOfKeys({{keys[1], 1}}), 0);
    QCOMPARE(list.rowOfKey(keys[5]), 3);
}

void tst_super_list_keys::selectingManyRowsIsLinear()
{
    rg_VelmoraChaoLieKuang1 list;
    QVERIFY(list.create(nullptr, 0, 0));
    list.rg_InsertColumn(-1, QStringLiteral("名"), 100);
    list.rg_AutoRedraw = 0;
    const qint32 n = 300000;
    for (qint32 i = 0; i < n; ++i)
        list.rg_AddRow(u"f", 0, i);
    QList<qint32> all(n);
    for (qint32 i = 0; i < n; ++i)
        all[i] = n - 1 - i;
    all.append(0);  // given twice, kept once
    list.setSelectedRows(all);
    const QList<qint32> selected = list.selectedRows();
    QCOMPARE(selected.size(), n);
    QCOMPARE(selected.first(), n - 1);
    QCOMPARE(selected.last(), 0);
    // Removing half of them by key is one pass, not one per row.
    std::vector<rg_VelmoraChaoLieKuang1::KeyedRow> half;
    for (qint32 i = 0; i < n; i += 2)
        half.push_back({list.rowKey(i), i});
    QCOMPARE(list.removeRowsOfKeys(half), n / 2);
    QCOMPARE(list.rowCount(), n / 2);
    QCOMPARE(list.selectedRows().size(), n / 2);
    QCOMPARE(list.selectedRows().first(), n / 2 - 1);
}

QTEST_MAIN(tst_super_list_keys)
#include "tst_super_list_keys.moc"
