#pragma once
// The editor's arithmetic: the value of a line of decimal numbers, eight two-operand operators
// ("^" power, "&" square root, "%" remainder, "\" integer division, "*", "/", "+", "-"), brackets
// and a few alternative signs (full-width forms, "×", "x", "÷", "。"). The text is normalised, then
// reduced as a text would be rewritten: innermost brackets first, then per class of operators
// (^ & before % \ before * / before + -) the leftmost operand-operator-operand group, each value
// written back as plain decimal text, which later groups read again. A "-" is a number's sign
// where it does not follow a digit. Works on tokens as they are read, the four classes chained,
// without recursion, and independently of the locale.
#include <QString>
#include <QStringView>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraShuZhiBiaoDaShiYunSuanLei {
public:
    // The answer for a text that is no expression or whose value is not a finite number.
    static constexpr double ErrorValue = -2147483648.0;

    // The value rounded to 10 decimals, or ErrorValue. The argument is rewritten to the
    // normalised expression: full-width forms folded, blanks removed, "×" and "x" as "*", "÷" as
    // "/", and, when the checks passed, "=" removed.
    double rg_Evaluate(QString& expression);

    // The normalisation that comes before the checks (full width, blanks, alternative signs).
    static void normalise(QString& text);
    // Rounding to n decimals: magnitudes up to 0.000001 and values too large to scale stay as
    // they are; otherwise half away from zero after adding 0.000001 to the scaled magnitude.
    static double roundTo(double value, int decimals);
    // The number a text begins with (optional sign, digits with at most one dot); 0 when it does
    // not begin with one. Too many digits give infinity.
    static double leadingNumber(QStringView text);
};

}  // namespace rg_Velmora_MingLingJi
