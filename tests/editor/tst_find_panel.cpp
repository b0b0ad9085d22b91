// The editor's find and replace panel, driven through the real editor window: its layout, options,
// settings and keys, finding (plain, whole word, regular expression, with wrap-around) and
// replacing (once, upward, all as plain text and by regular expression).
#include "app/startup.h"
#include "controls/control_state_store.h"
#include "editor/editor_window.h"
#include "platform/codepage.h"
#include "platform/deelx_tool.h"
#include "platform/message_box.h"
#include "platform/ui/scale.h"
#include "support/test_support.h"
#include "util/ui/dpi_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QtTest>

using namespace rg_Quorin_app;
using rg_Velmora_MingLingJi::rg_SharedControlStateStore;
using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;
using Panel = rg_ChaZhaoTiHuanMianBanLei;

namespace {

// Section of the shared control state store that holds the panel's values. The tests read it
// directly, so a panel saving under another section would give "<missing>" or an empty text
// instead of the value.
const QString PanelSection = QStringLiteral("查找替换面板");
constexpr int Ctrl = 0x2000;

// Owns one real editor window and gives the tests short ways to drive its panel and read its
// document. Positions and lengths are UTF-8 byte offsets, as Scintilla counts them: in "世a" the
// "a" stands at 3, not at 1.
struct Editor {
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    // A reference into editor, so it has to be declared after it: members are built in the order
    // of declaration.
    Panel& panel = editor.rg_FindPanel;
    explicit Editor(bool embedded = true)
    {
        // Set before rg_CreateWindow, so that the window is built with the flag already in place.
        editor.rg_Embedded = embedded ? 1 : 0;
        editor.rg_CreateWindow(nullptr, 900, 500);
        editor.show();
        // Lets the pending show and layout events run, so that the geometry a test reads next is
        // settled.
        QCoreApplication::processEvents();
    }
    // Asked for anew on every call, because closing documents replaces the current page and a kept
    // pointer would then point to a deleted box.
    Box* box() const { return editor.rg_GetCurrentEditBox(); }
    // Runs a menu command by its number: 20072 shows or hides the panel, 20071 opens it with the
    // document's selection, 20037 finds next and 20017 closes every document.
    void run(qint32 id) { editor.rg_ExecuteMenuCommand(&editor, 0, id); }
    // The panel's window made (hidden) and the document's text and line-break mode set.
    void prepare(const QByteArray& text, long eolMode = Box::SC_EOL_CRLF)
    {
        // The first 20072 makes and shows the window, the second hides it again. A later prepare()
        // in the same test skips both, since another pair of toggles is needed only to create the
        // window and its boxes.
        if (!panel.hasWindow()) {
            run(20072);
            run(20072);
        }
        // The mode does not convert the text set below; it tells the panel which line break to use
        // for the boxes' texts. The caller passes a text whose breaks already fit the mode.
        box()->SendScintilla(Box::SCI_SETEOLMODE, eolMode);
        // Scintilla reads this text up to its first zero byte, so a document prepared here cannot
        // hold one; zeros come in only through replacements.
        box()->SendScintilla(Box::SCI_SETTEXT, 0UL, text.constData());
        // Together with the emptied undo buffer this makes the new text the unchanged state:
        // modified() is false and SCI_CANUNDO gives 0 until the panel really changes something.
        box()->SendScintilla(Box::SCI_SETSAVEPOINT);
        box()->SendScintilla(Box::SCI_EMPTYUNDOBUFFER);
    }
    void setFind(const QString& text) { Panel::setBoxText(panel.rg_FindBox, text); }
    void setReplace(const QString& text) { Panel::setBoxText(panel.rg_ReplaceBox, text); }
    QByteArray bytes() const
    {
        // The length is asked for separately because the text may hold zero bytes. The QByteArray
        // copies the characters, since Scintilla's pointer is good only until the next change of
        // the document.
        const long n = box()->SendScintilla(Box::SCI_GETTEXTLENGTH);
        return QByteArray(reinterpret_cast<const char*>(box()->SendScintilla(Box::SCI_GETCHARACTERPOINTER)), n);
    }
    long caret() const { return box()->SendScintilla(Box::SCI_GETCURRENTPOS); }
    QPair<long, long> selection() const
    {
        // Start and end come in ascending order wherever the caret is, and are equal when nothing
        // is selected.
        return {box()->SendScintilla(Box::SCI_GETSELECTIONSTART), box()->SendScintilla(Box::SCI_GETSELECTIONEND)};
    }
    bool modified() const { return box()->SendScintilla(Box::SCI_GETMODIFY) != 0; }
    // The event goes straight to the button, so a click works on the hidden panel that prepare()
    // leaves behind.
    void click(Panel::Button& button) { QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5)); }
    QString stored(const QString& key) const
    {
        // The fallback text tells a key that was never stored from one stored with an empty value.
        return rg_SharedControlStateStore.rg_GetRawText(PanelSection, key, QStringLiteral("<missing>"));
    }
};

// The texts of the message boxes in the order they were asked, so that one comparison checks both
// their number and their wording; an empty list means that nothing was shown.
QStringList texts(const testsupport::ScriptedMessageBoxes& boxes)
{
    QStringList result;
    for (const plat::MessageBoxRequest& r : boxes.asked())
        result << r.text;
    return result;
}

}  // namespace

// Each test builds its own Editor, but the store, the code page, the scale factor and the message
// box handler belong to the whole process, so init() and cleanup() set them back around every
// test. The clipboard is left alone, so a test that pastes fills or clears it first.
class tst_find_panel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void openingPlacesThePanel();
    void optionRules();
    void settingsAreSavedAndLoaded();
    void mainWindowClosingSavesThePanel();
    // Qt Test calls a _data slot once and then the slot it is named after once for each row, with
    // init() and cleanup() around every row, so no row sees the state of another.
    void find_data();
    void find();
    void findTextWithLineBreak_data();
    void findTextWithLineBreak();
    void regexFindOnALongRun();
    void regexErrorsChangeNothing();
    void replaceAll_data();
    void replaceAll();
    void replaceAllUndoesAsOneStep();
    void replaceOnce();
    void boxKeys();
    void takingTheSelection();
    void pasteButtons();
    void queuedClickAfterTheDocumentClosed();
    void grabs();

