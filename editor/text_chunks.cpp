#include "editor/text_chunks.h"

#include "engine/encodings.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace rg_Quorin_app {

using Box = rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraHuoHuaBianJiKuang1;

std::vector<QByteArrayView> piecesAtLineFeeds(QByteArrayView bytes, int count)
{
    std::vector<QByteArrayView> pieces;
    qsizetype begin = 0;
    const qsizetype step = std::max<qsizetype>(1, bytes.size() / std::max(1, count));
    while (begin < bytes.size()) {
        qsizetype end = std::min(bytes.size(), begin + step);
        if (end < bytes.size()) {
            const void* lf = std::memchr(bytes.data() + end, '\n', size_t(bytes.size() - end));
            end = lf ? static_cast<const char*>(lf) - bytes.data() + 1 : bytes.size();
        }
        pieces.push_back(bytes.sliced(begin, end - begin));
        begin = end;
    }
    return pieces;
}

void forEachPiece(size_t count, const std::function<void(size_t)>& work)
{
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (size_t i = 1; i < count; ++i)
        threads.emplace_back(work, i);
    if (count > 0)
        work(0);
    for (std::thread& t : threads)
        t.join();
}

int pieceCount() { return int(std::clamp(std::thread::hardware_concurrency(), 1U, 8U)); }

bool isSystemCharsetName(const QString& name)
{
    return name.compare(QLatin1String("ANSI"), Qt::CaseInsensitive) == 0 ||
           name.compare(rg_Velmora_MingLingJi::rg_GetCodePageName(plat::systemCodePage()), Qt::CaseInsensitive) == 0;
}

qsizetype utf16UnitsOfUtf8(QByteArrayView utf8)
{
    // Every byte but a continuation byte (10xxxxxx) starts a character; a lead of 11110xxx starts
    // one of two units.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype units = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, compared as signed bytes: continuation bytes are -128..-65, four-byte
    // leads -16..-9, ASCII never either.
    const __m128i continuationEnd = _mm_set1_epi8(char(0xC0));
    const __m128i leadFrom = _mm_set1_epi8(char(0xEF));
    const __m128i leadEnd = _mm_set1_epi8(char(0xF8));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int continuation = _mm_movemask_epi8(_mm_cmplt_epi8(v, continuationEnd));
        const int lead = _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, leadFrom), _mm_cmplt_epi8(v, leadEnd)));
        units += 16 - std::popcount(unsigned(continuation)) + std::popcount(unsigned(lead));
    }
#endif
    // Eight bytes at a time, by their top bits.
    constexpr quint64 Ones = 0x0101010101010101ULL;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        const quint64 continuation = (w >> 7) & ~(w >> 6) & Ones;
        const quint64 fourByteLead = (w >> 7) & (w >> 6) & (w >> 5) & (w >> 4) & ~(w >> 3) & Ones;
        units += 8 - qsizetype(std::popcount(continuation)) + qsizetype(std::popcount(fourByteLead));
    }
    for (; i < n; ++i)
        units += ((p[i] & 0xC0) != 0x80 ? 1 : 0) + ((p[i] & 0xF8) == 0xF0 ? 1 : 0);
    return units;
}

namespace {

// The length of the clean prefix of p[0..n) that ends with a whole character, or -1 when the
// bytes are not clean UTF-8. What follows the prefix is the start of a character cut at the end.
qsizetype cleanPrefix(const unsigned char* p, qsizetype n, qsizetype& units, bool& ascii)
{
    const unsigned char* const begin = p;
    const unsigned char* const end = p + n;
    while (p < end) {
        // Plain ASCII without a zero byte, eight bytes at a time.
        if (end - p >= 8 && plat::eightPlainAsciiBytes(p)) {
            p += 8;
            units += 8;
            continue;
        }
        const unsigned c = *p;
        if (c == 0)
            return -1;
        if (c < 0x80) {
            ++p;
            ++units;
            continue;
        }
        ascii = false;
        int length;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return -1;
        }
        const qsizetype available = std::min<qsizetype>(length, end - p);
        for (qsizetype k = 1; k < available; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if (available < length)
            return p - begin;  // the rest is checked once it is whole
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return -1;
        units += length == 4 ? 2 : 1;
        p += length;
    }
    return p - begin;
}

}  // namespace

