// The text editor: its window reached from the main window, tabs and documents, the edit box and
// its menu, closing with save prompts, and events that run inside the editor's own pumps.
#include "app/startup.h"
#include "controls/control_state_store.h"
#include "editor/editor_window.h"
#include "platform/codepage.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/qt_message_box.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/number_format.h"
#include "util/ui/title_hint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSizeGrip>
#include <QStatusBar>
#include <QtTest>

using namespace rg_Quorin_app;
using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;
using Menu = rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_HuoHuaBianJiKuangYouJianCaiChanLei;

namespace {

QString tabCaption(rg_DuoBiaoQianJiShiBenZhuChuangKouLei& editor, int index)
{
    auto* tab = editor.rg_TabStrip.tabButton(index);
    return tab ? tab->rg_GetCaption() : QStringLiteral("<none>");
}

// Types into the current document's box as the user would.
void typeInto(rg_DuoBiaoQianJiShiBenZhuChuangKouLei& editor, const QString& text)
{
    Box* box = editor.rg_GetCurrentEditBox();
    // A failed QVERIFY returns from this helper only; the calling test goes on with nothing typed
    // and fails at its own next check.
    QVERIFY(box);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A break is sent as a Return key in front of each line except the first: "a\nb" becomes a,
    // Return, b, and a text without a break presses no Return. The box itself thus decides which
    // line-end characters go in.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, lines[i]);
    }
}

// A standalone editor as the tests construct one: shown, with its first page.
struct Standalone {
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    Standalone()
    {
        // The null parent makes this the standalone kind of editor. Created through the main
        // window it is the embedded kind, whose close hides the window instead of ending it.
        editor.rg_CreateWindow(nullptr, 800, 500);
        editor.show();
        // Show and layout events that are still queued run here, so tests find settled geometry
        // and a visible edit box.
        QCoreApplication::processEvents();
    }
};

// Counts direct children alone, which is where the main window keeps its editor. A result of 1
// after repeated requests shows that no second window was created.
int editorsOf(QWidget& main)
{
    int count = 0;
    for (QObject* child : main.children())
        count += dynamic_cast<rg_DuoBiaoQianJiShiBenZhuChuangKouLei*>(child) ? 1 : 0;
    return count;
}

// An object given to deleteLater is freed by its DeferredDelete event, which a test body that does
// not return to the event loop would not see. A null receiver means the events of all objects are
// delivered.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// Each test function, and each data row, runs between init and cleanup with its own temporary
// home. The message box handler, modal handler, scale and shared settings store live outside the
// class, so these two methods reset them; a test that changes other global state, such as a forced
// file failure, must undo it itself.
class tst_editor_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void accessorCreatesOnceAndShowsAgain();
    void openFilesReusesTheUntouchedPage();
    void tabIcons_data();
    void tabIcons();
    void closingTabsAndNewPages();
    void typingAndControlCharacters();
    void marginAndUpdateEvents();
    void boxMenu();
    void closeAllAsksForModifiedDocuments();
    void closePromptKeepsWhatCouldNotBeSaved();
    void embeddedCloseCancelKeepsEveryDocument_data();
    void embeddedCloseCancelKeepsEveryDocument();
    void textFollowsTheScale();
    void activationOutOfRange();
    void queuedCloseDuringActivation();
    void reopeningAModifiedFileKeepsItsText();
    void nameNotUtf8ShowsChineseAndSavesToItsBytes();
    void mainWindowCloseAsksAboutTheEditor();
    void promptsOpenOverTheEditor();
    void settingsThatCannotBeWrittenAreReported();
    void standaloneHandOver();
    void statusFieldsShowWhole_data();
    void statusFieldsShowWhole();
    void screenshots();

private:
    // Made anew in init and dropped in cleanup, so files and settings written by one test are not
    // found by the next.
    std::unique_ptr<testsupport::TempHome> m_home;
};

void tst_editor_window::init()
{
    m_home = std::make_unique<testsupport::TempHome>();
    // The store outlives the individual test. Without this, what one test loaded or saved, as
    // settingsThatCannotBeWrittenAreReported does, would still be there when the next editor is
    // created.
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
    plat::installQtClipboard();
}

// Qt Test calls this after a failed check too, where the test function has returned early. The
// resets therefore belong here and not just at the end of the tests.
void tst_editor_window::cleanup()
{
    plat::ui::setScaleFactorForTesting(1.0);
    // Handlers set by the tests capture local variables by reference. They must go before another
    // test can trigger a prompt, or they would write to variables that no longer exist.
    plat::setMessageBoxHandler({});
    plat::setModalHandler({});
    // Boxes closed during the test are freed now, while its home folder still exists, and not at
    // some point in the next test.
    flushDeletes();
    rg_Velmora_MingLingJi::resetTitleHintForTesting();
    m_home.reset();
}

void tst_editor_window::accessorCreatesOnceAndShowsAgain()
{
    // At 1.5 the expected size 1650 x 975 is 1100 x 650 scaled. The status bar widths checked
    // further down, 230 and 180, stay as they are at this scale.
    plat::ui::setScaleFactorForTesting(1.5);
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& main = program.rg_MainWindow;
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor = main.rg_GetTextEditorWindow();
    QVERIFY(editor);
    // The editor is a top-level window although it has a parent: the parent link makes the main
    // window its owner and does not embed it as a control.
    QVERIFY(editor->isWindow());
    QCOMPARE(editor->parentWidget(), &main);
    QCOMPARE(editor->size(), QSize(1650, 975));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Velmora·多标签记事本"));
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->rg_Documents.size(), size_t(1));
    QCOMPARE(tabCaption(*editor, 0), QStringLiteral("新页1"));
    // Throughout these tests load state 1 goes with an unmodified document and 2 with a modified
    // one, whose tab caption starts with an asterisk.
    QCOMPARE(editor->rg_GetCurrentDocument()->rg_LoadState, 1);
    QVERIFY(editor->rg_TabMenu.isItemDisabled(20073));
    QCOMPARE(editor->rg_TabMenu.itemCaption(20001), QStringLiteral("ANSI (GBK)"));
    QCOMPARE(editor->rg_TabMenu.itemCaption(20007), QStringLiteral("重新读入按 ANSI (GBK)"));
    QCOMPARE(editorsOf(main), 1);
    // The status bar's seven parts with their widths (unscaled) and creation texts.
    // A new page: no timings, so field 6 holds only its name.
    const QStringList fields{QStringLiteral("位置0, 列位置0"), QStringLiteral("未修改"), QStringLiteral("Win(\\r\\n)"),
                             QStringLiteral("0字节"),          QStringLiteral("共1行"),  QStringLiteral("UTF-8"),
                             QStringLiteral("新页1")};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(editor->statusPart(i)->text(), fields[i]);
    QCOMPARE(editor->statusPart(0)->width(), 230);
    QCOMPARE(editor->statusPart(5)->width(), 180);
    QVERIFY(editor->rg_StatusBar->isSizeGripEnabled());

    // A size other than the one given at creation shows that the next request returns the window
    // as it is, neither building it again nor resetting its size.
    editor->resize(1000, 700);
    QCOMPARE(main.rg_GetTextEditorWindow(), editor);
    QCOMPARE(editor->size(), QSize(1000, 700));
    QCOMPARE(editor->rg_Documents.size(), size_t(1));

    // The user's close hides the embedded editor; the next request shows the same window.
    QVERIFY(!editor->close());
    QVERIFY(editor->isHidden());
    QCOMPARE(main.rg_GetTextEditorWindow(), editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editorsOf(main), 1);
    QVERIFY(main.close());
}

