/*
 * Turns the bytes of text files into UTF-16 text and back, and decides which encoding the bytes
 * are in. A name is first resolved ("ANSI", "UTF8") and then mapped to a Kind, which picks the
 * decoder or encoder; names outside the built-in kinds go to the platform converters and must be
 * checked as known first. Detection looks at marks and zero bytes in the first three bytes, then
 * at counts of UTF-8 sequences, then at default charsets. Large files take two passes through a
 * small buffer, and the counter and decoder for pieces carry bytes over the borders so that the
 * result equals a whole-block decode. Encoding names are in-out parameters: an empty one asks for
 * detection, and the resolved name is handed back.
 */
#include "engine/encodings.h"

#include "config/code_page_table.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/document_write.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "util/text_helpers.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#include <cstring>

namespace rg_Velmora_MingLingJi {

namespace {

// decodeUtf16 and textBytes copy memory without swapping and treat it as little-endian; on a
// big-endian host both UTF-16 kinds would come out reversed.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16LE blocks are copied as host code units");

// Named is the catch-all for names kindOf does not recognise, and the one kind whose charset may
// be unknown; isKnown must pass before decodeAs or encodeAs is called with it.
enum class Kind { System, Utf8, Utf16Le, Utf16Be, Named };

// Upper-cased by rg_GetCodePageName, which lets kindOf compare it directly with an upper-cased
// name. It may be empty, and kindOf and detectFallback both allow for that.
QString systemCharsetName() { return rg_GetCodePageName(plat::systemCodePage()); }

// Both texts are menu wordings, not charset names. effectiveDefault turns them into an empty
// string, which the rest of the code reads as "no default given".
bool meansSystemDefault(const QString& charset)
{
    return charset == QStringLiteral("系统默认") || charset == QStringLiteral("默认");
}

// "ANSI" becomes the default charset (or the system charset), "UTF8" becomes "UTF-8".
void resolveName(QString& name, const QString& defaultCharset, const QString& systemName)
{
    // The upper-cased copy serves the comparison alone: a name that is neither of the two keeps
    // its own spelling.
    const QString up = plat::toUpperAscii(name);
    if (up == u"ANSI")
        name = defaultCharset.isEmpty() ? systemName : defaultCharset;
    else if (up == u"UTF8")
        name = QStringLiteral("UTF-8");
}

Kind kindOf(const QString& name, const QString& systemName)
{
    const QString up = plat::toUpperAscii(name);
    // Tested before the fixed names, so where the system charset is itself called UTF-8, "UTF-8"
    // gives System and not Utf8. The empty check keeps an empty name from matching a system
    // charset that has no name.
    if (!systemName.isEmpty() && up == systemName)
        return Kind::System;
    if (up == u"UTF-8")
        return Kind::Utf8;
    if (up == u"UTF-16" || up == u"UTF-16LE")
        return Kind::Utf16Le;
    if (up == u"UTF-16BE")
        return Kind::Utf16Be;
    // No check is made here that a converter exists for the name.
    return Kind::Named;
}

QByteArray charsetBytes(const QString& name) { return name.toUtf8(); }

void cutAtZeroUnit(QString& text, bool* cut = nullptr)
{
    // Works on decoded units, so it also suits UTF-16, where a zero byte alone is usually half of
    // an ordinary character. Text without a zero unit stays as it is and cut becomes false.
    const qsizetype z = text.indexOf(QChar(0));
    if (cut)
        *cut = z >= 0;
    if (z >= 0)
        text.truncate(z);
}

// Makes a copy of its own, two bytes a unit, without a mark or terminator; callers may swap or
// store it without touching the text.
QByteArray textBytes(QStringView text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Units of a UTF-16 block; a lone last byte is a truncated character and becomes U+FFFD.
QString decodeUtf16(QByteArrayView b, bool bigEndian)
{
    // Five bytes give two units from the first four bytes and a third, U+FFFD, for the lone fifth.
    const qsizetype units = b.size() / 2;
    const bool odd = b.size() & 1;
    QString out(units + (odd ? 1 : 0), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    // An empty view may carry a null pointer, which memcpy must not be given even for a length of
    // zero.
    if (units)
        std::memcpy(d, b.data(), size_t(units) * 2);
    if (bigEndian) {
        for (qsizetype i = 0; i < units; ++i)
            d[i] = qbswap(d[i]);
    }
    // Written after the swap loop, which covers just the whole units; swapped along with them it
    // would become U+FDFF.
    if (odd)
        d[units] = 0xFFFD;
    return out;
}

// Swaps unit by unit, so the two halves of a surrogate pair keep their order. No mark is added;
// encodeTextForFile does that.
QByteArray encodeUtf16(QStringView text, bool bigEndian)
{
    QByteArray out = textBytes(text);
    if (bigEndian) {
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < text.size(); ++i)
            d[i] = qbswap(d[i]);
    }
    return out;
}

// A line feed (never a trail byte) flushes a character still pending in a converter as U+FFFD.
QChar* flushPending(QStringDecoder& decoder, QChar* out)
{
    // With E4 B8 pending, the decoder writes U+FFFD and then the line feed; stepping back one unit
    // drops the line feed and keeps the U+FFFD. The buffer needs room for these extra units, which
    // is what the "+ 8" at the callers provides.
    QChar* end = decoder.appendToBuffer(out, QByteArrayView("\n", 1));
    return (end > out && end[-1] == u'\n') ? end - 1 : end;
}

}  // namespace

QString textFromUtf8(QByteArrayView bytes)
{
    // ConvertInitialBom keeps a leading EF BB BF as U+FEFF where Qt would otherwise drop it.
    // Removing the mark is left to the callers, who cut it off by its length before decoding.
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text(dec.requiredSpace(bytes.size()) + 8, Qt::Uninitialized);
    QChar* out = dec.appendToBuffer(text.data(), bytes);
    out = flushPending(dec, out);
    text.resize(out - text.constData());
    return text;
}

namespace {

QString decodeSystem(QByteArrayView b) { return plat::fromSystemBytes(b); }

// Any kind to text. Named charsets must be known (checked by the caller).
QString decodeAs(Kind kind, const QString& name, QByteArrayView b)
{
    switch (kind) {
    case Kind::System:
        return decodeSystem(b);
    case Kind::Utf8:
        return textFromUtf8(b);
    case Kind::Utf16Le:
        return decodeUtf16(b, false);
    case Kind::Utf16Be:
        return decodeUtf16(b, true);
    case Kind::Named:
        break;
    }
    // The outcome in ok is not looked at, since isKnown has already accepted the name.
    bool ok = false;
    return plat::decodeCharset(b, charsetBytes(name), &ok);
}

QByteArray encodeAs(Kind kind, const QString& name, QStringView text, bool* lossy)
{
    // Cleared up front because the three Unicode branches never write it.
    if (lossy)
        *lossy = false;
    switch (kind) {
    case Kind::System:
        return plat::toSystemBytes(text, lossy);
    case Kind::Utf8:
        return text.toUtf8();
    case Kind::Utf16Le:
        return encodeUtf16(text, false);
    case Kind::Utf16Be:
        return encodeUtf16(text, true);
    case Kind::Named:
        break;
    }
    bool ok = false;
    return plat::encodeCharset(text, charsetBytes(name), &ok, lossy);
}

// The converter lookup runs for Named alone; the built-in kinds need none.
bool isKnown(Kind kind, const QString& name) { return kind != Kind::Named || plat::isKnownCharset(charsetBytes(name)); }

// The length is tested first, so memcmp never reads behind a block shorter than the mark.
bool startsWith(QByteArrayView b, const char* mark, qsizetype len)
{
    return b.size() >= len && std::memcmp(b.data(), mark, size_t(len)) == 0;
}

// The plausibility walk, counted without walking. Steps only ever swallow continuation bytes
// (80..BF) after their first byte, so every other byte starts a step, and:
//   two-byte sequences   = lead C0..DF followed by a continuation byte,
//   three-byte sequences = lead E0..EF followed by two continuation bytes,
//   stray bytes          = the bytes of 0x80 or more that no sequence took.
// Each position is then tested on its own, which runs at memory speed.
struct Utf8Counts {
    // The three fields count sequences, not bytes. The bytes E4 B8 AD 41 give three = 1 and plain
    // = 1, and the two continuation bytes are accounted for later by the factor 3 in
    // plausibleFromCounts.
    qsizetype plain = 0, two = 0, three = 0;
};

// Counts the positions from..to but may look ahead as far as n, so a caller can leave the last
// positions out and still test the others against their real followers. For C3 A9 41, position 0
// adds to two, position 1 to nothing and position 2 to plain. A lead byte cut off by n adds to
// nothing.
inline void countScalar(const uchar* p, qsizetype from, qsizetype to, qsizetype n, Utf8Counts& c)
{
    for (qsizetype j = from; j < to; ++j) {
        const uchar b = p[j];
        c.plain += b < 0x80;
        const bool next = j + 1 < n && (p[j + 1] & 0xC0) == 0x80;
        c.two += (b & 0xE0) == 0xC0 && next;
        c.three += (b & 0xF0) == 0xE0 && next && j + 2 < n && (p[j + 2] & 0xC0) == 0x80;
    }
}

// Counts the positions [0, limit) of p[0..n).
void countUtf8(const uchar* p, qsizetype n, qsizetype limit, Utf8Counts& c)
{
    // The vector loop and countScalar apply the same tests to each position, so where one hands
    // over to the other does not change the counts. A limit of zero or less counts nothing, which
    // Utf8Counter relies on for short carries.
    qsizetype j = 0;
#ifdef __SSE2__
    const __m128i hi = _mm_set1_epi8(char(0x80));
    const __m128i contMask = _mm_set1_epi8(char(0xC0));
    const __m128i lead2Mask = _mm_set1_epi8(char(0xE0));
    const __m128i lead3Mask = _mm_set1_epi8(char(0xF0));
    const __m128i lead2 = _mm_set1_epi8(char(0xC0));
    const __m128i lead3 = _mm_set1_epi8(char(0xE0));
    const __m128i zero = _mm_setzero_si128();
    // Loading at q, q + 1 and q + 2 lines up sixteen positions with their next two bytes, so each
    // lane decides its own position without carrying state from one load to the next.
    const auto step = [&](const uchar* q, __m128i& accPlain, __m128i& accTwo, __m128i& accThree) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
        const __m128i isPlain = _mm_cmpeq_epi8(_mm_and_si128(b0, hi), zero);
        const __m128i c1 = _mm_cmpeq_epi8(_mm_and_si128(b1, contMask), hi);
        const __m128i c2 = _mm_cmpeq_epi8(_mm_and_si128(b2, contMask), hi);
        const __m128i isTwo = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(b0, lead2Mask), lead2), c1);
        const __m128i isThree =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(b0, lead3Mask), lead3), _mm_and_si128(c1, c2));
        // A comparison that holds gives FF in its lane, which is -1, so subtracting it adds one to
        // that lane's counter.
        accPlain = _mm_sub_epi8(accPlain, isPlain);
        accTwo = _mm_sub_epi8(accTwo, isTwo);
        accThree = _mm_sub_epi8(accThree, isThree);
    };
    const auto sum = [&](__m128i acc) {
        // The sum of absolute differences against zero adds up each half of the register into a
        // 64-bit number; the two halves are then added together.
        const __m128i s = _mm_sad_epu8(acc, zero);
        return qsizetype(_mm_cvtsi128_si64(s) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
    };
    // 64 positions a round, reading p[j..j+65]; at most 63 rounds before the byte counters are
    // summed up, so they never overflow. The prefetch keeps the memory busy ahead of the loads.
    while (j + 64 <= limit && j + 66 <= n) {
        __m128i accPlain = zero, accTwo = zero, accThree = zero;
        // A round adds at most 4 to a lane, so 63 rounds reach 252 and stay below the byte limit
        // of 255; a 64th could reach 256 and wrap to 0.
        for (int k = 0; k < 63 && j + 64 <= limit && j + 66 <= n; ++k, j += 64) {
            _mm_prefetch(reinterpret_cast<const char*>(p + j) + 1024, _MM_HINT_T0);
            step(p + j, accPlain, accTwo, accThree);
            step(p + j + 16, accPlain, accTwo, accThree);
            step(p + j + 32, accPlain, accTwo, accThree);
            step(p + j + 48, accPlain, accTwo, accThree);
        }
        c.plain += sum(accPlain);
        c.two += sum(accTwo);
        c.three += sum(accThree);
    }
#endif
    // Takes what the vector loop left over, including the last positions, whose look-ahead would
    // reach behind n, or the whole range in a build without SSE2.
    countScalar(p, j, limit, n, c);
}

