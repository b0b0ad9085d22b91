// The shared input box: its two modes, the "-1" start text, the command list with the user's own
// commands under "自定义", the close query, refusal while open, dropped folders, the write-back at
// exit closing an open box without a question, and grabs of both modes.
#include "../controls/control_probe.h"
#include "config/config_store.h"
#include "controls/button.h"
#include "controls/control_state_store.h"
#include "editor/ui/rich_edit_box.h"
#include "pickers/combo_box.h"
#include "pickers/input_box.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/ask_text.h"
#include "util/ui/icon_cache.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace rg_Velmora_MingLingJi;
using Box = rg_VelmoraShuRuKuangLei;

namespace {

// Presses and releases the mouse at the middle of the widget, so a hidden or missing button fails
// here and not later as a puzzling result. A failed QVERIFY leaves only this helper; the calling
// test runs on and is marked as failed.
void click(QWidget* w)
{
    QVERIFY(w && w->isVisible());
    const QPoint centre(w->width() / 2, w->height() / 2);
    controlprobe::press(*w, centre);
    controlprobe::release(*w, centre);
}

// The texts as the list holds them, markers included. A separator "[-]" is an item like the
// others, so it takes an index of its own.
QStringList itemTexts(Box& box)
{
    QStringList texts;
    for (const auto& item : box.commandList()->rg_Items)
        texts << item.rg_ItemText;
    return texts;
}

// Picks a row the way a user does: the index is set first, then the change is fired so that the
// box copies the command into the input. Tests that only need a row for the modify and delete
// buttons set the index without firing.
void choose(Box& box, int index)
{
    box.commandList()->rg_SetCurrentIndex(index);
    box.commandList()->rg_FireSelectionChanged();
}

// Appends to the text: the caret goes to the end first, so "abc" typed into "旧" gives "旧abc". The
// keys go straight to the input widget, so the window needs no focus for this.
void typeInto(Box& box, const QString& text)
{
    box.input()->moveCursor(QTextCursor::End);
    QTest::keyClicks(box.input(), text);
}

}  // namespace

// Each test follows the same order: open() shows the box, the controls are driven, something
// closes it, and wait() then gives the return value and drops the window. Most tests use a Box of
// their own; those that go through the rg_ functions work on the one shared box, so they must
// leave it without a window.
class TestInputBox : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;
    // The same store object the box reads and writes the user's commands through. It has a current
    // section as state, so the tests select the section again before each look at it and do not
    // rely on the one the box left.
    rg_VelmoraPeiZhiLei& m_store = rg_SharedControlStateStore;

