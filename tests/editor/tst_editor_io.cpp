// The editor's loading and saving in the file's encoding, its status bar, and the evaluation of
// lines and selections as the user types.
#include "controls/control_state_store.h"
#include "editor/editor_window.h"
#include "engine/encodings.h"
#include "platform/codepage.h"
#include "platform/modal.h"
#include "platform/tree_walk.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "support/test_support.h"
#include "util/number_format.h"

#include <QClipboard>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Quorin_app;
using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;

namespace {

// The window under test as a top-level one, built and shown on construction. Tests put it after
// the files and settings the open depends on. It is a local, so the editor and its documents are
// gone before cleanup() removes the home folder they point into.
struct Standalone {
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    Standalone()
    {
        editor.rg_CreateWindow(nullptr, 800, 500);
        editor.show();
        // The show events are delivered here, so that the first status field or key of a test
        // meets a window that has already been laid out.
        QCoreApplication::processEvents();
    }
    // Loads synchronously and hands back the document that is current afterwards, which is the one
    // just opened. A failed load gives a document too, with rg_LoadState 0. The states the tests
    // rely on: 0 not loaded, 1 loaded and unmodified, 2 modified.
    rg_JiShiBenWenDang* open(const QString& path)
    {
        editor.rg_OpenFiles({path});
        return editor.rg_GetCurrentDocument();
    }
    // The indexes used below: 0 caret position and column, 1 modified or not, 2 kind of line
    // break, 3 size in bytes, 5 encoding, 6 the message about the last load.
    QString field(int i) const { return editor.statusText(i); }
    // Asked for afresh at each call, so it follows the current tab: after a second open() it is
    // the new page's box, not the first one's.
    Box* box() const { return editor.rg_GetCurrentEditBox(); }
    QString caption() const { return editor.rg_TabStrip.tabButton(editor.rg_CurrentIndex)->rg_GetCaption(); }
};

// Answers the save dialog: records its title and proposed name, then saves under the name the
// test gives (an empty name cancels).
class SaveDialog {
public:
    // The handler holds `this`, so the object must stay where it was built until its destructor
    // takes the handler away. A second SaveDialog replaces the handler of the first.
    explicit SaveDialog(QString answer) : m_answer(std::move(answer))
    {
        plat::setModalHandler([this](const plat::ModalRequest& request) {
            // A modal that is not a file dialog gets 0, the same number as QDialog::Rejected, and
            // leaves `title` and `proposed` as they were.
            auto* dialog = qobject_cast<QFileDialog*>(request.subject);
            if (!dialog)
                return 0;
            // Title and name are read before selectFile() below puts the test's answer over the
            // proposal. value(0) gives an empty string where nothing is selected, rather than
            // failing on an empty list.
            title = dialog->windowTitle();
            proposed = dialog->selectedFiles().value(0);
            if (m_answer.isEmpty())
                return int(QDialog::Rejected);
            dialog->selectFile(m_answer);
            // QFileDialog keeps accept() protected; through the base class it may be called, and
            // being virtual it still runs the file dialog's own checks and its handling of the
            // chosen name.
            static_cast<QDialog*>(dialog)->accept();
            return int(QDialog::Accepted);
        });
    }
    ~SaveDialog() { plat::setModalHandler({}); }
    // Both stay empty if no file dialog came up, so comparing them also proves that one was shown.
    QString title;
    QString proposed;

private:
    QString m_answer;
};

// One key press and release for each character. The tests use it for ASCII only; Chinese goes in
// as a QInputMethodEvent commit, the way it reaches the box from an input method.
void typeInto(Box* box, const QString& text) { QTest::keyClicks(box, text); }

// A clock that moves a step at every reading and notes, at the first reading on the GUI thread
// that finds the busy cursor set, what the status bar's last field said.
quint32 g_clock = 0;
// With 0 the clock stands still and no time seems to pass, however slow the machine is. With 300
// the readings run 300, 600, 900, so the third is 600 past the first. g_clock is not reset between
// rows: only differences between readings count.
quint32 g_clockStep = 0;
// Latched at the first sighting, so later readings cannot overwrite the status text caught then.
// The test clears it for each row.
bool g_sawBusy = false;
QString g_statusWhileBusy;
// Null while nothing is watched. It points at a local of the test, so it must be null again before
// that editor is destroyed.
const rg_DuoBiaoQianJiShiBenZhuChuangKouLei* g_watchedEditor = nullptr;
// The reader's own clock calls serve as the probe: they happen in the middle of a load, where the
// test itself has no turn. The status bar is a widget and is read only on the GUI thread; a
// reading on another thread just moves the clock.
quint32 watchingTicks()
{
    // Null when no override cursor is set, hence the test of `cursor` before its shape is looked
    // at.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (!g_sawBusy && g_watchedEditor && QThread::currentThread() == QCoreApplication::instance()->thread() && cursor &&
        cursor->shape() == Qt::WaitCursor) {
        g_sawBusy = true;
        g_statusWhileBusy = g_watchedEditor->statusText(6);
    }
    return g_clock += g_clockStep;
}

// `link` is the new entry and `target` what it leads to. symlink() fails if something already has
// the name, so callers first rename or unlink what is there.
bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(link).constData()) == 0;
}

// A move of the entry itself: the file keeps its inode and content under the new name, which lets
// a test look afterwards at whether the file once opened was written.
bool renamePath(const QString& from, const QString& to)
{
    return ::rename(plat::pathToBytes(from).constData(), plat::pathToBytes(to).constData()) == 0;
}

// Runs `act` once, at the moment the editor's save starts to write the document `path`.
class AtTheSave {
public:
    // `act` often captures locals of the test by reference, so those must be declared before this
    // object. The destructor then removes the hook while they still exist.
    AtTheSave(const QString& path, std::function<void()> act)
    {
        // The hook is copied each time it runs: whether it acted is kept beside it.
        auto done = std::make_shared<bool>(false);
        plat::setTransferHookForTesting([path, act = std::move(act), done](plat::TransferStep step, const QString& at) {
            // The path is compared as text: it must be spelled as the editor passes it on, not as
            // some other name of the same file. Steps other than Saving, and other files, pass by.
            if (step == plat::TransferStep::Saving && at == path && !*done) {
                *done = true;
                // The flag is set before the call. Should the save come to this step again, after
                // its question say, the swap is not done twice; a second rename would find the
                // moved file gone or move the wrong one.
                act();
            }
        });
    }
    ~AtTheSave() { plat::setTransferHookForTesting({}); }
    // A copy would take the hook away when it died, while the first object still counted on it.
    AtTheSave(const AtTheSave&) = delete;
    AtTheSave& operator=(const AtTheSave&) = delete;
};

// "The file was replaced or moved away by another program, save anyway?" One wording for both a
// link and another file at the name, so the tests below share it.
const QString ReplacedQuestion = QStringLiteral("文件已被其他程序替换或移走，仍然保存吗？");

}  // namespace

// Qt Test calls init() and cleanup() around each test function and again around each row of its
// _data function, so every row has a new home folder. The functions are found through the
// meta-object: they must be private slots, and X_data supplies the rows of X.
class tst_editor_io : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void lineBreaksAndEncodings_data();
    void lineBreaksAndEncodings();
    void big5UnderItsCodePage();
    void typedChineseKeepsTheFilesEncoding_data();
    void typedChineseKeepsTheFilesEncoding();
    void savingANewPage();
    void saveAsIntoATargetFolder();
    void largeTextLoadsWithoutWrap();
    void largeLegacyTextInPieces();
    void largeTextsRoundTrip_data();
    void largeTextsRoundTrip();
    void slowOpenTellsItWorks_data();
    void slowOpenTellsItWorks();
    void unreadableIsNotEmpty();
    void failedWriteKeepsTheDocument();
    void failedSaveAsKeepsThePath();
    void unchangedTextSavesTheSameBytes_data();
    void unchangedTextSavesTheSameBytes();
    void largeLegacyTextsSaveBack_data();
    void largeLegacyTextsSaveBack();
    void incompleteReadAsksBeforeSaving();
    void lossySaveAsks();
    void readOnlyFileAsksBeforeSaving();
    void readOnlyQuestionLooksAtTheUsersMarks_data();
    void readOnlyQuestionLooksAtTheUsersMarks();
    void saveNeverWritesThroughASwappedName_data();
    void saveNeverWritesThroughASwappedName();
    void saveAsToAFreeNameNeverWritesThroughALink();
    void tabOpenedThroughALinkSavesIntoItsTarget();
    void saveRefusedWhereTheFolderWasSwapped();
    void typingCountsOnlyTheChange_data();
    void typingCountsOnlyTheChange();
    void caretIsNotCountedForNoListener();
    void inputMethodIsToldTheCaretsLine();
    void forcedReloadOfADeletedFile();
    void encodingNameInTheStatusBar();
    void statusBarCountsWhatASaveWrites_data();
    void statusBarCountsWhatASaveWrites();
    void evaluationWhileTyping();
    void evaluatingSelections();

private:
    // Made in init() and dropped as the last step of cleanup(); the paths that tests build with
    // file() are good for one row only.
    std::unique_ptr<testsupport::TempHome> m_home;
};

// Puts down a known state rather than trusting what ran before: the shared control states are
// emptied, so an option stored by one test does not reach the next, and code page 936 makes the
// system encoding GBK, which the expected "GBK" fields rest on.
void tst_editor_io::init()
{
    m_home = std::make_unique<testsupport::TempHome>();
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_Clear();
    plat::installQtClipboard();
    plat::setSystemCodePageForTesting(936);
    // Plain ASCII files read in the system code page unless a test says otherwise.
    plat::setLocaleCharsetUtf8ForTesting(0);
}

// A failing QCOMPARE returns from the test at once, so settings a test would have undone itself
// may still be in force here. Everything is therefore taken back without looking at whether it was
// set.
void tst_editor_io::cleanup()
{
    plat::setMessageBoxHandler({});
    plat::setModalHandler({});
    plat::setSystemCodePageForTesting(0);
    // 0 is itself a choice, "the locale is not UTF-8", and init() makes it; -1 is therefore passed
    // here to end the override.
    plat::setLocaleCharsetUtf8ForTesting(-1);
    plat::ui::setKeyHeldForTesting(plat::ui::VkControl, false);
    // A failure armed for a path and not disarmed would otherwise carry over into later tests.
    plat::clearFailuresForTesting();
    // Objects given to deleteLater() wait for an event loop, and none runs between tests. They are
    // deleted here, while the home folder still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_home.reset();
}