void tst_editor_window::openFilesReusesTheUntouchedPage()
{
    const QString a = m_home->file(QStringLiteral("a.txt"));
    const QString b = m_home->file(QStringLiteral("b.HTML"));
    QVERIFY(testsupport::writeRaw(a, "A"));
    QVERIFY(testsupport::writeRaw(b, "B"));
    Standalone s;
    auto& editor = s.editor;
    // The start page is untouched, so the file takes it over and the count stays at 1 instead of
    // rising to 2.
    editor.rg_OpenFiles({a});
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QCOMPARE(tabCaption(editor, 0), QStringLiteral("a.txt"));
    QVERIFY(!editor.rg_TabStrip.tabButton(0)->rg_NormalBitmap.isNull());
    QCOMPARE(editor.rg_Documents[0]->rg_Path, a);
    QCOMPARE(editor.rg_RecentFiles, QStringList({a}));

    // A folder first: the file after it gets a tab, none is made current.
    editor.rg_OpenFiles({m_home->path(), b, m_home->file(QStringLiteral("gone.txt"))});
    // Of the three paths just b.HTML gets a tab; the folder and the missing file are passed over
    // without stopping the list.
    QCOMPARE(editor.rg_Documents.size(), size_t(2));
    QCOMPARE(tabCaption(editor, 1), QStringLiteral("b.HTML"));
    QCOMPARE(editor.rg_CurrentIndex, 0);

    // A file that is open and unmodified keeps its tab and is read again on activation.
    editor.rg_OpenFiles({b});
    QCOMPARE(editor.rg_Documents.size(), size_t(2));
    QCOMPARE(editor.rg_CurrentIndex, 1);
    QCOMPARE(editor.rg_RecentFiles.size(), 3);

    // A modified page is not reused.
    QString page;
    // rg_AddDocument returns the new index, which goes straight into the activation. The page is
    // the third tab and is called 新页3, though just one new page came before it.
    editor.rg_ActivateTab(editor.rg_AddDocument(page, 0, 0), 1);
    typeInto(editor, QStringLiteral("x"));
    const QString c = m_home->file(QStringLiteral("c.ini"));
    QVERIFY(testsupport::writeRaw(c, "C"));
    editor.rg_OpenFiles({c});
    QCOMPARE(editor.rg_Documents.size(), size_t(4));
    QCOMPARE(tabCaption(editor, 2), QStringLiteral("*新页3"));
    QCOMPARE(tabCaption(editor, 3), QStringLiteral("c.ini"));
}

void tst_editor_window::tabIcons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("icon");
    QTest::newRow("txt") << QStringLiteral("/t/a.txt") << 506;
    QTest::newRow("upper-case html") << QStringLiteral("/t/b.HTML") << 505;
    QTest::newRow("htm") << QStringLiteral("/t/x.htm") << 505;
    QTest::newRow("ini") << QStringLiteral("/t/c.ini") << 507;
    QTest::newRow("no extension") << QStringLiteral("/t/d") << 508;
    // The extension has to come from the file name alone. Taking everything after the last dot of
    // the whole path would find one in the folder name, and this row would no longer match the row
    // without an extension.
    QTest::newRow("dot in folder") << QStringLiteral("/t.txt/d") << 508;
}

void tst_editor_window::tabIcons()
{
    QFETCH(QString, path);
    QFETCH(int, icon);
    // No window is created here: the icon choice depends on the path alone and needs neither tabs
    // nor a file on disc.
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    QCOMPARE(editor.rg_GetTabIcon(path), icon);
}

void tst_editor_window::closingTabsAndNewPages()
{
    Standalone s;
    auto& editor = s.editor;
    // Index -1 stands for the current document. Closing the last one leaves a new 新页1 in its
    // place, so the editor does not end up without a document.
    editor.rg_CloseDocument(-1, 0, 0, 0, 0);
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QCOMPARE(tabCaption(editor, 0), QStringLiteral("新页1"));
    QCOMPARE(editor.rg_TabStrip.tabCount(), 1);

    // Index -1 is a double-click beside the tabs and opens a page, while an index from 0 up is a
    // click on a tab and closes. Afterwards the editor and the tab strip each hold a current
    // index, and the two must agree.
    editor.rg_TabStrip.rg_FireTabDoubleClicked(-1);
    QCOMPARE(editor.rg_Documents.size(), size_t(2));
    QCOMPARE(tabCaption(editor, 1), QStringLiteral("新页2"));
    QCOMPARE(editor.rg_CurrentIndex, 1);
    QCOMPARE(editor.rg_TabStrip.rg_CurrentIndex, 1);

    // Esc closes nothing.
    QTest::keyClick(editor.rg_GetCurrentEditBox(), Qt::Key_Escape);
    QTest::keyClick(&editor, Qt::Key_Escape);
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.rg_Documents.size(), size_t(2));

    // The current box runs from the tab row down to the status bar; only it is shown.
    Box* box = editor.rg_GetCurrentEditBox();
    QVERIFY(editor.rg_TabStrip.tabAreaBottom() > 0);
    QCOMPARE(box->geometry().top(), editor.rg_TabStrip.tabAreaBottom());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the first row
    // below. A box at top 30 with height 100 has bottom 129, and the status bar then starts at
    // 130.
    QCOMPARE(box->geometry().bottom() + 1, editor.rg_StatusBar->geometry().top());
    QCOMPARE(editor.rg_StatusBar->geometry().bottom() + 1, editor.height());
    QVERIFY(editor.rg_Documents[0]->rg_EditBox()->isHidden());
    editor.resize(900, 600);
    QCOMPARE(box->geometry(), QRect(0, editor.rg_TabStrip.tabAreaBottom(), 900,
                                    editor.rg_StatusBar->geometry().top() - editor.rg_TabStrip.tabAreaBottom()));

    // A double-click on a tab closes the current document; a closed box goes.
    const QPointer<Box> closedBox(box);
    editor.rg_TabStrip.rg_FireTabDoubleClicked(1);
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QCOMPARE(editor.rg_CurrentIndex, 0);
    QVERIFY(closedBox && closedBox->isHidden());
    flushDeletes();
    QVERIFY(!closedBox);
}

