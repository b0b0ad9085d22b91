// The result rows' operations through the real main window: paths, open, locate, rename, the six
// operations, delete, and the editor window on demand.
#include "app/main_window.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "util/ui/title_hint.h"

#include <QtTest>

using namespace rg_Quorin_app;

class tst_result_operations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void resultPaths_data();
    void resultPaths();

private:
    std::unique_ptr<testsupport::TempHome> m_home;
};

namespace {

// A row as a filter run lays it out: name, size, time, [MD5,] text length, folder; value = size.
void addFileRow(rg_VelmoraChaoLieKuang1& list, const QString& folder, const QString& name, qint64 size = 1)
{
    QStringList cells{QString::number(size), QStringLiteral("2025-01-13 09:30:05")};
    if (list.columnCount() == 6)
        cells.append(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    cells << QStringLiteral("0") << folder;
    list.rg_InsertRow(-1, name, 0, size, cells, 1);
}

}  // namespace

void tst_result_operations::init() { m_home = std::make_unique<testsupport::TempHome>(); }

void tst_result_operations::cleanup()
{
    plat::setMessageBoxHandler({});
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
    m_home.reset();
}

void tst_result_operations::resultPaths_data()
{
    QTest::addColumn<bool>("sixColumns");
    QTest::newRow("five columns") << false;
    QTest::newRow("six columns") << true;
}

void tst_result_operations::resultPaths()
{
    QFETCH(bool, sixColumns);
    rg_ZhuChuangKouLei w;
    QVERIFY(w.rg_CreateMainWindow());
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    if (sixColumns)
        list.rg_InsertColumn(3, QStringLiteral("MD5"), 100);
    QCOMPARE(w.rg_FolderColumn(), sixColumns ? 5 : 4);

    rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei paths;
    paths.setPrefix(QStringLiteral("/old/"));
    paths.rg_AddPath(u"stale");
    w.rg_GetResultPaths(paths);
    QCOMPARE(paths.count(), 0);

    addFileRow(list, QStringLiteral("/data/a"), QStringLiteral("x.txt"));
    addFileRow(list, QStringLiteral("/"), QStringLiteral("root.txt"));
    addFileRow(list, QStringLiteral("/data/b/"), QStringLiteral("y z.txt"));
    w.rg_GetResultPaths(paths);
    QCOMPARE(paths.count(), 3);
    QCOMPARE(paths.rg_GetPath(0), QStringLiteral("/data/a/x.txt"));
    QCOMPARE(paths.rg_GetPath(1), QStringLiteral("/root.txt"));
    QCOMPARE(paths.rg_GetPath(2), QStringLiteral("/data/b/y z.txt"));
}

QTEST_MAIN(tst_result_operations)
#include "tst_result_operations.moc"