private:
    // Held by pointer so that each test gets a new home, made in init() and dropped in cleanup().
    std::unique_ptr<testsupport::TempHome> m_home;
};

void tst_find_panel::init()
{
    // Made before anything that may look for settings, so that the paths a test uses lie in its
    // own home.
    m_home = std::make_unique<testsupport::TempHome>();
    // An empty store makes each test a first run: the boxes hold their initial texts and the
    // options start unchecked, unless the test loads a settings file itself.
    rg_SharedControlStateStore.rg_Clear();
    // Fixed, so that the results do not depend on the code page of the machine running the tests.
    plat::setSystemCodePageForTesting(936);
    // At 1.0 design pixels equal screen pixels, so a test can compare with plain numbers such as
    // the panel's height of 108.
    plat::ui::setScaleFactorForTesting(1.0);
}

void tst_find_panel::cleanup()
{
    // This runs even when a failed check has left the test early, so the resets stand here and not
    // at the end of the tests.
    plat::setMessageBoxHandler({});
    plat::setSystemCodePageForTesting(0);
    // grabs() ends at a scale of 1.5, which the next test must not inherit.
    plat::ui::setScaleFactorForTesting(1.0);
    // Objects given to deleteLater() are deleted here, while the temporary home still exists; the
    // order with the reset below matters for anything that touches files on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_home.reset();
}

void tst_find_panel::openingPlacesThePanel()
{
    Editor e;
    // The panel's window is made on first use, not together with the editor window.
    QVERIFY(!e.panel.hasWindow());
    e.run(20072);
    QVERIFY(e.panel.hasWindow());
    QVERIFY(e.panel.isVisible());
    QCOMPARE(e.panel.objectName(), QStringLiteral("65535"));
    const int status = e.editor.rg_StatusBar->height();
    // The panel spans the full width and its bottom edge touches the status bar: with a client
    // height h and a status bar of s, it starts at h - s - 108.
    QCOMPARE(e.panel.geometry(), QRect(0, e.editor.height() - status - 108, e.editor.width(), 108));
    // The document ends where the panel begins; the close button sits at the panel's right edge.
    QCOMPARE(e.box()->geometry().bottom() + 1, e.panel.y());
    // QRect::right() is the last column inside the rectangle, one less than left plus width, hence
    // the extra 1 beside the edge width.
    QCOMPARE(e.panel.rg_CloseButton.geometry().right(), e.panel.width() - 1 - Panel::EdgeWidth);
    // First run: the boxes hold their initial texts, and "\w" waits for the regex option.
    QCOMPARE(Panel::boxText(e.panel.rg_FindBox),
             QStringLiteral("要查找的内容，支持多行内容，按下Ctrl+回车键开始查找。"));
    QCOMPARE(Panel::boxText(e.panel.rg_ReplaceBox), QStringLiteral("查找到后替换成的内容"));
    // Disabled is a state of the panel's own button, apart from rg_Checked, so an option can be
    // disabled and still checked.
    QCOMPARE(e.panel.rg_WordClassCheck.rg_VisualState, qint32(Panel::Button::Disabled));
    // -1 means that no match is remembered: the next search starts at the beginning of the
    // document, or at its end when going backward.
    QCOMPARE(e.panel.rg_LastFound, -1);
    QCOMPARE(e.panel.rg_RegexCheck.rg_TipText, QStringLiteral("Perl兼容正则表达式"));

    e.editor.resize(1000, 600);
    // No events are processed after the resize, so the panel has to be laid out again within the
    // resize itself.
    QCOMPARE(e.panel.width(), 1000);
    QCOMPARE(e.panel.y(), 600 - status - 108);
    QCOMPARE(e.panel.rg_CloseButton.geometry().right(), 1000 - 1 - Panel::EdgeWidth);

    // Ctrl+G again, and Esc, hide it; the document reaches the status bar again.
    e.run(20072);
    QVERIFY(e.panel.isHidden());
    QCOMPARE(e.box()->geometry().bottom() + 1, e.editor.height() - status);
    e.run(20072);
    // The result 1 says that the key was taken.
    QCOMPARE(e.editor.rg_HandleHotkey(0x1B, 0), 1);
    QVERIFY(e.panel.isHidden());
    // The window's own focusWidget() is compared, not the application's, so the check holds even
    // when the window is not the active one.
    QCOMPARE(e.editor.focusWidget(), e.box());
    QCOMPARE(e.editor.rg_HandleHotkey(0x1B, 0), 1);  // a second Esc does nothing

    // A double click on the panel's own background closes it, as the close button does.
    e.run(20072);
    // This point lies in a gap between the controls, so the panel itself gets the double click;
    // grabs() checks the background colour at the same x.
    QTest::mouseDClick(&e.panel, Qt::LeftButton, {}, QPoint(plat::ui::designToPixels(337), 60));
    QVERIFY(e.panel.isHidden());
}

void tst_find_panel::optionRules()
{
    Editor e;
    e.prepare("x");
    Panel& p = e.panel;
    e.click(p.rg_WholeWordCheck);
    QVERIFY(p.rg_WholeWordCheck.rg_Checked);
    e.click(p.rg_RegexCheck);  // exclusive with whole word, and enables "\w"
    QVERIFY(p.rg_RegexCheck.rg_Checked && !p.rg_WholeWordCheck.rg_Checked);
    QCOMPARE(p.rg_WordClassCheck.rg_VisualState, qint32(Panel::Button::Normal));
    e.click(p.rg_WordClassCheck);
    QVERIFY(p.rg_WordClassCheck.rg_Checked);
    e.click(p.rg_RegexCheck);  // unchecking leaves both unchecked; "\w" disabled but still checked
    QVERIFY(!p.rg_RegexCheck.rg_Checked && !p.rg_WholeWordCheck.rg_Checked);
    QCOMPARE(p.rg_WordClassCheck.rg_VisualState, qint32(Panel::Button::Disabled));
    // The click on a disabled option is ignored: a toggle here would have cleared the check that
    // was set before.
    e.click(p.rg_WordClassCheck);
    QVERIFY(p.rg_WordClassCheck.rg_Checked);
    // Options and typing in the find box restart the search; typing in the replace box does not.
    p.rg_LastFound = 5;
    // The 5 is just a value other than -1, which makes a reset visible.
    e.click(p.rg_MatchCaseCheck);
    QCOMPARE(p.rg_LastFound, -1);
    p.rg_LastFound = 5;
    // The replacement plays no part in where the next match is, so the remembered place has to
    // survive this.
    QTest::keyClicks(p.rg_ReplaceBox, "r");
    QCOMPARE(p.rg_LastFound, 5);
    QTest::keyClicks(p.rg_FindBox, "f");
    QCOMPARE(p.rg_LastFound, -1);
}

