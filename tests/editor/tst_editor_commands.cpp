// The editor's commands, shortcuts, settings and pop-up menus, driven through the real window.
#include "config/ini_document.h"
#include "controls/control_state_store.h"
#include "editor/editor_window.h"
#include "editor/ui/rich_edit_box.h"
#include "pickers/input_box.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/shell_open.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "tree/folder_browse.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <cstring>

using namespace rg_Quorin_app;
using rg_Velmora_MingLingJi::rg_SharedControlStateStore;
using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;

namespace {

// The settings section that an editor built with `embedded` true reads and writes. A standalone
// editor uses 主界面 instead, so a test has to name the section that matches the editor it made.
const QString EmbeddedSection = QStringLiteral("主界面_多标签记事本");

// Owns one real editor window for the length of a test. `rg_Embedded` is set before
// `rg_CreateWindow`, because creating the window already restores the settings, and the flag
// decides which section they come from. The helpers then reach the current document, its edit box,
// the tab captions and the stored settings.
struct Editor {
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    explicit Editor(bool embedded = false)
    {
        editor.rg_Embedded = embedded ? 1 : 0;
        editor.rg_CreateWindow(nullptr, 800, 500);
        editor.show();
        // Lets the show and layout events arrive before the test sends keys or clicks to the
        // window.
        QCoreApplication::processEvents();
    }
    rg_JiShiBenWenDang* current() const { return editor.rg_GetCurrentDocument(); }
    Box* box() const { return editor.rg_GetCurrentEditBox(); }
    QString caption(int index) const
    {
        auto* tab = editor.rg_TabStrip.tabButton(index);
        return tab ? tab->rg_GetCaption() : QStringLiteral("<none>");
    }
    // Opens one file and returns the document that is current afterwards. An untouched first page
    // is taken over by the file, which is why tests that open a single file look for it under
    // `caption(0)`.
    rg_JiShiBenWenDang* open(const QString& path)
    {
        editor.rg_OpenFiles({path});
        return current();
    }
    // Runs a command by its menu id without showing a menu. This also works for an item that the
    // menu shows as disabled, and `homePageAndExplanations` uses that with 60003.
    void run(qint32 id) { editor.rg_ExecuteMenuCommand(&editor, 0, id); }
    // Reads from the shared store in memory, not from the settings file. The "<missing>" default
    // keeps a key that was not written apart from one written with an empty value;
    // `settingsRoundTrip` checks both cases.
    QString setting(const QString& section, const QString& key) const
    {
        return rg_SharedControlStateStore.rg_GetRawText(section, key, QStringLiteral("<missing>"));
    }
};

// Records what would have been launched or shown in the file manager.
struct ShellRecorder {
    QList<QByteArray> launched;
    QList<QByteArray> shown;
    ShellRecorder()
    {
        // The comma expression appends the address and then answers true, so the editor believes
        // the launch worked. Both hooks capture `this`, so the recorder has to stay alive while
        // they are installed.
        plat::setUriLauncherForTesting([this](const QByteArray& uri, QString*) { return launched << uri, true; });
        plat::setFileManagerForTesting([this](const QList<QByteArray>& uris) { return shown << uris, true; });
    }
    ~ShellRecorder()
    {
        // Empty functions take the hooks out again; left in place they would point to a destroyed
        // recorder.
        plat::setUriLauncherForTesting({});
        plat::setFileManagerForTesting({});
    }
};

// Types at the caret, which stands at the start of a freshly opened file: "1" typed into "a" gives
// "1a", and a "2" typed after it gives "12a".
void typeInto(Box* box, const QString& text) { QTest::keyClicks(box, text); }

}  // namespace

// Qt Test runs `init` and `cleanup` around each test and around each row of a `_data` table, so
// every row starts with an empty home folder and an empty settings store. A slot whose name ends
// in `_data` supplies the rows for the test of the same name.
class tst_editor_commands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void encodingItemMarksForTheNextSave();
    void lineBreakItemsConvert();
    void closingOthersKeepsTheCurrent();
    void failedSavesSaySo();
    void saveAfterTheRenameIsDone_data();
    void saveAfterTheRenameIsDone();
    void saveAllToAFolderNeverReplaces();
    void hotkeys_data();
    void hotkeys();
    void heldCtrlSSavesOnce();
    void ctrlSWhateverTheReleaseOrder_data();
    void ctrlSWhateverTheReleaseOrder();
    void documentTools();
    void homePageAndExplanations();
    void openDialogOpensEveryChosenFile();
    void printing();
    void settingsRoundTrip();
    void recentFilesAreTrimmedWhenSaved();
    void recentFileNamedInGbk();
    void popupMenus();

private:
    // Held by pointer so that `cleanup` can choose the moment it goes: after the last deferred
    // deletions, not with the test object.
    std::unique_ptr<testsupport::TempHome> m_home;
};

void tst_editor_commands::init()
{
    m_home = std::make_unique<testsupport::TempHome>();
    // The store is shared by the whole process, so without this the settings one test saved would
    // be restored by the next test's window.
    rg_SharedControlStateStore.rg_Clear();
    // Code page 936 is GBK. Fixing it makes the GBK file names and GBK saves come out the same on
    // every machine.
    plat::setSystemCodePageForTesting(936);
    // A fixed scale keeps sizes and positions independent of the screen, and with them the window
    // position key that `settingsRoundTrip` reads, which has "<DPI1>" in its name.
    plat::ui::setScaleFactorForTesting(1.0);
    plat::clearRecordedClipboardText();
}

void tst_editor_commands::cleanup()
{
    // A failed QVERIFY or QCOMPARE leaves the test function at once, so a test cannot be relied on
    // to remove its own handlers. Many of them capture its local variables by reference and must
    // not be called after it has returned.
    plat::setMessageBoxHandler({});
    plat::setModalHandler({});
    plat::setSystemCodePageForTesting(0);
    plat::clearFailuresForTesting();
    // Objects given to `deleteLater` are destroyed here, while the temporary home still exists;
    // the next line takes it away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_home.reset();
}

