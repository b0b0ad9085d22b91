// The window-free pieces of the similarity compare: thresholds, the size gate and the candidate
// index, the hit counts, the two measures, sampling, the group checksum and the history cache.
#include "engine/digests.h"
#include "engine/similarity.h"
#include "support/test_support.h"

#include <QSet>
#include <QtTest>

#include <limits>

#include <random>
#include <sys/stat.h>

using namespace rg_Velmora_MingLingJi;

// Qt Test runs each private slot as a test, and a slot with _data added to its name fills the
// table for the slot without it. The random tests use fixed seeds, so a failing case comes back on
// the next run.
class tst_similarity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threshold_data();
    void threshold();
    void sizeGateAndIndexAgree();
    void hitsNeededFollowsTheDoubleShare();
    void nameMeasure_data();
    void nameMeasure();
    void signatureNeverOverstatesMisses();
    void contentMeasure();
    void contentPreChecksAgreeWithTheExactMeasure();
    void samples_data();
    void samples();
    void checksumTellsGroupsApart();
    void historyCacheFile();
};

// Thresholds come as percentage texts. The rows give the number for a text that is accepted and -1
// for one that is not: 5% and 101% are numbers but still refused, as are an empty text and words.
void tst_similarity::threshold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("100") << QStringLiteral("100%") << 100;
    QTest::newRow("80") << QStringLiteral("80%") << 80;
    QTest::newRow("10") << QStringLiteral("10%") << 10;
    QTest::newRow("stale 5") << QStringLiteral("5%") << -1;
    QTest::newRow("above") << QStringLiteral("101%") << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("words") << QStringLiteral("相似") << -1;
}

void tst_similarity::threshold()
{
    QFETCH(QString, text);
    QFETCH(qint32, expected);
    QCOMPARE(similarityThreshold(text), expected);
}

// The index's range for an anchor holds exactly the files the gate lets through, and its counts
// follow the files taken out as grouped.
void tst_similarity::sizeGateAndIndexAgree()
{
    std::mt19937 random(7);
    std::vector<qint64> sizes;
    for (int i = 0; i < 400; ++i)
        sizes.push_back(qint64(random() % 90) - 2);  // -2..87, with -1 for missing files
    sizes.push_back(std::numeric_limits<qint64>::max());
    // This is 2^62, whose double is one more than qint64 holds. With the size above it tries the
    // gate and the range where a plain doubling would overflow.
    sizes.push_back(std::numeric_limits<qint64>::max() / 2 + 1);
    CandidateIndex index;
    index.build(sizes);
    std::vector<bool> grouped(sizes.size(), false);
    // The first round runs with nothing grouped, the second with every fifth file taken out and
    // the third with two of every five.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            qint32 from = 0;
            qint32 to = 0;
            // The range is half-open and counts positions in order(), which holds file numbers.
            // The positions have to be turned into file numbers before they can be compared with
            // the gate's answers.
            index.comparableRange(sizes[i], from, to);
            QSet<qint32> inRange;
            for (qint32 p = from; p < to; ++p)
                inRange.insert(index.order()[p]);
            QSet<qint32> passing;
            qint32 ungrouped = 0;
            // The anchor is not left out of this plain pass, so the index has to treat it like any
            // other file of its size.
            for (size_t k = 0; k < sizes.size(); ++k) {
                if (sizesComparable(sizes[i], sizes[k])) {
                    passing.insert(qint32(k));
                    ungrouped += grouped[k] ? 0 : 1;
                }
            }
            QCOMPARE(inRange, passing);
            QCOMPARE(index.ungroupedIn(from, to), ungrouped);
        }
        for (size_t k = size_t(round); k < sizes.size(); k += 5) {
            grouped[k] = true;
            index.markGrouped(qint32(k));
            index.markGrouped(qint32(k));  // a second mark changes nothing
        }
    }
    // Exactly double is still comparable and one more is not. Double of zero is zero, so an empty
    // file does not compare with a file of one byte.
    QVERIFY(sizesComparable(100, 200));
    QVERIFY(!sizesComparable(100, 201));
    QVERIFY(!sizesComparable(0, 1));
    QVERIFY(!sizesComparable(-1, 0));
}