// `checkedItem` is the one menu item each row looks at: a line break kind in the rows of plain
// ASCII (20068 Win, 20069 Unix, 20070 Mac), an encoding in the others. Those ASCII rows expect GBK
// because init() says that the locale is not UTF-8.
void tst_editor_io::lineBreaksAndEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("breakField");
    QTest::addColumn<int>("checkedItem");
    QTest::addColumn<QString>("encodingField");
    QTest::newRow("unix") << QByteArray("a\nb") << QStringLiteral("a\nb") << QStringLiteral("Unix(\\n)") << 20069
                          << QStringLiteral("GBK");
    // One \r\n is enough for Win although a bare \n follows, and the box still keeps both breaks
    // as they were. The field is a label for the file, not a conversion of it.
    QTest::newRow("mixed is win") << QByteArray("a\r\nb\nc") << QStringLiteral("a\r\nb\nc")
                                  << QStringLiteral("Win(\\r\\n)") << 20068 << QStringLiteral("GBK");
    // With no break to judge by, the file counts as Win.
    QTest::newRow("none is win") << QByteArray("abc") << QStringLiteral("abc") << QStringLiteral("Win(\\r\\n)") << 20068
                                 << QStringLiteral("GBK");
    QTest::newRow("mac") << QByteArray("a\rb") << QStringLiteral("a\rb") << QStringLiteral("Mac(\\r)") << 20070
                         << QStringLiteral("GBK");
    // The mark FF FE is taken off the text and shows only in the encoding field: the bytes 60 4F
    // behind it are U+4F60 in little-endian order.
    QTest::newRow("utf-16 bom") << QByteArray("\xFF\xFE\x60\x4F", 4) << QStringLiteral("你")
                                << QStringLiteral("Win(\\r\\n)") << 20004 << QStringLiteral("UTF-16 BOM");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF\xE4\xBD\xA0") << QStringLiteral("你")
                               << QStringLiteral("Win(\\r\\n)") << 20003 << QStringLiteral("UTF-8 BOM");
    QTest::newRow("gbk") << QByteArray("\xC4\xE3\xBA\xC3") << QStringLiteral("你好") << QStringLiteral("Win(\\r\\n)")
                         << 20001 << QStringLiteral("GBK");
}

void tst_editor_io::lineBreaksAndEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, breakField);
    QFETCH(int, checkedItem);
    QFETCH(QString, encodingField);
    const QString path = m_home->file(QStringLiteral("f.txt"));
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(doc->rg_LoadState, 1);
    QCOMPARE(s.box()->text(), text);
    QCOMPARE(s.field(1), QStringLiteral("未修改"));
    QCOMPARE(s.field(2), breakField);
    QCOMPARE(s.field(5), encodingField);
    QVERIFY(s.field(6).startsWith(QStringLiteral("读入 ")));
    QVERIFY(s.field(6).endsWith(QStringLiteral(", ") + path));
    QVERIFY(s.editor.rg_TabMenu.isItemChecked(checkedItem));
    QVERIFY(s.editor.rg_TabMenu.isItemChecked(20028));
    // Each of these menu items stands for an encoding and they exclude each other. Counting the
    // checks catches an old one left on beside the right one, which looking at `checkedItem` alone
    // would miss.
    int checkedEncodings = 0;
    for (int id : {20001, 20002, 20003, 20026, 20004, 20027, 20005})
        checkedEncodings += s.editor.rg_TabMenu.isItemChecked(id) ? 1 : 0;
    // The load must leave exactly one of the seven checked, also in the rows whose `checkedItem`
    // is a line break.
    QCOMPARE(checkedEncodings, 1);
    // An edit and a save give back the same kind of file.
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    typeInto(s.box(), QStringLiteral("z"));
    QCOMPARE(s.caption(), QStringLiteral("*f.txt"));
    // The second argument is 0 for a save and 1 for a save-as; the last is a target folder, empty
    // for none. The result is 1 when done, 0 when the write failed and 2 when the user declined.
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(s.caption(), QStringLiteral("f.txt"));
    QCOMPARE(doc->rg_LoadState, 1);
    QByteArray expected = bytes;
    // "z" takes two bytes here, 7A 00, and its length must be given because of the zero. The only
    // row that comes this way is little-endian. No second mark may appear: the old bytes plus the
    // new ones are the whole file.
    if (encodingField.startsWith(QLatin1String("UTF-16")))
        expected += QByteArray("z\0", 2);
    else
        expected += 'z';
    QCOMPARE(testsupport::readRaw(path), expected);
}

void tst_editor_io::big5UnderItsCodePage()
{
    // Set before the editor is built and the file is read. The same item 20001 that stands for GBK
    // under 936 is then captioned and checked as BIG5.
    plat::setSystemCodePageForTesting(950);
    const QString path = m_home->file(QStringLiteral("big5.txt"));
    QVERIFY(testsupport::writeRaw(path, QByteArray("\xA7\x41\xA6\x6E")));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(s.box()->text(), QStringLiteral("你好"));
    QCOMPARE(s.editor.rg_TabMenu.itemCaption(20001), QStringLiteral("ANSI (BIG5)"));
    QVERIFY(s.editor.rg_TabMenu.isItemChecked(20001));
    const QString copy = m_home->file(QStringLiteral("copy.txt"));
    SaveDialog dialog(copy);
    // A save-as writes even though nothing was modified, unlike a plain save of an unmodified
    // document. The copy must come out in BIG5 again, and the tab then belongs to the copy.
    QCOMPARE(s.editor.rg_SaveDocument(doc, 1, 0, QString()), 1);
    QCOMPARE(testsupport::readRaw(copy), QByteArray("\xA7\x41\xA6\x6E"));
    QCOMPARE(doc->rg_Path, copy);
}

// Two rows share the bytes "abc\r\n" and differ only in the locale, which alone decides for plain
// ASCII. In the other two the bytes beyond ASCII decide, against the locale each time: GBK under a
// UTF-8 locale, UTF-8 under another.
void tst_editor_io::typedChineseKeepsTheFilesEncoding_data()
{
    QTest::addColumn<bool>("utf8Locale");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encodingField");
    QTest::addColumn<QByteArray>("typed");  // "中文" in the file's encoding
    const QByteArray utf8("\xE4\xB8\xAD\xE6\x96\x87");
    const QByteArray gbk("\xD6\xD0\xCE\xC4");
    QTest::newRow("ASCII, UTF-8 locale") << true << QByteArray("abc\r\n") << QStringLiteral("UTF-8") << utf8;
    QTest::newRow("ASCII, other locale") << false << QByteArray("abc\r\n") << QStringLiteral("GBK") << gbk;
    QTest::newRow("GBK, UTF-8 locale") << true << QByteArray("\xC4\xE3\r\n") << QStringLiteral("GBK") << gbk;
    QTest::newRow("UTF-8, other locale") << false << QByteArray("\xE4\xBD\xA0\r\n") << QStringLiteral("UTF-8") << utf8;
}

// Chinese typed through the input method into a file, then Ctrl+S: the file keeps the encoding it
// was read in, and a file of plain ASCII is UTF-8 under a UTF-8 locale.
void tst_editor_io::typedChineseKeepsTheFilesEncoding()
{
    QFETCH(bool, utf8Locale);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encodingField);
    QFETCH(QByteArray, typed);
    // Takes the place of the 0 from init() and must come before the open: the encoding is settled
    // while the file is read, and the typed text then follows it.
    plat::setLocaleCharsetUtf8ForTesting(utf8Locale ? 1 : 0);
    const QString path = m_home->file(QStringLiteral("plain.txt"));
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(s.field(5), encodingField);
    // An opened file has its caret at the start. Moved behind the last line break, the typed
    // characters land at the end, so the expected file is simply `bytes + typed`.
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(s.box(), &ime);
    QCOMPARE(doc->rg_LoadState, 2);
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(doc->rg_LoadState, 1);
    QCOMPARE(testsupport::readRaw(path), bytes + typed);
}

// A page that has no file yet: a plain save has to ask for a name, as a save-as would. Declining
// must leave the page modified and under its placeholder name; accepting gives it the path really
// written.
void tst_editor_io::savingANewPage()
{
    Standalone s;
    rg_JiShiBenWenDang* doc = s.editor.rg_GetCurrentDocument();
    typeInto(s.box(), QStringLiteral("note"));
    {
        // In a block of its own, so the cancelling handler is gone before the next SaveDialog sets
        // the accepting one.
        SaveDialog cancel{QString()};
        QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 2);
        QCOMPARE(cancel.title, QStringLiteral("保存文档：新页1"));
        QVERIFY2(cancel.proposed.contains(QStringLiteral("新页1")), qPrintable(cancel.proposed));
        QCOMPARE(doc->rg_LoadState, 2);
        QCOMPARE(doc->rg_Path, QStringLiteral("新页1"));
    }
    // The name is given without an extension, and the save adds ".txt": the document, the tab and
    // the recent files all have to use the completed name, not the one picked.
    SaveDialog save(m_home->file(QStringLiteral("notes")));
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    const QString written = m_home->file(QStringLiteral("notes.txt"));
    QCOMPARE(doc->rg_Path, written);
    QCOMPARE(testsupport::readRaw(written), QByteArray("note"));
    QCOMPARE(s.caption(), QStringLiteral("notes.txt"));
    QVERIFY(s.editor.rg_RecentFiles.contains(written));
    // Saving an unmodified document over its existing file writes nothing.
    QVERIFY(testsupport::writeRaw(written, "changed outside"));
    // The result is 1 although nothing is written, so a caller cannot tell from it that the file
    // was touched. The bytes put there from outside are the proof that it was not.
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(testsupport::readRaw(written), QByteArray("changed outside"));
}