void tst_editor_window::typingAndControlCharacters()
{
    Standalone s;
    auto& editor = s.editor;
    rg_JiShiBenWenDang* doc = editor.rg_GetCurrentDocument();
    Box* box = doc->rg_EditBox();
    typeInto(editor, QStringLiteral("x"));
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(tabCaption(editor, 0), QStringLiteral("*新页1"));
    // Undo brings the text back to its unmodified point, so the state returns to 1 and the
    // asterisk goes without a save.
    box->SendScintilla(Box::SCI_UNDO);
    QCOMPARE(doc->rg_LoadState, 1);
    QCOMPARE(tabCaption(editor, 0), QStringLiteral("新页1"));

    // Ctrl+S inserts nothing into the box; it reaches the save command, whose dialog is cancelled.
    int dialogs = 0;
    // A new page has no file yet, so saving opens a dialog. The comma expression counts the
    // request and returns 0, which cancels it; the document must then be exactly as before.
    plat::setModalHandler([&](const plat::ModalRequest&) { return ++dialogs, 0; });
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    plat::setModalHandler({});
    QCOMPARE(dialogs, 1);
    QCOMPARE(box->text(), QString());
    QCOMPARE(doc->rg_LoadState, 1);

    // The Tab key's character becomes a space.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->text(), QStringLiteral(" "));
    box->setText(QString());

    // A paste of one control character alone inserts a space; longer texts are not changed.
    struct Paste {
        QString clip;
        QString expected;
    };
    // The length decides, not just the character: U+0001 alone becomes a space, while "a" followed
    // by U+0001 is two characters and passes through unchanged. A lone tab is treated like the Tab
    // key above.
    for (const Paste& p : {Paste{QStringLiteral("\u0001"), QStringLiteral(" ")},
                           Paste{QStringLiteral("a\u0001"), QStringLiteral("a\u0001")},
                           Paste{QStringLiteral("\t"), QStringLiteral(" ")}}) {
        box->setText(QString());
        QGuiApplication::clipboard()->setText(p.clip);
        box->SendScintilla(Box::SCI_PASTE);
        QCOMPARE(box->text(), p.expected);
    }
    // A drop goes through the same check.
    box->setText(QString());
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("\u0002"));
    // The drop event does not own its mime data, and sendEvent returns only after the event is
    // handled, so the data can be deleted right afterwards.
    QDropEvent drop(QPointF(20, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box->viewport(), &drop);
    delete mime;
    // Just the absence of the control character is checked, which leaves open where the drop lands
    // and what it inserts.
    QVERIFY(!box->text().contains(QChar(2)));
}

void tst_editor_window::marginAndUpdateEvents()
{
    // The receiver for the bound events. It is declared ahead of the box they are bound on, so it
    // is destroyed after that box and stays valid for as long as the box can fire.
    struct Counter : plat::EventReceiver {
        int content = 0;
        int caret = 0;
    } counter;
    // Each call builds a new box, so no margin width is carried over from the run before. The
    // margin is set in the course of an update, hence the repaint and the event pass before it is
    // read.
    const auto run = [&](double scale, int lines, int expectedWidth) {
        plat::ui::setScaleFactorForTesting(scale);
        Box box;
        box.resize(400, 300);
        box.show();
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("line");
        box.setText(text.join(QLatin1Char('\n')));
        box.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(box.SendScintilla(Box::SCI_GETMARGINWIDTHN, 1), long(expectedWidth));
    };
    // Nine lines need one digit and 14 pixels, ten lines need two digits and 23. At scale 1.5 one
    // digit takes 20 pixels and not 14 x 1.5 = 21, so multiplying the finished width would not
    // pass.
    run(1.0, 9, 14);
    run(1.0, 10, 23);
    run(1.5, 1, 20);
    plat::ui::setScaleFactorForTesting(1.0);

    Box box;
    box.resize(300, 120);
    box.show();
    QStringList text;
    // Nine lines are the most that fit a one-digit margin, so a single added line changes its
    // width later. The long lines in a small box leave room to scroll.
    for (int i = 0; i < 9; ++i)
        text << QStringLiteral("line with some length to scroll sideways and more and more text");
    box.setText(text.join(QLatin1Char('\n')));
    box.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(box.SendScintilla(Box::SCI_GETMARGINWIDTHN, 1), 14L);
    // One more update runs before the events are bound, so that late changes from setting the text
    // and the margin are not counted below.
    box.repaint();
    QCoreApplication::processEvents();
    box.rg_ContentUpdated.bind(&counter, [&](Box*) { ++counter.content; });
    box.rg_CaretUpdated.bind(&counter, [&](Box*) { ++counter.caret; });

    box.SendScintilla(Box::SCI_GOTOPOS, 5);
    box.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(counter.content, 0);
    QVERIFY(counter.caret > 0);
    counter.caret = 0;

    // Scrolling by 0 columns and 3 lines moves the view and leaves the caret where it is, so
    // neither event may fire.
    box.SendScintilla(Box::SCI_LINESCROLL, 0UL, 3L);
    box.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(counter.content, 0);
    QCOMPARE(counter.caret, 0);

    // A tenth line widens the margin at the next update, and the content event fires.
    box.SendScintilla(Box::SCI_DOCUMENTEND);
    // The leading break makes this the tenth line. Without it the text would join line nine and
    // the margin would stay at 14.
    box.rg_InsertText(QStringLiteral("\nten"));
    box.repaint();
    QCoreApplication::processEvents();
    QVERIFY(counter.content > 0);
    QCOMPARE(box.SendScintilla(Box::SCI_GETMARGINWIDTHN, 1), 23L);
}