// The counts over bytes that arrive in pieces: the last two positions of a piece wait for the
// bytes that follow them.
class Utf8Counter {
public:
    // Pieces may have any length, zero included. With E4 in one piece and B8 AD in the next, E4
    // waits in the carry, is counted as a three-byte lead once both followers are there, and B8 AD
    // become the new carry.
    void feed(const uchar* p, qsizetype n)
    {
        // Too short to supply two followers, so the byte joins the carry. At most three bytes are
        // held for a moment; the oldest is counted if it now has two behind it, and the last two
        // stay.
        if (n < 2) {
            for (qsizetype i = 0; i < n; ++i)
                m_carry[m_carryLen++] = p[i];
            countUtf8(m_carry, m_carryLen, m_carryLen - 2, m_counts);
            keepLast(m_carry, m_carryLen);
            return;
        }
        // The carried positions are counted here with the first two bytes of the new piece as
        // their followers. The limit m_carryLen keeps those two bytes from being counted now as
        // well as in the piece itself.
        if (m_carryLen) {
            uchar joint[4];
            std::memcpy(joint, m_carry, size_t(m_carryLen));
            std::memcpy(joint + m_carryLen, p, 2);
            countUtf8(joint, m_carryLen + 2, m_carryLen, m_counts);
        }
        countUtf8(p, n, n - 2, m_counts);
        m_carryLen = 0;
        keepLast(p, n);
    }
    // Counts learnt another way, for bytes before any fed.
    void add(const Utf8Counts& counts)
    {
        // The counts are plain sums, so adding totals is the same as having fed the bytes,
        // provided that no sequence runs from those bytes into the fed ones.
        m_counts.plain += counts.plain;
        m_counts.two += counts.two;
        m_counts.three += counts.three;
    }
    // Counts the last positions against the true end.
    Utf8Counts finish()
    {
        // The end of the carry is now the end of the data, so an unfinished lead counts as stray.
        // Emptying the carry makes a second call return the same counts.
        countUtf8(m_carry, m_carryLen, m_carryLen, m_counts);
        m_carryLen = 0;
        return m_counts;
    }

private:
    void keepLast(const uchar* p, qsizetype n)
    {
        const qsizetype k = std::min<qsizetype>(n, 2);
        // memmove, because the one-byte path of feed passes m_carry itself and the ranges can
        // overlap.
        std::memmove(m_carry, p + n - k, size_t(k));
        m_carryLen = int(k);
    }
    Utf8Counts m_counts;
    uchar m_carry[4] = {};
    int m_carryLen = 0;
};

