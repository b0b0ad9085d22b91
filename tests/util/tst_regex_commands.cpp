/*
 * Pins the wildcard translation, the text splitter, the script-style regex object and the
 * line-break rewriting with Qt Test. Table-driven checks come in pairs: a slot ending in _data
 * fills the rows, and the slot it is named after runs once for each of them. The wildcard rows fix
 * the exact pattern text, while a second test hands such patterns to the DEELX engine to show that
 * they also match as meant.
 */
#include "platform/deelx_tool.h"
#include "util/line_breaks.h"
#include "util/regex_commands.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

class TestRegexCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wildcard_data()
    {
        QTest::addColumn<QString>("wildcard");
        QTest::addColumn<QString>("regex");
        QTest::newRow("star") << "*.txt"
                              << "[\\s\\S]*?\\.txt";
        // The "?" stays behind the class as a quantifier, so the character is optional: by this
        // pattern "a?b" matches "axb" and also plain "ab".
        QTest::newRow("question mark") << "a?b"
                                       << "a[\\s\\S]?b";
        QTest::newRow("parentheses") << "file(1).txt"
                                     << "file\\(1\\)\\.txt";
        // The bar is passed through unescaped, because it has to remain an alternation in the
        // regular expression.
        QTest::newRow("alternatives") << "*.htm|*.txt"
                                      << "[\\s\\S]*?\\.htm|[\\s\\S]*?\\.txt";
        QTest::newRow("backslash first") << "C:\\dir"
                                         << "C:\\\\dir";
        QTest::newRow("plus, equals") << "a+b=c"
                                      << "a\\+b\\=c";
        // Order matters here: if the backslash were escaped after the others, it would double the
        // backslashes they had just gained, and "^" would end up as "\\^".
        QTest::newRow("all fourteen") << "\\^$+.{}[]=()-\""
                                      << "\\\\\\^\\$\\+\\.\\{\\}\\[\\]\\=\\(\\)\\-\\\"";
        QTest::newRow("others pass") << "a/b,#!<>|"
                                     << "a/b,#!<>|";
        QTest::newRow("plain") << "report"
                               << "report";
        QTest::newRow("empty") << ""
                               << "";
    }
    void wildcard()
    {
        QFETCH(QString, wildcard);
        QFETCH(QString, regex);
        QCOMPARE(rg_WildcardToRegex(wildcard), regex);
    }

    void wildcardMatchesAsUsersMeanIt()
    {
        auto matches = [](const QString& wildcard, const QString& text) {
            DeelxHandle h = DeelxTool_Create();
            // The match is reduced to a bool before the handle is destroyed, so nothing obtained
            // through the handle is used after it.
            const bool found = DeelxTool_IsMatch(DeelxTool_Match(h, text, rg_WildcardToRegex(wildcard), 2));
            DeelxTool_Destory(h);
            return found;
        };
        QVERIFY(matches("*.txt", "notes.txt"));
        QVERIFY(!matches("*.txt", "notes_txt"));
        QVERIFY(matches("a*b", "xa\r\nyb"));  // "*" crosses line breaks
        QVERIFY(matches("*.htm|*.txt", "page.htm"));
        // This pair tells literal parentheses from a group: as a group, "(1)" would also be found
        // in "file1.txt". It also shows that the pattern may match anywhere in the text.
        QVERIFY(matches("(1)", "file(1).txt"));
        QVERIFY(!matches("(1)", "file1.txt"));
    }

    void splitter()
    {
        rg_VelmoraWenBenQuChanZiLei s;
        QCOMPARE(s.count(), 0);
        s.rg_SetText("ab");
        QCOMPARE(s.count(), 2);
        QCOMPARE(s.characters(), (QList<char16_t>{u'a', u'b'}));
        s.rg_SetText(QString("😀"));
        QCOMPARE(s.count(), 2);  // a surrogate pair stays two units
        // A new text replaces the units of the last one, so the count drops from 2 to 0.
        s.rg_SetText("");
        QCOMPARE(s.count(), 0);
        QVERIFY(s.characters().isEmpty());
    }

    void scriptRegex()
    {
        rg_VelmoraZhengZeBiaoDaShiLei re;
        // Starts as true so that the check below proves the call itself wrote false.
        bool ok = true;
        QCOMPARE(re.rg_Replace("abc", "x", &ok), QStringLiteral("abc"));  // no pattern yet
        QVERIFY(!ok);
        // The third subject line, "xab", stays as it is because its "ab" does not stand at a line
        // start.
        QCOMPARE(re.rg_SetPattern("^ab"), 1);
        // Ignore case, every line, every match.
        QCOMPARE(re.rg_Replace("ABc\nabd\r\nxab", "[$&]", &ok), QStringLiteral("[AB]c\n[ab]d\r\nxab"));
        QVERIFY(ok);
        // A copy shares the pattern, as copies of one scripting object do.
        rg_VelmoraZhengZeBiaoDaShiLei copy = re;
        copy.rg_SetPattern("(\\d+)");
        QCOMPARE(re.rg_Replace("a1b22", "<$1>"), QStringLiteral("a<1>b<22>"));
        // A failed replace gives the subject back, never an empty text.
        re.rg_SetPattern("(");
        QCOMPARE(re.rg_Replace("keep me", "x", &ok), QStringLiteral("keep me"));
        QVERIFY(!ok);
    }

    void normalizeLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lineBreak");
        QTest::addColumn<QString>("expected");
        QTest::newRow("to CRLF") << "a\nb\rc\r\nd"
                                 << "\r\n"
                                 << "a\r\nb\r\nc\r\nd";
        // A pair that is already CRLF is kept whole even when the target is a lone CR; only single
        // breaks are rewritten.
        QTest::newRow("to CR") << "a\nb\rc\r\nd"
                               << "\r"
                               << "a\rb\rc\r\nd";
        // Read from the left this is LF, CR, CRLF, LF, CR: the four single breaks become LF and
        // the pair in the middle survives.
        QTest::newRow("to LF") << "\n\r\r\n\n\r"
                               << "\n"
                               << "\n\n\r\n\n\n";
        QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                             << "\r\n"
                                             << "a\r\n\r\nb";
        QTest::newRow("CRLF only") << "a\r\nb\r\n"
                                   << "\n"
                                   << "a\r\nb\r\n";
        QTest::newRow("none") << "abc"
                              << "\r\n"
                              << "abc";
        QTest::newRow("empty") << ""
                               << "\r\n"
                               << "";
    }
    void normalizeLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, lineBreak);
        QFETCH(QString, expected);
        // The text is changed in place, so the variable fetched as input is also the result.
        rg_NormalizeLineBreaks(text, lineBreak);
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TestRegexCommands)
#include "tst_regex_commands.moc"
