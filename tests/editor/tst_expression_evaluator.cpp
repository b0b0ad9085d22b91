// The expression evaluator: the Part's examples, the mended cases, and a comparison with the plain
// rewriting over the regular-expression engine on random texts.
#include "editor/expression_evaluator.h"
#include "platform/deelx_tool.h"
#include "util/text_commands.h"

#include <QtTest>

#include <cmath>
#include <random>

using rg_Velmora_MingLingJi::rg_VelmoraShuZhiBiaoDaShiYunSuanLei;
using Evaluator = rg_VelmoraShuZhiBiaoDaShiYunSuanLei;

namespace {

// The rewriting as written: normalise, check, strip, replace the innermost brackets by their
// value, and in a bracket-free text replace the leftmost group of each operator class by its
// value text until none is left. Mended: a ")" without "(" before it, a zero divisor, a "%"
// divisor that truncates to zero and values that are not finite give the error value.
class Reference {
public:
    // One engine handle serves every match made by this object and is given back in the
    // destructor.
    Reference() : m_handle(DeelxTool_Create()) {}
    ~Reference() { DeelxTool_Destory(m_handle); }

    // The argument is rewritten as a side effect. It is normalised in every case, but blanks and
    // "=" are stripped only once the checks have passed, so an early error leaves them in the
    // text.
    double evaluate(QString& expression)
    {
        Evaluator::normalise(expression);
        // Three gates: no character outside the permitted set, at least one digit, at least one
        // operator. "12" fails the third and "()" the second, while a lone "-5" passes because its
        // sign counts as an operator.
        if (matches(expression, QStringLiteral(R"([^\d\.\+\-\*\/%\\\^\&\(\)\s\=]+)")) ||
            !matches(expression, QStringLiteral(R"(\d)")) ||
            !matches(expression, QStringLiteral(R"([\+\-\*\/%\\\^\&])")))
            return Evaluator::ErrorValue;
        // This drops what the first gate tolerated, white space and "=". The result has to be
        // copied before DeelxTool_ReplaceEnd is called on it; a null result counts as an empty
        // text.
        QString* stripped =
            DeelxTool_ReplaceBegin(expression, QStringLiteral(R"([^\d\.\+\-\*\/%\\\^\&\(\)]+)"), QString(), 0, -1, 0);
        expression = stripped ? *stripped : QString();
        DeelxTool_ReplaceEnd(stripped);
        // The brackets are reduced on a copy, because the caller compares the stripped expression
        // afterwards.
        QString work = expression;
        for (;;) {
            const qsizetype close = work.indexOf(QLatin1Char(')'));
            if (close < 0)
                break;
            // The first ")" and the nearest "(" before it always enclose a bracket-free text.
            // "((1+2)*3)" becomes "(3*3)" and then "9".
            const qsizetype open = work.lastIndexOf(QLatin1Char('('), close);
            if (open < 0)
                return Evaluator::ErrorValue;
            // An empty pair yields an empty text, which reduces successfully to nothing, so
            // "()1+2" goes on as "1+2".
            QString inner = work.mid(open + 1, close - open - 1);
            if (!withoutBrackets(inner))
                return Evaluator::ErrorValue;
            // The value text lands directly beside its neighbours and may join them into one
            // number: "(2)(3)+1" turns into "2(3)+1", then "23+1", hence 24.
            work.replace(open, close - open + 1, inner);
        }
        if (!withoutBrackets(work))
            return Evaluator::ErrorValue;
        // An unclosed "(" is still in the text here and matches no pattern, so only the number in
        // front of it counts: "1+(2" gives 1.
        const double value = Evaluator::leadingNumber(work);
        return std::isfinite(value) ? Evaluator::roundTo(value, 10) : Evaluator::ErrorValue;
    }

private:
    bool matches(const QString& text, const QString& pattern)
    {
        return DeelxTool_IsMatch(DeelxTool_Match(m_handle, text, pattern, 0)) != 0;
    }