void tst_find_panel::settingsAreSavedAndLoaded()
{
    using rg_Velmora_MingLingJi::rg_VelmoraNeiCunPeiZhiJiLei;
    const QString ini = rg_VelmoraNeiCunPeiZhiJiLei::settingsFilePath();
    rg_SharedControlStateStore.rg_LoadFromFile(ini, 0);
    {
        // The inner block destroys this editor before the file is read back, so the second one can
        // get its values only from what was saved.
        Editor e;
        e.prepare("x");
        e.click(e.panel.rg_MatchCaseCheck);
        e.click(e.panel.rg_RegexCheck);
        // Two kinds of line break on purpose: both have to come out as the same separator in the
        // store and as "\r\n" when loaded.
        e.setFind(QStringLiteral("a\rb\r\nc"));
        e.setReplace(QStringLiteral("r"));
        // The close query keeps the values in the store; closing the panel writes the file.
        e.editor.rg_OnCloseQuery();
        // Each line break is stored as one \x1E character, which keeps a text of several lines on
        // one line of the settings file. The literal is split because "\x1Eb" would take the b as
        // another hex digit.
        QCOMPARE(e.stored(QStringLiteral("编辑框查找内容")), QStringLiteral("a\x1E"
                                                                            "b\x1E"
                                                                            "c"));
        // Changed after the close query, so "r2" can reach the file only through the close
        // button's own save.
        e.setReplace(QStringLiteral("r2"));
        e.panel.rg_HandleButtonClick(&e.panel.rg_CloseButton, 0);
        // A checked option is stored as 真, an unchecked one as 假.
        QCOMPARE(e.stored(QStringLiteral("Velmora选中框区分大小写")), QStringLiteral("真"));
        QCOMPARE(e.stored(QStringLiteral("Velmora选中框正则查找")), QStringLiteral("真"));
        QCOMPARE(e.stored(QStringLiteral("Velmora选中框完整匹配")), QStringLiteral("假"));
        QCOMPARE(e.stored(QStringLiteral("Velmora选中框\\w等于[a-z0-9A-Z]")), QStringLiteral("假"));
    }
    // Read back from the file: the close button wrote it.
    rg_SharedControlStateStore.rg_LoadFromFile(ini, 1);
    Editor e;
    e.run(20072);
    QVERIFY(e.panel.rg_MatchCaseCheck.rg_Checked && e.panel.rg_RegexCheck.rg_Checked);
    // Loading a checked regex option also has to enable "\w", as a click on the option does.
    QCOMPARE(e.panel.rg_WordClassCheck.rg_VisualState, qint32(Panel::Button::Normal));
    QCOMPARE(Panel::boxText(e.panel.rg_FindBox), QStringLiteral("a\r\nb\r\nc"));
    QCOMPARE(Panel::boxText(e.panel.rg_ReplaceBox), QStringLiteral("r2"));
}

void tst_find_panel::mainWindowClosingSavesThePanel()
{
    const QString ini = m_home->programFolder() + QStringLiteral("/软件配置.ini");
    {
        // The whole program is destroyed at the end of this block, so nothing read below can come
        // from a live panel.
        rg_startup_class program;
        QCOMPARE(program.rg_RunStart(), 1);
        rg_ZhuChuangKouLei& w = program.rg_MainWindow;
        rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor = w.rg_GetTextEditorWindow();
        QVERIFY(editor);
        // Opening the panel makes its boxes, so this has to come before the find text is set.
        editor->rg_ExecuteMenuCommand(editor, 0, 20072);
        Panel::setBoxText(editor->rg_FindPanel.rg_FindBox, QStringLiteral("kept at closing"));
        QVERIFY(w.close());
    }
    // Saved into the store without a write of its own; the main window's write took it along.
    rg_SharedControlStateStore.rg_Clear();
    // The store was emptied just before, so the text can come back only from the file.
    rg_SharedControlStateStore.rg_LoadFromFile(ini, 1);
    QCOMPARE(rg_SharedControlStateStore.rg_GetRawText(PanelSection, QStringLiteral("编辑框查找内容"), QString()),
             QStringLiteral("kept at closing"));
}