// Choosing an encoding neither rereads nor rewrites the file. The text stays "ab", the document
// counts as changed, and the new encoding reaches the disk with the next save.
void tst_editor_commands::encodingItemMarksForTheNextSave()
{
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "ab"));
    Editor e;
    rg_JiShiBenWenDang* doc = e.open(path);
    e.run(20003);
    const QList<int> items{20001, 20002, 20003, 20026, 20004, 20027, 20005};
    // The encoding items behave as one group: after 20003 it alone of the seven may be checked.
    for (int item : items)
        QCOMPARE(e.editor.rg_TabMenu.isItemChecked(item), item == 20003);
    // In these tests a load state of 2 goes with unsaved changes and a starred caption, and 1 with
    // a loaded document that matches its file.
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(e.box()->text(), QStringLiteral("ab"));
    QCOMPARE(e.caption(0), QStringLiteral("*a.txt"));
    // The second argument holds the modifier bits, 0x2000 for Ctrl. An answer of 1 means that the
    // key was taken.
    QCOMPARE(e.editor.rg_HandleHotkey('S', 0x2000), 1);
    // The literal is split because a hex escape takes in every hex digit that follows: "\xBFab" in
    // one piece would be read as a single oversized character.
    QCOMPARE(testsupport::readRaw(path), QByteArray("\xEF\xBB\xBF"
                                                    "ab"));
    QCOMPARE(e.caption(0), QStringLiteral("a.txt"));
}

void tst_editor_commands::lineBreakItemsConvert()
{
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "a\r\nb\r\n"));
    Editor e;
    rg_JiShiBenWenDang* doc = e.open(path);
    e.run(20068);  // already the type: the text is not touched
    QCOMPARE(doc->rg_LoadState, 1);
    // 20069 turns CR LF into LF, while 20068 stands for CR LF, which this file has from the start.
    e.run(20069);
    QCOMPARE(e.box()->text(), QStringLiteral("a\nb\n"));
    QCOMPARE(doc->rg_LineBreakType, 1);
    QVERIFY(e.editor.rg_TabMenu.isItemChecked(20069));
    QVERIFY(!e.editor.rg_TabMenu.isItemChecked(20068));
    // One undo brings back both line ends, so the conversion has to be a single undo step, not one
    // for each line.
    e.box()->SendScintilla(Box::SCI_UNDO);
    QCOMPARE(e.box()->text(), QStringLiteral("a\r\nb\r\n"));
}

void tst_editor_commands::closingOthersKeepsTheCurrent()
{
    Editor e;
    for (int i = 0; i < 4; ++i)
        e.run(20032);  // five pages
    // With pages 0 to 4 and page 2 current, closing to the left removes 0 and 1 and leaves three,
    // and closing to the right then removes the last two. Comparing the document pointers shows
    // that the very same page survived, even though its index moved from 2 to 0.
    e.editor.rg_ActivateTab(2, 1);
    rg_JiShiBenWenDang* kept = e.current();
    e.run(20014);  // left
    QCOMPARE(e.editor.rg_Documents.size(), size_t(3));
    QCOMPARE(e.current(), kept);
    e.run(20015);  // right
    QCOMPARE(e.editor.rg_Documents.size(), size_t(1));
    QCOMPARE(e.current(), kept);
    e.run(20032);
    e.run(20032);
    e.editor.rg_ActivateTab(1, 1);
    kept = e.current();
    // Two more pages make three again, with the middle one current, so this has to close a page on
    // either side.
    e.run(20016);  // others
    QCOMPARE(e.editor.rg_Documents.size(), size_t(1));
    QCOMPARE(e.current(), kept);
    QCOMPARE(e.editor.rg_TabStrip.tabCount(), 1);
}

void tst_editor_commands::failedSavesSaySo()
{
    const QString a = m_home->file(QStringLiteral("a.txt"));
    const QString b = m_home->file(QStringLiteral("b.txt"));
    QVERIFY(testsupport::writeRaw(a, "a"));
    QVERIFY(testsupport::writeRaw(b, "b"));
    Editor e;
    e.open(a);
    typeInto(e.box(), QStringLiteral("1"));
    e.open(b);
    typeInto(e.box(), QStringLiteral("2"));
    e.editor.rg_ActivateTab(0, 1);
    // The fault stays in force until `cleanup`, so both the single save and the later save of all
    // documents fail for a.txt, while b.txt can still be written.
    plat::failForTesting(plat::FsOp::Write, a);
    testsupport::ScriptedMessageBoxes boxes;

    QCOMPARE(e.editor.rg_HandleHotkey('S', 0x2000), 1);  // Ctrl+S
    QCOMPARE(boxes.asked().size(), 1);
    const QString failed = QStringLiteral("保存失败：") + a + QStringLiteral("\r\n") + plat::errorText(EACCES);
    QCOMPARE(boxes.asked()[0].text, failed);
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(boxes.asked()[0].flags, plat::MbOk | plat::MbIconWarning);
    // After a failed save the star and the state 2 have to stay, or the user could close the tab
    // believing that the text is on disk.
    QCOMPARE(e.caption(0), QStringLiteral("*a.txt"));
    QCOMPARE(e.current()->rg_LoadState, 2);

    // Saving all goes on after the failure: the second document is written.
    e.run(20019);
    QCOMPARE(boxes.asked().size(), 2);
    QCOMPARE(boxes.asked()[1].text, failed);
    QCOMPARE(testsupport::readRaw(a), QByteArray("a"));
    // The 2 was typed at the start of b.txt, so "2b" proves that the edited text was written and
    // that the failure of the first document did not end the loop.
    QCOMPARE(testsupport::readRaw(b), QByteArray("2b"));
    QCOMPARE(e.caption(0), QStringLiteral("*a.txt"));
    QCOMPARE(e.caption(1), QStringLiteral("b.txt"));
}