    // Reduces the text in place. On false the text is left half reduced and must not be used; on
    // true no operator group is left to replace.
    bool withoutBrackets(QString& text)
    {
        // A minus belongs to the number only when no digit stands before it. In "3-2^2" it is an
        // operator and the result is -1, in "-2^2" it is a sign and the result is 4. A dot is not
        // a digit, so "5.-3^2" squares -3 and becomes "5.9".
        static const QString number = QStringLiteral(R"(((?<!\d)\-[\d\.]+|[\d\.]+))");
        // The order of the classes is the precedence: "%" and "\" bind tighter than "*" and "/",
        // and a class is used up before the next one starts.
        for (const QString& cls : {QStringLiteral(R"((\^|\&))"), QStringLiteral(R"((%|\\))"),
                                   QStringLiteral(R"((\*|\/))"), QStringLiteral(R"((\+|\-))")}) {
            const QString pattern = number + cls + number;
            // Each search starts again at the beginning, since a value just written may be the
            // left operand of the next group: "2^3^2" becomes "8^2", then 64.
            for (;;) {
                DeelxContext match = DeelxTool_Match(m_handle, text, pattern, 0);
                if (!DeelxTool_IsMatch(match))
                    break;
                const QString whole = DeelxTool_GetMatchText(match);
                const double u = Evaluator::leadingNumber(DeelxTool_GetGrounpText(match, 1));
                const QString op = DeelxTool_GetGrounpText(match, 2);
                const double w = Evaluator::leadingNumber(DeelxTool_GetGrounpText(match, 3));
                double r = 0;
                if (!std::isfinite(u) || !std::isfinite(w))
                    return false;
                // Handled apart because a product such as 0*-5 would be negative zero in floating
                // point.
                if (op == QLatin1String("*") && (u == 0 || w == 0)) {
                    r = 0;
                } else if (w == 0 &&
                           (op == QLatin1String("/") || op == QLatin1String("\\") || op == QLatin1String("%"))) {
                    return false;
                } else if (op == QLatin1String("^")) {
                    r = std::pow(u, w);
                } else if (op == QLatin1String("&")) {
                    // The root uses the left operand alone; the right one must be present but is
                    // ignored. A negative left operand gives NaN, caught by the finite check
                    // below.
                    r = std::sqrt(u);
                } else if (op == QLatin1String("%")) {
                    // A divisor such as 0.5 is not zero itself but truncates to zero, so the
                    // earlier test does not catch it.
                    if (std::trunc(w) == 0)
                        return false;
                    // Working in doubles avoids the integer overflow of -2147483648%-1. The sign
                    // follows the dividend: -7%3 is -1.
                    r = std::fmod(std::trunc(u), std::trunc(w));
                } else if (op == QLatin1String("\\")) {
                    // Divisors within a millionth of zero give 0, not an error. Otherwise the
                    // quotient is cut towards zero, so 7\-2 is -3.
                    r = (w < -0.000001 || w > 0.000001) ? std::trunc(u / w) : 0;
                } else if (op == QLatin1String("*")) {
                    r = u * w;
                } else if (op == QLatin1String("/")) {
                    r = u / w;
                } else if (op == QLatin1String("+")) {
                    r = u + w;
                } else {
                    r = u - w;
                }
                if (!std::isfinite(r))
                    return false;
                // The next operator reads back this text, not r itself, so digits lost in writing
                // stay lost: 1/3*3000000000 ends as 999999999.9999989.
                text.replace(text.indexOf(whole), whole.size(), rg_Velmora_MingLingJi::rg_NumberToPlainText(r));
            }
        }
        return true;
    }

    DeelxHandle m_handle;
};

}  // namespace

// Fixed expectations come first, then comparisons in which Reference supplies the expected result.
// Qt Test runs a slot once for each row of its "_data" partner.
class tst_expression_evaluator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void values_data();
    void values();
    void errors_data();
    void errors();
    void rewritesItsArgument();
    void matchesTheRewriting();
    void readingAndWritingAgreeWithTheRewriting_data();
    void readingAndWritingAgreeWithTheRewriting();
    void deepBrackets();
};

void tst_expression_evaluator::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    const auto row = [](const char* name, const QString& text, double value) { QTest::newRow(name) << text << value; };
    row("precedence", QStringLiteral("1+2*3"), 7);
    row("brackets", QStringLiteral("((1+2)*3)"), 9);
    row("empty pair", QStringLiteral("()1+2"), 3);
    row("power left to right", QStringLiteral("2^3^2"), 64);
    row("minus minus", QStringLiteral("5--3"), 8);
    row("sign binds to power", QStringLiteral("-2^2"), 4);
    row("minus after digit", QStringLiteral("3-2^2"), -1);
    row("integer division", QStringLiteral("7\\-2"), -3);
    row("tiny divisor", QStringLiteral("7\\0.0000001"), 0);
    row("remainder sign", QStringLiteral("-7%3"), -1);
    row("ten decimals", QStringLiteral("10/3"), 3.3333333333);
    row("root ignores right", QStringLiteral("2&5"), 1.4142135624);
    row("open bracket left", QStringLiteral("1+(2"), 1);
    row("open bracket first", QStringLiteral("(1+2"), 0);
    row("values pass through text", QStringLiteral("1/3*3000000000"), 999999999.9999989);
    row("remainder without 32 bits", QStringLiteral("-2147483648%-1"), 0);
    // Rounding to ten decimals by scaling with 10^10 would overflow a double at this size; the
    // value must come back unchanged.
    row("too large to round", QStringLiteral("1") + QString(300, QLatin1Char('0')) + QStringLiteral("+0"), 1e300);
    row("full width", QStringLiteral("１＋２＝"), 3);
    row("times signs", QStringLiteral("2×3+2x3"), 12);
    row("divide sign and dot", QStringLiteral("6÷4+3。5"), 5);
    row("zero times", QStringLiteral("0*5"), 0);
    row("text dot joins", QStringLiteral("5.-3^2"), 5.9);
    row("brackets side by side", QStringLiteral("(2)(3)+1"), 24);
}

