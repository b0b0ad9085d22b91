#include "engine/text_read_ahead.h"

#include "engine/thread_pool.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/walked_folder.h"

#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>

namespace rg_Velmora_MingLingJi {

namespace {

// Files handed to the workers ahead of the caller, of its folder and those ahead. Most hold no
// result but their state (the texts have their own bound), and the workers must not idle while the
// caller waits for one large file far behind them.
constexpr qsizetype kMaxAheadFiles = 16384;
// A worker keeps its read buffer between files only up to this capacity.
constexpr qsizetype kKeptBufferBytes = kTextStreamAboveBytes + 1;
constexpr qsizetype kMaxBatch = 16;
// The caller waits this long for a worker's small file before it reads the file itself, and files
// up to this size count as small: reading one (and the step after it, such as a digest) takes well
// below a millisecond, while a worker that lost its processor to another thread may take a
// scheduling period (several milliseconds).
constexpr std::chrono::microseconds kReadAgainAfter{1000};
constexpr qint64 kSmallFileBytes = 64 * 1024;
// Files are read whole up to this many bytes before the rest is asked for.
constexpr qsizetype kFirstPieceBytes = 32 * 1024;

bool isSmallFile(const plat::FileRef& file)
{
    const plat::FileInfo info = plat::statPath(file);
    return info.exists() && info.size <= kSmallFileBytes;
}

// Takes the lock, trying a little while without sleeping first: it is held for short spans, and
// a sleep and a wake-up cost more than such a wait.
std::unique_lock<std::mutex> lockSoon(std::mutex& mutex)
{
    for (int i = 0; i < 100; ++i) {
        if (mutex.try_lock())
            return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
#ifdef __SSE2__
        _mm_pause();
#endif
    }
    return std::unique_lock<std::mutex>(mutex);
}

// The bytes a result holds until it is taken: its text, and what the caller's step kept.
qint64 heldBy(const ReadAheadText& result)
{
    return result.text.size() * 2 + (result.step ? result.step->heldBytes : 0);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Byte loops that take 32 or 64 bytes at a time where the processor has AVX2.
#define PELLIDOR_WIDE_LOOPS 1
bool haveWideLoops()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// How many of the first bytes, in whole runs of sixty-four, are all below 0x80 (with AVX2).
__attribute__((target("avx2"))) qsizetype plainBytesWide(const uchar* p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0)
            break;
    }
    return i;
}
#endif

// Checks bytes as strictly valid UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF)
// and counts their sequences by length. Returns n when every sequence is whole and valid; the
// start of a sequence the bytes end inside, its bytes so far valid (it is not counted); -1 at an
// invalid sequence.
qsizetype checkUtf8(const uchar* p, qsizetype n, Utf8Sequences& seen)
{
    qsizetype i = 0;
    // Inside the bytes: a byte in the range; past them: the sequence is cut short.
    enum class Next { Ok, Bad, Ends };
    const auto continuation = [&](qsizetype at, uchar low = 0x80, uchar high = 0xBF) {
        return at >= n ? Next::Ends : (p[at] >= low && p[at] <= high ? Next::Ok : Next::Bad);
    };
    while (i < n) {
#ifdef __SSE2__
        // Plain bytes sixteen at a time, up to the next byte of 0x80 or more.
        if (i + 16 <= n) {
            const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
            const int plain = high ? __builtin_ctz(unsigned(high)) : 16;
            i += plain;
            seen.plain += plain;
            if (plain == 16) {
#ifdef PELLIDOR_WIDE_LOOPS
                // A long plain stretch is passed many bytes at a time.
                if (haveWideLoops()) {
                    const qsizetype more = plainBytesWide(p + i, n - i);
                    i += more;
                    seen.plain += more;
                }
#endif
                continue;
            }
        }
#endif
        const uchar b = p[i];
        int length = 0;
        Next next = Next::Ok;
        if (b < 0x80) {
            ++i;
            ++seen.plain;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            next = continuation(i + 1);
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            next = continuation(i + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
            if (next == Next::Ok)
                next = continuation(i + 2);
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            next = continuation(i + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
            if (next == Next::Ok)
                next = continuation(i + 2);
            if (next == Next::Ok)
                next = continuation(i + 3);
        } else {
            return -1;
        }
        if (next == Next::Bad)
            return -1;
        if (next == Next::Ends)
            return i;
        i += length;
        (length == 2 ? seen.two : length == 3 ? seen.three : seen.four) += 1;
    }
    return n;
}

// A keyword whose characters have this many byte forms together is not tested on bytes.
constexpr qsizetype kMaxFormsPerKeyword = 64;

inline uchar foldByte(uchar b) { return uchar(b - 'A') < 26u ? uchar(b | 0x20) : b; }

QByteArray folded(QByteArray bytes)
{
    for (char& c : bytes)
        c = char(foldByte(uchar(c)));
    return bytes;
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Keywords the byte test can reason about: no zero, no other control character (they are what
// converters put for bytes they cannot decode, and a line break could join the text to the file
// name that a caller appends), no U+FFFD and no unpaired surrogate.
bool testableKeyword(QStringView k)
{
    for (qsizetype i = 0; i < k.size(); ++i) {
        const char16_t u = k[i].unicode();
        if (u < 0x20 || u == 0x7F || u == 0xFFFD)
            return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= k.size() || !QChar::isLowSurrogate(k[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return false;
        }
    }
    return true;
}

QList<char32_t> codePoints(QStringView k)
{
    QList<char32_t> out;
    for (qsizetype i = 0; i < k.size(); ++i) {
        if (k[i].isHighSurrogate()) {
            out.append(QChar::surrogateToUcs4(k[i], k[i + 1]));
            ++i;
        } else {
            out.append(k[i].unicode());
        }
    }
    return out;
}

// The charsets whose characters take one or two bytes, each decoded without state: a character of
// a decoded text comes from a run of at most two bytes that decodes to it on its own.
bool isShortRunCharset(const QByteArray& charset)
{
    static const char* const names[] = {"GBK",          "Big5",         "Shift_JIS",    "windows-949",  "US-ASCII",
                                        "ISO-8859-1",   "windows-1250", "windows-1251", "windows-1252", "windows-1253",
                                        "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258"};
    for (const char* n : names) {
        if (charset == n)
            return true;
    }
    return false;
}

// Runs of one and two bytes, without zero bytes (the text ends at the first) and without line
// feeds (a run holding one never decodes to a single character other than the line feed itself).
std::vector<QByteArray> candidateRuns()
{
    std::vector<QByteArray> runs;
    for (int a = 1; a < 256; ++a) {
        if (a == '\n')
            continue;
        runs.push_back(QByteArray(1, char(a)));
        for (int b = 1; b < 256; ++b) {
            if (b == '\n')
                continue;
            QByteArray pair(2, char(a));
            pair[1] = char(b);
            runs.push_back(pair);
        }
    }
    return runs;
}

// The texts of each run decoded on its own, as plat::fromSystemBytes decodes it: a converter of the
// system charset, the run, then a line feed that flushes a character in progress (its own text
// taken off again). One converter serves every run, reset to its initial state before each: a
// fresh converter per run costs a converter opening 65 000 times.
QStringList decodeEachRun(const std::vector<QByteArray>& runs)
{
    const QByteArray charset = plat::systemCharset();
    QStringList texts;
    texts.reserve(qsizetype(runs.size()));
    QStringDecoder decoder(charset.constData());
    if (QStringConverter::encodingForName(charset.constData()) || !decoder.isValid()) {
        for (const QByteArray& r : runs)
            texts.append(plat::fromSystemBytes(r));
        return texts;
    }
    const QString lineFeed = QStringDecoder(charset.constData()).decode(QByteArrayView("\n", 1));
    // All runs in one pass, each followed by its line feed: these charsets keep no state beyond a
    // character in progress, which the line feed ends as it does after a run decoded alone. Taken
    // only when the line feeds come back one per run.
    if (lineFeed == u"\n") {
        QByteArray joined;
        joined.reserve(qsizetype(runs.size()) * 3);
        for (const QByteArray& r : runs)
            joined.append(r).append('\n');
        decoder.resetState();
        const QString all = decoder.decode(joined);
        QStringList parts = all.split(u'\n');
        if (parts.size() == qsizetype(runs.size()) + 1) {
            parts.removeLast();
            return parts;
        }
        decoder.resetState();
    }
    for (const QByteArray& r : runs) {
        decoder.resetState();
        QString text = decoder.decode(r);
        const QString tail = decoder.decode(QByteArrayView("\n", 1));
        text.append(tail.endsWith(lineFeed) ? QStringView(tail).chopped(lineFeed.size()) : QStringView(tail));
        texts.append(text);
    }
    return texts;
}

std::vector<std::pair<char32_t, QByteArray>> enumerateRuns()
{
    const std::vector<QByteArray> candidates = candidateRuns();
    const QStringList texts = decodeEachRun(candidates);
    std::vector<std::pair<char32_t, QByteArray>> runs;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const QString& text = texts[qsizetype(i)];
        char32_t c;
        if (text.size() == 1 && !text[0].isSurrogate())
            c = text[0].unicode();
        else if (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[0], text[1]);
        else
            continue;
        runs.emplace_back(c, candidates[i]);
    }
    std::stable_sort(runs.begin(), runs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return runs;
}

}  // namespace

namespace detail {

const std::vector<std::pair<char32_t, QByteArray>>& systemCharsetRuns()
{
    static std::mutex mutex;
    static std::map<QByteArray, std::vector<std::pair<char32_t, QByteArray>>> cache;
    const QByteArray charset = plat::systemCharset();
    std::lock_guard lock(mutex);
    auto it = cache.find(charset);
    if (it == cache.end())
        it = cache
                 .emplace(charset,
                          isShortRunCharset(charset) ? enumerateRuns() : std::vector<std::pair<char32_t, QByteArray>>{})
                 .first;
    return it->second;
}

namespace {

// One form of a group looked for together: its first and last byte, sixteen positions at a time,
// then the rest compared.
struct FormProbe {
    const uchar* bytes = nullptr;
    qsizetype size = 0;
    // With folding a lower-case letter of the form also takes its upper-case byte: b | 0x20
    // equals the letter exactly for those two bytes.
    uchar firstMask = 0, lastMask = 0;
};

// Up to this many forms are looked for in one pass over the bytes.
constexpr int kFormsPerPass = 4;

bool formAt(const uchar* p, const FormProbe& form, bool fold)
{
    if (!fold)
        return std::memcmp(p, form.bytes, size_t(form.size)) == 0;
    for (qsizetype j = 0; j < form.size; ++j) {
        if (foldByte(p[j]) != form.bytes[j])
            return false;
    }
    return true;
}

// True when one of the Count forms (none empty or longer than n) occurs in p[0..n). The count is
// fixed at compile time so that every form's bytes stay in registers, and the sixteen positions
// are tested against all forms before a single branch.
template <int Count> qsizetype longestForm(const FormProbe* forms)
{
    qsizetype longest = 0;
    for (int k = 0; k < Count; ++k)
        longest = std::max(longest, forms[k].size);
    return longest;
}

// True when a form starts at one of the positions of the block its bits mark (bit j: position j).
template <int Count> bool formAtMarked(const uchar* block, const unsigned* bits, const FormProbe* forms, bool fold)
{
    for (int k = 0; k < Count; ++k) {
        for (unsigned m = bits[k]; m; m &= m - 1) {
            if (formAt(block + __builtin_ctz(m), forms[k], fold))
                return true;
        }
    }
    return false;
}

#ifdef PELLIDOR_WIDE_LOOPS
// The same test thirty-two positions at a time, for processors with AVX2: true at a form, else
// `done` is how many leading positions were tested.
template <int Count>
__attribute__((target("avx2"))) bool holdsOneOfWide(const uchar* p, qsizetype n, const FormProbe* forms, bool fold,
                                                    qsizetype& done)
{
    const qsizetype longest = longestForm<Count>(forms);
    __m256i first[Count], last[Count], maskFirst[Count], maskLast[Count];
    for (int k = 0; k < Count; ++k) {
        first[k] = _mm256_set1_epi8(char(forms[k].bytes[0]));
        last[k] = _mm256_set1_epi8(char(forms[k].bytes[forms[k].size - 1]));
        maskFirst[k] = _mm256_set1_epi8(char(forms[k].firstMask));
        maskLast[k] = _mm256_set1_epi8(char(forms[k].lastMask));
    }
    qsizetype i = 0;
    for (; i + longest - 1 + 32 <= n; i += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        unsigned bits[Count];
        unsigned any = 0;
        for (int k = 0; k < Count; ++k) {
            const __m256i a = _mm256_cmpeq_epi8(_mm256_or_si256(block, maskFirst[k]), first[k]);
            const __m256i b = _mm256_cmpeq_epi8(
                _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + forms[k].size - 1)),
                                maskLast[k]),
                last[k]);
            bits[k] = unsigned(_mm256_movemask_epi8(_mm256_and_si256(a, b)));
            any |= bits[k];
        }
        if (Q_UNLIKELY(any != 0) && formAtMarked<Count>(p + i, bits, forms, fold))
            return true;
    }
    done = i;
    return false;
}
#endif

template <int Count> bool holdsOneOf(const uchar* p, qsizetype n, const FormProbe* forms, bool fold)
{
    qsizetype i = 0;
#ifdef PELLIDOR_WIDE_LOOPS
    if (n >= 64 && haveWideLoops() && holdsOneOfWide<Count>(p, n, forms, fold, i))
        return true;
#endif
    const qsizetype longest = longestForm<Count>(forms);
#ifdef __SSE2__
    __m128i first[Count], last[Count], maskFirst[Count], maskLast[Count];
    for (int k = 0; k < Count; ++k) {
        first[k] = _mm_set1_epi8(char(forms[k].bytes[0]));
        last[k] = _mm_set1_epi8(char(forms[k].bytes[forms[k].size - 1]));
        maskFirst[k] = _mm_set1_epi8(char(forms[k].firstMask));
        maskLast[k] = _mm_set1_epi8(char(forms[k].lastMask));
    }
    // Every form's last byte of the sixteen positions lies within the bytes.
    for (; i + longest - 1 + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned bits[Count];
        unsigned any = 0;
        for (int k = 0; k < Count; ++k) {
            const __m128i a = _mm_cmpeq_epi8(_mm_or_si128(block, maskFirst[k]), first[k]);
            const __m128i b = _mm_cmpeq_epi8(
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + forms[k].size - 1)), maskLast[k]),
                last[k]);
            bits[k] = unsigned(_mm_movemask_epi8(_mm_and_si128(a, b)));
            any |= bits[k];
        }
        if (Q_UNLIKELY(any != 0) && formAtMarked<Count>(p + i, bits, forms, fold))
            return true;
    }
#endif
    for (; i < n; ++i) {
        for (int k = 0; k < Count; ++k) {
            const FormProbe& f = forms[k];
            if (i + f.size <= n && uchar(p[i] | f.firstMask) == f.bytes[0] && formAt(p + i, f, fold))
                return true;
        }
    }
    return false;
}

bool holdsOneOf(const uchar* p, qsizetype n, const FormProbe* forms, int count, bool fold)
{
    static_assert(kFormsPerPass == 4);
    switch (count) {
    case 1:
        return holdsOneOf<1>(p, n, forms, fold);
    case 2:
        return holdsOneOf<2>(p, n, forms, fold);
    case 3:
        return holdsOneOf<3>(p, n, forms, fold);
    default:
        return holdsOneOf<4>(p, n, forms, fold);
    }
}

}  // namespace