// Says yes when the recognised sequences outnumber the stray bytes. Ten bytes with 4 plain, one
// three-byte sequence and 3 strays give valid 1 and invalid 3, so no. A tie is no, and so are pure
// ASCII and an empty block, both through plain == n. A four-byte sequence counts as four strays
// and needs at least five shorter sequences to outweigh it.
bool plausibleFromCounts(const Utf8Counts& c, qsizetype n)
{
    const qsizetype valid = c.two + c.three;
    const qsizetype invalid = (n - c.plain) - 2 * c.two - 3 * c.three;
    return c.plain != n && invalid < valid;
}

// What the bytes of a block without a mark look like.
enum class BodyLook { Utf8, PlainAscii, Other };

BodyLook lookFromCounts(const Utf8Counts& c, qsizetype n)
{
    if (plausibleFromCounts(c, n))
        return BodyLook::Utf8;
    // An empty block has plain == n == 0 and so counts as PlainAscii.
    return c.plain == n ? BodyLook::PlainAscii : BodyLook::Other;
}

BodyLook lookOf(QByteArrayView bytes)
{
    Utf8Counts c;
    countUtf8(reinterpret_cast<const uchar*>(bytes.data()), bytes.size(), bytes.size(), c);
    return lookFromCounts(c, bytes.size());
}

}  // namespace

// False for pure ASCII too: it asks whether the bytes give evidence of UTF-8, not whether they
// would decode as such.
bool rg_IsPlausibleUtf8(QByteArrayView bytes) { return lookOf(bytes) == BodyLook::Utf8; }

namespace detail {

// Gives the same answer as rg_IsPlausibleUtf8 through the piecewise counter. pieceSize must be at
// least 1, or the loop would not advance.
bool plausibleUtf8InPieces(QByteArrayView bytes, qsizetype pieceSize)
{
    Utf8Counter counter;
    for (qsizetype i = 0; i < bytes.size(); i += pieceSize) {
        const qsizetype len = std::min(pieceSize, bytes.size() - i);
        counter.feed(reinterpret_cast<const uchar*>(bytes.data()) + i, len);
    }
    return plausibleFromCounts(counter.finish(), bytes.size());
}

}  // namespace detail

