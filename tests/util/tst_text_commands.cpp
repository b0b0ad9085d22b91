/*
 * Pins replacing with caret upkeep, number formatting, collecting texts between markers, and small
 * helpers that read or trim text. Carets are counted in UTF-8 bytes even where the text is a
 * QString, so the expected values follow byte lengths and not characters. Each replacement row
 * runs through both the QString and the UTF-8 form, which must agree. Several functions change
 * their arguments in place, so the tests keep copies or start from old content to see what is
 * overwritten.
 */
#include "util/text_commands.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

class TestTextCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");
        // Occurrences are taken from the left and do not overlap, so "aaaa" holds two of "aa". A
        // caret of -1 comes back as 0.
        QTest::newRow("aaaa") << "aaaa"
                              << "aa"
                              << "b" << false << -1 << "bb" << 0;
        // After the match at 0 only one "a" is left, too short for another match, so it is kept.
        QTest::newRow("aaa") << "aaa"
                             << "aa"
                             << "b" << false << -1 << "ba" << 0;
        // An empty search text finds nothing; text and caret stay as they are.
        QTest::newRow("empty find") << "abc"
                                    << ""
                                    << "x" << false << 2 << "abc" << 2;
        QTest::newRow("nothing found") << "abc"
                                       << "z"
                                       << "xx" << false << 2 << "abc" << 2;
        // Both hyphens begin before caret 5 and each shrinks the text by one byte, so the caret
        // moves to 5 - 2 = 3.
        QTest::newRow("empty replacement") << "a-b-c"
                                           << "-"
                                           << "" << false << 5 << "abc" << 3;
        // Caret 5 lies inside the second of three occurrences (at 0, 4, 8): two begin before it.
        QTest::newRow("caret inside second") << "abc abc abc"
                                             << "abc"
                                             << "wxyz" << false << 5 << "wxyz wxyz wxyz" << 7;
        // An occurrence that begins exactly at the caret does not move it: only the first one
        // counts, and 3 - 1 = 2.
        QTest::newRow("caret at an occurrence") << "ab ab"
                                                << "ab"
                                                << "a" << false << 3 << "a a" << 2;
        // "中" is three UTF-8 bytes: "中ab中ab" has "ab" at bytes 3 and 8; caret 8 is before the second.
        QTest::newRow("cjk before caret") << "中ab中ab"
                                          << "ab"
                                          << "abcd" << false << 8 << "中abcd中abcd" << 10;
        // Each replacement grows from one byte to three. Both occurrences begin before caret 4,
        // which gives 4 + 2 * 2 = 8.
        QTest::newRow("cjk replacement") << "xaxa"
                                         << "a"
                                         << "中" << false << 4 << "x中x中" << 8;
        QTest::newRow("ignore case") << "Ab aB ab"
                                     << "AB"
                                     << "-" << true << -1 << "- - -" << 0;
        QTest::newRow("case matters") << "Ab aB ab"
                                      << "AB"
                                      << "-" << false << -1 << "Ab aB ab" << 0;
        // The caret starts at the end, after 4 + 2 bytes; removing "ab" takes it back to 4.
        QTest::newRow("surrogate pair is four bytes") << "😀ab"
                                                      << "ab"
                                                      << "" << false << 6 << "😀" << 4;
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, ignoreCase);
        QFETCH(int, caret);
        QFETCH(QString, expected);
        QFETCH(int, expectedCaret);
        // Taken before the call below, which overwrites the text with its result.
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(rg_ReplaceAllKeepCaret(text, find, replacement, ignoreCase, caret), expectedCaret);
        QCOMPARE(text, expected);
        // The UTF-8 form gives the same text and caret; nothing found leaves no text.
        const Utf8Replacement bytes =
            replaceAllUtf8KeepCaret(utf8, find.toUtf8(), replacement.toUtf8(), ignoreCase, caret);
        QCOMPARE(bytes.caret, qint64(expectedCaret));
        QCOMPARE(bytes.count == 0 ? utf8 : bytes.text, expected.toUtf8());
        if (bytes.count == 0)
            QVERIFY(bytes.text.isEmpty());
    }

    void numberToPlainText_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("0.1") << 0.1 << "0.1";
        // The output stops at 15 decimals, and zeros at its end are dropped, as "0.1" shows.
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("zero") << 0.0 << "0";
        // The value is less than half a unit of the 15th decimal, so it rounds to zero.
        QTest::newRow("tiny") << 0.4e-15 << "0";
        // The same rounding from below must not leave a sign behind as "-0".
        QTest::newRow("tiny negative") << -0.4e-15 << "0";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    }
    void numberToPlainText()
    {
        QFETCH(double, number);
        QFETCH(QString, expected);
        QCOMPARE(rg_NumberToPlainText(number), expected);
    }

    void collectTextsBetween()
    {
        // Both lists start with old entries to prove that they are cleared and not added to.
        QStringList result{"old"};
        QList<qint32> positions{99};
        rg_CollectTextsBetween(result, QStringLiteral("[1][][2]<[3]"), QStringLiteral("["), QStringLiteral("]"),
                               nullptr, &positions);
        QCOMPARE(result, (QStringList{"1", "2", "3"}));
        // The positions are those of the left markers, counted from 0. The empty pair at 3 has a
        // position but no text, so the two lists can differ in length and must not be read side by
        // side by index.
        QCOMPARE(positions, (QList<qint32>{0, 3, 5, 9}));

        // The position is both input and output: starting at 3 skips "[a]", and after the walk it
        // holds -2.
        qint32 position = 3;
        rg_CollectTextsBetween(result, QStringLiteral("[a][b][c]"), QStringLiteral("["), QStringLiteral("]"),
                               &position);
        QCOMPARE(result, (QStringList{"b", "c"}));
        QCOMPARE(position, -2);

        // Markers are ASCII-case-blind.
        rg_CollectTextsBetween(result, QStringLiteral("<B>x</b><b>y</B>"), QStringLiteral("<b>"),
                               QStringLiteral("</b>"));
        QCOMPARE(result, (QStringList{"x", "y"}));
    }

    // An empty left marker stands for the start of the text at every call: the walk must end.
    void collectWithEmptyLeftMarkerEnds()
    {
        QStringList result;
        QList<qint32> positions;
        rg_CollectTextsBetween(result, QStringLiteral("ab;cd;"), QString(), QStringLiteral(";"), nullptr, &positions);
        // Only the first piece is found. The second, "cd", is not reached, since the search would
        // begin at the start of the text again.
        QCOMPARE(result, QStringList{"ab"});
        QCOMPARE(positions, QList<qint32>{0});
        // With both markers empty, the whole text is the single result.
        rg_CollectTextsBetween(result, QStringLiteral("abc"), QString(), QString());
        QCOMPARE(result, QStringList{"abc"});
    }

    void smallCommands()
    {
        // An empty text gives 32, the code of a blank, so a caller cannot tell it from a text that
        // starts with one.
        QCOMPARE(rg_GetFirstCharCode(QString()), 32);
        QCOMPARE(rg_GetFirstCharCode(QStringLiteral("中a")), 0x4E2D);

        const struct {
            const char* text;
            const char* prefix;
            const char* expected;
        } prefixes[] = {{"ab", "ab", ""}, {"abc", "ab", "c"}, {"abc", "xy", "abc"},  {"abc", "", "c"},
                        {"a", "a", ""},   {"ab", "a", "ab"},  {"abc", "abc", "abc"}, {"", "", ""}};
        // Rows worth knowing: an empty prefix still takes two characters from "abc", a one-letter
        // prefix does not match "ab" because two characters are compared, and a three-letter
        // prefix leaves the text alone.
        for (const auto& p : prefixes) {
            QString text = QString::fromUtf8(p.text);
            rg_StripTwoCharPrefix(text, QString::fromUtf8(p.prefix));
            QCOMPARE(text, QString::fromUtf8(p.expected));
        }
    }

    void firstTextLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Tags and surrounding blanks are removed before a line is judged empty. The second line,
        // "<p> </p>", is therefore passed over and the third gives "Hi".
        QTest::newRow("tags and blanks") << "  \r\n<p> </p>\r\n <b>Hi</b> "
                                         << "Hi";
        // A lone LF or CR ends a line too, and the wide blank U+3000 counts as blank.
        QTest::newRow("lone LF and CR") << "\n\u3000\rsecond\nthird"
                                        << "second";
        QTest::newRow("nothing") << " \r\n<br>\r\n"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("first line") << "首行\r\n次行"
                                    << "首行";
    }
    void firstTextLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(rg_GetFirstTextLine(text), expected);
    }

    void numberInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("expected");
        // Numbers are counted from 1, so 2 asks for the 22.
        QTest::newRow("second") << "a1b22c" << 2 << 22.0;
        // When n names no number, all of them are added up: 1 + 22 = 23. The next row does the
        // same with an n that is too large.
        QTest::newRow("n 0 sums") << "a1b22c" << 0 << 23.0;
        QTest::newRow("n too large sums") << "a1b22c" << 3 << 23.0;
        // A number ends at its second point, so "1.2.3" starts with 1.2.
        QTest::newRow("two points") << "v1.2.3" << 1 << 1.2;
        // A run of points counts as a number of its own with the value 0, so the 5 is not the
        // first number here.
        QTest::newRow("points alone") << "x...y5" << 1 << 0.0;
        QTest::newRow("minus is no part") << "-5" << 1 << 5.0;
        QTest::newRow("none") << "abc" << 1 << 0.0;
        QTest::newRow("decimal") << "第3.5章" << 1 << 3.5;
    }
    void numberInText()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(double, expected);
        QCOMPARE(rg_GetNumberInText(text, n), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextCommands)
#include "tst_text_commands.moc"
