// The editor's expression evaluator: a million short expressions on one evaluator and thread, a
// sum of 500 000 terms on one line, and 100 000 nested brackets.
#include "bench_support.h"
#include "editor/expression_evaluator.h"

#include <QStringList>

#include <cstdio>
#include <random>

using rg_Velmora_MingLingJi::rg_VelmoraShuZhiBiaoDaShiYunSuanLei;

// Each workload is built before its clock starts, so the times cover evaluation alone; all three
// share one evaluator.
int main()
{
    using namespace benchsupport;
    // The fixed seed yields the same expressions in every run, which keeps the printed checksum
    // comparable between runs.
    std::mt19937 random(7);
    const char ops[] = {'+', '-', '*', '/'};
    QStringList texts;
    texts.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        const int operands = 2 + int(random() % 5);
        // About one expression in three gets a bracket pair around two neighbouring operands; with
        // 4 operands it opens before operand 0, 1 or 2, so its partner always exists.
        const int bracketAt = random() % 3 == 0 ? int(random() % (operands - 1)) : -1;
        QString text;
        for (int k = 0; k < operands; ++k) {
            if (k > 0)
                text += QLatin1Char(ops[random() % 4]);
            if (k == bracketAt)
                text += QLatin1Char('(');
            text += QString::number(random() % 10000);
            if (random() % 5 == 0)
                text += QLatin1Char('.') + QString::number(random() % 100);
            // Without the second test, the -1 that means no bracket would match k == 0 and add a
            // stray closing bracket.
            if (k == bracketAt + 1 && bracketAt >= 0)
                text += QLatin1Char(')');
        }
        texts << text + QLatin1Char('=');
    }
    rg_VelmoraShuZhiBiaoDaShiYunSuanLei evaluator;
    double sum = 0;
    auto start = Clock::now();
    for (QString& text : texts)
        sum += evaluator.rg_Evaluate(text);
    const double shortMs = msSince(start);

    QString terms;
    terms.reserve(500000 * 5);
    // The terms cycle through 1 to 997: 501 full cycles of 497503 plus 1 to 503 (126756) make
    // 249375759, the value to expect.
    for (int i = 0; i < 500000; ++i)
        terms += (i ? QStringLiteral("+") : QString()) + QString::number(1 + i % 997);
    start = Clock::now();
    const double total = evaluator.rg_Evaluate(terms);
    const double sumMs = msSince(start);

    // The brackets leave the value at 3, so a different printed figure means the nesting was
    // misread.
    QString nested = QString(100000, QLatin1Char('(')) + QStringLiteral("1+2") + QString(100000, QLatin1Char(')'));
    start = Clock::now();
    const double three = evaluator.rg_Evaluate(nested);
    const double nestedMs = msSince(start);

    std::printf("1 000 000 short expressions: %.0f ms (goal < 3000; checksum %.4f)\n", shortMs, sum);
    std::printf("sum of 500 000 terms: %.0f ms (goal < 1000; value %.0f)\n", sumMs, total);
    std::printf("100 000 nested brackets: %.0f ms (goal < 1000; value %.0f)\n", nestedMs, three);
    return 0;
}