void tst_find_panel::find_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("options");  // c: match case, w: whole word, r: regex, k: "\w" rewrite
    QTest::addColumn<int>("caret");        // -1: the search starts at the beginning or end
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("start");  // expected selection; -1 with the message
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("message");

    // The caret at 8 is the end of the 8 bytes, with nothing left after it, so the search goes
    // round to the match at 0.
    QTest::newRow("next wraps to the first match") << QByteArray("ab ab ab") << "ab"
                                                   << "" << 8 << false << 0 << 2 << "";
    // From 1 the match at 0 is already behind the caret, and the next one starts at 3.
    QTest::newRow("next from the caret") << QByteArray("ab ab ab") << "ab"
                                         << "" << 1 << false << 3 << 5 << "";
    QTest::newRow("previous wraps to the last") << QByteArray("ab ab ab") << "ab"
                                                << "" << 0 << true << 6 << 8 << "";
    QTest::newRow("after typing: from the start") << QByteArray("ab ab") << "ab"
                                                  << "" << -1 << false << 0 << 2 << "";
    QTest::newRow("after typing: from the end") << QByteArray("ab ab") << "ab"
                                                << "" << -1 << true << 3 << 5 << "";
    QTest::newRow("absent") << QByteArray("abc") << "xyz"
                            << "" << 0 << false << -1 << -1 << "找不到：xyz";
    QTest::newRow("absent backward") << QByteArray("abc") << "xyz"
                                     << "" << 0 << true << -1 << -1 << "向上找不到：xyz";
    QTest::newRow("case ignored") << QByteArray("Ab ab") << "ab"
                                  << "" << 0 << false << 0 << 2 << "";
    QTest::newRow("case kept") << QByteArray("Ab ab") << "ab"
                               << "c" << 0 << false << 3 << 5 << "";
    // "cat" also stands at 3 to 6, inside "concat"; only the one at 7 has word borders on both
    // sides.
    QTest::newRow("whole word") << QByteArray("concat cat") << "cat"
                                << "w" << 0 << false << 7 << 10 << "";
    // With both options on, whole word wins and "c.t" is plain text. As a pattern it would have
    // matched "cat" at 0.
    QTest::newRow("whole word over regex") << QByteArray("cat c.t") << "c.t"
                                           << "wr" << 0 << false << 4 << 7 << "";
    QTest::newRow("regex") << QByteArray("xaaay") << "a+"
                           << "r" << 0 << false << 1 << 4 << "";
    QTest::newRow("regex ignores case") << QByteArray("xAAy") << "a+"
                                        << "r" << 0 << false << 1 << 3 << "";
    // "333" reaches from 5 to 8, past the caret at 7, so it is not taken, and neither is its part
    // before the caret. "22" at 2 to 4 is the last match that ends in time.
    QTest::newRow("regex backward") << QByteArray("1 22 333 4") << "\\d{2,}"
                                    << "r" << 7 << true << 2 << 4 << "";
    QTest::newRow("regex backward wraps") << QByteArray("1 22 333") << "\\d{2,}"
                                          << "r" << 1 << true << 5 << 8 << "";
    // The "a" at 3 lies before the starting point 4, and the lookbehind still has to see it.
    // Handing the engine only the text from the caret on would lose this match.
    QTest::newRow("regex lookbehind before the start") << QByteArray("ab ab") << "(?<=a)b"
                                                       << "r" << 4 << false << 4 << 5 << "";
    // Each character takes 3 bytes, so the caret at 9 is character 3. The next match covers
    // characters 4 to 6, which are bytes 12 to 18.
    QTest::newRow("regex in UTF-8 offsets") << QByteArray("你好世界世界") << "世界"
                                            << "r" << 9 << false << 12 << 18 << "";
    // The first kind of character takes 4 bytes but two UTF-16 units. The second "x" is unit 5 and
    // byte 9, so the offsets must be converted and not counted by characters.
    QTest::newRow("regex beyond the BMP") << QByteArray("\xF0\x9F\x98\x80x\xF0\x9F\x98\x80x") << "x"
                                          << "r" << 5 << false << 9 << 10 << "";
    // U+FEFF takes 3 bytes and counts as text, so "b" is at 4. A decoder that dropped it as a byte
    // order mark would shift the match.
    QTest::newRow("regex after a leading U+FEFF") << QByteArray("\xEF\xBB\xBF"
                                                                "ab")
                                                  << "b"
                                                  << "r" << 0 << false << 4 << 5 << "";
    QTest::newRow("regex absent") << QByteArray("abc") << "\\d"
                                  << "r" << 0 << false << -1 << -1 << "找不到：\\d";
    // Inside brackets the rewritten "\w" has to remain part of the set: the match runs from 2 to 7
    // over the hyphen and the underscore.
    QTest::newRow("word class in brackets") << QByteArray("  a-b_c ") << "[\\w-]+"
                                            << "rk" << 0 << false << 2 << 7 << "";
    QTest::newRow("word class alone") << QByteArray("--ab_1--") << "\\w+"
                                      << "rk" << 0 << false << 2 << 6 << "";
}

void tst_find_panel::find()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, find);
    QFETCH(QString, options);
    QFETCH(int, caret);
    QFETCH(bool, backward);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, message);
    // Made before the editor, so that a message box is recorded and answered instead of stopping
    // the test.
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    e.prepare(text);
    Panel& p = e.panel;
    // Setting the fields directly goes round the click rules, which would never leave whole word
    // and regex checked together as the "wr" row needs.
    p.rg_MatchCaseCheck.rg_Checked = options.contains(u'c');
    p.rg_WholeWordCheck.rg_Checked = options.contains(u'w');
    p.rg_RegexCheck.rg_Checked = options.contains(u'r');
    p.rg_WordClassCheck.rg_Checked = options.contains(u'k');
    e.setFind(find);
    if (caret >= 0) {
        e.box()->SendScintilla(Box::SCI_GOTOPOS, static_cast<unsigned long>(caret));
        // Any value but -1 makes the search start from the caret. It has to follow setFind(),
        // since a change in the find box puts it back to -1.
        p.rg_LastFound = 0;
    }
    // F3 and F4 press the panel's buttons without showing it.
    QCOMPARE(e.editor.rg_HandleHotkey(backward ? 0x73 : 0x72, 0), 1);
    QVERIFY(p.isHidden());
    if (start < 0) {
        QCOMPARE(texts(boxes), QStringList{message});
        QCOMPARE(boxes.asked().first().caption, QStringLiteral("信息:"));
        QCOMPARE(boxes.asked().first().flags, plat::MbOk | plat::MbIconWarning);
        QCOMPARE(boxes.asked().first().owner, &p);
        // A failed search forgets the place, so the next one starts from the beginning or the end
        // again.
        QCOMPARE(p.rg_LastFound, -1);
        return;
    }
    QCOMPARE(texts(boxes), QStringList());
    QCOMPARE(e.selection(), qMakePair(long(start), long(end)));
    // The remembered place is the start of the match in bytes, the same number as the selection's
    // start.
    QCOMPARE(p.rg_LastFound, start);
}

void tst_find_panel::findTextWithLineBreak_data()
{
    QTest::addColumn<long>("mode");
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<bool>("regex");
    // Three line-break modes, each once as plain text and once as a pattern, give six rows.
    const struct {
        const char* name;
        long mode;
        const char* eol;
    } modes[] = {{"LF", Box::SC_EOL_LF, "\n"}, {"CRLF", Box::SC_EOL_CRLF, "\r\n"}, {"CR", Box::SC_EOL_CR, "\r"}};
    for (const auto& m : modes) {
        QTest::addRow("%s plain", m.name) << m.mode << QByteArray(m.eol) << false;
        QTest::addRow("%s regex", m.name) << m.mode << QByteArray(m.eol) << true;
    }
}

