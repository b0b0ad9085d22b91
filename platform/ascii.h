#pragma once
// ASCII-only text rules: letters A-Z and a-z compare without case, every other unit stays as it is,
// and hex digits read as their values. Names of charsets, tags, markers and keywords follow these
// rules, independent of the locale.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstring>

namespace plat {

// A-Z become a-z; every other unit is returned unchanged.
constexpr char16_t foldAscii(char16_t c) { return char16_t(c - u'A') < 26 ? char16_t(c + 32) : c; }
// a-z become A-Z; every other unit is returned unchanged.
constexpr char16_t upperAscii(char16_t c) { return char16_t(c - u'a') < 26 ? char16_t(c - 32) : c; }

QString toLowerAscii(QStringView text);
QString toUpperAscii(QStringView text);

// Equal once A-Z are folded.
bool equalsAsciiNoCase(QStringView a, QStringView b);
// First index at or after from (a negative from counts as 0) where needle occurs with A-Z folded;
// -1 when none. An empty needle is found at from when from lies within the text.
qsizetype indexOfAsciiNoCase(QStringView text, QStringView needle, qsizetype from = 0);
// Last index where needle occurs with A-Z folded and ends at or before end; -1 when none.
qsizetype lastIndexOfAsciiNoCase(QStringView text, QStringView needle, qsizetype end);

// The value of a hex digit 0-9, A-F, a-f; -1 for any other unit.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// No byte at or above 0x80 (zero bytes included).
bool plainAsciiBytes(QByteArrayView bytes);

// True when the eight bytes at p are all ASCII and none is zero: the fast path of the byte scanners,
// which copy or skip such runs whole.
inline bool eightPlainAsciiBytes(const unsigned char* p)
{
    quint64 word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080ULL) == 0 && ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) == 0;
}

}  // namespace plat