bool CleanUtf8::feed(QByteArrayView piece, const Sink& sink)
{
    if (!m_clean)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    qsizetype at = 0;
    // First the character begun at the end of the previous piece.
    while (m_carryLength > 0 && at < piece.size()) {
        m_carry[m_carryLength++] = char(p[at++]);
        qsizetype units = 0;
        const qsizetype whole =
            cleanPrefix(reinterpret_cast<const unsigned char*>(m_carry), m_carryLength, units, m_ascii);
        if (whole < 0 || (whole < m_carryLength && m_carryLength == 4)) {
            m_clean = false;
            return false;
        }
        if (whole == m_carryLength) {
            m_units += units;
            sink(QByteArrayView(m_carry, m_carryLength));
            m_carryLength = 0;
        }
    }
    const qsizetype rest = piece.size() - at;
    const qsizetype whole = cleanPrefix(p + at, rest, m_units, m_ascii);
    if (whole < 0) {
        m_clean = false;
        return false;
    }
    if (whole > 0)
        sink(piece.sliced(at, whole));
    for (qsizetype k = at + whole; k < piece.size(); ++k)
        m_carry[m_carryLength++] = char(p[k]);
    return true;
}

namespace {

// The end of a block that starts at `begin`: just after the last line feed within about
// blockBytes, else after the first line feed beyond, else the end.
qsizetype blockEnd(QByteArrayView bytes, qsizetype begin, qsizetype blockBytes)
{
    const qsizetype limit = begin + std::max<qsizetype>(1, blockBytes);
    if (limit >= bytes.size())
        return bytes.size();
    const qsizetype before = bytes.sliced(begin, limit - begin).lastIndexOf('\n');
    if (before >= 0)
        return begin + before + 1;
    const qsizetype after = bytes.indexOf('\n', limit);
    return after >= 0 ? after + 1 : bytes.size();
}

}  // namespace

namespace {

// Whether the system code page decodes two byte sequences to one character (Big5 does), so that a
// decoded text may not encode back to its bytes. Found once per charset by decoding every sequence
// of one and two bytes, each on a line of its own (no trail byte is a line feed); the code pages
// derived from the locale have no longer sequences. When in doubt: yes.
bool systemCodePageHasAliases()
{
    static std::mutex mutex;
    static std::map<QByteArray, bool> known;
    const QByteArray charset = plat::systemCharset();
    const std::lock_guard lock(mutex);
    if (const auto it = known.find(charset); it != known.end())
        return it->second;
    QByteArray all;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        all += char(lead);
        all += '\n';
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            all += char(lead);
            all += char(trail);
            all += '\n';
        }
    }
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(all);
    const QStringList texts = decoded.split(u'\n');
    const QList<QByteArray> sequences = all.split('\n');
    bool aliases = !decoder.isValid() || texts.size() != sequences.size();
    if (!aliases) {
        // The sequences that decode, and their texts: these must encode back as they were.
        QByteArray valid;
        QString validTexts;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (texts[i].contains(QChar(QChar::ReplacementCharacter)))
                continue;
            valid += sequences[i] + '\n';
            validTexts += texts[i] + u'\n';
        }
        QStringEncoder encoder(charset.constData(), QStringConverter::Flag::Stateless);
        const QByteArray back = encoder.encode(validTexts);
        aliases = encoder.hasError() || back != valid;
    }
    known.emplace(charset, aliases);
    return aliases;
}

}  // namespace

Utf8Piece systemBytesToUtf8(QByteArrayView bytes, qsizetype blockBytes)
{
    Utf8Piece piece;
    systemBytesToUtf8(bytes, piece, blockBytes);
    return piece;
}