void tst_find_panel::findTextWithLineBreak()
{
    QFETCH(long, mode);
    QFETCH(QByteArray, eol);
    QFETCH(bool, regex);
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    e.prepare("one" + eol + "two" + eol, mode);
    e.panel.rg_RegexCheck.rg_Checked = regex;
    e.panel.rg_FindBox->clear();
    QTest::keyClicks(e.panel.rg_FindBox, "e");
    // Enter makes a second line in the box, whatever line break the document uses.
    QTest::keyClick(e.panel.rg_FindBox, Qt::Key_Return);  // typed over two lines
    QTest::keyClicks(e.panel.rg_FindBox, "t");
    // The box gives its text with "\r\n" in every mode, so the search has to change it to the
    // document's own break first.
    QCOMPARE(Panel::boxText(e.panel.rg_FindBox), QStringLiteral("e\r\nt"));
    e.panel.rg_HandleButtonClick(&e.panel.rg_FindNextButton, 0);
    QCOMPARE(texts(boxes), QStringList());
    // The match starts at the "e" at 2 and ends after "t": 3 + break + 1, which is 5 for LF and CR
    // and 6 for CRLF.
    QCOMPARE(e.selection(), qMakePair(2L, long(4 + eol.size())));
}

// Long runs strain a backtracking engine in two ways: one repeat that takes 20000 characters, and
// a pattern that fails only after trying every start. Both have to end with a proper result and no
// error message.
void tst_find_panel::regexFindOnALongRun()
{
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    e.prepare(QByteArray(20000, 'a') + "\r\n");
    e.panel.rg_RegexCheck.rg_Checked = 1;
    e.setFind(QStringLiteral("a+"));
    e.run(20037);
    QCOMPARE(e.selection(), qMakePair(0L, 20000L));
    e.prepare(QByteArray(15000, 'a'));
    // There is no "b", so a plain backtracking search runs to the end and back from each of the
    // 15000 starts, about 15000 * 15000 / 2 = 112 million steps.
    e.setFind(QStringLiteral("a.*b"));
    e.run(20037);
    QCOMPARE(texts(boxes), QStringList{QStringLiteral("找不到：a.*b")});
}

void tst_find_panel::regexErrorsChangeNothing()
{
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    e.prepare("ab(c");
    // A selection away from the start, so that a search or a replacement that moved it would show
    // at the end.
    e.box()->SendScintilla(Box::SCI_SETSEL, 1UL, 2L);
    e.panel.rg_RegexCheck.rg_Checked = 1;
    e.setFind(QStringLiteral("("));
    qsizetype s = 0, t = 0;
    // A direct call with the same faulty pattern fetches the engine's own wording, so the test
    // does not depend on how the engine phrases it. The text is read at once, before another
    // search can change it.
    QVERIFY(!deelxFind(QStringLiteral("x"), QStringLiteral("("), 0, 0, false, &s, &t));
    const QString engineText = DeelxTool_GetLastError();
    QVERIFY(!engineText.isEmpty());
    // A quiet find shows nothing; a find and a regex replace-all show the engine's text.
    e.panel.rg_HandleButtonClick(&e.panel.rg_FindNextButton, 1);
    QCOMPARE(texts(boxes), QStringList());
    e.run(20037);
    e.panel.rg_HandleButtonClick(&e.panel.rg_RegexReplaceAllButton, 0);
    const QString expected = QStringLiteral("正则表达式有误：") + engineText;
    // Exactly two boxes: one from the find, one from the replace-all, and none from the quiet
    // find.
    QCOMPARE(texts(boxes), QStringList({expected, expected}));
    QCOMPARE(boxes.asked().last().owner, &e.panel);
    QCOMPARE(boxes.asked().last().flags, plat::MbOk | plat::MbIconWarning);
    QCOMPARE(e.bytes(), QByteArray("ab(c"));
    QVERIFY(!e.modified());
    QCOMPARE(e.selection(), qMakePair(1L, 2L));
}

