#include "editor/expression_evaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace rg_Velmora_MingLingJi {

namespace {

// One piece of the text: a run of digits and dots, or one other character.
struct Token {
    char op = 0;  // 0 for a run
    std::string run;
    bool isRun() const { return op == 0; }
};
using Tokens = std::vector<Token>;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isRunChar(char16_t c) { return isDigit(c) || c == u'.'; }
bool isOperator(char16_t c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%' || c == u'\\' || c == u'^' || c == u'&';
}

// The number a run of digits and dots begins with: digits, at most one dot, digits.
double runValue(const char* begin, const char* end)
{
    const char* p = begin;
    bool digits = false;
    bool wholeNonZero = false;
    while (p != end && *p >= '0' && *p <= '9') {
        wholeNonZero = wholeNonZero || *p != '0';
        digits = true;
        ++p;
    }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && *p >= '0' && *p <= '9') {
            digits = true;
            ++p;
        }
    }
    if (!digits)
        return 0.0;
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(begin, p, value, std::chars_format::fixed);
    Q_UNUSED(stop)
    if (ec == std::errc::result_out_of_range)
        return wholeNonZero ? HUGE_VAL : 0.0;
    return value;
}
double runValue(const std::string& run) { return runValue(run.data(), run.data() + run.size()); }

// Plain decimal text of a value: fixed with 15 decimals, trailing zeros and dot removed, "-0" as "0".
std::string plainText(double value)
{
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 15);
    if (ec != std::errc())
        return std::string();
    std::string text(buf, end);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

// Appends, joining a run to a run before it (texts put side by side read as one number).
void push(Tokens& out, Token&& token)
{
    if (token.isRun() && !out.empty() && out.back().isRun())
        out.back().run += token.run;
    else
        out.push_back(std::move(token));
}

// One operator's value; false for a value that is not finite, a zero divisor or a remainder
// by less than one.
bool apply(char op, double u, double w, double& result)
{
    if (!std::isfinite(u) || !std::isfinite(w))
        return false;
    if (op == '*' && (u == 0 || w == 0)) {
        result = 0;
        return true;
    }
    if (w == 0 && (op == '/' || op == '\\' || op == '%'))
        return false;
    switch (op) {
    case '^':
        result = std::pow(u, w);
        break;
    case '&':
        result = std::sqrt(u);
        break;
    case '%': {
        const double divisor = std::trunc(w);
        if (divisor == 0)
            return false;
        result = std::fmod(std::trunc(u), divisor);
        break;
    }
    case '\\':
        result = (w < -0.000001 || w > 0.000001) ? std::trunc(u / w) : 0.0;
        break;
    case '*':
        result = u * w;
        break;
    case '/':
        result = u / w;
        break;
    case '+':
        result = u + w;
        break;
    default:
        result = u - w;
        break;
    }
    return std::isfinite(result);
}

bool inClass(char op, int cls)
{
    switch (cls) {
    case 1:
        return op == '^' || op == '&';
    case 2:
        return op == '%' || op == '\\';
    case 3:
        return op == '*' || op == '/';
    default:
        return op == '+' || op == '-';
    }
}

// A "-" at index i is a sign when nothing or no digit comes before it.
bool signAt(const Tokens& t, size_t i)
{
    if (t[i].op != '-')
        return false;
    if (i == 0)
        return true;
    const Token& before = t[i - 1];
    return !(before.isRun() && !before.run.empty() && before.run.back() >= '0' && before.run.back() <= '9');
}

// Replaces every group of one operator class, leftmost first. False when a value is not finite.
// Works in place: the reduced text never runs ahead of the tokens still to be read.
bool applyClass(Tokens& tokens, int cls)
{
    size_t w = 0;  // tokens[0, w) are the reduced text so far
    const auto put = [&tokens, &w](Token&& token) {
        if (token.isRun() && w > 0 && tokens[w - 1].isRun())
            tokens[w - 1].run += token.run;
        else
            tokens[w++] = std::move(token);
    };
    for (size_t r = 0; r < tokens.size(); ++r) {
        put(Token(std::move(tokens[r])));
        // A group is complete when its right operand is the last token: the leftmost one, since
        // an earlier start would have ended earlier.
        while (w >= 3 && tokens[w - 1].isRun()) {
            size_t left;
            bool negativeRight = false;
            if (!tokens[w - 2].isRun() && inClass(tokens[w - 2].op, cls) && tokens[w - 3].isRun()) {
                left = w - 3;
            } else if (w >= 4 && tokens[w - 2].op == '-' && !tokens[w - 3].isRun() && inClass(tokens[w - 3].op, cls) &&
                       tokens[w - 4].isRun()) {
                left = w - 4;
                negativeRight = true;
            } else {
                break;
            }
            const char op = tokens[left + 1].op;
            size_t start = left;
            double u = runValue(tokens[left].run);
            if (left >= 1 && signAt(tokens, left - 1)) {
                start = left - 1;
                u = -u;
            }
            double v = runValue(tokens[w - 1].run);
            if (negativeRight)
                v = -v;
            double value = 0;
            if (!apply(op, u, v, value))
                return false;
            std::string text = plainText(value);
            w = start;
            if (!text.empty() && text[0] == '-') {
                tokens[w++] = Token{'-', {}};
                text.erase(0, 1);
                tokens[w++] = Token{0, std::move(text)};
            } else {
                put(Token{0, std::move(text)});
            }
        }
    }
    tokens.resize(w);
    return true;
}

