#include "editor/expression_evaluator.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rg_Velmora_MingLingJi {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isRunChar(char16_t c) { return isDigit(c) || c == u'.'; }
bool isOperator(char16_t c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%' || c == u'\\' || c == u'^' || c == u'&';
}

// Powers of ten a double holds exactly.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t twoTo53 = std::uint64_t(1) << 53;

// The number a run of digits and dots begins with: digits, at most one dot, digits. Too many
// digits give infinity.
template <typename Char> double runValue(const Char* begin, const Char* end)
{
    const Char* p = begin;
    bool digits = false;
    bool wholeNonZero = false;
    // The digits as one integer while it stays below 2^53, and the count of decimals.
    std::uint64_t mantissa = 0;
    bool exact = true;
    int decimals = 0;
    const auto take = [&](Char c) {
        digits = true;
        if (exact) {
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
            exact = mantissa < twoTo53;
        }
    };
    while (p != end && *p >= '0' && *p <= '9') {
        wholeNonZero = wholeNonZero || *p != '0';
        take(*p++);
    }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && *p >= '0' && *p <= '9') {
            ++decimals;
            take(*p++);
        }
    }
    if (!digits)
        return 0.0;
    // Both operands exact, so the one division is the correctly rounded value the full
    // conversion gives.
    if (exact && decimals < int(std::size(exactPowersOfTen)))
        return double(mantissa) / exactPowersOfTen[decimals];
    const std::string text(begin, p);
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    Q_UNUSED(stop)
    if (ec == std::errc::result_out_of_range)
        return wholeNonZero ? HUGE_VAL : 0.0;
    return value;
}

// Appends the plain decimal text of a value: fixed with 15 decimals, trailing zeros and dot
// removed, "-0" as "0".
void appendPlainText(std::string& out, double value)
{
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 15);
    if (ec != std::errc())
        return;
    if (std::string_view(buf, std::size_t(end - buf)).find('.') != std::string_view::npos) {
        while (end != buf && end[-1] == '0')
            --end;
        if (end != buf && end[-1] == '.')
            --end;
    }
    if (std::string_view(buf, std::size_t(end - buf)) == "-0")
        out += '0';
    else
        out.append(buf, end);
}

// One piece of the text: a run of digits and dots, or one other character. A run's text is a
// slice of the expression or of the texts written while evaluating; a computed whole number
// keeps only its value until a run beside it needs its text, since that text reads back as the
// same value.
struct Token {
    enum class Source : char { Expression, Written, ValueOnly };
    std::size_t begin = 0;  // the run's text: [begin, begin + length) of its source
    std::size_t length = 0;
    double value = 0;  // the run's number, once known
    char op = 0;       // 0 for a run
    Source source = Source::Expression;
    bool known = false;
    bool isRun() const { return op == 0; }
};
using Tokens = std::vector<Token>;
constexpr std::size_t smallReserve = 16;

Token opToken(char op)
{
    Token token;
    token.op = op;
    return token;
}

// What the tokens' texts live in.
struct Texts {
    const QChar* expression = nullptr;
    std::string written;
};

// Appends a run's text to out.
void appendRunText(const Token& token, const Texts& texts, std::string& out)
{
    switch (token.source) {
    case Token::Source::Expression:
        for (std::size_t i = 0; i < token.length; ++i)
            out += char(texts.expression[token.begin + i].unicode());
        break;
    case Token::Source::Written:
        out.append(texts.written, token.begin, token.length);
        break;
    case Token::Source::ValueOnly:
        appendPlainText(out, token.value);
        break;
    }
}

double runValue(Token& token, const Texts& texts)
{
    if (!token.known) {
        if (token.source == Token::Source::Expression) {
            const char16_t* text = reinterpret_cast<const char16_t*>(texts.expression) + token.begin;
            token.value = runValue(text, text + token.length);
        } else {
            const char* text = texts.written.data() + token.begin;
            token.value = runValue(text, text + token.length);
        }
        token.known = true;
    }
    return token.value;
}