void tst_find_panel::replaceAll_data()
{
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<long>("eolMode");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QByteArray>("expected");  // empty: the document stays untouched
    QTest::addColumn<long>("caret");

    const long crlf = Box::SC_EOL_CRLF, lf = Box::SC_EOL_LF;
    // Three matches grow by one byte each, 4 + 3 = 7. The caret was at the end and stays there, so
    // the last column is the new length in the plain rows that change something.
    QTest::newRow("plain, case ignored") << false << QByteArray("AaxA") << crlf << "a"
                                         << "bb" << false << QByteArray("bbbbxbb") << 7L;
    QTest::newRow("plain, case kept") << false << QByteArray("AaxA") << crlf << "a"
                                      << "bb" << true << QByteArray("AbbxA") << 5L;
    QTest::newRow("plain, empty find") << false << QByteArray("AaxA") << crlf << ""
                                       << "bb" << false << QByteArray() << 4L;
    QTest::newRow("plain, absent") << false << QByteArray("AaxA") << crlf << "q"
                                   << "bb" << false << QByteArray() << 4L;
    // A replacement equal to what it replaces leaves no modified mark and no undo step.
    QTest::newRow("plain, same text") << false << QByteArray("AaxA") << crlf << "x"
                                      << "x" << false << QByteArray() << 4L;
    // Both boxes hold "\r\n", the document has LF. Converted, "a\nb" becomes "c\nd" and the text
    // keeps its 4 bytes; unconverted, nothing would match.
    QTest::newRow("plain, line breaks converted") << false << QByteArray("a\nb\n") << lf << "a\r\nb"
                                                  << "c\r\nd" << false << QByteArray("c\nd\n") << 4L;
    // The caret moves from byte 7 to byte 3, as each of the two 3-byte characters becomes one "x".
    QTest::newRow("plain, multi-byte caret") << false << QByteArray("世a世") << crlf << "世"
                                             << "x" << false << QByteArray("xax") << 3L;
    // A regular-expression replacement that changes the text leaves the caret at 0. Rows where
    // nothing changes keep it at the end, such as 2 for "ab".
    QTest::newRow("regex, groups") << true << QByteArray("1-2\r\n3-4") << crlf << "(\\d+)-(\\d+)"
                                   << "$2-$1" << false << QByteArray("2-1\r\n4-3") << 0L;
    // "^" matches at the start of each line, not only at the start of the document.
    QTest::newRow("regex, lines") << true << QByteArray("ab\nab") << lf << "^a"
                                  << "x" << false << QByteArray("xb\nxb") << 0L;
    QTest::newRow("regex, case ignored") << true << QByteArray("aA") << crlf << "a"
                                         << "x" << false << QByteArray("xx") << 0L;
    QTest::newRow("regex, case kept") << true << QByteArray("aA") << crlf << "a"
                                      << "x" << true << QByteArray("xA") << 0L;
    QTest::newRow("regex, empty pattern") << true << QByteArray("ab") << crlf << ""
                                          << "x" << false << QByteArray() << 2L;
    // "世a" has the group 世, so "<$1$&>" gives "<世世a>". For "b" the group took no part and is
    // empty, which gives "<b>". The 4-byte character in between has to come through unchanged.
    QTest::newRow("regex, multi-byte and beyond the BMP") << true
                                                          << QByteArray("世a\xF0\x9F\x98\x80"
                                                                        "b世a")
                                                          << crlf << "(.)a|b"
                                                          << "<$1$&>" << false
                                                          << QByteArray("<世世a>\xF0\x9F\x98\x80"
                                                                        "<b><世世a>")
                                                          << 0L;
    // There are two matches, but each is replaced by itself, so the document counts as untouched.
    QTest::newRow("regex, same text") << true << QByteArray("a1b2") << crlf << "\\d"
                                      << "$&" << false << QByteArray() << 4L;
    // Broken UTF-8 is searched as U+FFFD, and the text comes back converted.
    QTest::newRow("regex, broken UTF-8") << true
                                         << QByteArray("a\xFF"
                                                       "b")
                                         << crlf << "b"
                                         << "c" << false
                                         << QByteArray("a\xEF\xBF\xBD"
                                                       "c")
                                         << 0L;
    // "\C" takes a 4-byte character whole.
    QTest::newRow("regex, single unit") << true << QByteArray("\xF0\x9F\x98\x80") << crlf << "\\C"
                                        << "x$&" << false << QByteArray("x\xF0\x9F\x98\x80") << 0L;
    // A zero character in the replacement is text, not the end of the document.
    const QString zero = QString::fromUtf16(u"X\0Y", 3);
    // The expected bytes need their length, 5, because a literal without it would end at the zero:
    // "a", "X", zero, "Y", "c".
    QTest::newRow("plain, zero in the replacement")
        << false << QByteArray("abc") << crlf << "b" << zero << false << QByteArray("aX\0Yc", 5) << 5L;
    QTest::newRow("regex, zero in the replacement")
        << true << QByteArray("abc") << crlf << "b" << zero << false << QByteArray("aX\0Yc", 5) << 0L;
    // One byte for "a", three for U+FFFD and three for the replacement make 7.
    QTest::newRow("regex, zero in the replacement, broken UTF-8")
        << true
        << QByteArray("a\xFF"
                      "b")
        << crlf << "b" << zero << false << QByteArray("a\xEF\xBF\xBDX\0Y", 7) << 0L;
    // A leading U+FEFF is text: the matches after it keep their places.
    QTest::newRow("regex, after a leading U+FEFF") << true
                                                   << QByteArray("\xEF\xBB\xBF"
                                                                 "ab")
                                                   << crlf << "b"
                                                   << "c" << false
                                                   << QByteArray("\xEF\xBB\xBF"
                                                                 "ac")
                                                   << 0L;
    QTest::newRow("regex, after a leading U+FEFF, broken UTF-8") << true
                                                                 << QByteArray("\xEF\xBB\xBF"
                                                                               "a\xFF"
                                                                               "b")
                                                                 << crlf << "b"
                                                                 << "c" << false
                                                                 << QByteArray("\xEF\xBB\xBF"
                                                                               "a\xEF\xBF\xBD"
                                                                               "c")
                                                                 << 0L;
    QTest::newRow("regex, no match") << true << QByteArray("ab") << crlf << "\\d"
                                     << "x" << false << QByteArray() << 2L;
}

void tst_find_panel::replaceAll()
{
    QFETCH(bool, regex);
    QFETCH(QByteArray, text);
    QFETCH(long, eolMode);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(QByteArray, expected);
    QFETCH(long, caret);
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    e.prepare(text, eolMode);
    // Puts the caret at the end of the text, so that the expected caret tells a kept place from a
    // reset one.
    e.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    e.panel.rg_MatchCaseCheck.rg_Checked = matchCase;
    e.setFind(find);
    e.setReplace(replacement);
    // The button alone decides between plain text and pattern; the regex option stays unchecked in
    // both cases.
    e.click(regex ? e.panel.rg_RegexReplaceAllButton : e.panel.rg_ReplaceAllButton);
    // A replace-all is silent, even when it finds nothing.
    QCOMPARE(texts(boxes), QStringList());
    if (expected.isEmpty()) {
        QCOMPARE(e.bytes(), text);
        QVERIFY(!e.modified());
        // An undo step that changes nothing would be wrong too, so the undo buffer has to stay
        // empty.
        QVERIFY(e.box()->SendScintilla(Box::SCI_CANUNDO) == 0);
    } else {
        QCOMPARE(e.bytes(), expected);
        QVERIFY(e.modified());
        QVERIFY(e.box()->SendScintilla(Box::SCI_CANUNDO) != 0);
    }
    QCOMPARE(e.caret(), caret);
}

// The status bar and the modified mark follow a replace-all and its undo, which the box learns of
// without Scintilla's per-change text notifications.
void tst_find_panel::replaceAllUndoesAsOneStep()
{
    Editor e;
    e.prepare("ab\r\nab\r\n");
    QCoreApplication::processEvents();
    // Of the fields read here, 1 is the modified mark, 3 the size in bytes and 4 the number of
    // lines.
    const auto field = [&e](int i) { return e.editor.statusText(i); };
    QCOMPARE(field(1), QStringLiteral("未修改"));
    // Both kinds run on the same document, which works because the undo at the end of the first
    // round restores the starting text.
    for (const bool regex : {false, true}) {
        e.setFind(QStringLiteral("b"));
        e.setReplace(QStringLiteral("xyz"));
        e.click(regex ? e.panel.rg_RegexReplaceAllButton : e.panel.rg_ReplaceAllButton);
        QCoreApplication::processEvents();
        QCOMPARE(e.bytes(), QByteArray("axyz\r\naxyz\r\n"));
        QCOMPARE(field(1), QStringLiteral("已修改"));
        // "axyz" and its break take 6 bytes, twice makes 12. The empty line after the last break
        // counts, hence 3 lines.
        QCOMPARE(field(3), QStringLiteral("12字节"));
        QCOMPARE(field(4), QStringLiteral("共3行"));
        // One undo has to take back both replacements. That nothing is left to undo afterwards
        // shows that they were a single step, and being back at the save point clears the modified
        // mark.
        e.box()->SendScintilla(Box::SCI_UNDO);
        QCoreApplication::processEvents();
        QCOMPARE(e.bytes(), QByteArray("ab\r\nab\r\n"));
        QVERIFY(!e.modified());
        QVERIFY(e.box()->SendScintilla(Box::SCI_CANUNDO) == 0);
        QCOMPARE(field(1), QStringLiteral("未修改"));
        QCOMPARE(field(3), QStringLiteral("8字节"));
    }
}