QByteArray rg_GetEncodingBom(const QString& encoding, bool wanted)
{
    if (!wanted)
        return {};
    // "UTF8" and "ANSI" are not recognised here, so names have to go through resolveName first. An
    // encoding without a mark gives an empty array, which can be prepended without effect.
    const QString up = plat::toUpperAscii(encoding);
    if (up == u"UTF-8")
        return QByteArray("\xEF\xBB\xBF", 3);
    if (up == u"UTF-16" || up == u"UTF-16LE")
        return QByteArray("\xFF\xFE", 2);
    if (up == u"UTF-16BE")
        return QByteArray("\xFE\xFF", 2);
    return {};
}

QString rg_GetCodePageName(qint32 codePage)
{
    // For 936 the key is a line break followed by "936,". The line break keeps it from matching
    // the tail of a longer number such as 10936, and the comma keeps it from matching the start of
    // 9361.
    const QString key = QStringLiteral("\r\n") + QString::number(codePage) + u',';
    qsizetype pos = 0;
    return plat::toUpperAscii(textBetween(rg_CodePageTable, key, u",", pos));
}

bool rg_IsTextInList(const QString& text, const QString& list, const QString& separator)
{
    // With no separator the whole list is one item. In both branches the list side is trimmed but
    // text is compared exactly, letter case included, and an empty text never matches.
    if (separator.isEmpty())
        return !list.trimmed().isEmpty() && list.trimmed() == text;
    for (QStringView item : QStringView(list).split(separator)) {
        item = item.trimmed();
        if (!item.isEmpty() && item == text)
            return true;
    }
    return false;
}

QString rg_GetHtmlMetaCharset(const QString& html)
{
    // The quoted forms come first, since the bare form would take the opening single quote of
    // charset='gbk' into the name. The bare form ends at a double quote because there the quote
    // closes the surrounding attribute, as in content="text/html; charset=gbk".
    static const QStringView tries[3][2] = {
        {u"charset=\"", u"\""},
        {u"charset='", u"'"},
        {u"charset=", u"\""},
    };
    // textBetween moves pos on through the page, and a negative pos ends the loop. An empty tag
    // must go back to this test and not return, as later meta tags may still name a charset.
    qsizetype pos = 0;
    while (pos >= 0) {
        const QStringView tag = textBetween(html, u"<meta", u">", pos);
        if (tag.isEmpty())
            continue;
        for (const auto& t : tries) {
            // Starts again at 0 for each form, so each one searches the whole tag.
            qsizetype p = 0;
            const QStringView found = textBetween(tag, t[0], t[1], p);
            if (!found.isEmpty())
                return found.toString();
        }
    }
    return {};
}

namespace {

// Detection rules 1 to 4 (marks and zero bytes) need only the first three bytes. Empty when none
// applies.
QString detectByMarks(QByteArrayView head, qint32& markLength)
{
    // markLength is written for a real mark alone. When the name comes from a zero byte it keeps
    // the caller's value, so it has to be 0 beforehand, as nameEncoding makes it.
    switch (encodingFromHead(head, markLength)) {
    case HeadEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case HeadEncoding::Utf16:
        return QStringLiteral("UTF-16");
    case HeadEncoding::Utf16Be:
        return QStringLiteral("UTF-16BE");
    case HeadEncoding::Undecided:
        break;
    }
    return {};
}

// A block without a mark: UTF-8 when it looks so; else the caller's default charset; else plain
// ASCII is UTF-8 under a UTF-8 locale (text typed into it is then saved as UTF-8); else the system
// charset.
QString detectFallback(BodyLook look, const QString& defaultCharset)
{
    if (look == BodyLook::Utf8)
        return QStringLiteral("UTF-8");
    // Comes before the ASCII rule: a plain ASCII block with a default of GBK is reported as GBK,
    // even under a UTF-8 locale.
    if (!defaultCharset.isEmpty())
        return defaultCharset;
    if (look == BodyLook::PlainAscii && plat::localeCharsetIsUtf8())
        return QStringLiteral("UTF-8");
    const QString system = systemCharsetName();
    return system.isEmpty() ? QStringLiteral("GBK") : system;
}

// The mark that a given name looks for ("UTF8" is not one of those names).
qint32 markForName(const QString& encoding, QByteArrayView head)
{
    // A mark that does not belong to the name is not skipped: FF FE in front of a document given
    // as "UTF-8" returns 0 and is decoded as content.
    const QString up = plat::toUpperAscii(encoding);
    if (up == u"UTF-8" && startsWith(head, "\xEF\xBB\xBF", 3))
        return 3;
    if ((up == u"UTF-16" || up == u"UTF-16LE") && startsWith(head, "\xFF\xFE", 2))
        return 2;
    if (up == u"UTF-16BE" && startsWith(head, "\xFE\xFF", 2))
        return 2;
    return 0;
}

}  // namespace

QByteArrayView untilZeroByte(QByteArrayView b, bool* cut)
{
    // The result is a view into the same memory and lives no longer than b. The empty case is
    // handled apart because its pointer may be null.
    const void* z = b.isEmpty() ? nullptr : std::memchr(b.data(), 0, size_t(b.size()));
    if (cut)
        *cut = z != nullptr;
    return z ? b.first(static_cast<const char*>(z) - b.data()) : b;
}

HeadEncoding encodingFromHead(QByteArrayView bytes, qint32& markLength)
{
    if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
        markLength = 3;
        return HeadEncoding::Utf8;
    }
    if (startsWith(bytes, "\xFF\xFE", 2)) {
        markLength = 2;
        return HeadEncoding::Utf16;
    }
    if (startsWith(bytes, "\xFE\xFF", 2)) {
        markLength = 2;
        return HeadEncoding::Utf16Be;
    }
    // Without a mark, one zero among the first two bytes tells the byte order of a Latin
    // character: 41 00 is little-endian, 00 41 big-endian. Two zeros give Utf16, since the second
    // byte is tested first.
    if (bytes.size() >= 2) {
        if (bytes[1] == 0)
            return HeadEncoding::Utf16;
        if (bytes[0] == 0)
            return HeadEncoding::Utf16Be;
    }
    return HeadEncoding::Undecided;
}

