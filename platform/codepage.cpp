#include "platform/codepage.h"

#include "platform/ascii.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

namespace {

std::atomic<int> g_testCodePage{0};
std::atomic<int> g_testLocaleUtf8{-1};

// The locale that names the character type: LC_ALL, else LC_CTYPE, else LANG.
QByteArray characterLocale()
{
    for (const char* n : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(n);
        if (v && *v)
            return v;
    }
    return {};
}

int codePageFromLocale()
{
    const QByteArray locale = characterLocale();
    if (locale.startsWith("zh_TW") || locale.startsWith("zh_HK"))
        return 950;
    if (locale.startsWith("ja"))
        return 932;
    if (locale.startsWith("ko"))
        return 949;
    return 936;
}

}  // namespace

int systemCodePage()
{
    if (const int cp = g_testCodePage.load(std::memory_order_relaxed))
        return cp;
    static const int cp = codePageFromLocale();
    return cp;
}

void setSystemCodePageForTesting(int codePage) { g_testCodePage.store(codePage, std::memory_order_relaxed); }

bool localeNameIsUtf8(QByteArrayView locale)
{
    // The codeset lies between "." and "@"; "UTF-8", "utf8" and "Utf-8" all name it.
    const qsizetype dot = locale.indexOf('.');
    if (dot < 0)
        return false;
    const qsizetype at = locale.indexOf('@', dot);
    QByteArray codeset = locale.sliced(dot + 1, (at < 0 ? locale.size() : at) - dot - 1).toByteArray().toLower();
    codeset.replace('-', QByteArray());
    return codeset == "utf8";
}

bool localeCharsetIsUtf8()
{
    if (const int state = g_testLocaleUtf8.load(std::memory_order_relaxed); state >= 0)
        return state == 1;
    static const bool utf8 = localeNameIsUtf8(characterLocale());
    return utf8;
}

void setLocaleCharsetUtf8ForTesting(int state) { g_testLocaleUtf8.store(state, std::memory_order_relaxed); }

QByteArray charsetForCodePage(int codePage)
{
    switch (codePage) {
    case 936:
        return "GBK";
    case 950:
        return "Big5";
    case 932:
        return "Shift_JIS";
    case 949:
        return "windows-949";
    case 54936:
        return "GB18030";
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "US-ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + QByteArray::number(codePage);
        return {};
    }
}

QByteArray systemCharset() { return charsetForCodePage(systemCodePage()); }

bool isKnownCharset(const QByteArray& charset)
{
    if (charset.isEmpty())
        return false;
    return QStringDecoder(charset.constData()).isValid();
}

QByteArray encodeCharset(QStringView text, const QByteArray& charset, bool* ok, bool* lossy)
{
    if (lossy)
        *lossy = false;
    QStringEncoder encoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (charset.isEmpty() || !encoder.isValid()) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    // Some converters (ISO-2022-KR under Qt 6.4 with ICU 72) crash on an empty text; it has no bytes anyway.
    if (text.isEmpty())
        return {};
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError())
        return out;
    // Some characters are missing from the charset. Converters differ in what they put in their
    // place, so rebuild the bytes character by character with "?" for each missing one.
    if (lossy)
        *lossy = true;
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringEncoder one(charset.constData(), QStringConverter::Flag::Stateless);
        const QByteArray enc = one.encode(text.mid(i, len));
        if (one.hasError())
            out.append('?');
        else
            out.append(enc);
        i += len - 1;
    }
    return out;
}

namespace {

// A truncated last character stays pending in the converter: a line feed (never a trail byte)
// flushes it as U+FFFD. What the line feed itself decodes to differs by charset (not a line feed
// in EBCDIC), so only what comes before that is kept.
void appendFlushed(QStringDecoder& decoder, const QByteArray& charset, QString& out)
{
    const QString tail = decoder.decode(QByteArrayView("\n", 1));
    thread_local QHash<QByteArray, QString> lineFeedTexts;
    auto it = lineFeedTexts.find(charset);
    if (it == lineFeedTexts.end())
        it = lineFeedTexts.insert(charset, QStringDecoder(charset.constData()).decode(QByteArrayView("\n", 1)));
    out.append(tail.endsWith(*it) ? QStringView(tail).chopped(it->size()) : QStringView(tail));
}

}  // namespace