void tst_editor_commands::saveAfterTheRenameIsDone_data()
{
    QTest::addColumn<plat::FsOp>("fault");
    QTest::addColumn<bool>("warned");
    QTest::newRow("folder not readable") << plat::FsOp::List << false;
    QTest::newRow("folder sync fails") << plat::FsOp::FolderSync << true;
}

// Once the new file has taken the old one's place the save is done, whatever befalls the sync of
// the folder after it: 保存 and 另存为 leave the tab saved (another save-as target named), and a sync
// that failed is told as a warning that a power cut may lose the text, never as a failed save. A
// folder that cannot be opened for the sync (write and enter only, mode 0300) says nothing.
void tst_editor_commands::saveAfterTheRenameIsDone()
{
    QFETCH(plat::FsOp, fault);
    QFETCH(bool, warned);
    const QString folder = m_home->file(QStringLiteral("docs"));
    const QString a = folder + QStringLiteral("/a.txt");
    const QString target = folder + QStringLiteral("/b.txt");
    QVERIFY(plat::makeFolderChain(folder));
    QVERIFY(testsupport::writeRaw(a, "a"));
    QVERIFY(testsupport::writeRaw(target, "old b"));
    Editor e;
    e.open(a);
    typeInto(e.box(), QStringLiteral("1"));
    // The fault is set on the folder, not on a.txt, so the file's own write and rename succeed. It
    // stays active for the save-as below, whose target lies in the same folder, and so a second
    // warning is expected there.
    plat::failForTesting(fault, folder);
    testsupport::ScriptedMessageBoxes boxes;

    QCOMPARE(e.editor.rg_HandleHotkey('S', 0x2000), 1);  // Ctrl+S
    QCOMPARE(testsupport::readRaw(a), QByteArray("1a"));
    QCOMPARE(e.caption(0), QStringLiteral("a.txt"));
    QCOMPARE(e.current()->rg_LoadState, 1);
    QCOMPARE(boxes.asked().size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(boxes.asked()[0].text,
                 QStringLiteral("已保存“%1”，但未能同步到磁盘（%2）。如果现在断电，保存的内容可能丢失。")
                     .arg(a, QStringLiteral("权限不足")));
        QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
        QCOMPARE(boxes.asked()[0].flags, plat::MbOk | plat::MbIconWarning);
    }

    // Save as, over an existing file: the tab then names it.
    typeInto(e.box(), QStringLiteral("2"));
    // Stands in for the user: the handler gets the dialog that would have been shown, fills it in
    // and returns the result the editor sees. Any other modal request is answered with 0.
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        auto* dialog = qobject_cast<QFileDialog*>(request.subject);
        if (!dialog)
            return 0;
        dialog->selectFile(target);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);  // as the user's yes to replacing it
        // `accept` is protected in QFileDialog but public in QDialog. The call through the base
        // class still runs the file dialog's own override.
        static_cast<QDialog*>(dialog)->accept();
        return int(QDialog::Accepted);
    });
    QCOMPARE(e.editor.rg_HandleHotkey('S', 0x2000 | 0x8000), 1);  // Ctrl+Shift+S
    // The caret stood behind the 1, so the text is now "12a". The exact comparison also shows that
    // nothing of "old b" is left behind.
    QCOMPARE(testsupport::readRaw(target), QByteArray("12a"));
    QCOMPARE(e.current()->rg_Path, target);
    QCOMPARE(e.caption(0), QStringLiteral("b.txt"));
    QCOMPARE(e.current()->rg_LoadState, 1);
    QCOMPARE(boxes.asked().size(), warned ? 2 : 0);
    if (warned)
        QVERIFY2(boxes.asked()[1].text.startsWith(QStringLiteral("已保存“") + target),
                 qPrintable(boxes.asked()[1].text));
}

void tst_editor_commands::saveAllToAFolderNeverReplaces()
{
    const QString out = m_home->file(QStringLiteral("out"));
    QVERIFY(plat::makeFolderChain(out));
    // Takes the name that the second page would get, so that one document has to move aside while
    // its neighbours keep their plain names.
    QVERIFY(testsupport::writeRaw(out + QStringLiteral("/新页2.txt"), "old"));
    Editor e;
    e.run(20032);
    e.run(20032);
    e.editor.rg_ActivateTab(1, 1);
    typeInto(e.box(), QStringLiteral("two"));
    QString prompt;
    // Stands in for the folder dialog: it notes the prompt, enters the folder and presses the
    // dialog's own OK button. The documents are saved although the handler returns 0, so the
    // choice reaches the editor through that click and not through the return value.
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        auto* browse =
            dynamic_cast<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei*>(request.subject);
        if (!browse)
            return 0;
        prompt = browse->promptLabel()->text();
        browse->pathEdit()->setText(out);
        browse->rg_OnButtonClick(&browse->rg_OkButton);
        return 0;
    });
    e.run(20022);
    QCOMPARE(prompt, QStringLiteral("另存为全部文件到共同文件夹："));
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/新页2.txt")), QByteArray("old"));
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/新页2 (1).txt")), QByteArray("two"));
    QVERIFY(plat::pathExists(out + QStringLiteral("/新页1.txt")));
    QVERIFY(plat::pathExists(out + QStringLiteral("/新页3.txt")));
    QCOMPARE(e.editor.rg_Documents[1]->rg_Path, out + QStringLiteral("/新页2 (1).txt"));
    QCOMPARE(e.caption(1), QStringLiteral("新页2 (1).txt"));

    // Saved again into the same folder, no document writes over its earlier file.
    e.run(20022);
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/新页2 (1).txt")), QByteArray("two"));
    // The suffix goes before the extension and is added to the whole current name instead of being
    // counted up: "新页2 (1).txt" is taken by the document's own earlier file, so the next name is
    // "新页2 (1) (1).txt".
    QCOMPARE(testsupport::readRaw(out + QStringLiteral("/新页2 (1) (1).txt")), QByteArray("two"));
    QCOMPARE(e.editor.rg_Documents[1]->rg_Path, out + QStringLiteral("/新页2 (1) (1).txt"));
    QCOMPARE(e.editor.rg_Documents[0]->rg_Path, out + QStringLiteral("/新页1 (1).txt"));
}