bool endsWithDigit(const Token& token, const Texts& texts)
{
    if (!token.isRun() || token.length == 0)
        return token.isRun() && token.source == Token::Source::ValueOnly;  // a whole number's text
    const std::size_t last = token.begin + token.length - 1;
    if (token.source == Token::Source::Expression)
        return isDigit(texts.expression[last].unicode());
    return isDigit(char16_t(texts.written[last]));
}

// A consumed run's text is given back when it is the last one written (as the running value of
// a long sum is), so the written texts do not grow with every step. No other token shares it:
// tokens are only copied from places that are not read again.
void release(const Token& token, Texts& texts)
{
    if (token.source == Token::Source::Written && token.begin + token.length == texts.written.size())
        texts.written.resize(token.begin);
}

// Texts put side by side read as one number: the run after is appended to the run before.
void join(Token& before, const Token& after, Texts& texts)
{
    std::string text;
    appendRunText(before, texts, text);
    appendRunText(after, texts, text);
    before.begin = texts.written.size();
    before.length = text.size();
    before.source = Token::Source::Written;
    before.known = false;
    texts.written += text;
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

// The class of an operator, 1 to 4 (tightest first); 0 for anything else.
int classOf(char op)
{
    switch (op) {
    case '^':
    case '&':
        return 1;
    case '%':
    case '\\':
        return 2;
    case '*':
    case '/':
        return 3;
    case '+':
    case '-':
        return 4;
    default:
        return 0;
    }
}

// The four operator classes applied to a text that arrives token by token, as four passes over
// the whole text would apply them: within a class, each group whose right operand has just
// arrived is replaced by its value at once (the leftmost group, since an earlier start would
// have ended earlier), and the result of one class goes on to the next as soon as nothing that
// may still arrive can change it. So a long text needs memory only for what is still open.
class Reducer {
public:
    // present[k] tells whether the text holds operators of class k + 1 at all; a class that has
    // none lets everything through unchanged.
    Reducer(Texts& texts, const bool (&present)[4]) : m_texts(texts)
    {
        for (int pass = 0; pass < 4; ++pass)
            m_present[pass] = present[pass];
    }

    void reset()
    {
        for (Tokens& pending : m_pending)
            pending.clear();
    }

    // False when a value is not finite.
    bool push(const Token& token) { return pushInto(0, token); }

    // The reduced text, after everything has arrived; nullptr when a value is not finite.
    const Tokens* finish()
    {
        for (int pass = 0; pass < 3; ++pass) {
            if (!sendOn(pass))
                return nullptr;
        }
        return &m_pending[3];
    }

private:
    bool sendOn(int pass)
    {
        Tokens& tokens = m_pending[pass];
        for (const Token& token : tokens) {
            if (!pushInto(pass + 1, token))
                return false;
        }
        tokens.clear();
        return true;
    }

    // pass 0 to 3 applies the class pass + 1.
    bool pushInto(int pass, const Token& token)
    {
        while (pass < 3 && !m_present[pass])
            ++pass;
        const int cls = pass + 1;
        Tokens& t = m_pending[pass];
        if (t.capacity() == 0)
            t.reserve(smallReserve);  // one allocation for a short line instead of several
        if (token.isRun() && !t.empty() && t.back().isRun())
            join(t.back(), token, m_texts);
        else
            t.push_back(token);
        while (t.size() >= 3 && t.back().isRun()) {
            const std::size_t w = t.size();
            std::size_t left;
            bool negativeRight = false;
            if (!t[w - 2].isRun() && classOf(t[w - 2].op) == cls && t[w - 3].isRun()) {
                left = w - 3;
            } else if (w >= 4 && t[w - 2].op == '-' && !t[w - 3].isRun() && classOf(t[w - 3].op) == cls &&
                       t[w - 4].isRun()) {
                left = w - 4;
                negativeRight = true;
            } else {
                break;
            }
            const char op = t[left + 1].op;
            std::size_t start = left;
            double u = runValue(t[left], m_texts);
            // A "-" is a number's sign where no digit comes before it.
            if (left > 0 && t[left - 1].op == '-' && (left == 1 || !endsWithDigit(t[left - 2], m_texts))) {
                start = left - 1;
                u = -u;
            }
            double v = runValue(t[w - 1], m_texts);
            if (negativeRight)
                v = -v;
            double value = 0;
            if (!apply(op, u, v, value))
                return false;
            release(t[w - 1], m_texts);
            release(t[left], m_texts);
            // The value goes on as its plain text would read back: a whole number is that
            // number (its text is exact), anything else is written and read again.
            Token run;
            bool minus = false;
            if (value == std::trunc(value)) {
                minus = value < 0;  // -0 reads "0"
                run.source = Token::Source::ValueOnly;
                run.known = true;
                run.value = std::fabs(value);
            } else {
                run.source = Token::Source::Written;
                if (m_texts.written.capacity() < smallReserve * 4)
                    m_texts.written.reserve(smallReserve * 4);
                run.begin = m_texts.written.size();
                appendPlainText(m_texts.written, value);
                minus = m_texts.written[run.begin] == '-';
                if (minus)
                    m_texts.written.erase(run.begin, 1);
                run.length = m_texts.written.size() - run.begin;
            }
            t.resize(start);
            if (minus) {
                t.push_back(opToken('-'));
                t.push_back(run);
            } else if (!t.empty() && t.back().isRun()) {
                join(t.back(), run, m_texts);
            } else {
                t.push_back(run);
            }
        }
        // An operator of another class that cannot be a sign ends what this class can still
        // change: no group reaches back over it. What came up to it goes on to the next class.
        if (!token.isRun() && classOf(token.op) != cls &&
            (token.op != '-' || (t.size() >= 2 && endsWithDigit(t[t.size() - 2], m_texts))) && pass < 3)
            return sendOn(pass);
        return true;
    }

    Texts& m_texts;
    bool m_present[4] = {};
    Tokens m_pending[4];
};

}  // namespace