void tst_find_panel::replaceOnce()
{
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    // LF mode, so the "\r\n" in the replacement has to arrive as "\n", three bytes in all.
    e.prepare("ab xx ab ab", Box::SC_EOL_LF);
    Panel& p = e.panel;
    e.setFind(QStringLiteral("ab"));
    e.setReplace(QStringLiteral("x\r\ny"));
    // Nothing selected: it only finds.
    e.click(p.rg_ReplaceOnceButton);
    QCOMPARE(e.selection(), qMakePair(0L, 2L));
    QCOMPARE(e.bytes(), QByteArray("ab xx ab ab"));
    // A selection is replaced whatever it holds, then the next match is selected silently.
    e.box()->SendScintilla(Box::SCI_SETSEL, 3UL, 5L);
    e.click(p.rg_ReplaceOnceButton);
    // The selected "xx" is not the searched text and is replaced all the same.
    QCOMPARE(e.bytes(), QByteArray("ab x\ny ab ab"));
    // "ab " and the 3 new bytes end at 6, and after the space the next match starts at 7.
    QCOMPARE(e.selection(), qMakePair(7L, 9L));
    // Upward (right click): the replacement gets the document's line breaks too, and the search
    // runs back from where it was put.
    QTest::mouseClick(&p.rg_ReplaceOnceButton, Qt::RightButton, {}, QPoint(5, 5));
    // The match at 7 was selected and is replaced. The search then goes up from 7 and finds the
    // one at 0, not the one at 11.
    QCOMPARE(e.bytes(), QByteArray("ab x\ny x\ny ab"));
    QCOMPARE(e.selection(), qMakePair(0L, 2L));
    QCOMPARE(texts(boxes), QStringList());
    // A zero character in the replacement is text too.
    e.setReplace(QString::fromUtf16(u"0\0", 2));
    e.click(p.rg_ReplaceOnceButton);
    // Two bytes now stand where "ab" was, 13 in all, so the length is given because of the zero.
    // The only match left is at 11.
    QCOMPARE(e.bytes(), QByteArray("0\0 x\ny x\ny ab", 13));
    QCOMPARE(e.selection(), qMakePair(11L, 13L));
    // Upward without a selection only finds, and says so when nothing is there.
    e.setFind(QStringLiteral("zz"));
    e.box()->SendScintilla(Box::SCI_GOTOPOS, 3UL);
    p.rg_OnReplaceRightClicked(&p.rg_ReplaceOnceButton);
    QCOMPARE(texts(boxes), QStringList{QStringLiteral("向上找不到：zz")});
    // The right click of any other control does nothing.
    const QByteArray before = e.bytes();
    // With a selection present, a click wrongly taken for a replacement would change the text.
    e.box()->SendScintilla(Box::SCI_SETSEL, 0UL, 2L);
    p.rg_OnReplaceRightClicked(&p.rg_ReplaceAllButton);
    QCOMPARE(e.bytes(), before);
}