// Each row gives a key code, the modifier bits, the expected answer and the expected command. The
// answer tells whether the key was taken, not whether something ran: Ctrl+A and Ctrl+F3 answer 1
// and run nothing, while a plain S answers 0.
void tst_editor_commands::hotkeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("id");  // 0: nothing runs
    // The bits are combined with "or", so Ctrl+Shift is 0xA000 and Ctrl+Alt is 0x6000.
    constexpr int C = 0x2000, S = 0x8000, A = 0x4000;
    QTest::newRow("Ctrl+F") << int('F') << C << 1 << 20036;
    QTest::newRow("Ctrl+H") << int('H') << C << 1 << 20071;
    QTest::newRow("Ctrl+G") << int('G') << C << 1 << 20072;
    QTest::newRow("Ctrl+S") << int('S') << C << 1 << 20018;
    QTest::newRow("Ctrl+N") << int('N') << C << 1 << 20032;
    QTest::newRow("Ctrl+F4") << 0x73 << C << 1 << 20013;
    QTest::newRow("Ctrl+Shift+S") << int('S') << (C | S) << 1 << 20021;
    QTest::newRow("Ctrl+Shift+N") << int('N') << (C | S) << 1 << 20031;
    QTest::newRow("Ctrl+Shift+F") << int('F') << (C | S) << 1 << 0;
    QTest::newRow("Ctrl+F3") << 0x72 << C << 1 << 0;
    QTest::newRow("Ctrl+A") << int('A') << C << 1 << 0;
    // Alt added to Ctrl+S must not save: the key is left alone, with answer 0 and no command.
    QTest::newRow("Ctrl+Alt+S") << int('S') << (C | A) << 0 << 0;
    QTest::newRow("F2") << 0x71 << 0 << 1 << 20065;
    QTest::newRow("F3") << 0x72 << 0 << 1 << 20037;
    // Shift does not change the command: F3 and Shift+F3 both give 20037.
    QTest::newRow("Shift+F3") << 0x72 << S << 1 << 20037;
    QTest::newRow("F4") << 0x73 << 0 << 1 << 20038;
    QTest::newRow("Alt+F5") << 0x74 << A << 1 << 20025;
    QTest::newRow("Ctrl+Alt+F6") << 0x75 << (C | A) << 1 << 60001;
    QTest::newRow("Esc, panel hidden") << 0x1B << 0 << 1 << 0;
    QTest::newRow("S") << int('S') << 0 << 0 << 0;
    QTest::newRow("pad 1") << 0x61 << 0 << 0 << 0;
}

void tst_editor_commands::hotkeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(int, id);
    Editor e;
    QList<qint32> ran;
    // Returning true keeps the command from being carried out, so rows such as Ctrl+F4 can be
    // tested without closing pages or opening dialogs. The filter only notes the id.
    e.editor.commandFilterForTesting = [&](qint32 command) { return ran << command, true; };
    QCOMPARE(e.editor.rg_HandleHotkey(key, modifiers), answer);
    // The whole list is compared, so a command that ran twice fails the row just as a wrong one
    // does.
    QCOMPARE(ran, id ? QList<qint32>{id} : QList<qint32>{});
}

void tst_editor_commands::heldCtrlSSavesOnce()
{
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "a"));
    Editor e;
    e.open(path);
    typeInto(e.box(), QStringLiteral("x"));
    int saves = 0;
    // Adds 1 for the save command and nothing for others. Returning false lets the command go on,
    // which the check of the file's bytes below needs.
    e.editor.commandFilterForTesting = [&](qint32 command) { return saves += command == 20018, false; };
    // Qt reports a held key as release and press pairs marked as repeats.
    const auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_S, Qt::ControlModifier, QString(), repeat);
        QCoreApplication::sendEvent(e.box(), &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    // Still nothing after one press and three repeats: the save belongs to the real release of S.
    // Saving on each press would write the file again and again while the keys are held.
    QCOMPARE(saves, 0);
    send(QEvent::KeyRelease, false);
    QCOMPARE(saves, 1);
    QCOMPARE(testsupport::readRaw(path), QByteArray("xa"));
    QCOMPARE(e.caption(0), QStringLiteral("a.txt"));
}

void tst_editor_commands::ctrlSWhateverTheReleaseOrder_data()
{
    QTest::addColumn<bool>("ctrlFirst");
    QTest::newRow("S let go first") << false;
    QTest::newRow("Ctrl let go first") << true;
}

// A quick Ctrl+S saves whichever key is let go first: the release of S then carries no Ctrl.
void tst_editor_commands::ctrlSWhateverTheReleaseOrder()
{
    QFETCH(bool, ctrlFirst);
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "a"));
    Editor e;
    e.open(path);
    typeInto(e.box(), QStringLiteral("x"));
    int saves = 0;
    e.editor.commandFilterForTesting = [&](qint32 command) { return saves += command == 20018, false; };
    const auto send = [&](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(e.box(), &event);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    if (ctrlFirst) {
        // From here on no event carries Ctrl, so the editor has to remember that S went down
        // together with it. Looking at the modifiers of the release alone would lose this save.
        send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        send(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier);
    } else {
        send(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier);
        send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    }
    QCOMPARE(saves, 1);
    QCOMPARE(testsupport::readRaw(path), QByteArray("xa"));
    QCOMPARE(e.box()->text(), QStringLiteral("xa"));  // the S typed nothing
    // A plain S afterwards is only a letter.
    send(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);
    send(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier);
    // Had the remembered Ctrl+S outlived its own release, this plain S would have saved again and
    // the count would be 2.
    QCOMPARE(saves, 1);
}

