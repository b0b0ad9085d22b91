/*
 * Tests opening and locating paths, web addresses, the drive list, the message-pumping delay and
 * the hand-over files in the "ini" folder, without starting real programs. Recorders replace the
 * URI launcher and the file manager for the life of a test and put the former hooks back when they
 * are destroyed. Failures are judged by three traces together: the return value, the recorded
 * clipboard text and the scripted message box. The delay and window tests use plain functions as
 * hooks, so their state lives in globals that each test sets before the call. File tests work in a
 * temporary home of their own.
 */
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/shell_open.h"
#include "support/test_support.h"
#include "util/editor_handover.h"
#include "util/shell_commands.h"

#include <QtTest>

#include <cstdio>
#include <unistd.h>

#include <sys/stat.h>

using namespace rg_Velmora_MingLingJi;

namespace {

// Records the URIs handed to the launcher instead of starting programs.
class LaunchRecorder {
public:
    // Pass false to make every launch fail; the URI is recorded either way, so a test can tell a
    // refused launch from one that was not tried.
    explicit LaunchRecorder(bool succeed = true) : m_succeed(succeed)
    {
        // The hook captures this object, so it must stay at its address until the destructor has
        // put the former launcher back.
        m_previous = plat::setUriLauncherForTesting([this](const QByteArray& uri, QString* error) {
            launched.append(uri);
            // The error pointer may be null, so it is checked before the text is written.
            if (!m_succeed && error)
                *error = QStringLiteral("no program");
            return m_succeed;
        });
        // Empties the clipboard record, so text found there later comes from the test that made
        // this recorder and not from an earlier one.
        plat::clearRecordedClipboardText();
    }
    ~LaunchRecorder() { plat::setUriLauncherForTesting(std::move(m_previous)); }
    QByteArrayList launched;

private:
    bool m_succeed;
    plat::UriLauncher m_previous;
};

// Records what the file manager is asked to show; answers as told.
class FileManagerRecorder {
public:
    // Pass false to act as a file manager that does not answer, which drives the code under test
    // into its fallback.
    explicit FileManagerRecorder(bool answers = true) : m_answers(answers)
    {
        m_previous = plat::setFileManagerForTesting([this](const QList<QByteArray>& uris) {
            // Each call adds one inner list, so the number of calls and the URIs of each call can
            // both be checked.
            shown.append(uris);
            return m_answers;
        });
    }
    ~FileManagerRecorder() { plat::setFileManagerForTesting(std::move(m_previous)); }
    QList<QList<QByteArray>> shown;

private:
    bool m_answers;
    plat::FileManagerShower m_previous;
};

// Points to a local clock of the running test, so it is valid only while that test has its hooks
// installed.
testsupport::ManualClock* g_clock = nullptr;
int g_pumps = 0;
// The count is raised before it is compared, so it is at least 1 by then and -1 means that no stop
// is requested.
int g_stopAfter = -1;
bool* g_stopFlag = nullptr;

void advanceClock(quint32 ms) { g_clock->advance(ms); }
// Stands in for the message pump. With a stop value of 3 the flag is set during the third pump, as
// an event handler would do in the middle of a delay.
void countPump()
{
    ++g_pumps;
    if (g_stopFlag && g_pumps == g_stopAfter)
        *g_stopFlag = true;
}

// Builds the expected box text around the target exactly as it was given, so any change to the
// path on its way to the message shows up.
QString failureText(const QString& target)
{
    return QStringLiteral("打开失败：") + target +
           QStringLiteral("\r\n\r\n已将该地址复制，请手动到文件管理器粘贴打开！");
}

// Gives the low byte of each unit first and no byte order mark: "甲" (U+7532) becomes 32 75. A
// character outside the basic plane takes two units, hence four bytes.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

int g_raised = 0;
qint64 g_raisedHandle = 0;
// Keeps the last handle as well as the count, so a test can tell that the right window was raised
// and how often.
void recordRaise(qint64 handle)
{
    ++g_raised;
    g_raisedHandle = handle;
}

}  // namespace

class TestShellCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingPathFailsBeforeLaunching()
    {
        testsupport::TempHome home;
        LaunchRecorder launcher;
        testsupport::ScriptedMessageBoxes boxes;
        const QString target = home.file(QStringLiteral("没有这个文件.txt"));
        QCOMPARE(rg_OpenWithShell(target, QString()), 0);
        QVERIFY(launcher.launched.isEmpty());
        // The path has to be on the clipboard because the message tells the user to paste it.
        QCOMPARE(plat::recordedClipboardText(), target);
        QCOMPARE(boxes.asked().size(), 1);
        const plat::MessageBoxRequest& box = boxes.asked().first();
        QCOMPARE(box.text, failureText(target));
        QCOMPARE(box.caption, QStringLiteral("信息:"));
        QCOMPARE(box.flags, plat::MbOk | plat::MbIconInformation);
        QVERIFY(box.owner == nullptr);
    }

    // Existing files and folders open through a file: URI made from their bytes.
    void existingPathsOpen()
    {
        testsupport::TempHome home;
        LaunchRecorder launcher;
        testsupport::ScriptedMessageBoxes boxes;
        const QString folder = home.file(QStringLiteral("文件 夹"));
        QVERIFY(plat::makeFolderChain(folder));
        // The "#" has to be escaped as %23, since in a URI it would start a fragment and cut the
        // file name short.
        const QString file = plat::joinPath(folder, QStringLiteral("你好#1.txt"));
        QVERIFY(testsupport::writeRaw(file, "x"));
        // These name bytes are not valid UTF-8. They must survive the way through a QString and
        // back unchanged, or the URI would name a file that does not exist.
        const QByteArray gbkName = plat::pathToBytes(folder) + "/\xC4\xE3\xBA\xC3.txt";
        QVERIFY(testsupport::writeRaw(gbkName, "x"));

        // The second argument makes no difference to the outcome here: the file opens just as the
        // folder does without one.
        QCOMPARE(rg_OpenWithShell(file, QStringLiteral("/n")), 1);
        QCOMPARE(rg_OpenWithShell(folder, QString()), 1);
        QCOMPARE(rg_OpenWithShell(plat::pathFromBytes(gbkName), QString()), 1);
        QCOMPARE(launcher.launched.size(), 3);
        // The slash is left out of the encoding because it separates folders. The rest is spelled
        // out by hand, so the expected value does not depend on the URI helper of the program.
        const QByteArray folderUri =
            "file://" + plat::pathToBytes(home.path()).toPercentEncoding("/") + "/%E6%96%87%E4%BB%B6%20%E5%A4%B9";
        QCOMPARE(launcher.launched[0], folderUri + "/%E4%BD%A0%E5%A5%BD%231.txt");
        QCOMPARE(launcher.launched[1], folderUri);
        QCOMPARE(launcher.launched[2], folderUri + "/%C4%E3%BA%C3.txt");
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(plat::recordedClipboardText().isEmpty());
    }

    // The file manager gets exactly the URI of the path's bytes: quotes, blanks and names that are
    // not UTF-8 never become command text.
    void locateAsksTheFileManager()
    {
        testsupport::TempHome home;
        LaunchRecorder launcher;
        FileManagerRecorder fileManager;
        testsupport::ScriptedMessageBoxes boxes;
        const QString quoted = home.file(QStringLiteral("a \"b\" c.txt"));
        QVERIFY(testsupport::writeRaw(quoted, "x"));
        const QByteArray gbkName = plat::pathToBytes(home.path()) + "/\xC4\xE3\xBA\xC3";
        QVERIFY(testsupport::writeRaw(gbkName, "x"));

        QCOMPARE(rg_LocateInExplorer(quoted), 1);
        QCOMPARE(rg_LocateInExplorer(plat::pathFromBytes(gbkName)), 1);
        const QByteArray base = "file://" + plat::pathToBytes(home.path()).toPercentEncoding("/");
        // Two calls are expected, each with a single URI; one call with both URIs would fail this
        // check.
        QCOMPARE(fileManager.shown,
                 (QList<QList<QByteArray>>{{base + "/a%20%22b%22%20c.txt"}, {base + "/%C4%E3%BA%C3"}}));
        QVERIFY(launcher.launched.isEmpty());
        QVERIFY(boxes.asked().isEmpty());
    }

    void locateFallsBackToTheParentFolder()
    {
        testsupport::TempHome home;
        LaunchRecorder launcher;
        // The file manager is asked and answers false, so the launcher has to take over.
        FileManagerRecorder fileManager(false);
        testsupport::ScriptedMessageBoxes boxes;
        const QString file = home.file(QStringLiteral("子 目录/a.txt"));
        QVERIFY(plat::makeFolderChain(home.file(QStringLiteral("子 目录"))));
        QVERIFY(testsupport::writeRaw(file, "x"));
        QCOMPARE(rg_LocateInExplorer(file), 1);
        QCOMPARE(fileManager.shown.size(), 1);
        // The fallback opens the folder that holds the file. Launching the file's own URI would
        // open the document instead of showing where it lies.
        QCOMPARE(launcher.launched, QByteArrayList{plat::fileUriFromPath(home.file(QStringLiteral("子 目录")))});
        QVERIFY(boxes.asked().isEmpty());
    }

    void locateMissingPathFails()
    {
        testsupport::TempHome home;
        LaunchRecorder launcher;
        FileManagerRecorder fileManager;
        testsupport::ScriptedMessageBoxes boxes;
        const QString missing = home.file(QStringLiteral("不在.txt"));
        QCOMPARE(rg_LocateInExplorer(missing), 0);
        // The path is checked first, so neither the file manager nor the launcher hears of a
        // missing file.
        QVERIFY(fileManager.shown.isEmpty());
        QVERIFY(launcher.launched.isEmpty());
        QCOMPARE(plat::recordedClipboardText(), missing);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked().first().text, failureText(missing));
    }

    void launchRefusedIsReported()
    {
        testsupport::TempHome home;
        LaunchRecorder launcher(false);
        testsupport::ScriptedMessageBoxes boxes;
        const QString file = home.file(QStringLiteral("a.unknown"));
        QVERIFY(testsupport::writeRaw(file, "x"));
        QCOMPARE(rg_OpenWithShell(file, QString()), 0);
        // The launcher was asked once and refused. The user gets the same clipboard text and
        // message as for a missing path.
        QCOMPARE(launcher.launched.size(), 1);
        QCOMPARE(plat::recordedClipboardText(), file);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked().first().text, failureText(file));
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("launched");
        QTest::newRow("http") << ""
                              << "http://example.com/a?b=1" << QByteArray("http://example.com/a?b=1");
        // Blanks and characters beyond ASCII are percent-encoded from their UTF-8 bytes, so "路"
        // becomes %E8%B7%AF, while the address's own slashes stay.
        QTest::newRow("encoded") << ""
                                 << "https://example.com/路 径"
                                 << QByteArray("https://example.com/%E8%B7%AF%20%E5%BE%84");
        // The scheme is recognised in any case and comes out in lower case.
        QTest::newRow("upper-case scheme") << ""
                                           << "HTTPS://example.com/" << QByteArray("https://example.com/");
        QTest::newRow("host not present") << "so.com"
                                          << "https://www.example.com/x" << QByteArray("https://www.example.com/x");
        QTest::newRow("long form twice") << "so.com"
                                         << "https://www.so.com/s?u=https://www.so.com/x"
                                         << QByteArray("https://so.com/s?u=https://so.com/x");
        // An empty expected value means that nothing may reach the launcher. Only http and https
        // addresses are launched in this table.
        QTest::newRow("other scheme") << ""
                                      << "ftp://example.com/" << QByteArray();
        QTest::newRow("file scheme") << ""
                                     << "file:///etc/passwd" << QByteArray();
        QTest::newRow("not at start") << ""
                                      << "javascript:alert(1)//http://x/" << QByteArray();
    }
    void webAddresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(QByteArray, launched);
        LaunchRecorder launcher(false);  // a browser that fails changes nothing for addresses
        testsupport::ScriptedMessageBoxes boxes;
        setSearchEngineHost(host);
        // The answer is 1 for every row, whether the scheme is passed over or the launcher fails,
        // and neither the clipboard nor a message box is used.
        QCOMPARE(rg_OpenWithShell(address, QString()), 1);
        // The host is shared state. It is cleared before the next check because a failing QCOMPARE
        // leaves the function at once and would let the value leak into later rows.
        setSearchEngineHost(QString());
        QCOMPARE(launcher.launched, launched.isEmpty() ? QByteArrayList{} : QByteArrayList{launched});
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(plat::recordedClipboardText().isEmpty());
    }

    void driveList()
    {
        // The list comes from the machine that runs the test, so only general rules can be
        // checked: the root comes first, no entry is repeated, each one is a folder, and /proc and
        // /sys are left out.
        const QStringList drives = rg_GetLogicalDrives();
        QVERIFY(!drives.isEmpty());
        QCOMPARE(drives.first(), QStringLiteral("/"));
        // Turning the list into a set drops repeats, so equal sizes mean there were none.
        QCOMPARE(QSet<QString>(drives.begin(), drives.end()).size(), drives.size());
        for (const QString& drive : drives)
            QVERIFY2(plat::statPath(drive).isDir(), qPrintable(drive));
        QVERIFY(!drives.contains(QStringLiteral("/proc")));
        QVERIFY(!drives.contains(QStringLiteral("/sys")));
    }

    void delay_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("pumps");
        QTest::addColumn<quint32>("waited");
        QTest::newRow("zero") << 1000u << qint64(0) << -1 << 0 << 0u;
        QTest::newRow("negative") << 1000u << qint64(-20) << -1 << 0 << 0u;
        QTest::newRow("100 ms") << 1000u << qint64(100) << -1 << 10 << 100u;
        // The wait goes in steps of 10 ms and ends once the time is reached: 25 ms takes three
        // steps and really lasts 30.
        QTest::newRow("not a multiple of 10") << 1000u << qint64(25) << -1 << 3 << 30u;
        // The start is 16 ms before the 32-bit counter wraps. After two steps the clock reads 4,
        // so comparing it with a precomputed end time would go wrong; elapsed time has to be taken
        // by unsigned subtraction.
        QTest::newRow("across the wrap") << 0xFFFFFFF0u << qint64(50) << -1 << 5 << 50u;
        // The third pump sets the flag, so the delay ends after 30 ms of the 500.
        QTest::newRow("stopped by a handler") << 1000u << qint64(500) << 3 << 3 << 30u;
    }
    void delay()
    {
        QFETCH(quint32, start);
        QFETCH(qint64, milliseconds);
        QFETCH(int, stopAfter);
        QFETCH(int, pumps);
        QFETCH(quint32, waited);
        testsupport::ManualClock clock(start);
        g_clock = &clock;
        g_pumps = 0;
        bool stop = false;
        g_stopFlag = &stop;
        g_stopAfter = stopAfter;
        plat::setSleepForTesting(advanceClock);
        plat::setPumpForTesting(countPump);
        // Rows without a stop value pass a null flag, which covers callers that have no way to
        // cancel.
        rg_DelayWithMessages(milliseconds, stopAfter >= 0 ? &stop : nullptr);
        // Hooks and pointers are taken back before the checks. A failing QCOMPARE returns early
        // and would otherwise leave globals pointing at locals that are gone.
        plat::setSleepForTesting(nullptr);
        plat::setPumpForTesting(nullptr);
        g_stopFlag = nullptr;
        g_clock = nullptr;
        QCOMPARE(g_pumps, pumps);
        // The cast keeps the difference in 32 bits: in the wrap row the clock ends at 34, and 34
        // minus 0xFFFFFFF0 gives 50.
        QCOMPARE(quint32(clock.value() - start), waited);
    }

    void recordHandle()
    {
        testsupport::TempHome home;
        const QString file = plat::joinPath(home.programFolder(), QStringLiteral("ini/已活动的主窗口句柄.txt"));
        // The "ini" folder is not made by this test, so the call has to create it.
        rg_RecordActiveWindowHandle(0);
        // The length is given because the second byte is zero; without it the literal would end
        // after the "0".
        QCOMPARE(testsupport::readRaw(file), QByteArray("0\0", 2));
        // A negative value beyond 32 bits shows that the handle is written as a signed 64-bit
        // decimal and that the shorter old content is replaced.
        rg_RecordActiveWindowHandle(-1234567890123);
        QCOMPARE(testsupport::readRaw(file), utf16le(QStringLiteral("-1234567890123")));
        QCOMPARE(plat::statPath(file).mode & 07777, 0600u);  // the hand-over files are the owner's alone
        // A failed write keeps the old file.
        plat::failForTesting(plat::FsOp::Write, home.programFolder());
        rg_RecordActiveWindowHandle(5);
        plat::clearFailuresForTesting();
        QCOMPARE(testsupport::readRaw(file), utf16le(QStringLiteral("-1234567890123")));
    }

    // "ini/" is never followed when it is a link (another user who may write to the program folder
    // could point it at a folder of their choosing), nor used when it is another user's: the handle
    // is not written there, and hand-over text there is neither taken nor deleted.
    void handOverFolderIsTheUsersOwn_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link") << true;
        QTest::newRow("another user's folder") << false;
    }
    void handOverFolderIsTheUsersOwn()
    {
        QFETCH(bool, link);
        testsupport::TempHome home;
        const QString ini = plat::joinPath(home.programFolder(), QStringLiteral("ini"));
        const QString elsewhere = home.file(QStringLiteral("elsewhere"));
        QVERIFY(plat::makeFolderChain(elsewhere));
        const QByteArray passed = utf16le(QStringLiteral("/a/甲.txt"));
        // Hand-over text is planted in the folder, so the test can show that it is neither read
        // nor removed.
        QVERIFY(testsupport::writeRaw(elsewhere + QStringLiteral("/传递文本.txt"), passed));
        if (link) {
            QCOMPARE(::symlink(plat::pathToBytes(elsewhere).constData(), plat::pathToBytes(ini).constData()), 0);
        } else {
            // Giving a folder to another user needs rights that an ordinary test run lacks, so
            // this row is skipped there instead of failing.
            if (!testsupport::canGiveFilesAway())
                QSKIP("another user's folder needs root to be made");
            // Renaming moves the planted text along into "ini". The owner is changed only
            // afterwards, once everything is in place.
            QCOMPARE(std::rename(plat::pathToBytes(elsewhere).constData(), plat::pathToBytes(ini).constData()), 0);
            QCOMPARE(::chown(plat::pathToBytes(ini).constData(), 65534, 65534), 0);
        }
        // Names the place where the files really lie: behind the link in one row, in "ini" itself
        // in the other, since the rename has left nothing at the old path.
        const QString shown = link ? elsewhere : ini;
        rg_RecordActiveWindowHandle(77);
        QVERIFY(!plat::pathExists(shown + QStringLiteral("/已活动的主窗口句柄.txt")));
        // Starts with old text to prove that a refused take empties the output and does not leave
        // the caller with stale paths.
        QString out = QStringLiteral("stale");
        QCOMPARE(rg_TakePassedText(35, 0, out), 0);
        QVERIFY(out.isEmpty());
        QCOMPARE(testsupport::readRaw(shown + QStringLiteral("/传递文本.txt")), passed);
        // The false argument looks at the entry itself and not at what it points to, so this
        // proves the link or folder was not replaced.
        QCOMPARE(plat::statPath(ini, false).type, link ? plat::FileType::Symlink : plat::FileType::Directory);
    }

    void takePassedText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<qint64>("handle");
        QTest::addColumn<QByteArray>("content");  // null: no file
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fileLeft");
        QTest::addColumn<int>("raised");
        const QByteArray paths = utf16le(QStringLiteral("/a/甲.txt\r\n/b/乙.txt"));
        // Code 35 takes the text and deletes the file; a window is raised only when the handle is
        // not zero.
        QTest::newRow("35 without window") << 35 << qint64(0) << paths << 1 << "/a/甲.txt\r\n/b/乙.txt" << false << 0;
        QTest::newRow("35 with window") << 35 << qint64(77) << paths << 1 << "/a/甲.txt\r\n/b/乙.txt" << false << 1;
        // A missing file still counts as a successful take with empty text, unlike a file that
        // exists but cannot be read, which gives 0.
        QTest::newRow("35 no file") << 35 << qint64(0) << QByteArray() << 1 << "" << false << 0;
        // The bytes 61 00 form "a"; the 62 left over is half a unit and turns into U+FFFD instead
        // of being dropped.
        QTest::newRow("35 odd byte") << 35 << qint64(0) << QByteArray("a\0b", 3) << 1 << QStringLiteral("a\uFFFD")
                                     << false << 0;
        // Code 1 raises the window but leaves the waiting text on disk.
        QTest::newRow("1 raises only") << 1 << qint64(77) << paths << 0 << "" << true << 1;
        QTest::newRow("2 does nothing") << 2 << qint64(77) << paths << 0 << "" << true << 0;
    }
    void takePassedText()
    {
        QFETCH(int, code);
        QFETCH(qint64, handle);
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(bool, fileLeft);
        QFETCH(int, raised);
        testsupport::TempHome home;
        const QString file = plat::joinPath(home.programFolder(), QStringLiteral("ini/传递文本.txt"));
        // Null and empty differ here: only a null value means that the file is not made.
        if (!content.isNull()) {
            QVERIFY(plat::makeFolderChain(plat::joinPath(home.programFolder(), QStringLiteral("ini"))));
            QVERIFY(testsupport::writeRaw(file, content));
        }
        g_raised = 0;
        g_raisedHandle = 0;
        setHandOverWindowRaiser(recordRaise);
        QString out;
        QCOMPARE(rg_TakePassedText(code, handle, out), result);
        setHandOverWindowRaiser(nullptr);
        QCOMPARE(out, text);
        QCOMPARE(plat::pathExists(file), fileLeft);
        QCOMPARE(g_raised, raised);
        // Without a raise the recorded handle is still 0, so comparing it with the row's handle
        // would fail for no reason.
        if (raised)
            QCOMPARE(g_raisedHandle, handle);
    }

    // Hand-over text that cannot be read is not taken, and its file is kept for a later try.
    void unreadablePassedTextIsKept()
    {
        testsupport::TempHome home;
        const QString file = plat::joinPath(home.programFolder(), QStringLiteral("ini/传递文本.txt"));
        QVERIFY(plat::makeFolderChain(plat::joinPath(home.programFolder(), QStringLiteral("ini"))));
        const QByteArray content = utf16le(QStringLiteral("/a/甲.txt"));
        QVERIFY(testsupport::writeRaw(file, content));
        QString out = QStringLiteral("stale");
        plat::failForTesting(plat::FsOp::Read, file);
        QCOMPARE(rg_TakePassedText(35, 0, out), 0);
        plat::clearFailuresForTesting();
        QVERIFY(out.isEmpty());
        QCOMPARE(testsupport::readRaw(file), content);
        // Once the read failure is lifted, the same call gets the text and only then deletes the
        // file, so the earlier attempt lost nothing.
        QCOMPARE(rg_TakePassedText(35, 0, out), 1);
        QCOMPARE(out, QStringLiteral("/a/甲.txt"));
        QVERIFY(!plat::pathExists(file));
    }
};

QTEST_GUILESS_MAIN(TestShellCommands)
#include "tst_shell_commands.moc"
