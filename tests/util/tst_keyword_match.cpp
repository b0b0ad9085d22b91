/*
 * Runs rg_MatchKeywords and rg_MatchSimplePattern against tables of inputs and expected outputs.
 * Qt Test calls each slot whose name ends in _data first, then runs the slot of the same name once
 * per row, where QFETCH reads the columns back by name. Besides the return value, the tests fix
 * what happens to the output arguments, including the cases where they must stay as the caller
 * left them.
 */
#include "util/keyword_match.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

class TestKeywordMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Type 0 wants one keyword inside the text, 1 wants all of them, and 2 wants a keyword equal
    // to the whole text. The position column keeps "searched and not found" (-1) apart from "never
    // written" (-2).
    void keywords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("suffixes");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("position");  // -2: left untouched
        QTest::addColumn<QString>("matched");
        // The list splits into "abc", " " and "DEF", and the blank item is dropped. "DEF" is found
        // at index 2 whatever its case, and the reported keyword keeps the spelling of the list,
        // not that of the text.
        QTest::newRow("any, blank item dropped") << "xxdefxx"
                                                 << "abc| |DEF" << 0 << "" << 1 << 2 << "DEF";
        // "DEF" is present but "abc" is not, so type 1 fails as a whole: the position is -1 and no
        // partial match is reported.
        QTest::newRow("all, one missing") << "xxdefxx"
                                          << "abc| |DEF" << 1 << "" << 0 << -1 << "";
        // Both keywords occur, at 0 and 4. The reported pair belongs to "def", the last in the
        // list, not to the first hit.
        QTest::newRow("all present") << "abc-def"
                                     << "ABC|def" << 1 << "" << 1 << 4 << "def";
        QTest::newRow("unknown type acts as any") << "xxdefxx"
                                                  << "abc|def" << 7 << "" << 1 << 2 << "def";
        // Type 2 has no position to report, so the caller's value survives even on success, while
        // the keyword is still written.
        QTest::newRow("equal folds ascii") << "README"
                                           << "Readme" << 2 << "" << 1 << -2 << "Readme";
        QTest::newRow("equal needs whole text") << "README.txt"
                                                << "Readme" << 2 << "" << 0 << -2 << "";
        QTest::newRow("contains") << "README.txt"
                                  << "Readme" << 0 << "" << 1 << 0 << "Readme";
        // Only ASCII letters fold: "DEF" finds "def", but "ä" does not find "Ä".
        QTest::newRow("non-ascii exact") << "Ä"
                                         << "ä" << 0 << "" << 0 << -1 << "";
        QTest::newRow("empty text") << ""
                                    << "a" << 0 << "" << 0 << -1 << "";
        QTest::newRow("empty text, all") << ""
                                         << "a" << 1 << "" << 0 << -1 << "";
        // Trimming leaves no keyword at all, not even from U+3000. The call then gives 0 without
        // touching the position, unlike a real search that fails with -1.
        QTest::newRow("only separators") << "abc"
                                         << " | \u3000|" << 0 << "" << 0 << -2 << "";
        QTest::newRow("only separators, all") << "abc"
                                              << "||" << 1 << "" << 0 << -2 << "";
        // Each keyword is joined with each suffix, giving a1, a2, b1 and b2. Only "b2" occurs in
        // "xb2", at index 1, and the joined form is what gets reported.
        QTest::newRow("suffixes keyword-major") << "xb2"
                                                << "a|b" << 0 << "1|2" << 1 << 1 << "b2";
        // Blank keywords are dropped but an empty suffix counts: "1|" means "1" or nothing, so
        // plain "b" matches at index 1.
        QTest::newRow("empty suffix kept") << "xb"
                                           << "a|b" << 0 << "1|" << 1 << 1 << "b";
        QTest::newRow("ideographic space trimmed") << "报告"
                                                   << "\u3000报告\u3000" << 2 << "" << 1 << -2 << "报告";
    }
    void keywords()
    {
        QFETCH(QString, text);
        QFETCH(QString, keywords);
        QFETCH(int, type);
        QFETCH(QString, suffixes);
        QFETCH(int, result);
        QFETCH(int, position);
        QFETCH(QString, matched);
        // -2 is neither an index nor the not-found value, so an untouched position can be
        // recognised.
        qint32 pos = -2;
        QString keyword;
        QCOMPARE(rg_MatchKeywords(text, keywords, type, suffixes, "|", &pos, &keyword), result);
        QCOMPARE(pos, position);
        QCOMPARE(keyword, matched);
    }

    void severalSeparators()
    {
        qint32 pos = 0;
        // Each character of ",;" separates on its own, so the list is x, b and y, and "b" sits at
        // index 2 of "a;b".
        QCOMPARE(rg_MatchKeywords("a;b", "x,b;y", 0, QString(), ",;", &pos), 1);
        QCOMPARE(pos, 2);
        // With type 2 a split would leave "x" and "b", and neither equals the whole text.
        QCOMPARE(rg_MatchKeywords("x,b", "x,b", 2, QString(), ";"), 1);  // "," is no separator here
    }

    // Neighbouring wildcards share one capture, and a plain character ends it without being
    // captured. The C++ literals double each backslash, so the matcher sees \d for "\\d".
    void simplePattern_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("captures");
        QTest::newRow("two groups") << "12-34"
                                    << "\\d\\d-\\d\\d" << true << QStringList{"12", "34"};
        // \1 consumes nothing; it only closes the running capture, so four adjacent digits come
        // out as "12" and "34".
        QTest::newRow("capture marker") << "1234"
                                        << "\\d\\d\\1\\d\\d" << true << QStringList{"12", "34"};
        QTest::newRow("optional digit, short") << "Ab1"
                                               << "\\A\\a\\d\\d\\*" << true << QStringList{"Ab1"};
        QTest::newRow("optional digit, long") << "Ab12"
                                              << "\\A\\a\\d\\d\\*" << true << QStringList{"Ab12"};
        // \* makes the item before it optional, not repeatable. The pattern takes at most two
        // digits, which leaves the "3" over.
        QTest::newRow("optional never repeats") << "Ab123"
                                                << "\\A\\a\\d\\d\\*" << false << QStringList{};
        QTest::newRow("optional plain, present") << "ab"
                                                 << "a\\*b" << true << QStringList{};
        QTest::newRow("optional plain, absent") << "b"
                                                << "a\\*b" << true << QStringList{};
        QTest::newRow("any three") << "abc"
                                   << "\\?\\?\\?" << true << QStringList{"abc"};
        QTest::newRow("any past the end") << "ab"
                                          << "\\?\\?\\?" << false << QStringList{};
        // A backslash before an ordinary character matches it literally but also captures it,
        // unlike the plain "a" and "b" around it.
        QTest::newRow("escaped literal") << "a.b"
                                         << "a\\.b" << true << QStringList{"."};
        // The first marker closes "5" and the second closes a capture holding nothing, hence the
        // empty entry. The end of the pattern adds no third one.
        QTest::newRow("empty capture") << "5"
                                       << "\\d\\1\\1" << true << QStringList{"5", ""};
        QTest::newRow("all optional, empty") << ""
                                             << "\\d\\*" << true << QStringList{};
        // An empty pattern fails even on an empty subject, whereas the row above succeeds there
        // because its only item may be absent.
        QTest::newRow("empty pattern") << ""
                                       << "" << false << QStringList{};
        QTest::newRow("trailing backslash") << "a"
                                            << "a\\" << false << QStringList{};
        QTest::newRow("subject left over") << "2024x"
                                           << "\\d\\d\\d\\d" << false << QStringList{};
        // \d\d\* takes one or two digits, so "5" and "7" fit without a leading zero.
        QTest::newRow("date") << "2024年5月7日"
                              << "\\d\\d\\d\\d年\\d\\d\\*月\\d\\d\\*日" << true << QStringList{"2024", "5", "7"};
        QTest::newRow("case classes") << "aB"
                                      << "\\A\\a" << false << QStringList{};
    }
    void simplePattern()
    {
        QFETCH(QString, subject);
        QFETCH(QString, pattern);
        QFETCH(bool, ok);
        QFETCH(QStringList, captures);
        // The old entry must be gone after a failed match too, since the failing rows expect an
        // empty list. The whole text, by contrast, is written only on success.
        QStringList got = {"stale"};
        QString whole = "unset";
        QCOMPARE(rg_MatchSimplePattern(subject, pattern, whole, &got), ok);
        QCOMPARE(got, captures);
        QCOMPARE(whole, ok ? subject : QStringLiteral("unset"));

        // Passing "-1" in tells the matcher that the whole text is not wanted: it stays "-1" even
        // when the match succeeds. The capture list may be left out as well.
        QString notWanted = "-1";
        QCOMPARE(rg_MatchSimplePattern(subject, pattern, notWanted), ok);
        QCOMPARE(notWanted, QStringLiteral("-1"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it for the
// slots to be found and linked.
QTEST_GUILESS_MAIN(TestKeywordMatch)
#include "tst_keyword_match.moc"