void tst_editor_commands::documentTools()
{
    ShellRecorder shell;
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    e.run(20074);  // a new page has no folder
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("请先保存文件再打开所在文件夹！"));
    QCOMPARE(boxes.asked()[0].owner, &e.editor);
    e.run(60008);
    QCOMPARE(boxes.asked()[1].text, QStringLiteral("全文字数：0"));
    // With nothing selected the link tag is inserted around an empty text. The page is no longer
    // untouched after this, so the file opened next does not take it over.
    e.run(20054);
    QCOMPARE(e.box()->text(), QStringLiteral("<a href=\"\"  target=\"_blank\"></a>"));

    // The "&" in the name shows that the file manager and the clipboard get the real path, not the
    // form with a doubled "&" that menu captions use.
    const QString path = m_home->file(QStringLiteral("a&b.txt"));
    QVERIFY(testsupport::writeRaw(path, "\xEF\xBB\xBF\xE4\xBD\xA0"));  // "你", UTF-8 with its mark
    e.open(path);
    e.run(20074);
    QCOMPARE(shell.shown.size(), 1);
    QCOMPARE(shell.shown[0], plat::fileUriFromPath(path));
    e.run(60007);
    QCOMPARE(plat::recordedClipboardText(), path);

    // The preview is written in the document's encoding and mark, then opened. It holds the
    // document's text: only the user can read it, in a folder only the user can enter.
    const QString previewFolder = m_home->programFolder() + QStringLiteral("/预览");
    const QString preview = previewFolder + QStringLiteral("/浏览器查看.html");
    e.run(60001);
    QCOMPARE(testsupport::readRaw(preview), QByteArray("\xEF\xBB\xBF\xE4\xBD\xA0"));
    QCOMPARE(shell.launched, QList<QByteArray>{plat::fileUriFromPath(preview)});
    // The mask keeps the permission bits along with the set-id and sticky bits and drops the file
    // type, so the comparison is exact.
    QCOMPARE(plat::statPath(previewFolder).mode & 07777, 0700u);
    QCOMPARE(plat::statPath(preview).mode & 07777, 0600u);
    e.run(20001);  // saved as GBK from now on, no mark
    e.run(60001);
    // C4 E3 is "你" in GBK. The preview follows the encoding just chosen although the document has
    // not been saved with it.
    QCOMPARE(testsupport::readRaw(preview), QByteArray("\xC4\xE3"));
    QCOMPARE(shell.launched.size(), 2);

    // A preview that cannot be written opens nothing: the older one would show other text.
    plat::failForTesting(plat::FsOp::Write, m_home->programFolder());
    e.run(60001);
    QCOMPARE(shell.launched.size(), 2);
    QCOMPARE(boxes.asked().last().text,
             QStringLiteral("保存失败：") + preview + QStringLiteral("\r\n") + plat::errorText(EACCES));
    QCOMPARE(testsupport::readRaw(preview), QByteArray("\xC4\xE3"));
}

void tst_editor_commands::homePageAndExplanations()
{
    ShellRecorder shell;
    Editor e;
    int chosen = 0;
    // `chosen` is captured by reference, so the test changes the menu's answer by assigning to it.
    // 0 stands for a menu closed without a choice.
    plat::setModalHandler([&](const plat::ModalRequest&) { return chosen; });
    // Showing the menu is what refreshes its items, so the disabled state of 60003 can be checked
    // only after this call. An index of -1 means the strip itself and not one of its tabs.
    e.editor.rg_ShowPopupMenu(&e.editor.rg_TabStrip, -1);
    QVERIFY(e.editor.rg_TabMenu.isItemDisabled(60003));
    // Running the command directly passes over the disabled item, so the command itself has to
    // cope with a missing address.
    e.run(60003);
    QVERIFY(shell.launched.isEmpty());

    // `rg_SetText` writes into the section chosen here. The second address further down relies on
    // the same section still being current.
    rg_SharedControlStateStore.setCurrentSection(QStringLiteral("品牌横幅"));
    rg_SharedControlStateStore.rg_SetText(QStringLiteral("记事本主页地址"),
                                          QStringLiteral("https://example.com/editor"));
    chosen = 60003;
    e.editor.rg_ShowPopupMenu(&e.editor.rg_TabStrip, -1);
    QVERIFY(!e.editor.rg_TabMenu.isItemDisabled(60003));
    QCoreApplication::processEvents();  // the chosen item arrives as the window's command
    QCOMPARE(shell.launched, QList<QByteArray>{"https://example.com/editor"});

    // A home page that is not a web address is not opened.
    rg_SharedControlStateStore.rg_SetText(QStringLiteral("记事本主页地址"), QStringLiteral("/bin/sh"));
    e.run(60003);
    QCOMPARE(shell.launched.size(), 1);

    // Both explanations show in the input box's information mode.
    struct Shown {
        QString title;
        QString text;
        bool readOnly = false;
    } shown;
    for (const int id : {60004, 20064}) {
        // Queued before the command runs, so that it fires while the command is still showing the
        // box; queued afterwards, nothing would be there to close it. By the time `run` returns,
        // `shown` is filled in.
        QTimer::singleShot(0, [&] {
            auto& box = rg_Velmora_MingLingJi::rg_SharedInputBox();
            // A hidden confirm button is taken as the sign of the information mode, which has
            // nothing to confirm.
            shown = {box.window()->windowTitle(), box.input()->rg_GetText(),
                     box.button(rg_Velmora_MingLingJi::rg_VelmoraShuRuKuangLei::ConfirmId)->isHidden()};
            box.window()->close();
        });
        e.run(id);
        if (id == 60004) {
            QCOMPARE(shown.title, QStringLiteral("疑点说明"));
            QVERIFY(shown.text.startsWith(QStringLiteral("做这个记事本")));
            QVERIFY(shown.text.endsWith(
                QStringLiteral("如果要保存为其它编码，直接右键标签页切换编码再保存或另存为。\r\n\r\n"
                               "后续还会进一步优化。")));
        } else {
            QCOMPARE(shown.title, QStringLiteral("信息："));
            QVERIFY(shown.text.contains(QStringLiteral("整除\\ 幂数^ 平方根&\r\n可以在任何位置")));
        }
        QVERIFY(shown.readOnly);
    }
}