QString rg_DetectEncoding(QByteArrayView bytes, bool readHtmlMeta, qint32& markLength, const QString& defaultCharset)
{
    QString name = detectByMarks(bytes.first(std::min<qsizetype>(3, bytes.size())), markLength);
    if (!name.isEmpty())
        return name;
    if (readHtmlMeta) {
        // Decoding by the system charset is enough to find the tag, whose markup is ASCII; the
        // name found is then returned in the page's own spelling.
        const QString charset = rg_GetHtmlMetaCharset(decodeSystem(untilZeroByte(bytes)));
        if (!charset.isEmpty()) {
            const QString up = plat::toUpperAscii(charset);
            // A page that declares GBK or GB2312 but whose bytes look like UTF-8 is taken as
            // UTF-8. Other declared names are returned without being compared with the bytes.
            if ((up == u"GBK" || up == u"GB2312") && rg_IsPlausibleUtf8(bytes))
                return QStringLiteral("UTF-8");
            return charset;
        }
    }
    return detectFallback(lookOf(bytes), defaultCharset);
}

// Wraps the counter, whose type is local to this source file, so that the detector can hold it
// through a pointer.
struct PiecewiseEncodingDetector::Counter {
    Utf8Counter counter;
};

PiecewiseEncodingDetector::PiecewiseEncodingDetector() : m_counter(std::make_unique<Counter>()) {}

// Defined here, where Counter is complete; unique_ptr cannot delete an incomplete type.
PiecewiseEncodingDetector::~PiecewiseEncodingDetector() = default;

void PiecewiseEncodingDetector::feed(QByteArrayView piece)
{
    // Collects the first three bytes across pieces, so a mark is still found when the pieces are
    // single bytes.
    if (m_head.size() < 3)
        m_head += piece.first(std::min<qsizetype>(3 - m_head.size(), piece.size()));
    m_counter->counter.feed(reinterpret_cast<const uchar*>(piece.data()), piece.size());
    m_size += piece.size();
}

void PiecewiseEncodingDetector::feedValidUtf8(QByteArrayView head, const Utf8Sequences& sequences)
{
    // In valid UTF-8 every two- and three-byte sequence is what the counts take for one, and no
    // other byte is: a four-byte sequence counts as four stray bytes.
    m_head = head.first(std::min<qsizetype>(3, head.size())).toByteArray();
    // The counts are added, while the head and size around them are overwritten, so this stands
    // for the start of a document and has to come before any feed.
    m_counter->counter.add({.plain = sequences.plain, .two = sequences.two, .three = sequences.three});
    m_size = sequences.bytes();
}

// To be called after the last piece, since finish tests the held-back bytes as the end of the
// data. The meta tag is not consulted here, unlike in rg_DetectEncoding.
QString PiecewiseEncodingDetector::detect(qint32& markLength, const QString& defaultCharset)
{
    const QString name = detectByMarks(m_head, markLength);
    if (!name.isEmpty())
        return name;
    return detectFallback(lookFromCounts(m_counter->counter.finish(), m_size), defaultCharset);
}

void rg_SwapUtf16ByteOrder(QByteArray& block)
{
    char* d = block.data();
    const qsizetype n = block.size();
    // Swaps complete pairs: 01 02 03 04 05 becomes 02 01 04 03, and the odd last byte is left for
    // the step below.
    for (qsizetype i = 0; i + 1 < n; i += 2)
        std::swap(d[i], d[i + 1]);
    if (n & 1)  // the pair's missing half is the terminator
        d[n - 1] = 0;
}

// The text is decoded into storage of its own before block is replaced, as the view from
// untilZeroByte points into block. What follows the first zero byte is lost, and no terminator is
// added.
void rg_AnsiToUtf16(QByteArray& block) { block = textBytes(decodeSystem(untilZeroByte(block))); }

void rg_Utf8ToUtf16(QByteArray& block) { block = textBytes(textFromUtf8(untilZeroByte(block))); }

void rg_Utf16ToAnsi(QByteArray& block, bool* lossy)
{
    // A lone last byte arrives as U+FFFD, and the text is cut at its first zero unit before it is
    // encoded.
    QString text = decodeUtf16(block, false);
    cutAtZeroUnit(text);
    block = plat::toSystemBytes(text, lossy);
}

void rg_Utf16ToUtf8(QByteArray& block)
{
    QString text = decodeUtf16(block, false);
    cutAtZeroUnit(text);
    block = text.toUtf8();
}

bool rg_ConvertEncoding(QByteArray& block, QString& source, QString& target, qint32 dropLeading,
                        const QString& defaultCharset, bool* lossy)
{
    if (lossy)
        *lossy = false;
    const QString system = systemCharsetName();
    // Both names are rewritten in place, so the caller gets back the encodings really used, even
    // when the conversion then fails.
    resolveName(source, defaultCharset, system);
    resolveName(target, defaultCharset, system);
    // Keeps the count inside the block: a negative value drops nothing, one above the size drops
    // everything.
    const qsizetype drop = std::clamp<qsizetype>(dropLeading, 0, block.size());

    // Bytes already in the target encoding are not decoded at all; they lose their leading bytes
    // and are neither checked nor cut at a zero.
    if (plat::toUpperAscii(target) == plat::toUpperAscii(source)) {
        block.remove(0, drop);
        return true;
    }
    const Kind from = kindOf(source, system);
    const Kind to = kindOf(target, system);
    // The built-in kinds convert by way of UTF-16LE: the first switch brings the block there, the
    // chain after it leads on to the target. The UTF-8 bytes E4 B8 AD become 2D 4E and, for
    // UTF-16BE, then 4E 2D.
    if (from != Kind::Named && to != Kind::Named) {
        block.remove(0, drop);
        switch (from) {
        case Kind::System:
            rg_AnsiToUtf16(block);
            break;
        case Kind::Utf8:
            rg_Utf8ToUtf16(block);
            break;
        case Kind::Utf16Be:
            rg_SwapUtf16ByteOrder(block);
            break;
        // UTF-16LE is already the form in the middle.
        default:
            break;
        }
        if (to == Kind::Utf8)
            rg_Utf16ToUtf8(block);
        else if (to == Kind::System)
            rg_Utf16ToAnsi(block, lossy);
        else if (to == Kind::Utf16Be && from != Kind::Utf16Be)
            rg_SwapUtf16ByteOrder(block);
        return true;
    }
    // Other charsets go through Qt's converters by name; an unknown name changes nothing.
    if (!isKnown(from, source) || !isKnown(to, target))
        return false;
    // sliced gives a view into block, so the text must be complete before the next line replaces
    // block.
    const QString text = decodeAs(from, source, QByteArrayView(block).sliced(drop));
    block = encodeAs(to, target, text, lossy);
    return true;
}