void tst_editor_window::boxMenu()
{
    Standalone s;
    auto& editor = s.editor;
    Box* box = editor.rg_GetCurrentEditBox();
    Menu& menu = box->menu();
    int choice = 0;
    QMap<int, bool> enabledAtPopup;
    // Takes the place of the open menu: it runs at the moment the menu would be shown, notes which
    // items are enabled, and returns the chosen id. With 0 nothing is chosen, which is also the
    // answer to other kinds of request.
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        if (request.kind != plat::ModalKind::PopupMenu)
            return 0;
        for (int id : {8001, 8002, 8003, 8004, 8005, 8006, 8007, 8008})
            enabledAtPopup[id] = !menu.isItemDisabled(id);
        return choice;
    });

    box->setText(QStringLiteral("abc"));
    box->rg_SetSelection(0, 2);
    box->SendScintilla(Box::SCI_SETREADONLY, 1);
    // A selection in read-only text with an empty clipboard separates the items: those that would
    // change the text must be off, while those that merely read it stay on.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(box->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(30, 10));
    QCOMPARE(enabledAtPopup.value(8002), false);
    QCOMPARE(enabledAtPopup.value(8005), false);
    QCOMPARE(enabledAtPopup.value(8003), true);
    QCOMPARE(enabledAtPopup.value(8004), false);
    QCOMPARE(enabledAtPopup.value(8001), true);
    QCOMPARE(enabledAtPopup.value(8006), true);
    QCOMPARE(box->text(), QStringLiteral("abc"));  // the press reached no Scintilla handling
    // Written as 0UL because a plain 0 could also be taken for a null pointer and make the
    // overloaded call ambiguous; the 1 further up cannot. The box must be writable again before
    // the pastes below.
    box->SendScintilla(Box::SCI_SETREADONLY, 0UL);

    struct PasteAll {
        int eolMode;
        QString clip;
        QString expected;
    };
    // In a CRLF box the lone \n of "a\nb" becomes \r\n. In an LF box the pair \r\n stays and the
    // lone \r turns into \n. The zero-character row passes its length of 3 explicitly, since
    // fromUtf16 would otherwise stop at the zero.
    for (const PasteAll& p : {PasteAll{Box::SC_EOL_CRLF, QStringLiteral("a\nb"), QStringLiteral("a\r\nb")},
                              // Only lone breaks are converted.
                              PasteAll{Box::SC_EOL_LF, QStringLiteral("a\r\nb\rc"), QStringLiteral("a\r\nb\nc")},
                              // A zero character is text, not the end of it.
                              PasteAll{Box::SC_EOL_LF, QString::fromUtf16(u"a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
                              PasteAll{Box::SC_EOL_CRLF, QString(), QString()}}) {
        box->SendScintilla(Box::SCI_SETEOLMODE, p.eolMode);
        box->setText(QStringLiteral("old"));
        // The empty row stands for a clipboard that holds no text at all. Paste-all still replaces
        // "old" and leaves the box empty.
        if (p.clip.isEmpty())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(p.clip);
        choice = Menu::PasteAll;
        QCOMPARE(box->rg_ShowMenu(), int(Menu::PasteAll));
        QCOMPARE(box->text(), p.expected);
    }
    box->setText(QStringLiteral("whole\r\ntext"));
    choice = Menu::CopyAll;
    box->rg_ShowMenu();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("whole\r\ntext"));
    // Positions 0 to 5 cover "whole", so the delete leaves the line break and "text" behind.
    box->rg_SetSelection(0, 5);
    choice = Menu::Delete;
    box->rg_ShowMenu();
    QCOMPARE(box->text(), QStringLiteral("\r\ntext"));
}

void tst_editor_window::closeAllAsksForModifiedDocuments()
{
    Standalone s;
    auto& editor = s.editor;
    typeInto(editor, QStringLiteral("one"));
    editor.rg_TabStrip.rg_FireTabDoubleClicked(-1);
    typeInto(editor, QStringLiteral("two"));
    editor.rg_TabStrip.rg_FireTabDoubleClicked(-1);  // an unmodified third page
    QCOMPARE(editor.rg_Documents.size(), size_t(3));

    QStringList currentAtPrompt;
    QList<plat::MessageBoxRequest> asked;
    // Answers are used up in the order of the prompts. takeFirst needs a list that is not empty,
    // so there must be one answer for every prompt expected.
    QList<int> answers{plat::IdNo, plat::IdCancel};
    plat::setMessageBoxHandler([&](const plat::MessageBoxRequest& r) {
        asked << r;
        // Noted while the prompt is open, this shows that a document is made current before it is
        // asked about, so the user sees the text in question. Pages are asked about from the last
        // to the first.
        currentAtPrompt << editor.rg_GetCurrentDocument()->rg_Path;
        return answers.takeFirst();
    });
    // 1 means the user stopped the closing, 0 that it went through to the end.
    QCOMPARE(editor.rg_CloseAllDocuments(1), 1);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(currentAtPrompt, QStringList({QStringLiteral("新页2"), QStringLiteral("新页1")}));
    QCOMPARE(asked[1].text,
             QStringLiteral("即将关闭的文档【新页1】已修改，是否保存？\r\n\r\n单击 [取消] 按钮的话关闭动作全部取消"));
    QCOMPARE(asked[1].caption, QStringLiteral("关闭文档"));
    QCOMPARE(asked[1].flags, plat::MbYesNoCancel | plat::MbIconQuestion);
    // Pages closed before the Cancel stay closed: 新页3 went without a question, 新页2 after No, and
    // 新页1 is left. The embedded window's own close differs and keeps all pages, as
    // embeddedCloseCancelKeepsEveryDocument checks.
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QCOMPARE(editor.rg_Documents[0]->rg_Path, QStringLiteral("新页1"));
    QCOMPARE(editor.rg_GetCurrentDocument(), editor.rg_Documents[0]);

    // With 20030 off nothing is asked and modified text goes.
    editor.rg_TabMenu.setItemChecked(20030, false);
    asked.clear();
    QCOMPARE(editor.rg_CloseAllDocuments(1), 0);
    QCOMPARE(asked.size(), 0);
    // The one document counted here is a new one: the modified 新页1 was dropped and an empty page
    // of the same name took its place.
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QCOMPARE(tabCaption(editor, 0), QStringLiteral("新页1"));
    QCOMPARE(editor.rg_GetCurrentDocument()->rg_LoadState, 1);

    // The standalone window's close: Cancel keeps it open with the document asked about.
    editor.rg_TabMenu.setItemChecked(20030, true);
    typeInto(editor, QStringLiteral("three"));
    // The handler holds this list by reference, so assigning to it supplies the still installed
    // handler with its next answer.
    answers = {plat::IdCancel};
    QVERIFY(!editor.close());
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
}

