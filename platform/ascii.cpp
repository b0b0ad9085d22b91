/*
 * Converts, compares and searches UTF-16 text with only A-Z and a-z paired, through the folding
 * functions of ascii.h. The comparison and both searches settle the range first and leave the
 * unit-by-unit check to matchesAt. The byte scan stands apart from these.
 */
#include "platform/ascii.h"

#include <algorithm>

namespace plat {

namespace {

// Tests no bounds: the caller ensures that at + needle.size() stays within text. An empty needle
// matches.
bool matchesAt(QStringView text, qsizetype at, QStringView needle)
{
    for (qsizetype k = 0; k < needle.size(); ++k)
        if (foldAscii(text[at + k].unicode()) != foldAscii(needle[k].unicode()))
            return false;
    return true;
}

}  // namespace

QString toLowerAscii(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        o[i] = QChar(foldAscii(text[i].unicode()));
    return out;
}

QString toUpperAscii(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        o[i] = QChar(upperAscii(text[i].unicode()));
    return out;
}

bool equalsAsciiNoCase(QStringView a, QStringView b) { return a.size() == b.size() && matchesAt(a, 0, b); }

qsizetype indexOfAsciiNoCase(QStringView text, QStringView needle, qsizetype from)
{
    from = std::max<qsizetype>(from, 0);
    const qsizetype m = needle.size();
    if (m == 0)
        return from <= text.size() ? from : -1;
    const char16_t first = foldAscii(needle[0].unicode());
    for (qsizetype i = from; i + m <= text.size(); ++i)
        if (foldAscii(text[i].unicode()) == first && matchesAt(text, i, needle))
            return i;
    return -1;
}

bool plainAsciiBytes(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The mask tests the top bits of eight bytes at once; 13 bytes take one word and five single
    // steps.
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

qsizetype lastIndexOfAsciiNoCase(QStringView text, QStringView needle, qsizetype end)
{
    // With 10 units, end 6 and a needle of 2 the search starts at 4; a needle that does not fit
    // starts below 0 and gives -1.
    for (qsizetype at = std::min(end, text.size()) - needle.size(); at >= 0; --at)
        if (matchesAt(text, at, needle))
            return at;
    return -1;
}

}  // namespace plat