void tst_editor_io::saveAsIntoATargetFolder()
{
    Standalone s;
    rg_JiShiBenWenDang* doc = s.editor.rg_GetCurrentDocument();
    typeInto(s.box(), QStringLiteral("x"));
    // A bare name without folder or extension. With a target folder given, no dialog comes up: the
    // name is put into that folder and completed to notes.txt, and the document moves there.
    doc->rg_Path = QStringLiteral("notes");
    const QString folder = m_home->file(QStringLiteral("out"));
    QCOMPARE(s.editor.rg_SaveDocument(doc, 1, 0, folder), 1);
    QCOMPARE(testsupport::readRaw(folder + QStringLiteral("/notes.txt")), QByteArray("x"));
    QCOMPARE(doc->rg_Path, folder + QStringLiteral("/notes.txt"));
}

void tst_editor_io::largeTextLoadsWithoutWrap()
{
    const QString path = m_home->file(QStringLiteral("large.txt"));
    // One unit more than 10 485 760 (10 × 1024 × 1024), where wrapping goes off. Both the box,
    // whose wrap mode 0 is none, and the menu item 20028 have to say so.
    QVERIFY(testsupport::writeRaw(path, QByteArray(10485761, 'a')));
    Standalone s;
    s.open(path);
    QCOMPARE(s.box()->SendScintilla(Box::SCI_GETWRAPMODE), 0L);
    QVERIFY(!s.editor.rg_TabMenu.isItemChecked(20028));
}

void tst_editor_io::largeLegacyTextInPieces()
{
    // Large enough to be converted on several threads, both ways.
    const QString line = QStringLiteral("你好，世界 abc €\n");
    // The line has 12 UTF-16 units, so 327 680 of them make 3 932 160: large for the converter,
    // yet well below the size at which wrapping goes off.
    const QString text = line.repeated(5 * 1024 * 1024 / 16);
    bool ok = false;
    const QByteArray bytes = plat::encodeCharset(text, "GBK", &ok);
    QVERIFY(ok);
    const QString path = m_home->file(QStringLiteral("large-gbk.txt"));
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(s.box()->text(), text);
    QCOMPARE(doc->rg_EncodingName, QStringLiteral("GBK"));
    QCOMPARE(s.field(2), QStringLiteral("Unix(\\n)"));
    // The field gives bytes in GBK, not characters and not the box's UTF-8, so it is compared with
    // the encoded size.
    QCOMPARE(s.field(3), rg_Velmora_MingLingJi::rg_FormatLargeCount(bytes.size()) + QStringLiteral("字节"));
    // Typed in the middle, where the box's buffer then has its gap: counted around it, in pieces.
    const long middle = text.count(QLatin1Char('\n')) / 2;
    // Line starts are looked up rather than computed, because positions in the box are UTF-8 bytes
    // while the test counts in UTF-16 units.
    s.box()->SendScintilla(Box::SCI_GOTOPOS, s.box()->SendScintilla(Box::SCI_POSITIONFROMLINE, middle));
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(s.box(), &ime);
    // 中 is two bytes in GBK, though three in the box. The undo below must take exactly these two
    // off again.
    QCOMPARE(doc->savedSize(), qint64(bytes.size()) + 2);
    // 163 840 lines of 12 units lie before the caret, then the typed character: position 1 966
    // 081, column 1. The field may be updated a little later than the edit, hence the waiting
    // comparison.
    QTRY_COMPARE(s.field(0), QStringLiteral("位置%1, 列位置1").arg(middle * line.size() + 1));
    s.box()->SendScintilla(Box::SCI_UNDO);
    QCOMPARE(doc->savedSize(), qint64(bytes.size()));
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    s.box()->rg_InsertText(QStringLiteral("x"));
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(testsupport::readRaw(path), bytes + "x");
    // GBK has no 😀, so even one such character in millions must be noticed and asked about. After
    // 否 the file still holds the earlier save with its "x".
    s.box()->rg_InsertText(QStringLiteral("😀"));
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo});
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 2);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(testsupport::readRaw(path), bytes + "x");
}

// The Chinese line is 10 units, 20 bytes in UTF-8 and 15 in GBK. 262 144 of them make 5 242 880
// bytes in the UTF-8 rows but only 2 621 440 units, so wrapping stays on.
void tst_editor_io::largeTextsRoundTrip_data()
{
    // Each is large enough to be read in pieces.
    const QByteArray lines = QStringLiteral("你好，世界 abc\n").toUtf8().repeated(5 * 1024 * 1024 / 20);
    bool ok = false;
    const QByteArray gbk = plat::encodeCharset(QString::fromUtf8(lines), "GBK", &ok);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encodingField");
    QTest::addColumn<QString>("breakField");
    QTest::addColumn<bool>("asks");
    QTest::newRow("utf-8") << lines << QString::fromUtf8(lines) << QStringLiteral("UTF-8")
                           << QStringLiteral("Unix(\\n)") << false;
    QTest::newRow("utf-8 bom") << "\xEF\xBB\xBF" + lines << QString::fromUtf8(lines) << QStringLiteral("UTF-8 BOM")
                               << QStringLiteral("Unix(\\n)") << false;
    // Plain ASCII names the system code page.
    const QByteArray ascii = QByteArray("abc 123\r\n").repeated(5 * 1024 * 1024 / 9);
    QTest::newRow("ascii") << ascii << QString::fromLatin1(ascii) << QStringLiteral("GBK")
                           << QStringLiteral("Win(\\r\\n)") << false;
    // Clean UTF-8 up to a stray byte near the end: it goes in whole, and a save asks.
    QTest::newRow("utf-8 broken at the end") << lines + "\xFF!" << QString::fromUtf8(lines) + QStringLiteral("\uFFFD!")
                                             << QStringLiteral("UTF-8") << QStringLiteral("Unix(\\n)") << true;
    QTest::newRow("gbk") << gbk << QString::fromUtf8(lines) << QStringLiteral("GBK") << QStringLiteral("Unix(\\n)")
                         << false;
    // 0x81 begins a pair, but a space cannot end one: the byte becomes one U+FFFD and the space
    // survives. The only \r\n is in this last bit, and the field still says Win, so the line
    // breaks are judged over the whole text and not from its beginning.
    QTest::newRow("gbk undecodable") << gbk + "\x81 \r\n"
                                     << QString::fromUtf8(lines) + QStringLiteral("\uFFFD \r\n")
                                     << QStringLiteral("GBK") << QStringLiteral("Win(\\r\\n)") << true;
}

void tst_editor_io::largeTextsRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encodingField);
    QFETCH(QString, breakField);
    QFETCH(bool, asks);
    const QString path = m_home->file(QStringLiteral("large.txt"));
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(doc->rg_LoadState, 1);
    QVERIFY(s.box()->text() == text);
    QCOMPARE(s.field(5), encodingField);
    QCOMPARE(s.field(2), breakField);
    // Fewer than 10 485 760 units keep wrapping on, and the load is not an undoable edit.
    QVERIFY(s.editor.rg_TabMenu.isItemChecked(20028));
    // 2 is Scintilla's wrapping at any character; 0, as in the test above, is none.
    QCOMPARE(s.box()->SendScintilla(Box::SCI_GETWRAPMODE), 2L);
    // Were the load undoable, Ctrl+Z on a file just opened would empty the page and mark it
    // modified.
    QCOMPARE(s.box()->SendScintilla(Box::SCI_CANUNDO), 0L);
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    s.box()->rg_InsertText(QStringLiteral("x"));
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(s.box()->SendScintilla(Box::SCI_CANUNDO), 1L);
    // Set up for all rows. Where nothing should be asked, the empty list afterwards shows that no
    // question slipped through and was answered by the script.
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo});
    if (asks) {
        // The inserted "x" alone would encode well; the question comes from what the read lost.
        // Declined, it gives 2 and leaves the file byte for byte.
        QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 2);
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(boxes.asked()[0].text.contains(QStringLiteral("没有完整读入")));
        QVERIFY(testsupport::readRaw(path) == bytes);
        return;
    }
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(boxes.asked().size(), 0);
    QVERIFY(testsupport::readRaw(path) == bytes + "x");
    QCOMPARE(doc->rg_LoadState, 1);
}

// Time decides and not size: 5 MB with a clock that stands still shows nothing, while 200 KB with
// a clock that runs shows the busy cursor.
void tst_editor_io::slowOpenTellsItWorks_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("clockStep");
    QTest::addColumn<bool>("busy");
    QTest::newRow("large, quick") << 5 * 1024 * 1024 << 0 << false;
    QTest::newRow("large, slow") << 5 * 1024 * 1024 << 300 << true;
    QTest::newRow("small, slow") << 200 * 1024 << 300 << true;
}

// An open that has taken half a second tells that it works: the busy cursor, and "正在读入" with the
// path in the status bar, while it reads; a quick one shows neither. Afterwards the cursor is the
// window's again and the status bar tells the times.
void tst_editor_io::slowOpenTellsItWorks()
{
    QFETCH(int, bytes);
    QFETCH(int, clockStep);
    QFETCH(bool, busy);
    // `bytes` sets only the order of size: a line is 15 bytes in GBK, so 5 242 880 / 12 = 436 906
    // lines give a file of about 6.5 MB.
    const QString text = QStringLiteral("你好，世界 abc\n").repeated(bytes / 12);
    bool ok = false;
    const QByteArray gbk = plat::encodeCharset(text, "GBK", &ok);
    QVERIFY(ok);
    const QString path = m_home->file(QStringLiteral("慢.txt"));
    QVERIFY(testsupport::writeRaw(path, gbk));
    Standalone s;
    // The probe's variables are set before the tick source is switched over, so its first reading
    // already finds this row's step and a cleared latch.
    g_watchedEditor = &s.editor;
    g_clockStep = quint32(clockStep);
    g_sawBusy = false;
    g_statusWhileBusy.clear();
    plat::setTickSourceForTesting(&watchingTicks);
    // Declared after `s`, so it runs first on any way out: the watched editor is forgotten before
    // it is destroyed, even where a comparison fails in between.
    const auto restore = qScopeGuard([] {
        plat::setTickSourceForTesting(nullptr);
        g_watchedEditor = nullptr;
    });
    rg_JiShiBenWenDang* doc = s.open(path);
    // The real clock is back as soon as the open returns, so what follows does not see time jump
    // by 300 at every reading.
    plat::setTickSourceForTesting(nullptr);
    QCOMPARE(g_sawBusy, busy);
    if (busy)
        QCOMPARE(g_statusWhileBusy, QStringLiteral("正在读入, ") + path);
    // Each busy cursor set must have been restored. One left on the stack would cover the whole
    // application, not just this window.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY2(s.field(6).startsWith(QStringLiteral("读入 ")) && s.field(6).endsWith(QStringLiteral(", ") + path),
             qPrintable(s.field(6)));
    QCOMPARE(doc->rg_EncodingName, QStringLiteral("GBK"));
    QVERIFY(s.box()->text() == text);
}