void tst_editor_window::closePromptKeepsWhatCouldNotBeSaved()
{
    Standalone s;
    auto& editor = s.editor;
    typeInto(editor, QStringLiteral("kept"));
    testsupport::ScriptedMessageBoxes boxes({plat::IdYes});
    plat::setModalHandler([](const plat::ModalRequest&) { return 0; });  // the save dialog is cancelled
    // The result -1 says that the document was kept. Yes leads to the save dialog because the page
    // has no file, and cancelling that dialog must count as not saved and not as permission to
    // drop the text.
    QCOMPARE(editor.rg_CloseDocument(-1, 0, 0, 1, 0), -1);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QCOMPARE(editor.rg_GetCurrentEditBox()->text(), QStringLiteral("kept"));
    QCOMPARE(tabCaption(editor, 0), QStringLiteral("*新页1"));
    // A close-all stops there.
    QCOMPARE(editor.rg_CloseAllDocuments(1), 1);
    QCOMPARE(editor.rg_GetCurrentEditBox()->text(), QStringLiteral("kept"));

    // A file that cannot be written: the tab stays and the failure is told, as Ctrl+S tells it.
    const QString path = m_home->file(QStringLiteral("locked.txt"));
    QVERIFY(testsupport::writeRaw(path, "old"));
    editor.rg_OpenFiles({path});
    typeInto(editor, QStringLiteral("new "));
    plat::failForTesting(plat::FsOp::Write, path);
    // Two answers are needed: Yes to the save prompt, then OK to the message that reports the
    // failed write.
    testsupport::ScriptedMessageBoxes failed({plat::IdYes, plat::IdOk});
    QCOMPARE(editor.rg_CloseDocument(-1, 0, 0, 1, 0), -1);
    // Lifted before the checks, because a failed comparison returns at once and would leave the
    // forced failure on for later tests.
    plat::clearFailuresForTesting();
    QCOMPARE(failed.asked().size(), 2);
    QCOMPARE(failed.asked()[1].text,
             QStringLiteral("保存失败：") + path + QStringLiteral("\r\n") + plat::errorText(EACCES));
    QCOMPARE(failed.asked()[1].caption, QStringLiteral("信息:"));
    QCOMPARE(editor.rg_GetCurrentDocument()->rg_Path, path);
    // After opening, the caret is at the start of the text, so "new " lands in front of "old". The
    // file on disc still holds just "old".
    QCOMPARE(editor.rg_GetCurrentEditBox()->text(), QStringLiteral("new old"));
    QCOMPARE(testsupport::readRaw(path), QByteArray("old"));
}

void tst_editor_window::embeddedCloseCancelKeepsEveryDocument_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("取消") << false;
    QTest::newRow("Escape") << true;
}

// The user closes the embedded editor with three pages, two of them modified, answers 否 for the
// last modified one and then 取消 (or Escape) in Qt's own box: the whole close is cancelled, the
// editor stays shown with every page as it was, the one worked in current.
void tst_editor_window::embeddedCloseCancelKeepsEveryDocument()
{
    QFETCH(bool, escape);
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor = program.rg_MainWindow.rg_GetTextEditorWindow();
    typeInto(*editor, QStringLiteral("first"));
    editor->rg_TabStrip.rg_FireTabDoubleClicked(-1);
    typeInto(*editor, QStringLiteral("second"));
    editor->rg_TabStrip.rg_FireTabDoubleClicked(-1);  // an unmodified third page
    editor->rg_ActivateTab(0, 1);
    QCOMPARE(editor->rg_Documents.size(), size_t(3));

    // This test uses the real message box, which runs its own event loop inside close(). The test
    // function is held there until the box is answered, so the answers have to come from a timer
    // that fires within that loop.
    plat::installQtMessageBox();
    QStringList asked;
    QTimer answerer;
    answerer.setInterval(5);
    connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks that fall before a box is visible, or between the two boxes, find nothing to
        // answer and are skipped.
        if (!box || !box->isVisible())
            return;
        asked << box->text();
        // The first box gets No, and the second is cancelled by button or key depending on the
        // data row. The count of recorded texts tells which box is open.
        if (asked.size() == 1) {
            box->button(QMessageBox::No)->click();
        } else if (escape) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
            box->button(QMessageBox::Cancel)->click();
        }
    });
    answerer.start();
    QVERIFY(!editor->close());
    answerer.stop();
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked[0].startsWith(QStringLiteral("即将关闭的文档【新页2】已修改，是否保存？")));
    QVERIFY(asked[1].startsWith(QStringLiteral("即将关闭的文档【新页1】已修改，是否保存？")));
    // close() returns false for an embedded editor that was hidden as well, so visibility is what
    // tells the cancelled close from a completed one.
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->rg_Documents.size(), size_t(3));
    // Page 2 still has its text although its prompt was answered with No. Pages may therefore go
    // only after all questions are answered, or a later Cancel could not bring them back.
    const QStringList texts{QStringLiteral("first"), QStringLiteral("second"), QString()};
    const QStringList captions{QStringLiteral("*新页1"), QStringLiteral("*新页2"), QStringLiteral("新页3")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(editor->rg_Documents[size_t(i)]->rg_EditBox()->text(), texts[i]);
        QCOMPARE(tabCaption(*editor, i), captions[i]);
    }
    QCOMPARE(editor->rg_GetCurrentDocument(), editor->rg_Documents[0]);
    QVERIFY(editor->rg_GetCurrentEditBox()->isVisible());

    // 否 to both: the pages go, the editor hides and keeps one new page.
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo, plat::IdNo});
    QVERIFY(!editor->close());
    QCOMPARE(boxes.asked().size(), 2);
    QVERIFY(editor->isHidden());
    QCOMPARE(editor->rg_Documents.size(), size_t(1));
    QCOMPARE(editor->rg_GetCurrentEditBox()->text(), QString());
}

// The document's text and its line numbers are 11 pt at the program's scale, as every other text.
void tst_editor_window::textFollowsTheScale()
{
    struct Measure {
        long lineHeight;
        long textWidth;
        long numberWidth;
    };
    // The scale is set before the editor is built, so the new box takes its fonts at that scale.
    // Each call has its own editor, which is gone before the next scale is set.
    const auto measure = [](double scale) {
        plat::ui::setScaleFactorForTesting(scale);
        Standalone s;
        Box* box = s.editor.rg_GetCurrentEditBox();
        return Measure{box->SendScintilla(Box::SCI_TEXTHEIGHT, 0UL),
                       box->SendScintilla(Box::SCI_TEXTWIDTH, Box::STYLE_DEFAULT, "报告 report 2025"),
                       box->SendScintilla(Box::SCI_TEXTWIDTH, Box::STYLE_LINENUMBER, "12345")};
    };
    const Measure one = measure(1.0);
    const Measure larger = measure(1.25);
    const Measure largest = measure(2.0);
    // The limits lie below the exact factors, 1.15 for 1.25 and 1.8 for 2.0, to allow for rounding
    // to whole pixels. A line height of 20 has to reach 23 at scale 1.25, where exact scaling
    // gives 25, and 36 at scale 2, where it gives 40.
    QVERIFY2(larger.lineHeight >= one.lineHeight * 1.15,
             qPrintable(QStringLiteral("%1 %2").arg(one.lineHeight).arg(larger.lineHeight)));
    QVERIFY2(largest.lineHeight >= one.lineHeight * 1.8,
             qPrintable(QStringLiteral("%1 %2").arg(one.lineHeight).arg(largest.lineHeight)));
    QVERIFY2(larger.textWidth >= one.textWidth * 1.15,
             qPrintable(QStringLiteral("%1 %2").arg(one.textWidth).arg(larger.textWidth)));
    QVERIFY2(largest.textWidth >= one.textWidth * 1.8,
             qPrintable(QStringLiteral("%1 %2").arg(one.textWidth).arg(largest.textWidth)));
    QVERIFY2(larger.numberWidth >= one.numberWidth * 1.15,
             qPrintable(QStringLiteral("%1 %2").arg(one.numberWidth).arg(larger.numberWidth)));
    // The margin holds the numbers it shows at every scale.
    for (double scale : {1.0, 1.25, 2.0}) {
        plat::ui::setScaleFactorForTesting(scale);
        Standalone s;
        Box* box = s.editor.rg_GetCurrentEditBox();
        // Compares the margin reserved for a five-digit number with the drawn width of such a
        // number, so the digits are not cut off at the edge.
        QVERIFY(Box::marginWidthFor(12345) >= box->SendScintilla(Box::SCI_TEXTWIDTH, Box::STYLE_LINENUMBER, "12345"));
    }
}