void tst_editor_commands::openDialogOpensEveryChosenFile()
{
    const QString a = m_home->file(QStringLiteral("a.txt"));
    const QString b = m_home->file(QStringLiteral("b.txt"));
    QVERIFY(testsupport::writeRaw(a, "a"));
    QVERIFY(testsupport::writeRaw(b, "b"));
    Editor e;
    QString title;
    QStringList filters;
    QString sizeShown;
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        auto* dialog = qobject_cast<QFileDialog*>(request.subject);
        if (!dialog)
            return 0;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        // The names typed into the dialog below are relative, so they are looked up in this
        // folder.
        dialog->setDirectory(m_home->path());
        // The list's sizes in Chinese whatever the locale, as in the save dialog (read on a thread
        // of Qt's own).
        dialog->show();
        const auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The folder is listed in the background, so the row may not be there yet. The loop waits
        // at most 200 times 25 ms, about five seconds; after that the size stays empty and the
        // comparison below fails instead of the test hanging.
        for (int i = 0; i < 200 && sizeShown.isEmpty(); ++i) {
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                // Column 0 holds the name and column 1 the size. The file has a single byte, hence
                // "1 字节".
                if (list->model()->index(row, 0, list->rootIndex()).data().toString() == QLatin1String("a.txt"))
                    sizeShown = list->model()->index(row, 1, list->rootIndex()).data().toString();
            }
            if (sizeShown.isEmpty())
                QTest::qWait(25);
        }
        // Several names, each in double quotes and parted by blanks, are how QFileDialog takes
        // more than one file in its name field.
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(QStringLiteral("\"a.txt\" \"b.txt\""));
        return int(QDialog::Accepted);
    });
    e.run(20058);
    QCOMPARE(title, QStringLiteral("打开文件，可选多个："));
    QCOMPARE(filters.size(), 3);
    QCOMPARE(filters[0],
             QStringLiteral("常见文件(*.htm;*.html;*.txt;*.ini;*.css;*.js) (*.htm *.html *.txt *.ini *.css *.js)"));
    QCOMPARE(filters[2], QStringLiteral("全部文件(*.*) (*)"));
    QCOMPARE(sizeShown, QStringLiteral("1 字节"));
    QCOMPARE(e.editor.rg_Documents.size(), size_t(2));  // the untouched first page took the first file
    QCOMPARE(e.editor.rg_Documents[0]->rg_Path, a);
    QCOMPARE(e.editor.rg_Documents[1]->rg_Path, b);
    // The first of the chosen files becomes current, not the one opened last.
    QCOMPARE(e.current()->rg_Path, a);
}

void tst_editor_commands::printing()
{
    Editor e;
    QTest::keyClicks(e.box(), QStringLiteral("print me"));
    const QString pdf = m_home->file(QStringLiteral("out.pdf"));
    int answer = QDialog::Rejected;
    QPrinter* asked = nullptr;
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        auto* dialog = qobject_cast<QPrintDialog*>(request.subject);
        if (!dialog)
            return 0;
        // Keeps the dialog's printer for the check below and sends its output to a file. A name
        // ending in .pdf makes QPrinter write a PDF, so no real printer is needed.
        asked = dialog->printer();
        asked->setOutputFileName(pdf);
        return answer;
    });
    e.run(20047);  // cancelled: nothing printed
    QVERIFY(asked);
    // The dialog has to work on the editor's own printer object, or the choices made in it would
    // not reach the print job.
    QCOMPARE(asked, e.editor.rg_Printer.get());
    // The output name was set before the dialog was refused, so a missing file shows that the
    // refusal itself stopped the printing.
    QVERIFY(!plat::pathExists(pdf));
    answer = QDialog::Accepted;
    e.run(20047);
    QVERIFY(testsupport::readRaw(pdf).startsWith("%PDF"));
}

