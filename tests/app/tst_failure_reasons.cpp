// The reasons the user reads beside a path that an operation could not act on are Chinese, also
// under a locale whose system messages are English: copies, moves, renames, deletes, the trash
// (GIO's own failures included) and the editor's reading, each failed for real.
#include "app/main_window.h"
#include "editor/editor_window.h"
#include "platform/modal.h"
#include "platform/remove_tree.h"
#include "support/test_support.h"
#include "tree/folder_browse.h"
#include "util/ui/title_hint.h"

#include <QtTest>

#include <clocale>
#include <cstring>
#include <glib.h>

using namespace rg_Quorin_app;
using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei;

namespace {

// What a row makes fail; the data table carries it as an int and the test casts it back.
enum class Failing { Copy, Move, Rename, DeleteForGood, Trash, TrashFolderBroken, EditorRead };

// The row holds name and folder apart, while the message is expected to show them joined by a
// slash.
void addFileRow(rg_VelmoraChaoLieKuang1& list, const QString& folder, const QString& name)
{
    list.rg_InsertRow(-1, name, 0, 1,
                      {QStringLiteral("1"), QStringLiteral("2025-01-13 09:30:05"), QStringLiteral("0"), folder}, 1);
}

void press(rg_VelmoraAnNiu1& button) { button.rg_Clicked.fire(&button, 0); }

// The folder window of a copy or move answers with this folder.
void answerFolder(const QString& path)
{
    // The handler outlives this call, so it captures its own copy of path. Other modal windows are
    // answered 0 as well, but get no result.
    plat::setModalHandler([path](const plat::ModalRequest& r) {
        if (auto* browse = dynamic_cast<rg_VelmoraLiuLanWenJianGaLei*>(r.subject))
            browse->rg_Result = path;
        return 0;
    });
}

}  // namespace

class tst_failure_reasons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_home = std::make_unique<testsupport::TempHome>(); }
    // The locale belongs to the whole process, so the last row's would stay set; "" takes the
    // environment's again.
    void cleanupTestCase()
    {
        ::setlocale(LC_ALL, "");
        m_home.reset();
    }
    void cleanup()
    {
        // Qt Test runs this after each row, also when a failed check returned early, so handlers
        // and planned failures don't reach the next row.
        plat::setModalHandler(nullptr);
        plat::setMessageBoxHandler({});
        plat::clearFailuresForTesting();
        rg_Velmora_MingLingJi::resetTitleHintForTesting();
    }
    void reasonsAreChinese_data();
    void reasonsAreChinese();

private:
    std::unique_ptr<testsupport::TempHome> m_home;
    // Gives each row a folder of its own: a full run of 2 locales times 7 operations uses t1 to
    // t14.
    int m_count = 0;
};

void tst_failure_reasons::reasonsAreChinese_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("failingValue");
    QTest::addColumn<QString>("heading");  // the message's text before the path
    QTest::addColumn<QString>("reason");
    struct Row {
        const char* name;
        Failing failing;
        const char16_t* heading;
        const char16_t* reason;
    };
    const Row rows[] = {
        {"copy", Failing::Copy, u"复制失败：\r\n", u"权限不足"},
        {"move", Failing::Move, u"移动失败：\r\n", u"权限不足"},
        {"rename", Failing::Rename, u"重命名失败：", u"权限不足"},
        {"delete for good", Failing::DeleteForGood, u"删除失败：\r\n", u"权限不足"},
        {"trash", Failing::Trash, u"删除到回收站失败：\r\n", u"权限不足"},
        // GIO's own failure: the trash folder is a file ("Unable to create trash directory …: Not a directory").
        {"trash folder broken", Failing::TrashFolderBroken, u"删除到回收站失败：\r\n", u"不是文件夹"},
        {"editor read", Failing::EditorRead, u"读入失败：", u"\r\n无法读取：权限不足"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const Row& row : rows)
            QTest::addRow("%s, %s", locale, row.name)
                << QByteArray(locale) << int(row.failing) << QString::fromUtf16(row.heading)
                << QString::fromUtf16(row.reason);
    }
}

