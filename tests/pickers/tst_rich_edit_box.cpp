// The rich edit box: its six-command menu with the item states of the moment, the commands
// themselves, plain text in and CR LF out, and dropped files handed over once per drop.
#include "editor/ui/rich_edit_box.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/ui/input_state.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace rg_VelmoraMingLingJi_ChangYongJiChengLei;
using Menu = rg_ChaoJiBianJiKuangYouJianCaiChanLei;

namespace {

// Answers every pop-up with a chosen id and records which items were enabled when it showed.
class MenuAnswers {
public:
    // The box must outlive this object, which keeps a reference to it. With the default choice of
    // 0 a pop-up is answered without changing the text, as itemStates checks.
    explicit MenuAnswers(rg_VelmoraChaoJiBianJiKuang1& box, int choose = 0) : m_box(box), m_choose(choose)
    {
        // The handler captures this, so the object has to stay in place while it is installed. The
        // handler it displaces is kept for the destructor to put back, so that one test's answers
        // do not reach the next.
        m_previous = plat::setModalHandler([this](const plat::ModalRequest& r) {
            ++popups;
            // The list describes the latest pop-up, while popups goes on counting across all of
            // them.
            enabled.clear();
            // Walking the ids upwards fixes the order of the list, and the expected lists in
            // itemStates_data() have to follow it because QCOMPARE on lists is sensitive to order.
            for (int id = Menu::Undo; id <= Menu::SelectAll; ++id) {
                const auto* item = m_box.menu().item(id);
                if (item && item->action && item->action->isEnabled())
                    enabled << id;
            }
            hadFocus = m_box.hasFocus();
            subjectIsMenu = qobject_cast<QMenu*>(r.subject) != nullptr;
            return m_choose;
        });
    }
    ~MenuAnswers() { plat::setModalHandler(std::move(m_previous)); }
    void choose(int id) { m_choose = id; }

    int popups = 0;
    QList<int> enabled;
    bool hadFocus = false;
    bool subjectIsMenu = false;

private:
    rg_VelmoraChaoJiBianJiKuang1& m_box;
    int m_choose;
    plat::ModalHandler m_previous;
};

// Sends a press without a release, to the viewport because that is where a scroll area receives
// its mouse input. sendEvent() is synchronous, so callers can check the outcome of the chosen
// command as soon as this returns.
void rightClick(rg_VelmoraChaoJiBianJiKuang1& box)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), box.viewport()->mapToGlobal(QPointF(10, 10)),
                  Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &e);
}

}  // namespace

class TestRichEditBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A fixed cursor position keeps the tests independent of where the real pointer happens to
        // be.
        plat::ui::setCursorSourceForTesting([] { return QPoint(100, 100); });
    }
    // Runs before each test function and each data row. The clipboard is shared by the whole
    // process, so text left by one test would enable Paste in the next.
    void init() { QGuiApplication::clipboard()->clear(); }

    void menuHoldsTheSixCommands()
    {
        rg_VelmoraChaoJiBianJiKuang1 box;
        QMenu* top = box.menu().topMenu(0);
        QVERIFY(top);
        QStringList captions;
        for (QAction* a : top->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
                 QStringList({"撤销(&U)", "-", "剪切(&C)", "复制(&O)", "粘贴(&P)", "删除(&D)", "-", "全选(&A)"}));
    }

    void itemStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<QList<int>>("enabled");
        QTest::newRow("empty") << QString() << false << false << false << false << QList<int>{Menu::SelectAll};
        QTest::newRow("empty, clipboard text")
            << QString() << false << false << false << true << QList<int>{Menu::Paste, Menu::SelectAll};
        // Typing gives Undo something to take back. Text set through rg_SetText() does not, which
        // is why the selection row below expects no Undo.
        QTest::newRow("typed, no selection")
            << QString() << true << false << false << false << QList<int>{Menu::Undo, Menu::SelectAll};
        QTest::newRow("selection") << QStringLiteral("文本") << false << true << false << true
                                   << QList<int>{Menu::Cut, Menu::Copy, Menu::Paste, Menu::Delete, Menu::SelectAll};
        // Cut and Delete need a selection too, but they would change the text, so Copy alone
        // remains of the three.
        QTest::newRow("read-only selection")
            << QStringLiteral("文本") << false << true << true << false << QList<int>{Menu::Copy, Menu::SelectAll};
    }

    void itemStates()
    {
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(bool, select);
        QFETCH(bool, readOnly);
        QFETCH(bool, clipboard);
        QFETCH(QList<int>, enabled);
        QWidget window;
        rg_VelmoraChaoJiBianJiKuang1 box(&window);
        box.resize(200, 100);
        window.show();
        // hasFocus() can be true only inside the active window, and the handler records it at the
        // moment the menu opens.
        QApplication::setActiveWindow(&window);
        box.rg_SetText(text);
        if (typed)
            QTest::keyClicks(&box, QStringLiteral("ab"));
        if (select)
            box.selectAll();
        // Comes after the typing, since a read-only box would ignore the keys.
        box.rg_SetReadOnly(readOnly);
        if (clipboard)
            QGuiApplication::clipboard()->setText(QStringLiteral("粘贴的"));
        MenuAnswers answers(box);
        rightClick(box);
        QCOMPARE(answers.popups, 1);
        QVERIFY(answers.subjectIsMenu);
        QVERIFY(answers.hadFocus);
        QCOMPARE(answers.enabled, enabled);
        QCOMPARE(box.rg_GetText(), typed ? QStringLiteral("ab") : text);  // the press itself edits nothing
    }

    void commandsAct()
    {
        QWidget window;
        rg_VelmoraChaoJiBianJiKuang1 box(&window);
        box.resize(200, 100);
        window.show();
        box.rg_SetText(QStringLiteral("一二三"));
        MenuAnswers answers(box, Menu::SelectAll);
        rightClick(box);
        QCOMPARE(box.selectionLength(), 3);
        // Cut works on the selection made by the previous command, so this also shows that a right
        // press inside the selection does not drop it.
        answers.choose(Menu::Cut);
        rightClick(box);
        QCOMPARE(box.rg_GetText(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("一二三"));
        answers.choose(Menu::Undo);
        rightClick(box);
        QCOMPARE(box.rg_GetText(), QStringLiteral("一二三"));
        box.selectAll();
        answers.choose(Menu::Delete);
        rightClick(box);
        QCOMPARE(box.rg_GetText(), QString());
        // What comes back is the text that Cut put on the clipboard further up, so these steps
        // depend on their order.
        answers.choose(Menu::Paste);
        rightClick(box);
        QCOMPARE(box.rg_GetText(), QStringLiteral("一二三"));
        // A read-only box keeps its text whatever is chosen.
        box.rg_SetReadOnly(true);
        box.selectAll();
        // The handler returns Delete although that item is disabled here, so the refusal has to
        // come from the box and not just from the greyed item.
        answers.choose(Menu::Delete);
        rightClick(box);
        QCOMPARE(box.rg_GetText(), QStringLiteral("一二三"));
        answers.choose(Menu::Copy);
        // The clipboard still holds the same three characters from Cut; without clearing it the
        // check below would pass even if Copy did nothing.
        QGuiApplication::clipboard()->clear();
        rightClick(box);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("一二三"));
    }

    void qtsOwnMenuNeverShows()
    {
        QWidget window;
        rg_VelmoraChaoJiBianJiKuang1 box(&window);
        box.resize(200, 100);
        window.show();
        MenuAnswers answers(box);
        QContextMenuEvent keyboardMenu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                       box.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box.viewport(), &keyboardMenu);
        QCOMPARE(answers.popups, 0);
        // A menu that Qt pops up by itself would not go through the modal handler, so the count
        // above cannot reveal it; visible top-level menus are looked for as well.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<QMenu*>(w) && w->isVisible()), "a menu is showing");
    }

    void plainTextInCrLfOut()
    {
        rg_VelmoraChaoJiBianJiKuang1 box;
        // CR LF, a lone CR and a lone LF each end a paragraph, which gives the blocks a, b, c and
        // the rest. The no-break space and U+2028 stay inside the fourth block and must come out
        // unchanged, whereas QTextDocument::toPlainText() would turn them into a space and a line
        // feed.
        box.rg_SetText(QStringLiteral("a\r\nb\rc\nd\u00A0e\u2028f"));
        QCOMPARE(box.document()->blockCount(), 4);
        QCOMPARE(box.rg_GetText(), QStringLiteral("a\r\nb\r\nc\r\nd\u00A0e\u2028f"));

        // Pasted rich text arrives as its text; CR LF in a paste makes one line break.
        box.rg_SetText(QString());
        auto* rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>粗</b><i>体</i>"));
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(rich);
        QVERIFY(box.canPaste());
        box.paste();
        QCOMPARE(box.rg_GetText(), QStringLiteral("粗体"));
        QVERIFY(!box.document()->toHtml().contains(QStringLiteral("font-weight:700")));
        QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
        // The cursor still stands behind the first paste, so this text is appended to it.
        box.paste();
        QCOMPARE(box.rg_GetText(), QStringLiteral("粗体x\r\ny"));
    }

    void switches()
    {
        rg_VelmoraChaoJiBianJiKuang1 box;
        box.rg_SetBackgroundColor(0xECECEC);
        QCOMPARE(box.palette().color(QPalette::Active, QPalette::Base), QColor(0xEC, 0xEC, 0xEC));
        box.rg_SetKeepSelection(true);
        // With equal highlight colours a selection looks the same after the box loses focus.
        QCOMPARE(box.palette().color(QPalette::Inactive, QPalette::Highlight),
                 box.palette().color(QPalette::Active, QPalette::Highlight));
        box.rg_SetMultiLine(false);
        box.rg_SetText(QStringLiteral("a"));
        // The cursor goes behind the "a" so that the later Return yields "a\r\n" and not "\r\na".
        box.moveCursor(QTextCursor::End);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.rg_GetText(), QStringLiteral("a"));
        box.rg_SetMultiLine(true);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.rg_GetText(), QStringLiteral("a\r\n"));
    }

    void droppedFilesArriveOncePerDrop()
    {
        testsupport::TempHome home;
        rg_VelmoraChaoJiBianJiKuang1 box;
        box.rg_SetAcceptFiles(true);
        QList<QStringList> drops;
        box.rg_FilesDropped.bind(
            [&](rg_VelmoraChaoJiBianJiKuang1*, qint64, const QStringList& paths) { drops << paths; });
        // Both events hold just a pointer to this object, so it has to outlive them.
        QMimeData mime;
        // A name that is not UTF-8 keeps its byte.
        mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///tmp/x%FF.txt\r\n");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &drop);
        // Two files in one drop make one call with two paths, not two calls.
        QCOMPARE(drops.size(), 1);
        QCOMPARE(drops[0],
                 QStringList({QStringLiteral("/tmp/a b.txt"), plat::pathFromBytes(QByteArray("/tmp/x\xFF.txt"))}));
        QCOMPARE(box.rg_GetText(), QString());  // the drop inserted no text of its own
    }
};

QTEST_MAIN(TestRichEditBox)
#include "tst_rich_edit_box.moc"