void systemBytesToUtf8(QByteArrayView bytes, Utf8Piece& piece, qsizetype blockBytes)
{
    piece.bytes.resize(0);  // keeps its room
    piece.units = 0;
    piece.replaced = false;
    piece.inexact = false;
    // Most legacy text decodes byte by byte from a table, with no UTF-16 text between. A code page
    // that decodes two byte sequences to one character (Big5) takes the converter, so that each
    // block is checked to encode back to its bytes.
    const bool checkBack = systemCodePageHasAliases();
    if (!checkBack && plat::systemBytesToUtf8Directly(bytes, piece.bytes, piece.units))
        return;
    piece.bytes.reserve(bytes.size() + bytes.size() / 2 + 16);
    for (qsizetype begin = 0; begin < bytes.size();) {
        const qsizetype end = blockEnd(bytes, begin, blockBytes);
        const QByteArrayView block = bytes.sliced(begin, end - begin);
        const QString text = plat::fromSystemBytes(block);
        piece.units += text.size();
        piece.replaced = piece.replaced || text.contains(QChar(QChar::ReplacementCharacter));
        // Checked block by block, while the block is at hand: a code page that decodes two byte
        // sequences to one character (Big5) would not save these bytes back.
        if (checkBack && !piece.replaced && !piece.inexact) {
            QStringEncoder encoder(plat::systemCharset().constData(), QStringConverter::Flag::Stateless);
            const QByteArray back = encoder.encode(text);
            piece.inexact = encoder.hasError() || back != block;
        }
        piece.bytes += text.toUtf8();
        begin = end;
    }
}

QByteArray utf8ToSystemBytes(QByteArrayView utf8, bool& lossy, qsizetype blockBytes)
{
    lossy = false;
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype begin = 0; begin < utf8.size();) {
        const qsizetype end = blockEnd(utf8, begin, blockBytes);
        bool lost = false;
        out += plat::toSystemBytes(rg_Velmora_MingLingJi::textFromUtf8(utf8.sliced(begin, end - begin)), &lost);
        lossy = lossy || lost;
        begin = end;
    }
    return out;
}

void LineBreaksSeen::feed(QByteArrayView piece)
{
    if (piece.isEmpty())
        return;
    if (m_endsWithCr && piece.front() == '\n')
        crlf = true;
    const bool hasCr = std::memchr(piece.data(), '\r', size_t(piece.size())) != nullptr;
    cr = cr || hasCr;
    if (!crlf && hasCr)
        crlf = piece.contains(QByteArrayView("\r\n", 2));
    lf = lf || std::memchr(piece.data(), '\n', size_t(piece.size())) != nullptr;
    m_endsWithCr = piece.back() == '\r';
}

namespace {

// The box shows a new document, without style bytes, from the first text that goes in: the
// document it had comes back (with its selection and scroll position) unless the new one is kept.
// Meanwhile no modification is reported to the box's listeners (QScintilla would copy every
// inserted piece for them) and no undo is kept.
class FreshDocument {
public:
    explicit FreshDocument(Box* box) : m_box(box) {}
    ~FreshDocument()
    {
        if (!m_old)
            return;
        if (m_kept) {
            m_box->SendScintilla(Box::SCI_SETUNDOCOLLECTION, 1);
        } else {
            m_box->SendScintilla(Box::SCI_SETDOCPOINTER, 0UL, m_old);
            m_box->SendScintilla(Box::SCI_SETSEL, (unsigned long)m_anchor, m_caret);
            m_box->SendScintilla(Box::SCI_SETFIRSTVISIBLELINE, (unsigned long)m_firstLine);
        }
        m_box->SendScintilla(Box::SCI_RELEASEDOCUMENT, 0UL, m_old);
        m_box->SendScintilla(Box::SCI_SETMODEVENTMASK, (unsigned long)m_mask);
    }
    FreshDocument(const FreshDocument&) = delete;
    FreshDocument& operator=(const FreshDocument&) = delete;