void tst_editor_window::activationOutOfRange()
{
    Standalone s;
    auto& editor = s.editor;
    editor.rg_TabStrip.rg_FireTabDoubleClicked(-1);
    testsupport::ScriptedMessageBoxes boxes;
    // With two documents the valid indexes are 0 and 1. Index 7 has to end in one message owned by
    // the editor and leave the current tab as it was.
    editor.rg_ActivateTab(7, 1);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("异常！文档组索引超出范围！索引：7"));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(boxes.asked()[0].owner, &editor);
    QCOMPARE(editor.rg_CurrentIndex, 1);
}

void tst_editor_window::queuedCloseDuringActivation()
{
    Standalone s;
    auto& editor = s.editor;
    editor.rg_TabStrip.rg_FireTabDoubleClicked(-1);
    QCOMPARE(editor.rg_CurrentIndex, 1);
    const QPointer<Box> second(editor.rg_GetCurrentEditBox());
    // A double-click on the current tab waits in the queue when the activation starts.
    QMetaObject::invokeMethod(
        &editor.rg_TabStrip, [&] { editor.rg_TabStrip.rg_FireTabDoubleClicked(1); }, Qt::QueuedConnection);
    editor.rg_ActivateTab(1, 1);
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QCOMPARE(editor.rg_CurrentIndex, 0);
    // The box may still be in use by the activation that was under way, so it is hidden and kept.
    // It is freed by the flush at the end of this test.
    QVERIFY(second && second->isHidden());
    QVERIFY(editor.rg_GetCurrentEditBox()->isVisible());

    // A queued close of a modified page while its close prompt is open: the prompt's answer
    // finds the page gone and does nothing more.
    editor.rg_TabStrip.rg_FireTabDoubleClicked(-1);
    typeInto(editor, QStringLiteral("x"));
    int prompts = 0;
    plat::setMessageBoxHandler([&](const plat::MessageBoxRequest&) {
        // The first prompt closes the very page it asks about. Turning 20030 off beforehand keeps
        // this inner close from opening a prompt of its own, which would call the handler again.
        if (++prompts == 1) {
            editor.rg_TabMenu.setItemChecked(20030, false);
            editor.rg_CloseDocument(1, 0, 0, 0, 0);  // what a queued event would do
        }
        return plat::IdNo;
    });
    // When the outer close resumes, index 1 no longer exists. It must notice this and report the
    // page as closed without removing the document that remains.
    QCOMPARE(editor.rg_CloseDocument(1, 0, 0, 1, 0), 1);
    QCOMPARE(prompts, 1);
    QCOMPARE(editor.rg_Documents.size(), size_t(1));
    QVERIFY(editor.rg_GetCurrentDocument());
    flushDeletes();
    QVERIFY(!second);
}

void tst_editor_window::reopeningAModifiedFileKeepsItsText()
{
    const QString a = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(a, "old"));
    Standalone s;
    auto& editor = s.editor;
    QString page;
    // A second page is added first, so that there is another tab to switch to before the file is
    // opened again.
    editor.rg_ActivateTab(editor.rg_AddDocument(page, 0, 0), 1);
    editor.rg_OpenFiles({a});
    const qint32 index = editor.rg_CurrentIndex;
    rg_JiShiBenWenDang* doc = editor.rg_Documents[size_t(index)];
    Box* box = doc->rg_EditBox();
    // The caret is moved to the end so that the typed text follows the old one and gives
    // "old+typed".
    box->SendScintilla(Box::SCI_DOCUMENTEND);
    typeInto(editor, QStringLiteral("+typed"));
    QCOMPARE(doc->rg_LoadState, 2);
    editor.rg_ActivateTab(0, 1);

    // With 20033 off, opening the file again just returns to its tab. An unmodified file would be
    // read again at this point, but doing that here would throw away the typed text.
    editor.rg_TabMenu.setItemChecked(20033, false);
    editor.rg_OpenFiles({a});
    QCOMPARE(editor.rg_CurrentIndex, index);
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(box->text(), QStringLiteral("old+typed"));
    QCOMPARE(tabCaption(editor, index), QStringLiteral("*a.txt"));

    // Saved first: a failed save keeps it modified, a good one writes the typed text.
    editor.rg_TabMenu.setItemChecked(20033, true);
    // With 20033 on, the document is saved before it is opened again. If that save fails, the text
    // must not be read from disc, since the box then holds the only copy of what was typed.
    plat::failForTesting(plat::FsOp::Write, a);
    editor.rg_OpenFiles({a});
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(testsupport::readRaw(a), QByteArray("old"));
    plat::clearFailuresForTesting();
    editor.rg_OpenFiles({a});
    QCOMPARE(doc->rg_LoadState, 1);
    QCOMPARE(box->text(), QStringLiteral("old+typed"));
    QCOMPARE(testsupport::readRaw(a), QByteArray("old+typed"));
    QCOMPARE(tabCaption(editor, index), QStringLiteral("a.txt"));
}

