/*
 * Checks MD5 and SHA-1 helpers against published digests, then uses the in-memory functions as the
 * reference for the ones that read files. Generated bytes are written to a temporary home,
 * digested from disk and compared with the digest of the same bytes in memory. Failures are
 * checked both by their status and by the output text being emptied.
 */
#include "engine/digests.h"

#include "support/test_support.h"

#include <QtTest>
#include <sys/stat.h>

using namespace rg_Velmora_MingLingJi;

class TestDigests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("sha1");
        QTest::newRow("empty") << QByteArray() << "D41D8CD98F00B204E9800998ECF8427E"
                               << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        QTest::newRow("abc") << QByteArray("abc") << "900150983CD24FB0D6963F7D28E17F72"
                             << "a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog")
                             << "9E107D9D372BB6826BD81D3542A419D6"
                             << "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12";
    }
    void knownDigests()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, md5);
        QFETCH(QString, sha1);
        QCOMPARE(rg_GetMd5Hex(bytes), md5);
        QCOMPARE(rg_GetSha1Hex(bytes), sha1);
        // rg_ComputeDigest writes upper-case hex, while rg_GetSha1Hex writes lower case, so the
        // expected text is converted here.
        QCOMPARE(rg_ComputeDigest(bytes, kDigestSha1, 20), sha1.toUpper());
    }

    void badRequestsGiveEmptyText()
    {
        // The last argument is the digest length in bytes and must fit the algorithm: MD5 gives
        // 16, so asking for 20 yields empty text.
        QCOMPARE(rg_ComputeDigest("abc", kDigestMd5, 20), QString());
        QCOMPARE(rg_ComputeDigest("abc", 0x1234, 16), QString());
    }

    void markChangesTheDigest()
    {
        // The literal is split because a hex escape takes in every hex digit after it, and the
        // letter a is one.
        QVERIFY(rg_GetMd5Hex("\xEF\xBB\xBF"
                             "a") != rg_GetMd5Hex("a"));
        // The text is hashed as UTF-16 with the low byte first, so "a" is the bytes 61 00. The
        // explicit length 2 keeps the zero byte in the array.
        QCOMPARE(sha1HexOfText(u"a"), rg_GetSha1Hex(QByteArray("a\0", 2)));
    }

    // One pass gives the digest of the whole and of the start; the file's start as read from disk.
    void digestWithStart_data()
    {
        QTest::addColumn<qsizetype>("size");
        // The sizes lie around the 4096-byte start: nothing, less than it, exactly it, one byte
        // more and far more.
        for (qsizetype size :
             {qsizetype(0), qsizetype(1), qsizetype(4095), qsizetype(4096), qsizetype(4097), qsizetype(300000)})
            QTest::addRow("%lld", qlonglong(size)) << size;
    }
    void digestWithStart()
    {
        QFETCH(qsizetype, size);
        QByteArray bytes(size, Qt::Uninitialized);
        // i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern, so byte 0
        // is 0 but byte 256 is 1.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        // Twice: the digests that follow the first on a thread are as right as the first.
        Md5Digits whole, head;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(md5DigitsWithStart(bytes, 4096, whole, head));
            QCOMPARE(QLatin1String(whole.data(), 32), rg_GetMd5Hex(bytes));
            // A file shorter than 4096 bytes is all start, so for size 1 both digests cover the
            // same single byte. The min also keeps first() within the array.
            QCOMPARE(QLatin1String(head.data(), 32), rg_GetMd5Hex(bytes.first(std::min<qsizetype>(size, 4096))));
        }
        const QString start = QString::fromLatin1(head.data(), 32);

        testsupport::TempHome home;
        const QString path = home.file(QStringLiteral("f"));
        QVERIFY(testsupport::writeRaw(path, bytes));
        QString fileStart;
        QCOMPARE(md5HexOfFileStart(path, 4096, fileStart), plat::ReadStatus::Ok);
        QCOMPARE(fileStart, start);
        // fileStart still holds the digest of the call before, so the check after this one proves
        // that a failure clears it.
        QCOMPARE(md5HexOfFileStart(home.file(QStringLiteral("none")), 4096, fileStart), plat::ReadStatus::Missing);
        QVERIFY(fileStart.isEmpty());
    }

    // The streaming digest must equal the in-memory one across chunk boundaries.
    void fileDigest_data()
    {
        QTest::addColumn<qsizetype>("size");
        // One byte below, at and above 256 KiB, then four times 256 KiB plus 3 bytes, which ends
        // in a short remainder.
        for (qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(256 * 1024 - 1), qsizetype(256 * 1024),
                               qsizetype(256 * 1024 + 1), qsizetype(1024 * 1024 + 3)})
            QTest::addRow("%lld", qlonglong(size)) << size;
    }
    void fileDigest()
    {
        QFETCH(qsizetype, size);
        testsupport::TempHome home;
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7919) >> 3);
        const QString path = home.file("data.bin");
        QVERIFY(testsupport::writeRaw(path, bytes));
        QString hex = "stale";
        QCOMPARE(md5HexOfFile(path, hex), plat::ReadStatus::Ok);
        QCOMPARE(hex, rg_GetMd5Hex(bytes));
        QCOMPARE(digestFile(path, kDigestSha1, hex), plat::ReadStatus::Ok);
        QCOMPARE(hex.toLower(), rg_GetSha1Hex(bytes));
    }

    void unreadableFilesAreReported()
    {
        testsupport::TempHome home;
        const QString path = home.file("data.bin");
        QVERIFY(testsupport::writeRaw(path, "x"));
        QString hex = "stale";
        QCOMPARE(md5HexOfFile(home.file("missing"), hex), plat::ReadStatus::Missing);
        QCOMPARE(hex, QString());
        QCOMPARE(md5HexOfFile(home.path(), hex), plat::ReadStatus::NotRegularFile);
        const QString fifo = home.file("fifo");
        // A plain open of a pipe for reading waits until a writer comes, and none does here, so
        // the call must report the type without waiting.
        QCOMPARE(::mkfifo(plat::pathToBytes(fifo).constData(), 0600), 0);
        QCOMPARE(md5HexOfFile(fifo, hex), plat::ReadStatus::NotRegularFile);
        // The file exists and is regular, so only the forced read failure can give Unreadable.
        plat::failForTesting(plat::FsOp::Read, path);
        QCOMPARE(md5HexOfFile(path, hex), plat::ReadStatus::Unreadable);
        QCOMPARE(hex, QString());
    }
};

QTEST_GUILESS_MAIN(TestDigests)
#include "tst_digests.moc"