// Compares the needed hits with a plain search for the smallest count whose share reaches the
// threshold. For 3 units at 60 percent that is 2, as 1 gives 33.3 and 2 gives 66.7; at 70 percent
// it is 3.
void tst_similarity::hitsNeededFollowsTheDoubleShare()
{
    for (qint32 t : {100, 98, 95, 93, 90, 80, 70, 60, 50, 40, 30, 20, 10}) {
        // The loop goes far beyond the 300 given here, so larger counts must follow the same rule.
        const HitsNeeded need(t, 300);
        for (qint32 n = 1; n <= 1200; ++n) {
            qint32 expected = n + 1;
            for (qint32 h = 0; h <= n; ++h) {
                // The division comes first and in double, so its rounding is part of the rule. An
                // integer test such as h * 100 >= t * n may decide a borderline count differently.
                if (double(h) / n * 100 >= t) {
                    expected = h;
                    break;
                }
            }
            QCOMPARE(need(n), expected);
        }
        QVERIFY(need(0) > 0);  // an empty candidate never matches
    }
}

// The measure is the share of the candidate's units that occur in the anchor, whatever their
// order. It has a direction: all three units of "bab" occur in "ab", which makes a full match
// although the lengths differ.
void tst_similarity::nameMeasure_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<qint32>("threshold");
    QTest::addColumn<bool>("match");
    QTest::newRow("anagram") << QStringLiteral("abc") << QStringLiteral("cab") << 100 << true;
    QTest::newRow("one unit off") << QStringLiteral("abc") << QStringLiteral("abd") << 100 << false;
    QTest::newRow("repeats count") << QStringLiteral("ab") << QStringLiteral("bab") << 100 << true;
    QTest::newRow("empty candidate") << QStringLiteral("abc") << QString() << 10 << false;
    // Two of the three units are shared, 66.7 percent, which lies between the thresholds of this
    // row and the next.
    QTest::newRow("two of three at 60") << QStringLiteral("报告a") << QStringLiteral("报告b") << 60 << true;
    QTest::newRow("two of three at 70") << QStringLiteral("报告a") << QStringLiteral("报告b") << 70 << false;
}

void tst_similarity::nameMeasure()
{
    QFETCH(QString, anchor);
    QFETCH(QString, candidate);
    QFETCH(qint32, threshold);
    QFETCH(bool, match);
    UnitSet set;
    set.assign(QStringLiteral("xyz"));  // a previous anchor's units are cleared by the next
    set.assign(anchor);
    // Holds only as long as no anchor in the table contains an x.
    QVERIFY(!set.contains(u'x'));
    const HitsNeeded need(threshold, 64);
    // The needed hits depend on the candidate's length, not on the anchor's.
    QCOMPARE(nameReaches(set, reinterpret_cast<const char16_t*>(candidate.utf16()), qint32(candidate.size()),
                         need(qint32(candidate.size()))),
             match);
}

// The signature rules a candidate out only when it surely misses more units than allowed.
void tst_similarity::signatureNeverOverstatesMisses()
{
    std::mt19937 random(5);
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789报告文件数据合同照片会议记录项目计划");
    auto randomText = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet[int(random() % alphabet.size())];
        return text;
    };
    UnitSet anchor;
    for (int round = 0; round < 2000; ++round) {
        // The anchor has 1 to 30 units; the candidate has 0 to 30, so empty ones are tried too.
        anchor.assign(randomText(1 + int(random() % 30)));
        const QString candidate = randomText(int(random() % 31));
        qint32 misses = 0;
        for (QChar c : candidate)
            misses += anchor.contains(c.unicode()) ? 0 : 1;
        // Counting too few misses only costs an exact comparison later, but counting too many
        // would drop a candidate that does match.
        QVERIFY(certainMisses(unitSignature(candidate), anchor.signature()) <= misses);
        const UnitSignature signature = unitSignature(candidate);
        qint32 within = -1;
        const qint32 allowed = qint32(random() % 6);
        // With a list of one signature, the returned count must be 1 exactly when the single
        // comparison passes.
        QCOMPARE(signaturesWithin(&signature, 0, 1, anchor.signature(), allowed, &within),
                 certainMisses(signature, anchor.signature()) <= allowed ? 1 : 0);
    }
    QCOMPARE(bitCount(0), 0);
    QCOMPARE(bitCount(~quint64(0)), 64);
    // Bits 63, 8 and 0 are set, which includes both ends of the word.
    QCOMPARE(bitCount(0x8000000000000101ull), 3);
}

