/*
 * Checks the text finder and its keyword searches by comparing independent ways to the same
 * answer. Fixed rows and a plain scan over random texts test the finder. The finder is then the
 * yardstick for findKeywordsInText, and that in turn for KeywordsInParts, so a wrong answer low in
 * the chain can fail the tests above it too. The random tests use fixed seeds. The keyword table
 * also counts pump calls through global counters and replaced platform hooks, which have to be put
 * back before a row ends.
 */
#include "engine/fast_finder.h"

#include "platform/clock.h"

#include <QtTest>

#include <random>

using namespace rg_Velmora_MingLingJi;

namespace {
int g_pumps = 0;
void countPump() { ++g_pumps; }
// A clock that moves 20 ms at every look, so that every pump point is due.
quint32 g_ticks = 0;
// The ticks run on from row to row, whereas g_pumps is zeroed before the counted call.
quint32 hurryingClock() { return g_ticks += 20; }

// What a plain scan gives, with A-Z folded when asked.
qint32 plainFind(const QString& text, const QString& query, qint32 start, bool ignoreCase)
{
    // QString::indexOf reports an empty string as found at the start position, so an empty query
    // is turned away first to give -1. A start equal to the text length passes here and still
    // finds nothing, since a non-empty query has no room left.
    if (query.isEmpty() || start > text.size())
        return -1;
    // Folding is done by hand because toLower() would also change letters such as Ä, which must
    // stay different from ä. The parameter is a copy, so the caller's string is untouched. One
    // unit becomes one unit ('A' 65 gives 'a' 97), so a position in the folded text holds for the
    // original.
    auto fold = [](QString s) {
        for (QChar& c : s)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + 32);
        return s;
    };
    // A negative start means "from the beginning" here, but QString::indexOf counts it back from
    // the end: "ab" in "abab" from -1 would begin at the last unit and give -1 instead of 0. Hence
    // the clamp.
    return qint32(ignoreCase ? fold(text).indexOf(fold(query), std::max(start, 0))
                             : text.indexOf(query, std::max(start, 0)));
}
// n units drawn from the alphabet.
QString randomText(std::mt19937& rng, const QString& alphabet, int n)
{
    // Both bounds are inclusive, hence size - 1. The alphabet must not be empty, or the range
    // would be 0 to -1, which the distribution does not allow.
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    QString s;
    for (int i = 0; i < n; ++i)
        s += alphabet[pick(rng)];
    return s;
}
}  // namespace