// The three editors follow each other within one test, so the store is not cleared between them:
// each finds what the ones before it saved.
void tst_editor_commands::settingsRoundTrip()
{
    {
        // First run: the defaults, saved into the embedded editor's section.
        Editor e(true);
        auto& menu = e.editor.rg_TabMenu;
        QVERIFY(menu.isItemChecked(20040) && menu.isItemChecked(20060) && menu.isItemChecked(20061));
        QVERIFY(menu.isItemChecked(20030) && !menu.isItemChecked(20059) && !menu.isItemChecked(20033));
        QVERIFY(!menu.isItemDisabled(20059) && !menu.isItemDisabled(20061));
        QVERIFY(menu.isItemDisabled(20073));
        e.run(20040);  // saved at once
        QCOMPARE(e.setting(EmbeddedSection, QStringLiteral("菜单回车运算")), QStringLiteral("假"));
        // 20059 and 20061 depend on 20040: switching it off disables both, and the next start has
        // to restore that state as well.
        QVERIFY(menu.isItemDisabled(20059) && menu.isItemDisabled(20061));
        e.run(20034);
        QVERIFY(e.editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags change, so staying on top needs a new show. Without
        // this check the editor could vanish on the command and the flag test would still pass.
        QVERIFY(e.editor.isVisible());
        QCOMPARE(e.setting(EmbeddedSection, QStringLiteral("菜单总在最前")), QStringLiteral("真"));
        // An embedded editor leaves the association key out altogether, and its item 20073 is
        // disabled.
        QCOMPARE(e.setting(EmbeddedSection, QStringLiteral("菜单默认打开TXT文件")), QStringLiteral("<missing>"));
        QVERIFY(e.setting(EmbeddedSection, QStringLiteral("窗口位置<DPI1>主窗口")).contains(QLatin1Char(',')));
        // The key is there with an empty value. A key that had not been written would read as
        // "<missing>".
        QCOMPARE(e.setting(EmbeddedSection, QStringLiteral("最近打开文件")), QString());
    }
    {
        // The next start restores them.
        Editor e(true);
        QVERIFY(e.editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!e.editor.rg_TabMenu.isItemChecked(20040));
        QVERIFY(e.editor.rg_TabMenu.isItemDisabled(20059) && e.editor.rg_TabMenu.isItemDisabled(20061));
    }
    {
        // A standalone editor has its own section and keeps the association key.
        Editor e(false);
        QVERIFY(!e.editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(e.editor.rg_TabMenu.isItemChecked(20040));
        // The argument picks the direction: 1 saves the settings and 0 loads them.
        e.editor.rg_LoadOrSaveSettings(1);
        QCOMPARE(e.setting(QStringLiteral("主界面"), QStringLiteral("菜单默认打开TXT文件")), QStringLiteral("假"));
        e.run(20073);  // no file association here
        QVERIFY(!e.editor.rg_TabMenu.isItemChecked(20073));
    }
}

void tst_editor_commands::recentFilesAreTrimmedWhenSaved()
{
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files << m_home->file(QStringLiteral("f%1.txt").arg(i));
        QVERIFY(testsupport::writeRaw(files.last(), "x"));
    }
    const QString piped = m_home->file(QStringLiteral("a|b.txt"));
    QVERIFY(testsupport::writeRaw(piped, "x"));
    Editor e(true);
    // Saves the settings and returns the stored list as raw text, so each case below sets
    // `rg_RecentFiles` and compares the outcome.
    const auto saved = [&] {
        e.editor.rg_LoadOrSaveSettings(1);
        return e.setting(EmbeddedSection, QStringLiteral("最近打开文件"));
    };
    const QString &a = files[0], &b = files[1], &c = files[2];
    e.editor.rg_RecentFiles = {a, b, a, c};
    // The list runs from oldest to newest, and a file named twice keeps its later place: a, b, a,
    // c becomes b, a, c.
    QCOMPARE(saved(), QStringList({b, a, c}).join(QLatin1Char('|')));
    e.editor.rg_RecentFiles = files;
    // At most 30 entries are saved and the oldest go first: of f0 to f39 the last thirty, f10 to
    // f39, remain.
    QCOMPARE(saved(), files.mid(10).join(QLatin1Char('|')));
    // Deleted meanwhile: dropped at the save; a "|" in a path would split it, so it is left out.
    QVERIFY(plat::removeFile(c));
    e.editor.rg_RecentFiles = {a, piped, b, c};
    QCOMPARE(saved(), QStringList({a, b}).join(QLatin1Char('|')));
    // Trimming applies to the text that is saved. The list in memory keeps its four entries,
    // including the deleted file.
    QCOMPARE(e.editor.rg_RecentFiles.size(), 4);

    // Loading splits and trims, and does not test the files.
    rg_SharedControlStateStore.setCurrentSection(EmbeddedSection);
    // The value holds blanks, an empty entry between the two bars and a file that does not exist.
    // The blanks and the empty entry must go, while the missing file stays in the list until a
    // save.
    rg_SharedControlStateStore.rg_SetText(QStringLiteral("最近打开文件"), QStringLiteral(" /x/gone.txt || ") + a);
    e.editor.rg_LoadOrSaveSettings(0);
    QCOMPARE(e.editor.rg_RecentFiles, QStringList({QStringLiteral("/x/gone.txt"), a}));
}

// A name in GBK bytes shows in Chinese in the recent-files menu, and the settings keep it as valid
// text that reads back to its bytes; settings that hold the older form still read.
void tst_editor_commands::recentFileNamedInGbk()
{
    const QString settingsPath = rg_Velmora_MingLingJi::rg_VelmoraNeiCunPeiZhiJiLei::settingsFilePath();
    rg_SharedControlStateStore.rg_LoadFromFile(settingsPath, 2);
    // The name is put together as bytes because it is GBK and not valid UTF-8.
    const QByteArray bytes = plat::pathToBytes(m_home->path()) + "/\xB1\xA8\xB8\xE6\xD2\xBB.txt";
    QVERIFY(testsupport::writeRaw(bytes, "x"));
    const QString path = plat::pathFromBytes(bytes);
    // Makes sure that the path really carries escaped bytes; with an ordinary name the rest of the
    // test would prove nothing.
    QVERIFY(plat::hasEscapedBytes(path));
    QMenu* popped = nullptr;
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        popped = qobject_cast<QMenu*>(request.subject);
        return 0;
    });
    {
        Editor e(true);
        e.open(path);
        QCOMPARE(e.caption(e.editor.rg_CurrentIndex), QStringLiteral("报告一.txt"));
        // The right button on the strip beside the tabs.
        auto& strip = e.editor.rg_TabStrip;
        // Four pixels from the right edge the click lands beside the tabs, so the strip's own menu
        // opens and not that of a tab.
        QTest::mouseClick(&strip, Qt::RightButton, Qt::NoModifier, QPoint(strip.width() - 4, strip.height() / 2));
        QCOMPARE(popped, e.editor.rg_TabMenu.topMenu(1));
        QCOMPARE(e.editor.rg_TabMenu.itemCaption(60000), m_home->path() + QStringLiteral("/报告一.txt"));
        // The caption is for reading and cannot be turned back into the file's bytes by the menu,
        // so the map keeps the exact path for each item id.
        QCOMPARE(e.editor.rg_RecentMenuMap.value(60000), path);
        e.editor.rg_LoadOrSaveSettings(1);
    }
    const QByteArray file = testsupport::readRaw(settingsPath);
    QVERIFY(file.startsWith("\xFF\xFE"));
    // The first two bytes are the UTF-16 little-endian mark just checked, so they are skipped
    // before the text is decoded.
    const QString text =
        rg_Velmora_MingLingJi::rg_VelmoraNeiCunPeiZhiJiLei::textFromUtf16Le(QByteArrayView(file).sliced(2));
    QVERIFY2(text.isValidUtf16(), "the settings hold a lone surrogate");
    // Each byte of the name is written as "%" and two hex digits: B1 A8 becomes "%B1%A8". That is
    // plain text and can be turned back into the same bytes.
    QVERIFY2(text.contains(QStringLiteral("/%B1%A8%B8%E6%D2%BB.txt")), qPrintable(text));
    // Reads the settings back from disk, so the next editor's list comes from the saved file and
    // not from values left in memory.
    rg_SharedControlStateStore.rg_LoadFromFile(settingsPath, 2);
    {
        Editor e(true);
        QCOMPARE(e.editor.rg_RecentFiles, QStringList{path});
    }
    // The older form: the escaped path itself.
    rg_SharedControlStateStore.setCurrentSection(EmbeddedSection);
    rg_SharedControlStateStore.rg_SetText(QStringLiteral("最近打开文件"), path);
    QVERIFY(rg_SharedControlStateStore.rg_SaveToFile());
    rg_SharedControlStateStore.rg_LoadFromFile(settingsPath, 2);
    Editor e(true);
    QCOMPARE(e.editor.rg_RecentFiles, QStringList{path});
}