// A file that could not be read must not look like an empty one, or a save would replace it by
// nothing. The page is therefore not loaded, read-only and empty, and neither kind of save touches
// the disk.
void tst_editor_io::unreadableIsNotEmpty()
{
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "content"));
    testsupport::ScriptedMessageBoxes boxes;
    Standalone s;
    // Armed once the editor stands, for this path only, so the open below is what meets the
    // failure.
    plat::failForTesting(plat::FsOp::Read, path);
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(boxes.asked().size(), 1);
    QVERIFY(boxes.asked()[0].text.startsWith(QStringLiteral("读入失败：") + path + QStringLiteral("\r\n")));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
    QCOMPARE(doc->rg_LoadState, 0);
    QCOMPARE(s.field(1), QStringLiteral("未加载"));
    QCOMPARE(s.box()->text(), QString());
    // Read-only in the box itself, so typed keys are refused there; otherwise the page would soon
    // hold text that looks worth saving.
    QVERIFY(s.box()->SendScintilla(Box::SCI_GETREADONLY) != 0);
    typeInto(s.box(), QStringLiteral("x"));
    QCOMPARE(s.box()->text(), QString());
    // Saving, also as, writes nothing over the file.
    SaveDialog dialog(path);
    // The dialog would answer with the very same path, the worst case for a save-as. Both calls
    // return 1, as for a document with nothing to save, so the file's content is what proves the
    // point.
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(s.editor.rg_SaveDocument(doc, 1, 0, QString()), 1);
    plat::clearFailuresForTesting();
    QCOMPARE(testsupport::readRaw(path), QByteArray("content"));
    // Nor is a FIFO.
    const QString fifo = m_home->file(QStringLiteral("fifo"));
    // Opening a FIFO to read can block until someone writes to it. The open has to turn it away by
    // its type; waiting would hang the editor, and this test with it.
    QVERIFY(::mkfifo(plat::pathToBytes(fifo).constData(), 0600) == 0);
    s.open(fifo);
    QVERIFY(boxes.asked().size() >= 2);
    QVERIFY(boxes.asked().last().text.startsWith(QStringLiteral("读入失败：") + fifo));
}

// After a failed write the old file is whole, neither cut short nor half written, and the page
// still counts as modified, so the user can try again and a close still finds unsaved text.
void tst_editor_io::failedWriteKeepsTheDocument()
{
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "old"));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    typeInto(s.box(), QStringLiteral("new "));
    plat::failForTesting(plat::FsOp::Write, path);
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 0);
    // The result 0 says only that the save failed; the reason is kept apart and must not be empty.
    QVERIFY(!s.editor.lastSaveError().isEmpty());
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(s.caption(), QStringLiteral("*a.txt"));
    QCOMPARE(testsupport::readRaw(path), QByteArray("old"));
}

void tst_editor_io::failedSaveAsKeepsThePath()
{
    const QString path = m_home->file(QStringLiteral("doc.txt"));
    QVERIFY(testsupport::writeRaw(path, "old"));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    typeInto(s.box(), QStringLiteral("new "));
    const QString target = m_home->file(QStringLiteral("other.txt"));
    const QString folder = m_home->file(QStringLiteral("out"));
    // Chosen in the dialog, and into a folder.
    plat::failForTesting(plat::FsOp::Write, target);
    // Given with its trailing slash, the folder covers the file inside it, whose name the save
    // puts together itself: out/doc.txt.
    plat::failForTesting(plat::FsOp::Write, folder + QStringLiteral("/"));
    {
        SaveDialog dialog(target);
        QCOMPARE(s.editor.rg_SaveDocument(doc, 1, 0, QString()), 0);
    }
    QCOMPARE(s.editor.rg_SaveDocument(doc, 1, 0, folder), 0);
    // The path, the tab and the recent files may change only after the write has succeeded. Taken
    // over earlier, a failed save-as would leave the tab naming a file that does not exist, and
    // the next Ctrl+S would go there.
    QCOMPARE(doc->rg_Path, path);
    QCOMPARE(s.caption(), QStringLiteral("*doc.txt"));
    QVERIFY(!s.editor.rg_RecentFiles.contains(target));
    // Disarmed so that the next save can succeed; it also shows that the failed attempts left
    // nothing behind under either target name.
    plat::clearFailuresForTesting();
    // The next save goes to the file the tab names.
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(testsupport::readRaw(path), QByteArray("new old"));
    QVERIFY(!plat::pathExists(target));
    QVERIFY(!plat::pathExists(folder + QStringLiteral("/doc.txt")));
}

void tst_editor_io::unchangedTextSavesTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("reloadAs");  // the menu item that reads the file again in its encoding; 0 none
    QTest::addColumn<bool>("asks");     // the read was not whole: the save asks (answered No)
    // The size is passed because many rows contain zero bytes, at which a plain C string would
    // end.
    const auto b = [](const char* bytes, int size) { return QByteArray(bytes, size); };
    // The loader decides the byte order mark once; a U+FEFF or U+FFFE behind it is text.
    QTest::newRow("utf-16le, U+FEFF behind the mark") << b("\xFF\xFE\xFF\xFE\x41\x00", 6) << 936 << 0 << false;
    QTest::newRow("utf-16le, U+FFFE behind the mark") << b("\xFF\xFE\xFE\xFF\x41\x00", 6) << 936 << 0 << false;
    QTest::newRow("utf-16be, U+FEFF behind the mark") << b("\xFE\xFF\xFE\xFF\x00\x41", 6) << 936 << 0 << false;
    // Without a mark the zero bytes must give it away as UTF-16. Read as GBK, the text would end
    // at the first zero, as in incompleteReadAsksBeforeSaving, and the save would ask.
    QTest::newRow("utf-16le without a mark") << b("A\0B\0", 4) << 936 << 0 << false;
    QTest::newRow("utf-8, U+FEFF behind the mark") << b("\xEF\xBB\xBF\xEF\xBB\xBF\x41", 7) << 936 << 0 << false;
    QTest::newRow("utf-16le, surrogate pair") << b("\xFF\xFE\x3D\xD8\x00\xDE", 6) << 936 << 0 << false;
    // A chosen encoding is obeyed, whatever the first bytes look like.
    QTest::newRow("big-endian bytes read as UTF-16LE") << b("\xFE\xFF\x00\x41\x00\x42", 6) << 936 << 20010 << false;
    // The same first bytes that would name little-endian are plain text under the chosen order: FF
    // FE is U+FFFE and 41 00 is U+4100. No mark may be dropped on reading or added on saving.
    QTest::newRow("little-endian bytes read as UTF-16BE") << b("\xFF\xFE\x41\x00", 4) << 936 << 20011 << false;
    QTest::newRow("U+FEFF read as UTF-16LE") << b("\xFF\xFE\xFF\xFE\x41\x00", 6) << 936 << 20010 << false;
    QTest::newRow("utf-8 mark read as UTF-8") << b("\xEF\xBB\xBF\xEF\xBB\xBF\x41", 7) << 936 << 20008 << false;
    // An unpaired surrogate has no form in the box's UTF-8.
    QTest::newRow("utf-16le, lone high surrogate") << b("\xFF\xFE\x00\xD8\x41\x00", 6) << 936 << 0 << true;
    // Bytes DC 00 are a low surrogate with no high one before it. The box cannot hold it, so a
    // save could not give those two bytes back and has to ask.
    QTest::newRow("utf-16be, lone low surrogate") << b("\xFE\xFF\xDC\x00\x00\x41", 6) << 936 << 0 << true;
    QTest::newRow("utf-16le, lone surrogate at the end") << b("\xFF\xFE\x41\x00\x00\xD8", 6) << 936 << 0 << true;
    QTest::newRow("lone surrogate read as UTF-16LE") << b("\x00\xDC\x41\x00", 4) << 936 << 20010 << true;
    // Legacy charsets: the text must encode back to the very bytes it was read from.
    QTest::newRow("gbk") << b("\xC4\xE3\xBA\xC3\x80", 5) << 936 << 0 << false;
    QTest::newRow("big5") << b("\xA7\x41\xA6\x6E", 4) << 950 << 0 << false;
    // Decoding joins two byte pairs into one character and encoding can choose only one of them.
    // The text looks perfect and still saves to other bytes, which only encoding it back and
    // comparing can show.
    QTest::newRow("big5, two pairs for one character") << b("\x41\xF9\xFA\xFF", 4) << 950 << 0 << true;
    QTest::newRow("big5 alias read as ANSI") << b("\xA2\xA4\x41", 3) << 950 << 20007 << true;
}

void tst_editor_io::unchangedTextSavesTheSameBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, codePage);
    QFETCH(int, reloadAs);
    QFETCH(bool, asks);
    plat::setSystemCodePageForTesting(codePage);
    const QString path = m_home->file(QStringLiteral("f.txt"));
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    // Goes through the menu command, as the user's choice does, and reads the file a second time.
    // What the first, guessed read found out about losses must not linger.
    if (reloadAs)
        s.editor.rg_ExecuteMenuCommand(nullptr, 0, reloadAs);
    QCOMPARE(doc->rg_LoadState, 1);
    // An edit and its removal: modified, with the text as it was read.
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    // A plain save of an unmodified document writes nothing, so without this edit the comparison
    // at the end would hold whatever the encoder does. Deleting the character brings the text back
    // but leaves the state modified.
    s.box()->rg_InsertText(QStringLiteral("x"));
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    s.box()->SendScintilla(Box::SCI_DELETEBACK);
    QCOMPARE(doc->rg_LoadState, 2);
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo});
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), asks ? 2 : 1);
    QCOMPARE(boxes.asked().size(), asks ? 1 : 0);
    if (asks)
        QVERIFY(boxes.asked()[0].text.contains(QStringLiteral("没有完整读入")));
    // In hex, since many of these bytes do not print and a failure should show which one differs.
    QCOMPARE(testsupport::readRaw(path).toHex(' '), bytes.toHex(' '));
}

