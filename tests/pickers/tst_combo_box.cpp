// The combo box: items text, current item, colour mode, drawing, the drop list and its placing,
// outside clicks, the wheel, and date-time typing in the edit part.
#include "../controls/control_probe.h"
#include "pickers/color_picker.h"
#include "pickers/combo_box.h"
#include "platform/shell_open.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "platform/wall_clock.h"
#include "support/test_support.h"
#include "util/date_time.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;
using namespace controlprobe;

namespace {

using Combo = rg_VelmoraZuGeKuang1;

// A host window with one combo box in it, shown.
struct Host {
    // Declared before the combo so that it is destroyed after it. The combo is a member, not a
    // heap object; a parent destroyed first would delete it as its child.
    QWidget window;
    Combo combo;
    // The default height of 426 leaves 300 pixels below a 26-pixel field placed at y 100, a sum
    // that fitListHeight relies on.
    explicit Host(int w = 400, int h = 426) { window.resize(w, h); }
    // Creates the combo's window inside the host and shows it. A failed QVERIFY returns from this
    // helper alone, so the calling case goes on and fails at its own checks. Settings that shape
    // the edit part, such as the style, are made before this call.
    void place(int x, int y, int w = 120, int h = 26)
    {
        QVERIFY(combo.createWindow(&window, x, y, w, h, 0, plat::ui::Control::Units::Pixels));
        window.show();
        // Geometry, focus and pixels are checked right after this, so the window has to be on the
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(combo.rg_Shown);
    }
};

// Builds n items whose value equals their index: n = 2 gives "项目0|0" and "项目1|1". The lines are
// joined, not ended, by CRLF, because a break at the end would add an empty item.
QString numbered(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("项目%1|%1").arg(i);
    return lines.join(QStringLiteral("\r\n"));
}

// Sends a wheel turn straight to the widget and returns once it is handled. The delta is in the
// angle units of Qt: 120 is one notch away from the user, -120 one notch towards the user, 60 half
// a notch.
void wheel(QWidget& w, QPoint pos, int delta)
{
    QWheelEvent e(QPointF(pos), w.mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

// The y of the middle of a row of a list open downward.
int rowY(const Combo& c, int row)
{
    // The integer division makes the margin above the first row 2 pixels. With a field of 26, rows
    // of 20 and no scrolling, row 2 gives 26 + 2 + 40 + 10 = 78. The first visible row is taken
    // off, so a scrolled list works too, but the row must be in view.
    return c.rg_FieldHeight + 5 / 2 + (row - c.rg_FirstVisibleRow) * c.rg_GetRowHeight() + c.rg_GetRowHeight() / 2;
}

// The time handed out by fixedNow, in Unix seconds. It is a global because fixedNow is a plain
// function that can capture nothing.
qint64 g_now = 0;
qint64 fixedNow() { return g_now; }

}  // namespace

// Qt Test runs the private slots in the order they are declared, calls a "_data" slot before the
// case of the same name, and runs that case once per row. Each case builds its own combo, so what
// passes from one to the next is process-wide: the clipboard and the test hooks of the platform
// layer.
class TestComboBox : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    // Runs once before all cases and sets up what must not depend on the machine: the home folder,
    // the scale and the pointer.
    void initTestCase()
    {
        m_home = std::make_unique<testsupport::TempHome>();
        // The pixel positions and sizes in the cases are stated for a scale of 1.
        plat::ui::setScaleFactorForTesting(1.0);
        // A pointer far off the screen hovers over nothing, so hovering comes from the mouse
        // events the cases send and not from where the real pointer rests.
        plat::ui::setCursorSourceForTesting([] { return QPoint(-1000, -1000); });
    }
    // Runs after each case and after each data row, also when it failed, so one case's hooks do
    // not reach the next.
    void cleanup()
    {
        plat::ui::clearHeldKeysForTesting();
        // An empty source takes out the fixed clock that dateTimeTyping puts in.
        plat::setUnixSecondsForTesting({});
    }

    // --- items text ---------------------------------------------------------------------------

    void itemsText_data()
    {
        // Each row gives a text, the number of items it makes, and one item to look at by index.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<QList<int>>("numbers");  // value, icon, extra, state of that item
        // The first line names the field separator and makes no item, so two items remain. The bar
        // is then plain text, and with no fields given the numbers take their defaults: value 0,
        // icon 0, extra -1, state 0.
        QTest::newRow("separator line") << QStringLiteral("{参数分隔符}其它分隔符\r\n*.htm|*.html\r\n*.txt") << 2 << 0
                                        << QStringLiteral("*.htm|*.html") << QList<int>{0, 0, -1, 0};
        // {124} stands for the character with code 124, the bar, put in after the split; a bare
        // bar there would have ended the text field.
        QTest::newRow("five fields") << QStringLiteral("a{124}b|7|2|9|1") << 1 << 0 << QStringLiteral("a|b")
                                     << QList<int>{7, 2, 9, 1};
        // A number too large for 32 bits stops at the largest value instead of wrapping round.
        QTest::newRow("clamped value") << QStringLiteral("x|99999999999") << 1 << 0 << QStringLiteral("x")
                                       << QList<int>{2147483647, 0, -1, 0};
        // Empty fields read like absent ones. The icon is 0 here because rg_EmptyIconIsZero is on
        // by default; separatorStaysForLaterTexts turns it off.
        QTest::newRow("empty fields") << QStringLiteral("x|||") << 1 << 0 << QStringLiteral("x")
                                      << QList<int>{0, 0, -1, 0};
        // Text and four numbers are used; the fields after the fifth are dropped.
        QTest::newRow("seven fields") << QStringLiteral("t|1|2|3|4|5|6") << 1 << 0 << QStringLiteral("t")
                                      << QList<int>{1, 2, 3, 4};
        // A value is read up to its first character that is no digit, so "12abc" gives 12.
        QTest::newRow("leading digits") << QStringLiteral("12abc|5\r\nb|12abc\r\nc|abc") << 3 << 1
                                        << QStringLiteral("b") << QList<int>{12, 0, -1, 0};
        // The empty fields give value 0 and extra -1, the given ones icon -1 and state 1. This is
        // the form of the grey headings in the later cases.
        QTest::newRow("heading") << QStringLiteral("范围数值||-1||1") << 1 << 0 << QStringLiteral("范围数值")
                                 << QList<int>{0, -1, -1, 1};
        // Without any CRLF the LF pieces are taken in pairs, text then value: "A" and "1" make one
        // item, and "B" has no partner.
        QTest::newRow("LF pairs, odd piece dropped")
            << QStringLiteral("A\n1\nB") << 1 << 0 << QStringLiteral("A") << QList<int>{1, 0, -1, 0};
        // The break at the end adds an empty fourth piece. It becomes the value of "B", so the
        // pair is complete and the value reads as 0.
        QTest::newRow("LF pairs, trailing break")
            << QStringLiteral("A\n1\nB\n") << 2 << 1 << QStringLiteral("B") << QList<int>{0, 0, -1, 0};
        // With CRLF each piece is a line of its own, and the empty piece after the last break is
        // an item with an empty text.
        QTest::newRow("CRLF at the end") << QStringLiteral("A\r\nB\r\n") << 3 << 2 << QString()
                                         << QList<int>{0, 0, -1, 0};
        // An empty text gives no items at all, not one empty item. The index -1 ends the case
        // after the count.
        QTest::newRow("empty") << QString() << 0 << -1 << QString() << QList<int>{};
    }
    void itemsText()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QString, itemText);
        QFETCH(QList<int>, numbers);
        Combo c;
        c.rg_SetItemsText(text);
        QCOMPARE(c.rg_Items.size(), count);
        // Setting the items selects none of them.
        QCOMPARE(c.rg_GetCurrentIndex(), -1);
        if (index < 0)
            return;
        const rg_VelmoraXiangMu& item = c.rg_Items[index];
        QCOMPARE(item.rg_ItemText, itemText);
        QCOMPARE((QList<int>{item.rg_ItemValue, item.rg_ItemIcon, item.rg_ItemExtra, item.rg_ItemState}), numbers);
    }

    // The separator belongs to the combo and not to one text: it holds until another separator
    // line replaces it.
    void separatorStaysForLaterTexts()
    {
        Combo c;
        c.rg_SetItemsText(QStringLiteral("{参数分隔符}其它分隔符\r\n*.htm|*.html其它分隔符3\r\n*.txt"));
        QCOMPARE(c.rg_GetItemValue(0), 3);
        // There is no separator line here, so the one set above still applies. The bar does not
        // split, the whole line is the text and the value stays 0.
        c.rg_SetItemsText(QStringLiteral("a|1"));
        QCOMPARE(c.rg_Items.size(), 1);
        QCOMPARE(c.rg_GetItemText(0), QStringLiteral("a|1"));
        QCOMPARE(c.rg_GetItemValue(0), 0);
        // An empty separator keeps every line whole.
        c.rg_SetItemsText(QStringLiteral("{参数分隔符}\r\nx|5"));
        QCOMPARE(c.rg_GetItemText(0), QStringLiteral("x|5"));
        c.rg_EmptyIconIsZero = 0;
        // This puts the bar back as separator, so the empty icon field is split off and read as -1
        // with the setting turned off.
        c.rg_SetItemsText(QStringLiteral("{参数分隔符}|\r\nx|||"));
        QCOMPARE(c.rg_Items[0].rg_ItemIcon, -1);
    }

    // An index may be asked for before its item exists. Index 2 is remembered while there are no
    // items and while there are two, when the combo reports -1, and takes effect once five items
    // arrive.
    void requestedIndexSurvivesNewItems()
    {
        Combo c;
        c.rg_SetCurrentIndex(2);
        c.rg_SetItemsText(QStringLiteral("a\r\nb"));
        QCOMPARE(c.rg_GetCurrentIndex(), -1);
        QCOMPARE(c.rg_GetText(), QString());
        c.rg_SetItemsText(QStringLiteral("a\r\nb\r\nc\r\nd\r\ne"));
        QCOMPARE(c.rg_GetCurrentIndex(), 2);
        QCOMPARE(c.rg_GetText(), QStringLiteral("c"));
        // Indexes outside the list are allowed in the getters: they give an empty text or 0.
        QCOMPARE(c.rg_GetItemText(9), QString());
        QCOMPARE(c.rg_GetItemValue(-1), 0);
    }

    // Style 1 gives the combo an edit part. Its text is separate from the list: new items do not
    // overwrite what was typed, and a text set from code looks for an item of the same name.
    void editableFieldKeepsTypedText()
    {
        Host h;
        h.combo.rg_Style = 1;
        h.combo.rg_SetItemsText(QStringLiteral("a\r\nb"));
        // Set while there is no edit widget yet; the text has to reach the widget when place
        // creates it.
        h.combo.rg_SetCurrentIndex(1);
        h.place(10, 10);
        auto* edit = qobject_cast<QLineEdit*>(h.combo.editWidget());
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(h.combo.rg_GetText(), QStringLiteral("b"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("typed"));
        h.combo.rg_SetItemsText(QStringLiteral("x\r\ny\r\nz"));
        QCOMPARE(h.combo.rg_GetText(), QStringLiteral("typed"));
        // A text without an item: no current item, the text stays shown.
        h.combo.rg_SetText(QStringLiteral("无此项"));
        QCOMPARE(h.combo.rg_GetCurrentIndex(), -1);
        QCOMPARE(edit->text(), QStringLiteral("无此项"));
        h.combo.rg_SetText(QStringLiteral("y"));
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 1);
    }

    // When rg_SelectionChanging returns 1 for an item, an editable combo moves its current index
    // but keeps its old text.
    void selectionChangingKeepsEditText()
    {
        Combo c;
        c.rg_SetItemsText(QStringLiteral("a\r\nb"));
        c.rg_SelectionChanging.bind([](Combo*, qint64, const QString& text) { return text == "b" ? 1 : 0; });
        // The hook returns 0 for "a", so the text follows the index.
        c.rg_SetCurrentIndex(0);
        QCOMPARE(c.rg_GetText(), QStringLiteral("a"));
        c.rg_Style = 1;
        // Item "b" gets 1 from the hook: the index becomes 1 while the text remains "a".
        c.rg_SetCurrentIndex(1);
        QCOMPARE(c.rg_GetCurrentIndex(), 1);
        QCOMPARE(c.rg_GetText(), QStringLiteral("a"));
    }

    // A new item goes to the top of the list, so the last one inserted has index 0.
    void insertAndRemove()
    {
        Combo c;
        c.rg_InsertItem(QStringLiteral("x"), 3, QStringLiteral("k"));
        c.rg_InsertItem(QStringLiteral("y"), 4, QStringLiteral("k"));
        c.rg_InsertItem(QStringLiteral("z"), 5, QStringLiteral("other"));
        QCOMPARE(c.rg_GetItemText(0), QStringLiteral("z"));
        // The value is not the number passed in. The two items inserted with "k" share the value
        // 0, and the first one with another text gets 1.
        QCOMPARE(c.rg_GetItemValue(0), 1);
        QCOMPARE(c.rg_GetItemText(1), QStringLiteral("y"));
        QCOMPARE(c.rg_GetItemValue(1), 0);
        QCOMPARE(c.rg_GetItemValue(2), 0);
        QCOMPARE(c.rg_Items[2].rg_ItemExtra, -1);
        c.rg_RemoveItem(0);
        QCOMPARE(c.rg_GetItemText(0), QStringLiteral("y"));
        c.rg_SetItemsText(QStringLiteral("a\r\n[-]\r\nb"));
        // A line "[-]" becomes an ordinary entry in the list with an index of its own, which this
        // search returns.
        QCOMPARE(c.rg_FindSeparatorItem(), 1);
    }

    // In colour mode an item's value is its colour, with red in the low byte: 255 is red, 65280
    // green, 16711680 blue. A listed colour selects its item; another one selects the custom item
    // and is kept beside the list.
    void colorMode()
    {
        Combo c;
        c.rg_ColorMode = 1;
        c.rg_SetItemsText(QStringLiteral("自定义|-2\r\n红|255\r\n蓝|16711680\r\n绿|65280\r\n白|-1"));
        c.rg_SetColor(0x00FF00);
        QCOMPARE(c.rg_GetCurrentIndex(), 3);
        QCOMPARE(c.rg_GetColor(), 0x00FF00);
        // No item has this value, so the combo falls back to item 0, the one with -2, and still
        // returns the exact colour.
        c.rg_SetColor(0x123456);
        QCOMPARE(c.rg_GetCurrentIndex(), 0);
        QCOMPARE(c.rg_GetColor(), 0x123456);
        c.rg_SetCurrentIndex(4);
        QCOMPARE(c.rg_GetColor(), -1);  // stored codes are not resolved
        // Outside colour mode a colour is ignored, even when an item has that number as its value.
        Combo plain;
        plain.rg_SetItemsText(QStringLiteral("a|5"));
        plain.rg_SetColor(5);
        QCOMPARE(plain.rg_GetCurrentIndex(), -1);
        QCOMPARE(plain.rg_GetColor(), 0);
    }

    // The tooltip is the owner's text plus a hint that depends on the mode. In colour mode a full
    // stop joins them, in address mode the hint stands in brackets, and without an owner's text
    // the hint stands alone.
    void composedTip_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("url");
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colour") << "abc" << 0 << 1 << QStringLiteral("abc。如果需要定位上次颜色，按住Ctrl键再弹出列表");
        QTest::newRow("colour, no tip") << "" << 0 << 1 << QStringLiteral("如果需要定位上次颜色，按住Ctrl键再弹出列表");
        QTest::newRow("address") << "abc" << 1 << 0 << QStringLiteral("abc（右击可以打开网址）");
        QTest::newRow("address, no tip") << "" << 2 << 0 << QStringLiteral("右击可以打开网址");
        QTest::newRow("plain") << "abc" << 0 << 0 << QStringLiteral("abc");
    }
    void composedTip()
    {
        QFETCH(QString, tip);
        QFETCH(int, url);
        QFETCH(int, color);
        QFETCH(QString, expected);
        Combo c;
        c.rg_UrlMode = url;
        c.rg_ColorMode = color;
        c.rg_SetTipText(tip);
        QCOMPARE(c.shownTipText(), expected);
    }

    // QPlainTextEdit breaks its lines with a bare LF, so the combo has to turn the breaks back
    // into CRLF when the text is read.
    void multiLineEditHandsOutCrlf()
    {
        Host h;
        h.combo.rg_Style = 1;
        // Chosen before the window is created, since it decides which widget class the edit part
        // gets.
        h.combo.rg_SetEditMultiLine();
        h.combo.rg_SetText(QStringLiteral("一\r\n二"));
        h.place(10, 10, 200, 60);
        QVERIFY(qobject_cast<QPlainTextEdit*>(h.combo.editWidget()));
        QCOMPARE(h.combo.rg_GetText(), QStringLiteral("一\r\n二"));
        h.combo.rg_SetCaption(QStringLiteral("第一行\r\n第二行"));
        // A caption of two lines needs more height than one line of text.
        QVERIFY(h.combo.rg_CaptionHeight > h.combo.rg_TextHeight);
    }

    // --- drawing --------------------------------------------------------------------------------

    void closedFieldPixels()
    {
        Host h;
        h.place(10, 10, 120, 26);
        QCOMPARE(h.combo.rg_FieldHeight, 26);
        // The button starts at x 111 of the 120 pixels. The samples at 111 and 114 below therefore
        // lie on its edge and inside it, and the sample at 0 on the frame of the field.
        QCOMPARE(h.combo.rg_GetButtonLeft(), 111);
        QCOMPARE(pixelAt(h.combo, 111, 3), 0xAD9EB1);
        QCOMPARE(pixelAt(h.combo, 114, 6), 0xFFF2FA);
        QCOMPARE(pixelAt(h.combo, 114, 9), 0xECECEC);
        QCOMPARE(pixelAt(h.combo, 0, 13), 0xAD9EB1);
        // The point is inside the field and right of 111, so the field and the button both become
        // hot and both change colour.
        move(h.combo, QPoint(114, 6));
        QVERIFY(h.combo.rg_Hot);
        QVERIFY(h.combo.rg_ButtonHot);
        QCOMPARE(pixelAt(h.combo, 114, 6), 0x1981F4);
        QCOMPARE(pixelAt(h.combo, 0, 13), 0xFF8800);
        // Leaving clears both.
        h.combo.rg_MouseTracker.rg_FireLeave(&h.combo, &h.combo, 0);
        QCOMPARE(pixelAt(h.combo, 114, 6), 0xFFF2FA);
    }

    void colourSwatchText()
    {
        Host h;
        h.combo.rg_ColorMode = 1;
        // The values -1 and -16777216 are codes and not plain colours: the second is 0xFF000000,
        // the button face.
        h.combo.rg_SetItemsText(QStringLiteral("自定义|-2\r\n白|-1\r\n黑|0\r\n面|-16777216"));
        h.place(10, 10, 160, 26);
        h.combo.rg_SetCurrentIndex(3);
        // The colour is handed out as the stored code; it is resolved for drawing alone.
        QCOMPARE(h.combo.rg_GetColor(), qint32(0xFF000000));
        // The swatch of the button-face code shows the button face.
        QCOMPARE(pixelAt(h.combo, 120, 13), plat::ui::ButtonFaceColor);
        h.combo.rg_SetCurrentIndex(2);
        const QImage black = h.combo.grab().toImage();
        // A low count is enough, because the exact number of fully white pixels depends on the
        // font.
        QVERIFY(countPixels(black, QRect(5, 5, 60, 16), 0xFFFFFF) > 5);  // white text on black
        h.combo.rg_SetCurrentIndex(1);
        const QImage white = h.combo.grab().toImage();
        QVERIFY(countPixels(white, QRect(5, 5, 60, 16), 0x000000) > 5);  // black text on white
    }

    // --- the drop list --------------------------------------------------------------------------

    void fitListHeight_data()
    {
        // The combo is 26 pixels high and the list would like 20 rows of 20 plus 5, which is 405.
        QTest::addColumn<int>("parentHeight");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("upward");
        // Below the field there are 426 - 100 - 26 = 300 pixels and above it 100, so the list
        // opens downward and is cut to 300.
        QTest::newRow("room below") << 426 << 100 << 300 << 0;
        // Below the field 426 - 330 - 26 = 70 pixels are left and above it 330, so the list opens
        // upward with 330.
        QTest::newRow("room above") << 426 << 330 << 330 << 1;
        // Below the field there are 1000 - 100 - 26 = 874 pixels, so the full 405 fit and nothing
        // is cut.
        QTest::newRow("all of it") << 1000 << 100 << 405 << 0;
    }
    void fitListHeight()
    {
        QFETCH(int, parentHeight);
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(int, upward);
        Host h(400, parentHeight);
        h.combo.rg_SetItemsText(numbered(20));
        h.place(10, top);
        // Fixes the text height so that a row is 20 pixels high with any font; the expected
        // heights are built on that.
        h.combo.rg_TextHeight = 15;
        QCOMPARE(h.combo.rg_GetRowHeight(), 20);
        QCOMPARE(h.combo.rg_FitListHeight(top), height);
        QCOMPARE(h.combo.rg_OpensUpward, upward);
    }

    void opensUpwardAndComesBack()
    {
        Host h(400, 426);
        h.combo.rg_SetItemsText(numbered(20));
        h.place(10, 330);
        h.combo.rg_TextHeight = 15;
        h.combo.rg_SetCurrentIndex(4);
        // A click needs its press: a release that comes alone must not open the list.
        release(h.combo, QPoint(115, 10));  // no press: nothing
        QVERIFY(!h.combo.rg_ListOpen);
        press(h.combo, QPoint(115, 10));
        release(h.combo, QPoint(115, 10));
        QVERIFY(h.combo.rg_ListOpen);
        // The control itself grows to hold the list: 330 for the list and 26 for the field give
        // 356, and its top moves from 330 to 0. The field now lies at the bottom, which is why the
        // closing click below is at y 340.
        QCOMPARE(h.combo.geometry(), QRect(10, 0, 120, 356));
        QVERIFY(h.combo.rg_OpensUpward);
        // Closing without a hovered row keeps the current item.
        press(h.combo, QPoint(115, 340));
        release(h.combo, QPoint(115, 340));
        QVERIFY(!h.combo.rg_ListOpen);
        QCOMPARE(h.combo.geometry(), QRect(10, 330, 120, 26));
        // No row was hovered when the list closed, so there was nothing to take.
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 4);
    }

    void opensScrolledToCurrent()
    {
        // A field of 26 pixels at the top leaves 196 - 26 = 170 for the list. Less the 5 of margin
        // that is 165, or 8 whole rows of 20.
        Host h(400, 196);
        h.combo.rg_SetItemsText(numbered(20));
        h.place(10, 0);
        h.combo.rg_TextHeight = 15;
        h.combo.rg_SetCurrentIndex(15);
        h.combo.rg_ToggleDropList();
        QCOMPARE(h.combo.rg_ListHeight, 170);
        QCOMPARE(h.combo.rg_GetVisibleRowCount(), 8);
        // The list scrolls just far enough to show the current item: rows 8 to 15 are in view,
        // with item 15 as the last.
        QCOMPARE(h.combo.rg_FirstVisibleRow, 8);
        QVERIFY(h.combo.rg_GetListScrollBar()->isVisible());
        // The wheel over the open list scrolls it one row per notch.
        wheel(h.combo, QPoint(50, 100), 120);
        QCOMPARE(h.combo.rg_FirstVisibleRow, 7);
        h.combo.rg_ToggleDropList();
        h.combo.rg_SetCurrentIndex(3);
        h.combo.rg_ToggleDropList();
        // Item 3 lies above the first visible row, so this time it becomes the first one.
        QCOMPARE(h.combo.rg_FirstVisibleRow, 3);
    }

    // Rows: 0 "a", 1 a separator, 2 "b", 3 a heading, 4 "c". The veto is what the rg_ItemChosen
    // handler returns.
    void choosingRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("veto");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("chosenFired");
        QTest::newRow("item") << 2 << 0 << 2 << 1;
        // A click on a separator or a heading closes the list without asking the handler and
        // without a change.
        QTest::newRow("separator") << 1 << 0 << 0 << 0;
        QTest::newRow("grey heading") << 3 << 0 << 0 << 0;
        // The handler is called, and its 1 stops the change, so one call goes with an unchanged
        // index.
        QTest::newRow("vetoed") << 2 << 1 << 0 << 1;
    }
    void choosingRows()
    {
        QFETCH(int, row);
        QFETCH(int, veto);
        QFETCH(int, current);
        QFETCH(int, chosenFired);
        Host h;
        h.combo.rg_SetItemsText(QStringLiteral("a\r\n[-]\r\nb\r\n标题||-1||1\r\nc"));
        h.place(10, 10);
        h.combo.rg_SetCurrentIndex(0);
        int chosen = 0, changed = 0;
        h.combo.rg_ItemChosen.bind([&](Combo*, qint64, qint32) {
            ++chosen;
            return veto;
        });
        // Bound after the first item was selected, so the count covers the click alone.
        h.combo.rg_SelectionChanged.bind([&](Combo*, qint64) { ++changed; });
        press(h.combo, QPoint(115, 10));
        release(h.combo, QPoint(115, 10));
        QVERIFY(h.combo.rg_ListOpen);
        move(h.combo, QPoint(40, rowY(h.combo, row)));
        // The row to take is the one hovered. The move has to come before the click, since it sets
        // this row.
        QCOMPARE(h.combo.rg_HoverRow, row);
        press(h.combo, QPoint(40, rowY(h.combo, row)));
        release(h.combo, QPoint(40, rowY(h.combo, row)));
        QVERIFY(!h.combo.rg_ListOpen);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), current);
        QCOMPARE(chosen, chosenFired);
        // The owner hears of a change when the index really moved, not whenever a list closes.
        QCOMPARE(changed, current != 0 ? 1 : 0);
    }

    // A handler of rg_BeforeDrop that returns 1 keeps the list shut: the combo neither grows nor
    // draws itself again.
    void beforeDropVeto()
    {
        Host h;
        h.combo.rg_SetItemsText(QStringLiteral("a\r\nb"));
        h.place(10, 10);
        h.combo.rg_BeforeDrop.bind([](Combo*, qint64) { return 1; });
        const int draws = h.combo.drawCount();
        h.combo.rg_ToggleDropList();
        QCOMPARE(h.combo.rg_ListOpen, 0);
        QCOMPARE(h.combo.drawCount(), draws);
        QCOMPARE(h.combo.height(), 26);
    }

    // The panel is 60 pixels high and would cut the list off. While the list is open the combo
    // becomes a child of the top window, and goes back to the panel when it closes.
    void listInChildWindowMovesToDialog()
    {
        QWidget dialog;
        dialog.resize(400, 500);
        QWidget panel(&dialog);
        panel.setGeometry(30, 40, 200, 60);
        QWidget other(&dialog);
        other.setGeometry(300, 400, 50, 50);
        // Declared last, so it is destroyed while its possible parents still exist.
        Combo combo;
        combo.rg_SetItemsText(numbered(5));
        combo.rg_SetCurrentIndex(1);
        QVERIFY(combo.createWindow(&panel, 10, 10, 150, 26, 0, plat::ui::Control::Units::Pixels));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        // The dialog must really be active, because losing the activation closes the list and the
        // focus is checked below.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(combo.rg_HostWindow.data(), &dialog);
        combo.setFocus();
        QVERIFY(combo.rg_HasFocus);

        QList<QRect> closedAt;
        QList<QWidget*> closedIn;
        int chosen = 0;
        // Notes place and parent at the moment of the call. The handler must find the combo
        // already back in the panel at its closed size.
        combo.rg_ListClosed.bind([&](Combo* c, qint64) {
            closedAt << c->geometry();
            closedIn << c->parentWidget();
        });
        combo.rg_ItemChosen.bind([&](Combo*, qint64, qint32) {
            ++chosen;
            return 0;
        });
        const auto open = [&] {
            press(combo, QPoint(145, 10));
            release(combo, QPoint(145, 10));
        };
        open();
        QVERIFY(combo.rg_ListOpen);
        QCOMPARE(combo.parentWidget(), &dialog);
        // The same spot in the dialog's coordinates: 30 + 10 across and 40 + 10 down, so the field
        // does not seem to move.
        QCOMPARE(combo.pos(), QPoint(40, 50));
        QVERIFY(combo.height() > 26);
        // Changing the parent of a QWidget hides it and takes its focus, and the events that
        // follow may come late. They are delivered here, so a list that closes because of them is
        // caught.
        QCoreApplication::processEvents();
        QVERIFY2(combo.rg_ListOpen, "the move into the dialog closed the list");
        QVERIFY(combo.hasFocus());

        // A press elsewhere in the window closes it without a choice.
        move(combo, QPoint(40, rowY(combo, 3)));
        // Row 3 is hovered at this moment. An outside press must still drop it and leave item 1
        // current.
        press(other, QPoint(5, 5));
        QVERIFY(!combo.rg_ListOpen);
        QCOMPARE(closedAt, (QList<QRect>{QRect(10, 10, 150, 26)}));
        QCOMPARE(closedIn, (QList<QWidget*>{&panel}));
        QCOMPARE(chosen, 0);
        QCOMPARE(combo.rg_GetCurrentIndex(), 1);

        // Losing the activation stands for a click in another program.
        open();
        QVERIFY(combo.rg_ListOpen);
        QEvent deactivate(QEvent::WindowDeactivate);
        // Sent to the dialog and not to the combo: the combo has to watch its top window.
        QApplication::sendEvent(&dialog, &deactivate);
        QVERIFY(!combo.rg_ListOpen);
        QCOMPARE(closedAt.size(), 2);
        QCOMPARE(combo.parentWidget(), &panel);

        // A press on the list's own scroll bar is no outside click.
        combo.rg_SetItemsText(numbered(40));
        // Forty rows do not fit into the 500 - 50 - 26 = 424 pixels below the field, so the scroll
        // bar is shown.
        open();
        rg_VelmoraGunDongTiao1* bar = combo.rg_GetListScrollBar();
        QVERIFY(bar->isVisible());
        press(*bar, QPoint(5, 40));
        release(*bar, QPoint(5, 40));
        QVERIFY(combo.rg_ListOpen);
        combo.rg_ToggleDropList();
    }

    // Turning the wheel over the closed field steps through the items and goes round at both ends.
    // From no item, a turn towards the user takes the first one and a turn away the last.
    void wheelSteps()
    {
        Host h;
        h.combo.rg_SetItemsText(QStringLiteral("a\r\nb\r\nc"));
        h.place(10, 10);
        move(h.combo, QPoint(30, 10));
        QVERIFY(h.combo.rg_Hot);
        int changed = 0;
        h.combo.rg_SelectionChanged.bind([&](Combo*, qint64) { ++changed; });
        wheel(h.combo, QPoint(30, 10), -120);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 0);
        // Setting the index from code does not count as a change for the owner: the count below is
        // 3, one for each turn of the wheel.
        h.combo.rg_SetCurrentIndex(-1);
        wheel(h.combo, QPoint(30, 10), 120);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 2);
        // From item 2, the last, the step goes round to item 0.
        wheel(h.combo, QPoint(30, 10), -120);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 0);
        QCOMPARE(changed, 3);
        // Half a notch does nothing until the other half comes.
        wheel(h.combo, QPoint(30, 10), -60);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 0);
        wheel(h.combo, QPoint(30, 10), -60);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 1);
    }

    // The wheel stops at real choices alone. Items 0 and 3 are headings and 2 is a separator,
    // which leaves 1 and 4.
    void wheelSkipsHeadings()
    {
        Host h;
        h.combo.rg_Style = 1;
        h.combo.rg_SetItemsText(QStringLiteral("范围数值||-1||1\r\n在A和B之间\r\n[-]\r\n单值||-1||1\r\n大于A"));
        h.place(10, 10);
        h.combo.rg_SetCurrentIndex(1);
        move(h.combo, QPoint(115, 10));
        // From 1 the step passes over 2 and 3 to 4. The next one goes round the end and past
        // heading 0 to 1.
        wheel(h.combo, QPoint(115, 10), -120);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 4);
        wheel(h.combo, QPoint(115, 10), -120);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 1);
        wheel(h.combo, QPoint(115, 10), 120);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 4);
        QCOMPARE(h.combo.rg_GetText(), QStringLiteral("大于A"));
    }

    void rightClicks()
    {
        // cleanup does not take this clipboard out again, so it stays for the cases that follow.
        plat::installQtClipboard();
        QGuiApplication::clipboard()->setText(QStringLiteral("剪贴板"));
        Host h;
        h.combo.rg_Style = 1;
        h.place(10, 10);
        int right = 0;
        h.combo.rg_RightClicked.bind([&](Combo*, qint64) { ++right; });
        // A right click on the button of an editable combo puts the clipboard's text into the
        // field, and the owner's handler is called as well.
        release(h.combo, QPoint(115, 10), Qt::RightButton);
        QCOMPARE(h.combo.rg_GetText(), QStringLiteral("剪贴板"));
        QCOMPARE(right, 1);
    }

    void addressOnRightClick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("opened");
        QTest::newRow("mode 2 adds www") << 2 << "主页 example.com"
                                         << "http://www.example.com";
        QTest::newRow("mode 1") << 1 << "主页 example.com"
                                << "http://example.com";
        QTest::newRow("mode 2 keeps www") << 2 << "www.example.com"
                                          << "http://www.example.com";
        QTest::newRow("scheme in capitals") << 2 << "主页 HTTPS://example.com/a"
                                            << "HTTPS://example.com/a";
        // Three words are not a name with an address, so nothing is opened.
        QTest::newRow("three words") << 1 << "a b c"
                                     << "";
    }
    void addressOnRightClick()
    {
        QFETCH(int, mode);
        QFETCH(QString, item);
        QFETCH(QString, opened);
        QList<QByteArray> launched;
        // Takes the place of the real launcher, so that no browser starts. Returning true reports
        // a successful start.
        const plat::UriLauncher previous = plat::setUriLauncherForTesting([&](const QByteArray& uri, QString*) {
            launched << uri;
            return true;
        });
        Host h;
        h.combo.rg_UrlMode = mode;
        h.combo.rg_SetItemsText(item);
        h.combo.rg_SetCurrentIndex(0);
        h.place(10, 10);
        int right = 0;
        h.combo.rg_RightClicked.bind([&](Combo*, qint64) { ++right; });
        release(h.combo, QPoint(30, 10), Qt::RightButton);
        // Put back before the first check. A failed check returns at once and would leave a
        // launcher that writes into a list that is gone.
        plat::setUriLauncherForTesting(previous);
        QCOMPARE(right, 1);
        if (opened.isEmpty()) {
            QVERIFY(launched.isEmpty());
        } else {
            QCOMPARE(launched.size(), 1);
            // Compared without regard to case, as the scheme may come out in either form.
            QCOMPARE(QString::fromUtf8(launched[0]).toLower(), opened.toLower());
        }
    }

    void rowsAndTips()
    {
        Host h;
        h.combo.rg_Numbering = 1;
        QStringList lines;
        for (int i = 1; i <= 12; ++i)
            lines << (i == 4 || i == 9 ? QStringLiteral("[-]") : QStringLiteral("命令%1").arg(i));
        lines << QStringLiteral("一个很长很长很长很长很长很长很长很长很长很长很长很长很长的命令");
        h.combo.rg_SetItemsText(lines.join(QStringLiteral("\r\n")));
        h.combo.rg_SetTipText(QStringLiteral("命令列表"));
        h.place(10, 10, 160, 26);
        h.combo.rg_ToggleDropList();
        QCOMPARE(h.combo.rg_NumberedCount, 11);
        // A row too long for the list shows its whole text as the tooltip while hovered.
        move(h.combo, QPoint(40, rowY(h.combo, 12)));
        QCOMPARE(h.combo.shownTipText(), lines[12]);
        move(h.combo, QPoint(40, rowY(h.combo, 0)));
        // Leaving the control clears the hovered row and brings back its own tooltip. That is why
        // closing the list below chooses nothing.
        h.combo.rg_MouseTracker.rg_FireLeave(&h.combo, &h.combo, 0);
        QCOMPARE(h.combo.shownTipText(), QStringLiteral("命令列表"));
        h.combo.rg_ToggleDropList();
        QCOMPARE(h.combo.rg_GetCurrentIndex(), -1);
        // A disabled control takes no clicks.
        h.combo.rg_SetDisabled(1);
        press(h.combo, QPoint(150, 10));
        release(h.combo, QPoint(150, 10));
        QVERIFY(!h.combo.rg_ListOpen);
    }

    void colourPickerCancelKeepsColour()
    {
        Host h;
        h.combo.rg_ColorMode = 1;
        h.combo.rg_SetItemsText(QStringLiteral("自定义|-2\r\n红|255\r\n绿|65280"));
        h.place(10, 10, 160, 26);
        // Not among the listed colours, so the custom item 0 becomes current and holds it.
        h.combo.rg_SetColor(0x123456);
        int changed = 0;
        h.combo.rg_ColorChanged.bind([&](Combo*, qint64) { ++changed; });
        bool sawPicker = false;
        h.combo.rg_ToggleDropList();
        // Row 0 is the custom item; closing the list on it opens the colour picker.
        move(h.combo, QPoint(40, rowY(h.combo, 0)));
        // The picker's wait pumps events: a poll finds the open picker and clicks elsewhere.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* picker = dynamic_cast<rg_VelmoraYanSeXuanZeChuangKouLei*>(w); picker && picker->isVisible()) {
                    sawPicker = true;
                    poll.stop();
                    // To the picker, losing the activation is a cancel.
                    QEvent deactivate(QEvent::WindowDeactivate);
                    QApplication::sendEvent(picker, &deactivate);
                }
            }
        });
        // Started before the list is closed, because that call does not return until the picker
        // has gone.
        poll.start();
        h.combo.rg_ToggleDropList();
        // Without this check the case would also pass if no picker had opened, since the colour
        // stays the same either way.
        QVERIFY(sawPicker);
        QCOMPARE(h.combo.rg_GetCurrentIndex(), 0);
        QCOMPARE(h.combo.rg_GetColor(), 0x123456);
        QCOMPARE(changed, 0);
        // Choosing a colour item takes its value and tells the owner.
        h.combo.rg_ToggleDropList();
        move(h.combo, QPoint(40, rowY(h.combo, 2)));
        h.combo.rg_ToggleDropList();
        QCOMPARE(h.combo.rg_GetColor(), 65280);
        // The chosen colour also becomes the custom one.
        QCOMPARE(h.combo.rg_CustomColor, 65280);
        QCOMPARE(changed, 1);
    }

    // --- date-time typing ------------------------------------------------------------------------

    // Keys: U D L R arrows, B backspace, K keypad 5, A Ctrl+A, E Enter, S Shift alone, V Ctrl+V of
    // "2021-03-04 05:06:07"; any other character is typed.
    void dateTimeTyping_data()
    {
        // The caret picks the part to edit before the keys are played; the last column is the
        // selection they leave behind.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("selected");
        // Characters 0 to 3 are the year, 5 and 6 the month, 8 and 9 the day, 11 and 12 the hour.
        // Day and hour both read 21, so a selected "21" can be either.
        const QString dt = QStringLiteral("2024/12/21 21:31:10");
        QTest::newRow("month wraps up") << dt << 6 << "U" << QStringLiteral("2024/01/21 21:31:10") << "01";
        // Digits enter the year from the right and the rest is filled with zeros, so 2 gives 0002
        // and 202 gives 0202. The fourth digit completes the year and selects the month.
        QTest::newRow("year digits") << dt << 1 << "2" << QStringLiteral("0002/12/21 21:31:10") << "0002";
        QTest::newRow("year digits 3") << dt << 1 << "202" << QStringLiteral("0202/12/21 21:31:10") << "0202";
        QTest::newRow("a full year moves on") << dt << 1 << "2024" << dt << "12";
        QTest::newRow("then the month") << dt << 1 << "20245" << QStringLiteral("2024/05/21 21:31:10") << "21";
        // A 1 may still become 10, 11 or 12, so the month stays selected.
        QTest::newRow("month 1") << dt << 5 << "1" << QStringLiteral("2024/01/21 21:31:10") << "01";
        // There is no month 15, so the 5 begins the month anew. No month starts with 5, so it is
        // complete as 05 and the day is selected.
        QTest::newRow("month 1 then 5 starts over") << dt << 5 << "15" << QStringLiteral("2024/05/21 21:31:10") << "21";
        QTest::newRow("month 0 then 5") << dt << 5 << "05" << QStringLiteral("2024/05/21 21:31:10") << "21";
        QTest::newRow("month 2 fills the part") << dt << 5 << "2" << QStringLiteral("2024/02/21 21:31:10") << "21";
        // A part whose lowest value is 1 becomes 01 when two zeros are typed, and it stays
        // selected.
        QTest::newRow("no month 00") << dt << 5 << "00" << QStringLiteral("2024/01/21 21:31:10") << "01";
        QTest::newRow("no day 00") << dt << 8 << "00" << QStringLiteral("2024/12/01 21:31:10") << "01";
        QTest::newRow("digits fill the parts in order")
            << dt << 0 << "20200101080910" << QStringLiteral("2020/01/01 08:09:10") << "10";
        // The full year, the day 5 and the hour 8 move on by themselves. The separator typed right
        // after them must not move a second time, or the month, hour and minute would be skipped.
        // After the month 1 and the minute 3, which could take another digit, the separator does
        // move on.
        QTest::newRow("separators move on")
            << dt << 0 << "2020/1/5 8:3:9" << QStringLiteral("2020/01/05 08:03:09") << "09";
        QTest::newRow("dashes move on") << dt << 0 << "2020-1-5" << QStringLiteral("2020/01/05 21:31:10") << "21";
        // February 2024 has 29 days, so the 31 is cut to 29 as soon as the month is 02.
        QTest::newRow("the day keeps to the month")
            << QStringLiteral("2024/01/31 21:31:10") << 6 << "2" << QStringLiteral("2024/02/29 21:31:10") << "29";
        // The day wanted at first, 31, is remembered through February and comes back in March.
        QTest::newRow("and comes back in a longer one")
            << QStringLiteral("2024/01/31 21:31:10") << 6 << "UU" << QStringLiteral("2024/03/31 21:31:10") << "03";
        // The paste must drop the remembered 31. Otherwise the step from March to April would give
        // the 30th instead of the 4th.
        QTest::newRow("a pasted date forgets the cut day")
            << QStringLiteral("2024/01/31 21:31:10") << 6 << "UVRU" << QStringLiteral("2021/04/04 05:06:07") << "04";
        QTest::newRow("a leap day in another year")
            << QStringLiteral("2024/02/29") << 0 << "2023" << QStringLiteral("2023/02/28") << "02";
        QTest::newRow("a typed day past the month keeps to it")
            << QStringLiteral("2023/02/10 00:00:00") << 9 << "29" << QStringLiteral("2023/02/28 00:00:00") << "00";
        // The 3 waits for a second digit although February has no 30th. If it moved on at once,
        // the 0 would land in the hour. The full 30 is then cut to 29.
        QTest::newRow("the 30th typed in February, not 3 and an hour")
            << QStringLiteral("2024/02/10 21:31:10") << 9 << "30" << QStringLiteral("2024/02/29 21:31:10") << "21";
        // Steps go round within the month, from 28 to 1 in February 2023, and do not carry into
        // March.
        QTest::newRow("day steps within the month")
            << QStringLiteral("2023/02/28 00:00:00") << 9 << "U" << QStringLiteral("2023/02/01 00:00:00") << "01";
        // There is no hour 24, so the 4 begins the hour anew as 04 and the minute is selected.
        QTest::newRow("hour 24 starts over") << dt << 12 << "24" << QStringLiteral("2024/12/21 04:31:10") << "31";
        // The years go round between 1990 and the current one, which the fixed clock makes 2025.
        QTest::newRow("year wraps") << QStringLiteral("2025/01/01") << 0 << "U" << QStringLiteral("1990/01/01")
                                    << "1990";
        QTest::newRow("year wraps down") << QStringLiteral("1990/01/01") << 0 << "D" << QStringLiteral("2025/01/01")
                                         << "2025";
        QTest::newRow("time minute") << QStringLiteral("21:31:10") << 4 << "D" << QStringLiteral("21:30:10") << "30";
        // Going from 00 to 59 does not take an hour off.
        QTest::newRow("time minute wraps")
            << QStringLiteral("21:00:10") << 4 << "D" << QStringLiteral("21:59:10") << "59";
        QTest::newRow("time typed") << QStringLiteral("21:31:10") << 0 << "8:5:7" << QStringLiteral("08:05:07") << "07";
        QTest::newRow("left from hour") << dt << 12 << "L" << dt << "21";
        // There is no part after the second, so the selection stays where it is.
        QTest::newRow("right from second") << dt << 18 << "R" << dt << "10";
        QTest::newRow("right from day") << dt << 9 << "R" << dt << "21";
        QTest::newRow("letter") << dt << 6 << "a" << dt << "12";
        QTest::newRow("backspace") << dt << 6 << "B" << dt << "12";
        QTest::newRow("keypad digit") << dt << 6 << "K" << dt << "12";
        // The stepped part alone is written with two digits; the month keeps its single one.
        QTest::newRow("odd layout") << QStringLiteral("2024/1/5") << 7 << "U" << QStringLiteral("2024/1/06") << "06";

        // Ctrl+A, then a whole date typed over the field.
        QTest::newRow("whole: date time")
            << dt << 6 << "A2020/01/01 00:00:00" << QStringLiteral("2020/01/01 00:00:00") << "";
        // Short parts stay as typed until Enter. Then they are written in the usual layout and the
        // last part is selected.
        QTest::newRow("whole: short parts, then the layout")
            << dt << 6 << "A2020/1/1 8:0:0E" << QStringLiteral("2020/01/01 08:00:00") << "00";
        QTest::newRow("whole: a date alone") << dt << 6 << "A2020-1-1R" << QStringLiteral("2020/01/01") << "01";
        // Fourteen digits make a whole date-time, so they are laid out with no closing key.
        QTest::newRow("whole: digits alone")
            << dt << 6 << "A20200101080000" << QStringLiteral("2020/01/01 08:00:00") << "";
        QTest::newRow("whole: a time") << dt << 6 << "A8:30:0R" << QStringLiteral("08:30:00") << "00";
        QTest::newRow("whole: a date over a time")
            << QStringLiteral("21:31:10") << 0 << "A2020/02/03R" << QStringLiteral("2020/02/03") << "03";
        // No calendar has these: what was typed stays, whole, and the filter run refuses it by name.
        QTest::newRow("whole: a 13th month stays as typed")
            << dt << 6 << "A2020/13/01 00:00:00E" << QStringLiteral("2020/13/01 00:00:00") << "";
        QTest::newRow("whole: the 30th of February stays as typed")
            << dt << 6 << "A2021/02/30 00:00:00R" << QStringLiteral("2021/02/30 00:00:00") << "";
        QTest::newRow("whole: day 00 stays as typed")
            << dt << 6 << "A2021/01/00R" << QStringLiteral("2021/01/00") << "";
        QTest::newRow("whole: an hour 25 stays as typed")
            << dt << 6 << "A2021/01/05 25:00:00R" << QStringLiteral("2021/01/05 25:00:00") << "";
        // The field takes no more than the 19 characters of a full date-time; the "1/5" after them
        // is dropped.
        QTest::newRow("whole: no more than a date-time")
            << dt << 6 << "A2021/02/30 00:00:001/5" << QStringLiteral("2021/02/30 00:00:00") << "";
        QTest::newRow("whole: unfinished stays") << dt << 6 << "A2021/01R" << QStringLiteral("2021/01") << "";
        // While the whole field is being typed, Backspace does delete: "2021/1" becomes "2021/",
        // and "2/5" completes the date.
        QTest::newRow("whole: backspace") << dt << 6 << "A2021/1B2/5R" << QStringLiteral("2021/02/05") << "05";
        // Pressing Shift alone must not end the typing, or no colon could be typed on keyboards
        // that need Shift for it.
        QTest::newRow("whole: Shift pressed for the colon")
            << dt << 6 << "A2020/01/01 08S:30S:00" << QStringLiteral("2020/01/01 08:30:00") << "";
        // A separator cannot begin a date, so it is ignored and the whole field stays selected.
        QTest::newRow("Ctrl+A then a separator") << dt << 6 << "A/" << dt << dt;
    }
    void dateTimeTyping()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(QString, selected);
        g_now = 1748779200;  // 2025-06-01
        // The year rows need a known current year. The time is midday in the middle of the year,
        // so the time zone cannot change it.
        plat::setUnixSecondsForTesting(fixedNow);
        Host h;
        h.combo.rg_Style = 1;
        h.combo.rg_NoDropButton = 1;
        h.combo.rg_DateTimeMode = 1;
        h.place(10, 10, 200, 26);
        auto* edit = qobject_cast<QLineEdit*>(h.combo.editWidget());
        QVERIFY(edit);
        edit->setText(text);
        edit->setCursorPosition(caret);
        // A caret set from code selects nothing by itself; this call selects the part it stands
        // in.
        h.combo.rg_EditDateTimePart(-1);
        for (QChar k : keys) {
            if (k == 'U')
                QTest::keyClick(edit, Qt::Key_Up);
            else if (k == 'D')
                QTest::keyClick(edit, Qt::Key_Down);
            else if (k == 'L')
                QTest::keyClick(edit, Qt::Key_Left);
            else if (k == 'R')
                QTest::keyClick(edit, Qt::Key_Right);
            else if (k == 'B')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else if (k == 'K')
                QTest::keyClick(edit, Qt::Key_5, Qt::KeypadModifier);
            else if (k == 'A')
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            else if (k == 'E')
                QTest::keyClick(edit, Qt::Key_Return);
            else if (k == 'S')
                QTest::keyClick(edit, Qt::Key_Shift);
            else if (k == 'V') {
                QGuiApplication::clipboard()->setText(QStringLiteral("2021-03-04 05:06:07"));
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            } else
                QTest::keyClick(edit, k.toLatin1());
        }
        QCOMPARE(edit->text(), expected);
        QCOMPARE(edit->selectedText(), selected);
    }

    // Ctrl+V (and Shift+Insert) put a whole date into the field in its usual layout; digits alone
    // go into the selected part; anything else changes nothing.
    void dateTimePaste_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("caret");  // -1: the whole field selected
        QTest::addColumn<QString>("expected");
        const QString dt = QStringLiteral("2024/12/21 21:31:10");
        // The parts are written again with slashes and two digits, whatever separators the
        // clipboard had.
        QTest::newRow("dashes") << "2021-03-04 05:06:07" << -1 << QStringLiteral("2021/03/04 05:06:07");
        QTest::newRow("onto one part") << "2021-03-04 05:06:07" << 6 << QStringLiteral("2021/03/04 05:06:07");
        // A date without a time replaces the whole field, so the old time goes too.
        QTest::newRow("blanks around") << "  2021/3/4\n" << -1 << QStringLiteral("2021/03/04");
        QTest::newRow("chinese") << QStringLiteral("2021年3月4日") << -1 << QStringLiteral("2021/03/04");
        QTest::newRow("digits") << "20210304" << -1 << QStringLiteral("2021/03/04");
        QTest::newRow("a time") << "7:08:09" << -1 << QStringLiteral("07:08:09");
        // A day that does not exist is refused as a whole and the old text stays, unlike one typed
        // over the whole field.
        QTest::newRow("no such day") << "2021-02-30" << -1 << dt;
        QTest::newRow("no such month") << "2021/00/10" << 6 << dt;
        QTest::newRow("not a date") << "明天" << -1 << dt;
        // Two digits are no date; they go into the selected part, here the day.
        QTest::newRow("digits into the day") << "15" << 9 << QStringLiteral("2024/12/15 21:31:10");
    }
    void dateTimePaste()
    {
        QFETCH(QString, clip);
        QFETCH(int, caret);
        QFETCH(QString, expected);
        Host h;
        h.combo.rg_Style = 1;
        h.combo.rg_DateTimeMode = 1;
        h.place(10, 10, 200, 26);
        auto* edit = qobject_cast<QLineEdit*>(h.combo.editWidget());
        edit->setText(QStringLiteral("2024/12/21 21:31:10"));
        // The -1 stands for the whole field and is no caret position, so it is raised to 0; Ctrl+A
        // follows below.
        edit->setCursorPosition(std::max(caret, 0));
        h.combo.rg_EditDateTimePart(-1);
        if (caret < 0)
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(clip);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), expected);
        // Pasting the same again over the whole field changes nothing more.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Shift+Insert must act like Ctrl+V. For the row with "15" the whole field is now
        // selected, and as 15 is no date nothing changes.
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit->text(), expected);
    }

    void dateTimeSwallowsOtherInput()
    {
        Host h;
        h.combo.rg_Style = 1;
        h.combo.rg_DateTimeMode = 1;
        h.place(10, 10, 200, 26);
        auto* edit = qobject_cast<QLineEdit*>(h.combo.editWidget());
        const QString dt = QStringLiteral("2024/12/21 21:31:10");
        edit->setText(dt);
        edit->setCursorPosition(15);
        h.combo.rg_EditDateTimePart(-1);
        QInputMethodEvent ime;
        ime.setCommitString(QStringLiteral("中"));
        // Text from an input method does not come as key presses, so it needs its own check in the
        // edit part.
        QApplication::sendEvent(edit, &ime);
        QCOMPARE(edit->text(), dt);
        // Text that is no date is not pasted.
        QGuiApplication::clipboard()->setText(QStringLiteral("下午3点"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), dt);
        // The wheel turned away from the user acts as Up.
        wheel(*edit, QPoint(5, 5), 120);
        // The caret was set to 15, inside the minute, so the turn raises 31 to 32.
        QCOMPARE(edit->text(), QStringLiteral("2024/12/21 21:32:10"));
        QCOMPARE(edit->selectedText(), QStringLiteral("32"));
        // A click selects the part under the caret.
        edit->setCursorPosition(1);
        press(*edit, QPoint(2, 5));
        release(*edit, QPoint(2, 5));
        // The year is the one part with four characters, so the length alone shows that it was
        // selected.
        QCOMPARE(edit->selectedText().size(), 4);
    }

    // Taking an item from the list must leave one part selected, ready for typing, and tell the
    // owner once about the edit part.
    void choosingAnExampleSelectsItsPart()
    {
        Host h;
        h.combo.rg_Style = 1;
        h.combo.rg_DateTimeMode = 1;
        h.combo.rg_SetItemsText(QStringLiteral("2012/12/21 15:31:10\r\n2012/12/21\r\n15:31:10"));
        h.place(10, 10, 200, 26);
        int edited = 0;
        h.combo.rg_EditSelectionChanged.bind([&](Combo*, qint64) { ++edited; });
        h.combo.rg_ToggleDropList();
        move(h.combo, QPoint(40, rowY(h.combo, 2)));
        // Closing the list takes the hovered row, here the time alone.
        h.combo.rg_ToggleDropList();
        auto* edit = qobject_cast<QLineEdit*>(h.combo.editWidget());
        QCOMPARE(edit->text(), QStringLiteral("15:31:10"));
        QVERIFY(edit->hasSelectedText());
        QCOMPARE(edited, 1);
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the slots of the class.
QTEST_MAIN(TestComboBox)
#include "tst_combo_box.moc"