void tst_editor_window::nameNotUtf8ShowsChineseAndSavesToItsBytes()
{
    // GBK "报告一.txt": its tab and the status bar show the Chinese; a save writes the same bytes.
    const QByteArray bytes = plat::pathToBytes(m_home->path()) + "/\xB1\xA8\xB8\xE6\xD2\xBB.txt";
    const QString a = plat::pathFromBytes(bytes);
    QVERIFY(testsupport::writeRaw(a, "old"));
    Standalone s;
    auto& editor = s.editor;
    editor.rg_OpenFiles({a});
    const qint32 index = editor.rg_CurrentIndex;
    QCOMPARE(tabCaption(editor, index), QStringLiteral("报告一.txt"));
    // Field 6 can show read and display times in front of the path, so just its end is compared.
    QVERIFY2(editor.statusText(6).endsWith(m_home->path() + QStringLiteral("/报告一.txt")),
             qPrintable(editor.statusText(6)));
    rg_JiShiBenWenDang* doc = editor.rg_Documents[size_t(index)];
    doc->rg_EditBox()->SendScintilla(Box::SCI_DOCUMENTEND);
    typeInto(editor, QStringLiteral("+typed"));
    QCOMPARE(tabCaption(editor, index), QStringLiteral("*报告一.txt"));
    QCOMPARE(editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(testsupport::readRaw(a), QByteArray("old+typed"));
    // The path keeps the form that leads back to the original bytes, while the readable name is
    // for display. Storing the displayed name as the path would make the next save go to a
    // different file.
    QCOMPARE(doc->rg_Path, a);
    QCOMPARE(tabCaption(editor, index), QStringLiteral("报告一.txt"));
}

void tst_editor_window::mainWindowCloseAsksAboutTheEditor()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& main = program.rg_MainWindow;
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor = main.rg_GetTextEditorWindow();
    typeInto(*editor, QStringLiteral("work"));
    // One answer for each of the two closes: Cancel stops the first, No lets the second go through
    // without saving.
    testsupport::ScriptedMessageBoxes boxes({plat::IdCancel, plat::IdNo});
    QVERIFY(!main.close());
    QVERIFY(main.isVisible());
    QCOMPARE(boxes.asked().size(), 1);
    // The editor's settings were written before its prompt; the main window's were not.
    rg_Velmora_MingLingJi::rg_VelmoraNeiCunPeiZhiJiLei written;
    written.rg_LoadFromFile(ini, 1);
    const QString text = written.rg_ToText();
    QVERIFY(text.contains(QStringLiteral("[主界面_多标签记事本]")));
    QVERIFY(!text.contains(QStringLiteral("[主界面]")));
    QCOMPARE(main.rg_EditorWindow, editor);
    QCOMPARE(editor->rg_GetCurrentEditBox()->text(), QStringLiteral("work"));

    QVERIFY(main.close());
    QCOMPARE(boxes.asked().size(), 2);
    QVERIFY(plat::pathExists(ini));
    // A completed close clears the pointer, whereas after the cancelled one it still referred to
    // the same editor with its text.
    QVERIFY(!main.rg_EditorWindow);
}

// The editor's prompts belong to the editor, not to the main window that owns it: the window
// manager keeps them, and the document they ask about, above the main window.
void tst_editor_window::promptsOpenOverTheEditor()
{
    rg_startup_class program;
    QCOMPARE(program.rg_RunStart(), 1);
    rg_ZhuChuangKouLei& main = program.rg_MainWindow;
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor = main.rg_GetTextEditorWindow();
    QCOMPARE(editor->parentWidget(), &main);
    typeInto(*editor, QStringLiteral("work"));
    testsupport::ScriptedMessageBoxes boxes({plat::IdCancel});
    editor->close();
    QCOMPARE(boxes.asked().size(), 1);
    QVERIFY(boxes.asked()[0].text.startsWith(QStringLiteral("即将关闭的文档【新页1】已修改，是否保存？")));
    // The owner has to be compared with the editor itself, because the editor's parent is the main
    // window and a prompt that used the parent would open over that.
    QCOMPARE(boxes.asked()[0].owner, editor);
    // The main window's close asks about the editor's document too: over the editor.
    QVERIFY(main.rg_GetTextEditorWindow()->isVisible());
    QVERIFY(!main.close());
    QCOMPARE(boxes.asked().size(), 2);
    QCOMPARE(boxes.asked()[1].owner, editor);
}

// The editor's close writes the settings; when that fails the old file stays and the user is told.
void tst_editor_window::settingsThatCannotBeWrittenAreReported()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    // A file of just two bytes makes damage easy to see: a save that emptied or partly wrote the
    // file before failing would change what is read at the end.
    QVERIFY(testsupport::writeRaw(ini, QByteArray("\xFF\xFE", 2)));
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_LoadFromFile(ini, 2);
    Standalone s;
    testsupport::ScriptedMessageBoxes boxes;
    // Set immediately before the close, so that creating the editor can still write its files.
    plat::failForTesting(plat::FsOp::Write, ini);
    s.editor.close();
    plat::clearFailuresForTesting();
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("保存设置失败：") + ini);
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(testsupport::readRaw(ini), QByteArray("\xFF\xFE", 2));
}

void tst_editor_window::standaloneHandOver()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/ini/");
    // Gives the raw UTF-16 code units in the machine's byte order, two bytes each and with no mark
    // in front, so "0" is two bytes long. The byte array copies them and does not depend on the
    // string afterwards.
    const auto utf16 = [](const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    const QString file = m_home->file(QStringLiteral("handed.txt"));
    QVERIFY(testsupport::writeRaw(file, "x"));
    {
        // The inner block ends the editor's life before the last check, which expects its handle
        // in the file to have been replaced by "0".
        Standalone s;
        auto& editor = s.editor;
        QCOMPARE(editor.windowTitle(),
                 QStringLiteral("Velmora·多标签记事本 v") + rg_Velmora_MingLingJi::programVersionText());
        QCOMPARE(testsupport::readRaw(ini + QStringLiteral("已活动的主窗口句柄.txt")),
                 utf16(QString::number(qint64(editor.winId()))));
        // Code 1 only shows the window; code 35 takes the paths (a folder is skipped).
        QVERIFY(testsupport::writeRaw(ini + QStringLiteral("传递文本.txt"), utf16(m_home->path() + "\r\n" + file)));
        // Code 1 must leave the handed-over text alone: no document is added and the file is still
        // there for code 35 to read.
        QCOMPARE(editor.rg_HandleWindowMessage(1991, 1, 0), 0);
        QCOMPARE(editor.rg_Documents.size(), size_t(1));
        QVERIFY(plat::pathExists(ini + QStringLiteral("传递文本.txt")));
        QCOMPARE(editor.rg_HandleWindowMessage(1991, 35, qint64(editor.winId())), 0);
        // As in openFilesReusesTheUntouchedPage, a list that starts with a folder adds a tab for
        // the file behind it and does not switch to it, so the start page stays current at index
        // 0.
        QCOMPARE(editor.rg_Documents.size(), size_t(2));
        QCOMPARE(editor.rg_Documents[1]->rg_Path, file);
        QCOMPARE(editor.rg_CurrentIndex, 0);
        // The text file is removed once it has been taken, so the same paths are not opened a
        // second time.
        QVERIFY(!plat::pathExists(ini + QStringLiteral("传递文本.txt")));
    }
    QCOMPARE(testsupport::readRaw(ini + QStringLiteral("已活动的主窗口句柄.txt")), utf16(QStringLiteral("0")));
}

void tst_editor_window::statusFieldsShowWhole_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("allWhole");  // wide enough for every field as it is
    QTest::newRow("wide") << 1.0 << 2400 << true;
    QTest::newRow("as reported, 1104 pixels") << 1.0 << 1104 << false;
    QTest::newRow("narrow") << 1.0 << 600 << false;
    QTest::newRow("very narrow") << 1.0 << 160 << false;
    QTest::newRow("1.5, 1104 pixels") << 1.5 << 1104 << false;
    QTest::newRow("2, 1400 pixels") << 2.0 << 1400 << false;
    QTest::newRow("2, wide") << 2.0 << 4800 << true;
}