void tst_failure_reasons::reasonsAreChinese()
{
    QFETCH(QByteArray, locale);
    QFETCH(int, failingValue);
    const auto failing = Failing(failingValue);
    QFETCH(QString, heading);
    QFETCH(QString, reason);
    // setlocale returns null for a locale the system lacks, which fails the row instead of testing
    // under the previous one.
    QVERIFY(::setlocale(LC_ALL, locale.constData()));
    // The locale gives the system's messages in English: the case shows what the program adds.
    QCOMPARE(QByteArray(std::strerror(EACCES)), QByteArray("Permission denied"));

    const QString dir = m_home->file(QStringLiteral("t%1").arg(++m_count));
    const QString src = dir + QStringLiteral("/src");
    const QString dst = dir + QStringLiteral("/dst");
    const QString file = src + QStringLiteral("/a.txt");
    QVERIFY(plat::makeFolderChain(src));
    QVERIFY(plat::makeFolderChain(dst));
    QVERIFY(testsupport::writeRaw(file, "a"));
    const QString trash = QString::fromLocal8Bit(g_get_user_data_dir()) + QStringLiteral("/Trash");
    // A row that failed midway skips the removal at the end and may leave a trash here, even a
    // plain file in its place. A false result is accepted when nothing is at the path.
    QVERIFY(plat::removePathTree(trash) || !plat::pathExists(trash));

    testsupport::ScriptedMessageBoxes boxes;
    QString shown;
    if (failing == Failing::EditorRead) {
        rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
        editor.rg_CreateWindow(nullptr, 800, 500);
        plat::failForTesting(plat::FsOp::Read, file);
        editor.rg_OpenFiles({file});
        QCOMPARE(boxes.asked().size(), 1);
        shown = boxes.asked()[0].text;
    } else {
        rg_ZhuChuangKouLei w;
        QVERIFY(w.rg_CreateMainWindow());
        rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
        addFileRow(list, src, QStringLiteral("a.txt"));
        list.setSelectedRows({0});
        switch (failing) {
        case Failing::Copy:
        case Failing::Move:
            // Both failures are planned on the destination path, and a move is failed at its
            // rename.
            plat::failForTesting(failing == Failing::Copy ? plat::FsOp::Copy : plat::FsOp::Rename,
                                 dst + QStringLiteral("/a.txt"));
            // The answer has to be in place before the press, which asks for the folder.
            answerFolder(dst);
            press(failing == Failing::Copy ? w.rg_CopyToButton : w.rg_MoveToButton);
            break;
        case Failing::Rename:
            // Planned on the folder, yet the message must still name the file in it.
            plat::failForTesting(plat::FsOp::Rename, src);
            // Fires the edit event directly with the old and new names; the handler must answer 1
            // although the rename fails.
            QCOMPARE(
                list.rg_CellEditCommitted.fireOr(-1, &list, 0, 0, 0, QStringLiteral("a.txt"), QStringLiteral("b.txt")),
                1);
            break;
        case Failing::DeleteForGood:
            plat::failForTesting(plat::FsOp::Remove, file);
            // A right click deletes for good; the plain press in the next cases goes to the trash.
            w.rg_DeleteButton.rg_RightClicked.fire(&w.rg_DeleteButton, 0);
            break;
        case Failing::Trash:
        case Failing::TrashFolderBroken:
            // Only the first case plans a failure. The other puts a file where the trash folder
            // belongs, the path having been cleared above, so the error is a real one.
            if (failing == Failing::Trash)
                plat::failForTesting(plat::FsOp::Remove, file);
            else
                QVERIFY(testsupport::writeRaw(trash, "not a folder"));
            press(w.rg_DeleteButton);
            break;
        case Failing::EditorRead:
            break;
        }
        QVERIFY(!boxes.asked().isEmpty());
        // Unlike the editor's branch, this one accepts several boxes and takes the last as the
        // failure message.
        shown = boxes.asked().last().text;
    }
    // The editor row planned a read failure on this very file, so it is lifted before the content
    // is read back.
    plat::clearFailuresForTesting();
    // Whatever failed, the source must still be in place with its content.
    QCOMPARE(testsupport::readRaw(file), QByteArray("a"));
    // The editor's reason brings its own line break and is appended bare; the others go in
    // full-width brackets, so a copy ends in "a.txt（权限不足）".
    const QString separated = failing == Failing::EditorRead ? reason : QStringLiteral("（") + reason + u'）';
    QCOMPARE(shown, heading + file + separated);
    QVERIFY(plat::removePathTree(trash) || !plat::pathExists(trash));
}

QTEST_MAIN(tst_failure_reasons)
#include "tst_failure_reasons.moc"