void tst_editor_commands::popupMenus()
{
    Editor e;
    auto& menu = e.editor.rg_TabMenu;
    QMenu* popped = nullptr;
    QPoint at;
    int chosen = 0;
    // Notes which menu was asked for and where, and answers with `chosen` as if the user had
    // picked that id. Requests of another kind get 0.
    plat::setModalHandler([&](const plat::ModalRequest& request) {
        popped = qobject_cast<QMenu*>(request.subject);
        at = request.position;
        return request.kind == plat::ModalKind::PopupMenu ? chosen : 0;
    });
    const auto rightClickStrip = [&] { e.editor.rg_ShowPopupMenu(&e.editor.rg_TabStrip, -1); };

    rightClickStrip();
    QCOMPARE(popped, menu.topMenu(1));
    // With no recent files the first item stays in the menu as a disabled placeholder.
    QCOMPARE(menu.itemCaption(60000), QStringLiteral("无"));
    QVERIFY(menu.isItemDisabled(60000));

    QStringList files;
    for (int i = 0; i < 35; ++i) {
        files << m_home->file(QStringLiteral("f%1.txt").arg(i));
        QVERIFY(testsupport::writeRaw(files.last(), "x"));
    }
    const QString amp = m_home->file(QStringLiteral("a&b.txt"));
    QVERIFY(testsupport::writeRaw(amp, "x"));
    e.editor.rg_RecentFiles = files;
    // The list now has a repeated file, a name with "&" and a file that was not created. The menu
    // shows the newest first, so amp comes on top, then f3 at its later place, then f34 and so on
    // downwards; the missing file is left out.
    e.editor.rg_RecentFiles << files[3] << amp << m_home->file(QStringLiteral("gone.txt"));
    for (int pass = 0; pass < 2; ++pass) {  // a second refresh gives the same items
        rightClickStrip();
        // A single "&" in a menu caption marks the shortcut letter and is not shown, so it is
        // doubled. The map below keeps the plain path.
        QCOMPARE(menu.itemCaption(60000), QString(amp).replace(QStringLiteral("&"), QStringLiteral("&&")));
        QVERIFY(!menu.isItemDisabled(60000));
        QCOMPARE(e.editor.rg_RecentMenuMap.value(60000), amp);
        QCOMPARE(menu.itemCaption(60101), files[3]);
        QCOMPARE(menu.itemCaption(60102), files[34]);
        // From 60102 with f34, each id further goes one file back: 60129 is 27 further and holds
        // f7. With 60000 and 60101 to 60129 the menu is full at 30 files, so 60130 must not exist.
        QCOMPARE(menu.itemCaption(60129), files[7]);
        QVERIFY(!menu.item(60130));
    }
    e.editor.rg_RecentFiles = {files[0]};
    rightClickStrip();
    QCOMPARE(menu.itemCaption(60000), files[0]);
    // A shorter list has to remove the items of the longer one, or old entries could still be
    // chosen.
    QVERIFY(!menu.item(60101));

    // A chosen recent file opens once the menu has closed.
    e.editor.rg_RecentFiles = {files[1], files[2]};
    chosen = 60101;
    rightClickStrip();
    // The choice is only queued while the menu call is running. The file opens when the events are
    // handled on the next line.
    QVERIFY(e.current()->rg_Path != files[1]);
    QCoreApplication::processEvents();
    QCOMPARE(e.current()->rg_Path, files[1]);

    // A tab's menu: the tab's document becomes current first, and is loaded.
    chosen = 0;
    // The new page becomes current, so the menu for tab 0 really has to switch documents.
    e.run(20032);
    e.editor.rg_ShowPopupMenu(&e.editor.rg_TabStrip, 0);
    QCOMPARE(popped, menu.topMenu(0));
    QCOMPARE(e.editor.rg_CurrentIndex, 0);
    QCOMPARE(e.current()->rg_LoadState, 1);
    // The menu opens three pixels right of and below the pointer.
    QCOMPARE(at, plat::ui::cursorPos() + QPoint(3, 3));

    // Another source does nothing.
    popped = nullptr;
    e.editor.rg_ShowPopupMenu(&e.editor, -1);
    QCOMPARE(popped, nullptr);
}

// Supplies a `main` that creates the QApplication, which the widgets in these tests need, and runs
// the test slots.
QTEST_MAIN(tst_editor_commands)
#include "tst_editor_commands.moc"