// Large figures (a 26 MB file's) in a window of any width: each field of the status bar shows
// whole, or gives way by whole parts (a time, leading folders of the path, a whole field), never
// cut inside a word. Measured in the font the labels draw with.
void tst_editor_window::statusFieldsShowWhole()
{
    QFETCH(double, scale);
    QFETCH(int, width);
    QFETCH(bool, allWhole);
    plat::ui::setScaleFactorForTesting(scale);
    // Nested folders with long names give the path several places where it can be shortened.
    const QString folder = m_home->file(QStringLiteral("很长的文件夹名称一/很长的文件夹名称二"));
    QVERIFY(plat::makeFolderChain(folder));
    const QString path = folder + QStringLiteral("/二零二五年度报告总结.txt");
    // 1000 lines of 99 letters and a break make 100000 bytes. The size field is compared with this
    // real length, while the caret and line figures are set by hand below.
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines += QByteArray(99, 'a') + '\n';
    QVERIFY(testsupport::writeRaw(path, lines));
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    editor.rg_CreateWindow(nullptr, width, 500);
    editor.show();
    editor.rg_OpenFiles({path});
    rg_JiShiBenWenDang* document = editor.rg_GetCurrentDocument();
    QVERIFY(document && document->rg_Path == path);
    // Fixed values replace the measured times, which would differ from run to run. The caret
    // position 27262976 is 26 x 1048576, which matches a 26 MB file without one having to be
    // loaded.
    document->rg_ReadTime = 19;
    document->rg_DisplayTime = 396;
    document->rg_CaretPosition = 27262976;
    document->rg_CaretColumn = 1048576;
    document->rg_LineCount = 488281;
    editor.rg_UpdateStatusBar(document, 0);
    // The labels get their places when the layout runs, so this has to come before any geometry is
    // measured.
    QCoreApplication::processEvents();

    const QString times = QStringLiteral("读入 19 毫秒, 显示 396 毫秒");
    const QStringList whole{QStringLiteral("位置27262976, 列位置1048576"),
                            QStringLiteral("未修改"),
                            QStringLiteral("Unix(\\n)"),
                            rg_Velmora_MingLingJi::rg_FormatLargeCount(lines.size()) + QStringLiteral("字节"),
                            QStringLiteral("共488281行"),
                            QStringLiteral("UTF-8"),
                            times + QStringLiteral(", ") + path};
    // The last field's forms by whole parts: without the display time, without both times, the
    // path from a later folder on.
    QStringList lastForms{whole[6], QStringLiteral("读入 19 毫秒, ") + path, path};
    // The search starts at 1 to pass over the leading slash. For "/a/b/c.txt" it adds "…/b/c.txt"
    // and then "…/c.txt", so a shortened path always begins at a folder boundary.
    for (qsizetype at = path.indexOf(u'/', 1); at >= 0; at = path.indexOf(u'/', at + 1))
        lastForms.append(QStringLiteral("…") + path.mid(at));

    QStatusBar* bar = editor.rg_StatusBar;
    const QSizeGrip* grip = bar->findChild<QSizeGrip*>();
    // A visible size grip covers the right end of the bar, so the fields must stop where it
    // begins.
    const int end = grip && grip->isVisible() ? grip->x() : bar->width();
    int shown = 0;
    int previousEnd = 0;
    for (int i = 0; i < 7; ++i) {
        const QLabel* label = editor.statusPart(i);
        // A field that gave way as a whole is hidden and takes part in no width check. Those that
        // are shown still have to follow one another from left to right.
        if (label->isHidden())
            continue;
        ++shown;
        const QString text = label->text();
        // The first six fields are shown in full or not at all; the last is the one that may
        // appear in a shorter form.
        if (i < 6)
            QCOMPARE(text, whole[i]);
        else
            QVERIFY2(lastForms.contains(text), qPrintable(text));
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text), qPrintable(text));
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(text));
        // right() is the last pixel inside the label, so it must be smaller than the limit, and
        // one is added to get the place where the next label may begin. A label at x 0 with width
        // 230 has right 229 and the next starts at 230 or later.
        QVERIFY2(label->x() >= previousEnd && label->geometry().right() < end, qPrintable(text));
        previousEnd = label->geometry().right() + 1;
    }
    if (allWhole) {
        QCOMPARE(shown, 7);
        QCOMPARE(editor.statusPart(6)->text(), whole[6]);
        QCOMPARE(bar->toolTip(), QString());
    } else if (shown < 7 || editor.statusPart(6)->text() != whole[6]) {
        // What gave way is still there to read, whole.
        QCOMPARE(bar->toolTip(), whole.join(u'\n'));
    }
    // The caret position is the last field to go.
    if (width >= 600)
        QVERIFY(editor.statusPart(0)->isVisible());
    // The path is relative to the working directory of the test run. Saving an image does not
    // create folders, so the folder has to exist first.
    QDir().mkpath(QStringLiteral("tests/screenshots"));
    QVERIFY(bar->grab().save(QStringLiteral("tests/screenshots/editor_status_%1_%2.png").arg(scale).arg(width)));
}

void tst_editor_window::screenshots()
{
    const QString a = m_home->file(QStringLiteral("说明.txt"));
    const QString b = m_home->file(QStringLiteral("page.html"));
    QVERIFY(testsupport::writeRaw(a, "a"));
    QVERIFY(testsupport::writeRaw(b, "b"));
    Standalone s;
    auto& editor = s.editor;
    // Typing marks the start page as modified, so it is not reused and the two files get tabs of
    // their own, three in all.
    typeInto(editor, QStringLiteral("1+2\n3*4\nmodified page"));
    editor.rg_OpenFiles({a, b});
    editor.rg_ActivateTab(0, 1);
    QCOMPARE(editor.rg_TabStrip.tabCount(), 3);
    QDir().mkpath(QStringLiteral("tests/screenshots"));
    QVERIFY(editor.grab().save(QStringLiteral("tests/screenshots/editor_window.png")));

    Box* box = editor.rg_GetCurrentEditBox();
    box->rg_SetSelection(0, 3);
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        // The cast gives null for a request whose subject is not a menu, and that is simply
        // answered with 0. The menu is not on screen here, so adjustSize gives it its proper size
        // before it is drawn into the image.
        if (auto* menu = qobject_cast<QMenu*>(request.subject)) {
            menu->adjustSize();
            menu->grab().save(QStringLiteral("tests/screenshots/editor_box_menu.png"));
        }
        return 0;
    });
    box->rg_ShowMenu();
    QVERIFY(QFile::exists(QStringLiteral("tests/screenshots/editor_box_menu.png")));
}

// The macro supplies main with a QApplication, which widgets need. As the class with Q_OBJECT is
// defined in a .cpp file, its generated moc code has to be included after it.
QTEST_MAIN(tst_editor_window)
#include "tst_editor_window.moc"
