#include "platform/files.h"
#include "platform/program_folder.h"

#include "support/test_support.h"

#include <QDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readRaw;
using testsupport::writeRaw;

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

QTEST_GUILESS_MAIN(TestDocumentWrite)
#include "tst_document_write.moc"
