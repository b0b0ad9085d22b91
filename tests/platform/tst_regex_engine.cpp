/*
 * Tests of a regular-expression wrapper: what matches where, replacement syntax, error texts,
 * limits on time and result size, and use from several threads. A search starts with
 * DeelxTool_Match on a handle and gives a context, which DeelxTool_MatchNext moves on in place
 * until DeelxTool_IsMatch turns false. Running out of matches and failing look alike there, so
 * tests that care also read DeelxTool_GetLastError on the same thread, before another call
 * replaces it. Data-driven tests take their rows from the slot of the same name ending in _data.
 * Limits and the tick source are shared test overrides, which cleanup() puts back after every
 * test.
 */
#include "platform/clock.h"
#include "platform/deelx_tool.h"
#include "platform/regex_object.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString kSamplePattern = QStringLiteral(u"([\\u4e00-\\u9fa5]{2,}|[\\w\\-年月日\\.]{3,})");

// The tick lambdas capture nothing, so the counter they advance has to live outside the tests.
// Each test that uses it sets it to 0 before installing its lambda.
std::atomic<quint32> g_fakeTicks{0};

// A handle released however the test leaves.
struct Engine {
    DeelxHandle h = DeelxTool_Create();
    Engine() = default;
    // A copy would hold the same handle and release it a second time.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() { DeelxTool_Destory(h); }
    // Lets an Engine be passed straight to the DeelxTool functions.
    operator DeelxHandle() const { return h; }
};

// Deleter that hands the string of DeelxTool_ReplaceBegin back to DeelxTool_ReplaceEnd. A
// unique_ptr does not call its deleter for null, so a failed replace may be held too.
struct ReplaceEnd {
    void operator()(QString* text) const { DeelxTool_ReplaceEnd(text); }
};
using Replaced = std::unique_ptr<QString, ReplaceEnd>;

// Every match as "start=text", so empty matches and their places show.
QStringList allMatches(const QString& subject, const QString& pattern, int flags)
{
    QStringList out;
    Engine h;
    // The loop also ends when a search fails, so the list may be cut short; the caller has to look
    // at the last error to know that it is complete.
    for (DeelxContext c = DeelxTool_Match(h, subject, pattern, flags); DeelxTool_IsMatch(c); DeelxTool_MatchNext(c)) {
        qsizetype start = -1, length = 0;
        // Group 0 is the whole match. Offsets and lengths count UTF-16 units, so a character
        // outside the BMP takes two.
        DeelxTool_GetGroupSpan(c, 0, &start, &length);
        out << QString::number(start) + u'=' + DeelxTool_GetMatchText(c);
    }
    return out;
}

}  // namespace

class TestRegexEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each test function and each data row, also when a QVERIFY has
    // returned early. Tests can therefore change limits and clock without restoring them on every
    // path.
    void cleanup()
    {
        plat::setDeelxLimitsForTesting({});
        plat::setTickSourceForTesting(nullptr);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        // Flags are bits: 2 is multi-line, 8 is ignore case, and 10 in the replace rows is both.
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("expected");
        // The unpaired surrogate sits at index 2, so "cd" starts at 3.
        const QString lone = QString("ab") + QChar(0xD800) + "cd";
        QTest::newRow("sample pattern") << kSamplePattern << QString("2024年1月5日 报告 abc-def ab 中文字") << 0
                                        << QStringList{"0=2024年1月5日", "10=报告", "13=abc-def", "24=中文字"};
        // The two Chinese characters at 3 and 4 are no word characters here and split the text
        // into two matches.
        QTest::newRow("\\w is ascii") << "\\w+" << QString("abc中文def_1") << 0 << QStringList{"0=abc", "5=def_1"};
        QTest::newRow("case counts") << "abc"
                                     << "ABC aBc abc" << 0 << QStringList{"8=abc"};
        QTest::newRow("ignore case") << "abc"
                                     << "ABC aBc" << 8 << QStringList{"0=ABC", "4=aBc"};
        QTest::newRow("ignore case beyond ascii") << QString("ä") << QString("Ä") << 8 << QStringList{QString("0=Ä")};
        // Without the multi-line flag "^" and "$" do not stop at the inner line break, and digits
        // cannot cross it, so nothing matches.
        QTest::newRow("single line anchors") << "^\\d+$"
                                             << "12\r\n34" << 0 << QStringList{};
        // CRLF is one line end of two units: "12" ends at 2 and "34" starts at 4, while the lone
        // CR at 6 and the lone LF at 9 each take one unit.
        QTest::newRow("multi-line: CR, LF and CRLF end lines")
            << "^\\d+$"
            << "12\r\n34\r56\n78" << 2 << QStringList{"0=12", "4=34", "7=56", "10=78"};
        QTest::newRow("dot stops at CR and LF") << "a.+"
                                                << "ab\rac\nad" << 0 << QStringList{"0=ab", "3=ac", "6=ad"};
        // Finds only line breaks that stand alone: the LF at 1 and the CR at 3. The CRLF at 5 is
        // refused by both lookarounds, the CR because an LF follows and the LF because a CR
        // precedes.
        QTest::newRow("lookaround") << "\\r(?!\\n)|(?<!\\r)\\n"
                                    << "a\nb\rc\r\nd" << 0 << QStringList{"1=\n", "3=\r"};
        QTest::newRow("lazy") << "<.+?>"
                              << "<a><b>" << 0 << QStringList{"0=<a>", "3=<b>"};
        QTest::newRow("lone surrogate is a barrier") << "\\w+" << lone << 0 << QStringList{"0=ab", "3=cd"};
        QTest::newRow("dot skips a lone surrogate") << "." << lone << 0 << QStringList{"0=a", "1=b", "3=c", "4=d"};
        QTest::newRow("surrogate pair is one character")
            << "." << QString("😀x") << 0 << QStringList{QString("0=😀"), "2=x"};
        // Two escapes that form a surrogate pair have to be joined into one character; each half
        // alone is refused, as the bad pattern rows show.
        QTest::newRow("\\u pair escapes") << "\\uD83D\\uDE00" << QString("a😀") << 0 << QStringList{QString("1=😀")};
        QTest::newRow("\\x{} still works") << "\\x{4e2d}+" << QString("a中中") << 0 << QStringList{QString("1=中中")};
        // The first backslash escapes the second, so "u0041" is plain text and must not be read as
        // the letter A. The match is at 1, not at the "A" at 0.
        QTest::newRow("escaped backslash before u") << "\\\\u0041"
                                                    << "A\\u0041" << 0 << QStringList{"1=\\u0041"};
        QTest::newRow("quoted \\u") << "\\Q\\u0041\\E"
                                    << "A\\u0041" << 0 << QStringList{"1=\\u0041"};
        // After an empty match at 0 the search must move on or it would never end. It then takes
        // "aaa" at 1 and one more empty match at the end, 4.
        QTest::newRow("empty matches step on") << "a*"
                                               << "baaa" << 0 << QStringList{"0=", "1=aaa", "4="};
        // The end of line before CRLF is at 1. Position 2, between CR and LF, is stepped over, and
        // the end of the text at 4 is the next match.
        QTest::newRow("empty match steps over CRLF") << "$"
                                                     << "a\r\nb" << 2 << QStringList{"1=", "4="};
        // Position 1 would lie inside the surrogate pair, so the second empty match is at 2.
        QTest::newRow("empty match steps over a pair") << "x*" << QString("😀") << 0 << QStringList{"0=", "2="};
        QTest::newRow("NUL is an ordinary character")
            << "b." << QString("a") + QChar(0) + "b" + QChar(0) << 0 << QStringList{QString("2=b") + QChar(0)};
        QTest::newRow("no match") << "z"
                                  << "abc" << 0 << QStringList{};
        QTest::newRow("empty subject") << "a*"
                                       << "" << 0 << QStringList{"0="};
    }
    void matches()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(int, flags);
        QFETCH(QStringList, expected);
        QCOMPARE(allMatches(subject, pattern, flags), expected);
        // An empty error shows that the walk ended for want of matches and not because a search
        // failed.
        QCOMPARE(DeelxTool_GetLastError(), QString());
    }

    void groups()
    {
        Engine h;
        // The count belongs to the handle and is 0 until a pattern has been compiled.
        QCOMPARE(DeelxTool_GetGroupCount(h), 0);
        DeelxContext c = DeelxTool_Match(h, "1-2 x 33-44", "(\\d+)-(\\d+)", 0);
        // The whole match counts as group 0, so two pairs of parentheses give 3, with valid
        // indexes 0 to 2.
        QCOMPARE(DeelxTool_GetGroupCount(h), 3);
        QVERIFY(DeelxTool_IsMatch(c));
        QCOMPARE(DeelxTool_GetGrounpText(c, 1), QStringLiteral("1"));
        QCOMPARE(DeelxTool_GetGrounpText(c, 2), QStringLiteral("2"));
        QCOMPARE(DeelxTool_GetGrounpText(c, 3), QString());  // out of range
        DeelxTool_MatchNext(c);
        QCOMPARE(DeelxTool_GetMatchText(c), QStringLiteral("33-44"));
        QCOMPARE(DeelxTool_GetGrounpText(c, 2), QStringLiteral("44"));
        DeelxTool_MatchNext(c);
        QVERIFY(!DeelxTool_IsMatch(c));
        QCOMPARE(DeelxTool_GetMatchText(c), QString());
        DeelxTool_MatchNext(c);  // past the end: stays without a match
        QVERIFY(!DeelxTool_IsMatch(c));

        // A group that took no part.
        c = DeelxTool_Match(h, "b", "(a)|(b)", 0);
        qsizetype start = 0, length = 0;
        // "b" is matched by the second branch, so group 1 exists but has no span: the call returns
        // false and the text is empty. This return value tells such a group from one that matched
        // an empty text.
        QVERIFY(!DeelxTool_GetGroupSpan(c, 1, &start, &length));
        QVERIFY(DeelxTool_GetGroupSpan(c, 2, &start, &length));
        QCOMPARE(DeelxTool_GetGrounpText(c, 1), QString());

        // The subject is the context's own copy.
        QString subject = "abc";
        c = DeelxTool_Match(h, subject, "b", 0);
        subject = "xyz";
        QCOMPARE(DeelxTool_GetMatchText(c), QStringLiteral("b"));
    }

    void badPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("open group") << "(";
        QTest::newRow("lone close") << "a)";
        QTest::newRow("\\u without digits") << "\\u12";
        // Half a surrogate pair is refused in a pattern whether escaped, as here, or typed, as in
        // the last row. In a subject it is allowed.
        QTest::newRow("lone surrogate escape") << "\\uD800";
        QTest::newRow("bad class") << "[z-a]";
        QTest::newRow("lone surrogate in pattern") << QString(QChar(0xDC00));
    }
    void badPatterns()
    {
        QFETCH(QString, pattern);
        Engine h;
        // A good pattern first, so that the group count has a value of 2 for the failed compile to
        // reset to 0.
        DeelxTool_Match(h, "a", "(a)", 0);
        QCOMPARE(DeelxTool_GetGroupCount(h), 2);
        DeelxContext c = DeelxTool_Match(h, "a(b)c", pattern, 0);
        QVERIFY(c == nullptr);
        QVERIFY(!DeelxTool_GetLastError().isEmpty());
        QCOMPARE(DeelxTool_GetGroupCount(h), 0);
        // The context is null from here on, and reading or stepping it has to act like a context
        // without a match, because callers use the result of DeelxTool_Match without a null check.
        QCOMPARE(DeelxTool_IsMatch(c), 0);
        QCOMPARE(DeelxTool_GetMatchText(c), QString());
        QCOMPARE(DeelxTool_GetGrounpText(c, 1), QString());
        DeelxTool_MatchNext(c);
        QString text = "keep";
        // The same string is subject and result. A failed replace must not write to it, or the
        // caller's text would be lost.
        QVERIFY(!deelxReplaceAll(text, pattern, "x", 0, text));
        QCOMPARE(text, QStringLiteral("keep"));
        QVERIFY(DeelxTool_ReplaceBegin("a", pattern, "x", 0, -1, 0) == nullptr);
        // The next good call clears the error.
        QVERIFY(DeelxTool_IsMatch(DeelxTool_Match(h, "a", "a", 0)));
        QCOMPARE(DeelxTool_GetLastError(), QString());
    }

    void errorNamesThePlace()
    {
        Engine h;
        QVERIFY(!DeelxTool_Match(h, "x", "(", 0));
        QVERIFY2(DeelxTool_GetLastError().contains(QStringLiteral("位置 1")), qPrintable(DeelxTool_GetLastError()));
        // Places count in the pattern as typed, before "\u" escapes are rewritten.
        QVERIFY(!DeelxTool_Match(h, "x", "\\u4e00(", 0));
        // The escape takes six characters and the parenthesis one, so the missing ")" is noticed
        // at the end of the typed pattern, 7.
        QVERIFY2(DeelxTool_GetLastError().contains(QStringLiteral("位置 7")), qPrintable(DeelxTool_GetLastError()));
    }

    void compileErrorsSpeakChinese_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("start");
        // A missing closer is reported at the end of the pattern, so "a(b" gives 3. A surplus ")"
        // is reported where it stands, 2 in "ab)", and a bad range at its second end, the "a" at 3
        // in "[z-a]".
        QTest::newRow("open parenthesis") << "a(b" << QStringLiteral("缺少右括号 )（位置 3）：");
        QTest::newRow("close parenthesis") << "ab)" << QStringLiteral("多了一个右括号 )（位置 2）：");
        QTest::newRow("bracket") << "[ab" << QStringLiteral("缺少右方括号 ]（位置 3）：");
        QTest::newRow("nothing to repeat")
            << "*a" << QStringLiteral("重复符号 * + ? { 前面没有可重复的内容（位置 0）：");
        QTest::newRow("trailing backslash") << "a\\" << QStringLiteral("末尾多了一个反斜杠 \\（位置 2）：");
        QTest::newRow("range") << "[z-a]" << QStringLiteral("字符范围前大后小（位置 3）：");
    }

    void compileErrorsSpeakChinese()
    {
        // The Chinese description first, then the engine's own words.
        QFETCH(QString, pattern);
        QFETCH(QString, start);
        Engine h;
        QVERIFY(!DeelxTool_Match(h, "x", pattern, 0));
        const QString error = DeelxTool_GetLastError();
        QVERIFY2(error.startsWith(start), qPrintable(error));
        // The first character after the Chinese prefix must be ASCII, which shows that the
        // engine's English text follows. The size is tested first because at() needs an index
        // inside the string.
        QVERIFY2(error.size() > start.size() && error.at(start.size()).unicode() < 0x80, qPrintable(error));
    }

    void lastErrorIsPerThread()
    {
        Engine h;
        QVERIFY(DeelxTool_Match(h, "a", "a", 0));
        QString otherThread;
        // The error has to be read inside the thread that made the failing call. The string it is
        // copied to is looked at only after join(), so the two threads never touch it at once.
        std::thread t([&] {
            Engine own;
            DeelxTool_Match(own, "a", "(", 0);
            otherThread = DeelxTool_GetLastError();
        });
        t.join();
        QVERIFY(!otherThread.isEmpty());
        // Still empty from the good call at the top: the other thread's failure does not show
        // here.
        QCOMPARE(DeelxTool_GetLastError(), QString());
    }

    void replace_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("expected");
        QTest::newRow("groups") << "1-2 x 33-44"
                                << "(\\d+)-(\\d+)"
                                << "$2-$1" << 0 << "2-1 x 44-33";
        QTest::newRow("whole match, dollar") << "abc"
                                             << "b"
                                             << "[$&|$0]$$" << 0 << "a[b|b]$c";
        // "$`" is the text before the match and "$'" the text after it, both from the original
        // subject: "b" becomes "<a|c>" between the untouched "a" and "c".
        QTest::newRow("before and after") << "abc"
                                          << "b"
                                          << "<$`|$'>" << 0 << "a<a|c>c";
        // There is no group 12, so the reference falls back to group 1 followed by a plain "2".
        QTest::newRow("two digits, one group") << "ab"
                                               << "(a)"
                                               << "$12" << 0 << "a2b";
        // A reference to an unknown group, a "$" before a letter and a "$" at the end are copied
        // as they are and cause no error.
        QTest::newRow("no such group stays") << "ab"
                                             << "a"
                                             << "$9$x$" << 0 << "$9$x$b";
        QTest::newRow("named group") << "ab"
                                     << "(?<x>a)"
                                     << "[${x}${1}]" << 0 << "[aa]b";
        QTest::newRow("group that took no part") << "b"
                                                 << "(a)|b"
                                                 << "<$1>" << 0 << "<>";
        // The empty pattern matches before each character and at the end, four places in "abc".
        QTest::newRow("empty pattern") << "abc"
                                       << ""
                                       << "-" << 0 << "-a-b-c-";
        // The matches are empty at 0, "aaa" at 1 and empty at 4. The last two touch, hence the two
        // dashes after "b".
        QTest::newRow("empty and non-empty matches") << "baaa"
                                                     << "a*"
                                                     << "-" << 0 << "-b--";
        QTest::newRow("no match keeps the text") << "abc"
                                                 << "z"
                                                 << "-" << 0 << "abc";
        // Turns lone CR and LF into CRLF and leaves the CRLF that is already there, so it is not
        // doubled.
        QTest::newRow("line breaks") << "a\nb\rc\r\nd"
                                     << "\\r(?!\\n)|(?<!\\r)\\n"
                                     << "\r\n"
                                     << 0 << "a\r\nb\r\nc\r\nd";
        // Flags 10 join multi-line and ignore case. "FOOD" stays because "$" does not hold after
        // its third letter.
        QTest::newRow("multi-line, ignore case") << "Foo\r\nfoo\nFOOD"
                                                 << "^foo$"
                                                 << "x" << 10 << "x\r\nx\nFOOD";
        QTest::newRow("multi-line, case counts") << "Foo\r\nfoo"
                                                 << "^foo$"
                                                 << "x" << 2 << "Foo\r\nx";
        // Edits a pattern with a pattern: a "\w" inside unescaped brackets becomes bare ranges,
        // since the brackets are already there. In "$1a-z" the group number ends at the letter.
        // The next row adds the brackets for a "\w" that stands alone.
        QTest::newRow("word class inside brackets") << "[\\w-]+"
                                                    << "((?<!\\\\)\\[.*?)\\\\w(.*?(?<!\\\\)\\])"
                                                    << "$1a-z0-9A-Z_$2" << 0 << "[a-z0-9A-Z_-]+";
        QTest::newRow("word class alone") << "\\w+"
                                          << "\\\\w"
                                          << "[a-z0-9A-Z_]" << 0 << "[a-z0-9A-Z_]+";
        // Drops whatever is not a digit or an operator the class lists, here the spaces and the
        // "=".
        QTest::newRow("evaluator strip") << "1 + 2 ="
                                         << "[^\\d\\.\\+\\-\\*\\/%\\\\\\^\\&\\(\\)]+"
                                         << "" << 0 << "1+2";
        QTest::newRow("lone surrogate kept") << QString("a") + QChar(0xD800) + "b"
                                             << "b"
                                             << "c" << 0 << QString("a") + QChar(0xD800) + "c";
    }
    void replace()
    {
        QFETCH(QString, subject);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(int, flags);
        QFETCH(QString, expected);
        // Start 0 and count -1 mean the whole subject with no cap on the number of replacements.
        const Replaced result(DeelxTool_ReplaceBegin(subject, pattern, replacement, 0, -1, flags));
        QVERIFY(result);
        QCOMPARE(*result, expected);
        // The matches one by one, applied to the subject, give the same text.
        std::vector<DeelxReplacement> each;
        QVERIFY(deelxReplaceEach(subject, pattern, replacement, flags, each));
        QString applied;
        qsizetype copied = 0;
        for (const DeelxReplacement& r : each) {
            // Matches must come in order and must not overlap; otherwise the piece copied before a
            // match would have a negative length or repeat text.
            QVERIFY(r.start >= copied && r.end >= r.start);
            applied += QStringView(subject).mid(copied, r.start - copied);
            applied += r.text;
            copied = r.end;
        }
        // The rest after the last match, or the whole subject if there was none.
        applied += QStringView(subject).mid(copied);
        QCOMPARE(applied, expected);
    }

    void replaceFromStartAtMostCount()
    {
        // Starts at index 2 and replaces two matches, those at 2 and 3. The text before the start
        // is still part of the result.
        Replaced r(DeelxTool_ReplaceBegin("aaaaa", "a", "b", 2, 2, 0));
        QVERIFY(r);
        QCOMPARE(*r, QStringLiteral("aabba"));
        // A count of 0 replaces nothing, unlike -1, but still returns a string and not null. The
        // same holds for a start beyond the end, below.
        r.reset(DeelxTool_ReplaceBegin("aaa", "a", "b", 0, 0, 0));
        QVERIFY(r);
        QCOMPARE(*r, QStringLiteral("aaa"));
        r.reset(DeelxTool_ReplaceBegin("aaa", "a", "b", 99, -1, 0));
        QVERIFY(r);
        QCOMPARE(*r, QStringLiteral("aaa"));
    }

    void findFromAPosition_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("pattern");
        // Forward, a match must start at or after this position; backward, it must end at or
        // before it, and the last such match is wanted.
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("start");  // -1: none
        QTest::addColumn<int>("end");
        QTest::newRow("forward at the position") << "ab ab"
                                                 << "ab" << 3 << false << 3 << 5;
        // The lookbehind reads the "y" at 3 although the search starts at 4. Searching a cut-off
        // tail of the subject would lose it.
        QTest::newRow("forward sees behind the position") << "xb yb"
                                                          << "(?<=y)b" << 4 << false << 4 << 5;
        QTest::newRow("forward none after") << "ab ab"
                                            << "ab" << 4 << false << -1 << -1;
        QTest::newRow("backward ends at the position") << "ab ab ab"
                                                       << "ab" << 5 << true << 3 << 5;
        // The match from 3 to 5 crosses position 4, so the one before it, from 0 to 2, is the
        // answer.
        QTest::newRow("backward skips a match across it") << "ab ab"
                                                          << "ab" << 4 << true << 0 << 2;
        QTest::newRow("backward none before") << "ab"
                                              << "ab" << 1 << true << -1 << -1;
        // Empty matches lie at 0, 1 and 2; the one at the position itself counts.
        QTest::newRow("backward empty matches") << "ab"
                                                << "x*" << 2 << true << 2 << 2;
        // A position past the end acts as the end, so the "b" from 1 to 2 is found.
        QTest::newRow("position beyond the end") << "ab"
                                                 << "b" << 99 << true << 1 << 2;
    }

    void findFromAPosition()
    {
        QFETCH(QString, subject);
        QFETCH(QString, pattern);
        QFETCH(int, from);
        QFETCH(bool, backward);
        QFETCH(int, start);
        QFETCH(int, end);
        qsizetype s = -1, e = -1;
        QCOMPARE(deelxFind(subject, pattern, 0, from, backward, &s, &e), start >= 0);
        // Finding nothing is no error. The return value is false in both cases, and only the last
        // error tells them apart.
        QVERIFY(DeelxTool_GetLastError().isEmpty());
        if (start >= 0)
            QCOMPARE(qMakePair(s, e), qMakePair(qsizetype(start), qsizetype(end)));
        // A pattern that does not compile finds nothing and says why.
        QVERIFY(!deelxFind(subject, QStringLiteral("("), 0, from, backward, &s, &e));
        QVERIFY(!DeelxTool_GetLastError().isEmpty());
    }

    void catastrophicPatternStops()
    {
        // The pattern can split the run of "a" in a number of ways that doubles with each letter,
        // and the final "b" makes every one of them fail, so 40 letters cannot be tried to the
        // end.
        const QString subject = QString(40, u'a') + u'b';
        Engine h;
        // The backtracking limit stops the search (an error is set), not the end of the search space.
        QVERIFY(!DeelxTool_IsMatch(DeelxTool_Match(h, subject, "(a+)+$", 0)));
        QVERIFY(!DeelxTool_GetLastError().isEmpty());
        QString text = subject;
        QVERIFY(!deelxReplaceAll(text, "(a+)+$", "", 0, text));
        QCOMPARE(text, subject);
    }

    // "$`" and "$'" copy the subject's head or tail once per match: the result grows with the square
    // of the subject. Beyond 64 times the subject plus the growth limit the replace fails instead
    // of eating all memory.
    void replaceResultGrowthIsBounded()
    {
        plat::DeelxLimits limits;
        limits.replaceGrowthLimit = 1000;
        plat::setDeelxLimitsForTesting(limits);
        const QString small(40, u'a');  // 40 matches of "." add 40 * 41 / 2 - 40 units: under the limit
        QString result;
        // The replacement for the match at index i is the i units before it plus itself, so the
        // result has 1 + 2 + ... + 40 = 820 units.
        QVERIFY(deelxReplaceAll(small, ".", "$`$&", 0, result));
        QCOMPARE(result.size(), 40 * 41 / 2);
        // 300 * 301 / 2 units against a bound of 64 * 300 + 1000.
        for (const QString& replacement : {u"$`"_qs, u"$'"_qs, QString(2000, u'x')}) {
            // The empty pattern matches at 301 places, so the head or the tail alone adds 45150
            // units and the fixed text 602000, both above the bound of 20200.
            const QString subject(300, u'a');
            result = u"untouched"_qs;
            QVERIFY(!deelxReplaceAll(subject, "", replacement, 0, result));
            QCOMPARE(result, u"untouched"_qs);
            QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("替换结果过长，替换已停止"));
            // Starts with one element, so that an empty list afterwards proves the failed call
            // cleared it.
            std::vector<DeelxReplacement> each(1);
            QVERIFY(!deelxReplaceEach(subject, "", replacement, 0, each));
            QVERIFY(each.empty());
            QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("替换结果过长，替换已停止"));
        }
        // A replace that shrinks or keeps the length is never stopped, whatever the limit.
        limits.replaceGrowthLimit = 1;
        plat::setDeelxLimitsForTesting(limits);
        QVERIFY(deelxReplaceAll(QString(5000, u'a'), "a", "b", 0, result));
        QCOMPARE(result, QString(5000, u'b'));
    }

    // With the default limits a 4000-unit subject may grow to 16 million units, not to 48 million.
    void replaceResultIsBoundedByDefault()
    {
        // A clock that stands still makes the elapsed time 0.
        plat::setTickSourceForTesting([] { return 1000u; });  // a slow machine must not hit the time budget
        const QString subject(4000, u'a');
        QString result;
        QVERIFY(deelxReplaceAll(subject, ".", "$`$'", 0, result));
        // Head and tail together are the subject without the matched unit: 3999 units for each of
        // 4000 matches.
        QCOMPARE(result.size(), qsizetype(4000) * 3999);
        result = u"untouched"_qs;
        QVERIFY(!deelxReplaceAll(subject, ".", "$`$'$`$'$`$'", 0, result));
        QCOMPARE(result, u"untouched"_qs);
        QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("替换结果过长，替换已停止"));
    }

    // A replace, a walk over all matches and the collecting of matches each get one time budget in
    // all: hundreds of quick searches must not each start a budget of their own.
    void wholeCallsShareOneTimeBudget()
    {
        QString subject;
        for (int i = 0; i < 300; ++i)
            subject += QString(32, u'a') + u'y';
        // Returns the number of matches found before the walk ended, for whatever reason, so a
        // stopped walk shows as a smaller count.
        const auto walk = [&] {
            Engine h;
            int n = 0;
            for (DeelxContext c = DeelxTool_Match(h, subject, "y", 0); DeelxTool_IsMatch(c); DeelxTool_MatchNext(c))
                ++n;
            return n;
        };
        // On the real clock everything is found.
        QString replaced, collected;
        QVERIFY(deelxReplaceAll(subject, "y", "z", 0, replaced));
        QCOMPARE(replaced.count(u'z'), 300);
        QCOMPARE(walk(), 300);
        QCOMPARE(plat::collectMatchesIntoText(subject, "y", ",", false, collected), 300);

        // Each read of the clock takes a millisecond: every search is quick, the whole call is not.
        plat::DeelxLimits limits;
        // About a hundred reads of the fake clock use this up, while the subject holds 300
        // matches. If every search began a new budget, the calls below would finish and the test
        // would fail.
        limits.timeBudgetMs = 100;
        plat::setDeelxLimitsForTesting(limits);
        g_fakeTicks = 0;
        // fetch_add returns the value before the addition, so the + 1 makes this the new count: 1,
        // 2, 3 and so on.
        plat::setTickSourceForTesting([] { return g_fakeTicks.fetch_add(1) + 1; });
        replaced = u"kept"_qs;
        QVERIFY(!deelxReplaceAll(subject, "y", "z", 0, replaced));
        QCOMPARE(replaced, u"kept"_qs);
        QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("匹配耗时过长，已停止"));
        // A walk keeps the matches it handed out before the time ran out, so the count is only
        // known to be below 300. Replacing and collecting are all or nothing: they leave their
        // output as it was.
        QVERIFY(walk() < 300);
        QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("匹配耗时过长，已停止"));
        collected = u"kept"_qs;
        QCOMPARE(plat::collectMatchesIntoText(subject, "y", ",", false, collected), 0);
        QCOMPARE(collected, u"kept"_qs);
        QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("匹配耗时过长，已停止"));
    }

    void manyCostlyStartsStopAtTheTimeBudget()
    {
        // Every run of 20 "a" costs a million steps and fails: under the match limit at each
        // start, hours in total without the time budget.
        QString subject;
        for (int i = 0; i < 20000; ++i)
            subject += QString(20, u'a') + u'b';
        plat::DeelxLimits limits;
        // No tick source is installed here, so the budget runs on the real clock.
        limits.timeBudgetMs = 200;
        plat::setDeelxLimitsForTesting(limits);
        Engine h;
        QVERIFY(!DeelxTool_IsMatch(DeelxTool_Match(h, subject, "(a+)+$", 0)));
        QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("匹配耗时过长，已停止"));
    }

    void timeBudgetFollowsTheClock()
    {
        // Each read of the clock moves it one second on: the search gives up after a few windows
        // and the match at the far end is not reported as found.
        g_fakeTicks = 0;
        // Reads give 1000, 2000, 3000 and so on, whatever the real speed of the machine.
        plat::setTickSourceForTesting([] { return g_fakeTicks.fetch_add(1000) + 1000; });
        const QString subject = QString(100000, u'a') + u'x';
        Engine h;
        QVERIFY(!DeelxTool_IsMatch(DeelxTool_Match(h, subject, "x", 0)));
        QCOMPARE(DeelxTool_GetLastError(), QStringLiteral("匹配耗时过长，已停止"));
        plat::setTickSourceForTesting(nullptr);
        // The same search succeeds on the real clock, so it was the time alone that stopped it
        // above.
        QVERIFY(DeelxTool_IsMatch(DeelxTool_Match(h, subject, "x", 0)));
    }

    void deepMatchFallsBackToTheInterpreter()
    {
        QString subject;
        subject.reserve(1 << 20);
        // The block has 8 units and 1 << 20 is a multiple of 8, so the loop ends at exactly that
        // size and the "x" makes one more.
        while (subject.size() < (1 << 20))
            subject += QStringLiteral("abc\ndef\n");
        subject += u'x';
        Engine h;
        // The group repeats once for each of about a million units, and each round can be
        // backtracked into. The match must still succeed and span the whole subject, not end in an
        // error.
        DeelxContext c = DeelxTool_Match(h, subject, "(.|\\n)*x", 0);
        QVERIFY2(DeelxTool_IsMatch(c), qPrintable(DeelxTool_GetLastError()));
        qsizetype start = -1, length = 0;
        QVERIFY(DeelxTool_GetGroupSpan(c, 0, &start, &length));
        QCOMPARE(start, 0);
        QCOMPARE(length, subject.size());
    }

    void threadsShareOnePattern()
    {
        // Five threads under a sanitizer on a busy machine can starve one call past the time budget;
        // this test is about sharing a pattern, not about the budget.
        plat::setTickSourceForTesting([] { return 1000u; });
        QString subject;
        for (int i = 0; i < 20; ++i)
            subject += QStringLiteral(u"第%1章 报告 abc-%1 2024年1月5日 中文字 xy ").arg(i);
        // Worked out on one thread before the others start; it is only read afterwards.
        const QStringList expected = allMatches(subject, kSamplePattern, 0);
        // Guards against comparing empty lists. Each of the 20 pieces gives four matches, "报告",
        // "abc-" with its number, the date and "中文字", 80 in all.
        QVERIFY(expected.size() > 50);
        QString expectedCollected;
        plat::collectMatchesIntoText(subject, kSamplePattern, ",", true, expectedCollected);

        constexpr int kThreads = 5;
        // One counter per thread. Elements of a vector of int are separate objects, so the threads
        // may write their own without a lock.
        std::vector<int> agreed(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop goes on changing it;
            // everything else is captured by reference and outlives the threads, which are joined
            // below.
            threads.emplace_back([&, t] {
                Engine h;
                for (int round = 0; round < 1000; ++round) {
                    QStringList got;
                    for (DeelxContext c = DeelxTool_Match(h, subject, kSamplePattern, 0); DeelxTool_IsMatch(c);
                         DeelxTool_MatchNext(c)) {
                        qsizetype start = -1, length = 0;
                        DeelxTool_GetGroupSpan(c, 0, &start, &length);
                        got << QString::number(start) + u'=' + DeelxTool_GetMatchText(c);
                    }
                    QString collected;
                    if (round % 10 == 0)
                        plat::collectMatchesIntoText(subject, kSamplePattern, ",", true, collected);
                    // The threads only count agreement. On failure QCOMPARE returns from the
                    // function it stands in, which here would merely leave the lambda, so the
                    // checks wait for the main thread.
                    if (got == expected && (round % 10 != 0 || collected == expectedCollected))
                        ++agreed[size_t(t)];
                }
            });
        }
        // Joined before any check can return early, since destroying a running std::thread ends
        // the program.
        for (std::thread& t : threads)
            t.join();
        plat::setTickSourceForTesting(nullptr);
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(agreed[size_t(t)], 1000);
    }

    void firstMatch()
    {
        plat::RegexObject re;
        // The "b" follows a line break, so "^" reaches it only with the multi-line flag; the next
        // line checks the opposite.
        QVERIFY(re.findFirst("a\nb", "^b", DeelxFlagMultiLine));
        QVERIFY(!re.findFirst("a\nb", "^b", 0));
        QVERIFY(!re.findFirst("abc", "(", DeelxFlagMultiLine));
        QVERIFY(!DeelxTool_GetLastError().isEmpty());
        plat::RegexObject copy = re;
        // A copy gets an engine handle of its own, so each object can search and be destroyed
        // without touching the other's.
        QVERIFY(copy.handle() != re.handle());
        QVERIFY(copy.findFirst("abc", "b", 0));
    }

    void collectAll_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("pattern");
        // When true, a text already collected is left out later on; the order of first appearance
        // stays.
        QTest::addColumn<bool>("noRepeats");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("count");
        QTest::newRow("no repeats") << "aaa bbb aaa"
                                    << "\\w{3}" << true << "aaa,bbb" << 2;
        QTest::newRow("repeats") << "aaa bbb aaa"
                                 << "\\w{3}" << false << "aaa,bbb,aaa" << 3;
        QTest::newRow("sample pattern") << QString("2024年1月5日 报告 abc-def ab 中文字") << kSamplePattern << true
                                        << QString("2024年1月5日,报告,abc-def,中文字") << 4;
        // No match and a bad pattern both give 0 and an empty text.
        QTest::newRow("no match") << "ab cd" << kSamplePattern << true << "" << 0;
        QTest::newRow("bad pattern") << "abc"
                                     << "(" << false << "" << 0;
    }
    void collectAll()
    {
        QFETCH(QString, subject);
        QFETCH(QString, pattern);
        QFETCH(bool, noRepeats);
        QFETCH(QString, expected);
        QFETCH(int, count);
        QString out;
        QCOMPARE(plat::collectMatchesIntoText(subject, pattern, ",", noRepeats, out), count);
        QCOMPARE(out, expected);
    }

    void collectAllStopsAt1000()
    {
        QString subject;
        for (int i = 0; i < 1500; ++i)
            subject += QStringLiteral("w%1 ").arg(i);
        QString out;
        // 1000 items need 999 separators, and since counting starts at w0 the last one is w999.
        QCOMPARE(plat::collectMatchesIntoText(subject, "\\w+", ";", false, out), 1000);
        QCOMPARE(out.count(u';'), 999);
        QVERIFY(out.endsWith(QStringLiteral(";w999")));
        // Repeats skipped do not count toward the 1000.
        out.clear();
        // The 2000 copies of "a" count as one item, so w0 to w998 fill the other 999. If skipped
        // repeats counted, the limit would be reached before w0.
        QCOMPARE(plat::collectMatchesIntoText(QStringLiteral("a ").repeated(2000) + subject, "\\w+", ";", true, out),
                 1000);
        QVERIFY(out.startsWith(QStringLiteral("a;w0;")));
    }
};

// Runs the tests without a GUI application, so no display is needed. The include after it brings
// in the meta-object code for the Q_OBJECT class, which is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRegexEngine)
#include "tst_regex_engine.moc"