// Samples come as one comma-separated list with their count, and the measure asks how many occur
// in the indexed text. At 100 percent all three are needed, so "gamma" alone makes the second call
// fail.
void tst_similarity::contentMeasure()
{
    rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
    const QString text = QStringLiteral("今天天气 alpha beta");
    finder.rg_BuildIndex(text, 0);
    std::atomic<qint32> stop{0};
    const HitsNeeded need(100, 16);
    QVERIFY(samplesReach(finder, u"天气,alpha,beta", 3, need(3), stop));
    QVERIFY(!samplesReach(finder, u"天气,alpha,gamma", 3, need(3), stop));
    // A list shorter than its count (a cache that lost part of it) gives empty samples: no match.
    QVERIFY(!samplesReach(finder, u"天气,alpha", 3, need(3), stop));
    QVERIFY(!samplesReach(finder, u"", 1, need(1), stop));
    const HitsNeeded half(50, 16);
    // At 50 percent one hit of two is enough, and 天气 gives it.
    QVERIFY(samplesReach(finder, u"天气,gamma", 2, half(2), stop));
    // Once the stop flag is set the answer is no match, even for the list that matched above.
    stop = 1;
    QVERIFY(!samplesReach(finder, u"天气,alpha,beta", 3, need(3), stop));
}

// The length and character bounds and the gram filter only rule out what the exact measure rules
// out too: on random anchors and sample lists (drawn partly from the anchor, so that both outcomes
// occur), the checked measure gives the exhaustive measure's answer, and whatever the checks rule
// out the exhaustive measure rejects.
void tst_similarity::contentPreChecksAgreeWithTheExactMeasure()
{
    std::mt19937 random(43);
    // There is no comma in this alphabet, so joining the samples with commas keeps their number
    // and borders.
    const QString alphabet = QStringLiteral("abcdefgh报告文件数据-.年");
    auto randomText = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet[int(random() % alphabet.size())];
        return text;
    };
    rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
    AnchorGrams grams;
    std::atomic<qint32> stop{0};
    int matches = 0, boundsRuledOut = 0, gramsRuledOut = 0;
    for (int round = 0; round < 4000; ++round) {
        const QString anchor = randomText(int(random() % 200));
        finder.rg_BuildIndex(anchor, 0);
        grams.assign(anchor);
        const qint32 n = 1 + qint32(random() % 40);
        QStringList samples;
        for (qint32 j = 0; j < n; ++j) {
            const int length = int(random() % 6);
            // Three of four samples are cut from the anchor if it is long enough; purely random
            // ones would seldom occur in it.
            if (random() % 4 != 0 && anchor.size() > length)
                samples.append(anchor.mid(int(random() % (anchor.size() - length)), length));
            else
                samples.append(randomText(length));
        }
        // Now and then a list cut short, as a cache that lost its end gives.
        QString list = samples.join(u',');
        // Only the joined list is cut. The count n stays, and so do the separate samples used for
        // the gram check below.
        if (random() % 10 == 0)
            list.truncate(int(random() % (list.size() + 1)));
        const HitsNeeded need(10 + qint32(random() % 91), 64);
        const bool exact = samplesReach(finder, list, n, need(n), stop);
        QCOMPARE(samplesReachChecked(finder, grams, list, n, need(n), stop), exact);
        std::vector<quint32> packed;
        appendPackedBounds(sampleBounds(list, n, need(n)), packed);
        // The bounds are one-sided: a refusal must mean that the exact measure refuses too, while
        // a pass promises nothing and is not checked.
        if (!grams.mayReach(packed.data())) {
            QVERIFY2(!exact, qPrintable(anchor + QStringLiteral(" | ") + list));
            ++boundsRuledOut;
        }
        for (const QString& sample : std::as_const(samples)) {
            // The gram filter is one-sided in the same way: a sample it refuses must not be found
            // in the anchor.
            if (!grams.mayContain(sample)) {
                QCOMPARE(finder.rg_Find(sample, 0), -1);
                ++gramsRuledOut;
            }
        }
        matches += exact ? 1 : 0;
    }
    // The cases cover both outcomes and both kinds of check.
    QVERIFY(matches > 200);
    QVERIFY(boundsRuledOut > 200);
    QVERIFY(gramsRuledOut > 1000);
}

void tst_similarity::samples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dedup");
    QTest::addColumn<QString>("list");
    QTest::addColumn<qint32>("count");
    // Two Chinese characters make a sample, but a single one does not, nor do one or two Latin
    // letters: 中, a and ab are dropped. Digits mixed with Chinese characters stay one sample, as
    // does a run with dots inside.
    QTest::newRow("runs") << QStringLiteral("我们 a ab abc 2024年5月 x.y.z 中") << false
                          << QStringLiteral("我们,abc,2024年5月,x.y.z") << 4;
    QTest::newRow("repeats") << QStringLiteral("abc abc 你好 你好") << false << QStringLiteral("abc,abc,你好,你好")
                             << 4;
    QTest::newRow("dedup") << QStringLiteral("abc abc 你好 你好") << true << QStringLiteral("abc,你好") << 2;
    // With no run long enough, the whole trimmed text is the one sample. Its comma belongs to the
    // text, so the number of samples comes from the count, not from the commas.
    QTest::newRow("none: trimmed text") << QStringLiteral("  a, b  ") << false << QStringLiteral("a, b") << 1;
    // The count is 1 even here. One empty sample gives no hit while one is needed, so an empty
    // text matches nothing.
    QTest::newRow("empty") << QString() << false << QString() << 1;
}

