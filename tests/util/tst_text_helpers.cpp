/*
 * Checks the text, number and position-record helpers by feeding them fixed inputs and comparing
 * exact results, corner cases included. A function ending in _data fills a table, and QtTest runs
 * the function of the same name without that ending once per row, which fetches the columns by
 * name. Several helpers change their argument in place or hand a position or separator back
 * through it, so those tests compare the changed variable as well as any return value. The system
 * code page set in wrappedHeight outlives the call and is put back after each run, while the
 * separator draws depend on a seed set just before them.
 */
#include "util/position_record.h"
#include "util/random.h"
#include "util/text_helpers.h"

#include "platform/codepage.h"

#include <QtTest>

#include <limits>

using namespace rg_Velmora_MingLingJi;

class TestTextHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and each data row, even when a failed check has
    // returned early. Without it the code page 936, the last one wrappedHeight sets, would leak
    // into later tests.
    void cleanup() { plat::setSystemCodePageForTesting(0); }

    // The key is a sum of fractions, one per UTF-16 unit, so that comparing two doubles orders
    // texts roughly as comparing them unit by unit would.
    void sortKey()
    {
        QCOMPARE(rg_TextSortKey(u""), 0.0);
        QCOMPARE(rg_TextSortKey(u"a"), 97.0 / 256);
        QCOMPARE(rg_TextSortKey(u"中"), 20013.0 / 65536);
        // Each unit is divided by its own base raised to its place: 256 for the narrow "a", 65536
        // for the wide character. The second place therefore uses 65536 squared, although the
        // first unit used 256.
        QCOMPARE(rg_TextSortKey(u"a中"), 97.0 / 256 + 20013.0 / (65536.0 * 65536.0));
        QVERIFY(rg_TextSortKey(u"ab") > rg_TextSortKey(u"a"));
        // An earlier unit outweighs all later ones here: 98 / 256 is about 0.3828, while "azzzz"
        // reaches only about 0.3808.
        QVERIFY(rg_TextSortKey(u"b") > rg_TextSortKey(u"azzzz"));
        // Long texts: the powers overflow to infinity, the key must stay finite.
        const double longKey = rg_TextSortKey(QString(5000, u'z'));
        // 256 to the power 128 is already beyond the range of a double. A unit divided by infinity
        // adds 0, so the tail of 5000 units must leave the sum as it is.
        QVERIFY(std::isfinite(longKey));
        QVERIFY(longKey > rg_TextSortKey(u"z"));
    }

    // Separators is a set of single characters, not one marker. With it a text is ranked by its
    // first piece that is not blank, and without it by its whole length.
    void sortByLength_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("separators");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("longest first") << QStringList{"ab", "abcd", "abc"} << "" << QStringList{"abcd", "abc", "ab"};
        QTest::newRow("first piece") << QStringList{"xyzzy,a", "abcd", "ab"} << ","
                                     << QStringList{"xyzzy,a", "abcd", "ab"};
        // The blank piece before the comma is skipped, so " , ab" is ranked by its "ab" piece and
        // lands below "abc". The text ",," has no piece left and goes last. The texts themselves
        // come back unaltered.
        QTest::newRow("blank pieces dropped")
            << QStringList{" , ab", "abc", ",,"} << "," << QStringList{"abc", " , ab", ",,"};
        // The first pieces are "a" and "ccc", so 3 beats 1. By whole length, 8 against 5, the
        // order would be the other way round.
        QTest::newRow("several separators")
            << QStringList{"a|bbbbbb", "ccc;d"} << "|;" << QStringList{"ccc;d", "a|bbbbbb"};
        QTest::newRow("one text") << QStringList{"x"} << "" << QStringList{"x"};
        QTest::newRow("empty") << QStringList{} << "" << QStringList{};
    }
    void sortByLength()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, separators);
        QFETCH(QStringList, sorted);
        rg_SortTextsByLength(texts, separators);
        QCOMPARE(texts, sorted);
    }

    // 37 and 101 share no factor, so the first 101 texts have each length from 0 to 100 once, in
    // mixed order, and the other 99 repeat lengths. That covers ties and empty texts on a list
    // long enough to exercise the sort.
    void sortByLengthManyTexts()
    {
        QStringList texts;
        for (int i = 0; i < 200; ++i)
            texts << QString((i * 37) % 101, u'k');
        rg_SortTextsByLength(texts);
        // Only neighbours are compared, because texts of equal length are identical here and their
        // order cannot be told apart.
        for (int i = 1; i < texts.size(); ++i)
            QVERIFY(texts[i - 1].size() >= texts[i].size());
        // Ordering alone would also hold if texts were lost, hence the check of the count.
        QCOMPARE(texts.size(), 200);
    }

    // Mode 0 strips blanks from both ends, mode 3 removes them everywhere, and mode 1 leaves the
    // text untouched.
    void trim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("result");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << 0 << "";
        QTest::newRow("both ends") << QStringLiteral("\t\u00A0 a b \r\n") << 0 << "a b";
        QTest::newRow("remove all") << "a b" << 3 << "ab";
        // The control character U+0001 is removed along with the ordinary, ideographic and
        // no-break spaces.
        QTest::newRow("remove all kinds") << QStringLiteral(" a\u3000b\u00A0c\x01") << 3 << "abc";
        QTest::newRow("other mode") << " a " << 1 << " a ";
        // The blanks are a fixed set, not everything Unicode calls a space: the em space U+2003
        // stays even at the very start.
        QTest::newRow("keeps other spaces") << QStringLiteral("\u2003a") << 0 << QStringLiteral("\u2003a");
    }
    void trim()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QString, result);
        rg_TrimBlanks(text, mode);
        QCOMPARE(text, result);
    }

    // A percent sign counts as an escape only with two hex digits after it. Anything else is
    // copied through as it stands, so malformed input is neither dropped nor reported.
    void urlDecode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Three escapes make up one character, so the bytes E4 B8 AD must be gathered before they
        // are decoded as UTF-8. Decoding them one by one could not give this result.
        QTest::newRow("utf-8 escape") << "%E4%B8%AD" << QStringLiteral("中");
        QTest::newRow("lower-case hex") << "a%2fb"
                                        << "a/b";
        QTest::newRow("percent at end") << "100%"
                                        << "100%";
        QTest::newRow("one digit left") << "x%4"
                                        << "x%4";
        QTest::newRow("not hex") << "%zz"
                                 << "%zz";
        QTest::newRow("kept character") << QStringLiteral("中%20文") << QStringLiteral("中 文");
        // The emoji takes two UTF-16 units. Half a pair has no valid UTF-8 form, so the two must
        // be carried through together.
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600%21") << QStringLiteral("\U0001F600!");
        // Form encoding would turn the plus into a space; this decoder handles percent escapes
        // only.
        QTest::newRow("plus stays") << "a+b"
                                    << "a+b";
    }
    void urlDecode()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        rg_UrlDecode(text);
        QCOMPARE(text, result);
    }

    void recordSeparator() { QCOMPARE(rg_GetRecordSeparator(), QString(QChar(30))); }

    // The ends are inclusive and follow from start and size as long as deriveEnds is 1, its value
    // in a new record.
    void positionRecord()
    {
        const rg_VelmoraWeiZhiLei fresh;
        QCOMPARE(fresh.deriveEnds, 1);
        rg_VelmoraWeiZhiLei changed;
        // The start is filled in before the sizes, since the ends are worked out from both: right
        // is 10 + 6 - 1 = 15, and bottom is 0 + 12 - 1 = 11.
        changed.x = 10;
        changed.setCellWidth(6);
        changed.setCellHeight(12);
        QCOMPARE(changed.right, 15);
        QCOMPARE(changed.bottom, 11);
        QVERIFY(!(changed == fresh));
        rg_VelmoraWeiZhiLei copy;
        copy.rg_CopyFrom(changed);
        QCOMPARE(copy, changed);
        changed.rg_Reset();
        QCOMPARE(changed, fresh);

        rg_VelmoraWeiZhiLei reserved;
        // The reserved field takes part in the comparison, so two records that differ only there
        // are not equal.
        reserved.reserved4 = 1;
        QVERIFY(!(reserved == fresh));

        rg_VelmoraWeiZhiLei fixedEnds;
        // Switched off before the width is set, so the setter leaves right at 0 where it would
        // otherwise have become 5.
        fixedEnds.deriveEnds = 0;
        fixedEnds.setCellWidth(6);
        QCOMPARE(fixedEnds.right, 0);
    }

    // The height is the number of rows times the cell height. Without a measured record a cell is
    // 6 by 12, so a width of 60 holds 10 cells a row. Each line is counted with one cell more than
    // its text needs.
    void wrappedHeight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("width");
        QTest::addColumn<qint32>("cellWidth");
        QTest::addColumn<qint32>("cellHeight");
        QTest::addColumn<qint32>("height");
        // cellWidth 0 stands for "no record given".
        QTest::newRow("trailing line break") << "\r\n" << 60 << 0 << 0 << 24;
        // The extra cell gives even an empty line one row, hence 12 and not 0.
        QTest::newRow("empty text") << "" << 60 << 0 << 0 << 12;
        QTest::newRow("exactly one row") << QString(9, u'a') << 60 << 0 << 0 << 12;  // 9 + 1 bytes
        // 10 letters and the extra cell make 11, one more than fits in a row, so the text takes
        // two rows: 2 * 12 = 24.
        QTest::newRow("wraps") << QString(10, u'a') << 60 << 0 << 0 << 24;
        QTest::newRow("two lines") << "ab\r\ncd" << 60 << 0 << 0 << 24;
        // Only CR LF starts a new line. The lone LF is counted like any other character: 5 + 1 = 6
        // cells, which fit in one row.
        QTest::newRow("lone LF is no break") << "ab\ncd" << 60 << 0 << 0 << 12;
        QTest::newRow("CJK counts two bytes") << QStringLiteral("中文中文中") << 60 << 0 << 0 << 24;   // 11 bytes
        QTest::newRow("characters Big5 lacks") << QStringLiteral("时间筛选长") << 60 << 0 << 0 << 24;  // 11 cells
        // 100 / 10 gives 10 cells a row, so 21 cells need 3 rows of height 20, which is 60.
        QTest::newRow("own cell") << QString(20, u'a') << 100 << 10 << 20 << 60;  // 21 bytes, 10 a row
        // 3 / 6 would give no cell at all in a row, so at least one is assumed. The 3 letters and
        // the extra cell then take 4 rows: 4 * 12 = 48.
        QTest::newRow("narrower than a cell") << "abc" << 3 << 0 << 0 << 48;      // one character a row
        QTest::newRow("zero width") << "" << 0 << 0 << 0 << 12;
    }
    void wrappedHeight()
    {
        QFETCH(QString, text);
        QFETCH(qint32, width);
        QFETCH(qint32, cellWidth);
        QFETCH(qint32, cellHeight);
        QFETCH(qint32, height);
        // The same under every locale's code page.
        for (const int codePage : {950, 1252, 936}) {
            // Page 1252 has no Chinese characters. A count taken through it could turn each one
            // into a single substitute byte, giving 5 + 1 = 6 cells and one row where the table
            // expects 11 cells and two rows.
            plat::setSystemCodePageForTesting(codePage);
            if (cellWidth == 0) {
                QCOMPARE(rg_EstimateWrappedTextHeight(text, width, nullptr), height);
                const rg_VelmoraWeiZhiLei unfilled;  // never measured: same as no record
                QCOMPARE(rg_EstimateWrappedTextHeight(text, width, &unfilled), height);
            } else {
                rg_VelmoraWeiZhiLei cell;
                cell.setCellWidth(cellWidth);
                cell.setCellHeight(cellHeight);
                QCOMPARE(rg_EstimateWrappedTextHeight(text, width, &cell), height);
            }
        }
    }

    // Positive fractions round up, but negative ones do not follow the usual ceiling, and results
    // outside 32 bits stop at the nearer limit.
    void ceilToInt_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("zeroGivesOne");
        QTest::addColumn<qint32>("result");
        QTest::newRow("up") << 2.1 << false << 3;
        QTest::newRow("whole") << 2.0 << false << 2;
        QTest::newRow("negative truncates") << -0.5 << false << 0;
        // -2.5 + 1 is -1.5, which truncates to -1, while a mathematical ceiling would give -2.
        // Replacing the helper with std::ceil would change this result.
        QTest::newRow("negative: value + 1 truncated") << -2.5 << false << -1;
        QTest::newRow("zero with flag") << 0.0 << true << 1;
        QTest::newRow("zero without flag") << 0.0 << false << 0;
        // 0.2 rounds up to 1 by itself, and the flag must not add a second 1.
        QTest::newRow("flag only for zero") << 0.2 << true << 1;
        QTest::newRow("too large") << 1e12 << false << std::numeric_limits<qint32>::max();
        QTest::newRow("too small") << -1e12 << false << std::numeric_limits<qint32>::min();
        // Converting NaN to an integer is undefined in C++, so it needs a case of its own before
        // the cast.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << 0;
    }
    void ceilToInt()
    {
        QFETCH(double, value);
        QFETCH(bool, zeroGivesOne);
        QFETCH(qint32, result);
        QCOMPARE(rg_CeilToInt(value, zeroGivesOne), result);
    }

    // The flags are independent: always writes a separator for empty texts too, strip reduces a
    // path to its file name without the last extension, and trim removes blanks at the ends.
    void join_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("result");
        const QStringList aeb{"a", "", "b"};
        QTest::newRow("skips empty") << aeb << false << false << false << ""
                                     << ""
                                     << "a|b";
        QTest::newRow("always") << aeb << true << false << false << ""
                                << ""
                                << "a||b";
        QTest::newRow("leading empty") << QStringList{"", "a"} << false << false << false << ""
                                       << ""
                                       << "a";
        QTest::newRow("leading empty always") << QStringList{"", "a"} << true << false << false << ""
                                              << ""
                                              << "|a";
        // Emptiness is judged before the wrapping. The empty middle text gets no separator in
        // front of it but is still wrapped, so "<>" follows "<a>" directly.
        QTest::newRow("wrapped") << aeb << false << false << false << "<"
                                 << ">"
                                 << "<a><>|<b>";
        // Only the last extension goes, so "y.tar.gz" leaves "y.tar", and the folder part "/d/" is
        // dropped as well.
        QTest::newRow("strip and trim") << QStringList{" x.txt", "/d/y.tar.gz "} << false << true << true << ""
                                        << ""
                                        << "x|y.tar";
        QTest::newRow("none") << QStringList{} << false << false << false << ""
                              << ""
                              << "";
    }
    void join()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, always);
        QFETCH(bool, strip);
        QFETCH(bool, trim);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, result);
        QString separator = "|";
        QCOMPARE(rg_JoinTexts(texts, separator, always, strip, trim, {}, prefix, suffix), result);
        // The separator is passed by reference. With an empty list to draw from, it must come back
        // unchanged.
        QCOMPARE(separator, QStringLiteral("|"));
    }

    void joinDrawsSeparators()
    {
        // A fixed seed makes the draws repeatable, so the check at the end cannot fail by chance
        // on one run and pass on the next.
        seedRandom(7);
        QString separator = "|";
        const QStringList list{"-", "+"};
        QSet<QString> lastSeen;
        QSet<QChar> used;
        for (int round = 0; round < 50; ++round) {
            const QString joined = rg_JoinTexts({"a", "b", "c", "d"}, separator, false, false, false, list);
            QCOMPARE(joined.size(), 7);
            // Four letters and three separators give 7 units, with the separators at the odd
            // places 1, 3 and 5.
            for (int i = 1; i < joined.size(); i += 2) {
                QVERIFY(joined[i] == u'-' || joined[i] == u'+');
                used.insert(joined[i]);
            }
            QVERIFY(list.contains(separator));
            QCOMPARE(QString(joined[5]), separator);  // the last drawn one is handed back
        }
        // Both separators must turn up among the 150 draws, which shows that the choice is not
        // stuck on one entry.
        QCOMPARE(used.size(), 2);
    }

    // The position is handed back just behind the right marker, so passing the same variable again
    // walks from match to match.
    void textBetweenWalksForwards()
    {
        const QString source = "[1][2]";
        qint32 pos = 0;
        QList<qint32> starts;
        QCOMPARE(rg_TextBetween(source, "[", "]", pos, false, &starts), QStringLiteral("1"));
        QCOMPARE(pos, 3);
        QCOMPARE(rg_TextBetween(source, "[", "]", pos, false, &starts), QStringLiteral("2"));
        QCOMPARE(pos, 6);
        QCOMPARE(rg_TextBetween(source, "[", "]", pos, false, &starts), QString());
        // A failed search sets the position to -2. A loop must stop there, because a negative
        // start is read as the beginning of the text and would find the first match again.
        QCOMPARE(pos, -2);
        // The list is added to across calls, one entry per match and none for the failure; 0 and 3
        // are where the two brackets open.
        QCOMPARE(starts, QList<qint32>({0, 3}));
    }

    // Backwards does not mean searching from the end: the right marker is looked for forwards from
    // the start position, and then the nearest left marker before it. Failure gives an empty text
    // and -2, while an empty match gives an empty text and a valid position.
    void textBetween_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<qint32>("start");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("result");
        QTest::addColumn<qint32>("position");
        // The first ")" is at 3 and the "(" before it at 1, which gives "b" and the position 3 + 1
        // = 4. The later "()" is never reached.
        QTest::newRow("backwards") << "a(b)c()"
                                   << "("
                                   << ")" << 0 << true << "b" << 4;
        // With nothing between the markers the backward search reports failure, unlike the forward
        // one in the next row.
        QTest::newRow("backwards adjacent fails") << "a()"
                                                  << "("
                                                  << ")" << 0 << true << "" << -2;
        QTest::newRow("forwards adjacent") << "a()"
                                           << "("
                                           << ")" << 0 << false << "" << 3;
        // The right marker is found at 3, but its left partner at 0 lies before the start position
        // 1 and does not count.
        QTest::newRow("backwards left before position") << "(ab)"
                                                        << "("
                                                        << ")" << 1 << true << "" << -2;
        QTest::newRow("backwards right at 0") << ")x"
                                              << "("
                                              << ")" << 0 << true << "" << -2;
        QTest::newRow("backwards nearest left") << "(a(bc)"
                                                << "("
                                                << ")" << 0 << true << "bc" << 6;
        QTest::newRow("ascii case") << "x<B>y</b>"
                                    << "<b>"
                                    << "</B>" << 0 << false << "y" << 9;
        // Letter case is ignored for A to Z only, so "ä" does not find "Ä".
        QTest::newRow("only ascii folds")
            << QStringLiteral("ÄxÄ") << QStringLiteral("ä") << "" << 0 << false << "" << -2;
        // An empty left marker stands for the beginning of the text, even when the start position
        // is already at 2.
        QTest::newRow("empty left is start") << "abc]d"
                                             << ""
                                             << "]" << 2 << false << "abc" << 4;
        // An empty right marker stands for the end of the text, so the position becomes the
        // length, 5.
        QTest::newRow("empty right is end") << "ab[cd"
                                            << "["
                                            << "" << 0 << false << "cd" << 5;
        QTest::newRow("both empty") << "abc"
                                    << ""
                                    << "" << 0 << false << "abc" << 3;
        QTest::newRow("right search after left") << "]a[b]"
                                                 << "["
                                                 << "]" << 0 << false << "b" << 5;
        QTest::newRow("no right") << "[ab"
                                  << "["
                                  << "]" << 0 << false << "" << -2;
        QTest::newRow("start past end") << "[a]"
                                        << "["
                                        << "]" << 9 << false << "" << -2;
        QTest::newRow("negative start") << "[a]"
                                        << "["
                                        << "]" << -2 << false << "a" << 3;
        QTest::newRow("multi-unit markers") << "<<x>>"
                                            << "<<"
                                            << ">>" << 0 << false << "x" << 5;
    }
    void textBetween()
    {
        QFETCH(QString, source);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(qint32, start);
        QFETCH(bool, backwards);
        QFETCH(QString, result);
        QFETCH(qint32, position);
        // A copy is passed because the call overwrites the position.
        qint32 pos = start;
        QCOMPARE(rg_TextBetween(source, left, right, pos, backwards), result);
        QCOMPARE(pos, position);
    }

    // Matches are taken from left to right without overlap. A count of -1 means no limit, and the
    // text before the start position is kept in the result.
    void replace_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<qint32>("start");
        QTest::addColumn<qint32>("count");
        QTest::addColumn<QString>("result");
        QTest::newRow("once") << "aaaa"
                              << "aa"
                              << "b" << 0 << 1 << "baa";
        QTest::newRow("all") << "aaaa"
                             << "aa"
                             << "b" << 0 << -1 << "bb";
        // The search begins at 1, so the first "a" is kept, the next two become "b" and the last
        // one has no partner: "aba".
        QTest::newRow("from 1") << "aaaa"
                                << "aa"
                                << "b" << 1 << -1 << "aba";
        QTest::newRow("count 0") << "aaaa"
                                 << "aa"
                                 << "b" << 0 << 0 << "aaaa";
        // Inserted text is not searched again; otherwise this replacement would never come to an
        // end.
        QTest::newRow("replacement holds find") << "aa"
                                                << "a"
                                                << "aa" << 0 << -1 << "aaaa";
        QTest::newRow("case-sensitive") << "aAa"
                                        << "A"
                                        << "-" << 0 << -1 << "a-a";
        // An empty search text would match at every place, so the source is returned as it is.
        QTest::newRow("empty find") << "abc"
                                    << ""
                                    << "x" << 0 << -1 << "abc";
        QTest::newRow("longer find") << "ab"
                                     << "abc"
                                     << "x" << 0 << -1 << "ab";
        QTest::newRow("start at end") << "ab"
                                      << "b"
                                      << "x" << 2 << -1 << "ab";
        QTest::newRow("negative start") << "ab"
                                        << "a"
                                        << "x" << -4 << -1 << "xb";
        QTest::newRow("to delete") << "a.b.c"
                                   << "."
                                   << "" << 0 << 5 << "abc";
    }
    void replace()
    {
        QFETCH(QString, source);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(qint32, start);
        QFETCH(qint32, count);
        QFETCH(QString, result);
        QCOMPARE(rg_ReplaceText(source, find, replacement, start, count), result);
    }

    // The first argument gives the low 16 bits and the second the high 16: 5 * 65536 + 3 = 327683.
    void makeLong()
    {
        QCOMPARE(rg_MakeLong(3, 5), 327683);
        QCOMPARE(rg_MakeLong(-1, 0), 65535);
        QCOMPARE(rg_MakeLong(0, -1), qint32(0xFFFF0000));
        // Bits above the lower 16 are cut from both arguments: 0x12345 leaves 0x2345 and 0x10002
        // leaves 0x0002.
        QCOMPARE(rg_MakeLong(0x12345, 0x10002), 0x00022345);
    }
};

// No widget is used here, so a core application without a GUI is enough. The include after it
// brings in the meta-object code that a Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_text_helpers.moc"