void tst_editor_io::largeLegacyTextsSaveBack_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asks");
    // Large enough to be decoded in pieces on several threads.
    const QByteArray big5 = QByteArray("\xA7\x41\xA6\x6E abc\r\n").repeated(5 * 1024 * 1024 / 10);
    // Rounded down to a multiple of the 10-byte line, so the insertion falls between two lines. In
    // the middle of one it could split a pair and test something else.
    const qsizetype middle = big5.size() / 2 / 10 * 10;
    QTest::newRow("big5") << 950 << big5 << false;
    // A pair that decodes to the character of another pair, in a piece of its own.
    QTest::newRow("big5, two pairs for one character")
        << 950 << QByteArray(big5).insert(middle, "\xA2\xA4\r\n") << true;
    QTest::newRow("gbk") << 936 << QByteArray("\xC4\xE3\xBA\xC3\x80 abc\n").repeated(5 * 1024 * 1024 / 10) << false;
}

// The large counterpart of unchangedTextSavesTheSameBytes: what each piece learns about its own
// bytes has to be brought together, since a loss in one piece decides for the whole file.
void tst_editor_io::largeLegacyTextsSaveBack()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asks);
    plat::setSystemCodePageForTesting(codePage);
    const QString path = m_home->file(QStringLiteral("large.txt"));
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(doc->rg_EncodingName, rg_Velmora_MingLingJi::rg_GetCodePageName(codePage));
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    s.box()->rg_InsertText(QStringLiteral("x"));
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    s.box()->SendScintilla(Box::SCI_DELETEBACK);
    QCOMPARE(doc->rg_LoadState, 2);
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo});
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), asks ? 2 : 1);
    QCOMPARE(boxes.asked().size(), asks ? 1 : 0);
    QVERIFY(testsupport::readRaw(path) == bytes);
}

void tst_editor_io::incompleteReadAsksBeforeSaving()
{
    const QString path = m_home->file(QStringLiteral("zero.txt"));
    // The length 5 is given because of the zero in the middle. The box receives "ab"; a save would
    // write "abx" and drop the "cd" that the user never saw.
    const QByteArray bytes("ab\0cd", 5);
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(s.box()->text(), QStringLiteral("ab"));
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    typeInto(s.box(), QStringLiteral("x"));
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo});
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 2);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(
        boxes.asked()[0].text,
        QStringLiteral(
            "文档【zero.txt】没有完整读入（有无法解码的字节或空字符），保存会改变或截去原文件的内容。仍然保存吗？"));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("保存文档"));
    QCOMPARE(testsupport::readRaw(path), bytes);
    QCOMPARE(doc->rg_LoadState, 2);

    // A byte that does not decode in a UTF-8 file.
    const QString broken = m_home->file(QStringLiteral("broken.txt"));
    // Seven good bytes' worth of evidence is not needed: two characters and one stray byte still
    // count as UTF-8, with U+FFFD for the stray one, rather than as GBK.
    const QByteArray brokenBytes("\xE4\xBD\xA0\xE5\xA5\xBD\xFF!");
    QVERIFY(testsupport::writeRaw(broken, brokenBytes));
    doc = s.open(broken);
    QCOMPARE(doc->rg_EncodingName, QStringLiteral("UTF-8"));
    QCOMPARE(s.box()->text(), QStringLiteral("你好\uFFFD!"));
    // The second file is a tab of its own, and both `doc` and the box now mean that one. The first
    // stays open, modified and unsaved.
    typeInto(s.box(), QStringLiteral("x"));
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 2);
    QCOMPARE(boxes.asked().size(), 2);
    QCOMPARE(testsupport::readRaw(broken), brokenBytes);
}

void tst_editor_io::lossySaveAsks()
{
    const QString path = m_home->file(QStringLiteral("gbk.txt"));
    const QByteArray bytes("\xC4\xE3\xBA\xC3");
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    s.box()->rg_InsertText(QStringLiteral("😀"));
    QCOMPARE(doc->rg_LoadState, 2);
    // The answers are used up in order: 否 for the first save, 是 for the second. Declining keeps
    // the page modified, so the second save asks again instead of doing nothing.
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo, plat::IdYes});
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 2);
    QCOMPARE(boxes.asked()[0].text,
             QStringLiteral("文档【gbk.txt】中有 GBK 无法表示的字符，保存后会变成“?”。仍然保存吗？"));
    QCOMPARE(testsupport::readRaw(path), bytes);
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    // 😀 is two UTF-16 units but turns into a single "?". It stands first because the text was
    // inserted at the caret, which is at the start after an open.
    QCOMPARE(testsupport::readRaw(path), QByteArray("?\xC4\xE3\xBA\xC3"));
}

// Ctrl+S over a file of mode 0444 asks first: 否 leaves the file and the tab as they
// were; 是 saves, and the file keeps its mode. The close prompt's 是 then 否 keeps the page open.
void tst_editor_io::readOnlyFileAsksBeforeSaving()
{
    const QString path = m_home->file(QStringLiteral("ro.txt"));
    QVERIFY(testsupport::writeRaw(path, "old"));
    // Set after writing the content and before the open. Reading still works, so the document
    // loads as usual and only the save has something to ask.
    QCOMPARE(::chmod(plat::pathToBytes(path).constData(), 0444), 0);
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    typeInto(s.box(), QStringLiteral("new "));
    QCOMPARE(s.caption(), QStringLiteral("*ro.txt"));
    // One script for both saves below: the first Ctrl+S takes 否, the second 是.
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo, plat::IdYes});
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("文件是只读的，仍然保存吗？"));
    QCOMPARE(boxes.asked()[0].caption, QStringLiteral("保存文档"));
    QCOMPARE(boxes.asked()[0].flags, plat::MbYesNo | plat::MbIconQuestion);
    QCOMPARE(testsupport::readRaw(path), QByteArray("old"));
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(s.field(1), QStringLiteral("已修改"));
    QCOMPARE(s.caption(), QStringLiteral("*ro.txt"));

    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxes.asked().size(), 2);
    QCOMPARE(testsupport::readRaw(path), QByteArray("new old"));
    // Masked to the permission bits, without the file type. Saving must not make the file writable
    // as a side effect, however it gets the new content in.
    QCOMPARE(plat::statPath(path).mode & 07777, 0444u);
    QCOMPARE(doc->rg_LoadState, 1);
    QCOMPARE(s.field(1), QStringLiteral("未修改"));
    QCOMPARE(s.caption(), QStringLiteral("ro.txt"));

    // A save that the close prompt asks for and the read-only question refuses: the page stays.
    typeInto(s.box(), QStringLiteral("more "));
    testsupport::ScriptedMessageBoxes closing({plat::IdYes, plat::IdNo});
    // -1 as the result means that the page was not closed: the close prompt was answered 是, but
    // the save it started was declined, and closing now would lose the text.
    QCOMPARE(s.editor.rg_CloseDocument(-1, 0, 0, 1, 0), -1);
    QCOMPARE(closing.asked().size(), 2);
    QCOMPARE(closing.asked()[1].text, QStringLiteral("文件是只读的，仍然保存吗？"));
    QCOMPARE(s.editor.rg_Documents.size(), size_t(1));
    // "more " went in behind "new ": the save before it left both text and caret alone.
    QCOMPARE(s.box()->text(), QStringLiteral("new more old"));
    QCOMPARE(testsupport::readRaw(path), QByteArray("new old"));

    // A file its owner may write is saved without a question.
    QCOMPARE(::chmod(plat::pathToBytes(path).constData(), 0644), 0);
    // A script without answers, to show that nothing is asked once the owner's write mark is back.
    testsupport::ScriptedMessageBoxes none;
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(none.asked().size(), 0);
    QCOMPARE(testsupport::readRaw(path), QByteArray("new more old"));
}

// The question looks at the marks that apply to the user: the owner's for the user's own file, the
// group's for a member of its group, everyone else's otherwise; another user's file says whose it is.
void tst_editor_io::readOnlyQuestionLooksAtTheUsersMarks_data()
{
    QTest::addColumn<bool>("othersFile");
    QTest::addColumn<bool>("ourGroup");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("question");  // empty: saved without one
    const QString own = QStringLiteral("文件是只读的，仍然保存吗？");
    const QString others = QStringLiteral("文件属于其他用户且是只读的，仍然保存吗？");
    QTest::newRow("own 0444") << false << true << 0444u << own;
    QTest::newRow("own 0466") << false << true << 0466u << own;
    QTest::newRow("own 0644") << false << true << 0644u << QString();
    QTest::newRow("another user's 0644, our group") << true << true << 0644u << others;
    QTest::newRow("another user's 0664, our group") << true << true << 0664u << QString();
    QTest::newRow("another user's 0664, another group") << true << false << 0664u << others;
    QTest::newRow("another user's 0646, another group") << true << false << 0646u << QString();
}

void tst_editor_io::readOnlyQuestionLooksAtTheUsersMarks()
{
    QFETCH(bool, othersFile);
    QFETCH(bool, ourGroup);
    QFETCH(uint, mode);
    QFETCH(QString, question);
    // Only the rows with another owner need the privilege. In the user's own rows the chown below
    // sets what is already so, which an ordinary user may do.
    if (othersFile && !testsupport::canGiveFilesAway())
        QSKIP("giving a file to another user needs root");
    const QString path = m_home->file(QStringLiteral("marks.txt"));
    QVERIFY(testsupport::writeRaw(path, "old"));
    const QByteArray bytes = plat::pathToBytes(path);
    // The owner is changed before the mode, because chown() may clear some mode bits. 65534 stands
    // in for a user and a group that are not the test's own.
    QCOMPARE(::chown(bytes.constData(), othersFile ? 65534 : ::geteuid(), ourGroup ? ::getegid() : 65534), 0);
    QCOMPARE(::chmod(bytes.constData(), mode), 0);
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    typeInto(s.box(), QStringLiteral("new "));
    testsupport::ScriptedMessageBoxes boxes({plat::IdNo});
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    if (question.isEmpty()) {
        QCOMPARE(boxes.asked().size(), 0);
        QCOMPARE(testsupport::readRaw(path), QByteArray("new old"));
        QCOMPARE(doc->rg_LoadState, 1);
    } else {
        // The wording tells the cases apart: another user's file is named as such, so the text is
        // compared and not just the number of questions.
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, question);
        QCOMPARE(testsupport::readRaw(path), QByteArray("old"));
        QCOMPARE(doc->rg_LoadState, 2);
    }
}

