#include "engine/encodings.h"

#include "config/code_page_table.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "util/path_commands.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace rg_Velmora_MingLingJi {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16LE blocks are copied as host code units");

// Encoding names compare after upper-casing the ASCII letters only, as the system always has.
QString asciiUpper(QStringView s)
{
    QString out = s.toString();
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return out;
}

inline char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

qsizetype findNoCase(QStringView hay, QStringView needle, qsizetype from)
{
    const qsizetype m = needle.size();
    if (m == 0)
        return from <= hay.size() ? from : -1;
    const char16_t first = foldAscii(needle[0].unicode());
    for (qsizetype i = std::max<qsizetype>(from, 0); i + m <= hay.size(); ++i) {
        if (foldAscii(hay[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < m && foldAscii(hay[i + k].unicode()) == foldAscii(needle[k].unicode()))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

// The text between two markers searched forwards from pos (ASCII case ignored). pos moves behind
// the right marker, or becomes -2 when a marker is missing.
QStringView textBetween(QStringView src, QStringView left, QStringView right, qsizetype& pos)
{
    const qsizetype b = left.isEmpty() ? 0 : findNoCase(src, left, pos);
    if (b >= 0) {
        const qsizetype start = b + left.size();
        const qsizetype e = right.isEmpty() ? src.size() : findNoCase(src, right, start);
        if (e >= 0) {
            pos = e + right.size();
            return src.sliced(start, e - start);
        }
    }
    pos = -2;
    return {};
}

enum class Kind { System, Utf8, Utf16Le, Utf16Be, Named };

QString systemCharsetName() { return rg_GetCodePageName(plat::systemCodePage()); }

bool meansSystemDefault(const QString& charset)
{
    return charset == QStringLiteral("系统默认") || charset == QStringLiteral("默认");
}

// "ANSI" becomes the default charset (or the system charset), "UTF8" becomes "UTF-8".
void resolveName(QString& name, const QString& defaultCharset, const QString& systemName)
{
    const QString up = asciiUpper(name);
    if (up == u"ANSI")
        name = defaultCharset.isEmpty() ? systemName : defaultCharset;
    else if (up == u"UTF8")
        name = QStringLiteral("UTF-8");
}

Kind kindOf(const QString& name, const QString& systemName)
{
    const QString up = asciiUpper(name);
    if (!systemName.isEmpty() && up == systemName)
        return Kind::System;
    if (up == u"UTF-8")
        return Kind::Utf8;
    if (up == u"UTF-16" || up == u"UTF-16LE")
        return Kind::Utf16Le;
    if (up == u"UTF-16BE")
        return Kind::Utf16Be;
    return Kind::Named;
}

QByteArray charsetBytes(const QString& name) { return name.toUtf8(); }

QByteArrayView untilZeroByte(QByteArrayView b, bool* cut = nullptr)
{
    const void* z = b.isEmpty() ? nullptr : std::memchr(b.data(), 0, size_t(b.size()));
    if (cut)
        *cut = z != nullptr;
    return z ? b.first(static_cast<const char*>(z) - b.data()) : b;
}

void cutAtZeroUnit(QString& text, bool* cut = nullptr)
{
    const qsizetype z = text.indexOf(QChar(0));
    if (cut)
        *cut = z >= 0;
    if (z >= 0)
        text.truncate(z);
}

QByteArray textBytes(QStringView text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Units of a UTF-16 block; a lone last byte is a truncated character and becomes U+FFFD.
QString decodeUtf16(QByteArrayView b, bool bigEndian)
{
    const qsizetype units = b.size() / 2;
    const bool odd = b.size() & 1;
    QString out(units + (odd ? 1 : 0), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    if (units)
        std::memcpy(d, b.data(), size_t(units) * 2);
    if (bigEndian) {
        for (qsizetype i = 0; i < units; ++i)
            d[i] = qbswap(d[i]);
    }
    if (odd)
        d[units] = 0xFFFD;
    return out;
}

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

// Where a UTF-8 character cut off by the end of the bytes begins, or -1.
qsizetype truncatedUtf8Tail(QByteArrayView b)
{
    const qsizetype n = b.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar c = uchar(b[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype need = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        return need > back ? n - back : -1;
    }
    return -1;
}

// A leading EF BB BF stays in the text as U+FEFF: only callers that found a mark drop it. A
// character cut off at the end becomes one U+FFFD.
QString decodeUtf8(QByteArrayView b)
{
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const qsizetype tail = truncatedUtf8Tail(b);
    if (tail < 0)
        return dec.decode(b);
    QString text = dec.decode(b.first(tail));
    text.append(QChar::ReplacementCharacter);
    return text;
}

QString decodeSystem(QByteArrayView b) { return plat::fromSystemBytes(b); }

// Any kind to text. Named charsets must be known (checked by the caller).
QString decodeAs(Kind kind, const QString& name, QByteArrayView b)
{
    switch (kind) {
    case Kind::System: return decodeSystem(b);
    case Kind::Utf8: return decodeUtf8(b);
    case Kind::Utf16Le: return decodeUtf16(b, false);
    case Kind::Utf16Be: return decodeUtf16(b, true);
    case Kind::Named: break;
    }
    bool ok = false;
    return plat::decodeCharset(b, charsetBytes(name), &ok);
}

QByteArray encodeAs(Kind kind, const QString& name, QStringView text, bool* lossy)
{
    if (lossy)
        *lossy = false;
    switch (kind) {
    case Kind::System: return plat::toSystemBytes(text, lossy);
    case Kind::Utf8: return text.toUtf8();
    case Kind::Utf16Le: return encodeUtf16(text, false);
    case Kind::Utf16Be: return encodeUtf16(text, true);
    case Kind::Named: break;
    }
    bool ok = false;
    return plat::encodeCharset(text, charsetBytes(name), &ok, lossy);
}

bool isKnown(Kind kind, const QString& name)
{
    return kind != Kind::Named || plat::isKnownCharset(charsetBytes(name));
}

bool startsWith(QByteArrayView b, const char* mark, qsizetype len)
{
    return b.size() >= len && std::memcmp(b.data(), mark, size_t(len)) == 0;
}

// The part of the plausibility walk that follows the byte counts of the rules exactly. It stops
// as soon as the remaining bytes can no longer change the answer.
bool plausibleUtf8Walk(const uchar* p, qsizetype n)
{
    qsizetype plain = 0, valid = 0, invalid = 0;
    qsizetype i = 0;
    qsizetype nextCheck = 4096;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                plain += 8;
                i += 8;
                continue;
            }
        }
        const uchar b = p[i];
        if (b < 0x80) {
            ++plain;
            ++i;
        } else if (i + 1 < n && (b & 0xE0) == 0xC0 && (p[i + 1] & 0xC0) == 0x80) {
            ++valid;
            i += 2;
        } else if (i + 2 < n && (b & 0xF0) == 0xE0 && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            ++valid;
            i += 3;
        } else {
            ++invalid;
            ++i;
        }
        if (i >= nextCheck) {
            nextCheck = i + 4096;
            const qsizetype rest = n - i;
            if (invalid >= valid + rest / 2)  // even all-valid rest could not outnumber the stray bytes
                return false;
            if (valid > invalid + rest)  // even an all-stray rest could not catch up
                return true;
        }
    }
    return plain != n && invalid < valid;
}

// Strict UTF-8 check that stops at the first fault. On well-formed UTF-8 the rules' counts follow
// from the lead bytes alone, which is much faster than walking the sequences one by one.
bool isStrictUtf8(const uchar* p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        if (i + 16 <= n) {
            quint64 w[2];
            std::memcpy(w, p + i, 16);
            if (((w[0] | w[1]) & 0x8080808080808080ULL) == 0) {
                i += 16;
                continue;
            }
        }
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xE1 && b <= 0xEC) {  // the bulk of CJK text
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                return false;
            i += 3;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80)
                return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (i + 2 >= n || (p[i + 2] & 0xC0) != 0x80)
                return false;
            const uchar c = p[i + 1];
            if (b == 0xE0 ? (c < 0xA0 || c > 0xBF) : b == 0xED ? (c < 0x80 || c > 0x9F) : (c & 0xC0) != 0x80)
                return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (i + 3 >= n || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80)
                return false;
            const uchar c = p[i + 1];
            if (b == 0xF0 ? (c < 0x90 || c > 0xBF) : b == 0xF4 ? (c < 0x80 || c > 0x8F) : (c & 0xC0) != 0x80)
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool rg_IsPlausibleUtf8(QByteArrayView bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n == 0)
        return false;
    if (!isStrictUtf8(p, n))
        return plausibleUtf8Walk(p, n);
    // Well-formed: every two- or three-byte sequence counts as valid, every four-byte one as four
    // stray bytes, and ASCII as plain. Lead bytes are C0..FF, four-byte leads F0..FF.
    qsizetype leads = 0, fourByteLeads = 0;
    for (qsizetype i = 0; i < n; ++i) {
        leads += p[i] >= 0xC0;
        fourByteLeads += p[i] >= 0xF0;
    }
    const qsizetype valid = leads - fourByteLeads;
    return leads > 0 && 4 * fourByteLeads < valid;
}

QByteArray rg_GetEncodingBom(const QString& encoding, bool wanted)
{
    if (!wanted)
        return {};
    const QString up = asciiUpper(encoding);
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
    const QString key = QStringLiteral("\r\n") + QString::number(codePage) + u',';
    qsizetype pos = 0;
    return asciiUpper(textBetween(rg_CodePageTable, key, u",", pos));
}

bool rg_IsTextInList(const QString& text, const QString& list, const QString& separator)
{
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
    static const QStringView tries[3][2] = {
        {u"charset=\"", u"\""},
        {u"charset='", u"'"},
        {u"charset=", u"\""},
    };
    qsizetype pos = 0;
    while (pos >= 0) {
        const QStringView tag = textBetween(html, u"<meta", u">", pos);
        if (tag.isEmpty())
            continue;
        for (const auto& t : tries) {
            qsizetype p = 0;
            const QStringView found = textBetween(tag, t[0], t[1], p);
            if (!found.isEmpty())
                return found.toString();
        }
    }
    return {};
}

QString rg_DetectEncoding(QByteArrayView bytes, bool readHtmlMeta, qint32& markLength, const QString& defaultCharset)
{
    if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
        markLength = 3;
        return QStringLiteral("UTF-8");
    }
    if (startsWith(bytes, "\xFF\xFE", 2)) {
        markLength = 2;
        return QStringLiteral("UTF-16");
    }
    if (startsWith(bytes, "\xFE\xFF", 2)) {
        markLength = 2;
        return QStringLiteral("UTF-16BE");
    }
    if (bytes.size() >= 2) {
        if (bytes[1] == 0)
            return QStringLiteral("UTF-16");
        if (bytes[0] == 0)
            return QStringLiteral("UTF-16BE");
    }
    if (readHtmlMeta) {
        const QString charset = rg_GetHtmlMetaCharset(decodeSystem(untilZeroByte(bytes)));
        if (!charset.isEmpty()) {
            const QString up = asciiUpper(charset);
            if ((up == u"GBK" || up == u"GB2312") && rg_IsPlausibleUtf8(bytes))
                return QStringLiteral("UTF-8");
            return charset;
        }
    }
    if (rg_IsPlausibleUtf8(bytes))
        return QStringLiteral("UTF-8");
    if (!defaultCharset.isEmpty())
        return defaultCharset;
    const QString system = systemCharsetName();
    return system.isEmpty() ? QStringLiteral("GBK") : system;
}

void rg_SwapUtf16ByteOrder(QByteArray& block)
{
    char* d = block.data();
    const qsizetype n = block.size();
    for (qsizetype i = 0; i + 1 < n; i += 2)
        std::swap(d[i], d[i + 1]);
    if (n & 1)  // the pair's missing half is the terminator
        d[n - 1] = 0;
}

void rg_AnsiToUtf16(QByteArray& block) { block = textBytes(decodeSystem(untilZeroByte(block))); }

void rg_Utf8ToUtf16(QByteArray& block) { block = textBytes(decodeUtf8(untilZeroByte(block))); }

void rg_Utf16ToAnsi(QByteArray& block, bool* lossy)
{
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
    resolveName(source, defaultCharset, system);
    resolveName(target, defaultCharset, system);
    const qsizetype drop = std::clamp<qsizetype>(dropLeading, 0, block.size());

    if (asciiUpper(target) == asciiUpper(source)) {
        block.remove(0, drop);
        return true;
    }
    const Kind from = kindOf(source, system);
    const Kind to = kindOf(target, system);
    if (from != Kind::Named && to != Kind::Named) {
        block.remove(0, drop);
        switch (from) {
        case Kind::System: rg_AnsiToUtf16(block); break;
        case Kind::Utf8: rg_Utf8ToUtf16(block); break;
        case Kind::Utf16Be: rg_SwapUtf16ByteOrder(block); break;
        default: break;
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
    const QString text = decodeAs(from, source, QByteArrayView(block).sliced(drop));
    block = encodeAs(to, target, text, lossy);
    return true;
}

namespace {

// Shared by rg_DecodeTextBytes and rg_ReadText: bytes to text without a UTF-16LE block between.
QString decodeDocument(QByteArrayView bytes, QString& encoding, bool& hasMark, const QString& givenDefault,
                       TextStatus& status)
{
    const QString defaultCharset = meansSystemDefault(givenDefault) ? QString() : givenDefault;
    qint32 mark = 0;
    if (encoding.isEmpty()) {
        encoding = rg_DetectEncoding(bytes, false, mark, defaultCharset);
    } else {
        const QString up = asciiUpper(encoding);
        if (up == u"UTF-8" && startsWith(bytes, "\xEF\xBB\xBF", 3))
            mark = 3;
        else if ((up == u"UTF-16" || up == u"UTF-16LE") && startsWith(bytes, "\xFF\xFE", 2))
            mark = 2;
        else if (up == u"UTF-16BE" && startsWith(bytes, "\xFE\xFF", 2))
            mark = 2;
    }
    hasMark = mark != 0;
    const QString system = systemCharsetName();
    resolveName(encoding, defaultCharset, system);
    const Kind kind = kindOf(encoding, system);
    if (!isKnown(kind, encoding)) {
        status.knownCharset = false;
        return {};
    }
    const QByteArrayView body = bytes.sliced(std::min<qsizetype>(mark, bytes.size()));
    QString text;
    if (kind == Kind::System || kind == Kind::Utf8) {
        text = decodeAs(kind, encoding, untilZeroByte(body, &status.cutAtZero));
    } else {
        text = decodeAs(kind, encoding, body);
        cutAtZeroUnit(text, &status.cutAtZero);
    }
    return text;
}

}  // namespace

void rg_DecodeTextBytes(QByteArray& block, const QString& path, QString& encoding, bool& hasMark,
                        QByteArray* rawBytes, const QString& defaultCharset, TextStatus* status, qint64 maxBytes)
{
    TextStatus st;
    hasMark = false;
    if (!path.isEmpty()) {
        QByteArray bytes;
        st.read = plat::readWholeFile(path, bytes, maxBytes);
        if (rawBytes)
            *rawBytes = bytes;
        block = std::move(bytes);
    }
    if (st.read == plat::ReadStatus::Ok) {
        const QString text = decodeDocument(block, encoding, hasMark, defaultCharset, st);
        block = textBytes(text);
    } else {
        block.clear();
    }
    if (status)
        *status = st;
}

QString rg_ReadText(const QString& path, QString& encoding, bool& hasMark, const QString& defaultCharset,
                    TextStatus* status)
{
    TextStatus st;
    hasMark = false;
    QByteArray bytes;
    st.read = plat::readWholeFile(path, bytes, kMaxTextFileBytes);
    QString text;
    if (st.read == plat::ReadStatus::Ok)
        text = decodeDocument(bytes, encoding, hasMark, defaultCharset, st);
    if (status)
        *status = st;
    return text;
}

bool rg_WriteTextInEncoding(const QString& text, const QString& path, QString& encoding, bool writeMark,
                            const QString& defaultCharset, bool* lossy)
{
    if (lossy)
        *lossy = false;
    const QString system = systemCharsetName();
    resolveName(encoding, defaultCharset, system);
    const Kind kind = kindOf(encoding, system);
    if (!isKnown(kind, encoding))
        return false;
    QByteArray bytes = encodeAs(kind, encoding, text, lossy);
    if (writeMark)
        bytes.prepend(rg_GetEncodingBom(encoding, true));
    const QString folder = rg_GetParentPath(path);
    if (!folder.isEmpty() && !plat::statPath(folder).isDir() && !plat::makeFolderChain(folder))
        return false;
    return plat::writeDocument(path, bytes);
}

}  // namespace rg_Velmora_MingLingJi
