/*
 * Reads and prints numbers alike under any process locale. Reading copies the ASCII prefix of the
 * text and parses it with an explicit "C" locale; printing uses std::to_chars, which consults
 * none.
 */
#include "platform/numbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace plat {

namespace {

locale_t cLocale()
{
    static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

// The ASCII prefix that C parsing can use; the first non-ASCII unit ends it.
QByteArray asciiPrefix(QStringView text)
{
    QByteArray out;
    out.reserve(std::min<qsizetype>(text.size(), 512));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Ending here also prevents misreading: U+0131 narrowed to a char would become the digit
        // 1.
        if (u == 0 || u >= 0x80)
            break;
        out.append(char(u));
        if (out.size() >= 4096)  // no number is that long; keeps the copy bounded
            break;
    }
    return out;
}

}  // namespace

double parseDouble(QStringView text)
{
    const QByteArray ascii = asciiPrefix(text);
    return ::strtod_l(ascii.constData(), nullptr, cLocale());
}

qint64 parseInt64(QStringView text, int base)
{
    const QByteArray ascii = asciiPrefix(text);
    return ::strtoll_l(ascii.constData(), nullptr, base, cLocale());
}

qint32 parseInt32(QStringView text, int base)
{
    // The 64-bit parse saturates first, so larger overflows clamp the same way: "3000000000" gives
    // 2147483647.
    const qint64 v = parseInt64(text, base);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return qint32(v);
}

QString formatDouble(double value, char conversion, int precision)
{
    char buf[512];
    std::chars_format fmt;
    switch (conversion) {
    case 'f':
    case 'F':
        fmt = std::chars_format::fixed;
        break;
    case 'e':
    case 'E':
        fmt = std::chars_format::scientific;
        break;
    default:
        fmt = std::chars_format::general;
        break;
    }
    if (fmt == std::chars_format::general && precision == 0)
        precision = 1;  // as printf: %.0G prints one significant digit
    const auto res = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    // A result too long for buf comes back as an empty string: 1e300 in fixed notation takes 317
    // characters at precision 15, but 602 at precision 300.
    QString out = QString::fromLatin1(buf, res.ec == std::errc() ? res.ptr - buf : 0);
    // to_chars writes lower case only, so 1e+20 becomes 1E+20 here, and inf becomes INF.
    if (conversion == 'G' || conversion == 'E' || conversion == 'F')
        out = out.toUpper();
    return out;
}

}  // namespace plat