// Tells whether saving the text in this encoding would reproduce exactly these bytes. They must
// come without their mark, since encodeAs adds none. "ANSI" means the system charset here, as no
// default is passed on.
bool encodesBackTo(QStringView text, const QString& encoding, QByteArrayView bytes)
{
    QString name = encoding;
    const QString system = systemCharsetName();
    resolveName(name, QString(), system);
    const Kind kind = kindOf(name, system);
    if (!isKnown(kind, name))
        return false;
    bool lossy = false;
    // Equal bytes are not enough: a character replaced during encoding might happen to match. The
    // comparison runs encodeAs first, so lossy is set by the time it is read.
    return encodeAs(kind, name, text, &lossy) == bytes && !lossy;
}

namespace {

// Files above this size are read for their text in two streaming passes (one names the encoding,
// one decodes) through a small buffer, instead of being held whole beside their text.
constexpr qint64 kStreamAbove = kTextStreamAboveBytes;
// Chunk borders may fall inside a character; Utf8Counter and PieceDecoder take care of that.
constexpr qsizetype kStreamChunk = 256 * 1024;

QString effectiveDefault(const QString& given) { return meansSystemDefault(given) ? QString() : given; }

// Names the document's encoding (detected when empty) and its mark, then resolves "ANSI"/"UTF8".
template <typename Look>
Kind nameEncoding(QString& encoding, qint32& mark, QByteArrayView head, Look look, const QString& defaultCharset)
{
    // look is a callable so that the counts are evaluated only when no name was given and the head
    // decides nothing. A given name is never overruled by the content; it just has its own mark
    // skipped.
    mark = 0;
    if (encoding.isEmpty()) {
        encoding = detectByMarks(head, mark);
        if (encoding.isEmpty())
            encoding = detectFallback(look(), defaultCharset);
    } else {
        // Uses the name as the caller wrote it, before resolveName changes it below.
        mark = markForName(encoding, head);
    }
    const QString system = systemCharsetName();
    resolveName(encoding, defaultCharset, system);
    return kindOf(encoding, system);
}

// The text of the bytes behind the mark: it ends at the first zero character.
QString decodeBody(Kind kind, const QString& encoding, QByteArrayView body, TextStatus& status)
{
    if (!isKnown(kind, encoding)) {
        status.knownCharset = false;
        return {};
    }
    // In these kinds a zero byte is a zero character, so the tail can be dropped before decoding.
    // For the others the cut waits until after decoding: in UTF-16LE, 41 00 is the letter A and
    // must not end the text.
    if (kind == Kind::System || kind == Kind::Utf8)
        return decodeAs(kind, encoding, untilZeroByte(body, &status.cutAtZero));
    QString text = decodeAs(kind, encoding, body);
    cutAtZeroUnit(text, &status.cutAtZero);
    return text;
}

QString decodeDocument(QByteArrayView bytes, QString& encoding, bool& hasMark, const QString& givenDefault,
                       TextStatus& status)
{
    qint32 mark = 0;
    const Kind kind = nameEncoding(
        encoding, mark, bytes.first(std::min<qsizetype>(3, bytes.size())), [&] { return lookOf(bytes); },
        effectiveDefault(givenDefault));
    // Stays false when UTF-16 was recognised by a zero byte alone, as there was no mark to skip.
    hasMark = mark != 0;
    return decodeBody(kind, encoding, bytes.sliced(std::min<qsizetype>(mark, bytes.size())), status);
}

// Decodes bytes that arrive in pieces exactly as decoding them whole would. Qt 6.4's decoders lose
// the byte that completes (or breaks) a character begun in the previous piece, so each piece is
// decoded only up to its last line feed, which no character of UTF-8 or of the ANSI code pages
// spans; the rest waits for the next piece.
class PieceDecoder {
public:
    // Keeps a reference, so the decoder must outlive this object, and nothing else may feed it in
    // between.
    explicit PieceDecoder(QStringDecoder& decoder) : m_decoder(decoder) {}
    QChar* feed(QChar* out, QByteArrayView piece)
    {
        // Without a line feed lastIndexOf gives -1 and cut is 0, so the whole piece is held back.
        // The pieces "ab\nc" and "d\ne" are decoded as "ab\n", then "cd\n", and finish adds "e". A
        // file with no line feed at all therefore gathers in m_pending until finish.
        const qsizetype cut = piece.lastIndexOf('\n') + 1;
        if (cut > 0) {
            if (m_pending.isEmpty()) {
                out = m_decoder.appendToBuffer(out, piece.first(cut));
            } else {
                // The held bytes and the new ones must reach the decoder in one call, or a
                // character split between them would be damaged. The output needs room for both,
                // which pendingBytes lets the caller work out.
                m_pending.append(piece.first(cut));
                out = m_decoder.appendToBuffer(out, m_pending);
                m_pending.clear();
            }
        }
        m_pending.append(piece.sliced(cut));
        return out;
    }
    QChar* finish(QChar* out)
    {
        // The rest after the last line feed is decoded now; flushPending then turns a character
        // cut off by the end of the data into U+FFFD.
        if (!m_pending.isEmpty())
            out = m_decoder.appendToBuffer(out, m_pending);
        m_pending.clear();
        return flushPending(m_decoder, out);
    }
    // Bytes held back for the next piece.
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    QStringDecoder& m_decoder;
    QByteArray m_pending;
};

QStringDecoder streamDecoder(Kind kind)
{
    // The UTF-8 decoder takes the same flag as textFromUtf8, so both ways treat a leading U+FEFF
    // alike. The system decoder may be invalid when Qt does not know the charset;
    // readTextStreaming then gives the file to the whole-block path.
    return kind == Kind::Utf8 ? QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
                              : QStringDecoder(plat::systemCharset().constData());
}

// The streaming read of a large file, into `text`, or with `piece` set handed to it a part at a
// time (text is left empty then). Gives false (and nothing else changed) when the file needs the
// whole-block path: an encoding other than the system charset or UTF-8.
bool readTextStreaming(const plat::FileRef& file, QString& encoding, bool& hasMark, const QString& defaultCharset,
                       TextStatus& status, QString& text, const std::function<void(QStringView)>* piece = nullptr)
{
    // Pass 1: the first bytes, the plausibility counts and the first zero byte.
    const bool detect = encoding.isEmpty();
    QByteArray head;
    Utf8Counter counter;
    qsizetype size = 0, firstZero = -1;
    status.read = plat::readFileInChunks(
        file, kStreamChunk,
        [&](QByteArrayView chunk) {
            const auto* p = reinterpret_cast<const uchar*>(chunk.data());
            const qsizetype n = chunk.size();
            if (head.size() < 3)
                head += chunk.first(std::min<qsizetype>(3 - head.size(), n));
            // The counts are needed for detection alone, so a given encoding saves this work.
            if (detect)
                counter.feed(p, n);
            // size still holds the offset of this chunk here, which makes firstZero a position in
            // the file. It has to be computed before size is advanced.
            if (firstZero < 0) {
                if (const void* z = std::memchr(p, 0, size_t(n)))
                    firstZero = size + (static_cast<const uchar*>(z) - p);
            }
            size += n;
            return true;
        },
        kMaxTextFileBytes);
    // True although nothing was read: the failure is in status, and reading the file whole would
    // not help.
    if (status.read != plat::ReadStatus::Ok)
        return true;

    // Works on a copy, so that a return of false leaves the caller's encoding empty and the
    // whole-block path can detect it afresh.
    QString name = encoding;
    qint32 mark = 0;
    const Kind kind = nameEncoding(
        name, mark, head, [&] { return lookFromCounts(counter.finish(), size); }, defaultCharset);
    // The first zero byte and the split at line feeds have a meaning only for these two kinds; in
    // UTF-16 either byte value can be part of another character.
    if (kind != Kind::System && kind != Kind::Utf8)
        return false;
    QStringDecoder decoder = streamDecoder(kind);
    if (!decoder.isValid())
        return false;
    encoding = name;
    hasMark = mark != 0;
    status.cutAtZero = firstZero >= 0;

    // Pass 2: decode from behind the mark up to the first zero.
    const qsizetype begin = std::min<qsizetype>(mark, size);
    // Also bounds the second pass by the size seen in the first: if the file has grown in between,
    // the extra bytes are not decoded and cannot run past the space reserved for text.
    const qsizetype stop = firstZero >= 0 ? firstZero : size;
    PieceDecoder pieces(decoder);
    // Whole: into the text, made once at its largest. In parts: each into one buffer used again.
    QChar* out = nullptr;
    QString buffer;
    // Makes room for the new part, the bytes held back and the final flush. The buffer only grows
    // and is overwritten by the next part, so a view handed to piece is valid just during that
    // call.
    const auto room = [&](qsizetype bytes) {
        const qsizetype units = decoder.requiredSpace(bytes + pieces.pendingBytes()) + 8;
        if (buffer.size() < units)
            buffer.resize(units);
        return buffer.data();
    };
    if (!piece) {
        // Must not be resized before the end, because out points into it for the whole pass.
        text = QString(decoder.requiredSpace(std::max<qsizetype>(stop - begin, 0)) + 8, Qt::Uninitialized);
        out = text.data();
    }
    qsizetype offset = 0;
    status.read = plat::readFileInChunks(
        file, kStreamChunk,
        [&](QByteArrayView chunk) {
            // Positions in the file become positions in this chunk. With a mark of 3 and stop at
            // 300000, the first chunk of 262144 bytes is used from 3 to its end, the second from 0
            // to 37856.
            const qsizetype from = std::max<qsizetype>(begin - offset, 0);
            const qsizetype to = std::min<qsizetype>(stop - offset, chunk.size());
            if (from < to) {
                const QByteArrayView part = chunk.sliced(from, to - from);
                if (!piece) {
                    out = pieces.feed(out, part);
                } else {
                    QChar* const start = room(part.size());
                    (*piece)(QStringView(start, pieces.feed(start, part) - start));
                }
            }
            offset += chunk.size();
            // Nothing behind stop is wanted, so the rest of the file need not be read.
            return offset < stop;
        },
        kMaxTextFileBytes);
    // A failure in the second pass leaves no partial text, but parts already handed to piece
    // cannot be taken back; its user has to look at status.
    if (status.read != plat::ReadStatus::Ok) {
        text.clear();
        return true;
    }
    if (piece) {
        // One last call delivers what was held back. It is made even when nothing is left, so
        // piece must accept an empty view.
        QChar* const start = room(0);
        (*piece)(QStringView(start, pieces.finish(start) - start));
        return true;
    }
    out = pieces.finish(out);
    text.resize(out - text.constData());
    return true;
}

}  // namespace