void rg_VelmoraShuZhiBiaoDaShiYunSuanLei::normalise(QString& text)
{
    const auto changes = [](char16_t c) {
        if (c > 32 && c < 0x7F)
            return c == u'x';  // the common case first
        return c <= 32 || c == 0x00A0 || c == 0x3000 || c == 0x3002 || (c >= 0xFF01 && c <= 0xFF5E) || c == 0x00D7 ||
               c == 0x00F7;
    };
    const qsizetype size = text.size();
    qsizetype read = 0;
    while (read < size && !changes(text.at(read).unicode()))
        ++read;
    if (read == size)
        return;  // nothing to fold, remove or replace: the text stays shared
    // In place: the text only shrinks.
    QChar* data = text.data();
    qsizetype write = read;
    for (; read < size; ++read) {
        char16_t c = data[read].unicode();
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
        data[write++] = QChar(c);
    }
    text.truncate(write);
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
    const qsizetype begin = i;
    while (i < text.size() && isRunChar(text[i].unicode()))
        ++i;
    const char16_t* data = text.utf16();
    const double value = runValue(data + begin, data + i);
    return negative ? -value : value;
}

double rg_VelmoraShuZhiBiaoDaShiYunSuanLei::rg_Evaluate(QString& expression)
{
    normalise(expression);
    bool digit = false;
    bool op = false;
    bool equals = false;
    bool present[4] = {false, false, false, true};  // the classes of operators the text holds
    for (QChar qc : std::as_const(expression)) {
        const char16_t c = qc.unicode();
        if (isDigit(c))
            digit = true;
        else if (isOperator(c))
            op = present[classOf(char(c)) - 1] = true;
        else if (c == u'=')
            equals = true;
        else if (c != u'.' && c != u'(' && c != u')')
            return ErrorValue;
    }
    if (!digit || !op)
        return ErrorValue;
    if (equals)
        expression.remove(QLatin1Char('='));

    Texts texts;
    texts.expression = expression.constData();
    Reducer reducer(texts, present);
    // Outside brackets the text goes to the reducer as it is read, a run held back while a run
    // may still join it (digits after a ")" or a bracket's value after a run).
    Token held;
    bool holding = false;
    const auto arrive = [&reducer, &held, &holding, &texts](const Token& token) {
        if (holding) {
            if (token.isRun()) {
                join(held, token, texts);
                return true;
            }
            holding = false;
            if (!reducer.push(held))
                return false;
        }
        if (token.isRun()) {
            held = token;
            holding = true;
            return true;
        }
        return reducer.push(token);
    };
    // Inside brackets: each ")" closes the last "(" still open before it; the text between is
    // reduced and takes the pair's place, side by side with what surrounds it. inside holds what
    // open brackets hold, open where each bracket's part of it begins.
    Tokens inside;
    std::vector<std::size_t> open;
    const auto add = [&inside, &open, &texts](const Token& token) {
        if (token.isRun() && inside.size() > open.back() && inside.back().isRun())
            join(inside.back(), token, texts);
        else
            inside.push_back(token);
    };
    Reducer bracketReducer(texts, present);
    const QChar* text = expression.constData();
    const std::size_t size = std::size_t(expression.size());
    for (std::size_t i = 0; i < size;) {
        const char16_t c = text[i].unicode();
        if (isRunChar(c)) {
            Token run;
            run.begin = i;
            while (i < size && isRunChar(text[i].unicode()))
                ++i;
            run.length = i - run.begin;
            if (open.empty()) {
                if (!arrive(run))
                    return ErrorValue;
            } else {
                add(run);
            }
            continue;
        }
        ++i;
        if (c == u'(') {
            open.push_back(inside.size());
        } else if (c == u')') {
            if (open.empty())
                return ErrorValue;  // a ")" that no "(" opens
            const std::size_t at = open.back();
            open.pop_back();
            bracketReducer.reset();
            for (std::size_t k = at; k < inside.size(); ++k) {
                if (!bracketReducer.push(inside[k]))
                    return ErrorValue;
            }
            const Tokens* value = bracketReducer.finish();
            if (!value)
                return ErrorValue;
            inside.resize(at);
            for (const Token& token : *value) {
                if (open.empty()) {
                    if (!arrive(token))
                        return ErrorValue;
                } else {
                    add(token);
                }
            }
        } else if (open.empty()) {
            if (!arrive(opToken(char(c))))
                return ErrorValue;
        } else {
            inside.push_back(opToken(char(c)));
        }
    }
    // A "(" left open stays in the text, with what follows it.
    std::size_t nextOpen = 0;
    for (std::size_t k = 0; k <= inside.size(); ++k) {
        for (; nextOpen < open.size() && open[nextOpen] == k; ++nextOpen) {
            if (!arrive(opToken('(')))
                return ErrorValue;
        }
        if (k < inside.size() && !arrive(inside[k]))
            return ErrorValue;
    }
    if (holding && !reducer.push(held))
        return ErrorValue;
    const Tokens* reduced = reducer.finish();
    if (!reduced)
        return ErrorValue;

    const Tokens& tokens = *reduced;
    double value = 0;
    std::size_t first = 0;
    bool negative = false;
    if (!tokens.empty() && (tokens[0].op == '-' || tokens[0].op == '+')) {
        negative = tokens[0].op == '-';
        first = 1;
    }
    if (first < tokens.size() && tokens[first].isRun()) {
        Token run = tokens[first];
        value = runValue(run, texts);
    }
    if (negative)
        value = -value;
    if (!std::isfinite(value))
        return ErrorValue;
    return roundTo(value, 10);
}

}  // namespace rg_Velmora_MingLingJi