// Another user's file, opened and typed in, is swapped for a link to one of the user's own files, or
// replaced by another file, after the open or at the moment the save writes: the save asks before it
// replaces what is at the name now, and never writes through the link. 否 leaves everything as it is
// and the page modified; 是 replaces the entry at the name itself, and the next save goes to that.
void tst_editor_io::saveNeverWritesThroughASwappedName_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("atTheSave");
    QTest::addColumn<int>("answer");
    // Eight rows: link or other file, swapped before the save or during it, answered 否 or 是. The
    // timing matters because a check made ahead of the write would catch only the early swap.
    for (const bool link : {true, false}) {
        for (const bool atTheSave : {false, true}) {
            for (const int answer : {int(plat::IdNo), int(plat::IdYes)})
                QTest::addRow("%s %s, %s", link ? "link" : "another file", atTheSave ? "at the save" : "after the open",
                              answer == plat::IdYes ? "yes" : "no")
                    << link << atTheSave << answer;
        }
    }
}

void tst_editor_io::saveNeverWritesThroughASwappedName()
{
    QFETCH(bool, link);
    QFETCH(bool, atTheSave);
    QFETCH(int, answer);
    const QString att = m_home->file(QStringLiteral("att"));
    const QString notes = att + QStringLiteral("/notes.txt"), away = att + QStringLiteral("/old-notes.txt");
    // Stands for a file of the user's that a write through the link would destroy; its "mine" is
    // checked after each save.
    const QString victim = m_home->file(QStringLiteral("home/.bashrc"));
    QVERIFY(plat::makeFolderChain(att));
    QVERIFY(testsupport::writeRaw(notes, "shared"));
    QVERIFY(testsupport::writeRaw(victim, "mine"));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(notes);
    typeInto(s.box(), QStringLiteral("typed "));
    // The file once opened is moved away and not deleted, so it can be checked too: a save must
    // not follow it to its new name. A QVERIFY failing in here leaves only the lambda; the test is
    // marked failed but runs on.
    const auto swap = [&] {
        QVERIFY(renamePath(notes, away));
        QVERIFY(link ? makeLink(victim, notes) : testsupport::writeRaw(notes, "other"));
    };
    if (!atTheSave)
        swap();
    {
        // Installed in either case, and it does nothing when the swap was made earlier. The block
        // ends its life before the later save, which must run undisturbed.
        AtTheSave hook(notes, [&] {
            if (atTheSave)
                swap();
        });
        testsupport::ScriptedMessageBoxes boxes({answer});
        QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
        // One question in both timings, not one for the early check and another at the write.
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, ReplacedQuestion);
        QCOMPARE(boxes.asked()[0].caption, QStringLiteral("保存文档"));
    }
    QCOMPARE(testsupport::readRaw(victim), QByteArray("mine"));
    // With false, statPath looks at the entry itself and not through a link, so a link put in the
    // victim's place could not pass for the file.
    QCOMPARE(plat::statPath(victim, false).type, plat::FileType::Regular);
    QCOMPARE(testsupport::readRaw(away), QByteArray("shared"));
    if (answer == plat::IdNo) {
        QCOMPARE(plat::statPath(notes, false).type, link ? plat::FileType::Symlink : plat::FileType::Regular);
        // readRaw follows the link, so in the link rows "mine" shows that the link still leads to
        // the victim and that the victim is unharmed.
        QCOMPARE(testsupport::readRaw(notes), link ? QByteArray("mine") : QByteArray("other"));
        QCOMPARE(doc->rg_LoadState, 2);
        return;
    }
    // The entry itself was replaced: where the link was there is now a regular file with the
    // page's text.
    QCOMPARE(plat::statPath(notes, false).type, plat::FileType::Regular);
    QCOMPARE(testsupport::readRaw(notes), QByteArray("typed shared"));
    QCOMPARE(doc->rg_LoadState, 1);
    typeInto(s.box(), QStringLiteral("more "));
    // Having replaced the entry, the tab takes the new file as its own. Were it still compared
    // with the file first opened, each later save would ask again.
    testsupport::ScriptedMessageBoxes none;
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(none.asked().size(), 0);
    QCOMPARE(testsupport::readRaw(notes), QByteArray("typed more shared"));
    QCOMPARE(testsupport::readRaw(victim), QByteArray("mine"));
}

// A save-as to a name that was free when it was looked at, where a link to one of the user's files is
// planted as the save writes: asked, and never written through.
void tst_editor_io::saveAsToAFreeNameNeverWritesThroughALink()
{
    const QString victim = m_home->file(QStringLiteral("home/.bashrc"));
    QVERIFY(testsupport::writeRaw(victim, "mine"));
    QVERIFY(plat::makeFolderChain(m_home->file(QStringLiteral("out"))));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.editor.rg_GetCurrentDocument();
    typeInto(s.box(), QStringLiteral("note"));
    // The same page goes through both answers. Each has its own name, because after 否 the planted
    // link stays at a.txt and a second one could not be made there.
    for (const int answer : {int(plat::IdNo), int(plat::IdYes)}) {
        const QString picked =
            m_home->file(answer == plat::IdNo ? QStringLiteral("out/a.txt") : QStringLiteral("out/b.txt"));
        // Planted only when the write starts, so a look at the name beforehand finds it free.
        // Hook, dialog and script live for one round and are taken down together.
        AtTheSave hook(picked, [&] { QVERIFY(makeLink(victim, picked)); });
        SaveDialog dialog(picked);
        testsupport::ScriptedMessageBoxes boxes({answer});
        // A save-as declined at the question reports 2, just as one cancelled in the dialog does.
        QCOMPARE(s.editor.rg_SaveDocument(doc, 1, 0, QString()), answer == plat::IdNo ? 2 : 1);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, ReplacedQuestion);
        QCOMPARE(testsupport::readRaw(victim), QByteArray("mine"));
        QCOMPARE(plat::statPath(picked, false).type,
                 answer == plat::IdNo ? plat::FileType::Symlink : plat::FileType::Regular);
        if (answer == plat::IdYes) {
            QCOMPARE(testsupport::readRaw(picked), QByteArray("note"));
            QCOMPARE(doc->rg_Path, picked);
        }
    }
}

// A tab opened through a link the user chose saves into the link's target, time after time; once
// the link leads elsewhere, the save asks and replaces the link itself.
void tst_editor_io::tabOpenedThroughALinkSavesIntoItsTarget()
{
    const QString target = m_home->file(QStringLiteral("real/notes.txt"));
    const QString other = m_home->file(QStringLiteral("real/other.txt"));
    const QString link = m_home->file(QStringLiteral("link.txt"));
    QVERIFY(plat::makeFolderChain(m_home->file(QStringLiteral("real"))));
    QVERIFY(testsupport::writeRaw(target, "old"));
    QVERIFY(testsupport::writeRaw(other, "other"));
    QVERIFY(makeLink(target, link));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(link);
    {
        testsupport::ScriptedMessageBoxes none;
        // Two saves, since the first could succeed and still spoil the second, by replacing the
        // link or by no longer knowing its own file. The caret moves on with the typing, hence
        // "12old".
        for (const QString& typed : {QStringLiteral("1"), QStringLiteral("2")}) {
            typeInto(s.box(), typed);
            QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
        }
        QCOMPARE(none.asked().size(), 0);
    }
    QCOMPARE(testsupport::readRaw(target), QByteArray("12old"));
    QCOMPARE(plat::statPath(link, false).type, plat::FileType::Symlink);
    // The tab keeps the name the user chose and is not renamed to the link's target.
    QCOMPARE(doc->rg_Path, link);

    // The name stays the same and is still a link; only where it leads has changed. Being a link
    // is thus no reason to ask, but leading to a file other than the one opened is.
    QCOMPARE(::unlink(plat::pathToBytes(link).constData()), 0);
    QVERIFY(makeLink(other, link));
    typeInto(s.box(), QStringLiteral("3"));
    testsupport::ScriptedMessageBoxes boxes({plat::IdYes});
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, ReplacedQuestion);
    QCOMPARE(plat::statPath(link, false).type, plat::FileType::Regular);
    // The page's text is at the link's own name now. Neither the old target nor the new one
    // received the "3".
    QCOMPARE(testsupport::readRaw(link), QByteArray("123old"));
    QCOMPARE(testsupport::readRaw(target), QByteArray("12old"));
    QCOMPARE(testsupport::readRaw(other), QByteArray("other"));
}

// The folder that held the file was swapped for a link to one of the user's folders: nothing is
// written there, and the save says why.
void tst_editor_io::saveRefusedWhereTheFolderWasSwapped()
{
    const QString att = m_home->file(QStringLiteral("att")), home = m_home->file(QStringLiteral("home"));
    const QString notes = att + QStringLiteral("/notes.txt");
    QVERIFY(plat::makeFolderChain(att));
    QVERIFY(testsupport::writeRaw(notes, "shared"));
    // A file of the same name waits in the other folder, so a save that only followed the path
    // would find a plausible target and overwrite it.
    QVERIFY(testsupport::writeRaw(home + QStringLiteral("/notes.txt"), "mine"));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(notes);
    typeInto(s.box(), QStringLiteral("typed "));
    QVERIFY(renamePath(att, m_home->file(QStringLiteral("att-away"))));
    QVERIFY(makeLink(home, att));
    // No answers are scripted because this is a failure notice and not a question: unlike a
    // swapped file, a swapped folder leaves the user no way to save there.
    testsupport::ScriptedMessageBoxes boxes;
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text,
             QStringLiteral("保存失败：") + notes + QStringLiteral("\r\n所在文件夹已被其他程序替换或移走，没有保存"));
    QCOMPARE(testsupport::readRaw(home + QStringLiteral("/notes.txt")), QByteArray("mine"));
    QCOMPARE(testsupport::readRaw(m_home->file(QStringLiteral("att-away/notes.txt"))), QByteArray("shared"));
    QCOMPARE(doc->rg_LoadState, 2);
}

// Three kinds of counting: one or two bytes a character, one to four, and two or four with a mark
// in front that belongs to the size but to no text.
void tst_editor_io::typingCountsOnlyTheChange_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bom");
    QTest::newRow("GBK") << QByteArray("GBK") << QByteArray();
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("UTF-16 BOM") << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE");
}