bool holdsAnyForm(QByteArrayView bytes, const std::vector<QByteArray>& forms, bool fold)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    FormProbe group[kFormsPerPass];
    int count = 0;
    for (size_t f = 0; f <= forms.size(); ++f) {
        if (count == kFormsPerPass || (f == forms.size() && count > 0)) {
            if (holdsOneOf(p, n, group, count, fold))
                return true;
            count = 0;
        }
        if (f == forms.size())
            break;
        const QByteArray& form = forms[f];
        if (form.isEmpty())
            return true;
        if (form.size() > n)
            continue;
        FormProbe& probe = group[count++];
        probe.bytes = reinterpret_cast<const uchar*>(form.constData());
        probe.size = form.size();
        const uchar head = probe.bytes[0], tail = probe.bytes[probe.size - 1];
        probe.firstMask = fold && head >= 'a' && head <= 'z' ? 0x20 : 0;
        probe.lastMask = fold && tail >= 'a' && tail <= 'z' ? 0x20 : 0;
    }
    return false;
}

}  // namespace detail

// The byte forms of the keywords in each charset the detection can name. A charset whose forms
// could not be made completely has decodeAlways set: its files are always decoded.
struct KeywordByteForms {
    struct Set {
        std::vector<QByteArray> forms;
        bool decodeAlways = false;
    };
    Set utf8, utf16le, utf16be, system;
    // The forms of utf8 and system together: bytes whose first bytes name no charset are one of
    // the two, and when they hold neither's forms the detection need not say which.
    std::vector<QByteArray> utf8OrSystem;
    QString systemName;  // the name the detection gives for bytes that are neither UTF-8 nor UTF-16
    bool fold = false;

