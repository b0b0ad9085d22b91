// The super list box: rows and cells, columns, check states, the selection and its renumbering,
// sorting, drawing of the page, input and in-place editing, and rows added from several threads.
#include "controls/super_list.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using List = rg_VelmoraChaoLieKuang1;

namespace {

// Reads through the public cell getter in display order, so the result has one entry per row. A
// row with no cell in that column gives an empty string instead of being left out.
QStringList columnTexts(const List& list, qint32 column)
{
    QStringList out;
    for (qint32 r = 0; r < list.rowCount(); ++r)
        out << list.rg_GetCellText(r, column);
    return out;
}

// User values identify rows apart from their texts, which lets a test check where each row went
// after a sort.
QList<qint64> userValues(const List& list)
{
    QList<qint64> out;
    for (qint32 r = 0; r < list.rowCount(); ++r)
        out << list.rowAt(r).userValue();
    return out;
}

// A shown list in a window of its own, with the columns given (design width 100 each unless set).
struct ShownList {
    // Declared before the list, so it is constructed first and destroyed last: the list goes while
    // the window it was created in still exists.
    QWidget window;
    List list;

    // The window is 20 pixels larger than the list each way. Columns go in before any row, since a
    // list that has rows refuses new columns.
    explicit ShownList(qint32 columns = 3, qint32 width = 100, QSize size = QSize(500, 350))
    {
        window.resize(size.width() + 20, size.height() + 20);
        list.create(&window, 0, 0, size.width(), size.height());
        for (qint32 c = 0; c < columns; ++c)
            list.rg_InsertColumn(-1, QStringLiteral("列%1").arg(c), width);
        window.show();
        // Lets the show and resize events run, so a test starts from a laid-out list and can read
        // heights, rows per page and canvas pixels at once.
        QCoreApplication::processEvents();
    }
    // Body coordinates of the middle of row r's first column on the page.
    QPoint cell(qint32 r, qint32 x = 40) const
    {
        // The row is counted from the top row at the moment of the call, so take the point after
        // scrolling, not before. With a pitch of 20 and top row 3, row 5 gives y = 2 * 20 + 10 =
        // 50. A row above the page gives a negative y.
        return QPoint(x, (r - list.rg_TopRow) * list.pitch() + list.pitch() / 2);
    }
    // The number is padded to three digits so that text order equals number order up to 1000 rows:
    // row 3 is "row003". The user value is the same number, and the second cell holds it without
    // padding.
    void addRows(qint32 n, const QString& prefix = QStringLiteral("row"))
    {
        for (qint32 i = 0; i < n; ++i)
            list.rg_AddRow(QStringLiteral("%1%2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')), -1, i,
                           QStringLiteral("%1").arg(i));
        // Runs the drawing requested by the added rows, so callers can look at pixels straight
        // away.
        QCoreApplication::processEvents();
    }
    // Calls the list's handlers directly, in the order of a real click: move, press, release. The
    // release matters, because F2 edits the cell of the last completed click. The row must be on
    // the page. With columns 100 wide, the default x of 40 hits column 0 and 140 would hit column
    // 1.
    void press(qint32 r, qint32 modifiers = 0, qint32 x = 40)
    {
        QWidget* body = list.bodySurface();
        const QPoint p = cell(r, x);
        list.rg_OnMouseMoveRaw(body, p.x(), p.y());
        list.rg_OnLeftButtonDown(body, 1, p.x(), p.y(), modifiers);
        list.rg_OnLeftButtonUp(body, 1, p.x(), p.y());
    }
};

}  // namespace

// Each slot builds its own list, so tests share no rows or selection. What they do share is
// process-wide: the scale factor, the cursor source and the held keys, which the slots below set
// and reset. A slot ending in _data supplies the rows for the test of the same name, which then
// runs once per row.
class TestSuperList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // At scale 1 a design width of 100 is 100 pixels, which the fixed pixel positions in the tests
    // rely on.
    void initTestCase() { plat::ui::setScaleFactorForTesting(1.0); }
    // Runs after each test and data row, also when a failed check has left the test early. Cursor
    // sources capture a local point by reference, so one left installed would read a dead variable
    // in the next test.
    void cleanup()
    {
        plat::ui::setCursorSourceForTesting(nullptr);
        plat::ui::clearHeldKeysForTesting();
    }

    // --- rows and cells -----------------------------------------------------------------------

    void addRowLeavesOutAbsentTexts()
    {
        List list;
        for (int c = 0; c < 4; ++c)
            list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        // The nullopt takes no cell: "Y" follows "X" directly, and the row gets three cells
        // although there are four columns. The result is the index of the new row.
        QCOMPARE(list.rg_AddRow(u"A", 0, 0, u"X", std::nullopt, u"Y"), 0);
        const SuperListRow row = list.rowAt(0);
        QCOMPARE(row.cellCount(), 3);
        QCOMPARE(columnTexts(list, 0), QStringList{QStringLiteral("A")});
        QCOMPARE(list.rg_GetCellText(0, 1), QStringLiteral("X"));
        QCOMPARE(list.rg_GetCellText(0, 2), QStringLiteral("Y"));
        // Column 3 exists but the row has no cell there. It reads as empty text and colour -1, the
        // same as an existing cell whose colour was never set.
        QCOMPARE(list.rg_GetCellText(0, 3), QString());
        QCOMPARE(list.rg_GetCellTextColor(0, 3), -1);
        QCOMPARE(list.rg_GetCellTextColor(0, 1), -1);
        // A row or column out of range reads as empty text too; the getter does not fail.
        QCOMPARE(list.rg_GetCellText(1, 0), QString());
        QCOMPARE(list.rg_GetCellText(0, 4), QString());
    }