void tst_expression_evaluator::values()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    Evaluator evaluator;
    QCOMPARE(evaluator.rg_Evaluate(text), value);
}

void tst_expression_evaluator::errors_data()
{
    QTest::addColumn<QString>("text");
    // Row names are cut to twelve characters, which keeps the 401-digit number out of them. "2X3"
    // is an error although the small "x" is accepted as a times sign.
    for (const QString& text :
         {QStringLiteral(")1+2"), QStringLiteral("1)+(2"), QStringLiteral("5%0.5"), QStringLiteral("7/0"),
          QStringLiteral("7\\0"), QStringLiteral("7%0"), QStringLiteral("2^1024"), QStringLiteral("-4&1"),
          QStringLiteral("1") + QString(400, QLatin1Char('0')) + QStringLiteral("+1"), QStringLiteral("abc"),
          QStringLiteral("1+a"), QStringLiteral("1e5+1"), QStringLiteral("12"), QStringLiteral("()"), QString(),
          QStringLiteral("2X3")})
        QTest::newRow(qPrintable(text.left(12))) << text;
}

void tst_expression_evaluator::errors()
{
    QFETCH(QString, text);
    Evaluator evaluator;
    QCOMPARE(evaluator.rg_Evaluate(text), Evaluator::ErrorValue);
}

void tst_expression_evaluator::rewritesItsArgument()
{
    Evaluator evaluator;
    QString text = QStringLiteral(" 1 + 2 =");
    QCOMPARE(evaluator.rg_Evaluate(text), 3.0);
    QCOMPARE(text, QStringLiteral("1+2"));
    text = QStringLiteral("a ×1");  // no expression: normalised, "=" would stay
    QCOMPARE(evaluator.rg_Evaluate(text), Evaluator::ErrorValue);
    QCOMPARE(text, QStringLiteral("a*1"));
}

void tst_expression_evaluator::matchesTheRewriting()
{
    // The order matters: the first 16 entries are the digits, the dot and the operators, and the
    // index computation below relies on that.
    static const QStringList pieces{
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),  QStringLiteral("5"),
        QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("."), QStringLiteral("+"),  QStringLiteral("-"),
        QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("%"), QStringLiteral("\\"), QStringLiteral("^"),
        QStringLiteral("&"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral(" "),  QStringLiteral("="),
        QStringLiteral("x"), QStringLiteral("×"), QStringLiteral("÷"), QStringLiteral("＝"), QStringLiteral("１"),
        QStringLiteral("a")};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Both objects are reused for all texts, so state left over from one evaluation would show up
    // in a later one.
    Evaluator evaluator;
    Reference reference;
    int values = 0;
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = int(random() % 41);
        for (int k = 0; k < length; ++k) {
            // Digits and operators more often than the rest.
            const unsigned pick = random() % 100;
            // Picks below 70 stay within the first 16 pieces; 70 to 99 wrap over all 26, so 77
            // gives "a" and 94 gives "(".
            const qsizetype index = pick < 70 ? qsizetype(pick % 16) : qsizetype(pick % pieces.size());
            text += pieces[index];
        }
        QString ours = text;
        QString theirs = text;
        const double expected = reference.evaluate(theirs);
        const double got = evaluator.rg_Evaluate(ours);
        values += got != Evaluator::ErrorValue ? 1 : 0;
        // The values are compared exactly, not with the tolerance of QCOMPARE, and the rewritten
        // texts must agree too.
        if (!(got == expected || (std::isnan(got) && std::isnan(expected))) || ours != theirs)
            QFAIL(qPrintable(
                QStringLiteral("%1: %2 (%3) against %4 (%5)")
                    .arg(text, QString::number(got, 'g', 17), ours, QString::number(expected, 'g', 17), theirs)));
    }
    // Enough of the texts are expressions for the comparison to mean something.
    QVERIFY2(values > 4000, qPrintable(QString::number(values)));
}

