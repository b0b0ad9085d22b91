/*
 * Checks a regex wrapper whose rg_MatchAll returns the number of matches and keeps them for
 * results(). Data rows pair a subject and a pattern with the exact matches wanted, and a second
 * test shows that a copied object starts with the same results but then searches on its own.
 */
#include "engine/deelx_regex.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;

namespace {
rg_DeelxPiPeiJieGuoLei result(const QString& text, const QStringList& groups)
{
    rg_DeelxPiPeiJieGuoLei r;
    r.m_matchText = text;
    r.m_groupTexts = groups;
    return r;
}
}  // namespace

class TestDeelxRegex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchAll_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<rg_DeelxPiPeiJieGuoLei>>("expected");
        QTest::newRow("two groups") << "1-2 x 33-44"
                                    << "(\\d+)-(\\d+)"
                                    << QList{result("1-2", {"1", "2"}), result("33-44", {"33", "44"})};
        QTest::newRow("no groups") << "ab ab"
                                   << "ab" << QList{result("ab", {}), result("ab", {})};
        QTest::newRow("case counts") << "AB"
                                     << "ab" << QList<rg_DeelxPiPeiJieGuoLei>{};
        // An optional group that matched nothing still takes its place as empty text.
        QTest::newRow("group that took no part") << "b"
                                                 << "(a)?b" << QList{result("b", {""})};
        // The evaluator's multiplication step: number, operator, number.
        const QString number = "((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)";
        // The 1 cannot start a match because + follows it, so the match starts at 2. The
        // lookbehind lets the minus belong to 3 because * and not a digit stands before it.
        QTest::newRow("evaluator") << "1+2*-3" << number + "(\\*|\\/)" + number
                                   << QList{result("2*-3", {"2", "*", "-3"})};
        // An unclosed group cannot compile; it counts as zero matches.
        QTest::newRow("bad pattern") << "abc"
                                     << "(" << QList<rg_DeelxPiPeiJieGuoLei>{};
    }
    void matchAll()
    {
        QFETCH(QString, subject);
        QFETCH(QString, pattern);
        QFETCH(QList<rg_DeelxPiPeiJieGuoLei>, expected);
        rg_VelmoraZhengZeBiaoDaShiDeelxLei re;
        re.rg_MatchAll("zz", "z");  // results of an earlier call never linger
        QCOMPARE(re.rg_MatchAll(subject, pattern), qint32(expected.size()));
        QCOMPARE(re.results(), expected);
    }

    void copyKeepsResultsAndOwnHandle()
    {
        rg_VelmoraZhengZeBiaoDaShiDeelxLei a;
        a.rg_MatchAll("1-2", "(\\d)-(\\d)");
        rg_VelmoraZhengZeBiaoDaShiDeelxLei b = a;
        QVERIFY(b.handle() != a.handle());
        QCOMPARE(b.results(), a.results());
        // This search finds nothing and empties b's results; with shared results, a would lose its
        // one match too.
        b.rg_MatchAll("x", "y");
        QCOMPARE(a.results().size(), 1);
        QCOMPARE(b.results().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDeelxRegex)
#include "tst_deelx_regex.moc"