    // Texts and user values that would be damaged if cells were joined with separators, cut at a
    // control character or passed through another encoding.
    void cellTextsReadBackExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("userValue");
        QTest::newRow("bytes of the old separator in a name") << QStringLiteral("ȁЃ名.txt") << qint64(7);
        QTest::newRow("combining marks") << QStringLiteral("ā̂Ą.txt") << qint64(0);
        QTest::newRow("control characters") << QString::fromUtf16(u"\u0001\u0002\u0003\u0004a\nb") << qint64(-1);
        QTest::newRow("separator bytes in the user value") << QStringLiteral("v.txt") << qint64(0x0403020104030201);
        // Half a surrogate pair is not valid UTF-16 text and would not survive a trip through
        // UTF-8, so this row shows that code units are kept as they are.
        QTest::newRow("lone surrogate") << QString(QChar(0xDC81)) + QStringLiteral("x") << qint64(1);
        QTest::newRow("empty") << QString() << qint64(2);
    }
    void cellTextsReadBackExactly()
    {
        QFETCH(QString, name);
        QFETCH(qint64, userValue);
        List list;
        for (int c = 0; c < 3; ++c)
            list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        // The same number pattern serves as icon index, so the icon too has to come back unchanged
        // next to awkward texts.
        list.rg_AddRow(name, 0x04030201, userValue, QStringLiteral("/文件夹/子"), QStringLiteral("12 KB"));
        QCOMPARE(list.rg_GetCellText(0, 0), name);
        QCOMPARE(list.rg_GetCellText(0, 1), QStringLiteral("/文件夹/子"));
        QCOMPARE(list.rg_GetCellText(0, 2), QStringLiteral("12 KB"));
        QCOMPARE(list.rowAt(0).userValue(), userValue);
        QCOMPARE(list.rg_GetRowIcon(0), 0x04030201);
        // When given a byte array, the getter returns an empty string and puts the UTF-16 code
        // units there, two bytes each in memory order, with no terminator: "v.txt" gives 10 bytes.
        // The empty name gives an empty array.
        QByteArray raw;
        QCOMPARE(list.rg_GetCellText(0, 0, &raw), QString());
        QCOMPARE(raw, QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
    }

    void setCellTextAddsMissingCells()
    {
        List list;
        for (int c = 0; c < 5; ++c)
            list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        // The row starts with two cells in a list of five columns, so the later calls have cells
        // to add.
        list.rg_AddRow(u"a", -1, 0, u"b");
        list.setCellColors(0, 1, 0x0000FF, 0x00FF00);
        // Writing cell 4 of a two-cell row fills the gap: cells 2 and 3 come into being empty and
        // the cell count becomes 5.
        QCOMPARE(list.rg_SetCellText(0, 4, QStringLiteral("e")), 1);
        QCOMPARE(list.rowAt(0).cellCount(), 5);
        QCOMPARE(list.rg_GetCellText(0, 3), QString());
        QCOMPARE(list.rg_GetCellText(0, 4), QStringLiteral("e"));
        // The new text is longer than the "b" it replaces, so whatever is stored behind it has to
        // move. The checks after this see that the colour and the neighbouring cell survive.
        QCOMPARE(list.rg_SetCellText(0, 1, QStringLiteral("更长的文字")), 1);
        QCOMPARE(list.rg_GetCellText(0, 1), QStringLiteral("更长的文字"));
        QCOMPARE(list.rg_GetCellTextColor(0, 1), 0x0000FF);  // colours kept
        QCOMPARE(list.rg_GetCellText(0, 0), QStringLiteral("a"));
        // Growing stops at the number of columns: with five columns, cell 5 is refused with 0, and
        // so is a row that does not exist.
        QCOMPARE(list.rg_SetCellText(0, 5, QStringLiteral("x")), 0);
        QCOMPARE(list.rg_SetCellText(1, 0, QStringLiteral("x")), 0);
    }

    // A record has room for colours only once one is set; texts, colours and equality read the
    // same either way.
    void rowRecordHoldsColoursOnlyWhenSet()
    {
        // Texts of 6, 0, 5, 10 and 4 UTF-16 units. The empty one in the middle shows that a cell
        // without characters still keeps its place.
        const QStringView texts[] = {u"名字.txt", u"", u"12 KB", u"2024-01-02", u"/文件夹"};
        SuperListRow row(3, 9, texts, 5);
        const qsizetype plain = row.allocatedBytes();
        // A fixed 32 bytes, 4 for each of the five cells and 2 for each of the 25 UTF-16 units: 32
        // + 20 + 50 = 102.
        QCOMPARE(plain, qsizetype(32 + 5 * 4 + (6 + 5 + 10 + 4) * 2));
        // The copy must not change with the row: the comparisons below need it to keep the state
        // before any colour was set.
        const SuperListRow before = row;
        QVERIFY(row.setCellColors(4, -1, -1));  // the list's own colours: nothing to hold
        QCOMPARE(row.allocatedBytes(), plain);
        QVERIFY(row.setCellColors(2, 0x0000FF, -1));
        // One colour makes room for colours in all five cells, 8 bytes each, so the record grows
        // from 102 to 142 bytes.
        QCOMPARE(row.allocatedBytes(), plain + 5 * 8);
        QVERIFY(!(row == before));
        // Making room for colours shifts data inside the record, so each text is read again, and
        // cells other than 2 must still report -1.
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(row.cellText(c), texts[c]);
            QCOMPARE(row.cellTextColor(c), c == 2 ? 0x0000FF : -1);
            QCOMPARE(row.cellBackColor(c), -1);
        }
        QCOMPARE(row.icon(), 3);
        QCOMPARE(row.userValue(), qint64(9));
        // Back to -1, the row must equal the untouched copy whether or not the room for colours is
        // still there. Both operand orders are compared, since the two records may differ in
        // layout.
        QVERIFY(row.setCellColors(2, -1, -1));
        QVERIFY(row == before);
        QVERIFY(before == row);
        // Colours are refused for a cell that does not exist, while setting a text on the next
        // line creates it along with the gap before it.
        QVERIFY(!row.setCellColors(5, 1, 1));
        QVERIFY(row.setCellText(6, u"末"));
        QCOMPARE(row.cellCount(), 7);
        QCOMPARE(row.cellText(6), QStringView(u"末"));
        QCOMPARE(row.cellText(4), texts[4]);
        // Cell 5 was made only to fill the gap up to cell 6, so it has no text.
        QCOMPARE(row.cellText(5), QStringView());
    }

    void insertRowTakesTheFirstTextAsTheFlagSays()
    {
        List list;
        for (int c = 0; c < 3; ++c)
            list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        // The last argument decides about the first text. With 1 it becomes cell 0 and the listed
        // texts follow; with 0 it is dropped and the list starts at cell 0. If the list is empty,
        // the first text is used even with 0, as "alone" shows. Row -1 appends.
        list.rg_InsertRow(-1, u"first", -1, 0, {QStringLiteral("m1"), QStringLiteral("m2")}, 1);
        list.rg_InsertRow(-1, u"first", -1, 0, {QStringLiteral("m1"), QStringLiteral("m2")}, 0);
        list.rg_InsertRow(-1, u"alone", -1, 0, {}, 0);
        QCOMPARE(columnTexts(list, 0), (QStringList{"first", "m1", "alone"}));
        QCOMPARE(columnTexts(list, 1), (QStringList{"m1", "m2", ""}));
        // Inserting at 1 puts the new row before the old row 1 and returns the index it got.
        QCOMPARE(list.rg_InsertRow(1, u"middle", -1, 0, {}, 1), 1);
        QCOMPARE(columnTexts(list, 0), (QStringList{"first", "middle", "m1", "alone"}));
    }

    void columns()
    {
        List list;
        list.rg_Numbering = 1;
        // Position 5 is past the end of an empty list, so the column is appended and the call
        // returns its real index, 0.
        QCOMPARE(list.rg_InsertColumn(5, QStringLiteral("名称"), 100), 0);
        QCOMPARE(list.rg_InsertColumn(0, QStringLiteral("大小"), 80), 0);
        // The number is taken from the position at insertion. Both columns were inserted at index
        // 0, so both titles begin with "1.", though the first has since moved to index 1.
        QCOMPARE(list.rg_GetColumnTitle(0), QStringLiteral("1.大小"));
        QCOMPARE(list.rg_GetColumnTitle(1), QStringLiteral("1.名称"));  // titles are not renumbered
        QCOMPARE(list.rg_GetColumnTitle(2), QString());
        // Setting a title stores the text as given: even with numbering on, no prefix is added.
        QCOMPARE(list.rg_SetColumnTitle(1, QStringLiteral("新")), 1);
        QCOMPARE(list.rg_SetColumnTitle(2, QStringLiteral("新")), 0);
        QCOMPARE(list.rg_GetColumnTitle(1), QStringLiteral("新"));
        // A column can be removed while there are no rows; with rows both changes are refused.
        QVERIFY(list.removeColumn(0));
        QCOMPARE(list.columnCount(), 1);
        list.rg_AddRow(u"r", -1, 0);
        // Inserting reports a refusal with -1, since 0 is a valid column index.
        QCOMPARE(list.rg_InsertColumn(-1, QStringLiteral("x"), 10), -1);
        QVERIFY(!list.removeColumn(0));
        QCOMPARE(list.columnCount(), 1);
        QCOMPARE(list.rg_GetColumnTitle(0), QStringLiteral("新"));
    }

    // The sequence lists the state after each advance, beginning from the start state.
    void checkStatesAdvance_data()
    {
        QTest::addColumn<qint32>("states");
        QTest::addColumn<quint8>("start");
        QTest::addColumn<QList<int>>("sequence");
        QTest::newRow("two states") << 2 << quint8(0) << QList<int>{1, 0, 1};
        QTest::newRow("three states") << 3 << quint8(0) << QList<int>{1, 2, 0};
        QTest::newRow("no check box, two states") << 2 << quint8(3) << QList<int>{0};
        // A row without a check box goes to state 0, not to the next number. Three states tell the
        // two apart: (3 + 1) % 3 would give 1, while with two states (3 + 1) % 2 gives 0 either
        // way.
        QTest::newRow("no check box, three states") << 3 << quint8(3) << QList<int>{0};
    }
    void checkStatesAdvance()
    {
        QFETCH(qint32, states);
        QFETCH(quint8, start);
        QFETCH(QList<int>, sequence);
        List list;
        list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        list.rg_AddRow(u"a", -1, 0);
        list.rg_CheckStates = states;
        // Any state in use can be set directly, including the one for no check box; the value 255
        // in the loop below asks for an advance instead.
        QCOMPARE(list.rg_SetRowCheckState(0, start, 0), 1);
        for (int expected : sequence) {
            list.rg_SetRowCheckState(0, 255, 0);
            QCOMPARE(int(list.rg_GetRowCheckState(0)), expected);
        }
        // There is no row 1, so the advance is refused with 0.
        QCOMPARE(list.rg_SetRowCheckState(1, 255, 0), 0);
    }

    void rowImages()
    {
        List list;
        // The picture is wider than it is high, so the check shows that the icon size comes from
        // the longer side: 16, not 12.
        QImage icon(16, 12, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        QCOMPARE(list.rg_AddRowImage(QByteArray(), icon), 0);
        QCOMPARE(list.rg_IconSize, 16);
        // Images are numbered as they are added, and the same picture added twice gets a second
        // number.
        QCOMPARE(list.rg_AddRowImage(QByteArray(), icon), 1);
        // An empty picture clears every row image.
        QCOMPARE(list.rg_AddRowImage(QByteArray()), -1);
        QVERIFY(list.rg_RowImages.isEmpty());
        QVERIFY(list.rg_RowImageModes.isEmpty());
    }

    // --- selection ----------------------------------------------------------------------------

    void deletingRowsRenumbersTheSelection()
    {
        List list;
        list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        for (int i = 0; i < 8; ++i)
            list.rg_AddRow(QString::number(i), -1, i);
        list.rg_EnableMultiSelect();
        // Row 2 is selected and then deleted, so it leaves the selection, and 5 becomes 4 because
        // one row above it went. Deleting row 4 after that leaves nothing selected.
        list.setSelectedRows({2, 5});
        QCOMPARE(list.rg_DeleteRow(2, 0), 1);
        QCOMPARE(list.selectedRows(), QList<qint32>{4});
        QCOMPARE(list.rg_GetCellText(4, 0), QStringLiteral("5"));  // the row the user chose
        QCOMPARE(list.rg_DeleteRow(4, 0), 1);
        QVERIFY(list.selectedRows().isEmpty());
        // Inserting moves the selection down with its rows.
        list.setSelectedRows({0, 3});
        // Inserting at 1 leaves row 0 alone and moves row 3 to 4.
        list.rg_InsertRow(1, u"new", -1, 0, {}, 1);
        QCOMPARE(list.selectedRows(), (QList<qint32>{0, 4}));
        // Deleting a row that does not exist returns 0.
        QCOMPARE(list.rg_DeleteRow(99, 0), 0);
    }

    void currentRowFollowsItsRow()
    {
        List list;
        list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        for (int i = 0; i < 5; ++i)
            list.rg_AddRow(QString::number(i), -1, i);
        // Deleting row 0 turns current row 3 into 2. Deleting row 2 then removes the current row
        // itself, and the list reports -1 instead of passing the selection to a neighbour.
        list.setCurrentRow(3);
        list.rg_DeleteRow(0, 0);
        QCOMPARE(list.rg_GetCurrentRow(), 2);
        list.rg_DeleteRow(2, 0);
        QCOMPARE(list.rg_GetCurrentRow(), -1);
        list.setCurrentRow(1);
        list.rg_ClearRows();
        QCOMPARE(list.rg_GetCurrentRow(), -1);
        // A new row at the old number is not selected by accident.
        for (int i = 0; i < 3; ++i)
            list.rg_AddRow(QString::number(i), -1, i);
        QCOMPARE(list.rg_GetCurrentRow(), -1);
        // The same again in multi-select mode, where the selection is a list of rows that clearing
        // must empty.
        list.rg_EnableMultiSelect();
        list.setSelectedRows({1});
        list.rg_ClearRows();
        QCOMPARE(list.rg_GetCurrentRow(), -1);
    }

    // --- sorting ------------------------------------------------------------------------------

    void sortByUserValueKeepsTheParentRowOnTop()
    {
        List list;
        for (int c = 0; c < 3; ++c)
            list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        // The ".." row has the largest user value, so a plain ascending sort would put it last.
        list.rg_AddRow(u"..", -1, 99);
        list.rg_AddRow(u"a", -1, 30);
        list.rg_AddRow(u"b", -1, 10);
        list.rg_AddRow(u"c", -1, 20);
        // Kind 4 sorts by user value. Column 7 does not exist, yet the sort is accepted.
        QCOMPARE(list.rg_Sort(4, 7), 1);  // the column is ignored for the user value
        QCOMPARE(userValues(list), (QList<qint64>{99, 10, 20, 30}));
        // The direction turns with each accepted sort, so this one descends: 30, 20, 10. The ".."
        // row stays first in this direction too.
        QCOMPARE(list.rg_Sort(4, 0), 1);
        QCOMPARE(userValues(list), (QList<qint64>{99, 30, 20, 10}));
        QCOMPARE(list.rg_GetCellText(0, 0), QStringLiteral(".."));
    }

    // Each row gives the cells in input order and the ascending result. Equal keys are expected in
    // input order, and the test derives the descending result by reversing.
    void sortKinds_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("ascending");
        // Read as numbers these are 10, 9 and 15: the unit is ignored and the exponent counts. As
        // texts, "10 KB" would come before "9 KB".
        QTest::newRow("kind 1 reads numbers")
            << 1 << QStringList{"10 KB", "9 KB", "1.5e1"} << QStringList{"9 KB", "10 KB", "1.5e1"};
        QTest::newRow("kind 0 compares texts") << 0 << QStringList{"9 KB", "10 KB"} << QStringList{"10 KB", "9 KB"};
        // The names agree in their first 15 characters, so a comparison of a short leading part
        // alone would leave them in input order.
        QTest::newRow("kind 0 past a shared prefix")
            << 0 << QStringList{"IMG_20240101_0010.jpg", "IMG_20240101_0001.jpg", "IMG_20240101_0002.jpg"}
            << QStringList{"IMG_20240101_0001.jpg", "IMG_20240101_0002.jpg", "IMG_20240101_0010.jpg"};
        // The character 中 is U+4E2D, with a high byte equal to the code of N, so comparing the
        // bytes of the code units in the wrong order would put it elsewhere. Upper case sorts
        // before lower case.
        QTest::newRow("kind 0 by code units")
            << 0 << QStringList{"a中", "ab", "N", "O", "中", "a"} << QStringList{"N", "O", "a", "ab", "a中", "中"};
        // Texts of 13, 12 and 14 characters that agree as far as the shorter one goes: the shorter
        // comes first.
        QTest::newRow("kind 0 prefix and length") << 0 << QStringList{"abcdefghijklm", "abcdefghijkl", "abcdefghijklmn"}
                                                  << QStringList{"abcdefghijkl", "abcdefghijklm", "abcdefghijklmn"};
        // NaN compares false with every number, which would break the ordering a sort needs. It
        // therefore gets a fixed place after the numbers, and two NaN cells count as equal.
        QTest::newRow("kind 1 NaN after numbers")
            << 1 << QStringList{"nan", "10", "NaN", "2", "-inf"} << QStringList{"-inf", "2", "10", "nan", "NaN"};
        // A text that is no date sorts first. The three ways of writing a date compare by the
        // moment they name, so 8 o'clock comes before 12 o'clock on the same day.
        QTest::newRow("kind 2 dates") << 2
                                      << QStringList{"2023-01-05 12:00:00", "无", "2022/12/31",
                                                     "2023年1月5日 8时0分0秒"}
                                      << QStringList{"无", "2022/12/31", "2023年1月5日 8时0分0秒",
                                                     "2023-01-05 12:00:00"};
        // " TRUE ", "1" and "真" all count as true despite blanks and case, so they are equal and
        // keep their input order behind the false one.
        QTest::newRow("kind 3 truth") << 3 << QStringList{" TRUE ", "假", "1", "真"}
                                      << QStringList{"假", " TRUE ", "1", "真"};
        // The first number inside the text decides, 3 before 12, where a text comparison would put
        // 12 first. A text without a number comes before both.
        QTest::newRow("kind 10 first number")
            << 10 << QStringList{"第12集", "第3集", "无"} << QStringList{"无", "第3集", "第12集"};
        // In UTF-8 the texts a, ab and 中 take 1, 2 and 3 bytes, and the expected order follows
        // those counts. Counted in UTF-16 units, 中 would be as short as a.
        QTest::newRow("kind 11 UTF-8 bytes") << 11 << QStringList{"中", "ab", "a"} << QStringList{"a", "ab", "中"};
        // The expected order follows the lengths 1, 2 and 3 in UTF-16 units. In UTF-8 bytes 中文
        // would be the longest, at 6.
        QTest::newRow("kind 12 code units") << 12 << QStringList{"中文", "abc", "a"} << QStringList{"a", "中文", "abc"};
        // The part after the dot decides, so y.doc comes before x.txt, and a name without an
        // extension comes first.
        QTest::newRow("kind 13 extensions")
            << 13 << QStringList{"x.txt", "y.doc", "z"} << QStringList{"z", "y.doc", "x.txt"};
        // This kind is accepted but moves no row, in either direction.
        QTest::newRow("kind 14 keeps the order") << 14 << QStringList{"b", "a", "c"} << QStringList{"b", "a", "c"};
    }
    void sortKinds()
    {
        QFETCH(qint32, kind);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, ascending);
        List list;
        // The sorted cells go in column 1 while column 0 holds the same text in each row, so
        // sorting by the wrong column would leave the input order.
        list.rg_InsertColumn(-1, QStringLiteral("名称"), 100);
        list.rg_InsertColumn(-1, QStringLiteral("值"), 100);
        for (const QString& c : cells)
            list.rg_AddRow(u"x", -1, 0, c);
        QCOMPARE(list.rg_Sort(kind, 1), 1);
        QCOMPARE(columnTexts(list, 1), ascending);
        // The second sort of the same list descends, and must give the exact reverse of the first,
        // equal keys included.
        QCOMPARE(list.rg_Sort(kind, 1), 1);
        QStringList descending = ascending;
        if (kind != 14)
            std::reverse(descending.begin(), descending.end());
        QCOMPARE(columnTexts(list, 1), descending);
    }

    void equalKeysDescendInExactReverse()
    {
        List list;
        list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        list.rg_InsertColumn(-1, QStringLiteral("d"), 100);
        // Column 1 holds just the first letter, so the rows have two distinct keys, k and j, and
        // the digit in column 0 records the input order within each.
        for (const char* name : {"k1", "j1", "k2", "j2", "k3"})
            list.rg_AddRow(QString::fromLatin1(name), -1, 0, QString::fromLatin1(name).left(1));
        list.rg_Sort(0, 1);
        QCOMPARE(columnTexts(list, 0), (QStringList{"j1", "j2", "k1", "k2", "k3"}));  // stable
        // Descending is the ascending result read backwards, so k3 comes first. A stable
        // descending sort would give k1, k2, k3, j1, j2 instead.
        list.rg_Sort(0, 1);
        QCOMPARE(columnTexts(list, 0), (QStringList{"k3", "k2", "k1", "j2", "j1"}));
    }

    void sortRefusalsAndTheSharedToggle()
    {
        List list;
        for (int c = 0; c < 3; ++c)
            list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        QCOMPARE(list.rg_Sort(0, 0), 0);  // no rows
        for (const char* n : {"b", "c", "a"})
            list.rg_AddRow(QString::fromLatin1(n), -1, 0);
        // Unlike sorting by user value, a text sort needs a column that exists. A refused sort
        // returns 0 and leaves the direction for the next one unchanged.
        QCOMPARE(list.rg_Sort(0, 7), 0);
        QCOMPARE(list.rg_Sort(0, -1), 0);
        QCOMPARE(list.rg_Sort(0, 0), 1);  // still the first sort: ascending
        QCOMPARE(columnTexts(list, 0), (QStringList{"a", "b", "c"}));
        // One direction is shared by all columns and kinds. After the ascending sort this one
        // descends, and the next, back on column 0, ascends although that column's last sort was
        // ascending too.
        QCOMPARE(list.rg_Sort(12, 2), 1);  // another column takes its turn: descending
        QCOMPARE(list.rg_Sort(0, 0), 1);   // ascending again
        QCOMPARE(columnTexts(list, 0), (QStringList{"a", "b", "c"}));
        // The direction turns although no row moves, which is why the sort after it ascends again.
        QCOMPARE(list.rg_Sort(14, 0), 1);  // flips, keeps the order
        QCOMPARE(list.rg_Sort(0, 0), 1);
        QCOMPARE(columnTexts(list, 0), (QStringList{"a", "b", "c"}));
        // Neither an accepted nor a refused sort may leave automatic redrawing switched off.
        QCOMPARE(list.rg_AutoRedraw.load(), 1);
    }

    void sortSmallLists()
    {
        List list;
        list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        list.rg_AddRow(u"..", -1, 0);
        // A list with only the ".." row has nothing to order, but the sort is accepted and uses up
        // the ascending turn, so the next one descends.
        QCOMPARE(list.rg_Sort(0, 0), 1);
        QCOMPARE(columnTexts(list, 0), QStringList{".."});
        list.rg_AddRow(u"z", -1, 0);
        list.rg_AddRow(u"..", -1, 0);  // a ".." row that is not first sorts like any other
        // The first row stays put. Of the other two, "z" is greater than "..", so it comes first
        // when descending; ascending would have put it last.
        list.rg_Sort(0, 0);            // descending
        QCOMPARE(columnTexts(list, 0), (QStringList{"..", "z", ".."}));
    }

    void selectionFollowsSortedRows()
    {
        List list;
        list.rg_InsertColumn(-1, QStringLiteral("c"), 100);
        for (const char* n : {"d", "b", "a", "c"})
            list.rg_AddRow(QString::fromLatin1(n), -1, 0);
        list.rg_EnableMultiSelect();
        // After sorting to a, b, c, d, the row d is at 3 and a at 0. The selection keeps the order
        // in which the rows were given, so it reads 3, 0 and not 0, 3.
        list.setSelectedRows({0, 2});  // d, a
        list.rg_Sort(0, 0);
        QCOMPARE(list.selectedRows(), (QList<qint32>{3, 0}));
        QCOMPARE(list.rg_GetCellText(list.selectedRows()[0], 0), QStringLiteral("d"));
    }

    // --- drawing ------------------------------------------------------------------------------

    void rowMetricsAndPage()
    {
        ShownList s(3, 100);
        List& list = s.list;
        // With no height set, the row takes the text height plus 6 pixels, or the check glyph's
        // height if that is greater. The metrics have to be updated after the setting changes.
        list.rg_RowHeightSetting = 0;
        list.rg_UpdateBodyFontMetrics();
        QVERIFY(list.rg_TextHeight > 0);
        QCOMPARE(list.rg_RowHeight, std::max(list.rg_TextHeight + 6, list.rg_CheckGlyphSize));
        const int bodyHeight = list.bodySurface()->height();
        // Rounds up, so a row that is only partly visible counts. With a body 300 high and a pitch
        // of 20 this is (298 + 19) / 20 = 15, although only 14 rows fit whole.
        QCOMPARE(list.rg_RowsPerPage, (bodyHeight - 2 + list.pitch() - 1) / list.pitch());
        // Header and body overlap by one pixel.
        QCOMPARE(list.bodySurface()->y(), list.headerSurface()->height() - 1);
        QImage icon(40, 40, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        // An icon taller than the text raises the row height to its own size.
        list.rg_AddRowImage(QByteArray(), icon);
        QCOMPARE(list.rg_RowHeight, 40);
    }

    void rowIconsKeepTheRowBackground()
    {
        // An icon with transparent corners and a blue middle: the corners show the row's fill,
        // plain or selected, and the text starts right of the icon.
        ShownList s(2, 200);
        List& list = s.list;
        // Canvas colours have red in the lowest byte and blue in the highest, so this is green,
        // and the blue of the icon reads back as 0xFF0000 below.
        list.rg_SelectedFillColor = 0x00C000;
        QImage icon(20, 20, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        // Only the 8 by 8 block from 6 to 13 is opaque, so points 1 and 18 fall on transparent
        // pixels and point 10 on blue.
        for (int y = 6; y < 14; ++y)
            for (int x = 6; x < 14; ++x)
                icon.setPixel(x, y, qRgb(0, 0, 255));
        list.rg_AddRowImage(QByteArray(), icon);
        list.rg_AddRow(u"WWWW", 0, 0, u"a");
        list.rg_AddRow(u"WWWW", 0, 1, u"b");
        // Selects the second row and leaves the first plain, so the loop checks the corners
        // against both fills.
        s.press(1);
        QCoreApplication::processEvents();
        const plat::ui::Canvas& c = list.bodySurface()->canvas();
        const int x = list.rg_CellMargin;
        for (int row = 0; row < 2; ++row) {
            // The icon is centred in the row, one pixel lower. With a pitch of 24, row 1 has its
            // icon at 24 + 2 + 1 = 27.
            const int top = row * list.pitch() + (list.pitch() - 20) / 2 + 1;
            const qint32 fill = row == 1 ? 0x00C000 : list.rg_RowBackColor;
            QCOMPARE(c.pixel(x + 1, top + 1), fill);
            QCOMPARE(c.pixel(x + 18, top + 18), fill);
            QCOMPARE(c.pixel(x + 10, top + 10), 0xFF0000);
        }
        // One margin before the icon and one after it.
        QCOMPARE(list.rg_IconTextX, x + 20 + list.rg_CellMargin);
    }

    void editBoxStartsAtTheText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("checkBoxes");
        QTest::newRow("scale 1") << 1.0 << false;
        QTest::newRow("scale 2") << 2.0 << false;
        QTest::newRow("scale 2, check boxes") << 2.0 << true;
    }

    void editBoxStartsAtTheText()
    {
        // The rename box covers neither the icon nor the check glyph: it starts where the name is
        // drawn and ends at the cell's right edge.
        QFETCH(double, scale);
        QFETCH(bool, checkBoxes);
        // The scale has to be set before the list is built, because sizes are worked out from it.
        // The guard on the next line restores 1 even if a check leaves the test early, which
        // cleanup() does not do.
        plat::ui::setScaleFactorForTesting(scale);
        const auto restore = qScopeGuard([] { plat::ui::setScaleFactorForTesting(1.0); });
        ShownList s(2, 150);
        List& list = s.list;
        list.rg_CheckBoxes = checkBoxes ? 1 : 0;
        // The icon is scaled like the list, so it takes the same share of the cell at both scales.
        const int size = plat::ui::designToPixels(20);
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        list.rg_AddRowImage(QByteArray(), icon);
        list.rg_AddRow(u"with icon", 0, 0, u"a");
        list.rg_AddRow(u"plain", -1, 1, u"b");
        s.press(0);
        // The row must be drawn before rg_IconTextX is read, as the position compared here is
        // where the name was drawn.
        QCoreApplication::processEvents();
        QVERIFY(list.rg_IconTextX > size);
        const int bodyX = list.bodySurface()->x();
        QCOMPARE(list.rg_BeginCellEdit(0, 0, 2), 1);
        QCOMPARE(list.editBox()->x(), bodyX + list.rg_IconTextX);
        // QRect::right() is the last column inside the box, so one is added to compare it with the
        // cell's edge.
        QCOMPARE(list.editBox()->geometry().right() + 1, bodyX + list.rg_ColumnRights[0]);
        list.rg_EndCellEdit();
        // A row without an icon: the text, and the box, start where the icon would be.
        QCOMPARE(list.rg_BeginCellEdit(1, 0, 2), 1);
        // Without an icon, the text starts further left by the icon's width and the margin that
        // would follow it.
        QCOMPARE(list.editBox()->x(), bodyX + list.rg_IconTextX - size - list.rg_CellMargin);
        list.rg_EndCellEdit();
    }

    void addingRowsDrawsOnlyThePage()
    {
        testsupport::ManualClock clock;  // no pump point falls due inside the loop
        ShownList s(3, 100);
        List& list = s.list;
        // Read after the window has been shown, so the drawing done for opening it is not counted.
        const auto before = list.drawCounters();
        for (int i = 0; i < 10000; ++i)
            list.rg_AddRow(QStringLiteral("f%1").arg(i), -1, i, QStringLiteral("x"));
        QCoreApplication::processEvents();
        const auto after = list.drawCounters();
        // Each row of the first page draws itself; the rest only move the scroll bars, which are
        // placed once per pass of the event loop.
        QVERIFY2(after.rowDrawings - before.rowDrawings <= list.rg_RowsPerPage + 2,
                 qPrintable(QString::number(after.rowDrawings - before.rowDrawings)));
        QVERIFY(after.placements - before.placements <= 2);
        QCOMPARE(list.rowCount(), 10000);
        // The bars lag behind added rows, so a full drawing places them before they are checked.
        list.rg_DrawRows(-1, -1, 0, 0, 0, 1);
        QCOMPARE(list.rg_VScrollShown, 1);
        QCOMPARE(list.vScrollBar()->rg_ItemCount, 10000);
    }

    void longTextEndsInDotsWithTooltip()
    {
        ShownList s(2, 100);
        List& list = s.list;
        const QString full = QStringLiteral("一个很长很长很长的文件名称_abcdefghijklmnopqrstuvwxyz.txt");
        list.rg_AddRow(full, -1, 0, u"ok");
        QCoreApplication::processEvents();
        // Makes sure the name is far too wide for the column in whatever font the machine has;
        // otherwise the tooltip checks would prove nothing.
        QVERIFY(QFontMetrics(list.bodySurface()->font()).horizontalAdvance(full) > 3 * 100);
        QCOMPARE(list.cellTip(0, 0), full);
        QCOMPARE(list.cellTip(0, 1), QString());
        // Hovering the cell puts the full text in the body's tooltip; a fitting cell has none.
        list.rg_OnMouseMove(40, list.pitch() / 2, 1);
        QCOMPARE(list.bodySurface()->tipText(), full);
        // At x 140 the pointer is over column 1, whose "ok" fits, so the tip left by column 0 must
        // be cleared.
        list.rg_OnMouseMove(140, list.pitch() / 2, 1);
        QCOMPARE(list.bodySurface()->tipText(), QString());
        // The tooltip keeps at most 1000 characters.
        list.rg_SetCellText(0, 0, QString(3000, QLatin1Char('w')));
        QCoreApplication::processEvents();
        QCOMPARE(list.cellTip(0, 0).size(), 1000);
    }

    // A bar needs a number from 1 to 100: 0 draws none, and 101 is not cut down to 100 but draws
    // none either. Blanks and a sign before the number are accepted, as is a percent sign after
    // it.
    void progressBars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bar");
        QTest::newRow("50") << QStringLiteral("50") << true;
        QTest::newRow("leading blanks and sign") << QStringLiteral("  +50%") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("101") << QStringLiteral("101") << false;
        QTest::newRow("no digits") << QStringLiteral("abc") << false;
    }
    void progressBars()
    {
        QFETCH(QString, text);
        QFETCH(bool, bar);
        ShownList s(2, 100);
        List& list = s.list;
        list.rg_ProgressColumn = 1;
        list.rg_AddRow(u"name", -1, 0, text);
        QCoreApplication::processEvents();
        const plat::ui::Canvas& c = list.bodySurface()->canvas();
        const int y = list.pitch() / 2;
        // Column 1 spans 100..200; a bar of 50 covers 101..150.
        QCOMPARE(c.pixel(103, y) == list.rg_ProgressColor, bar);
        // Column 1 is empty at 170 for a bar of 50, so this holds for each data row and also
        // catches a bar drawn over the full width.
        QVERIFY(c.pixel(170, y) != list.rg_ProgressColor);
        // The field names the last pixel covered: 50 pixels from 101 end at 150.
        if (bar)
            QCOMPARE(list.rg_ProgressRight, 101 + 49);
    }

    void checkBoxGlyphs()
    {
        ShownList s(2, 100);
        List& list = s.list;
        list.rg_CheckBoxes = 1;
        list.rg_AddRow(u"checked", -1, 0);
        list.rg_AddRow(u"none", -1, 0);
        list.rg_SetRowCheckState(0, 1, 0);
        list.rg_SetRowCheckState(1, NoCheckBox, 0);
        // Draws at once instead of waiting for the event loop, so the canvas can be read on the
        // next line.
        list.rg_DrawRows(-1, -1, 0, 0, 0, 1);
        const plat::ui::Canvas& c = list.bodySurface()->canvas();
        const int p = list.pitch(), g = list.rg_CheckGlyphSize;
        // The glyph sits a margin and a third in from the left, rounded down: a margin of 4 gives
        // 4 + 1 = 5. It is centred in the row, one pixel lower: pitch 20 and glyph 14 give 4.
        const int gx = list.rg_CellMargin + int(0.3 * list.rg_CellMargin);
        const int gy = (p - g) / 2 + 1;
        QCOMPARE(c.pixel(gx, gy), 0xFF0000);                  // outline
        QCOMPARE(c.pixel(gx + g / 2, gy + g / 2), 0x0000FF);  // the checked mark
        // The row without a check box has no glyph where the first row has one.
        QVERIFY(c.pixel(gx, p + gy) != 0xFF0000);
        // Clicking the glyph advances the state and tells the owner, without selecting the row.
        qint32 clickedRow = -1, clickedState = -1;
        list.rg_RowCheckClicked.bind([&](List*, qint64, qint32 r, quint8 st) {
            clickedRow = r;
            clickedState = st;
        });
        list.rg_OnLeftButtonDown(list.bodySurface(), 1, list.rg_CellMargin + 2, gy + 2, 0);
        QCOMPARE(clickedRow, 0);
        // Row 0 was checked and there are two states, so the advance takes it from 1 back to 0,
        // and the handler gets the new state.
        QCOMPARE(clickedState, 0);
        QCOMPARE(list.rg_GetCurrentRow(), -1);
    }

    void horizontalScrollPositions()
    {
        // Five columns of 100 need 500 pixels in a list 300 wide, so three columns fit at a time.
        ShownList s(5, 100, QSize(300, 300));
        List& list = s.list;
        list.rg_AddRow(u"a", -1, 0);
        QCoreApplication::processEvents();
        QCOMPARE(list.rg_HScrollShown, 1);
        QCOMPARE(list.bodySurface()->width(), 300);
        // Each step of one column takes five positions. With three columns fitting, the first can
        // be 0, 1 or 2, which makes 15. The positions tested below agree with (position - 1) / 5:
        // 6 gives 1, and 11 and 15 both give 2.
        QCOMPARE(list.hBarMaximum(), 15);
        QVERIFY(list.hScrollBar()->isVisible());
        // Positions 11 to 15 show columns 2 to 4.
        for (int position : {11, 15}) {
            list.hScrollBar()->rg_SetPosition(position);
            QCOMPARE(list.rg_FirstColumn, 2);
            QCOMPARE(list.rg_ShownColumns, (QList<qint32>{2, 3, 4}));
        }
        list.hScrollBar()->rg_SetPosition(6);
        QCOMPARE(list.rg_FirstColumn, 1);
        // Narrowing the columns so that all fit takes the bar away and scrolls back.
        for (int c = 0; c < 5; ++c)
            list.setColumnWidth(c, 50);
        QCOMPARE(list.rg_HScrollShown, 0);
        QVERIFY(!list.hScrollBar()->isVisible());
        QCOMPARE(list.rg_FirstColumn, 0);
    }

    void verticalScrolling()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(100);
        // The bars follow added rows at most once a frame; a full drawing places them at once.
        list.rg_DrawRows(-1, -1, 0, 0, 0, 1);
        QCOMPARE(list.rg_VScrollShown, 1);
        QVERIFY(list.vScrollBar()->isVisible());
        // Positions count from 1, so the greatest stands for top row 100 - rows per page + 1. With
        // 15 per page, the last of them cut, the maximum is 87: top row 86 shows rows 86 to 99 on
        // the 14 whole lines.
        QCOMPARE(list.vBarMaximum(), 100 - list.rg_RowsPerPage + 2);
        QCOMPARE(list.vScrollBar()->rg_ItemCount, 100);
        // The wheel moves the bar, which moves the page.
        list.rg_OnWheel(-3);
        // A negative wheel step goes down, one row for each step.
        QCOMPARE(list.rg_TopRow, 3);
        QCOMPARE(list.rg_GetCellText(list.rg_TopRow, 0), QStringLiteral("row003"));
        // Making a row visible puts it on the last fully shown line.
        list.rg_EnsureVisible(80, -1);
        // With 15 rows per page the top row becomes 67, and row 80 lands on the fourteenth line;
        // the fifteenth may be cut by the bottom edge.
        QCOMPARE(list.rg_TopRow, 80 + 2 - list.rg_RowsPerPage);
        // The bar counts from 1 and the top row from 0, so the two differ by one wherever the page
        // is.
        QCOMPARE(list.vScrollBar()->rg_Position, list.rg_TopRow + 1);
        list.rg_EnsureVisible(1, -1);
        // Going back up to row 1 leaves the page at the very top, with row 0 showing above it.
        QCOMPARE(list.rg_TopRow, 0);
        // Emptying the list hides the bar and returns to the top.
        list.rg_OnWheel(-5);
        list.rg_ClearRows();
        QCOMPARE(list.rg_VScrollShown, 0);
        QCOMPARE(list.rg_TopRow, 0);
    }

    void selectionIsDrawnAfterAWorkersRow()
    {
        testsupport::ManualClock clock;  // no pump point runs the worker's drawing early
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(5);
        list.rg_SelectedFillColor = 0x00C000;
        // A worker's row waits for its drawing on the GUI thread when the user picks row 2: the
        // row's drawing comes first and must not count the new selection as already drawn.
        std::thread([&] { list.rg_AddRow(u"late", -1, 5, u"5"); }).join();
        // The worker has been joined, so its row is in the list, but its drawing waits for the
        // event loop that has not run yet. This press therefore changes the selection ahead of an
        // older drawing request.
        s.press(2);
        QCoreApplication::processEvents();
        const plat::ui::Canvas& c = list.bodySurface()->canvas();
        // The point lies right of the short cell text and just below the row's top, so it shows
        // the fill and not a letter. Row 3 is the control that was never selected.
        QCOMPARE(c.pixel(190, 2 * list.pitch() + 3), 0x00C000);
        QCOMPARE(c.pixel(190, 3 * list.pitch() + 3), list.rg_RowBackColor);
        QCOMPARE(list.rg_GetCellText(5, 0), QStringLiteral("late"));
        // Nor does a single cell drawn just before it: the rest of both rows still changes.
        std::thread([&] { list.rg_SetCellText(4, 1, QStringLiteral("changed")); }).join();
        s.press(4);
        QCoreApplication::processEvents();
        // The worker changed column 1, so column 0 shows whether the rest of row 4 got its fill.
        // Row 2 was selected before and must lose the fill in both columns.
        QCOMPARE(c.pixel(95, 4 * list.pitch() + 3), 0x00C000);
        QCOMPARE(c.pixel(190, 2 * list.pitch() + 3), list.rg_RowBackColor);
        QCOMPARE(c.pixel(95, 2 * list.pitch() + 3), list.rg_RowBackColor);
    }

    // The last row on the page is cut by the body's bottom edge; drawing it alone (selected,
    // a cell changed, the row redrawn) leaves the frame line below it as a full drawing made it.
    void lastPartialRowKeepsTheBottomFrame()
    {
        ShownList s(2, 100, QSize(300, 200));
        List& list = s.list;
        list.rg_FrameColor = 0x0000FF;
        list.rg_SelectedFillColor = 0x00C000;
        // Draws once with the new colours set, which also gives the rows per page needed to fill
        // more than one page.
        list.rg_DrawRows(-1, -1, 0, 0, 0, 1);
        s.addRows(list.rg_RowsPerPage + 5);
        const plat::ui::Canvas& c = list.bodySurface()->canvas();
        const qint32 H = c.height(), p = list.pitch();
        const qint32 last = list.rg_RowsPerPage - 1;
        // If the rows fitted the body exactly, no row would reach the frame line and the checks
        // below would pass without testing anything.
        QVERIFY2((last + 1) * p > H - 1, "the fixture needs a row cut by the bottom edge");
        QCOMPARE(c.pixel(50, H - 1), 0x0000FF);
        s.press(last);
        QCoreApplication::processEvents();
        // The selected row's fill reaches down to the pixel just above the frame line, and the
        // line itself keeps its colour.
        QCOMPARE(c.pixel(50, H - 2), 0x00C000);
        QCOMPARE(c.pixel(50, H - 1), 0x0000FF);
        list.rg_SetCellText(last, 1, QStringLiteral("changed"));
        QCoreApplication::processEvents();
        // Column 1 alone was drawn, so the line is checked beneath it at 150 and beneath the
        // untouched column 0 at 50.
        QCOMPARE(c.pixel(150, H - 1), 0x0000FF);
        QCOMPARE(c.pixel(50, H - 1), 0x0000FF);
        list.rg_DrawRows(last, -1, 0, 0, 1, 1);
        QCOMPARE(c.pixel(50, H - 1), 0x0000FF);
    }

    void editingARowOffThePageMovesTheBarToo()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(100);
        list.rg_DrawRows(-1, -1, 0, 0, 0, 1);
        // Editing a row that is off the page first scrolls it to the last whole line, the same
        // place rg_EnsureVisible gives it.
        QCOMPARE(list.rg_BeginCellEdit(60, 0, 2), 1);
        const qint32 top = 60 + 2 - list.rg_RowsPerPage;
        QCOMPARE(list.rg_TopRow, top);
        QCOMPARE(list.vScrollBar()->rg_Position, top + 1);
        list.rg_EndCellEdit();
        // The wheel goes on from the page shown, not from where the bar was left.
        list.rg_OnWheel(-1);
        // Had the bar stayed at position 1, this step would have jumped back to top row 1.
        QCOMPARE(list.rg_TopRow, top + 1);
    }

    void headerHitsSkipHiddenColumns()
    {
        ShownList s(3, 100);
        List& list = s.list;
        // A negative width takes no room: the right edges become 100, 100 and 200, so column 1 has
        // equal edges on both sides.
        list.setColumnWidth(1, -50);  // hidden: columns 0 and 2 sit side by side
        QCOMPARE(list.rg_ColumnRights, (QList<qint32>{100, 100, 200}));
        QWidget* header = list.headerSurface();
        QList<qint32> clicked;
        list.rg_HeaderClicked.bind([&](List*, qint64, qint32 c) { clicked.append(c); });
        QPoint cursor(1000, 1000);
        plat::ui::setCursorSourceForTesting([&] { return cursor; });
        // The hover tick asks for the pointer in screen coordinates. Screen x 1150 together with x
        // 150 in the header puts the header's left edge at 1000 for the list.
        cursor = QPoint(1150, 1005);
        list.rg_OnMouseMoveRaw(header, 150, 5);
        QVERIFY(list.fireTimerForTesting(List::HeaderHoverTimer));
        // Counting the hidden column's width would give another column here; by the drawn edges,
        // 150 lies between 100 and 200, in column 2.
        QCOMPARE(list.rg_HotColumn, 2);
        list.rg_OnLeftButtonDown(header, 1, 150, 5, 0);
        QCOMPARE(clicked, QList<qint32>{2});
        // The drawn right edge of column 2 starts its resize.
        cursor = QPoint(1197, 1005);
        list.fireTimerForTesting(List::HeaderHoverTimer);
        // Columns 1 and 2 both lie next to this stretch, but the edge at 200 belongs to column 2,
        // so that is the one resized.
        QCOMPARE(list.rg_ResizeColumn, 2);
    }

    void grabOfASortedSelectedList()
    {
        ShownList s(4, 120, QSize(520, 300));
        List& list = s.list;
        list.rg_SetColumnTitle(0, QStringLiteral("名称"));
        list.rg_SetColumnTitle(1, QStringLiteral("大小"));
        list.rg_SetColumnTitle(2, QStringLiteral("修改时间"));
        list.rg_SetColumnTitle(3, QStringLiteral("进度"));
        list.rg_ProgressColumn = 3;
        list.rg_CheckBoxes = 1;
        list.rg_EnableMultiSelect();
        const QStringList names{"报告.docx",     "ȁЃ名.txt",     "IMG_0010.jpg",
                                "IMG_0001.jpg",  "ā̂Ą.txt",       "一个特别特别特别长的文件名称用来显示省略号.txt",
                                "notes.md",      "IMG_0002.jpg", "zeta.bin",
                                "文件夹说明.txt"};
        for (int i = 0; i < names.size(); ++i)
            list.rg_AddRow(names[i], -1, (i + 1) * 1024, QStringLiteral("%1 KB").arg(i + 1),
                           QStringLiteral("2024-01-%1 10:00:00").arg(i + 1, 2, 10, QLatin1Char('0')),
                           QString::number(i * 14));
        // Colour and check state are set before the sort, so the picture shows them after their
        // rows have moved.
        list.setCellColors(1, 1, 0x0000C0, -1);
        list.rg_SetRowCheckState(2, 1, 0);
        list.rg_Sort(0, 0);
        s.press(1);
        s.press(3, plat::ui::ModShift);
        QCoreApplication::processEvents();
        QCOMPARE(list.selectedRows(), (QList<qint32>{1, 2, 3}));
        QCOMPARE(list.rg_GetCellText(0, 0), QStringLiteral("IMG_0001.jpg"));
        // The picture is saved next to the test program for looking at; the test itself checks
        // only that saving works and the pixels read below.
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/super_list_grab.png");
        QVERIFY(s.window.grab().save(path));
        // The selected rows are filled, the others are not.
        const plat::ui::Canvas& c = list.bodySurface()->canvas();
        QCOMPARE(c.pixel(300, list.pitch() * 2 + 3), list.rg_SelectedFillColor);
        QCOMPARE(c.pixel(300, list.pitch() * 5 + 3), list.rg_RowBackColor);
    }

    // --- input --------------------------------------------------------------------------------

    void clickSelection()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(15);
        list.rg_EnableMultiSelect();
        QList<QPair<qint32, qint32>> selected;
        list.rg_RowSelected.bind([&](List*, qint64, qint32 r, qint32 cause) { selected.append({r, cause}); });
        // This press sets the fixed end of the range. The Shift press at 5 goes upwards from it,
        // and the rows are still listed from lowest to highest.
        s.press(9);
        s.press(5, plat::ui::ModShift);
        QCOMPARE(list.selectedRows(), (QList<qint32>{5, 6, 7, 8, 9}));
        QCOMPARE(list.rg_GetCurrentRow(), 5);
        // Ctrl toggles one row: 7 is selected and goes out, and 12 below is not and comes in. The
        // other rows stay.
        s.press(7, plat::ui::ModCtrl);
        QCOMPARE(list.selectedRows(), (QList<qint32>{5, 6, 8, 9}));
        s.press(12, plat::ui::ModCtrl);
        QCOMPARE(list.selectedRows(), (QList<qint32>{5, 6, 8, 9, 12}));
        s.press(3);
        QCOMPARE(list.selectedRows(), QList<qint32>{3});
        // One call for each of the five presses, including the Ctrl press that took a row out of
        // the selection.
        QCOMPARE(selected.size(), 5);
        // Cause 1 stands for the mouse; keysMoveTheSelection() expects 2 for keys.
        QCOMPARE(selected.last(), (QPair<qint32, qint32>(3, 1)));
        list.setSelectedRows({});
        s.press(4, plat::ui::ModShift);  // nothing selected: from the first row
        QCOMPARE(list.selectedRows(), (QList<qint32>{0, 1, 2, 3, 4}));
    }

    void clickThroughQtEvents()
    {
        ShownList s(2, 100);
        s.addRows(10);
        QWidget* body = s.list.bodySurface();
        // Goes through Qt's own delivery, unlike press(), so it also checks that the body widget
        // passes its events on to the list.
        QTest::mouseMove(body, s.cell(4));
        QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, s.cell(4));
        QCOMPARE(s.list.rg_GetCurrentRow(), 4);
        QTest::keyClick(body, Qt::Key_Down);
        QCOMPARE(s.list.rg_GetCurrentRow(), 5);
    }

    void keysMoveTheSelection()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(3);
        int fired = 0;
        list.rg_RowSelected.bind([&](List*, qint64, qint32, qint32 cause) {
            QCOMPARE(cause, 2);
            ++fired;
        });
        QList<qint32> keys;
        list.rg_KeyDown.bind([&](List*, qint64, qint32 key, qint32) { keys.append(key); });
        // Setting the row from code does not count as a choice by the user: fired is still 0 after
        // this and the key press below.
        list.setCurrentRow(0);
        list.rg_OnKeyDown(plat::ui::VkUp, 0);
        // Up on the first row has nowhere to go, so nothing is reported as selected.
        QCOMPARE(fired, 0);
        list.rg_OnKeyDown(plat::ui::VkDown, 0);
        list.rg_OnKeyDown(plat::ui::VkDown, 0);
        QCOMPARE(list.rg_GetCurrentRow(), 2);
        list.rg_OnKeyDown(plat::ui::VkDown, 0);
        // Three Down presses but only two moves, 0 to 1 and 1 to 2, as row 2 is the last. The key
        // handler was told of all four key presses, moved or not.
        QCOMPARE(fired, 2);
        QCOMPARE(keys.size(), 4);
        list.rg_EnableMultiSelect();
        list.rg_OnKeyDown('A', plat::ui::ModCtrl);
        QCOMPARE(list.selectedRows(), (QList<qint32>{0, 1, 2}));
    }

    void downKeyScrollsThePage()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(100);
        list.setCurrentRow(0);
        // Forty steps go beyond the first page, so the page has to follow the current row; the
        // last check is that row 40 lies within it.
        for (int i = 0; i < 40; ++i)
            list.rg_OnKeyDown(plat::ui::VkDown, 0);
        QCOMPARE(list.rg_GetCurrentRow(), 40);
        QVERIFY(list.rg_TopRow > 0);
        QVERIFY(40 >= list.rg_TopRow && 40 < list.rg_TopRow + list.rg_RowsPerPage);
    }

    void doubleClickWithinASecond()
    {
        testsupport::ManualClock clock;
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(5);
        QList<qint32> rows;
        list.rg_RowDoubleClicked.bind([&](List*, qint64, qint32 r, qint32 c) {
            QCOMPARE(c, 0);
            rows.append(r);
        });
        QWidget* body = list.bodySurface();
        s.press(2);
        // The clock has not moved since the press, so this counts as a double click. The second
        // one comes 1200 milliseconds after its press, over the second allowed, and is not
        // reported.
        list.rg_OnDoubleClick(body, s.cell(2).x(), s.cell(2).y());
        s.press(3);
        clock.advance(1200);
        list.rg_OnDoubleClick(body, s.cell(3).x(), s.cell(3).y());
        QCOMPARE(rows, QList<qint32>{2});
    }

    void checkAllSpaceAndRightPress()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(4);
        list.rg_CheckBoxes = 1;
        list.rg_HeaderCheckBox = 1;
        list.rg_SpaceTogglesCheck = 1;
        // The header's check box changes the layout, so the list is laid out again before the
        // glyph's position is used.
        list.rg_LayoutAndRedraw(0, 1);
        QWidget* header = list.headerSurface();
        const int g = list.rg_CheckGlyphSize;
        const QPoint glyph(list.rg_CellMargin + 2, (header->height() - g) / 2 + 3);
        list.rg_OnLeftButtonDown(header, 1, glyph.x(), glyph.y(), 0);
        // A plain click gives the header its new state and passes that same state to each row.
        QCOMPARE(int(list.headerCheckState()), 1);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(int(list.rg_GetRowCheckState(r)), 1);
        // Makes the rows differ, so that an advance can be told from setting them all alike: row 0
        // goes from 1 to 0 while row 2 goes from 0 to 1.
        list.rg_SetRowCheckState(2, 0, 0);
        // With Ctrl every row advances by itself and the header keeps its state.
        list.rg_OnLeftButtonDown(header, 1, glyph.x(), glyph.y(), plat::ui::ModCtrl);
        QCOMPARE(int(list.headerCheckState()), 1);
        QCOMPARE(int(list.rg_GetRowCheckState(0)), 0);
        QCOMPARE(int(list.rg_GetRowCheckState(2)), 1);
        // Space advances the current row's state.
        list.setCurrentRow(3);
        list.rg_OnKeyDown(plat::ui::VkSpace, 0);
        // Row 3 was checked by the header and unchecked by the Ctrl click, so Space takes it from
        // 0 to 1.
        QCOMPARE(int(list.rg_GetRowCheckState(3)), 1);
        // A right press selects the row, then tells the owner which cell it hit.
        QList<QPair<qint32, qint32>> pressed;
        list.rg_RowRightButtonDown.bind([&](List*, qint64, qint32 r, qint32 c) {
            pressed.append({r, c});
            return 1;
        });
        const QPoint p = s.cell(1, 150);
        // At x 150 the press is in column 1, so the handler gets row 1, column 1. The call returns
        // 1, as the handler does.
        QCOMPARE(list.rg_OnRightButtonDown(list.bodySurface(), p.x(), p.y(), 0), 1);
        QCOMPARE(list.rg_GetCurrentRow(), 1);
        QCOMPARE(pressed, (QList<QPair<qint32, qint32>>{{1, 1}}));
    }

    void headerClickAndResize()
    {
        ShownList s(3, 100);
        List& list = s.list;
        QWidget* header = list.headerSurface();
        QList<qint32> clicked;
        list.rg_HeaderClicked.bind([&](List*, qint64, qint32 c) { clicked.append(c); });
        QPoint cursor(1000, 1000);
        plat::ui::setCursorSourceForTesting([&] { return cursor; });
        // Moves the pointer in both coordinate systems at once, screen and header, then runs one
        // hover tick by hand instead of waiting for the timer.
        auto hover = [&](int x) {
            cursor = QPoint(1000 + x, 1005);
            list.rg_OnMouseMoveRaw(header, x, 5);
            QVERIFY(list.fireTimerForTesting(List::HeaderHoverTimer));
        };
        hover(150);
        QCOMPARE(list.rg_HotColumn, 1);
        list.rg_OnLeftButtonDown(header, 1, 150, 5, 0);
        QCOMPARE(clicked, QList<qint32>{1});
        // The right 5 pixels of a column start a resize instead.
        hover(197);
        // Column 1 spans 100 to 200, so 197 lies within its last five pixels.
        QCOMPARE(list.rg_ResizeColumn, 1);
        list.rg_OnLeftButtonDown(header, 1, 197, 5, 0);
        QCOMPARE(clicked, QList<qint32>{1});
        QVERIFY(list.isTimerRunning(List::ResizeTimer));
        // The resize tick looks at the button's state itself, so the button must appear held or
        // the first tick would end the resize.
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
        cursor.rx() += 40;
        list.fireTimerForTesting(List::ResizeTimer);
        // The pointer moved 40 pixels since the press, so the width goes from 100 to 140.
        QCOMPARE(list.columnAt(1).rg_Width, 140);
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, false);
        // With the button up, the next tick ends the resize by stopping its own timer.
        list.fireTimerForTesting(List::ResizeTimer);
        QVERIFY(!list.isTimerRunning(List::ResizeTimer));
        // Leaving the header stops the hover.
        cursor = QPoint(0, 0);
        list.fireTimerForTesting(List::HeaderHoverTimer);
        QVERIFY(!list.isTimerRunning(List::HeaderHoverTimer));
        QCOMPARE(list.rg_HotColumn, -1);
    }

    // A press on the header acts on the column under it, hovered or not: the pointer may come in
    // and press before any hover tick, or the tick may have seen another column.
    void headerPressWithoutHover_data()
    {
        QTest::addColumn<int>("hoveredX");  // where a hover tick saw the pointer, -1: none
        QTest::addColumn<int>("pressX");
        QTest::addColumn<QList<qint32>>("clicked");
        QTest::addColumn<int>("resized");  // the column whose edge the press took, -1: none
        QTest::newRow("first column, no hover") << -1 << 40 << QList<qint32>{0} << -1;
        QTest::newRow("second column, no hover") << -1 << 150 << QList<qint32>{1} << -1;
        // The tick saw column 0 at 50 but the press comes at 250, so the click must report column
        // 2.
        QTest::newRow("hovered another column") << 50 << 250 << QList<qint32>{2} << -1;
        QTest::newRow("an edge, no hover") << -1 << 197 << QList<qint32>{} << 1;
    }
    void headerPressWithoutHover()
    {
        QFETCH(int, hoveredX);
        QFETCH(int, pressX);
        QFETCH(QList<qint32>, clicked);
        QFETCH(int, resized);
        ShownList s(3, 100);
        List& list = s.list;
        QWidget* header = list.headerSurface();
        QList<qint32> got, gotRight;
        list.rg_HeaderClicked.bind([&](List*, qint64, qint32 c) { got.append(c); });
        list.rg_HeaderRightButtonDown.bind([&](List*, qint64, qint32 c) { gotRight.append(c); });
        QPoint cursor(1000 + hoveredX, 1005);
        if (hoveredX >= 0) {
            plat::ui::setCursorSourceForTesting([&] { return cursor; });
            list.rg_OnMouseMoveRaw(header, hoveredX, 5);
            QVERIFY(list.fireTimerForTesting(List::HeaderHoverTimer));
            // The pointer is where the press is: a hover tick that runs during the press (a loaded
            // machine repaints late) must see it there, not where the offscreen cursor happens to be.
            cursor = QPoint(1000 + pressX, 1005);
        }
        // Declared after the cursor point, so it runs before that point is destroyed and the
        // source never refers to a dead variable.
        const auto forgetCursor = qScopeGuard([] { plat::ui::setCursorSourceForTesting({}); });
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(pressX, 5));
        QCOMPARE(got, clicked);
        QCOMPARE(list.rg_ResizeColumn, resized);
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(pressX, 5));
        // The right click is tried only where the press hit a column's inside, since an edge press
        // reports no click to compare with.
        if (resized == -1) {
            QTest::mouseClick(header, Qt::RightButton, {}, QPoint(pressX, 5));
            QCOMPARE(gotRight, clicked);
        }
    }

    void dragSelection()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(20);
        list.rg_EnableMultiSelect();
        QWidget* body = list.bodySurface();
        // Puts the list body at screen y 500, so moving this point moves the pointer by the same
        // distance inside the body.
        QPoint cursor(500, 500 + s.cell(3).y());
        plat::ui::setCursorSourceForTesting([&] { return cursor; });
        // The drag tick reads the button's state, not the events, so it must be held here and
        // released below for the drag to end.
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, true);
        const QPoint p = s.cell(3);
        list.rg_OnMouseMoveRaw(body, p.x(), p.y());
        list.rg_OnLeftButtonDown(body, 1, p.x(), p.y(), 0);
        // Pressing alone does not start the drag; it takes a move with the button down, and one
        // pixel is enough.
        list.rg_OnMouseMoveRaw(body, p.x(), p.y() + 1);
        QVERIFY(list.isTimerRunning(List::DragTimer));
        cursor.ry() += 4 * list.pitch();
        list.fireTimerForTesting(List::DragTimer);
        // Four pitches below row 3 is row 7, and the range takes in both ends.
        QCOMPARE(list.selectedRows(), (QList<qint32>{3, 4, 5, 6, 7}));
        plat::ui::setKeyHeldForTesting(plat::ui::VkLButton, false);
        list.fireTimerForTesting(List::DragTimer);
        QVERIFY(!list.isTimerRunning(List::DragTimer));
    }

    void clickToEdit()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(5);
        list.rg_ClickToEdit = 1;
        QList<QStringList> commits;
        list.rg_CellEditCommitted.bind([&](List*, qint64, qint32 r, qint32 c, const QString& o, const QString& n) {
            commits.append({QString::number(r), QString::number(c), o, n});
            // Returning 0 accepts the new text; editRulesOfTheOwner() returns 1 to refuse it.
            return 0;
        });
        s.press(2);
        // The first press only selects. The second press on the same cell opens the edit box.
        QVERIFY(!list.isEditing());
        s.press(2);
        QVERIFY(list.isEditing());
        QVERIFY(list.editBox()->isVisible());
        QCOMPARE(list.editBox()->text(), QStringLiteral("row002"));
        // Enter with the same text closes without a commit.
        QTest::keyClick(list.editBox(), Qt::Key_Return);
        QVERIFY(!list.isEditing());
        QVERIFY(commits.isEmpty());
        // A click on another cell does not edit; F2 edits the cell of the last completed click.
        s.press(3);
        QVERIFY(!list.isEditing());
        // The key after F1 is F2. It opens the edit box without a second click.
        list.rg_OnKeyDown(plat::ui::VkF1 + 1, 0);
        QVERIFY(list.isEditing());
        list.editBox()->setText(QStringLiteral("新名字.txt"));
        list.rg_EndCellEdit();
        QCOMPARE(commits.size(), 1);
        // The handler gets the row, the column, the old text and the new text.
        QCOMPARE(commits[0], (QStringList{"3", "0", "row003", "新名字.txt"}));
        QCOMPARE(list.rg_GetCellText(3, 0), QStringLiteral("新名字.txt"));
        // Right after an edit F2 does nothing until the next click.
        list.rg_OnKeyDown(plat::ui::VkF1 + 1, 0);
        QVERIFY(!list.isEditing());
        // An emptied text keeps the old one.
        s.press(1);
        list.rg_OnKeyDown(plat::ui::VkF1 + 1, 0);
        list.editBox()->clear();
        list.rg_EndCellEdit();
        QCOMPARE(list.rg_GetCellText(1, 0), QStringLiteral("row001"));
        QCOMPARE(commits.size(), 1);
    }

    void clickedCellFollowsItsRow()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(5);
        // F2 edits the file last clicked, wherever a sort or a deletion moved its row.
        s.press(1);
        list.rg_Sort(0, 0);
        list.rg_Sort(0, 0);  // descending: row001 is now fourth
        QCOMPARE(list.rg_GetCellText(3, 0), QStringLiteral("row001"));
        list.rg_OnKeyDown(plat::ui::VkF1 + 1, 0);
        QVERIFY(list.isEditing());
        QCOMPARE(list.editBox()->text(), QStringLiteral("row001"));
        list.rg_EndCellEdit();
        // In the descending order row002 is at index 2. Deleting row 0 moves it to 1, and the two
        // insertions at the top move it to 3.
        s.press(2);  // row002
        list.rg_DeleteRow(0, 0);
        list.rg_InsertRow(0, u"new", -1, 0, {}, 1);
        list.rg_InsertRow(0, u"newer", -1, 0, {}, 1);
        list.rg_OnKeyDown(plat::ui::VkF1 + 1, 0);
        QCOMPARE(list.editBox()->text(), QStringLiteral("row002"));
        list.rg_EndCellEdit();
        // A second click on the row that took the clicked row's place does not edit.
        list.rg_ClickToEdit = 1;
        s.press(3);  // row002 again: the clicked cell
        // The third sort ascends, with "new" and "newer" ahead of the numbered rows. That puts
        // row002 at 4 and row001 at 3, where the click was.
        list.rg_Sort(0, 0);
        const qint32 moved = columnTexts(list, 0).indexOf(QStringLiteral("row002"));
        QVERIFY(moved != 3);
        s.press(3);
        QVERIFY(!list.isEditing());
        // The clicked row gone: F2 has nothing to edit.
        s.press(1);
        const QString name = list.rg_GetCellText(1, 0);
        // Leaves another row current, so the check shows that F2 goes by the clicked cell and does
        // not fall back to the current row.
        list.setCurrentRow(0);
        list.rg_DeleteRow(1, 0);
        list.rg_OnKeyDown(plat::ui::VkF1 + 1, 0);
        QVERIFY(!list.isEditing());
        QVERIFY(!columnTexts(list, 0).contains(name));
    }

    void namesNotUtf8ShowAsTheirShownText()
    {
        // GBK bytes of "一份很长的年度报告一.txt" and of the folder "/资料"; the same texts in UTF-8 in
        // a second list must draw the same pixels.
        const QString gbkName = plat::pathFromBytes(QByteArray::fromHex("d2bbb7dd") + "\xBA\xDC\xB3\xA4\xB5\xC4" +
                                                    QByteArray::fromHex("c4eab6c8b1a8b8e6d2bb") + ".txt");
        const QString gbkFolder = plat::pathFromBytes("/" + QByteArray::fromHex("d7cac1cf"));
        const QString shownName = QStringLiteral("一份很长的年度报告一.txt");
        // Columns of 60 are too narrow for the name, so the comparison also covers where the text
        // is cut and dotted.
        ShownList odd(2, 60), plain(2, 60);
        odd.list.rg_AddRow(gbkName, -1, 0, gbkFolder);
        plain.list.rg_AddRow(shownName, -1, 0, QStringLiteral("/资料"));
        QCoreApplication::processEvents();
        // Both windows hold the same layout, so any difference in pixels comes from how the names
        // are drawn.
        QCOMPARE(odd.window.grab().toImage(), plain.window.grab().toImage());
        QCOMPARE(odd.list.cellTip(0, 0), shownName);
        // The cell keeps its exact text.
        QCOMPARE(odd.list.rg_GetCellText(0, 0), gbkName);

        // The edit box shows the shown text; left as it is, nothing is committed.
        List& list = odd.list;
        QList<QStringList> commits;
        list.rg_CellEditCommitted.bind([&](List*, qint64, qint32, qint32, const QString& o, const QString& n) {
            commits.append({o, n});
            return 0;
        });
        QCOMPARE(list.rg_BeginCellEdit(0, 0, 2), 1);
        QCOMPARE(list.editBox()->text(), shownName);
        list.rg_EndCellEdit();
        // The box's text differs from the stored one even when untouched, so a change has to be
        // judged against the shown text. Judged against the stored text, closing the box would
        // rename the file.
        QVERIFY(commits.isEmpty());
        QCOMPARE(list.rg_GetCellText(0, 0), gbkName);
        // A typed name is committed against the exact old text.
        QCOMPARE(list.rg_BeginCellEdit(0, 0, 2), 1);
        list.editBox()->setText(QStringLiteral("新报告.txt"));
        list.rg_EndCellEdit();
        QCOMPARE(commits, (QList<QStringList>{{gbkName, QStringLiteral("新报告.txt")}}));
        QCOMPARE(list.rg_GetCellText(0, 0), QStringLiteral("新报告.txt"));
    }

    void editRulesOfTheOwner()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(5);
        // The owner redirects every edit to column 0 and refuses the change.
        list.rg_CellEditStarting.bind([](List*, qint64, qint32, qint32 column, qint32, qint32& editColumn) {
            if (column != 0)
                editColumn = 0;
            return 0;
        });
        list.rg_CellEditCommitted.bind([](List*, qint64, qint32, qint32, const QString&, const QString&) { return 1; });
        QCOMPARE(list.rg_BeginCellEdit(2, 1, 2), 1);
        QCOMPARE(list.editBox()->text(), QStringLiteral("row002"));
        list.editBox()->setText(QStringLiteral("other"));
        list.rg_EndCellEdit();
        QCOMPARE(list.rg_GetCellText(2, 0), QStringLiteral("row002"));
        // There is no row 9, so no edit begins.
        QCOMPARE(list.rg_BeginCellEdit(9, 0, 2), 0);
    }

    void editedRowDeletedMeanwhile()
    {
        ShownList s(2, 100);
        List& list = s.list;
        s.addRows(5);
        // Stands for no commit. It differs from -1, which the list uses for no row, so a commit
        // reported with -1 would be noticed.
        qint32 committedRow = -2;
        list.rg_CellEditCommitted.bind([&](List*, qint64, qint32 r, qint32, const QString&, const QString&) {
            committedRow = r;
            return 0;
        });
        QCOMPARE(list.rg_BeginCellEdit(2, 0, 2), 1);
        list.editBox()->setText(QStringLiteral("renamed"));
        // The edit began at row 2 and the commit must name row 1, where the row is now; writing to
        // the old number would rename its neighbour.
        list.rg_DeleteRow(0, 0);  // the edited row moves up
        list.rg_EndCellEdit();
        QCOMPARE(committedRow, 1);
        QCOMPARE(list.rg_GetCellText(1, 0), QStringLiteral("renamed"));
        QCOMPARE(list.rg_BeginCellEdit(1, 0, 2), 1);
        list.editBox()->setText(QStringLiteral("lost"));
        list.rg_DeleteRow(1, 0);  // the edited row is gone: nothing is committed
        committedRow = -2;
        list.rg_EndCellEdit();
        QCOMPARE(committedRow, -2);
        QVERIFY(!columnTexts(list, 0).contains(QStringLiteral("lost")));
    }

    // --- threads ------------------------------------------------------------------------------

    void rowsFromWorkerThreads()
    {
        ShownList s(3, 100);
        List& list = s.list;
        // In total 20000 rows, enough for the workers to overlap with the drawing and sorting
        // below.
        constexpr int workers = 4, perWorker = 5000;
        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                for (int i = 0; i < perWorker; ++i) {
                    const QString name = QStringLiteral("w%1_%2").arg(w).arg(i);
                    // The user value is unique over all workers, 0 to 19999, and the other cells
                    // are derived from the name and the value. A row put together from two calls
                    // would therefore show.
                    list.rg_AddRow(name, -1, w * perWorker + i, name + QStringLiteral("_dir"),
                                   QString::number(w * perWorker + i));
                    if (i % 1000 == 0)
                        list.rg_SetColumnTitle(1, QStringLiteral("%1").arg(i));
                }
                // Counted after the worker's last row, so the loop below ends only once all the
                // rows have been added.
                ++done;
            });
        }
        // Meanwhile the GUI thread draws, reads, selects, sorts and deletes.
        int deleted = 0, rounds = 0;
        while (done < workers) {
            QCoreApplication::processEvents();
            // Rows are deleted and sorted on this thread alone, and workers append at the end. So
            // row n - 1 stays valid, and remains the same row for both reads below.
            const qint32 n = list.rowCount();
            if (n > 0) {
                QString name = list.rg_GetCellText(n - 1, 0);
                QCOMPARE(list.rg_GetCellText(n - 1, 1), name + QStringLiteral("_dir"));
                list.setCurrentRow(n / 2);
                const QString current = list.rg_GetCellText(list.rg_GetCurrentRow(), 0);
                // Sorts now and then, so the current row is moved while workers keep adding.
                if (++rounds % 5 == 0)
                    list.rg_Sort(4, 0);
                // The current row still names the same file after the sort.
                QCOMPARE(list.rg_GetCellText(list.rg_GetCurrentRow(), 0), current);
                // Counts a deletion only if the list accepted it, because the final row count is
                // checked against this number.
                if (rounds % 7 == 0 && list.rg_DeleteRow(0, 0))
                    ++deleted;
            }
        }
        for (auto& t : threads)
            t.join();
        // Runs the drawing still queued by the workers before the final state is read.
        QCoreApplication::processEvents();
        QCOMPARE(list.rowCount(), workers * perWorker - deleted);
        // A set drops duplicates, so a size equal to the row count means no row was added twice.
        QSet<qint64> values;
        for (qint32 r = 0; r < list.rowCount(); ++r) {
            const SuperListRow row = list.rowAt(r);
            QCOMPARE(row.cellText(1).toString(), row.cellText(0).toString() + QStringLiteral("_dir"));
            QCOMPARE(row.cellText(2).toString(), QString::number(row.userValue()));
            values.insert(row.userValue());
        }
        QCOMPARE(values.size(), workers * perWorker - deleted);
        // The workers' requests were drawn on the GUI thread, far fewer times than rows came.
        QVERIFY(list.drawCounters().rowDrawings < workers * perWorker / 10);
        // A last sort orders every row, in whichever direction its turn gives.
        QCOMPARE(list.rg_Sort(4, 0), 1);
        const QList<qint64> sorted = userValues(list);
        QVERIFY(std::is_sorted(sorted.begin(), sorted.end()) || std::is_sorted(sorted.rbegin(), sorted.rend()));
    }
};

// Provides the main function with a QApplication, which widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestSuperList)
#include "tst_super_list.moc"
