#include "engine/digest_read_ahead.h"

#include "engine/digests.h"
#include "platform/files.h"
#include "support/test_support.h"

#include <QtTest>

#include <sys/stat.h>

using namespace rg_Velmora_MingLingJi;

namespace {

// Bytes that differ from position to position, so a digest over the wrong range shows.
QByteArray patterned(qsizetype size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 24);
    }
    return out;
}

}  // namespace

class TestDigestReadAhead : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { plat::clearFailuresForTesting(); }

    // Every job's result against the caller's own calls on its own thread: stats, stats that digest
    // small files, and digests with the size a stat gave, a size that is no longer true, and no
    // size; on workers and on the caller's thread.
    void sameAsOwnCalls_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("workers") << 3;
        QTest::newRow("caller's thread") << -1;
    }
    void sameAsOwnCalls()
    {
        QFETCH(int, workers);
        testsupport::TempHome home;
        const QString dir = home.file(QStringLiteral("d"));
        QVERIFY(plat::makeFolderChain(dir));
        QStringList paths;
        const qint64 block = DigestReadAhead::kBlockBytes;
        const qint64 whole = DigestReadAhead::kWholeAheadBytes;
        const qint64 sizes[] = {1, 100, block - 1, block, block + 1, whole - 1, whole, whole + 1, 1 << 20};
        for (qint64 size : sizes) {
            paths.append(dir + QStringLiteral("/f%1").arg(size));
            QVERIFY(testsupport::writeRaw(paths.last(), patterned(size, int(size))));
        }
        paths.append(dir + QStringLiteral("/empty"));
        QVERIFY(testsupport::writeRaw(paths.last(), QByteArray()));
        paths.append(dir + QStringLiteral("/unreadable"));
        QVERIFY(testsupport::writeRaw(paths.last(), patterned(5000, 7)));
        plat::failForTesting(plat::FsOp::Read, paths.last());
        paths.append(dir + QStringLiteral("/missing"));
        paths.append(dir + QStringLiteral("/folder"));
        QVERIFY(plat::makeFolderChain(paths.last()));
        paths.append(dir + QStringLiteral("/fifo"));
        QCOMPARE(::mkfifo(plat::pathToBytes(paths.last()).constData(), 0600), 0);

        DigestReadAhead ahead(workers);
        QCOMPARE(ahead.workerCount(), workers < 0 ? 0 : workers);
        struct Asked {
            QString path;
            bool digest;
            qint64 size;
            bool digestIfSmall = false;
        };
        std::vector<Asked> asked;
        ahead.startList(qsizetype(paths.size()) * 6);
        for (const QString& path : paths) {
            const qint64 size = plat::statPath(path).size;
            // The stats, then digests with the stat's size, with sizes gone stale, and with none.
            for (const Asked& a : {Asked{path, false, -1}, Asked{path, false, -1, true}, Asked{path, true, size},
                                   Asked{path, true, size + 1}, Asked{path, true, std::max<qint64>(size - 1, 1)},
                                   Asked{path, true, -1}}) {
                QCOMPARE(ahead.add(DigestJob{a.path, a.digest, a.size, a.digestIfSmall}), qsizetype(asked.size()));
                asked.push_back(a);
            }
        }
        QCOMPARE(ahead.add(DigestJob{paths.first(), true, 1}), qsizetype(-1));  // the list is full
        ahead.send();
        for (size_t i = 0; i < asked.size(); ++i) {
            const Asked& a = asked[i];
            const QString row = QStringLiteral("%1 digest %2 size %3").arg(a.path).arg(a.digest).arg(a.size);
            const DigestAheadResult got = ahead.take(qsizetype(i));
            if (!a.digest) {
                const plat::FileInfo want = plat::statPath(a.path);
                QVERIFY2(got.info.type == want.type && got.info.size == want.size && got.info.inode == want.inode &&
                             got.info.device == want.device && got.info.modificationTime == want.modificationTime,
                         qPrintable(row));
                // Only regular files of 1 to kWholeAheadBytes bytes come with their digests.
                const bool small = want.type == plat::FileType::Regular && want.size >= 1 && want.size <= whole;
                QVERIFY2(got.digested == (a.digestIfSmall && small), qPrintable(row));
                if (!got.digested)
                    continue;
            }
            QVERIFY2(got.digested, qPrintable(row));
            QString wantBlock;
            const plat::ReadStatus blockStatus = md5HexOfFileStart(a.path, block, wantBlock);
            QVERIFY2(got.blockStatus == blockStatus, qPrintable(row));
            if (blockStatus == plat::ReadStatus::Ok)
                QCOMPARE(md5Text(got.block), wantBlock);
            QString wantWhole;
            const plat::ReadStatus wholeStatus = md5HexOfFile(a.path, wantWhole);
            // Files of at most kWholeAheadBytes (and failed reads) come with their whole digest.
            QCOMPARE(got.wholeKnown,
                     blockStatus != plat::ReadStatus::Ok || (QFileInfo(a.path).size() <= whole && a.size <= whole));
            if (got.wholeKnown) {
                QVERIFY2(got.wholeStatus == wholeStatus, qPrintable(row));
                if (wholeStatus == plat::ReadStatus::Ok)
                    QCOMPARE(md5Text(got.whole), wantWhole);
            }
        }
    }

    void orderAndStop()
    {
        testsupport::TempHome home;
        const QString dir = home.file(QStringLiteral("o"));
        QVERIFY(plat::makeFolderChain(dir));
        QStringList paths;
        for (int i = 0; i < 300; ++i) {
            paths.append(dir + QStringLiteral("/%1").arg(i));
            QVERIFY(testsupport::writeRaw(paths.last(), patterned(100 + i, i)));
        }
        const auto digestOf = [&](int i) { return rg_GetMd5Hex(patterned(100 + i, i)); };
        const auto fill = [&](DigestReadAhead& ahead, qsizetype from) {
            ahead.startList(paths.size());
            for (qsizetype i = from; i < paths.size(); ++i)
                ahead.add(DigestJob{paths[i], true, 100 + i});
        };

        DigestReadAhead ahead(4);
        QCOMPARE(ahead.workerCount(), 4);
        fill(ahead, 0);
        ahead.send(1000);  // too few to send: take() sends what it needs
        QCOMPARE(md5Text(ahead.take(5).whole), digestOf(5));
        QCOMPARE(md5Text(ahead.take(0).whole), digestOf(0));             // any order
        QCOMPARE(ahead.take(5).wholeStatus, plat::ReadStatus::Missing);  // handed out once
        QCOMPARE(ahead.take(300).wholeStatus, plat::ReadStatus::Missing);
        QCOMPARE(md5Text(ahead.take(299).whole), digestOf(299));
        ahead.stop();
        QCOMPARE(ahead.take(6).wholeStatus, plat::ReadStatus::Missing);

        // A new list while the old one is worked on: only the new one's results.
        fill(ahead, 0);
        ahead.send();
        QCOMPARE(md5Text(ahead.take(0).whole), digestOf(0));
        fill(ahead, 200);
        ahead.send();
        for (int i = 0; i < 100; ++i)
            QCOMPARE(md5Text(ahead.take(i).whole), digestOf(200 + i));

        // Destroyed with a whole list being worked on.
        auto busy = std::make_unique<DigestReadAhead>(4);
        fill(*busy, 0);
        busy->send();
        QCOMPARE(md5Text(busy->take(0).whole), digestOf(0));
        busy.reset();
    }
};

QTEST_GUILESS_MAIN(TestDigestReadAhead)
#include "tst_digest_read_ahead.moc"