// Typing, deleting, pasting and undoing in the middle of a 1 MB document, as the user does: the
// status bar's byte count and caret position follow each change, and what they count for it is
// the change, not the whole text again (in a 25 MB document a key took 60 ms of processor time).
void tst_editor_io::typingCountsOnlyTheChange()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bom);
    // GBK has no character outside the BMP.
    const QString line = QStringLiteral("多标签记事本的第一二三行 text 123") +
                         (charset == "GBK" ? QString() : QStringLiteral(" 😀")) + QStringLiteral("\r\n");
    // Grown by whole lines until it passes 400 000 units. The GBK line has 23, so 17 392 of them
    // give 400 016. Counting all of that again would stand far above the limit checked below.
    QString text;
    while (text.size() < 400000)
        text += line;
    bool ok = false;
    const QString path = m_home->file(QStringLiteral("large.txt"));
    QVERIFY(testsupport::writeRaw(path, bom + plat::encodeCharset(text, charset, &ok)));
    QVERIFY(ok);
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(s.box()->text(), text);
    Box* box = s.box();
    // What a save would write, and the caret's position in characters, counted from the whole text.
    const auto expectedSize = [&] { return bom.size() + plat::encodeCharset(box->text(), charset, &ok).size(); };
    const auto sizeField = [&](qint64 size) {
        return rg_Velmora_MingLingJi::rg_FormatLargeCount(size) + QStringLiteral("字节");
    };
    const auto expectedPosition = [&] {
        // Scintilla's position is an offset in UTF-8 bytes; the text up to it, taken as a QString,
        // gives its length in UTF-16 units, which the status bar shows.
        const long caret = box->SendScintilla(Box::SCI_GETCURRENTPOS);
        return QStringLiteral("位置") + QString::number(box->textRange(0, caret).size());
    };
    // The middle, because there text lies on both sides of each change and a count that ran from
    // the start or to the end would be caught either way.
    const long middle = box->SendScintilla(Box::SCI_POSITIONFROMLINE, box->SendScintilla(Box::SCI_GETLINECOUNT) / 2);
    box->SendScintilla(Box::SCI_GOTOPOS, middle);
    QTRY_COMPARE(s.field(0).section(u',', 0, 0), expectedPosition());
    QCOMPARE(doc->rg_ByteCount, expectedSize());
    QCOMPARE(s.field(3), sizeField(expectedSize()));
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The order matters: each step starts from the caret and text the one before left. Backspace
    // removes the line break that Enter made, and Ctrl+Z takes back the selection typed over.
    const QList<Step> steps{
        {"a key", [&] { QTest::keyClick(box, Qt::Key_A); }},
        {"a Chinese character",
         [&] {
             QInputMethodEvent ime;
             ime.setCommitString(QStringLiteral("报"));
             QApplication::sendEvent(box, &ime);
         }},
        {"Enter", [&] { QTest::keyClick(box, Qt::Key_Return); }},
        {"Backspace", [&] { QTest::keyClick(box, Qt::Key_Backspace); }},
        {"Backspace at the end of the line above",
         [&] {
             // The end of the line above holds 😀 in the UTF rows: four bytes in the box and two
             // units, removed with one key. In GBK the line ends in an ordinary digit.
             QTest::keyClick(box, Qt::Key_Up);
             QTest::keyClick(box, Qt::Key_End);
             QTest::keyClick(box, Qt::Key_Backspace);
         }},
        {"a selection typed over",
         [&] {
             QTest::keyClick(box, Qt::Key_Home);
             // Three characters are selected, so the next key deletes and inserts in one go. The
             // count has to take off the old bytes before or while it adds the new one.
             QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(box, Qt::Key_B);
         }},
        {"Ctrl+Z", [&] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); }},
        {"a paste",
         [&] {
             // In the GBK row 😀 has no form, so the count must agree with what the encoder puts in
             // its place and not with the character itself.
             QGuiApplication::clipboard()->setText(QStringLiteral("贴上 paste 😀"));
             QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
         }},
        {"Delete", [&] { QTest::keyClick(box, Qt::Key_Delete); }},
    };
    for (const Step& step : steps) {
        // The counter only grows, so it is read before the step and the difference belongs to it.
        // The test's own full encoding lies within the measured stretch as well but does not go
        // through this counter.
        const qint64 before = rg_JiShiBenWenDang::countedBytesForTesting();
        step.act();
        const QString position = expectedPosition();
        const qint64 size = expectedSize();
        // Worked out beforehand and then waited for, as the fields may lag behind the key.
        // Computing the expectation again at each try would repeat the full encoding.
        QTRY_COMPARE(s.field(0).section(u',', 0, 0), position);
        QTRY_COMPARE(doc->rg_ByteCount, size);
        QCOMPARE(s.field(3), sizeField(size));
        const qint64 counted = rg_JiShiBenWenDang::countedBytesForTesting() - before;
        // A few kilobytes leave room for looking at the surroundings of a change, yet are far
        // below the hundreds of kilobytes that the whole text would add even once.
        QVERIFY2(counted < 4096,
                 qPrintable(QStringLiteral("%1: %2 bytes counted").arg(QLatin1String(step.name)).arg(counted)));
    }
    QCOMPARE(doc->rg_LoadState, 2);
    QCOMPARE(s.field(1), QStringLiteral("已修改"));
}

// The box's accessible interface worked out the caret's offset in characters after every key,
// counting from the start of the document (50-150 ms a key in 25 MB), though no assistive
// technology listened. Without a listener the box's interface follows nothing of its text; with
// one (a desktop whose accessibility bus is on) it is QScintilla's, which tells the text.
void tst_editor_io::caretIsNotCountedForNoListener()
{
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "first line\nsecond line\n"));
    Standalone s;
    s.open(path);
    Box* box = s.box();
    box->setFocus();
    typeInto(box, QStringLiteral("abc"));
    QCOMPARE(box->text(), QStringLiteral("abcfirst line\nsecond line\n"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    // The text interface exists exactly when accessibility is active. The role stays "editable
    // text" in both cases, so the box is still described rightly.
    QCOMPARE(iface->textInterface() != nullptr, QAccessible::isActive());
    if (QAccessible::isActive())
        QCOMPARE(iface->textInterface()->text(0, 3), QStringLiteral("abc"));
}

// An input method asks for the text around the caret after each character it commits: it was the
// whole paragraph up to a blank line (in a text without one, all of it) and the caret's offset in
// bytes.
void tst_editor_io::inputMethodIsToldTheCaretsLine()
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("第%1行 line\n").arg(i);
    text += QStringLiteral("长") + QString(6000, u'x');
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, text.toUtf8()));
    Standalone s;
    s.open(path);
    Box* box = s.box();
    box->setFocus();
    box->SendScintilla(Box::SCI_GOTOPOS, box->SendScintilla(Box::SCI_POSITIONFROMLINE, 1500));
    // Asked as an input method asks.
    const auto ask = [box](Qt::InputMethodQuery query) {
        // The box writes its answer into the event. Sending it straight to the box gives the reply
        // at once, without an input method running.
        QInputMethodQueryEvent event(query);
        QApplication::sendEvent(box, &event);
        return event.value(query);
    };
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("报"));
    QApplication::sendEvent(box, &ime);
    // Only the caret's own line, without its break, and with the committed character already in
    // it: the input method asks right after the commit and must not get the old text.
    QCOMPARE(ask(Qt::ImSurroundingText).toString(), QStringLiteral("报第1500行 line"));
    QCOMPARE(ask(Qt::ImCursorPosition).toInt(), 1);
    // A long line: a stretch around the caret, not the whole line.
    box->SendScintilla(Box::SCI_GOTOPOS, box->SendScintilla(Box::SCI_POSITIONFROMLINE, 3000) + 3 + 2500);
    // The caret was set 3 bytes in for 长 and 2500 for the x before it. The stretch reaches 2000
    // units to each side, so 长 lies outside, and the caret is at 2000 within the stretch, not at
    // its place in the line.
    QCOMPARE(ask(Qt::ImSurroundingText).toString(), QString(4000, u'x'));
    QCOMPARE(ask(Qt::ImCursorPosition).toInt(), 2000);
}

void tst_editor_io::forcedReloadOfADeletedFile()
{
    const QString path = m_home->file(QStringLiteral("a.txt"));
    QVERIFY(testsupport::writeRaw(path, "abc"));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    typeInto(s.box(), QStringLiteral("x"));
    QVERIFY(plat::removeFile(path));
    // The third argument, 1, forces the reload of a modified document. With the file gone the
    // answer is 0 and the typed text stays: it may be the only copy left.
    QCOMPARE(s.editor.rg_LoadDocument(doc, QString(), 1, 0), 0);
    QCOMPARE(s.box()->text(), QStringLiteral("xabc"));
    QCOMPARE(doc->rg_LoadState, 2);
    // A forced reload of a file that is there reads it again and marks the document unmodified.
    QVERIFY(testsupport::writeRaw(path, "again"));
    // Here the forced reload gives up the typed "x" for the file's content, without a question.
    QCOMPARE(s.editor.rg_LoadDocument(doc, QString(), 1, 0), 1);
    QCOMPARE(s.box()->text(), QStringLiteral("again"));
    QCOMPARE(s.caption(), QStringLiteral("a.txt"));
    // Reading failing on a forced reload keeps the text too.
    typeInto(s.box(), QStringLiteral("y"));
    testsupport::ScriptedMessageBoxes boxes;
    plat::failForTesting(plat::FsOp::Read, path);
    // The file must be read successfully before the box is emptied; done in the other order, a
    // failing disk would cost the user the text.
    QCOMPARE(s.editor.rg_LoadDocument(doc, QString(), 1, 0), 0);
    QCOMPARE(s.box()->text(), QStringLiteral("yagain"));
    QCOMPARE(doc->rg_LoadState, 2);
}

void tst_editor_io::encodingNameInTheStatusBar()
{
    Standalone s;
    rg_JiShiBenWenDang* doc = s.editor.rg_GetCurrentDocument();
    // A document without an encoding name: the status bar then shows the system code page's name,
    // and the first save fills in "ANSI". The field follows the document's name once there is one,
    // hence the change from GBK.
    doc->rg_EncodingName.clear();
    typeInto(s.box(), QStringLiteral("x"));
    QCOMPARE(s.field(5), QStringLiteral("GBK"));
    SaveDialog save(m_home->file(QStringLiteral("e.txt")));
    QCOMPARE(s.editor.rg_SaveDocument(doc, 0, 0, QString()), 1);
    QCOMPARE(doc->rg_EncodingName, QStringLiteral("ANSI"));
    QCOMPARE(s.field(5), QStringLiteral("ANSI"));
}