private Q_SLOTS:
    void initTestCase()
    {
        // The temporary home lives as long as the test object, since the dropped folder test still
        // creates its files in it.
        m_home = std::make_unique<testsupport::TempHome>();
        // A fixed scale of 1.0 lets the layout test compare positions in plain pixels, such as the
        // margin of 5.
        plat::ui::setScaleFactorForTesting(1.0);
        // The reported cursor is far off the screen, so the real mouse cannot make a control look
        // hovered in the grabs.
        plat::ui::setCursorSourceForTesting([] { return QPoint(-1000, -1000); });
        m_store.rg_Clear();
    }
    void cleanupTestCase() { m_store.rg_Clear(); }
    // Qt Test runs this after each test function and each data row. It looks at the shared box
    // only; a local Box ends with its test.
    void cleanup()
    {
        // No test leaves a showing behind.
        QVERIFY(!rg_SharedInputBox().hasWindow());
    }

    // The mode for text that is only shown: the fourth argument of open() is false. Nothing can be
    // edited, so closing asks nothing, and the result passed to wait() stays without a value.
    void informationMode()
    {
        // The one scripted answer would keep the box open if a question came after all; the empty
        // asked() further down shows that it was not used.
        testsupport::ScriptedMessageBoxes boxes({plat::IdCancel});
        Box box;
        // The arguments are the start text, the information above it, the title, input mode or
        // not, the caller's commands, the caption of the list and the store section with the
        // user's commands. With an empty title the mode picks one, here "信息：" and in input mode
        // "输入：".
        QVERIFY(box.open(QStringLiteral("关于本程序"), QStringLiteral("说明"), QString(), false, QString(), QString(),
                         QString()));
        QCOMPARE(box.window()->windowTitle(), QStringLiteral("信息："));
        QVERIFY(box.input()->isReadOnly());
        QCOMPARE(box.input()->backgroundColor(), 0xECECEC);
        QCOMPARE(box.input()->rg_GetText(), QStringLiteral("关于本程序"));
        // The editing buttons still exist in this mode and can be asked for by id; they are only
        // hidden.
        for (auto id : {Box::RestoreId, Box::ClearId, Box::PasteId, Box::ConfirmId, Box::AddId})
            QVERIFY(!box.button(id)->isVisible());
        QVERIFY(!box.commandList()->isVisible());
        QCOMPARE(box.button(Box::CloseId)->rg_GetCaption(), QStringLiteral("关闭"));
        QVERIFY(box.window()->windowFlags() & Qt::WindowStaysOnTopHint);
        box.window()->close();
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(!box.isOpen());
        std::optional<QString> none;
        // Closing ends the showing, but the window is given up in wait(). It returns at once here
        // because the box is already closed, and afterwards hasWindow() is false.
        QCOMPARE(box.wait(none), 0);
        QVERIFY(!none.has_value());
        QVERIFY(!box.hasWindow());
    }

    // Confirming returns 1 and hands over the edited text; it is the only way of closing in these
    // tests that writes to the result.
    void inputModeConfirms()
    {
        Box box;
        QVERIFY(
            box.open(QStringLiteral("旧"), QStringLiteral("请输入"), QString(), true, QString(), QString(), QString()));
        QCOMPARE(box.window()->windowTitle(), QStringLiteral("输入："));
        QVERIFY(!box.input()->isReadOnly());
        QCOMPARE(box.input()->backgroundColor(), 0xFFFFFF);
        QCOMPARE(box.button(Box::CloseId)->rg_GetCaption(), QStringLiteral("取消"));
        QVERIFY(box.button(Box::ConfirmId)->isVisible());
        QVERIFY(box.buttonBar()->isVisible());
        typeInto(box, QStringLiteral("abc"));
        click(box.button(Box::ConfirmId));
        QVERIFY(!box.isOpen());
        // The old value is filled in first, so the comparison below shows that wait() replaced it.
        std::optional<QString> result = QStringLiteral("旧");
        QCOMPARE(box.wait(result), 1);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("旧abc")));
    }

    // Closing by the title bar asks only when the text differs from the start text. Two showings
    // of one Box run here: one unchanged, one edited.
    void titleBarCloseAsksAfterAnEdit()
    {
        // The answers are used in order. The first showing must not use any, so the second gets
        // Cancel for its first close and OK for the next.
        testsupport::ScriptedMessageBoxes boxes({plat::IdCancel, plat::IdOk});
        Box box;
        // The start text has a bare "\n", while the input gives its lines back with "\r\n".
        // Comparing the two as they are would count as an edit and bring up the question.
        QVERIFY(
            box.open(QStringLiteral("a\nb"), QString(), QStringLiteral("标题"), true, QString(), QString(), QString()));
        QCOMPARE(box.window()->windowTitle(), QStringLiteral("标题"));
        // Line ends alone are no change.
        box.window()->close();
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(!box.isOpen());
        // A value the box never shows, so any write to the result after a refused or abandoned
        // input would be noticed. It is carried through both showings.
        std::optional<QString> result = QStringLiteral("不变");
        QCOMPARE(box.wait(result), 0);

        QVERIFY(box.open(QStringLiteral("x"), QString(), QString(), true, QString(), QString(), QString()));
        typeInto(box, QStringLiteral("y"));
        box.window()->close();
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, QStringLiteral("内容已经修改，确认要放弃？"));
        QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
        QCOMPARE(boxes.asked()[0].flags, 0x3001);
        // The question belongs to the box's own window, not to some other window of the program.
        QCOMPARE(boxes.asked()[0].owner, box.window());
        QVERIFY(box.isOpen());  // Cancel keeps it open
        // The text is still edited, so this asks a second time and takes the OK, which throws the
        // edit away.
        box.window()->close();
        QVERIFY(!box.isOpen());
        QCOMPARE(box.wait(result), 0);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("不变")));
    }

    // Keys typed into the box's window, wherever its focus is: Escape is the title bar's close, and
    // Return closes a text that is only shown; in input mode Return is a new line.
    void keysCloseTheBox_data()
    {
        // "closes" is the state expected right after the key. A row where it is false leaves the
        // box open, and the test then closes it with the button.
        QTest::addColumn<bool>("inputMode");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onButton");  // the focus is on the close button, else on the text
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("closes");
        QTest::newRow("shown, Escape") << false << int(Qt::Key_Escape) << false << false << true;
        QTest::newRow("shown, Return") << false << int(Qt::Key_Return) << false << false << true;
        QTest::newRow("shown, keypad Enter") << false << int(Qt::Key_Enter) << false << false << true;
        QTest::newRow("shown, Escape on the button") << false << int(Qt::Key_Escape) << true << false << true;
        QTest::newRow("shown, Return on the button") << false << int(Qt::Key_Return) << true << false << true;
        QTest::newRow("input, Escape") << true << int(Qt::Key_Escape) << false << false << true;
        // Asks first; the answer "取消" keeps it open.
        QTest::newRow("input, Escape after an edit") << true << int(Qt::Key_Escape) << false << true << false;
        QTest::newRow("input, Return") << true << int(Qt::Key_Return) << false << false << false;
    }
    void keysCloseTheBox()
    {
        QFETCH(bool, inputMode);
        QFETCH(int, key);
        QFETCH(bool, onButton);
        QFETCH(bool, edited);
        QFETCH(bool, closes);
        // One answer is enough: only the edited row brings up a question, and its Cancel is why
        // that row expects the box to stay.
        testsupport::ScriptedMessageBoxes boxes({plat::IdCancel});
        Box box;
        QVERIFY(box.open(QStringLiteral("文本"), QStringLiteral("说明"), QStringLiteral("疑点说明"), inputMode,
                         QString(), QString(), QString()));
        // QApplication::focusWidget() gives a widget only in the active window, so the focus check
        // below would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(box.window()));
        if (edited)
            typeInto(box, QStringLiteral("x"));
        // The cast gives both branches of the conditional a common type; the input then converts
        // to QWidget* by itself.
        QWidget* focus = onButton ? static_cast<QWidget*>(box.button(Box::CloseId)) : box.input();
        focus->setFocus();
        QCOMPARE(QApplication::focusWidget(), focus);
        // As the keyboard types it: to the window, which hands it to its focus.
        QTest::keyClick(box.window()->windowHandle(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Both checks belong together: the edited row must stay open because of exactly one
        // question, and the other rows must get their state without one.
        QCOMPARE(!box.isOpen(), closes);
        QCOMPARE(boxes.asked().size(), edited ? 1 : 0);
        // In input mode Return has to reach the text, so a box that merely ignored the key would
        // fail here.
        if (inputMode && key == Qt::Key_Return)
            QVERIFY(box.input()->rg_GetText().contains(u'\n'));
        // The close button gives up the text without a question, even after an edit, unlike Escape
        // and the title bar. So the edited row needs no second scripted answer.
        if (box.isOpen())
            click(box.button(Box::CloseId));
        std::optional<QString> result;
        // Every row ends with 0, also those closed by Return: a key that closes the box does not
        // confirm it.
        QCOMPARE(box.wait(result), 0);
    }

    // A start text of "-1" stands for the text the box held last, even though that showing was
    // cancelled. The same Box must be used twice, since the text is kept in it.
    void minusOneKeepsThePreviousText()
    {
        testsupport::ScriptedMessageBoxes boxes;
        Box box;
        std::optional<QString> result = QString();
        QVERIFY(box.open(QStringLiteral("第一次"), QString(), QString(), true, QString(), QString(), QString()));
        typeInto(box, QStringLiteral("z"));
        // Cancelling leaves the result alone, but the input's text "第一次z" is still remembered for
        // the next showing.
        click(box.button(Box::CloseId));
        QCOMPARE(box.wait(result), 0);

        QVERIFY(box.open(QStringLiteral("-1"), QString(), QString(), true, QString(), QString(), QString()));
        QCOMPARE(box.input()->rg_GetText(), QStringLiteral("第一次z"));
        // The start text is the one put in for "-1", not "-1" itself. Restore and the check for
        // changes both work against it, as the steps below show.
        QCOMPARE(box.rg_StartText, QStringLiteral("第一次z"));
        click(box.button(Box::ClearId));
        QCOMPARE(box.input()->rg_GetText(), QString());
        // Restore brings back the whole start text, whatever was done to the input since.
        click(box.button(Box::RestoreId));
        QCOMPARE(box.input()->rg_GetText(), QStringLiteral("第一次z"));
        QGuiApplication::clipboard()->setText(QStringLiteral("剪贴板"));
        // Paste replaces the text and does not insert: "第一次z" is gone and only the clipboard's
        // text is left.
        click(box.button(Box::PasteId));
        QCOMPARE(box.input()->rg_GetText(), QStringLiteral("剪贴板"));
        click(box.button(Box::RestoreId));
        box.window()->close();  // nothing changed against the start text: no question
        QVERIFY(boxes.asked().isEmpty());
        QCOMPARE(box.wait(result), 0);
    }

    // One showing is taken through choosing, deleting, adding and modifying. Each step builds on
    // the list the previous one left, so the order cannot be changed without new expected values.
    // After each change both the list and the store are checked.
    void commandList()
    {
        testsupport::ScriptedMessageBoxes boxes;
        m_store.setCurrentSection(QStringLiteral("S"));
        // All of the user's commands are one value under "自定义", one command to a line, in the
        // section whose name is passed to open() last.
        m_store.rg_SetText(QStringLiteral("自定义"), QStringLiteral("a\r\nb\r\nc"));
        Box box;
        QVERIFY(box.open(QString(), QString(), QString(), true, QStringLiteral("x"), QStringLiteral("指令"),
                         QStringLiteral("S")));
        QVERIFY(box.commandList()->isVisible());
        QCOMPARE(box.commandList()->rg_Caption, QStringLiteral("指令"));
        QCOMPARE(box.commandList()->rg_Numbering, 1);
        // The user's commands come first, each with the marker in front, then a separator, then
        // the caller's. Here rows 0 to 2 are the user's, 3 is the separator and 4 is "x".
        QCOMPARE(itemTexts(box), QStringList({"【自定义】a", "【自定义】b", "【自定义】c", "[-]", "x"}));
        QCOMPARE(box.commandList()->rg_GetCurrentIndex(), -1);
        // The marker is taken off on the way into the input: row 1 is "【自定义】b", the text becomes
        // "b".
        choose(box, 1);
        QCOMPARE(box.input()->rg_GetText(), QStringLiteral("b"));

        // Deleting the three user commands takes the separator with them.
        for (int i = 0; i < 3; ++i) {
            // The rows below move up after each deletion, so row 0 is "a", then "b", then "c".
            // Counting up with i would skip one and hit the separator.
            box.commandList()->rg_SetCurrentIndex(0);
            click(box.button(Box::DeleteId));
        }
        QCOMPARE(itemTexts(box), QStringList({"x"}));
        m_store.setCurrentSection(QStringLiteral("S"));
        // The default "missing" must not come back: after the last deletion the value is still
        // there, but empty.
        QCOMPARE(m_store.rg_GetText(QStringLiteral("自定义"), QStringLiteral("missing")), QString());

        // Each line becomes a command, with blanks at its ends cut off and empty lines left out:
        // four pieces of input, " p ", "", "q" and their line ends, give just "p" and "q".
        box.input()->rg_SetText(QStringLiteral(" p \r\n\r\nq"));
        click(box.button(Box::AddId));
        QCOMPARE(itemTexts(box), QStringList({"【自定义】p", "【自定义】q", "[-]", "x"}));
        // The new commands stand at the top with the separator back in place, and the first of
        // them is selected.
        QCOMPARE(box.commandList()->rg_GetCurrentIndex(), 0);
        m_store.setCurrentSection(QStringLiteral("S"));
        QCOMPARE(m_store.rg_GetText(QStringLiteral("自定义")), QStringLiteral("p\r\nq"));

        // Modify: a first line with a marker of its own stays as it is, any other gets the item's.
        box.commandList()->rg_SetCurrentIndex(1);
        // Modify takes the first line only. "r" has no marker, so it gets the "【自定义】" of the row
        // it replaces, and "ignored" is dropped.
        box.input()->rg_SetText(QStringLiteral("r\r\nignored"));
        click(box.button(Box::ModifyId));
        box.commandList()->rg_SetCurrentIndex(0);
        box.input()->rg_SetText(QStringLiteral("【甲】s"));
        click(box.button(Box::ModifyId));
        QCOMPARE(itemTexts(box), QStringList({"【甲】s", "【自定义】r", "[-]", "x"}));
        m_store.setCurrentSection(QStringLiteral("S"));
        // Only the "【自定义】" marker is left out of the store. Another one such as "【甲】" is part of
        // the saved line, or it would be lost at the next opening.
        QCOMPARE(m_store.rg_GetText(QStringLiteral("自定义")), QStringLiteral("【甲】s\r\nr"));
        // Choosing takes off any such marker, not just "【自定义】".
        choose(box, 0);
        QCOMPARE(box.input()->rg_GetText(), QStringLiteral("s"));
        QVERIFY(boxes.asked().isEmpty());

        // Misuse is reported and changes nothing.
        box.input()->rg_SetText(QStringLiteral(" \r\n\u3000"));
        // A space, a line end and the wide space U+3000 together still count as empty. Row 0 is
        // selected, so the Modify after this complains about the text and not about the row.
        click(box.button(Box::AddId));
        click(box.button(Box::ModifyId));
        // Row 3 is now the caller's "x", which the user may neither change nor delete. The text is
        // still empty, yet Modify reports the row, so the row is checked before the text.
        box.commandList()->rg_SetCurrentIndex(3);
        click(box.button(Box::ModifyId));
        click(box.button(Box::DeleteId));
        QStringList texts;
        for (const auto& r : boxes.asked())
            texts << r.text + QLatin1Char('|') + r.caption;
        // Text and caption are joined so that one comparison covers both, and the order of the
        // four messages as well.
        QCOMPARE(texts, QStringList({"指令为空，不能添加！|信息:", "指令为空，不能修改！|信息:",
                                     "请先选择一个你自己的添加的指令才能修改！|信息:",
                                     "请先选择一个你自己的添加的指令才能删除！|信息:"}));
        QCOMPARE(itemTexts(box), QStringList({"【甲】s", "【自定义】r", "[-]", "x"}));
        click(box.button(Box::CloseId));
        std::optional<QString> result = QString();
        QCOMPARE(box.wait(result), 0);
    }

    // The information is as high as its number of lines, and what stands under it moves by the
    // same amount. The first showing gives the positions for one line, the second those for four.
    void informationPushesTheListAndInputDown()
    {
        Box box;
        std::optional<QString> result = QString();
        QVERIFY(
            box.open(QString(), QStringLiteral("一行"), QString(), true, QStringLiteral("x"), QString(), QString()));
        // Read while the first showing is up, because wait() drops its window. The list stands
        // above the input.
        const int listTop = box.commandList()->y(), inputTop = box.input()->y();
        QVERIFY(inputTop > listTop);
        click(box.button(Box::CloseId));
        box.wait(result);
        QVERIFY(box.open(QString(), QStringLiteral("一\r\n二\r\n三\r\n四"), QString(), true, QStringLiteral("x"),
                         QString(), QString()));
        // Four lines are three more than one, so both controls move down by three text rows.
        QCOMPARE(box.commandList()->y() - listTop, 3 * box.rg_TextMetrics.cellHeight);
        QCOMPARE(box.input()->y() - inputTop, 3 * box.rg_TextMetrics.cellHeight);
        // The bar and the buttons sit at the bottom of the window.
        QCOMPARE(box.buttonBar()->geometry().bottom() + 1, box.window()->height() - 5);
        // QRect::right() is the last pixel inside, so 1 is added to get the edge; the margin to
        // the window is then 5 pixels.
        QCOMPARE(box.button(Box::CloseId)->geometry().right() + 1, box.window()->width() - 5);
        click(box.button(Box::CloseId));
        box.wait(result);
    }

    // While the shared box is up, a second call returns 0 and touches neither the showing nor the
    // caller's result.
    void secondShowingIsRefused()
    {
        Box& shared = rg_SharedInputBox();
        QVERIFY(shared.open(QStringLiteral("第一"), QString(), QStringLiteral("甲"), true, QString(), QString(),
                            QString()));
        std::optional<QString> other = QStringLiteral("别的");
        // No timer is set to answer it, so a call that waited here would hang the test. The
        // refusal has to come back at once.
        QCOMPARE(rg_ShowInputBox(QString(), QStringLiteral("第二"), QString(), QStringLiteral("乙"), other), 0);
        QCOMPARE(other, std::optional<QString>(QStringLiteral("别的")));
        QCOMPARE(shared.input()->rg_GetText(), QStringLiteral("第一"));
        QCOMPARE(shared.window()->windowTitle(), QStringLiteral("甲"));
        // The first showing still works after the refusal. Confirming unedited text also returns
        // 1.
        click(shared.button(Box::ConfirmId));
        std::optional<QString> result = QString();
        QCOMPARE(shared.wait(result), 1);
        QCOMPARE(*result, QStringLiteral("第一"));
    }

    void askTextRunsTheSharedBox()
    {
        // The showing's loop runs; the answer comes from inside it.
        std::optional<QString> result = QStringLiteral("关键词");
        // rg_AskText returns only after the box is closed, so the answer must be queued before the
        // call. A timer of 0 ms fires once the showing's loop runs, when the box is already up.
        QTimer::singleShot(0, [] {
            Box& b = rg_SharedInputBox();
            typeInto(b, QStringLiteral("2"));
            click(b.button(Box::ConfirmId));
        });
        // The same variable gives the start text and takes the answer.
        QCOMPARE(rg_AskText(*result, QStringLiteral("每行一个关键词"), QStringLiteral("关键词"), result), 1);
        QCOMPARE(*result, QStringLiteral("关键词2"));

        // An optional without a value asks for the mode that only shows the text, and it stays
        // without one.
        std::optional<QString> none;
        QTimer::singleShot(0, [] {
            Box& b = rg_SharedInputBox();
            QVERIFY(b.input()->isReadOnly());
            b.window()->close();
        });
        QCOMPARE(rg_AskText(QStringLiteral("清单"), QString(), QString(), none), 0);
        QVERIFY(!none.has_value());
    }

    // The text is edited first, so a title bar close would ask at this point. The write-back has
    // to close the box as cancelled: 0 comes back, the edit is lost and the caller's value stays.
    void writeBackClosesAnOpenBoxWithoutAsking()
    {
        testsupport::ScriptedMessageBoxes boxes;
        std::optional<QString> result = QStringLiteral("原来");
        QTimer::singleShot(0, [] {
            typeInto(rg_SharedInputBox(), QStringLiteral("edit"));
            rg_SaveIconCacheAndCloseInputBox();
        });
        QCOMPARE(rg_ShowInputBox(QString(), QStringLiteral("原来"), QString(), QString(), result), 0);
        QVERIFY(boxes.asked().isEmpty());
        QCOMPARE(*result, QStringLiteral("原来"));
        QVERIFY(!rg_SharedInputBox().hasWindow());
    }

    void closedWhileItsOwnQuestionIsOpen()
    {
        // The main window closes while the close query waits: the box goes, and its form is deleted
        // only after the question and the showing's loop have returned.
        int asked = 0;
        // The handler stands in for the message box and refers to the local counter, so the
        // previous one has to be put back before this test ends.
        const auto previous = plat::setMessageBoxHandler([&](const plat::MessageBoxRequest&) {
            ++asked;
            rg_SaveIconCacheAndCloseInputBox();
            // Runs what the closing has queued while the close query is still on the call stack,
            // which is where deleting the form too early would show.
            QCoreApplication::processEvents();
            // Cancel would normally keep the box open. The box is already closed by now, so the
            // answer must not bring it back.
            return int(plat::IdCancel);
        });
        std::optional<QString> result = QStringLiteral("原来");
        QTimer::singleShot(0, [] {
            typeInto(rg_SharedInputBox(), QStringLiteral("edit"));
            rg_SharedInputBox().window()->close();
        });
        QCOMPARE(rg_ShowInputBox(QString(), QStringLiteral("原来"), QString(), QString(), result), 0);
        plat::setMessageBoxHandler(previous);
        // One question only: the write-back closed the box without asking a second time.
        QCOMPARE(asked, 1);
        QCOMPARE(*result, QStringLiteral("原来"));
    }

    // A dropped folder becomes the paths of the files in it and below it. The box asks one
    // question about the drop, and with the answer No the paths take the place of the old text.
    void droppedFolderIsExpandedIntoTheInput()
    {
        const QString a = m_home->file(QStringLiteral("drop/A"));
        QVERIFY(plat::makeFolderChain(a + QStringLiteral("/sub")));
        QVERIFY(testsupport::writeRaw(a + QStringLiteral("/a.txt"), "1"));
        QVERIFY(testsupport::writeRaw(a + QStringLiteral("/sub/b.txt"), "2"));
        testsupport::ScriptedMessageBoxes boxes({plat::IdNo});
        Box box;
        QVERIFY(box.open(QStringLiteral("旧"), QString(), QString(), true, QString(), QString(), QString()));
        QMimeData mime;
        // A text/uri-list ends each entry with "\r\n", so the raw data is built that way.
        mime.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(a).toEncoded() + "\r\n");
        // A scroll area gets its drag and drop events through the viewport, so they are sent there
        // and not to the input itself.
        QWidget* target = box.input()->viewport();
        // The enter event goes first, as in a real drag, where a widget must accept it before it
        // is offered the drop.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].owner, box.window());
        // The folder's own file comes before the one in "sub". The folders themselves are not
        // listed, "旧" is gone and no line end follows the last path.
        QCOMPARE(box.input()->rg_GetText(), a + QStringLiteral("/a.txt\r\n") + a + QStringLiteral("/sub/b.txt"));
        click(box.button(Box::CloseId));
        std::optional<QString> result = QString();
        box.wait(result);
    }

    void grabsOfBothModes()
    {
        const QString folder = controlprobe::screenshotFolder();
        // A section of its own keeps the pictures free of the commands the list test left in "S".
        m_store.setCurrentSection(QStringLiteral("截图"));
        m_store.rg_SetText(QStringLiteral("自定义"), QStringLiteral("我的指令一\r\n我的指令二"));
        Box box;
        std::optional<QString> result = QString();
        QVERIFY(box.open(QStringLiteral("第一行文本\r\n第二行文本"),
                         QStringLiteral("请输入要查找的关键词，每行一个。可以从右边的指令列表里选择现成的指令。"),
                         QStringLiteral("输入关键词"), true, QStringLiteral("包含任意关键词\r\n包含所有关键词"),
                         QStringLiteral("指令"), QStringLiteral("截图")));
        QCoreApplication::processEvents();  // the edit boxes lay out their text
        const QImage input = box.window()->grab().toImage();
        QVERIFY(input.save(folder + QStringLiteral("/input_box_input.png")));
        click(box.button(Box::CloseId));
        box.wait(result);
        std::optional<QString> none;
        QVERIFY(box.open(QStringLiteral("Pellidor 从大量文件夹里按多种条件挑出文件。\r\n版本 0.1"),
                         QStringLiteral("关于"), QString(), false, QString(), QString(), QString()));
        QCoreApplication::processEvents();
        const QImage information = box.window()->grab().toImage();
        QVERIFY(information.save(folder + QStringLiteral("/input_box_information.png")));
        // Guards against a grab that shows nothing, or the first showing again: the two modes must
        // differ.
        QVERIFY(information != input);
        click(box.button(Box::CloseId));
        box.wait(none);
    }
    // Last: the quit request ends every loop of the run.
    void quitEndsTheWait()
    {
        std::optional<QString> result = QString();
        QTimer::singleShot(0, [] {
            // sendEvent() delivers at once and does not take ownership, so the event may live on
            // the stack.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        });
        // Quitting counts as cancelling: the wait ends with 0, and the window is gone as after any
        // other close.
        QCOMPARE(rg_ShowInputBox(QString(), QStringLiteral("文本"), QString(), QString(), result), 0);
        QVERIFY(!rg_SharedInputBox().hasWindow());
    }
};

// A Q_OBJECT class defined in a .cpp needs its moc output included after it, which the next line
// does.
QTEST_MAIN(TestInputBox)
#include "tst_input_box.moc"
