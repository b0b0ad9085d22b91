#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/dir_reader.h"
#include "platform/event.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <thread>

using namespace plat;

class TestPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pathBytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("/a/b.txt") << QStringLiteral("/a/b.txt");
        QTest::newRow("utf8 cjk") << QByteArray("/\xE4\xBD\xA0.txt") << QStringLiteral("/你.txt");
        QTest::newRow("supplementary") << QByteArray("\xF0\x9F\x98\x80") << QString::fromUcs4(U"\U0001F600");
        QTest::newRow("gbk bytes") << QByteArray("\xC4\xE3\xBA\xC3.txt")
                                   << QString(QChar(0xDCC4)) + QChar(0xDCE3) + QChar(0xDCBA) + QChar(0xDCC3) + ".txt";
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80);
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString(QChar(0xDCC0)) + QChar(0xDCAF);
        QTest::newRow("truncated tail") << QByteArray("a\xE4\xBD") << QString("a") + QChar(0xDCE4) + QChar(0xDCBD);
        QTest::newRow("emoji then stray byte")
            << QByteArray("\xF0\x9F\x98\x80\x80") << QString::fromUcs4(U"\U0001F600") + QChar(0xDC80);
        // Long plain runs around other characters (plain units are taken several at a time).
        QTest::newRow("long mixed") << QByteArray("/usr/share/doc/\xE4\xBD\xA0"
                                                  "abc/\xC4\xE3"
                                                  "readme.txt")
                                    << QStringLiteral("/usr/share/doc/你abc/") + QChar(0xDCC4) + QChar(0xDCE3) +
                                           QStringLiteral("readme.txt");
    }

    // A zero unit names no file, wherever it stands: the bytes are empty.
    void pathWithZeroUnitHasNoBytes()
    {
        for (const qsizetype at : {0, 3, 5, 9, 12}) {
            QString path = QStringLiteral("/usr/share/docs");
            path[at] = QChar(0);
            QVERIFY2(pathToBytes(path).isEmpty(), qPrintable(QString::number(at)));
        }
    }
    void pathBytesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(pathFromBytes(bytes), text);
        QCOMPARE(pathToBytes(text), bytes);
        // Into a kept buffer that held a longer path before.
        QByteArray kept = "/an/earlier/and/much/longer/path/than/any/of/these.txt";
        pathToBytes(text, kept);
        QCOMPARE(kept, bytes);
    }

    void shownText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("/a/b.txt") << QStringLiteral("/a/b.txt");
        QTest::newRow("utf8") << QByteArray("/\xE6\x8A\xA5\xE5\x91\x8A.txt") << QStringLiteral("/报告.txt");
        QTest::newRow("gbk name") << QByteArray("\xB1\xA8\xB8\xE6.txt") << QStringLiteral("报告.txt");
        // Part of the bytes happen to be valid UTF-8 ("\xC4\xA3" alone would read as U+0123): the
        // whole name still reads as GBK.
        QTest::newRow("gbk holding a utf8 sequence") << QByteArray("\xC4\xA3\xB0\xE5") << QStringLiteral("模板");
        QTest::newRow("gbk path beside utf8 folders")
            << QByteArray("/\xE6\x95\xB0/\xB8\xF9\xC4\xBF\xC2\xBC/\xB1\xA8\xB8\xE6.doc")
            << QStringLiteral("/数/根目录/报告.doc");
        QTest::newRow("gbk 0x80 is the euro sign") << QByteArray("\x80.txt") << QStringLiteral("€.txt");
        QTest::newRow("gbk control character")
            << QByteArray("\xB1\xA8\x01\x0A.txt") << QStringLiteral("报\uFFFD\uFFFD.txt");
        QTest::newRow("random bytes") << QByteArray("\xFF\xFE"
                                                    "ab\xE6\x8A\xA5")
                                      << QStringLiteral("\uFFFD\uFFFDab报");
        QTest::newRow("gbk cut off") << QByteArray("x\xB1\xA8\xB8") << QStringLiteral("x\uFFFD\uFFFD\uFFFD");
        QTest::newRow("each component on its own")
            << QByteArray("/\xB1\xA8/\xFF/\xB8\xE6") << QStringLiteral("/报/\uFFFD/告");
        QTest::newRow("gbk user-defined area") << QByteArray("\xAA\xA1") << QStringLiteral("\uFFFD\uFFFD");
    }
    void shownText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString path = pathFromBytes(bytes);
        QCOMPARE(displayPath(path), shown);
        QCOMPARE(displayPath(QStringView(path)), shown);
        // The path itself is untouched: it still names the bytes.
        QCOMPARE(pathToBytes(path), bytes);
    }

    void displayAndJoin()
    {
        const QString odd = pathFromBytes(QByteArray("a\xFF"));
        QVERIFY(hasEscapedBytes(odd));
        QVERIFY(!hasEscapedBytes(QString::fromUcs4(U"\U0001F600")));
        // A text without escaped bytes is handed back, not copied.
        const QString plain = QStringLiteral("/a/报告.txt");
        QCOMPARE(displayPath(plain).constData(), plain.constData());
        QCOMPARE(joinPath(u"/", u"b.txt"), QStringLiteral("/b.txt"));
        QCOMPARE(joinPath(u"/a", u"b.txt"), QStringLiteral("/a/b.txt"));
        QCOMPARE(joinPath(u"/a/", u"b.txt"), QStringLiteral("/a/b.txt"));
        QCOMPARE(joinPath(u"/a/", u"/b.txt"), QStringLiteral("/a/b.txt"));
        QCOMPARE(joinPath(u"", u"b.txt"), QStringLiteral("b.txt"));
    }

    void gbkNamedFileLifecycle()
    {
        testsupport::TempHome home;
        const QByteArray folder = home.path().toUtf8();
        const QByteArray raw = folder + "/\xC4\xE3\xBA\xC3.txt";
        QVERIFY(testsupport::writeRaw(raw, "hello"));
        const QString path = pathFromBytes(raw);
        QCOMPARE(pathToBytes(path), raw);

        const FileInfo info = statPath(path);
        QVERIFY(info.isFile());
        QCOMPARE(info.size, 5);
        QVERIFY(info.modificationTime > 0);
        QVERIFY(info.creationTime > 0 && info.creationTime <= info.modificationTime + 1000);
        QVERIFY(info.inode != 0);

        QByteArray data;
        QCOMPARE(readWholeFile(path, data), ReadStatus::Ok);
        QCOMPARE(data, QByteArray("hello"));

        const QString renamed = pathFromBytes(folder + "/\xC4\xE3.txt");
        QVERIFY(renameNoReplace(path, renamed));
        QVERIFY(!pathExists(path));
        QVERIFY(removeFile(renamed));
        QVERIFY(!pathExists(renamed));
    }

    void readStatuses()
    {
        testsupport::TempHome home;
        QByteArray data = "stale";
        QCOMPARE(readWholeFile(home.file("none.txt"), data), ReadStatus::Missing);
        QVERIFY(data.isEmpty());
        QCOMPARE(readWholeFile(home.path(), data), ReadStatus::NotRegularFile);

        // A FIFO is never read: the call returns at once instead of waiting for a writer.
        const QString fifo = home.file("pipe");
        QCOMPARE(::mkfifo(pathToBytes(fifo).constData(), 0644), 0);
        QCOMPARE(readWholeFile(fifo, data), ReadStatus::NotRegularFile);
        QCOMPARE(statPath(fifo).type, FileType::Other);

        const QString big = home.file("big.bin");
        QVERIFY(testsupport::writeRaw(big, QByteArray(3 * 1024 * 1024 + 7, 'x')));
        QCOMPARE(readWholeFile(big, data), ReadStatus::Ok);
        QCOMPARE(data.size(), 3 * 1024 * 1024 + 7);
        QCOMPARE(readWholeFile(big, data, 1024), ReadStatus::TooLarge);
        QVERIFY(data.isEmpty());

        failForTesting(FsOp::Read, big);
        QCOMPARE(readWholeFile(big, data), ReadStatus::Unreadable);
        QByteArray first;
        bool whole = false;
        const auto always = [](QByteArrayView) { return true; };
        QCOMPARE(readWholeFileUnless(big, first, -1, 32 * 1024, always, whole), ReadStatus::Unreadable);
        QCOMPARE(lastError(), EACCES);
        QCOMPARE(statPath(big).type, FileType::Regular);
        clearFailuresForTesting();

        // A failure a test asks for with a missing name's error looks as if the file were gone, to
        // every reader and to the stat; any other error leaves something there that cannot be read.
        const auto unused = [](QByteArrayView) { return true; };
        for (const int error : {ENOENT, ENOTDIR, EIO}) {
            const bool gone = error != EIO;
            const ReadStatus status = gone ? ReadStatus::Missing : ReadStatus::Unreadable;
            failForTesting(FsOp::Read, big, -1, error);
            failForTesting(FsOp::Stat, big, -1, error);
            QCOMPARE(readWholeFile(big, data), status);
            QCOMPARE(lastError(), error);
            QCOMPARE(readWholeFileUnless(big, first, -1, 32 * 1024, always, whole), status);
            QCOMPARE(readFileOfKnownSize(big, 3 * 1024 * 1024 + 7, data), status);
            QCOMPARE(readFileInChunks(big, 4096, unused), status);
            QCOMPARE(isReadFailure(status), !gone);
            QCOMPARE(statPath(big).type, gone ? FileType::Missing : FileType::Unknown);
            QCOMPARE(lastError(), error);
            clearFailuresForTesting();
        }
        QCOMPARE(statPath(big).type, FileType::Regular);

        // The reader that asks after its first bytes (and stats only what does not end within them)
        // gives each of these the same status as the whole read, an empty buffer on failure.
        const QString empty = home.file("empty.txt");
        QVERIFY(testsupport::writeRaw(empty, QByteArray()));
        const struct {
            QString path;
            qint64 maxBytes;
            ReadStatus status;
        } cases[] = {
            {home.file("none.txt"), -1, ReadStatus::Missing}, {home.path(), -1, ReadStatus::NotRegularFile},
            {fifo, -1, ReadStatus::NotRegularFile},           {empty, -1, ReadStatus::Ok},
            {big, 64 * 1024, ReadStatus::TooLarge},           {big, -1, ReadStatus::Ok},
        };
        for (const auto& c : cases) {
            first = "stale";
            QCOMPARE(readWholeFileUnless(c.path, first, c.maxBytes, 32 * 1024, always, whole), c.status);
            QCOMPARE(readWholeFile(c.path, data, c.maxBytes), c.status);
            QVERIFY2(first == data, qPrintable(c.path));
        }
    }

    // Files read whole, one after another into a buffer that keeps its room: sizes about the
    // read's chunk and a buffer larger or smaller than the file. A file whose stated size is not
    // its length (the kernel's own files say 0) is still read to its end.
    void readWholeAtEverySize()
    {
        testsupport::TempHome home;
        const auto bytesOf = [](qsizetype size) {
            QByteArray b(size, Qt::Uninitialized);
            for (qsizetype i = 0; i < size; ++i)
                b[i] = char('a' + (i * 7 + i / 251) % 26);
            return b;
        };
        const qsizetype chunk = 1 << 20;
        QByteArray kept;
        for (const qsizetype size : {qsizetype(5000), qsizetype(0), qsizetype(1), chunk - 1, chunk, chunk + 1,
                                     qsizetype(17), 2 * chunk + 3, qsizetype(4096)}) {
            const QString path = home.file(QStringLiteral("f%1").arg(size));
            QVERIFY(testsupport::writeRaw(path, bytesOf(size)));
            QCOMPARE(readWholeFileKeepingRoom(path, kept), ReadStatus::Ok);
            QVERIFY2(kept == bytesOf(size), qPrintable(path));
            QByteArray fresh;
            QCOMPARE(readWholeFile(path, fresh), ReadStatus::Ok);
            QVERIFY2(fresh == bytesOf(size), qPrintable(path));
        }
        QFile proc(QStringLiteral("/proc/self/cmdline"));
        QVERIFY(proc.open(QIODevice::ReadOnly));
        const QByteArray cmdline = proc.readAll();
        QCOMPARE(statPath(proc.fileName()).size, 0);
        QVERIFY(!cmdline.isEmpty());
        QCOMPARE(readWholeFileKeepingRoom(proc.fileName(), kept), ReadStatus::Ok);
        QCOMPARE(kept, cmdline);

        // Asked after the first bytes: the rest is read, or the buffer keeps just those; a file no
        // longer than them is read whole without a question.
        for (const qsizetype size : {qsizetype(100), qsizetype(32 * 1024), qsizetype(32 * 1024 + 1), 3 * chunk}) {
            const QString path = home.file(QStringLiteral("u%1").arg(size));
            QVERIFY(testsupport::writeRaw(path, bytesOf(size)));
            for (const bool rest : {false, true}) {
                int asked = 0;
                bool whole = false;
                const auto wantRest = [&](QByteArrayView start) {
                    ++asked;
                    return start == QByteArrayView(bytesOf(32 * 1024)) && rest;
                };
                QCOMPARE(readWholeFileUnless(path, kept, -1, 32 * 1024, wantRest, whole), ReadStatus::Ok);
                const bool longer = size > 32 * 1024;
                QCOMPARE(asked, longer ? 1 : 0);
                QCOMPARE(whole, !longer || rest);
                QVERIFY2(kept == (whole ? bytesOf(size) : bytesOf(32 * 1024)), qPrintable(path));
            }
        }
    }

    void safeWriteKeepsOldContentOnFailure()
    {
        testsupport::TempHome home;
        const QString target = home.file("settings.ini");
        QVERIFY(writeFileSafely(target, "old"));
        QCOMPARE(testsupport::readRaw(target), QByteArray("old"));
        ::chmod(pathToBytes(target).constData(), 0640);
        QVERIFY(writeFileSafely(target, "new"));
        QCOMPARE(testsupport::readRaw(target), QByteArray("new"));
        QCOMPARE(statPath(target).mode & 0777, 0640u);  // an existing file keeps its mode

        failForTesting(FsOp::Write, target);
        QVERIFY(!writeFileSafely(target, "lost?"));
        QCOMPARE(lastError(), EACCES);
        QCOMPARE(testsupport::readRaw(target), QByteArray("new"));
        clearFailuresForTesting();

        // A folder that does not exist: failure, nothing created.
        QVERIFY(!writeFileSafely(home.file("no/such/folder/x.txt"), "x"));
        QVERIFY(!pathExists(home.file("no")));

        QVERIFY(writeFileSafely(home.file("private.txt"), "p", true));
        QCOMPARE(statPath(home.file("private.txt")).mode & 0777, 0600u);
        // A failure after the temporary file was made (a folder cannot be replaced by a file):
        // no temporary file is left behind.
        QVERIFY(!writeFileSafely(home.file("home"), "x"));
        QVERIFY(statPath(home.file("home")).isDir());
        QStringList names;
        DirReader reader(home.path());
        const char* name;
        qsizetype length;
        FileType type;
        while (reader.next(name, length, type))
            names.append(pathFromBytes(name, length));
        names.sort();
        QCOMPARE(names, QStringList({"home", "private.txt", "program", "settings.ini"}));
    }

    // A link planted where the program keeps one of its own files is neither written nor read
    // through: the file it names keeps its content, the link stays, and the user is told once.
    void ownFilesRefuseALinkAtTheirPlace_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("to a file of the user's") << false;
        QTest::newRow("to a name not yet there") << true;
    }
    void ownFilesRefuseALinkAtTheirPlace()
    {
        QFETCH(bool, dangling);
        testsupport::TempHome home;
        const QString victim = home.file("private.txt");
        if (!dangling)
            QVERIFY(testsupport::writeRaw(victim, "the user's own text"));
        const QString link = joinPath(home.programFolder(), u"软件配置.ini");
        QCOMPARE(::symlink(pathToBytes(victim).constData(), pathToBytes(link).constData()), 0);
        testsupport::ScriptedMessageBoxes boxes;

        QVERIFY(!writeFileSafely(link, "settings text"));
        QCOMPARE(lastError(), ELOOP);
        QVERIFY(!writeFileSafely(link, "settings text", true));
        QCOMPARE(statPath(link, false).type, FileType::Symlink);
        QCOMPARE(statPath(victim, false).exists(), !dangling);
        if (!dangling)
            QCOMPARE(testsupport::readRaw(victim), QByteArray("the user's own text"));

        QByteArray read = "stale";
        QCOMPARE(readOwnFile(link, read), ReadStatus::Unreadable);
        QVERIFY(read.isEmpty());

        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].caption, QStringLiteral("信息:"));
        QVERIFY(boxes.asked()[0].text.contains(link));
        QVERIFY(boxes.asked()[0].text.contains(QStringLiteral("符号链接")));

        // The user's own files are still read through links.
        if (!dangling) {
            QCOMPARE(readWholeFile(link, read), ReadStatus::Ok);
            QCOMPARE(read, QByteArray("the user's own text"));
        }
    }

    // The files that may hold the user's text are the owner's alone, also when an older one was not.
    void privateFilesAndFolders()
    {
        testsupport::TempHome home;
        const QString file = home.file("settings.ini");
        QVERIFY(testsupport::writeRaw(file, "old"));
        QCOMPARE(::chmod(pathToBytes(file).constData(), 0644), 0);
        QVERIFY(writeFileSafely(file, "new", true));
        QCOMPARE(statPath(file).mode & 07777, 0600u);
        QCOMPARE(testsupport::readRaw(file), QByteArray("new"));

        const QString folder = home.file("a/preview");
        QVERIFY(makePrivateFolder(folder));
        QCOMPARE(statPath(folder).mode & 07777, 0700u);
        QCOMPARE(::chmod(pathToBytes(folder).constData(), 0755), 0);
        QVERIFY(makePrivateFolder(folder));
        QCOMPARE(statPath(folder).mode & 07777, 0700u);
        // One the user may enter and write to but not read (mode 0300) is held by its place.
        QCOMPARE(::chmod(pathToBytes(folder).constData(), 0300), 0);
        failForTesting(FsOp::List, folder);
        QVERIFY(makePrivateFolder(folder));
        clearFailuresForTesting();
        QCOMPARE(statPath(folder).mode & 07777, 0700u);

        // A link or a file in its place is not taken for the folder; another user's folder is not
        // made the user's.
        const QString link = home.file("a/link");
        QCOMPARE(::symlink(pathToBytes(folder).constData(), pathToBytes(link).constData()), 0);
        QVERIFY(!makePrivateFolder(link));
        QVERIFY(!makePrivateFolder(file));
        if (!testsupport::canGiveFilesAway())
            QSKIP("another user's folder needs root to be made");
        const QString foreign = home.file("a/foreign");
        QVERIFY(makeFolderChain(foreign));
        QCOMPARE(::chmod(pathToBytes(foreign).constData(), 0755), 0);
        QCOMPARE(::chown(pathToBytes(foreign).constData(), 65534, 65534), 0);
        QVERIFY(!makePrivateFolder(foreign));
        QCOMPARE(statPath(foreign).mode & 07777, 0755u);
    }

    void safeWriteFollowsUmask()
    {
        testsupport::TempHome home;
        // A new file follows the process's umask, which stays as it was.
        const mode_t old = ::umask(027);
        QVERIFY(writeFileSafely(home.file("masked.txt"), "m"));
        const mode_t after = ::umask(old);
        QCOMPARE(after, mode_t(027));
        QCOMPARE(statPath(home.file("masked.txt")).mode & 0777, 0640u);
    }

    void pathsWithNulNameNoFile()
    {
        testsupport::TempHome home;
        const QString victim = home.file("a");
        QVERIFY(writeFileSafely(victim, "keep"));
        const QString withNul = victim + QChar(u'\0') + QStringLiteral(".txt");
        QVERIFY(pathToBytes(withNul).isEmpty());
        // Read after a file whose path is still in the thread's kept path buffer.
        QByteArray data;
        QCOMPARE(readWholeFile(victim + QStringLiteral("-longer-name"), data), ReadStatus::Missing);
        QCOMPARE(readWholeFile(victim, data), ReadStatus::Ok);
        QCOMPARE(readWholeFile(withNul, data), ReadStatus::Missing);
        QVERIFY(!statPath(withNul).exists());
        QVERIFY(!writeFileSafely(withNul, "x"));
        QVERIFY(!removeFile(withNul));
        QCOMPARE(testsupport::readRaw(victim), QByteArray("keep"));
    }

    void foldersAndRenames()
    {
        testsupport::TempHome home;
        const QString deep = home.file("a/b/c/d");
        QVERIFY(makeFolderChain(deep));
        QVERIFY(statPath(deep).isDir());
        QVERIFY(makeFolderChain(deep));  // already there
        QVERIFY(testsupport::writeRaw(home.file("a/f.txt"), "1"));
        QVERIFY(!makeFolderChain(home.file("a/f.txt/x")));

        QVERIFY(testsupport::writeRaw(home.file("a/g.txt"), "2"));
        QVERIFY(!renameNoReplace(home.file("a/f.txt"), home.file("a/g.txt")));
        QCOMPARE(lastError(), EEXIST);
        QCOMPARE(testsupport::readRaw(home.file("a/g.txt")), QByteArray("2"));

        failForTesting(FsOp::MakeFolder, home.file("x"));
        QVERIFY(!makeFolderChain(home.file("x/y")));
        clearFailuresForTesting();
        QVERIFY(removeEmptyFolder(deep));
        QVERIFY(!removeEmptyFolder(home.file("a")));  // not empty
    }

    void programFolderFollowsEnvironment()
    {
        testsupport::TempHome home;
        QCOMPARE(programFolder(), home.programFolder());
        ::unsetenv("PELLIDOR_HOME");
        QVERIFY(!programFolder().isEmpty());
        QVERIFY(programFolder() != home.programFolder());
    }

    // The executable's folder serves only when no other user can put files or links into it, nor a
    // folder of theirs in its place: the same holds for every folder above it, where a sticky folder
    // (as /tmp) is safe, since others cannot rename or remove what is not theirs there.
    void programFolderBesideTheExecutable_data()
    {
        // "~" stands for a new folder "pellidor" in the temporary home, "~bin" for a new folder "bin"
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<int>("parentMode");  // 0: directly in the temporary home; else a folder between
        QTest::addColumn<bool>("parentOtherOwner");
        QTest::addColumn<bool>("beside");
        QTest::newRow("the user's, 0755") << "~" << 0755 << false << 0 << false << true;
        QTest::newRow("the user's, 0700") << "~" << 0700 << false << 0 << false << true;
        // An install prefix's commands: the user's own prefix, or root's for root.
        QTest::newRow("the user's, a prefix's bin") << "~bin" << 0755 << false << 0 << false << false;
        QTest::newRow("a prefix's bin, above it the user's") << "~bin" << 0755 << false << 0755 << false << false;
        QTest::newRow("group may write") << "~" << 0775 << false << 0 << false << false;
        QTest::newRow("others may write") << "~" << 0757 << false << 0 << false << false;
        QTest::newRow("everyone may write, sticky") << "~" << 01777 << false << 0 << false << false;
        QTest::newRow("another user's") << "~" << 0755 << true << 0 << false << false;
        QTest::newRow("missing") << "~/none" << 0 << false << 0 << false << false;
        QTest::newRow("above it, others may write") << "~" << 0755 << false << 0777 << false << false;
        QTest::newRow("above it, group may write") << "~" << 0755 << false << 0775 << false << false;
        QTest::newRow("above it, everyone may write, sticky") << "~" << 0755 << false << 01777 << false << true;
        QTest::newRow("above it, another user's") << "~" << 0755 << false << 0755 << true << false;
        for (const char* system : {"/usr/bin", "/etc", "/bin", "/sbin", "/usr"})
            QTest::newRow(system) << QString::fromLatin1(system) << 0 << false << 0 << false << false;
    }
    void programFolderBesideTheExecutable()
    {
        QFETCH(QString, folder);
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        QFETCH(int, parentMode);
        QFETCH(bool, parentOtherOwner);
        QFETCH(bool, beside);
        if ((otherOwner || parentOtherOwner) && !testsupport::canGiveFilesAway())
            QSKIP("another user's folder needs root to be made");
        testsupport::TempHome home;
        if (folder == u"~" || folder == u"~bin") {
            const QString parent = parentMode ? home.file("above") : home.path();
            folder = joinPath(parent, folder == u"~" ? u"pellidor" : u"bin");
            QVERIFY(makeFolderChain(folder));
            QCOMPARE(::chmod(pathToBytes(folder).constData(), mode_t(mode)), 0);
            if (otherOwner)
                QCOMPARE(::chown(pathToBytes(folder).constData(), 65534, 65534), 0);
            if (parentMode)
                QCOMPARE(::chmod(pathToBytes(parent).constData(), mode_t(parentMode)), 0);
            if (parentOtherOwner)
                QCOMPARE(::chown(pathToBytes(parent).constData(), 65534, 65534), 0);
        } else if (folder.startsWith(u"~/")) {
            folder = home.file(folder.mid(2));
        }
        // A user namespace shows the system's folders as a user it does not know.
        if (beside && statPath(QStringLiteral("/")).owner != 0 && statPath(QStringLiteral("/")).owner != ::geteuid())
            QSKIP("\"/\" shows as another user's here (a user namespace)");
        const QString dataFolder =
            joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), u"pellidor");
        QCOMPARE(programFolderBeside(folder), beside ? folder : dataFolder);
    }

    // The program folder, when the program makes it, and the folders of its own files in it are the
    // owner's alone; such a folder is never a link, nor another user's.
    void programFoldersAreTheOwners()
    {
        testsupport::TempHome home;
        QVERIFY(removeEmptyFolder(home.programFolder()));
        const QString ini = privateProgramFolder(QStringLiteral("ini"));
        QCOMPARE(ini, joinPath(home.programFolder(), u"ini"));
        QCOMPARE(statPath(home.programFolder()).mode & 07777, 0700u);
        QCOMPARE(statPath(ini).mode & 07777, 0700u);
        // One that was there is made the owner's alone; the program folder keeps its mode.
        QCOMPARE(::chmod(pathToBytes(home.programFolder()).constData(), 0755), 0);
        QCOMPARE(::chmod(pathToBytes(ini).constData(), 0755), 0);
        QCOMPARE(privateProgramFolder(QStringLiteral("ini")), ini);
        QCOMPARE(statPath(ini).mode & 07777, 0700u);
        QCOMPARE(statPath(home.programFolder()).mode & 07777, 0755u);

        const QString elsewhere = home.file("elsewhere");
        QVERIFY(makeFolderChain(elsewhere));
        const QString exported = joinPath(home.programFolder(), u"导出");
        QCOMPARE(::symlink(pathToBytes(elsewhere).constData(), pathToBytes(exported).constData()), 0);
        QCOMPARE(privateProgramFolder(QStringLiteral("导出")), QString());
        QCOMPARE(statPath(exported, false).type, FileType::Symlink);
        if (!testsupport::canGiveFilesAway())
            QSKIP("another user's folder needs root to be made");
        QCOMPARE(::chmod(pathToBytes(elsewhere).constData(), 0777), 0);
        QCOMPARE(::chown(pathToBytes(elsewhere).constData(), 65534, 65534), 0);
        QVERIFY(removeFile(exported));
        QCOMPARE(std::rename(pathToBytes(elsewhere).constData(), pathToBytes(exported).constData()), 0);
        QCOMPARE(privateProgramFolder(QStringLiteral("导出")), QString());
        QCOMPARE(statPath(exported).mode & 07777, 0777u);
    }

    // A file at the place of one of the program's own files that another user owns was put there
    // for the program to take as the user's: it is neither read nor written over, and the user is
    // told once.
    void ownFilesOfAnotherUserAreRefused()
    {
        if (!testsupport::canGiveFilesAway())
            QSKIP("another user's file needs root to be made");
        testsupport::TempHome home;
        const QString planted = joinPath(home.programFolder(), u"软件配置.ini");
        QVERIFY(testsupport::writeRaw(planted, "planted"));
        QCOMPARE(::chown(pathToBytes(planted).constData(), 65534, 65534), 0);
        testsupport::ScriptedMessageBoxes boxes;
        QByteArray read = "stale";
        QCOMPARE(readOwnFile(planted, read), ReadStatus::Unreadable);
        QCOMPARE(lastError(), EPERM);
        QVERIFY(read.isEmpty());
        QVERIFY(!writeFileSafely(planted, "mine", true));
        QCOMPARE(testsupport::readRaw(planted), QByteArray("planted"));
        QCOMPARE(statPath(planted).owner, 65534u);
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(boxes.asked()[0].text.contains(planted));
        QVERIFY(boxes.asked()[0].text.contains(QStringLiteral("不属于当前用户")));
        // The user's own files elsewhere are read whoever owns them.
        QCOMPARE(readWholeFile(planted, read), ReadStatus::Ok);
    }

    void parseNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("real");
        QTest::addColumn<int>("integer");
        QTest::newRow("plain") << "42" << 42.0 << 42;
        QTest::newRow("blanks sign tail") << "  -12abc" << -12.0 << -12;
        QTest::newRow("nothing") << "abc" << 0.0 << 0;
        QTest::newRow("empty") << "" << 0.0 << 0;
        QTest::newRow("saturate high") << "99999999999" << 99999999999.0 << 2147483647;
        QTest::newRow("saturate low") << "-99999999999" << -99999999999.0 << int(-2147483647 - 1);
        QTest::newRow("decimal") << "3.75kg" << 3.75 << 3;
        QTest::newRow("exponent") << "1.5e3" << 1500.0 << 1;
        QTest::newRow("plus") << "+7" << 7.0 << 7;
        QTest::newRow("dots") << "1.2.3" << 1.2 << 1;
        QTest::newRow("cjk stops") << "12中3" << 12.0 << 12;
    }
    void parseNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, real);
        QFETCH(int, integer);
        QCOMPARE(parseDouble(text), real);
        QCOMPARE(parseInt32(text), integer);
    }

    void parsingIgnoresTheProcessLocale()
    {
        const char* old = ::setlocale(LC_ALL, nullptr);
        const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
        if (!::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("no German locale installed");
        QCOMPARE(parseDouble(u"1.5"), 1.5);
        QCOMPARE(formatDouble(1.5), QStringLiteral("1.5"));
        ::setlocale(LC_ALL, saved.constData());
    }

    void formatNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<char>("conversion");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int") << 1024.0 << 'G' << 15 << "1024";
        QTest::newRow("fraction") << 1.18 << 'G' << 15 << "1.18";
        QTest::newRow("third") << 1.0 / 3 << 'G' << 15 << "0.333333333333333";
        QTest::newRow("large") << 1e20 << 'G' << 15 << "1E+20";
        QTest::newRow("small") << 0.00001 << 'G' << 15 << "1E-05";
        QTest::newRow("negative") << -5.0 << 'G' << 15 << "-5";
        QTest::newRow("fixed") << 0.1 << 'f' << 15 << "0.100000000000000";
        QTest::newRow("fixed two") << 2.005 << 'f' << 2 << "2.00";
    }
    void formatNumbers()
    {
        QFETCH(double, value);
        QFETCH(char, conversion);
        QFETCH(int, precision);
        QFETCH(QString, expected);
        QCOMPARE(formatDouble(value, conversion, precision), expected);
    }

    void localeNameIsUtf8_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("zh_CN.UTF-8") << QByteArray("zh_CN.UTF-8") << true;
        QTest::newRow("C.utf8") << QByteArray("C.utf8") << true;
        QTest::newRow("modifier") << QByteArray("de_DE.UTF-8@euro") << true;
        QTest::newRow("zh_CN.GBK") << QByteArray("zh_CN.GBK") << false;
        QTest::newRow("zh_CN") << QByteArray("zh_CN") << false;
        QTest::newRow("C") << QByteArray("C") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("UTF-8 only as modifier") << QByteArray("en_US.ISO-8859-1@utf8") << false;
    }
    void localeNameIsUtf8()
    {
        QFETCH(QByteArray, locale);
        QFETCH(bool, utf8);
        QCOMPARE(plat::localeNameIsUtf8(locale), utf8);
    }

    // Counted without encoding, as many bytes as encoding gives, for every code page and every
    // kind of character: ASCII, Chinese, one the charset lacks, one outside the BMP.
    void systemEncodedLength()
    {
        const QString text = QStringLiteral("abc\r\n中文，報告 é ｶ 한글 \u20AC\u00A0\U0001F600\U00020000 x");
        for (int codePage : {936, 950, 932, 949, 54936, 1252}) {
            setSystemCodePageForTesting(codePage);
            for (const QString& piece : {text, text.repeated(40), QString(), QStringLiteral("plain ascii only")})
                QCOMPARE(plat::systemEncodedLength(piece.toUtf8()), qint64(toSystemBytes(piece).size()));
        }
        setSystemCodePageForTesting(0);
    }

    void systemCodePage()
    {
        setSystemCodePageForTesting(936);
        QCOMPARE(plat::systemCodePage(), 936);
        QCOMPARE(systemCharset(), QByteArray("GBK"));
        QCOMPARE(fromSystemBytes("\xC4\xE3\xBA\xC3"), QStringLiteral("你好"));
        bool lossy = true;
        QCOMPARE(toSystemBytes(u"你好a", &lossy), QByteArray("\xC4\xE3\xBA\xC3"
                                                             "a"));
        QVERIFY(!lossy);
        QCOMPARE(toSystemBytes(QString::fromUcs4(U"a\U0001F600b"), &lossy), QByteArray("a?b"));
        QVERIFY(lossy);
        QCOMPARE(fromSystemBytes("\x80"), QString::fromUtf8("€"));
        QCOMPARE(fromSystemBytes("a\xC4"), QString("a") + QChar(QChar::ReplacementCharacter));

        setSystemCodePageForTesting(950);
        QCOMPARE(toSystemBytes(u"中"), QByteArray("\xA4\xA4"));
        setSystemCodePageForTesting(1252);
        QCOMPARE(fromSystemBytes("\xE9"), QStringLiteral("é"));
        setSystemCodePageForTesting(0);

        // Plain ASCII bytes read as the converter reads them, also where it does not read them as
        // ASCII (UTF-16).
        QByteArray everyAscii;
        for (int b = 0; b < 0x80; ++b)
            everyAscii.append(char(b));
        for (int codePage : {936, 950, 932, 949, 54936, 65001, 1200, 1252, 20127, 12345}) {
            setSystemCodePageForTesting(codePage);
            for (const QByteArray& bytes : {everyAscii, QByteArray("int main(void)\n{ return 0; }\n"), QByteArray()}) {
                bool converted = false;
                const QString viaConverter = decodeCharset(bytes, systemCharset(), &converted);
                QCOMPARE(fromSystemBytes(bytes), converted ? viaConverter : QString::fromLatin1(bytes));
            }
        }
        setSystemCodePageForTesting(0);

        // EBCDIC: the flush of a cut-off character adds nothing of its own.
        bool ok = false;
        QCOMPARE(decodeCharset("\xC1\xC2", "IBM037", &ok), QStringLiteral("AB"));
        QVERIFY(ok);

        ok = true;
        encodeCharset(u"x", "x-nonsense", &ok);
        QVERIFY(!ok);
        QVERIFY(!isKnownCharset("x-nonsense"));
        QVERIFY(isKnownCharset("Shift_JIS"));
        QVERIFY(isKnownCharset(charsetForCodePage(949)));
    }

    // Texts of plain stretches and other bytes read as the converter reads them whole: a plain
    // byte after a lead byte, a character cut short at the end, invalid pairs.
    void systemBytesAsTheConverterReadsThem()
    {
        QRandomGenerator rng(20261217);
        const QByteArray high("\x80\x81\x8E\xA1\xA4\xC4\xE3\xFE\xFF", 9);
        const QByteArray plain("aZ0 ;@\n\x7F", 8);
        for (const int codePage : {936, 950, 932, 949}) {
            setSystemCodePageForTesting(codePage);
            for (int round = 0; round < 1500; ++round) {
                QByteArray bytes;
                const int pieces = rng.bounded(12);
                for (int k = 0; k < pieces; ++k) {
                    switch (rng.bounded(4)) {
                    case 0:  // a long plain stretch
                        bytes += QByteArray(30 + rng.bounded(40), plain[rng.bounded(plain.size())]);
                        break;
                    case 1:
                        bytes += high[rng.bounded(high.size())];
                        break;
                    default:
                        bytes += plain[rng.bounded(plain.size())];
                        break;
                    }
                }
                bool converted = false;
                const QString whole = decodeCharset(bytes, systemCharset(), &converted);
                QVERIFY(converted);
                QVERIFY2(fromSystemBytes(bytes) == whole, qPrintable(QString::number(codePage) + u' ' + bytes.toHex()));
            }
        }
        setSystemCodePageForTesting(0);
    }

    void eventsSkipGoneReceivers()
    {
        Event<int(int)> event;
        QVERIFY(!event.fire(1).has_value());
        QCOMPARE(event.fireOr(-1, 1), -1);
        int seen = 0;
        {
            EventReceiver receiver;
            event.bind(
                &receiver,
                [&](int v) {
                    seen = v;
                    return v * 2;
                },
                77);
            QCOMPARE(event.extra(), 77);
            QCOMPARE(event.fire(21).value(), 42);
            QCOMPARE(seen, 21);
        }
        QVERIFY(!event.fire(5).has_value());
        QCOMPARE(seen, 21);

        // A handler that destroys its own receiver does not deadlock, and later firings skip.
        auto* self = new EventReceiver;
        Event<void()> closing;
        int calls = 0;
        closing.bind(self, [&] {
            ++calls;
            delete self;
        });
        closing.fire();
        closing.fire();
        QCOMPARE(calls, 1);
    }

    // A handler may unbind or rebind its own event, or destroy the object that holds it, and go on
    // using what it captured (a text makes the captures live on the heap, where a freed handler
    // would show).
    void eventChangedDuringItsFiring()
    {
        const QString word = QStringLiteral("a text long enough to live on the heap");
        QStringList seen;
        Event<void(int)> event;
        event.bind([&event, &seen, word](int) {
            event.unbind();
            seen << word;
        });
        event.fire(1);
        event.fire(2);
        QCOMPARE(seen, QStringList{word});

        EventReceiver receiver;
        event.bind(&receiver, [&event, &seen, &receiver, word](int) {
            event.bind(&receiver, [&seen](int v) { seen << QString::number(v); });
            seen << word;
        });
        event.fire(3);
        event.fire(4);
        QCOMPARE(seen, (QStringList{word, word, QStringLiteral("4")}));

        struct Holder {
            Event<int()> closing;
        };
        auto* holder = new Holder;
        holder->closing.bind([holder, word] {
            delete holder;
            return int(word.size());
        });
        QCOMPARE(holder->closing.fire(), std::optional<int>(int(word.size())));
    }

    void eventGuardAcrossThreads()
    {
        auto receiver = std::make_unique<EventReceiver>();
        Event<void(int)> event;
        std::atomic<int> calls{0};
        std::atomic<bool> detached{false};
        std::atomic<bool> calledAfterDetach{false};
        event.bind(receiver.get(), [&](int) {
            if (detached.load())
                calledAfterDetach = true;
            ++calls;
        });
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&] {
                for (int i = 0; i < 2000; ++i)
                    event.fire(i);
            });
        while (calls.load() < 100)
            std::this_thread::yield();
        receiver->detachEvents();
        detached = true;
        for (auto& w : workers)
            w.join();
        QVERIFY(!calledAfterDetach.load());
    }

    void messageBoxesAreAnswered()
    {
        QCOMPARE(messageBox(nullptr, "t", "c", MbYesNo), int(IdYes));  // no UI: first button
        testsupport::ScriptedMessageBoxes boxes({IdNo, IdCancel});
        QCOMPARE(messageBox(nullptr, "first", "信息:", MbYesNoCancel), int(IdNo));
        QCOMPARE(messageBox(nullptr, "second", "信息:", MbYesNoCancel), int(IdCancel));
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked()[0].text, QStringLiteral("first"));
        QCOMPARE(boxes.asked()[1].caption, QStringLiteral("信息:"));
    }

    void tickAndPumpAreReplaceable()
    {
        {
            testsupport::ManualClock clock(500);
            QCOMPARE(tickCount(), 500u);
            clock.advance(0xFFFFFFFFu - 500);
            QCOMPARE(tickCount(), 0xFFFFFFFFu);
            clock.advance(2);
            QCOMPARE(tickCount(), 1u);  // wraps like the original
        }
        const quint32 a = tickCount();
        const quint32 b = tickCount();
        QVERIFY(quint32(b - a) < 1000);

        static int pumps = 0;
        setPumpForTesting([] { ++pumps; });
        testsupport::ManualClock clock(100);
        pumpIfDue();
        pumpIfDue();  // within 10 ms: skipped
        clock.advance(10);
        pumpIfDue();
        processPendingEvents();
        // A worker running code shared with the GUI thread never pumps.
        clock.advance(10);
        std::thread([] {
            pumpIfDue();
            processPendingEvents();
        }).join();
        setPumpForTesting(nullptr);
        QCOMPARE(pumps, 3);
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