bool reduceWithoutBrackets(Tokens& tokens)
{
    for (int cls = 1; cls <= 4; ++cls) {
        // A class whose operators do not occur has nothing to reduce.
        const bool present = std::any_of(tokens.begin(), tokens.end(), [cls](const Token& token) {
            return !token.isRun() && inClass(token.op, cls);
        });
        if (present && !applyClass(tokens, cls))
            return false;
    }
    return true;
}

}  // namespace

void rg_VelmoraShuZhiBiaoDaShiYunSuanLei::normalise(QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar qc : std::as_const(text)) {
        char16_t c = qc.unicode();
        if (c == 0x3000)
            c = u' ';
        else if (c == 0x3002)
            c = u'.';
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c = char16_t(c - 0xFEE0);
        if (c <= 32 || c == 0x00A0 || c == 0x3000)
            continue;
        if (c == 0x00D7 || c == u'x')
            c = u'*';
        else if (c == 0x00F7)
            c = u'/';
        out.append(QChar(c));
    }
    text = out;
}

double rg_VelmoraShuZhiBiaoDaShiYunSuanLei::roundTo(double value, int decimals)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude > 0.000001))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = magnitude * scale + 0.000001;
    // Beyond 2^52 a double has no fraction left to round.
    if (!(scaled < 4503599627370496.0))
        return value;
    double whole = 0;
    const double fraction = std::modf(scaled, &whole);
    const double rounded = (fraction >= 0.5 ? whole + 1 : whole) / scale;
    return value < 0 ? -rounded : rounded;
}

double rg_VelmoraShuZhiBiaoDaShiYunSuanLei::leadingNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string run;
    while (i < text.size() && isRunChar(text[i].unicode()))
        run += char(text[i++].unicode());
    const double value = runValue(run);
    return negative ? -value : value;
}

double rg_VelmoraShuZhiBiaoDaShiYunSuanLei::rg_Evaluate(QString& expression)
{
    normalise(expression);
    bool digit = false;
    bool op = false;
    for (QChar qc : std::as_const(expression)) {
        const char16_t c = qc.unicode();
        if (isDigit(c))
            digit = true;
        else if (isOperator(c))
            op = true;
        else if (c != u'.' && c != u'(' && c != u')' && c != u'=')
            return ErrorValue;
    }
    if (!digit || !op)
        return ErrorValue;
    expression.remove(QLatin1Char('='));

    // Brackets: each ")" closes the last "(" still open before it; the text between is reduced
    // and takes the pair's place, side by side with what surrounds it.
    Tokens out;
    out.reserve(size_t(expression.size()));
    std::vector<size_t> open;
    for (QChar qc : std::as_const(expression)) {
        const char16_t c = qc.unicode();
        if (isRunChar(c)) {
            if (!out.empty() && out.back().isRun())
                out.back().run += char(c);
            else
                out.push_back(Token{0, std::string(1, char(c))});
        } else if (c == u'(') {
            open.push_back(out.size());
            out.push_back(Token{'(', {}});
        } else if (c == u')') {
            if (open.empty())
                return ErrorValue;  // a ")" that no "(" opens
            const size_t at = open.back();
            open.pop_back();
            Tokens inner(std::make_move_iterator(out.begin() + qsizetype(at) + 1), std::make_move_iterator(out.end()));
            out.resize(at);
            if (!reduceWithoutBrackets(inner))
                return ErrorValue;
            for (Token& token : inner)
                push(out, std::move(token));
        } else {
            out.push_back(Token{char(c), {}});
        }
    }
    if (!reduceWithoutBrackets(out))
        return ErrorValue;

    double value = 0;
    size_t first = 0;
    bool negative = false;
    if (!out.empty() && (out[0].op == '-' || out[0].op == '+')) {
        negative = out[0].op == '-';
        first = 1;
    }
    if (first < out.size() && out[first].isRun())
        value = runValue(out[first].run);
    if (negative)
        value = -value;
    if (!std::isfinite(value))
        return ErrorValue;
    return roundTo(value, 10);
}

}  // namespace rg_Velmora_MingLingJi
