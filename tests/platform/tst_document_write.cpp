#include "engine/encodings.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "util/path_commands.h"

#include "support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readRaw;
using testsupport::writeRaw;

namespace {

// The three ways a file of ours or a user's document is written; true on success.
enum class Writer { Document, Safely, Bytes, Text };

bool writeWith(Writer writer, const QString& path, const QByteArray& data)
{
    switch (writer) {
    case Writer::Document:
        return plat::writeDocument(path, data);
    case Writer::Safely:
        return plat::writeFileSafely(path, data);
    case Writer::Bytes:
        return rg_Velmora_MingLingJi::rg_WriteBytesToFile(path, data) == 1;
    case Writer::Text: {
        QString encoding = QStringLiteral("UTF-8");
        return rg_Velmora_MingLingJi::rg_WriteTextInEncoding(QString::fromUtf8(data), path, encoding, false);
    }
    }
    return false;
}

void addWriterRows()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("writeDocument") << Writer::Document;
    QTest::newRow("writeFileSafely") << Writer::Safely;
    QTest::newRow("rg_WriteBytesToFile") << Writer::Bytes;
    QTest::newRow("rg_WriteTextInEncoding") << Writer::Text;
}

QStringList backups() { return QDir(plat::userCacheFolder() + "/backup").entryList(QDir::Files); }

bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(link).constData()) == 0;
}

bool makeHardLink(const QString& from, const QString& to)
{
    return ::link(plat::pathToBytes(from).constData(), plat::pathToBytes(to).constData()) == 0;
}

}  // namespace

class TestDocumentWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newAndExistingFiles()
    {
        testsupport::TempHome home;
        const QString path = home.file("doc.txt");
        QVERIFY(plat::writeDocument(path, "first"));
        QCOMPARE(readRaw(path), QByteArray("first"));
        QCOMPARE(::chmod(plat::pathToBytes(path).constData(), 0640), 0);
        QVERIFY(plat::writeDocument(path, "second"));
        QCOMPARE(readRaw(path), QByteArray("second"));
        QCOMPARE(plat::statPath(path).mode & 07777, 0640u);
        // The saved file is the writer's: another owner's setuid and setgid bits do not come along.
        for (const uint mode : {04755u, 02755u, 06750u}) {
            QCOMPARE(::chmod(plat::pathToBytes(path).constData(), mode), 0);
            QVERIFY(plat::writeDocument(path, "third"));
            QCOMPARE(readRaw(path), QByteArray("third"));
            QCOMPARE(plat::statPath(path).mode & 07777, mode & 01777);
        }
    }

    void linkIsFollowed()
    {
        testsupport::TempHome home;
        QVERIFY(plat::makeFolderChain(home.file("real")));
        const QString target = home.file("real/doc.txt");
        const QString link = home.file("link.txt");
        QVERIFY(writeRaw(target, "old"));
        QCOMPARE(::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(link).constData()), 0);
        QVERIFY(plat::writeDocument(link, "new"));
        QCOMPARE(plat::statPath(link, false).type, plat::FileType::Symlink);
        QCOMPARE(readRaw(target), QByteArray("new"));
        // Nothing was left behind in the link's folder.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"link.txt"});
    }

    void hardLinksKeepSharing()
    {
        testsupport::TempHome home;
        const QString a = home.file("a.txt");
        const QString b = home.file("b.txt");
        QVERIFY(writeRaw(a, "old content that is longer"));
        QCOMPARE(::link(plat::pathToBytes(a).constData(), plat::pathToBytes(b).constData()), 0);
        const quint64 inode = plat::statPath(a).inode;
        QVERIFY(plat::writeDocument(a, "new"));
        QCOMPARE(readRaw(a), QByteArray("new"));
        QCOMPARE(readRaw(b), QByteArray("new"));
        QCOMPARE(plat::statPath(a).inode, inode);
        // The copy of the old content is gone after the successful write.
        QVERIFY(QDir(plat::userCacheFolder() + "/backup").entryList(QDir::Files).isEmpty());
    }

    // The copy of the old content is named after the file; a long name must not make the save fail.
    void hardLinkWithLongName()
    {
        testsupport::TempHome home;
        const QString a = home.file(QString(80, QChar(0x6587)));  // 240 bytes of UTF-8
        const QString b = home.file("b.txt");
        QVERIFY(writeRaw(a, "old"));
        QCOMPARE(::link(plat::pathToBytes(a).constData(), plat::pathToBytes(b).constData()), 0);
        QVERIFY(plat::writeDocument(a, "new"));
        QCOMPARE(readRaw(b), QByteArray("new"));
    }

    void failureLeavesTheOldContent()
    {
        testsupport::TempHome home;
        const QString path = home.file("doc.txt");
        QVERIFY(writeRaw(path, "old"));
        plat::failForTesting(plat::FsOp::Write, path);
        QVERIFY(!plat::writeDocument(path, "new"));
        QCOMPARE(readRaw(path), QByteArray("old"));
        plat::clearFailuresForTesting();

        // Only regular files are written.
        const QString fifo = home.file("fifo");
        QCOMPARE(::mkfifo(plat::pathToBytes(fifo).constData(), 0600), 0);
        QVERIFY(!plat::writeDocument(fifo, "new"));
        QCOMPARE(plat::statPath(fifo).type, plat::FileType::Other);
        QVERIFY(!plat::writeDocument(home.path(), "new"));
    }

    // "Missing" is only a name that does not exist; what cannot be examined may be there.
    void statTellsMissingFromUnknown()
    {
        testsupport::TempHome home;
        const QString file = home.file("file.txt");
        QVERIFY(writeRaw(file, "x"));
        QCOMPARE(plat::statPath(home.file("missing")).type, plat::FileType::Missing);
        QCOMPARE(plat::statPath(file + "/below").type, plat::FileType::Missing);
        QVERIFY(makeLink(home.file("loop-b"), home.file("loop-a")));
        QVERIFY(makeLink(home.file("loop-a"), home.file("loop-b")));
        QCOMPARE(plat::statPath(home.file("loop-a"), false).type, plat::FileType::Symlink);
        QCOMPARE(plat::statPath(home.file("loop-a")).type, plat::FileType::Unknown);
        plat::failForTesting(plat::FsOp::Stat, file);
        const plat::FileInfo info = plat::statPath(file);
        QCOMPARE(info.type, plat::FileType::Unknown);
        QVERIFY(info.exists());
        QVERIFY(plat::pathExists(file));
    }

    // A link whose file cannot be found is a failed save: the link stays and its file is as it was.
    void unresolvableLinkFailsTheSave_data() { addWriterRows(); }
    void unresolvableLinkFailsTheSave()
    {
        QFETCH(Writer, writer);
        testsupport::TempHome home;
        const QString target = home.file("doc.txt");
        const QString link = home.file("link.txt");
        QVERIFY(writeRaw(target, "old"));
        QVERIFY(makeLink(target, link));
        plat::failForTesting(plat::FsOp::Resolve, link);  // as for a path longer than PATH_MAX
        QVERIFY(!writeWith(writer, link, "new"));
        QCOMPARE(plat::statPath(link, false).type, plat::FileType::Symlink);
        QCOMPARE(readRaw(target), QByteArray("old"));
        plat::clearFailuresForTesting();

        // A loop of links, for real.
        const QString loop = home.file("loop-a");
        QVERIFY(makeLink(home.file("loop-b"), loop));
        QVERIFY(makeLink(loop, home.file("loop-b")));
        QVERIFY(!writeWith(writer, loop, "new"));
        QCOMPARE(plat::statPath(loop, false).type, plat::FileType::Symlink);

        // A dangling link has no file to keep: a document's save makes one. One of the program's own
        // files is never written through a link, dangling or not.
        const QString dangling = home.file("dangling.txt");
        QVERIFY(makeLink(home.file("gone.txt"), dangling));
        const bool ownFile = writer == Writer::Safely || writer == Writer::Bytes;
        QCOMPARE(writeWith(writer, dangling, "new"), !ownFile);
        if (ownFile) {
            QCOMPARE(plat::statPath(dangling, false).type, plat::FileType::Symlink);
            QVERIFY(!plat::pathExists(home.file("gone.txt")));
        } else {
            QCOMPARE(readRaw(dangling), QByteArray("new"));
        }
    }

    // FIFOs, devices and folders are never replaced by a file, directly or through a link.
    void specialTargetsAreRefused_data() { addWriterRows(); }
    void specialTargetsAreRefused()
    {
        QFETCH(Writer, writer);
        testsupport::TempHome home;
        const QString fifo = home.file("fifo");
        QCOMPARE(::mkfifo(plat::pathToBytes(fifo).constData(), 0600), 0);
        QVERIFY(makeLink(fifo, home.file("to-fifo")));
        QVERIFY(plat::makeFolderChain(home.file("folder")));
        for (const QString& path : {fifo, home.file("to-fifo"), QString("/dev/null"), home.file("folder")}) {
            const plat::FileType before = plat::statPath(path, false).type;
            QVERIFY2(!writeWith(writer, path, "new"), qPrintable(path));
            QCOMPARE(plat::statPath(path, false).type, before);
        }
        QCOMPARE(plat::statPath(fifo).type, plat::FileType::Other);
    }

    // A target that exists but cannot be examined is not written: its mode would be a guess.
    void unexaminableTargetIsNotWritten_data() { addWriterRows(); }
    void unexaminableTargetIsNotWritten()
    {
        QFETCH(Writer, writer);
        testsupport::TempHome home;
        const QString path = home.file("doc.txt");
        QVERIFY(writeRaw(path, "old"));
        QCOMPARE(::chmod(plat::pathToBytes(path).constData(), 0640), 0);
        plat::failForTesting(plat::FsOp::Stat, path);
        QVERIFY(!writeWith(writer, path, "new"));
        plat::clearFailuresForTesting();
        QCOMPARE(readRaw(path), QByteArray("old"));
        QCOMPARE(plat::statPath(path).mode & 07777, 0640u);
        QVERIFY(writeWith(writer, path, "new"));
        QCOMPARE(plat::statPath(path).mode & 07777, 0640u);
    }

    // A file rewritten in place (several hard links) that could not be opened for writing, as on
    // a read-only mount, was not touched: no copy of it stays behind.
    void untouchedDocumentLeavesNoBackup()
    {
        testsupport::TempHome home;
        testsupport::ScriptedMessageBoxes boxes;
        const QString a = home.file("a.txt");
        QVERIFY(writeRaw(a, "old content"));
        QVERIFY(makeHardLink(a, home.file("b.txt")));
        plat::failForTesting(plat::FsOp::Write, a);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!plat::writeDocument(a, "new"));
        QCOMPARE(readRaw(a), QByteArray("old content"));
        QCOMPARE(backups(), QStringList());
        QVERIFY(boxes.asked().isEmpty());
    }

    // A rewrite in place that stops half way writes the old content back. When that fails too, the
    // user is told where the copy of the old content is, and the copy stays.
    void halfWrittenDocumentIsRestored_data()
    {
        QTest::addColumn<int>("failures");  // writes that fail; -1: all of them
        QTest::addColumn<bool>("restored");
        QTest::newRow("passing failure") << 1 << true;
        QTest::newRow("lasting failure") << -1 << false;
    }
    void halfWrittenDocumentIsRestored()
    {
        QFETCH(int, failures);
        QFETCH(bool, restored);
        testsupport::TempHome home;
        testsupport::ScriptedMessageBoxes boxes;
        const QString a = home.file("a.txt");
        const QByteArray old = "the old content of the document";
        QVERIFY(writeRaw(a, old));
        QVERIFY(makeHardLink(a, home.file("b.txt")));
        plat::failForTesting(plat::FsOp::PartialWrite, a, failures);
        QVERIFY(!plat::writeDocument(a, "NEW NEW NEW NEW NEW NEW NEW NEW NEW NEW"));
        plat::clearFailuresForTesting();
        if (restored) {
            QCOMPARE(readRaw(a), old);
            QCOMPARE(backups(), QStringList());
            QVERIFY(boxes.asked().isEmpty());
            return;
        }
        QCOMPARE(backups().size(), 1);
        const QString backup = plat::userCacheFolder() + "/backup/" + backups().first();
        QCOMPARE(readRaw(backup), old);
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY2(boxes.asked().first().text.contains(backup), qPrintable(boxes.asked().first().text));

        // A later save names the copy again and keeps it.
        QVERIFY(plat::writeDocument(a, "new"));
        QCOMPARE(readRaw(home.file("b.txt")), QByteArray("new"));
        QCOMPARE(boxes.asked().size(), 2);
        QVERIFY(boxes.asked().last().text.contains(backup));
        QCOMPARE(readRaw(backup), old);
    }

    // Once the rename is done the write is done: a folder that cannot be opened for the sync after it
    // (write and enter only, mode 0300) is no failure, and a sync that fails only says so through
    // lastWriteSynced(). A data sync that fails before the rename fails the write, which keeps the
    // old content.
    void afterTheRenameTheWriteIsDone_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<plat::FsOp>("fault");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("synced");
        const std::pair<Writer, const char*> writers[] = {{Writer::Document, "writeDocument"},
                                                          {Writer::Safely, "writeFileSafely"},
                                                          {Writer::Bytes, "rg_WriteBytesToFile"},
                                                          {Writer::Text, "rg_WriteTextInEncoding"}};
        for (const auto& [writer, name] : writers) {
            QTest::addRow("%s, folder not readable", name) << writer << plat::FsOp::List << true << true;
            QTest::addRow("%s, folder sync fails", name) << writer << plat::FsOp::FolderSync << true << false;
            QTest::addRow("%s, data sync fails", name) << writer << plat::FsOp::Sync << false << true;
        }
    }
    void afterTheRenameTheWriteIsDone()
    {
        QFETCH(Writer, writer);
        QFETCH(plat::FsOp, fault);
        QFETCH(bool, written);
        QFETCH(bool, synced);
        testsupport::TempHome home;
        const QString folder = home.file("docs");
        QVERIFY(plat::makeFolderChain(folder));
        const QString path = folder + "/doc.txt";
        const QString created = folder + "/new.txt";
        QVERIFY(writeRaw(path, "old"));
        plat::failForTesting(fault, folder);
        QCOMPARE(writeWith(writer, path, "new"), written);
        QCOMPARE(readRaw(path), written ? QByteArray("new") : QByteArray("old"));
        if (written) {
            QCOMPARE(plat::lastWriteSynced(), synced);
            if (!synced)
                QCOMPARE(plat::lastError(), EACCES);
        }
        // A new file likewise.
        QCOMPARE(writeWith(writer, created, "made"), written);
        QCOMPARE(plat::pathExists(created), written);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), written ? 2 : 1);  // no temporary left
        plat::clearFailuresForTesting();
        QVERIFY(writeWith(writer, path, "newer"));
        QVERIFY(plat::lastWriteSynced());
        QCOMPARE(readRaw(path), QByteArray("newer"));
    }

    // A save in place whose copy of the old content could not be removed afterwards left no
    // interrupted save behind, also for a new process (after a restart): when the file holds what
    // the save wrote, or the old content again, the next save does not name the copy, and removes it.
    void finishedSaveIsNotTakenForInterrupted_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::newRow("the save finished") << true;
        QTest::newRow("the file was left untouched") << false;
    }
    void finishedSaveIsNotTakenForInterrupted()
    {
        QFETCH(bool, finished);
        testsupport::TempHome home;
        testsupport::ScriptedMessageBoxes boxes;
        const QString a = home.file("a.txt");
        QVERIFY(writeRaw(a, "old"));
        QVERIFY(makeHardLink(a, home.file("b.txt")));
        plat::failForTesting(plat::FsOp::Remove, plat::userCacheFolder() + "/backup/");
        if (!finished)
            plat::failForTesting(plat::FsOp::Write, a);
        QCOMPARE(plat::writeDocument(a, "new"), finished);
        plat::clearFailuresForTesting();
        QCOMPARE(readRaw(home.file("b.txt")), finished ? QByteArray("new") : QByteArray("old"));
        QCOMPARE(backups().size(), 1);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_SAVE_AGAIN"), a);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        QCOMPARE(readRaw(home.file("b.txt")), QByteArray("newer"));
        QVERIFY(boxes.asked().isEmpty());
        QCOMPARE(backups(), QStringList());
    }

    // A copy that a crash left behind is named at the next save of that file, and kept.
    void leftoverBackupIsNamed()
    {
        testsupport::TempHome home;
        testsupport::ScriptedMessageBoxes boxes;
        const QString a = home.file("a.txt");
        QVERIFY(writeRaw(a, "half written"));
        const QString folder = plat::userCacheFolder() + "/backup";
        QVERIFY(plat::makeFolderChain(folder));
        const QString leftover = folder + "/1765000000000-" + QString::number(plat::statPath(a).inode) + "-a.txt";
        const QString other = folder + "/1765000000000-" + QString::number(plat::statPath(a).inode) + "-other.txt";
        // One that names what its save was to write, which the file does not hold.
        const QString named =
            folder + "/1765000000001-0123456789abcdef-" + QString::number(plat::statPath(a).inode) + "-a.txt";
        QVERIFY(writeRaw(leftover, "old"));
        QVERIFY(writeRaw(other, "old"));
        QVERIFY(writeRaw(named, "older"));
        QVERIFY(plat::writeDocument(a, "new"));
        QCOMPARE(readRaw(a), QByteArray("new"));
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(boxes.asked().first().text.contains(leftover));
        QVERIFY(boxes.asked().first().text.contains(named));
        QVERIFY(!boxes.asked().first().text.contains(other));
        QCOMPARE(readRaw(leftover), QByteArray("old"));
        QCOMPARE(readRaw(named), QByteArray("older"));
    }

    void chunkedRead()
    {
        testsupport::TempHome home;
        const QString path = home.file("data.bin");
        QByteArray data(10000, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 31);
        QVERIFY(writeRaw(path, data));
        QByteArray got;
        int chunks = 0;
        QCOMPARE(plat::readFileInChunks(path, 4096,
                                        [&](QByteArrayView c) {
                                            got += c;
                                            return ++chunks < 100;
                                        }),
                 plat::ReadStatus::Ok);
        QCOMPARE(got, data);
        QCOMPARE(chunks, 3);
        chunks = 0;
        QCOMPARE(plat::readFileInChunks(path, 4096, [&](QByteArrayView) { return ++chunks < 1; }),
                 plat::ReadStatus::Ok);
        QCOMPARE(chunks, 1);
        QCOMPARE(plat::readFileInChunks(home.file("missing"), 4096, [](QByteArrayView) { return true; }),
                 plat::ReadStatus::Missing);
    }
};

// A save of "newer" over the file at the path by a process of its own, as after a restart: what it
// asks is printed; 0 when it saved and asked nothing.
int saveAsNewProcess(const QString& path)
{
    int asked = 0;
    plat::setMessageBoxHandler([&](const plat::MessageBoxRequest& request) {
        ++asked;
        std::fprintf(stderr, "asked: %s\n", qPrintable(request.text));
        return int(plat::IdOk);
    });
    if (!plat::writeDocument(path, "newer")) {
        std::fprintf(stderr, "not saved: %s\n", qPrintable(plat::lastErrorText()));
        return 2;
    }
    return asked ? 1 : 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (const QByteArray path = qgetenv("PELLIDOR_SAVE_AGAIN"); !path.isEmpty())
        return saveAsNewProcess(QString::fromUtf8(path));
    TestDocumentWrite test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_document_write.moc"