void tst_find_panel::boxKeys()
{
    testsupport::ScriptedMessageBoxes boxes;
    const QString path = m_home->file(QStringLiteral("doc.txt"));
    // A real file, because Ctrl+S below needs a place to save to.
    QVERIFY(testsupport::writeRaw(path, "one two one"));
    Editor e;
    e.editor.rg_OpenFiles({path});
    e.run(20036);
    // Taken after the command above, since the boxes are made with the panel's window.
    QPlainTextEdit* find = e.panel.rg_FindBox;
    QPlainTextEdit* replace = e.panel.rg_ReplaceBox;
    e.setFind(QStringLiteral("one"));
    e.setReplace(QStringLiteral("r"));
    // Ctrl+Enter types nothing; in the find box it finds.
    find->moveCursor(QTextCursor::End);
    // With the caret at the end, a line break typed by mistake would show in the text.
    QTest::keyClick(find, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(Panel::boxText(find), QStringLiteral("one"));
    QCOMPARE(e.selection(), qMakePair(0L, 3L));
    replace->moveCursor(QTextCursor::End);
    QTest::keyClick(replace, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(Panel::boxText(replace), QStringLiteral("r"));
    // In the replace box the key neither finds nor replaces: the selection from the first search
    // is unchanged.
    QCOMPARE(e.selection(), qMakePair(0L, 3L));
    QVERIFY(!replace->isReadOnly());
    // Ctrl+H and Ctrl+F delete nothing, even with everything selected; Enter makes a new line.
    replace->selectAll();
    QTest::keyClick(replace, Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(replace, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(Panel::boxText(replace), QStringLiteral("r"));
    replace->moveCursor(QTextCursor::End);
    QTest::keyClick(replace, Qt::Key_Return);
    QCOMPARE(Panel::boxText(replace), QStringLiteral("r\r\n"));
    // The box's own editing keys still work; Ctrl+S saves the document.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    find->selectAll();
    // Everything is selected, so the pasted text takes the place of "one".
    QTest::keyClick(find, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Panel::boxText(find), QStringLiteral("pasted"));
    QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(find, Qt::Key_C, Qt::ControlModifier);
    // Undoes the paste in the find box; selecting all and copying in between change nothing to
    // undo. "one" is needed again for F3 below.
    QTest::keyClick(find, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Panel::boxText(find), QStringLiteral("one"));
    // The first "one" is still selected from the search, so "X" replaces it.
    e.box()->rg_InsertText(QStringLiteral("X"));
    QTest::keyClick(find, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(testsupport::readRaw(path), QByteArray("X two one"));
    // F3 in the box finds next; Esc closes the panel and gives the document the focus.
    QTest::keyClick(find, Qt::Key_F3);
    // The first "one" is gone, so the next match is the last word, at 6 in "X two one".
    QCOMPARE(e.selection(), qMakePair(6L, 9L));
    QCOMPARE(texts(boxes), QStringList());
    QTest::keyClick(find, Qt::Key_Escape);
    QVERIFY(e.panel.isHidden());
    QCOMPARE(e.editor.focusWidget(), e.box());
    // Keys on the panel's buttons reach the shortcuts too.
    e.run(20072);
    QTest::keyClick(&e.panel.rg_FindNextButton, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(e.panel.isHidden());
}

void tst_find_panel::takingTheSelection()
{
    Editor e;
    e.prepare("alpha\r\nbeta gamma");
    // "alpha" and its break take 7 bytes, so 3 to 11 covers "ha", the break and "beta".
    e.box()->SendScintilla(Box::SCI_SETSEL, 3UL, 11L);
    e.run(20071);
    QVERIFY(e.panel.isVisible());
    QCOMPARE(Panel::boxText(e.panel.rg_FindBox), QStringLiteral("ha\r\nbeta"));
    QCOMPARE(Panel::boxText(e.panel.rg_ReplaceBox), QStringLiteral("查找到后替换成的内容"));
    QCOMPARE(e.editor.focusWidget(), e.panel.rg_ReplaceBox);
    // The whole replacement is selected, so that typing overwrites it.
    QCOMPARE(e.panel.rg_ReplaceBox->textCursor().selectedText(), QStringLiteral("查找到后替换成的内容"));
    // Without a selection the find box keeps its text; Ctrl+F focuses it with everything selected.
    e.box()->SendScintilla(Box::SCI_GOTOPOS, 0UL);
    QCOMPARE(e.editor.rg_HandleHotkey('F', Ctrl), 1);
    QCOMPARE(Panel::boxText(e.panel.rg_FindBox), QStringLiteral("ha\r\nbeta"));
    QCOMPARE(e.editor.focusWidget(), e.panel.rg_FindBox);
    QVERIFY(e.panel.rg_FindBox->textCursor().hasSelection());
}

void tst_find_panel::pasteButtons()
{
    Editor e;
    e.prepare("x");
    e.panel.rg_LastFound = 3;
    QApplication::clipboard()->setText(QStringLiteral("a\rb\r\nc"));
    e.click(e.panel.rg_PasteFindButton);
    QCOMPARE(Panel::boxText(e.panel.rg_FindBox), QStringLiteral("a\r\nb\r\nc"));
    QCOMPARE(e.panel.rg_LastFound, -1);
    // An empty clipboard empties the box; the initial text must not stay behind.
    QApplication::clipboard()->clear();
    e.click(e.panel.rg_PasteReplaceButton);
    QCOMPARE(Panel::boxText(e.panel.rg_ReplaceBox), QString());
}

void tst_find_panel::queuedClickAfterTheDocumentClosed()
{
    testsupport::ScriptedMessageBoxes boxes;
    Editor e;
    e.prepare("abc");
    e.setFind(QStringLiteral("abc"));
    // Becomes null by itself when the box is deleted, which is how the test sees that the old
    // document is gone.
    QPointer<Box> old = e.box();
    Panel* panel = &e.panel;
    // Queued, so the click does not run here but when events are next processed, in the middle of
    // closing the document. The captured panel is part of the editor and outlives it.
    QMetaObject::invokeMethod(
        panel, [panel] { panel->rg_HandleButtonClick(&panel->rg_FindNextButton, 0); }, Qt::QueuedConnection);
    e.run(20017);  // "关闭全部": its tab activation runs the queued click
    QCoreApplication::processEvents();
    // Deferred deletions are sent explicitly, as processEvents() may leave them waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    // A single message: the click ran once, on a page that no longer holds "abc".
    QCOMPARE(texts(boxes), QStringList{QStringLiteral("找不到：abc")});
    // The new page is the target now; a box that is gone counts as none.
    QCOMPARE(panel->targetBox(), e.box());
    // The pointer is null by now, so the panel is left without a target box.
    panel->rg_Target.rg_Box = old;
    panel->rg_HandleButtonClick(&panel->rg_ReplaceAllButton, 0);
    panel->rg_HandleButtonClick(&panel->rg_FindNextButton, 0);
    // The two clicks add one box between them: the find reports that nothing was found, and the
    // replace-all stays silent.
    QCOMPARE(boxes.asked().size(), 2);
}

void tst_find_panel::grabs()
{
    // Relative to the working directory; the images are kept there for a look by eye, and the
    // checks cover only size and background.
    const QString folder = QStringLiteral("tests/screenshots");
    QDir().mkpath(folder);
    for (const double scale : {1.0, 1.5}) {
        // Set before the editor is built, so that its sizes are computed at this scale from the
        // start.
        plat::ui::setScaleFactorForTesting(scale);
        Editor e;
        e.editor.resize(plat::ui::designToPixels(1100), plat::ui::designToPixels(400));
        e.prepare("find me, find me");
        e.run(20072);
        // Checks the regex option and thereby enables "\w", so the images show both states.
        e.click(e.panel.rg_RegexCheck);
        // The height follows the scale: 108 at 1.0 and 162 at 1.5.
        QCOMPARE(e.panel.height(), rg_Velmora_MingLingJi::rg_ScaleByDpi(108));
        const QImage image = e.panel.grab().toImage();
        const QPoint gap(plat::ui::designToPixels(337), plat::ui::designToPixels(50));
        QCOMPARE(image.pixelColor(gap), QColor(0xF4, 0xFF, 0xF4));
        QVERIFY(image.save(folder + QStringLiteral("/find_panel_%1.png").arg(scale == 1.0 ? "1" : "1.5")));
        QVERIFY(
            e.editor.grab().save(folder + QStringLiteral("/find_panel_editor_%1.png").arg(scale == 1.0 ? "1" : "1.5")));
    }
}

QTEST_MAIN(tst_find_panel)
#include "tst_find_panel.moc"