QString decodeCharset(QByteArrayView bytes, const QByteArray& charset, bool* ok)
{
    // Qt's own converters (UTF-8/16/32, Latin-1) end a truncated character with U+FFFD when they
    // keep no state; a line feed would not even be one character for the wider ones.
    if (const auto builtIn = QStringConverter::encodingForName(charset.constData())) {
        if (ok)
            *ok = true;
        QStringDecoder decoder(*builtIn, QStringConverter::Flag::Stateless);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(charset.constData());
    if (charset.isEmpty() || !decoder.isValid()) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    QString out = decoder.decode(bytes);
    appendFlushed(decoder, charset, out);
    return out;
}

QByteArray toSystemBytes(QStringView text, bool* lossy)
{
    bool ok = false;
    QByteArray out = encodeCharset(text, systemCharset(), &ok, lossy);
    if (!ok) {  // cannot happen for the code pages we derive; keep ASCII at least
        out = text.toLatin1();
        if (lossy)
            *lossy = true;
    }
    return out;
}

namespace {

// Whether the charset's converter reads every byte below 0x80 as that same code point.
bool asciiDecodesAsItself(const QByteArray& charset)
{
    QByteArray ascii(0x80, Qt::Uninitialized);
    for (int b = 0; b < 0x80; ++b)
        ascii[b] = char(b);
    bool ok = false;
    const QString decoded = decodeCharset(ascii, charset, &ok);
    return ok && decoded == QString::fromLatin1(ascii);
}

// asciiDecodesAsItself for the system charset, learned once per code page (and thread).
bool systemAsciiIsIdentity()
{
    thread_local int learnedFor = -1;
    thread_local bool identity = false;
    const int codePage = systemCodePage();
    if (codePage != learnedFor) {
        identity = asciiDecodesAsItself(systemCharset());
        learnedFor = codePage;
    }
    return identity;
}

// A byte below 0x80 is never the first byte of a two-byte character in these.
bool leadBytesAreHigh(int codePage) { return codePage == 936 || codePage == 950 || codePage == 932 || codePage == 949; }

// Plain bytes run this long or longer are widened here instead of being handed to the converter.
constexpr qsizetype kPlainStretch = 32;

// The first run of kPlainStretch plain bytes at or after `from`; n when there is none.
qsizetype nextPlainStretch(const char* p, qsizetype from, qsizetype n)
{
    qsizetype run = 0;
    for (qsizetype i = from; i < n; ++i) {
        run = uchar(p[i]) < 0x80 ? run + 1 : 0;
        if (run == kPlainStretch)
            return i + 1 - kPlainStretch;
    }
    return n;
}

// decodeCharset of a charset whose lead bytes are all 0x80 or more and that reads plain bytes as
// themselves, with long plain stretches widened here: after two plain bytes in a row the converter
// is in its first state (the first may end a character, the second is one), and a plain byte read
// in that state is itself. Only the rest goes through the converter.
QString decodeAroundPlainStretches(QByteArrayView bytes, const QByteArray& charset, bool& ok)
{
    QStringDecoder decoder(charset.constData());
    ok = decoder.isValid();
    if (!ok)
        return {};
    const char* const p = bytes.data();
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        qsizetype plain = i;
        while (plain < n && uchar(p[plain]) < 0x80)
            ++plain;
        out.append(QLatin1StringView(p + i, plain - i));
        if (plain == n)
            break;
        // From the high byte to the second byte of the next long plain stretch.
        const qsizetype stretch = nextPlainStretch(p, plain, n);
        const qsizetype end = std::min(n, stretch + 2);
        out.append(decoder.decode(bytes.sliced(plain, end - plain)));
        i = end;
    }
    appendFlushed(decoder, charset, out);
    return out;
}

}  // namespace