void tst_editor_io::statusBarCountsWhatASaveWrites_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encodingField");
    QTest::addColumn<QByteArray>("typedBytes");  // what "中文" adds in that encoding
    const QString text = QStringLiteral("a报告：第一季度\r\nabc 中文 😀\r\n");
    bool ok = false;
    // The GBK row has a text without 😀, which it could not encode: the save would ask, and the
    // sizes would no longer be those of the same text.
    QTest::newRow("GBK") << plat::encodeCharset(QStringLiteral("a报告：第一季度\r\nabc 中文\r\n"), "GBK", &ok)
                         << QStringLiteral("GBK") << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("UTF-16 BOM") << QByteArray("\xFF\xFE") + plat::encodeCharset(text, "UTF-16LE", &ok)
                                << QStringLiteral("UTF-16 BOM") << QByteArray("\x2D\x4E\x87\x65", 4);
    QTest::newRow("UTF-16BE") << plat::encodeCharset(text, "UTF-16BE", &ok) << QStringLiteral("UTF-16BE")
                              << QByteArray("\x4E\x2D\x65\x87", 4);
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QStringLiteral("UTF-8 BOM")
                               << QStringLiteral("中文").toUtf8();
    QTest::newRow("UTF-8") << text.toUtf8() << QStringLiteral("UTF-8") << QStringLiteral("中文").toUtf8();
}

// The size is the file's in its own encoding, what a save writes, before and after typing; the
// caret's position counts characters (UTF-16 units), as the column does.
void tst_editor_io::statusBarCountsWhatASaveWrites()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encodingField);
    QFETCH(QByteArray, typedBytes);
    const QString path = m_home->file(QStringLiteral("sized.txt"));
    QVERIFY(testsupport::writeRaw(path, bytes));
    Standalone s;
    rg_JiShiBenWenDang* doc = s.open(path);
    QCOMPARE(s.field(5), encodingField);
    // A plain number, as these files are far too small for the grouping that rg_FormatLargeCount
    // brings in.
    QCOMPARE(s.field(3), QString::number(bytes.size()) + QStringLiteral("字节"));
    const QString text = s.box()->text();
    // At the end of the first line, then after "中文" typed through the input method there.
    const long firstLineEnd = s.box()->SendScintilla(Box::SCI_GETLINEENDPOSITION, 0L);
    s.box()->SendScintilla(Box::SCI_GOTOPOS, firstLineEnd);
    // The first line is "a报告：第一季度", so this is 8, although the same text takes 22 bytes in the
    // box. On the first line position and column agree, which lets one number fill both places.
    const qsizetype column = text.indexOf(QLatin1Char('\r'));
    QTRY_COMPARE(s.field(0), QStringLiteral("位置%1, 列位置%1").arg(column));
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(s.box(), &ime);
    QTRY_COMPARE(s.field(0), QStringLiteral("位置%1, 列位置%1").arg(column + 2));
    // The old size plus only what 中文 takes in this encoding: 4 bytes in GBK and UTF-16, 6 in
    // UTF-8. A mark is already in the file's size and is not counted again.
    const qsizetype expected = bytes.size() + typedBytes.size();
    QTRY_COMPARE(s.field(3), QString::number(expected) + QStringLiteral("字节"));
    // Further down, past a character outside the BMP: two units.
    s.box()->SendScintilla(Box::SCI_DOCUMENTEND);
    QTRY_COMPARE(s.field(0).section(QLatin1Char(','), 0, 0), QStringLiteral("位置%1").arg(text.size() + 2));
    QTest::keyClick(s.box(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(doc->rg_LoadState, 1);
    // Closes the circle: the size the status bar announced is the size the save then wrote.
    QCOMPARE(testsupport::readRaw(path).size(), expected);
}

void tst_editor_io::evaluationWhileTyping()
{
    Standalone s;
    Box* box = s.box();
    // One typed line, what is done with Enter, and the text expected after it. enterAt has a third
    // value, -2: Enter is not pressed at all, for the cases where typing "=" alone brings the
    // result.
    struct Case {
        const char* name;
        QString typed;
        int enterAt;  // -1: at the end; else a position in the typed text
        bool noNewLine;
        bool ctrl;  // Enter pressed with Ctrl
        QString expected;
        bool ctrlEnterOption = true;  // 20061: Ctrl+Enter does not evaluate
    };
    // 5000 ones joined by 4999 plus signs: 9999 units, and exactly 10 000 with the "=" typed
    // behind it.
    const QString big = QStringLiteral("1+").repeated(4999) + QStringLiteral("1");
    // What the cases pin down: a second "=" is swallowed, "1+2=3=" giving "1+2=3"; a line that is
    // no expression stays as typed; Enter inside the line evaluates without breaking it, while at
    // the line's start it only breaks.
    for (const Case& c : {
             Case{"equals", QStringLiteral("1+2="), -2, false, false, QStringLiteral("1+2=3")},
             Case{"equals again", QStringLiteral("1+2=3="), -2, false, false, QStringLiteral("1+2=3")},
             Case{"rounded", QStringLiteral("10/3="), -2, false, false, QStringLiteral("10/3=3.33(3.3333333333)")},
             Case{"no expression", QStringLiteral("total=1+2="), -2, false, false, QStringLiteral("total=1+2=")},
             Case{"enter at end", QStringLiteral("1+2"), -1, false, false, QStringLiteral("1+2=3\r\n")},
             Case{"enter no new line", QStringLiteral("1+2"), -1, true, false, QStringLiteral("1+2=3")},
             Case{"enter inside", QStringLiteral("1+2"), 2, false, false, QStringLiteral("1+2=3")},
             Case{"enter at line start", QStringLiteral("1+2"), 0, false, false, QStringLiteral("\r\n1+2")},
             Case{"ctrl enter", QStringLiteral("1+2"), -1, false, true, QStringLiteral("1+2\r\n")},
             Case{"ctrl enter evaluates", QStringLiteral("1+2"), -1, false, true, QStringLiteral("1+2=3\r\n"), false},
         }) {
        // The page is reused, so each case empties it and sets both options anew; nothing depends
        // on the order of the list.
        box->setText(QString());
        s.editor.rg_TabMenu.setItemChecked(20059, c.noNewLine);
        s.editor.rg_TabMenu.setItemChecked(20061, c.ctrlEnterOption);
        typeInto(box, c.typed);
        if (c.enterAt != -2) {
            // With -1 the caret is left where the typing put it, at the end of the line.
            if (c.enterAt >= 0)
                box->SendScintilla(Box::SCI_GOTOPOS, c.enterAt);
            QTest::keyClick(box, Qt::Key_Return, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        }
        QVERIFY2(box->text() == c.expected,
                 qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + box->text()));
        // After the result and the new line were added, typing must go on in the new line. Bytes
        // and units may be compared here because the text is ASCII.
        if (QByteArray(c.name) == "enter at end")
            QCOMPARE(box->SendScintilla(Box::SCI_GETCURRENTPOS), long(box->text().size()));
    }
    s.editor.rg_TabMenu.setItemChecked(20059, false);
    s.editor.rg_TabMenu.setItemChecked(20061, true);

    // A line of 10 000 units is not evaluated by "="; the selection evaluation has no limit.
    box->setText(big);
    box->SendScintilla(Box::SCI_DOCUMENTEND);
    // This key makes the line reach the limit, so it is entered as plain text and no result
    // follows.
    typeInto(box, QStringLiteral("="));
    QCOMPARE(box->text(), big + QStringLiteral("="));
    // Nothing is selected, so the caret's line is evaluated. The "=" already there is used and not
    // doubled, and 5000 comes behind it.
    s.editor.rg_GetCurrentDocument()->rg_EvaluateSelection();
    QCOMPARE(box->text(), big + QStringLiteral("=5000"));
}

void tst_editor_io::evaluatingSelections()
{
    Standalone s;
    Box* box = s.box();
    rg_JiShiBenWenDang* doc = s.editor.rg_GetCurrentDocument();
    box->setText(QStringLiteral("1+1\r\nabc\r\n2*3\r\nrest"));
    // Lines of 3, 3 and 3 units with their breaks make 15. The last line is outside, and "abc" in
    // the middle shows that a line without a value is passed over and does not stop the rest.
    box->rg_SetSelection(0, 15);  // up to and with the line break after 2*3
    doc->rg_EvaluateSelection();
    QCOMPARE(box->text(), QStringLiteral("1+1=2\r\nabc\r\n2*3=6\r\nrest"));
    // The selection grows with the results, from 15 to 19 units, so it still covers the same lines
    // and the command can be repeated on them.
    QCOMPARE(box->rg_GetSelectedText(), QStringLiteral("1+1=2\r\nabc\r\n2*3=6\r\n"));

    box->setText(QStringLiteral("  1+1  \r\n  abc\r\n"));
    // A caret without a selection, inside the first line: that line alone is evaluated. Its outer
    // spaces go, while the next line keeps its own until the caret is there.
    box->SendScintilla(Box::SCI_GOTOPOS, 3);
    doc->rg_EvaluateSelection();
    QCOMPARE(box->text(), QStringLiteral("1+1=2\r\n  abc\r\n"));
    box->SendScintilla(Box::SCI_GOTOLINE, 1);
    doc->rg_EvaluateSelection();
    QCOMPARE(box->text(), QStringLiteral("1+1=2\r\nabc\r\n"));
    // The empty line behind the last break: there is nothing to evaluate or to trim, and no "=" or
    // result may appear.
    box->SendScintilla(Box::SCI_GOTOLINE, 2);
    doc->rg_EvaluateSelection();
    QCOMPARE(box->text(), QStringLiteral("1+1=2\r\nabc\r\n"));
}

// Makes the main() with an application object, which the widgets, the clipboard and the cursor
// need. The .moc file is included below because the class with Q_OBJECT is declared in this source
// and not in a header.
QTEST_MAIN(tst_editor_io)
#include "tst_editor_io.moc"