void tst_expression_evaluator::readingAndWritingAgreeWithTheRewriting_data()
{
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const QString& text) { QTest::newRow(name) << text; };
    // Numbers read exactly and through the general conversion, on both sides of 2^53 digits
    // and of 22 decimals, the last bit made visible.
    row("below 2^53", QStringLiteral("9007199254740991+0.5"));
    // 2^53 is 9007199254740992, so this odd number has no exact double and must be rounded while
    // reading.
    row("above 2^53", QStringLiteral("9007199254740993+0"));
    // Doubles of this size are 0.125 apart. Subtracting the whole part lets an error of one bit
    // stand out against the tolerance of QCOMPARE.
    row("above 2^53 with decimals", QStringLiteral("900719925474099.7-900719925474099"));
    row("22 decimals", QStringLiteral("0.0000000000000000000007*10^37-7000000000000000"));
    row("23 decimals", QStringLiteral("0.00000000000000000000007*10^38-7000000000000000"));
    row("long decimal", QStringLiteral("1.0000000000000000000000001-1"));
    row("leading zeros", QStringLiteral("00000000000000000000000007.50-0.5"));
    // Whole and fractional values written beside a run: a bracket's value and digits after it.
    row("whole value beside digits", QStringLiteral("(2^53)5+1"));
    row("huge whole value beside digits", QStringLiteral("(10^25)3+0"));
    // The text becomes "2-5(3)", then "2-53": the minus turns into an operator after the 2, and
    // the 3 lengthens the 5. The result is -51.
    row("negative value beside a run", QStringLiteral("2(0-5)(3)"));
    row("fraction beside digits", QStringLiteral("(7/2)(1)*2"));
    row("run ending in a dot", QStringLiteral("5.(2*3)+(1-1)5"));
    // The inner value joins the 2 before it, giving "(27*2)-1" and so 53.
    row("inner bracket beside a run", QStringLiteral("(2(3+4)*2)-1"));
    row("open brackets keep their text", QStringLiteral("1+(2*(3+4)-(5"));
    row("open bracket after a run", QStringLiteral("3(2+1"));
    // Signs where the text handed on to the next class ends.
    row("sign after another class", QStringLiteral("2*-3^2+1"));
    // Each power changes what the next sign belongs to: -3^2 leaves "-1.-1.9^2^2", where the next
    // base is -1.9.
    row("sign after a dot", QStringLiteral("-1.-1.-3^2^2^2"));
    row("minus after a digit", QStringLiteral("2^2-3^2-1"));
    // Long lines: running values written and read again, classes mixed.
    QString sum;
    QString mixed;
    for (int i = 1; i <= 300; ++i) {
        sum += (i > 1 ? QStringLiteral("+0.") : QStringLiteral("0.")) + QString::number(i);
        // The cycles of 8 operators, 17 numbers and a dot at every 11th place share no factor, so
        // their combination does not repeat within 300 steps. In "--" the second minus is the sign
        // of the next number.
        static const char* const ops[] = {"+", "*", "-", "/", "--", "^", "+", "%"};
        mixed += QString::number(1 + i % 17) + QLatin1String(i % 11 == 0 ? "." : "") + QLatin1String(ops[i % 8]);
    }
    row("long sum of fractions", sum);
    // The loop ends on an operator, so the final "1" supplies its right operand.
    row("long mixed line", mixed + QStringLiteral("1"));
}

// Each side gets its own copy, because both rewrite their argument and the rewritten texts are
// compared as well.
void tst_expression_evaluator::readingAndWritingAgreeWithTheRewriting()
{
    QFETCH(QString, text);
    Evaluator evaluator;
    Reference reference;
    QString ours = text;
    QString theirs = text;
    const double expected = reference.evaluate(theirs);
    QCOMPARE(evaluator.rg_Evaluate(ours), expected);
    QCOMPARE(ours, theirs);
}

// A depth of 100000 would exhaust the stack of an evaluator that recursed for each bracket.
// Reference takes no part; it searches from the start for each pair, so its time would grow with
// the square of the depth.
void tst_expression_evaluator::deepBrackets()
{
    Evaluator evaluator;
    QString text = QString(100000, QLatin1Char('(')) + QStringLiteral("1+2") + QString(100000, QLatin1Char(')'));
    QCOMPARE(evaluator.rg_Evaluate(text), 3.0);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the definition.
QTEST_MAIN(tst_expression_evaluator)
#include "tst_expression_evaluator.moc"