namespace detail {

QString decodeInPieces(QByteArrayView bytes, const QString& encoding, const QList<qsizetype>& cuts)
{
    // The name is taken as it stands, without resolving "ANSI" or "UTF8". Other kinds give an
    // empty text, as they are never streamed.
    const Kind kind = kindOf(encoding, systemCharsetName());
    if (kind != Kind::System && kind != Kind::Utf8)
        return {};
    QStringDecoder decoder = streamDecoder(kind);
    QString text(decoder.requiredSpace(bytes.size()) + 8, Qt::Uninitialized);
    PieceDecoder pieces(decoder);
    QChar* out = text.data();
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        // cuts are offsets into bytes. One that lies before the previous cut or behind the end is
        // moved to the nearest allowed place and gives an empty piece or the rest.
        cut = std::clamp(cut, from, bytes.size());
        out = pieces.feed(out, bytes.sliced(from, cut - from));
        from = cut;
    }
    out = pieces.feed(out, bytes.sliced(from));
    out = pieces.finish(out);
    text.resize(out - text.constData());
    return text;
}

}  // namespace detail

void rg_DecodeTextBytes(QByteArray& block, const QString& path, QString& encoding, bool& hasMark, QByteArray* rawBytes,
                        const QString& defaultCharset, TextStatus* status, qint64 maxBytes)
{
    TextStatus st;
    hasMark = false;
    // With an empty path the block itself is the document and rawBytes is left alone; otherwise
    // the file's bytes replace the block.
    if (!path.isEmpty()) {
        QByteArray bytes;
        st.read = plat::readWholeFile(path, bytes, maxBytes);
        if (rawBytes)
            *rawBytes = bytes;
        block = std::move(bytes);
    }
    if (st.read == plat::ReadStatus::Ok) {
        // The text is decoded completely before block is overwritten, since decodeDocument works
        // on a view of it. Afterwards block holds UTF-16 units, no longer bytes of the file's
        // encoding.
        const QString text = decodeDocument(block, encoding, hasMark, defaultCharset, st);
        block = textBytes(text);
    } else {
        block.clear();
    }
    if (status)
        *status = st;
}