    void keep()
    {
        start();
        m_kept = true;
    }
    // Makes room for the whole text at once, with a little to spare for the first edits.
    void reserve(qsizetype bytes)
    {
        start();
        m_box->SendScintilla(Box::SCI_ALLOCATE, (unsigned long)(bytes + bytes / 128 + 4096));
    }
    void append(QByteArrayView bytes)
    {
        start();
        if (!bytes.isEmpty())
            m_box->SendScintilla(Box::SCI_APPENDTEXT, (unsigned long)bytes.size(), bytes.data());
    }
    void clear()
    {
        if (m_old)
            m_box->SendScintilla(Box::SCI_CLEARALL);
    }

private:
    void start()
    {
        if (m_old)
            return;
        m_anchor = m_box->SendScintilla(Box::SCI_GETANCHOR);
        m_caret = m_box->SendScintilla(Box::SCI_GETCURRENTPOS);
        m_firstLine = m_box->SendScintilla(Box::SCI_GETFIRSTVISIBLELINE);
        m_old = m_box->SendScintilla(Box::SCI_GETDOCPOINTER);
        m_box->SendScintilla(Box::SCI_ADDREFDOCUMENT, 0UL, m_old);
        const long document =
            m_box->SendScintilla(Box::SCI_CREATEDOCUMENT, 0UL, long(Box::SC_DOCUMENTOPTION_STYLES_NONE));
        m_box->SendScintilla(Box::SCI_SETDOCPOINTER, 0UL, document);
        m_box->SendScintilla(Box::SCI_RELEASEDOCUMENT, 0UL, document);
        m_mask = m_box->SendScintilla(Box::SCI_GETMODEVENTMASK);
        m_box->SendScintilla(Box::SCI_SETMODEVENTMASK, 0UL);
        m_box->SendScintilla(Box::SCI_SETUNDOCOLLECTION, 0UL);
    }