QString fromSystemBytes(QByteArrayView bytes)
{
    // Most texts of a tree are plain ASCII: widened at once, as the converter would read them.
    if (plainAsciiBytes(bytes) && systemAsciiIsIdentity())
        return QString::fromLatin1(bytes);
    bool ok = false;
    if (systemAsciiIsIdentity() && leadBytesAreHigh(systemCodePage())) {
        // Mostly plain texts with a few other characters (a name with accents in a source file).
        QString out = decodeAroundPlainStretches(bytes, systemCharset(), ok);
        return ok ? out : QString::fromLatin1(bytes);
    }
    QString out = decodeCharset(bytes, systemCharset(), &ok);
    return ok ? out : QString::fromLatin1(bytes);
}

namespace {

// A character's UTF-8 bytes (one to three: the table holds only characters of the BMP) and length.
struct Utf8Char {
    char bytes[3] = {};
    quint8 length = 0;  // 0: not decoded here
};

Utf8Char utf8Of(char16_t c)
{
    Utf8Char u;
    if (c < 0x80) {
        u.bytes[0] = char(c);
        u.length = 1;
    } else if (c < 0x800) {
        u.bytes[0] = char(0xC0 | (c >> 6));
        u.bytes[1] = char(0x80 | (c & 0x3F));
        u.length = 2;
    } else {
        u.bytes[0] = char(0xE0 | (c >> 12));
        u.bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        u.bytes[2] = char(0x80 | (c & 0x3F));
        u.length = 3;
    }
    return u;
}

// What the code page's converter makes of each byte of 0x80 or more on its own, and of each byte
// pair led by one, learnt from the converter itself: a single byte is one that decodes, followed
// by "a", to one character and "a"; a pair is kept when it decodes to one character. Lone
// surrogates and U+FFFD are left out, so those texts take the ordinary way.
struct DirectTable {
    bool usable = false;  // ASCII decodes as itself
    std::array<Utf8Char, 128> single;
    std::vector<Utf8Char> pairs;  // (lead - 0x80) * 192 + (trail - 0x40), trails 0x40..0xFF
};

bool decodesToOne(const QString& text, char16_t& c)
{
    if (text.size() != 1)
        return false;
    c = text.at(0).unicode();
    return c != 0xFFFD && !QChar::isSurrogate(c);
}

std::unique_ptr<DirectTable> learnTable(const QByteArray& charset)
{
    auto table = std::make_unique<DirectTable>();
    table->pairs.resize(128 * 192);
    if (!asciiDecodesAsItself(charset))
        return table;
    table->usable = true;
    bool ok = false;
    for (int lead = 0x80; lead < 0x100; ++lead) {
        const char single[] = {char(lead), 'a'};
        const QString alone = decodeCharset(QByteArrayView(single, 2), charset, &ok);
        char16_t c = 0;
        if (alone.size() == 2 && alone.at(1) == u'a' && decodesToOne(alone.left(1), c)) {
            table->single[size_t(lead - 0x80)] = utf8Of(c);
            continue;
        }
        for (int trail = 0x40; trail < 0x100; ++trail) {
            const char pair[] = {char(lead), char(trail)};
            if (decodesToOne(decodeCharset(QByteArrayView(pair, 2), charset, &ok), c))
                table->pairs[size_t((lead - 0x80) * 192 + (trail - 0x40))] = utf8Of(c);
        }
    }
    return table;
}

// A table learnt once per charset and kept for the life of the program.
template <class Table>
const Table& learntOnce(const QByteArray& charset, std::unique_ptr<Table> (*learn)(const QByteArray&))
{
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<Table>> tables;
    std::lock_guard lock(mutex);
    std::unique_ptr<Table>& table = tables[charset];
    if (!table)
        table = learn(charset);
    return *table;
}

const DirectTable& directTable(const QByteArray& charset) { return learntOnce(charset, &learnTable); }

}  // namespace