// The in-memory counterpart of rg_ReadText. An empty encoding is filled with the detected name,
// and a given one comes back resolved.
QString decodeDocumentText(QByteArrayView bytes, QString& encoding, bool& hasMark, const QString& defaultCharset,
                           TextStatus* status)
{
    TextStatus st;
    hasMark = false;
    QString text = decodeDocument(bytes, encoding, hasMark, defaultCharset, st);
    if (status)
        *status = st;
    return text;
}

QString rg_ReadText(const plat::FileRef& file, QString& encoding, bool& hasMark, const QString& defaultCharset,
                    TextStatus* status)
{
    TextStatus st;
    hasMark = false;
    QString text;
    QByteArray bytes;
    // The small limit makes the read itself tell large files apart: TooLarge leads to streaming
    // and is not yet an error.
    st.read = plat::readWholeFile(file, bytes, kStreamAbove);
    if (st.read == plat::ReadStatus::TooLarge) {
        st.read = plat::ReadStatus::Ok;
        if (readTextStreaming(file, encoding, hasMark, effectiveDefault(defaultCharset), st, text)) {
            if (status)
                *status = st;
            return text;
        }
        // Streaming declined the encoding, so the file is held whole after all, now up to the real
        // limit. encoding is still as the caller gave it.
        st.read = plat::readWholeFile(file, bytes, kMaxTextFileBytes);
    }
    // The default goes on unchanged, because decodeDocument applies effectiveDefault itself.
    if (st.read == plat::ReadStatus::Ok)
        return decodeDocumentText(bytes, encoding, hasMark, defaultCharset, status);
    if (status)
        *status = st;
    return text;
}

bool readTextInPieces(const plat::FileRef& file, TextStatus& status, const std::function<void(QStringView)>& piece)
{
    TextStatus st;
    QString encoding, text;
    bool hasMark = false;
    // Always detects, as encoding is empty. False comes before the first call of piece and leaves
    // status untouched, so the caller can start over another way; true can still mean a failed
    // read, which status.read shows.
    if (!readTextStreaming(file, encoding, hasMark, effectiveDefault(QString()), st, text, &piece))
        return false;
    status = st;
    return true;
}

bool encodeTextForFile(const QString& text, QString& encoding, bool writeMark, QByteArray& bytes,
                       const QString& defaultCharset, bool* lossy)
{
    if (lossy)
        *lossy = false;
    const QString system = systemCharsetName();
    resolveName(encoding, defaultCharset, system);
    const Kind kind = kindOf(encoding, system);
    // An unknown charset leaves bytes untouched, while encoding has already been resolved.
    if (!isKnown(kind, encoding))
        return false;
    bytes = encodeAs(kind, encoding, text, lossy);
    // Uses the resolved name, so "UTF8" gets its mark too; for charsets without one nothing is
    // prepended.
    if (writeMark)
        bytes.prepend(rg_GetEncodingBom(encoding, true));
    return true;
}

bool rg_WriteTextInEncoding(const QString& text, const plat::UserPath& path, QString& encoding, bool writeMark,
                            const QString& defaultCharset, bool* lossy)
{
    QByteArray bytes;
    // Encoding comes before any work on the disk: an unknown charset creates no folder and leaves
    // an existing file as it was.
    if (!encodeTextForFile(text, encoding, writeMark, bytes, defaultCharset, lossy))
        return false;
    const QString folder = plat::parentPath(path.text());
    // The chain of folders is made only when the parent is not already a folder; a path without a
    // parent part skips this step.
    if (!folder.isEmpty() && !plat::statPath(folder).isDir() && !plat::makeFolderChain(plat::UserPath(folder)))
        return false;
    return plat::writeDocument(path, bytes);
}

bool rg_WriteTextInEncoding(const QString& text, const plat::OwnPath& path, QString& encoding, bool writeMark)
{
    QByteArray bytes;
    // This form takes no default charset and does not report characters lost in encoding.
    if (!encodeTextForFile(text, encoding, writeMark, bytes))
        return false;
    const QString folder = plat::parentPath(path.text());
    if (!folder.isEmpty() && !plat::statPath(folder).isDir() && !plat::makeFolderChain(plat::OwnPath(folder)))
        return false;
    return plat::writeFileSafely(path, bytes, true);
}

}  // namespace rg_Velmora_MingLingJi