    const Set* forHead(HeadEncoding head) const
    {
        switch (head) {
        case HeadEncoding::Utf8:
            return &utf8;
        case HeadEncoding::Utf16:
            return &utf16le;
        case HeadEncoding::Utf16Be:
            return &utf16be;
        case HeadEncoding::Undecided:
            break;
        }
        return nullptr;
    }

    const Set* forName(const QString& name) const
    {
        if (name == u"UTF-8")
            return &utf8;
        if (name == u"UTF-16")
            return &utf16le;
        if (name == u"UTF-16BE")
            return &utf16be;
        if (name == systemName)
            return &system;
        return nullptr;
    }
};

namespace {

void addForm(std::vector<QByteArray>& forms, QByteArray form)
{
    if (std::find(forms.begin(), forms.end(), form) == forms.end())
        forms.push_back(std::move(form));
}

// Every concatenation of one run per character, or false when there would be too many.
bool systemForms(const QList<char32_t>& chars, bool fold, std::vector<QByteArray>& out)
{
    const auto& runs = detail::systemCharsetRuns();
    std::vector<QByteArray> partial{QByteArray()};
    for (char32_t c : chars) {
        std::vector<QByteArray> alternatives;
        const auto addRunsOf = [&](char32_t cp) {
            auto it = std::lower_bound(runs.begin(), runs.end(), cp,
                                       [](const auto& entry, char32_t v) { return entry.first < v; });
            for (; it != runs.end() && it->first == cp; ++it)
                addForm(alternatives, fold ? folded(it->second) : it->second);
        };
        addRunsOf(c);
        if (fold && isAsciiLetter(c))
            addRunsOf(c ^ 0x20);
        if (alternatives.empty())
            return true;  // no bytes decode to this character: the keyword cannot occur
        if (qsizetype(partial.size() * alternatives.size()) > kMaxFormsPerKeyword)
            return false;
        std::vector<QByteArray> next;
        for (const QByteArray& head : partial) {
            for (const QByteArray& alt : alternatives)
                next.push_back(head + alt);
        }
        partial = std::move(next);
    }
    for (QByteArray& f : partial)
        addForm(out, std::move(f));
    return true;
}

QByteArray utf16Bytes(QStringView k, bool bigEndian)
{
    QByteArray out(reinterpret_cast<const char*>(k.utf16()), k.size() * 2);
    if (bigEndian) {
        for (qsizetype i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
    }
    return out;
}

std::shared_ptr<const KeywordByteForms> makeForms(const TextReadAheadOptions& o)
{
    if (!o.skipFilesWithoutKeywords || o.needFullText)
        return nullptr;
    auto forms = std::make_shared<KeywordByteForms>();
    forms->fold = o.ignoreCase;
    // The name the detection gives for bytes with no mark, no zero and no UTF-8 look.
    qint32 mark = 0;
    forms->systemName = rg_DetectEncoding(QByteArrayView("\x80", 1), false, mark);
    const QString up = plat::toUpperAscii(forms->systemName);
    const QString tableName = rg_GetCodePageName(plat::systemCodePage());
    // The system charset's texts are decoded by the system code page's converter only when the
    // detection names it by the code-page table's name; and the UTF names must keep their own
    // decoders.
    if (tableName.isEmpty() || up != tableName || up == u"UTF-8" || up == u"UTF-16" || up == u"UTF-16LE" ||
        up == u"UTF-16BE")
        return nullptr;
    forms->system.decodeAlways = detail::systemCharsetRuns().empty();

    for (const QString& k : o.keywords) {
        if (k.isEmpty())
            continue;  // the finder never finds an empty keyword
        if (!testableKeyword(k))
            return nullptr;
        const auto add = [&](std::vector<QByteArray>& set, QByteArray bytes) {
            addForm(set, o.ignoreCase ? folded(std::move(bytes)) : std::move(bytes));
        };
        add(forms->utf8.forms, k.toUtf8());
        add(forms->utf16le.forms, utf16Bytes(k, false));
        add(forms->utf16be.forms, utf16Bytes(k, true));
        if (!forms->system.decodeAlways && !systemForms(codePoints(k), o.ignoreCase, forms->system.forms))
            forms->system.decodeAlways = true;
    }
    for (const auto* set : {&forms->utf8, &forms->system}) {
        for (const QByteArray& form : set->forms)
            addForm(forms->utf8OrSystem, form);
    }
    return forms;
}

}  // namespace

struct TextReadAhead::Folder {
    // A slot is Pending until a worker begins it (Reading) or the caller reads it itself (Taken, as
    // it does with a file no worker has begun rather than wait), then Ready once the worker stored
    // the result; the caller may pass over it (Dropped) at any time, and whichever of the worker and
    // the caller comes second gives the slot's bytes back.
    enum : int { Pending, Reading, Ready, Dropped, Taken };
    struct Slot {
        std::atomic<int> state{Pending};
        ReadAheadText result;
    };
    explicit Folder(std::atomic<qint64>& total) : totalHeld(total) {}
    // What its slots still hold leaves the owner's count with it.
    ~Folder() { totalHeld.fetch_sub(heldBytes.load()); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // The bytes held by every folder afterwards.
    qint64 addHeld(qint64 bytes)
    {
        heldBytes.fetch_add(bytes);
        return totalHeld.fetch_add(bytes) + bytes;
    }

    WalkPosition position;
    QString name;
    qsizetype batch = 1;
    QStringList paths;                                 // read by several threads: only through const access (no detach)
    std::shared_ptr<const plat::WalkedFolder> walked;  // where its files are read; null: by their paths
    plat::FileRef file(qsizetype i) const { return plat::FileRef(paths.at(i), walked); }
    std::atomic<qint64> heldBytes{0};  // bytes of texts read ahead (or being decoded) and not yet taken
    std::atomic<qint64>& totalHeld;
    std::atomic<qsizetype> takeAt{0};  // the index the caller takes next: read whatever the count
    std::atomic<bool> current{false};  // started: takeAt counts (a folder ahead has no file waited for)
    std::unique_ptr<Slot[]> slots;
    std::atomic<bool> cancelled{false};
    // The first index not yet handed to a worker: changed under the owner's lock, read without it.
    std::atomic<qsizetype> dispatched{0};
};

struct TextReadAhead::Incoming {
    using Node = std::map<WalkPosition, std::shared_ptr<Folder>>::node_type;
    // The folder's entries of both maps, made by the listing thread: putting it in order allocates
    // nothing under the lock.
    Node ahead, open;
    quint32 turn = 0;
    Incoming* next = nullptr;
};

namespace {

// Whether the paths are the files of a walk's event, each its prefix and entry.
bool samePaths(const QStringList& paths, const rg_WenJianLuJingShuZuLei& files)
{
    if (paths.size() != files.count())
        return false;
    const QString& prefix = files.prefix();
    for (qint32 i = 0; i < files.count(); ++i) {
        const QStringView path = paths.at(i);
        const QStringView entry = files.entry(i);
        if (path.size() != prefix.size() + entry.size() || !path.startsWith(prefix) ||
            path.sliced(prefix.size()) != entry)
            return false;
    }
    return true;
}

}  // namespace

TextReadAhead::TextReadAhead(const TextReadAheadOptions& options) : m_options(options), m_forms(makeForms(options))
{
    // UTF-8 reads ASCII as itself; whether the system charset does decides the plain ASCII road.
    QByteArray ascii(0x80, Qt::Uninitialized);
    for (int b = 0; b < 0x80; ++b)
        ascii[b] = char(b);
    if (m_forms && plat::fromSystemBytes(ascii) == QString::fromLatin1(ascii)) {
        for (const QString& k : m_options.keywords) {
            const bool plain =
                !k.isEmpty() && std::all_of(k.begin(), k.end(), [](QChar c) { return c.unicode() < 0x80; });
            m_asciiKeywords.emplace_back();
            if (plain)
                m_asciiKeywords.back().push_back(m_options.ignoreCase ? folded(k.toLatin1()) : k.toLatin1());
        }
    }
    if (m_forms) {
        for (const QString& k : m_options.keywords) {
            m_utf8Keywords.emplace_back();
            if (!k.isEmpty())
                m_utf8Keywords.back().push_back(m_options.ignoreCase ? folded(k.toUtf8()) : k.toUtf8());
        }
    }
    if (options.workers < 0)
        return;
    int wanted = options.workers;
    if (wanted == 0)
        wanted = std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
    m_pool = std::make_unique<rg_VelmoraXianChengChiLei>();
    m_pool->setColumnCount(2);
    m_pool->rg_TaskWithTwoInts.bind([this](rg_VelmoraXianChengChiLei*, qint64, qint64, qint64) { pull(); });
    m_pool->setWantedWorkers(wanted);
    m_workers = m_pool->startedWorkers();
    if (m_workers == 0) {
        m_pool.reset();  // no thread could be started: take() reads on the caller's thread
        return;
    }
    // Every worker pulls batches for the whole life of the read-ahead, asleep while there is none.
    m_pool->addTasks(std::vector<rg_VelmoraXianChengChiLei::TaskRow>(size_t(m_workers)));
}

TextReadAhead::~TextReadAhead()
{
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_work.notify_all();
    m_pool.reset();
    freeIncoming(m_incoming.exchange(nullptr));
}

bool TextReadAhead::skipsFilesWithoutKeywords() const { return m_forms != nullptr; }

qint32 TextReadAhead::workerCount() const { return m_workers; }

qint64 TextReadAhead::peakHeldBytes() const { return m_peakHeldBytes.load(); }

void TextReadAhead::stop()
{
    std::shared_ptr<Folder> current;
    std::map<WalkPosition, std::shared_ptr<Folder>> ahead;
    Incoming* spent = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if ((m_turn.load() & 1) == 0)
            m_turn.fetch_add(1);
        takeIncoming(spent);  // every one left out: stamped before the stop
        current = std::move(m_folder);
        ahead.swap(m_ahead);
        m_open.clear();
        m_dispatchedAhead.store(0);
        if (current)
            current->cancelled.store(true);
        for (const auto& [position, folder] : ahead)
            folder->cancelled.store(true);
        m_room.notify_all();  // workers waiting for room leave the folders
    }
    // The folders' texts are freed here, outside the lock.
    freeIncoming(spent);
}

std::shared_ptr<TextReadAhead::Folder>
TextReadAhead::makeFolder(const QString& name, const QStringList& paths, const WalkPosition& position, bool ahead,
                          const std::shared_ptr<const plat::WalkedFolder>& walked)
{
    auto folder = std::make_shared<Folder>(m_heldBytes);
    folder->position = position;
    folder->name = name;
    folder->paths = paths;
    folder->walked = walked;
    folder->slots = std::make_unique<Folder::Slot[]>(size_t(paths.size()));
    // The caller's folder: batches small enough that every worker gets some of it, large enough
    // that the lock is taken once for many files. A folder ahead (most of a real tree's folders hold
    // a few files) goes to one worker whole, up to a batch: the other workers take the folders after
    // it, and the lock is not taken per file.
    const qsizetype perWorker =
        ahead ? paths.size()
              : (paths.size() + 2 * qsizetype(std::max(m_workers, 1)) - 1) / (2 * qsizetype(std::max(m_workers, 1)));
    folder->batch = std::clamp<qsizetype>(perWorker, 1, kMaxBatch);
    return folder;
}

void TextReadAhead::startFolder(const QStringList& paths, const QString& name, const WalkPosition& position,
                                const std::shared_ptr<const plat::WalkedFolder>& walked)
{
    startFolder(
        name, position, paths.size(), walked, [&](const Folder& f) { return f.paths == paths; }, [&] { return paths; });
}

void TextReadAhead::startFolder(const rg_WenJianLuJingShuZuLei& files, const QString& name,
                                const WalkPosition& position, const std::shared_ptr<const plat::WalkedFolder>& walked)
{
    startFolder(
        name, position, files.count(), walked, [&](const Folder& f) { return samePaths(f.paths, files); },
        [&] {
            QStringList paths;
            paths.reserve(files.count());
            for (qint32 i = 0; i < files.count(); ++i)
                paths.append(files.rg_GetPath(i));
            return paths;
        });
}

void TextReadAhead::startFolder(const QString& name, const WalkPosition& position, qsizetype count,
                                const std::shared_ptr<const plat::WalkedFolder>& walked,
                                const std::function<bool(const Folder&)>& samePaths,
                                const std::function<QStringList()>& paths)
{
    // Kept between folders, and emptied after the lock: nothing is allocated or freed under it.
    std::vector<std::shared_ptr<Folder>>& abandoned = m_abandoned;
    std::vector<FolderMap::node_type>& passed = m_passedEntries;
    std::shared_ptr<Folder> folder;
    Incoming* spent = nullptr;
    int pullers = 0;
    {
        std::unique_lock lock = lockSoon(m_mutex);
        if (m_turn.load() & 1)
            m_turn.fetch_add(1);  // hand-overs stamped while stopped stay out
        takeIncoming(spent);
        if (m_folder) {
            m_folder->cancelled.store(true);
            abandoned.push_back(std::move(m_folder));
        }
        // The folder handed ahead at its position; without one, the first ahead under its name.
        auto found = m_ahead.end();
        if (!position.empty()) {
            found = m_ahead.find(position);
        } else if (count > 0) {
            found = std::find_if(m_ahead.begin(), m_ahead.end(), [&](const auto& f) { return f.second->name == name; });
        }
        if (found != m_ahead.end() && (found->second->name != name || !samePaths(*found->second)))
            found = m_ahead.end();
        // Those before it in the walk are passed; so are all of them when a folder with files comes
        // without a position that was not handed ahead.
        const auto end = found != m_ahead.end() ? std::next(found)
                         : !position.empty()    ? m_ahead.upper_bound(position)
                         : count > 0            ? m_ahead.end()
                                                : m_ahead.begin();
        for (auto it = m_ahead.begin(); it != end;) {
            if (it == found) {
                folder = it->second;
            } else {
                it->second->cancelled.store(true);
                abandoned.push_back(it->second);
            }
            m_dispatchedAhead.fetch_sub(it->second->dispatched.load());
            if (auto open = m_open.find(it->first); open != m_open.end())
                passed.push_back(m_open.extract(open));
            passed.push_back(m_ahead.extract(it++));
        }
        if (!folder)
            folder = makeFolder(name, count > 0 ? paths() : QStringList(), position, false, walked);
        if (!position.empty())
            m_passed = position;
        folder->current.store(true);
        m_folder = folder;
        m_nextTake = 0;
        m_room.notify_all();  // waiting workers: the folder may now be the current one, or abandoned
        if (folder->dispatched.load() < folder->paths.size())
            pullers = sleepersToWake(m_workers);
    }
    abandoned.clear();  // their texts leave the count
    passed.clear();
    freeIncoming(spent);
    wake(pullers);
}

void TextReadAhead::addFolderAhead(const WalkPosition& position, const QString& name, const QStringList& paths,
                                   const std::shared_ptr<const plat::WalkedFolder>& walked)
{
    if (!m_pool || paths.isEmpty())
        return;  // take() reads every file itself
    const quint32 turn = m_turn.load();
    if (turn & 1)
        return;  // handed after a stop
    // Made here, without the lock: its slots and map entries are fresh memory.
    std::shared_ptr<Folder> folder = makeFolder(name, paths, position, true, walked);
    const int batches = int((paths.size() + folder->batch - 1) / folder->batch);
    auto* in = new Incoming;
    in->turn = turn;
    {
        std::map<WalkPosition, std::shared_ptr<Folder>> made;
        made.emplace(position, folder);
        in->open = made.extract(made.begin());
        made.emplace(position, std::move(folder));
        in->ahead = made.extract(made.begin());
    }
    in->next = m_incoming.load();
    while (!m_incoming.compare_exchange_weak(in->next, in)) {
    }
    // A worker counts itself asleep, then looks for hand-overs once more before it waits, all under
    // the lock: either it sees this one, or this sees it asleep and wakes it once it waits.
    if (m_sleepers.load() > 0) {
        int pullers;
        {
            std::lock_guard lock(m_mutex);
            pullers = sleepersToWake(batches);
        }
        wake(pullers);
    }
}

void TextReadAhead::takeIncoming(Incoming*& spent)
{
    // In the order they were handed over: of two at one position the first stays.
    Incoming* in = nullptr;
    for (Incoming* next = m_incoming.exchange(nullptr); next;) {
        Incoming* const item = next;
        next = item->next;
        item->next = in;
        in = item;
    }
    const quint32 turn = m_turn.load();
    while (in) {
        Incoming* const item = in;
        in = item->next;
        // Passed already, held, or handed after a stop.
        const WalkPosition& position = item->ahead.key();
        if (item->turn == turn && m_passed < position && !m_ahead.count(position)) {
            m_ahead.insert(std::move(item->ahead));
            m_open.insert(std::move(item->open));
        }
        item->next = spent;
        spent = item;
    }
}

void TextReadAhead::freeIncoming(Incoming* spent)
{
    while (spent) {
        Incoming* const item = spent;
        spent = item->next;
        delete item;
    }
}

bool TextReadAhead::holdsFolderAhead(const QString& name)
{
    Incoming* spent = nullptr;
    bool held;
    {
        std::lock_guard lock(m_mutex);
        takeIncoming(spent);
        held = std::any_of(m_ahead.begin(), m_ahead.end(), [&](const auto& f) { return f.second->name == name; });
    }
    freeIncoming(spent);
    return held;
}

qsizetype TextReadAhead::filesAhead() const
{
    qsizetype ahead = m_dispatchedAhead.load(std::memory_order_relaxed);
    if (const Folder* current = m_folder.get())
        ahead += std::max<qsizetype>(0, current->dispatched.load(std::memory_order_relaxed) - current->takeAt.load());
    return ahead;
}

int TextReadAhead::sleepersToWake(int wanted) const { return std::clamp(wanted, 0, m_sleepers.load()); }

void TextReadAhead::wake(int count)
{
    if (count >= m_workers)
        m_work.notify_all();
    else
        for (int i = 0; i < count; ++i)
            m_work.notify_one();
}

int TextReadAhead::nextBatches(Batch* out, FolderMap::node_type* spent)
{
    const auto take = [&](const std::shared_ptr<Folder>& from, Batch& batch) {
        batch.folder = from;
        batch.first = from->dispatched.load();
        batch.count = std::min(from->paths.size() - batch.first, from->batch);
        from->dispatched.store(batch.first + batch.count);
    };
    const auto room = [&] { return filesAhead() < kMaxAheadFiles && m_heldBytes.load() < m_options.maxHeldBytes; };
    // The caller's folder first; the file it takes next is handed out whatever the count.
    if (m_folder && !m_folder->cancelled.load()) {
        Folder& current = *m_folder;
        const qsizetype at = current.takeAt.load();
        if (current.dispatched.load() < at)
            current.dispatched.store(at);  // files passed over are never read
        if (current.dispatched.load() < current.paths.size() && (current.dispatched.load() <= at || room())) {
            take(m_folder, out[0]);
            return 1;
        }
        if (current.dispatched.load() < current.paths.size())
            m_starved.store(true);
    }
    // Then the folders ahead, in walk order: while many are open, several small ones together, up
    // to a batch's files, so that a tree of small folders does not cost the lock per folder. Their entries leave the
    // map into `spent`, freed after the lock (a free may wait for another thread's heap).
    int batches = 0;
    qsizetype files = 0;
    while (!m_open.empty() && batches < kMaxBatches && files < kMaxBatch &&
           (batches == 0 || m_open.size() > 2 * size_t(m_workers))) {
        if (!room()) {
            m_starved.store(true);
            break;
        }
        const auto it = m_open.begin();
        take(it->second, out[batches]);
        files += out[batches].count;
        m_dispatchedAhead.fetch_add(out[batches].count);
        const bool whole = it->second->dispatched.load() >= it->second->paths.size();
        ++batches;
        if (!whole)
            break;  // a large folder: the rest of it goes to the next worker
        spent[batches - 1] = m_open.extract(it);
    }
    return batches;
}

void TextReadAhead::pull()
{
    for (;;) {
        Batch batches[kMaxBatches];
        FolderMap::node_type passed[kMaxBatches];
        int count = 0;
        Incoming* spent = nullptr;
        bool quit = false;
        {
            std::unique_lock lock = lockSoon(m_mutex);
            for (;;) {
                quit = m_quit;
                if (quit)
                    break;
                takeIncoming(spent);
                count = nextBatches(batches, passed);
                if (count > 0)
                    break;
                m_sleepers.fetch_add(1);
                // A hand-over that came after the look above and found no sleeper woke nobody.
                if (!m_incoming.load())
                    m_work.wait(lock);
                m_sleepers.fetch_sub(1);
            }
        }
        freeIncoming(spent);
        if (quit)
            return;
        for (int i = 0; i < count; ++i)
            runBatch(*batches[i].folder, batches[i].first, batches[i].count);
    }
}

void TextReadAhead::wakeRoomWaiters()
{
    if (m_roomWaiters.load() > 0) {
        std::lock_guard lock(m_mutex);
        m_room.notify_all();
    }
}

bool TextReadAhead::waitForRoom(Folder& folder, qsizetype index, qint64 bytes)
{
    Folder::Slot& slot = folder.slots[index];
    const auto goOn = [&] {
        return m_heldBytes.load() + bytes <= m_options.maxHeldBytes ||
               (folder.current.load() && index <= folder.takeAt.load()) || folder.cancelled.load() ||
               slot.state.load() == Folder::Dropped;
    };
    if (!goOn()) {
        std::unique_lock lock(m_mutex);
        m_roomWaiters.fetch_add(1);
        m_room.wait(lock, goOn);
        m_roomWaiters.fetch_sub(1);
    }
    const qint64 held = folder.addHeld(bytes);
    for (qint64 peak = m_peakHeldBytes.load(); held > peak && !m_peakHeldBytes.compare_exchange_weak(peak, held);) {
    }
    return !folder.cancelled.load() && slot.state.load() != Folder::Dropped;
}

void TextReadAhead::runBatch(Folder& folder, qsizetype first, qsizetype count)
{
    // One read buffer per worker, kept for the files it reads while it stays small.
    thread_local QByteArray buffer;
    const qsizetype end = first + count;
    qsizetype i = first;
    qint64 charged = 0;
    // Made once for the batch: a function object per file would cost an allocation each.
    const std::function<bool(qint64)> room = [&](qint64 bytes) {
        charged = bytes;
        return waitForRoom(folder, i, bytes);
    };
    for (; i < end; ++i) {
        if (folder.cancelled.load(std::memory_order_relaxed))
            return;
        Folder::Slot& slot = folder.slots[i];
        int pending = Folder::Pending;
        if (!slot.state.compare_exchange_strong(pending, Folder::Reading))
            continue;  // passed over before it was read, or read by the caller
        charged = 0;
        const bool wanted = readAndStep(folder.file(i), buffer, slot.result, room);
        if (buffer.capacity() > kKeptBufferBytes)
            buffer = QByteArray();
        const qint64 held = wanted ? heldBy(slot.result) : 0;
        if (!wanted)
            slot.result = ReadAheadText();
        // Most files hold nothing: the shared counts are not touched for them.
        if (held != charged)
            folder.addHeld(held - charged);
        int reading = Folder::Reading;
        if (wanted && !slot.state.compare_exchange_strong(reading, Folder::Ready)) {
            // Passed over while it was read: its bytes go back at once.
            slot.result = ReadAheadText();
            folder.addHeld(-held);
        }
        if (held != charged)
            wakeRoomWaiters();
        if (m_waitedSlot.load() == &slot) {
            std::lock_guard lock(m_mutex);
            m_ready.notify_all();
        }
    }
}

namespace {

constexpr qsizetype kLargeFilePiece = 256 * 1024;

// Whether the bytes, decoded as rg_DetectEncoding names their charset, may hold a keyword: whether
// they hold a form of that charset's. Bytes whose first bytes name no charset are UTF-8 or the
// system charset; the caller has seen that they hold a form of one of the two, and the detection
// says which. The text of those two ends at the first zero byte (no form holds one): the bytes after
// it are not looked at.
bool mayHoldKeyword(QByteArrayView bytes, const KeywordByteForms& forms)
{
    qint32 mark = 0;
    const HeadEncoding head = encodingFromHead(bytes, mark);
    const KeywordByteForms::Set* named = forms.forHead(head);
    if (head == HeadEncoding::Undecided) {
        mark = 0;
        named = forms.forName(rg_DetectEncoding(bytes, false, mark));
    }
    if (!named || named->decodeAlways)
        return true;
    const bool utf16 = named == &forms.utf16le || named == &forms.utf16be;
    return detail::holdsAnyForm(utf16 ? bytes : untilZeroByte(bytes), named->forms, forms.fold);
}

// Whether a file too large to be read whole may hold a keyword: its bytes read in pieces, the
// forms of the charsets its first bytes leave possible looked for across the pieces' joints; when
// those bytes name no charset and only one of UTF-8 and the system charset holds a form, the
// detection over the whole file decides. The reading stops once the answer cannot change: every
// possible charset holds a form, or a zero byte ended the text of UTF-8 and the system charset.
// A status other than Ok: the file could not be read (as rg_ReadText would report it).
plat::ReadStatus largeFileMayHoldKeyword(const plat::FileRef& file, const KeywordByteForms& forms, bool& mayHold)
{
    const KeywordByteForms::Set* const sets[] = {&forms.utf8, &forms.utf16le, &forms.utf16be, &forms.system};
    bool found[4] = {};
    bool possible[4] = {true, true, true, true};  // until the first bytes are known
    bool firstPiece = true;
    const KeywordByteForms::Set* headSet = nullptr;  // the charset the first bytes name
    bool endsAtZero = false;  // the first bytes leave only charsets whose text ends at a zero byte
    bool zeroSeen = false;
    qsizetype longest = 0;
    for (const KeywordByteForms::Set* set : sets) {
        for (const QByteArray& form : set->forms)
            longest = std::max(longest, form.size());
    }
    // True once every charset the file may still be named holds a form (or is always decoded).
    const auto settled = [&] {
        for (int k = 0; k < 4; ++k) {
            if (possible[k] && !found[k] && !sets[k]->decodeAlways)
                return false;
        }
        return true;
    };
    // True when no charset the file may still be named holds a form (or is always decoded).
    const auto noneHolds = [&] {
        for (int k = 0; k < 4; ++k) {
            if (possible[k] && (found[k] || sets[k]->decodeAlways))
                return false;
        }
        return true;
    };
    QByteArray window;  // the tail of the previous piece a form could start in, then the piece
    const plat::ReadStatus status = plat::readFileInChunks(
        file, kLargeFilePiece,
        [&](QByteArrayView piece) {
            if (firstPiece && piece.size() >= 3) {
                // The first three bytes name the charset or leave it to the whole file.
                qint32 mark = 0;
                headSet = forms.forHead(encodingFromHead(piece, mark));
                for (int k = 0; k < 4; ++k)
                    possible[k] = headSet ? sets[k] == headSet : sets[k] == &forms.utf8 || sets[k] == &forms.system;
                endsAtZero = !headSet || headSet == &forms.utf8;
            }
            firstPiece = false;
            if (!zeroSeen) {
                window.append(endsAtZero ? untilZeroByte(piece, &zeroSeen) : piece);
                for (int k = 0; k < 4; ++k) {
                    if (possible[k] && !found[k] && !sets[k]->decodeAlways)
                        found[k] = detail::holdsAnyForm(window, sets[k]->forms, forms.fold);
                }
                window.remove(0, window.size() - std::min(window.size(), std::max<qsizetype>(longest - 1, 0)));
            }
            // After the zero byte only the detection may still change the answer.
            return !settled() && !zeroSeen;
        },
        kMaxTextFileBytes);
    if (status != plat::ReadStatus::Ok)
        return status;
    if (settled()) {
        mayHold = true;
        return status;
    }
    const KeywordByteForms::Set* set = headSet;
    if (!set) {
        if (noneHolds()) {
            mayHold = false;  // whichever of the two the detection would name
            return status;
        }
        // One of the two holds a form: the detection, which counts the whole file, decides. It
        // reads the file again: most large files hold no form, and are not counted.
        PiecewiseEncodingDetector detector;
        const plat::ReadStatus again = plat::readFileInChunks(
            file, kLargeFilePiece,
            [&](QByteArrayView piece) {
                detector.feed(piece);
                return true;
            },
            kMaxTextFileBytes);
        if (again != plat::ReadStatus::Ok)
            return again;
        qint32 mark = 0;
        set = forms.forName(detector.detect(mark));
    }
    mayHold = !set || set->decodeAlways;
    for (int k = 0; k < 4; ++k)
        mayHold = mayHold || (set == sets[k] && found[k]);
    return status;
}

}  // namespace

bool TextReadAhead::searchLargeTextAsBytes(const plat::FileRef& file, ReadAheadText& out) const
{
    const qsizetype keywords = qsizetype(m_utf8Keywords.size());
    qsizetype longest = 0;
    qsizetype unfound = 0;
    for (const std::vector<QByteArray>& forms : m_utf8Keywords) {
        for (const QByteArray& form : forms)
            longest = std::max(longest, form.size());
        unfound += forms.empty() ? 0 : 1;
    }
    std::vector<char> found(size_t(keywords), 0);
    QByteArray tail;  // the last bytes of the text so far, where a form across the next joint begins
    QByteArray joint;
    const auto search = [&](QByteArrayView text) {
        if (unfound == 0 || text.isEmpty())
            return;
        joint = tail;
        joint.append(text.first(std::min(text.size(), longest - 1)));
        for (qsizetype k = 0; k < keywords; ++k) {
            const std::vector<QByteArray>& forms = m_utf8Keywords[size_t(k)];
            if (found[size_t(k)] || forms.empty())
                continue;
            if (detail::holdsAnyForm(text, forms, m_options.ignoreCase) ||
                (!tail.isEmpty() && detail::holdsAnyForm(joint, forms, m_options.ignoreCase))) {
                found[size_t(k)] = 1;
                --unfound;
            }
        }
        tail.append(text.last(std::min(text.size(), longest - 1)));
        tail.remove(0, std::max<qsizetype>(tail.size() - (longest - 1), 0));
    };
    // The text is checked as UTF-8 up to its first zero byte; the detection, which counts the
    // whole file, takes those counts and is fed the bytes after it.
    Utf8Sequences seen;
    uchar carry[8];  // a sequence the last piece ended inside, then the bytes that complete it
    qsizetype carryLength = 0;
    bool invalid = false;
    const auto check = [&](QByteArrayView text) {
        const auto* p = reinterpret_cast<const uchar*>(text.data());
        qsizetype n = text.size();
        if (carryLength) {
            // A sequence takes at most four bytes.
            const qsizetype more = std::min<qsizetype>(n, 4 - carryLength);
            std::memcpy(carry + carryLength, p, size_t(more));
            const qsizetype end = checkUtf8(carry, carryLength + more, seen);
            if (end < 0) {
                invalid = true;
                return;
            }
            if (end == 0) {
                carryLength += more;  // the piece ended inside the sequence too
                return;
            }
            p += end - carryLength;
            n -= end - carryLength;
            carryLength = 0;
        }
        const qsizetype end = checkUtf8(p, n, seen);
        if (end < 0) {
            invalid = true;
        } else if (end < n) {
            carryLength = n - end;
            std::memcpy(carry, p + end, size_t(carryLength));
        }
    };
    PiecewiseEncodingDetector detector;
    QByteArray head;
    bool first = true, marked = false, zeroSeen = false;
    const plat::ReadStatus read = plat::readFileInChunks(
        file, kLargeFilePiece,
        [&](QByteArrayView piece) {
            if (first) {
                qint32 mark = 0;
                // (A first read of fewer than three bytes is left to the decoding.)
                marked = piece.size() < 3 || encodingFromHead(piece, mark) != HeadEncoding::Undecided;
                head = piece.first(std::min<qsizetype>(3, piece.size())).toByteArray();
                first = false;
            }
            if (marked)
                return false;
            if (zeroSeen) {
                detector.feed(piece);
                return true;
            }
            const QByteArrayView text = untilZeroByte(piece, &zeroSeen);
            check(text);
            if (invalid || (zeroSeen && carryLength))
                return false;
            search(text);
            if (zeroSeen) {
                detector.feedValidUtf8(head, seen);
                detector.feed(piece.sliced(text.size()));
            }
            return true;
        },
        kMaxTextFileBytes);
    if (read != plat::ReadStatus::Ok) {
        out.status.read = read;
        return true;
    }
    if (marked || invalid || carryLength)
        return false;
    const std::vector<std::vector<QByteArray>>* searched = nullptr;
    if (seen.units() == seen.bytes()) {
        // Plain ASCII: searched as its bytes where the system charset reads them as themselves too.
        if (!m_asciiKeywords.empty())
            searched = &m_asciiKeywords;
    } else {
        if (!zeroSeen)
            detector.feedValidUtf8(head, seen);
        qint32 mark = 0;
        if (m_forms->forName(detector.detect(mark)) == &m_forms->utf8)
            searched = &m_utf8Keywords;
    }
    if (!searched)
        return false;
    KeywordsInParts result(m_options.keywords, m_options.ignoreCase);
    for (qsizetype k = 0; k < keywords; ++k) {
        if (found[size_t(k)] && !(*searched)[size_t(k)].empty())
            result.markFound(k);
    }
    result.addLength(seen.units());
    out.status.cutAtZero = zeroSeen;
    out.searched.emplace(std::move(result));
    return true;
}

bool TextReadAhead::readAndStep(const plat::FileRef& file, QByteArray& buffer, ReadAheadText& out,
                                const std::function<bool(qint64)>& room) const
{
    if (m_options.readTexts) {
        if (!readOne(file, buffer, out, room))
            return false;
    } else {
        out = ReadAheadText();
    }
    if (m_options.fileStep)
        out.step = m_options.fileStep(file, out);
    return true;
}

bool TextReadAhead::readOne(const plat::FileRef& file, QByteArray& buffer, ReadAheadText& out,
                            const std::function<bool(qint64)>& room) const
{
    out = ReadAheadText();
    // A text of UTF-8 or the system charset ends at its first zero byte: where the first bytes hold
    // one and no keyword form before it, and no mark makes the file UTF-16, the rest of the file
    // (most of an image or another binary) is not read.
    bool whole = true;
    const auto wantRest = [&](QByteArrayView start) {
        if (!m_forms || m_forms->system.decodeAlways)
            return true;
        qint32 mark = 0;
        bool cut = false;
        const QByteArrayView text = untilZeroByte(start, &cut);
        return !cut || encodingFromHead(start, mark) != HeadEncoding::Undecided ||
               detail::holdsAnyForm(text, m_forms->utf8OrSystem, m_forms->fold);
    };
    const plat::ReadStatus read =
        plat::readWholeFileUnless(file, buffer, kTextStreamAboveBytes, kFirstPieceBytes, wantRest, whole);
    if (read == plat::ReadStatus::Ok && !whole) {
        out.noKeyword = true;
        return true;
    }
    if (read == plat::ReadStatus::TooLarge) {
        // Large files are first looked through in pieces: most hold no keyword, and their text
        // is never made. The others take rg_ReadText's own streaming road.
        if (m_forms) {
            bool mayHold = true;
            out.status.read = largeFileMayHoldKeyword(file, *m_forms, mayHold);
            if (out.status.read != plat::ReadStatus::Ok)
                return true;
            if (!mayHold) {
                out.noKeyword = true;
                return true;
            }
            // A plain ASCII or valid UTF-8 text is searched as its bytes; another one as it is
            // decoded: a text of many megabytes is never held whole.
            if (searchLargeTextAsBytes(file, out))
                return true;
            KeywordsInParts search(m_options.keywords, m_options.ignoreCase);
            if (readTextInPieces(file, out.status, [&](QStringView part) { search.feed(part); })) {
                if (out.status.ok())
                    out.searched.emplace(std::move(search));
                return true;
            }
        }
        if (!room(2 * std::clamp<qint64>(plat::statPath(file).size, 0, kMaxTextFileBytes)))
            return false;
        QString encoding;
        bool hasMark = false;
        out.text = rg_ReadText(file, encoding, hasMark, {}, &out.status);
        return true;
    }
    if (read != plat::ReadStatus::Ok) {
        out.status.read = read;
        return true;
    }
    // Without a mark, a text that is plain ASCII up to its first zero byte reads as its bytes under
    // either name the detection can give it (UTF-8, or the system charset that reads ASCII as
    // itself); one named UTF-8 and strictly valid decodes to exactly the characters its bytes
    // spell. Either is searched as its bytes (a keyword's UTF-8 bytes are found where its
    // characters are), and its length counted: nothing is decoded.
    qint32 mark = 0;
    bool cut = false;
    const bool undecided = m_forms && encodingFromHead(buffer, mark) == HeadEncoding::Undecided;
    const QByteArrayView text = undecided ? untilZeroByte(buffer, &cut) : QByteArrayView();
    const auto searchBytes = [&](const std::vector<std::vector<QByteArray>>& keywords, qint64 units) {
        std::optional<KeywordsInParts> search;
        for (size_t k = 0; k < keywords.size(); ++k) {
            if (!keywords[k].empty() && detail::holdsAnyForm(text, keywords[k], m_options.ignoreCase)) {
                if (!search)
                    search.emplace(m_options.keywords, m_options.ignoreCase);
                search->markFound(qsizetype(k));
            }
        }
        if (!search) {
            out.noKeyword = true;  // as a file without any form
            return;
        }
        search->addLength(units);
        out.status.cutAtZero = cut;
        out.searched = std::move(search);
    };
    if (undecided) {
        // Most texts hold no form of UTF-8's or the system charset's, whichever they are named
        // (the look mayHoldKeyword below relies on).
        if (!m_forms->system.decodeAlways && !detail::holdsAnyForm(text, m_forms->utf8OrSystem, m_forms->fold)) {
            out.noKeyword = true;
            return true;
        }
        // One look at the bytes tells plain ASCII and valid UTF-8 apart from the rest, and counts
        // what the detection would count of them.
        Utf8Sequences seen;
        if (checkUtf8(reinterpret_cast<const uchar*>(text.data()), text.size(), seen) == text.size()) {
            if (seen.units() == seen.bytes()) {
                if (!m_asciiKeywords.empty()) {
                    searchBytes(m_asciiKeywords, text.size());
                    return true;
                }
            } else {
                PiecewiseEncodingDetector detector;
                detector.feedValidUtf8(buffer, seen);
                if (cut)
                    detector.feed(QByteArrayView(buffer).sliced(text.size()));
                if (m_forms->forName(detector.detect(mark)) == &m_forms->utf8) {
                    searchBytes(m_utf8Keywords, seen.units());
                    return true;
                }
            }
        }
    }
    if (m_forms && !mayHoldKeyword(buffer, *m_forms)) {
        out.noKeyword = true;
        return true;
    }
    if (!room(2 * qint64(buffer.size())))
        return false;
    QString encoding;
    bool hasMark = false;
    out.text = decodeDocumentText(buffer, encoding, hasMark, {}, &out.status);
    return true;
}

ReadAheadText TextReadAhead::take(qsizetype index)
{
    // Only the caller's thread changes m_folder: it reads it without the lock.
    Folder* const folder = m_folder.get();
    if (!folder || index < m_nextTake || index >= folder->paths.size()) {
        ReadAheadText none;
        none.status.read = plat::ReadStatus::Missing;
        return none;
    }
    // Results passed over are dropped.
    for (; m_nextTake < index; ++m_nextTake) {
        Folder::Slot& passed = folder->slots[m_nextTake];
        if (passed.state.exchange(Folder::Dropped) == Folder::Ready) {
            folder->addHeld(-heldBy(passed.result));
            passed.result = ReadAheadText();
        }
    }
    folder->takeAt.store(index);
    wakeRoomWaiters();
    Folder::Slot& slot = folder->slots[index];
    ReadAheadText result;
    if (!m_pool) {
        readAndStep(folder->file(index), m_ownBuffer, result, [](qint64) { return true; });
    } else {
        // Workers that found no room come back once the caller has taken some of what they read; the
        // files after one no worker has been handed yet get one at once.
        const bool notHandedOut = index >= folder->dispatched.load() && index + 1 < folder->paths.size();
        if (notHandedOut || (m_starved.load(std::memory_order_relaxed) && filesAhead() < kMaxAheadFiles * 7 / 8 &&
                             m_heldBytes.load() < m_options.maxHeldBytes)) {
            int pullers;
            {
                std::lock_guard lock(m_mutex);
                m_starved.store(false);
                pullers = sleepersToWake(notHandedOut ? 1 : m_workers);
            }
            wake(pullers);
        }
        int pending = Folder::Pending;
        if (slot.state.compare_exchange_strong(pending, Folder::Taken)) {
            // No worker has begun it (none was handed it, every one is busy, or it waits for room
            // that only this caller's progress can make): it is read here rather than waited for.
            readAndStep(folder->file(index), m_ownBuffer, result, [](qint64) { return true; });
        } else {
            // A worker reads it; a file at or before takeAt never waits for room.
            const auto ready = [&] { return slot.state.load() == Folder::Ready; };
            const auto waitForWorker = [&](std::optional<std::chrono::microseconds> atMost) {
                std::unique_lock lock(m_mutex);
                m_waitedSlot.store(&slot);
                bool done = true;
                if (atMost)
                    done = m_ready.wait_for(lock, *atMost, ready);
                else
                    m_ready.wait(lock, ready);
                m_waitedSlot.store(nullptr);
                return done;
            };
            if (!ready() && !waitForWorker(kReadAgainAfter) && isSmallFile(folder->file(index))) {
                // The worker is slow with a small file (another thread has its processor): reading it
                // again here costs less than waiting. Its own result is dropped when it ends.
                int reading = Folder::Reading;
                if (slot.state.compare_exchange_strong(reading, Folder::Taken)) {
                    readAndStep(folder->file(index), m_ownBuffer, result, [](qint64) { return true; });
                    m_nextTake = index + 1;
                    return result;
                }
            }
            if (!ready())
                waitForWorker(std::nullopt);
            result = std::move(slot.result);
            slot.result = ReadAheadText();
            if (const qint64 held = heldBy(result)) {
                folder->addHeld(-held);
                wakeRoomWaiters();
            }
        }
    }
    m_nextTake = index + 1;
    return result;
}

}  // namespace rg_Velmora_MingLingJi