bool systemBytesToUtf8Directly(QByteArrayView bytes, QByteArray& out, qsizetype& units)
{
    const DirectTable& table = directTable(systemCharset());
    if (!table.usable)
        return false;
    const qsizetype before = out.size();
    // Every byte becomes at most three (a pair at most three for two), and each character is
    // copied as three bytes before the end moves on by its length.
    out.resize(before + bytes.size() * 3 + 8);
    char* o = out.data() + before;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    qsizetype count = 0;
    while (p < end) {
        // Plain ASCII without a zero byte, eight bytes at a time.
        if (end - p >= 8 && eightPlainAsciiBytes(p)) {
            std::memcpy(o, p, 8);
            o += 8;
            p += 8;
            count += 8;
            continue;
        }
        const unsigned b = *p;
        if (b < 0x80) {
            if (b == 0)
                break;  // a zero byte takes the ordinary way
            *o++ = char(b);
            ++p;
            ++count;
            continue;
        }
        const Utf8Char* c = &table.single[b - 0x80];
        qsizetype taken = 1;
        if (c->length == 0) {
            if (end - p < 2 || p[1] < 0x40)
                break;
            c = &table.pairs[size_t((b - 0x80) * 192 + (p[1] - 0x40))];
            taken = 2;
            if (c->length == 0)
                break;
        }
        std::memcpy(o, c->bytes, 3);
        o += c->length;
        p += taken;
        ++count;
    }
    if (p != end) {
        out.resize(before);
        return false;
    }
    out.resize(o - out.constData());
    units = count;
    return true;
}

namespace {

// How many bytes the code page's converter gives for each character of the BMP on its own ("?",
// one byte, for one it lacks), learnt from the converter once per charset. The code pages are
// stateless, so a text takes the sum of its characters' lengths.
struct LengthTable {
    std::vector<quint8> bmp;
    QByteArray charset;
};

// The bytes of one character on its own; 1 ("?") for a character the charset lacks. A converter
// that met such a character stays in error (resetState does not clear it under Qt 6.4 with ICU),
// so a fresh one takes its place.
quint8 encodedLengthOf(std::unique_ptr<QStringEncoder>& encoder, const QByteArray& charset, QStringView character)
{
    const QByteArray bytes = encoder->encode(character);
    if (encoder->hasError() || bytes.isEmpty()) {
        encoder = std::make_unique<QStringEncoder>(charset.constData(), QStringConverter::Flag::Stateless);
        return 1;
    }
    return quint8(std::min<qsizetype>(bytes.size(), 255));
}

std::unique_ptr<LengthTable> learnLengths(const QByteArray& charset)
{
    auto table = std::make_unique<LengthTable>();
    table->charset = charset;
    table->bmp.assign(0x10000, 1);
    auto encoder = std::make_unique<QStringEncoder>(charset.constData(), QStringConverter::Flag::Stateless);
    if (!encoder->isValid())
        return table;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;  // a lone surrogate is a character no charset has
        const char16_t unit = char16_t(c);
        table->bmp[c] = encodedLengthOf(encoder, charset, QStringView(&unit, 1));
    }
    return table;
}

const LengthTable& lengthTable(const QByteArray& charset) { return learntOnce(charset, &learnLengths); }

}  // namespace

qint64 systemEncodedLength(QByteArrayView utf8)
{
    const LengthTable& table = lengthTable(systemCharset());
    const quint8* lengths = table.bmp.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    const quint8 asciiLength = lengths[u'a'];
    qint64 total = 0;
    while (p < end) {
        if (asciiLength == 1 && end - p >= 8 && eightPlainAsciiBytes(p)) {
            total += 8;
            p += 8;
            continue;
        }
        const unsigned b = *p;
        char32_t c = 0xFFFD;
        qsizetype taken = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            c = ((b & 0x1F) << 6) | (p[1] & 0x3F);
            taken = 2;
        } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char32_t three = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (three >= 0x800) {
                c = three;
                taken = 3;
            }
        } else if (b >= 0xF0 && b < 0xF5 && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
                   (p[3] & 0xC0) == 0x80) {
            const char32_t four = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            if (four >= 0x10000 && four < 0x110000) {
                // Outside the BMP: rare enough to ask the converter each time.
                const char16_t pair[] = {QChar::highSurrogate(four), QChar::lowSurrogate(four)};
                auto encoder =
                    std::make_unique<QStringEncoder>(table.charset.constData(), QStringConverter::Flag::Stateless);
                total += encoder->isValid() ? encodedLengthOf(encoder, table.charset, QStringView(pair, 2)) : 1;
                p += 4;
                continue;
            }
        }
        total += lengths[c];
        p += taken;
    }
    return total;
}

}  // namespace plat