    Box* m_box;
    long m_old = 0;
    long m_mask = 0;
    long m_anchor = 0;
    long m_caret = 0;
    long m_firstLine = 0;
    bool m_kept = false;
};

constexpr qsizetype ReadPiece = qsizetype(4) << 20;
// Decoding reads smaller pieces: the read buffer and the decoded text stay in the processor's cache.
constexpr qsizetype DecodePiece = qsizetype(1) << 20;

qsizetype highBytes(QByteArrayView bytes)
{
    qsizetype count = 0;
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // The high bits moved down to one per byte, summed into the top byte by the multiply
        // (no population-count call: the build targets processors without the instruction).
        count += qsizetype((((word & 0x8080808080808080ULL) >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; n > 0; ++p, --n)
        count += (static_cast<unsigned char>(*p) & 0x80) ? 1 : 0;
    return count;
}

// Whether the system code page decodes every ASCII byte as itself.
bool asciiIsItselfInSystemCodePage()
{
    QByteArray ascii;
    for (char c = 1; c < 0x7F; ++c)
        ascii += c;
    ascii += '\x7F';
    return plat::fromSystemBytes(ascii) == QString::fromLatin1(ascii);
}

}  // namespace

LargeTextLoad loadLargeText(Box* box, const QString& path, const QString& encoding, qint64 maxBytes,
                            const std::function<void()>& working)
{
    const auto readOn = [&] {
        if (working)
            working();
        return true;
    };
    LargeTextLoad load;
    FreshDocument document(box);
    // Pass 1 names the encoding; clean UTF-8 goes into the box meanwhile.
    rg_Velmora_MingLingJi::PiecewiseEncodingDetector detector;
    CleanUtf8 utf8;
    QByteArray head;
    qsizetype size = 0, high = 0;
    bool zero = false;
    bool reserved = false;
    const auto toBox = [&](QByteArrayView bytes) {
        if (!reserved) {
            const plat::FileInfo info = plat::statPath(path);
            document.reserve(std::max<qsizetype>(info.size, 0));
            reserved = true;
        }
        document.append(bytes);
        load.breaks.feed(bytes);
    };
    const QByteArrayView utf8Mark("\xEF\xBB\xBF", 3);
    // The first three bytes wait until it is known whether they are a byte order mark.
    const auto feedHead = [&] {
        if (head != utf8Mark)
            utf8.feed(head, toBox);
    };
    load.read = plat::readFileInChunks(
        path, ReadPiece,
        [&](QByteArrayView chunk) {
            if (encoding.isEmpty())
                detector.feed(chunk);
            zero = zero || std::memchr(chunk.data(), 0, size_t(chunk.size())) != nullptr;
            high += highBytes(chunk);
            size += chunk.size();
            QByteArrayView body = chunk;
            if (head.size() < 3) {
                const qsizetype take = std::min<qsizetype>(3 - head.size(), chunk.size());
                head += chunk.first(take);
                if (head.size() < 3)
                    return readOn();
                feedHead();
                body = chunk.sliced(take);
            }
            utf8.feed(body, toBox);
            return readOn();
        },
        maxBytes);
    if (load.read != plat::ReadStatus::Ok) {
        load.outcome = LargeTextLoad::Outcome::Failed;
        return load;
    }
    if (head.size() < 3)
        feedHead();  // the file shrank to less than three bytes
    const bool bom = head == utf8Mark;
    qint32 markLength = 0;
    QString detected = encoding;
    if (detected.isEmpty())
        detected = detector.detect(markLength);
    else if (detected.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 && bom)
        markLength = 3;
    load.namedAt = plat::tickCount();
    const bool utf8Named = detected.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    if (utf8Named && utf8.finish()) {
        load.encoding = QStringLiteral("UTF-8");
        load.mark = bom;
        load.units = utf8.units();
        document.keep();
        load.outcome = LargeTextLoad::Outcome::Loaded;
        return load;
    }
    if (markLength != 0 || zero || !isSystemCharsetName(detected))
        return load;
    load.encoding = rg_Velmora_MingLingJi::rg_GetCodePageName(plat::systemCodePage());
    // ASCII text: what went into the box is already its text in the code page.
    static const bool asciiIsItself = asciiIsItselfInSystemCodePage();
    if (utf8.finish() && utf8.ascii() && !bom && asciiIsItself) {
        load.units = utf8.units();
        load.bytes = size;
        document.keep();
        load.outcome = LargeTextLoad::Outcome::Loaded;
        return load;
    }

    // Pass 2 decodes the code page as it reads, a piece at a time into one buffer that keeps its
    // room, each piece's whole lines (the line it ends in is carried into the next). On several
    // threads, in rounds of large pieces, the decoding took more time than it saved: every round's
    // fresh buffers cost page faults, and the threads waited for each other on a busy machine; the
    // table decodes as fast as the UTF-8 check of pass 1 reads.
    document.clear();
    load.breaks = LineBreaksSeen();
    // Every byte of 0x80 or more takes about one and a half in UTF-8 (two-byte characters).
    document.reserve(size + high / 2);
    Utf8Piece decoded;
    const auto decode = [&](QByteArrayView bytes) {
        systemBytesToUtf8(bytes, decoded);
        document.append(decoded.bytes);
        load.breaks.feed(decoded.bytes);
        load.units += decoded.units;
        load.undecodable = load.undecodable || decoded.replaced || decoded.inexact;
    };
    QByteArray carry;  // the start of the line the last chunk ended in
    bool changed = false;
    load.read = plat::readFileInChunks(
        path, DecodePiece,
        [&](QByteArrayView chunk) {
            // A zero byte now means the file changed since it was named: read it whole instead.
            if (std::memchr(chunk.data(), 0, size_t(chunk.size()))) {
                changed = true;
                return false;
            }
            load.bytes += chunk.size();
            const qsizetype first = chunk.indexOf('\n');
            if (first < 0) {
                carry.append(chunk);  // a line longer than a chunk
                return readOn();
            }
            const qsizetype last = chunk.lastIndexOf('\n');
            carry.append(chunk.first(first + 1));
            decode(carry);
            decode(chunk.sliced(first + 1, last - first));
            carry.resize(0);  // keeps its room
            carry.append(chunk.sliced(last + 1));
            return readOn();
        },
        maxBytes);
    if (load.read != plat::ReadStatus::Ok) {
        load.outcome = LargeTextLoad::Outcome::Failed;
        return load;
    }
    if (changed)
        return LargeTextLoad();
    decode(carry);
    document.keep();
    load.outcome = LargeTextLoad::Outcome::Loaded;
    return load;
}

}  // namespace rg_Quorin_app