class TestFastFinder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void find_data()
    {
        // The column types must match the QFETCH types in find(). Plain literals streamed into a
        // row are decoded as UTF-8 into QString, which the accented and Chinese rows rely on.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ignoreCase");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::newRow("abab from 0") << "abab" << 0 << "ab" << 0 << 0;
        QTest::newRow("abab from 1") << "abab" << 0 << "ab" << 1 << 2;
        QTest::newRow("abab from 3") << "abab" << 0 << "ab" << 3 << -1;
        // The match begun at 0 breaks at the second "a", and that same unit has to serve as the
        // start of the next try.
        QTest::newRow("restart") << "aab" << 0 << "ab" << 0 << 1;
        QTest::newRow("negative start") << "xab" << 0 << "ab" << -5 << 1;
        QTest::newRow("start past end") << "abab" << 0 << "ab" << 9 << -1;
        QTest::newRow("ignore case") << "ABC" << 1 << "bc" << 0 << 1;
        QTest::newRow("query folded too") << "abc" << 1 << "BC" << 0 << 1;
        QTest::newRow("case matters") << "ABC" << 0 << "bc" << 0 << -1;
        QTest::newRow("only A-Z fold") << "ÄÉＡ" << 1 << "äéａ" << 0 << -1;
        QTest::newRow("accented exact") << "xÄy" << 1 << "Äy" << 0 << 1;
        QTest::newRow("missing unit") << "abcdef" << 0 << "abz" << 0 << -1;
        QTest::newRow("empty query") << "abc" << 0 << "" << 0 << -1;
        QTest::newRow("empty text") << "" << 0 << "a" << 0 << -1;
        QTest::newRow("query longer") << "ab" << 0 << "abc" << 0 << -1;
        QTest::newRow("whole text") << "中文abc" << 0 << "中文abc" << 0 << 0;
        // "二三" stands at 1 and at 3; starting from 2 must skip the first.
        QTest::newRow("cjk") << "一二三二三" << 0 << "二三" << 2 << 3;
        QTest::newRow("at the end") << "aaaaab" << 0 << "aab" << 0 << 3;
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(int, ignoreCase);
        QFETCH(QString, query);
        QFETCH(int, start);
        QFETCH(int, expected);
        rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
        finder.rg_BuildIndex(text, ignoreCase);
        QCOMPARE(finder.textLength(), qint32(text.size()));
        QCOMPARE(finder.rg_Find(query, start), expected);
    }

    // One finder rebuilt over many texts, folding on and off, answers as a plain scan of the
    // current text does: nothing of an earlier text may linger in the reused table.
    void reuseMatchesPlainScan()
    {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> len(0, 60);
        // Few different units make repeats and near misses frequent. The NUL is an ordinary unit,
        // so nothing may treat it as the end of the text.
        const QString alphabet = QStringLiteral("aAbB中\u0000");
        rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
        for (int round = 0; round < 400; ++round) {
            const QString text = randomText(rng, alphabet, len(rng));
            const int ignoreCase = round % 3 == 0;
            finder.rg_BuildIndex(text, ignoreCase);
            for (int q = 0; q < 10; ++q) {
                const QString query = randomText(rng, alphabet, 1 + q % 4);
                // Gives starts from -5 to 55, so negative ones and ones past the end of a short
                // text both occur.
                const qint32 start = qint32(len(rng)) - 5;
                QCOMPARE(finder.rg_Find(query, start), plainFind(text, query, start, ignoreCase));
            }
        }
    }

    // Without a finder: the same answer and keyword as a finder built on the text, for few keywords
    // (looked for directly) and many (indexed), with and without case.
    void keywordsInTextAnswerAsTheFinder()
    {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> len(0, 40);
        const QString alphabet = QStringLiteral("aAbBzZ中");
        rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
        for (int round = 0; round < 600; ++round) {
            const QString text = randomText(rng, alphabet, len(rng));
            const bool ignoreCase = round % 2 == 0;
            // Four rounds in a row pair both case settings with both modes: 0 asks for one of the
            // keywords, 1 for all of them.
            const qint32 allMode = (round / 2) % 2;
            QStringList keywords;
            for (int k = round % 8; k > 0; --k)
                keywords.append(randomText(rng, alphabet, k % 3));  // empty ones too
            finder.rg_BuildIndex(text, ignoreCase ? 1 : 0);
            // Both outputs start from the same marker, so a search that leaves its output alone is
            // told apart from one that clears it.
            QString want = QStringLiteral("unchanged");
            QString got = want;
            const qint32 expected = rg_FindKeywordsInFinder(finder, keywords, allMode, want);
            QCOMPARE(findKeywordsInText(text, keywords, ignoreCase, allMode, got), expected);
            QCOMPARE(got, want);
        }
    }

    // Fed in parts (keywords across the joints, parts shorter than a keyword, empty parts), with
    // and without a name behind the text: the answer, the keyword and the length of the whole.
    void keywordsInPartsAnswerAsTheWhole()
    {
        std::mt19937 rng(23);
        std::uniform_int_distribution<int> len(0, 60);
        const QString alphabet = QStringLiteral("aAbBzZ中");
        for (int round = 0; round < 1000; ++round) {
            const QString text = randomText(rng, alphabet, len(rng));
            const QString name = round % 3 == 0 ? randomText(rng, alphabet, 1 + round % 5) : QString();
            const bool ignoreCase = round % 2 == 0;
            const qint32 allMode = (round / 2) % 2;
            QStringList keywords;
            for (int k = round % 7; k > 0; --k)
                keywords.append(randomText(rng, alphabet, (k + round) % 5));  // empty ones too
            KeywordsInParts parts(keywords, ignoreCase);
            // A part of 0 units feeds an empty view and the loop simply tries again. The last step
            // may carry the position past the end, where mid() cuts the view short. An empty text
            // is not fed at all.
            for (qsizetype at = 0; at < text.size();) {
                const qsizetype n = std::uniform_int_distribution<qsizetype>(0, 6)(rng);
                parts.feed(QStringView(text).mid(at, n));
                at += n;
            }
            // The line break keeps text and name apart: a text ending in "a" before the name "b"
            // must not yield "ab". No keyword can span the joint, as the alphabet has no line
            // break.
            const QString whole = name.isEmpty() ? text : text + QStringLiteral("\r\n") + name;
            QString want = QStringLiteral("unchanged");
            QString got = want;
            const qint32 expected = findKeywordsInText(whole, keywords, ignoreCase, allMode, want);
            QCOMPARE(parts.answer(allMode, got, name), expected);
            QCOMPARE(got, want);
            // The length covers the fed text alone, without the line break and the name handed to
            // answer().
            QCOMPARE(parts.length(), text.size());
        }
    }

    void copiesAndMovesKeepTheirIndex()
    {
        rg_VelmoraKuaiSuXinZhaoWenBenLei a;
        a.rg_BuildIndex(QStringLiteral("hello world"), 1);
        rg_VelmoraKuaiSuXinZhaoWenBenLei b(a);
        // Rebuilding the source with another text and case setting must leave the copy as it was:
        // b still folds "WORLD" and finds it at 6.
        a.rg_BuildIndex(QStringLiteral("xyz"), 0);
        QCOMPARE(b.rg_Find(QStringLiteral("WORLD"), 0), 6);
        QCOMPARE(b.rg_Find(QStringLiteral("x"), 0), -1);
        QCOMPARE(a.rg_Find(QStringLiteral("o"), 0), -1);
        rg_VelmoraKuaiSuXinZhaoWenBenLei c(std::move(b));
        QCOMPARE(c.rg_Find(QStringLiteral("lo"), 0), 3);
        a = c;
        QCOMPARE(a.rg_Find(QStringLiteral("hello"), 0), 0);
        c = rg_VelmoraKuaiSuXinZhaoWenBenLei();
        QCOMPARE(c.rg_Find(QStringLiteral("hello"), 0), -1);
        // A table given back by a destroyed finder is clean for the next one.
        {
            rg_VelmoraKuaiSuXinZhaoWenBenLei gone;
            gone.rg_BuildIndex(QStringLiteral("qqq"), 0);
        }
        // The inner scope has ended, so the finder for "qqq" is already destroyed when this one is
        // built.
        rg_VelmoraKuaiSuXinZhaoWenBenLei next;
        next.rg_BuildIndex(QStringLiteral("abc"), 0);
        QCOMPARE(next.rg_Find(QStringLiteral("q"), 0), -1);
        QCOMPARE(next.distinctUnits(), 3);
    }

    void keywords_data()
    {
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<int>("allMode");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("pumps");
        // The pump count shows how far the search went: one per keyword looked at, ending at the
        // one that decides. With {"z", "y", "x"} in "xy" and mode 0 that is z, then y, so 2.
        QTest::newRow("all found") << QStringList{"x", "y"} << 1 << 1 << "y" << 2;
        QTest::newRow("all, one missing") << QStringList{"z", "x"} << 1 << 0 << "unchanged" << 1;
        QTest::newRow("any, first found") << QStringList{"z", "y", "x"} << 0 << 1 << "y" << 2;
        QTest::newRow("any, none") << QStringList{"z", "w"} << 0 << 0 << "unchanged" << 2;
        QTest::newRow("empty list, any") << QStringList{} << 0 << 0 << "unchanged" << 0;
        QTest::newRow("empty list, all") << QStringList{} << 1 << 0 << "unchanged" << 0;
        // "x" is found before the empty keyword fails, yet the output stays unchanged: it is
        // written on success alone.
        QTest::newRow("empty keyword never found") << QStringList{"x", ""} << 1 << 0 << "unchanged" << 2;
    }
    void keywords()
    {
        QFETCH(QStringList, keywords);
        QFETCH(int, allMode);
        QFETCH(int, expected);
        QFETCH(QString, out);
        QFETCH(int, pumps);
        rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
        finder.rg_BuildIndex(QStringLiteral("xy"), 0);
        QString found = QStringLiteral("unchanged");
        plat::setPumpForTesting(countPump);
        plat::setTickSourceForTesting(hurryingClock);
        g_pumps = 0;
        const qint32 result = rg_FindKeywordsInFinder(finder, keywords, allMode, found);
        // The hooks are put back before the comparisons, because a failing QCOMPARE returns at
        // once and would leave them set for later tests.
        plat::setPumpForTesting(nullptr);
        plat::setTickSourceForTesting(nullptr);
        QCOMPARE(result, expected);
        QCOMPARE(found, out);
        QCOMPARE(g_pumps, pumps);
    }
};

QTEST_GUILESS_MAIN(TestFastFinder)
#include "tst_fast_finder.moc"