void tst_similarity::samples()
{
    QFETCH(QString, text);
    QFETCH(bool, dedup);
    QFETCH(QString, list);
    QFETCH(qint32, count);
    qint32 n = -1;
    QCOMPARE(collectSamples(text, dedup, n), list);
    QCOMPARE(n, count);

    // These 1200 different words show the limit of 1000 samples, which are joined by 999 commas.
    QString many;
    for (int i = 0; i < 1200; ++i)
        many += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    QCOMPARE(collectSamples(many, false, n).count(u','), 999);
    QCOMPARE(n, 1000);
}

void tst_similarity::checksumTellsGroupsApart()
{
    // A byte sum gives both 196.
    QVERIFY(textChecksum(QStringLiteral("ac")) != textChecksum(QStringLiteral("bb")));
    // Tags, blanks and ideographic spaces do not count.
    QCOMPARE(textChecksum(QStringLiteral("<b>a c</b>\u3000\r\n")), textChecksum(QStringLiteral("ac")));
    // The checksum is taken over the UTF-16LE bytes of the text. The length is given because the
    // zero bytes would otherwise end the array early.
    const QString hex = rg_GetMd5Hex(QByteArray("a\0c\0", 4));
    // Sixteen hex digits are the first 64 bits of the digest; clearing the top bit keeps the value
    // from being negative as a qint64.
    const qint64 expected = qint64(hex.left(16).toULongLong(nullptr, 16) & 0x7FFFFFFFFFFFFFFFull);
    QCOMPARE(textChecksum(QStringLiteral("ac")), expected);
    QVERIFY(textChecksum(QStringLiteral("ac")) >= 0);
}

void tst_similarity::historyCacheFile()
{
    testsupport::TempHome home;
    const QString path = home.file(QStringLiteral("历史缓存.txt"));
    // Recreating must drop this older content; the comparison of the whole file below would show
    // any rest of it.
    QVERIFY(testsupport::writeRaw(path, QByteArray("stale content")));
    HistoryCacheFile cache;
    QVERIFY(cache.recreate(plat::OwnPath(path)));
    QCOMPARE(cache.append(u"甲乙,abc"), 0);
    // An append returns the byte offset where its text begins: the six UTF-16 units before it take
    // 12 bytes. A read takes that offset in bytes but its length in units.
    QCOMPARE(cache.append(u"xyz"), 12);
    QString out;
    QVERIFY(cache.read(12, 3, out));
    QCOMPARE(out, QStringLiteral("xyz"));
    QVERIFY(cache.read(0, 6, out));
    QCOMPARE(out, QStringLiteral("甲乙,abc"));
    QVERIFY(!cache.read(12, 4, out));  // past the end

    // From here writes to this path fail until the failures are cleared.
    plat::failForTesting(plat::FsOp::Write, path);
    QCOMPARE(cache.append(u"lost"), -1);
    plat::clearFailuresForTesting();
    QCOMPARE(cache.append(u"q"), 18);  // the failed append did not move the end
    cache.close();

    const QByteArray bytes = testsupport::readRaw(path);
    const QString all = QStringLiteral("甲乙,abcxyzq");  // UTF-16LE, no byte-order mark
    // Ten units make 20 bytes, with nothing of "lost" among them.
    QCOMPARE(bytes, QByteArray(reinterpret_cast<const char*>(all.utf16()), all.size() * 2));
    struct stat st {};
    QCOMPARE(::stat(plat::pathToBytes(path).constData(), &st), 0);
    // Only the owner may read or write the cache.
    QCOMPARE(st.st_mode & 0777, 0600u);

    plat::failForTesting(plat::FsOp::Write, path);
    QVERIFY(!cache.recreate(plat::OwnPath(path)));
    // A failed recreate must not leave the cache open.
    QVERIFY(!cache.isOpen());
}

QTEST_GUILESS_MAIN(tst_similarity)
#include "tst_similarity.moc"
