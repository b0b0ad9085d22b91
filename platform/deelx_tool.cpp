/*
 * Regular expression search and replace over UTF-16 text, built on PCRE2 behind a handle API and a
 * few free functions. A pattern is rewritten to PCRE2 syntax, compiled and kept in a process-wide
 * cache, and searches then go through findFrom, which adds the rule for empty matches, and search,
 * which enforces a time budget. Match data, the JIT stack and the last error belong to the calling
 * thread, so an error has to be read on the thread that made the call. Replaces walk the matches
 * and expand a parsed replacement text under a growth limit.
 */
#include "platform/deelx_tool.h"

#include "platform/ascii.h"
#include "platform/clock.h"

#include <pcre2.h>

#include <QHash>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A search that ran out of its time budget (not a PCRE2 code).
constexpr int kErrorTimeBudget = -100000;
// A replace whose result outgrew the growth limit.
constexpr int kErrorResultTooLong = -100001;

// Counts PCRE2's internal match steps for one start position, not for a whole search; that is why
// a time budget exists beside it.
constexpr quint32 kDefaultMatchLimit = 10'000'000;
// The heap limit bounds the memory of deep interpreter matches: "(.|\n)*x" over 1M units needs
// about 300 MB of backtracking frames.
constexpr quint32 kDefaultDepthLimit = 10'000'000;
// In KiB, the unit pcre2_set_heap_limit takes: 512 * 1024 is 512 MiB for one match.
constexpr quint32 kDefaultHeapLimitKiB = 512 * 1024;
// Milliseconds, before the allowance that startBudget adds for the subject's length.
constexpr quint32 kDefaultTimeBudgetMs = 3000;
// "$`" or "$'" copy a whole part of the subject per match, so a replace over a modest text could
// ask for terabytes. A result may hold 64 times its subject plus 32 Mi units (64 MiB).
constexpr qsizetype kReplaceGrowthFactor = 64;
// In UTF-16 units: 32 << 20 is 33,554,432 units, two bytes each.
constexpr quint32 kDefaultReplaceGrowthLimit = 32u << 20;

// The JIT stack starts at 32 KiB and may grow to 4 MiB. A match that needs more is not lost:
// runOnce repeats it with the interpreter.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 4 * 1024 * 1024;
constexpr int kCacheSize = 64;

// The limits can be changed while other threads search. Each is a separate number that no other
// data depends on, so relaxed loads are enough.
std::atomic<quint32> g_matchLimit{kDefaultMatchLimit};
std::atomic<quint32> g_depthLimit{kDefaultDepthLimit};
std::atomic<quint32> g_heapLimitKiB{kDefaultHeapLimitKiB};
std::atomic<quint32> g_timeBudgetMs{kDefaultTimeBudgetMs};
std::atomic<quint32> g_replaceGrowthLimit{kDefaultReplaceGrowthLimit};

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The casts between PCRE2 units and QChar rely on 16-bit PCRE2 code units. The return value is the
// message length without its terminator, and a negative one (a code PCRE2 does not know) falls
// back to the bare number.
QString pcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (n < 0)
        return QStringLiteral("错误 %1").arg(code);
    return QString(reinterpret_cast<const QChar*>(buffer), n);
}

// What a pattern that does not compile gets wrong, in the program's language; the engine's own
// (English) text follows it.
QString compileErrorText(int code)
{
    // Only the common mistakes have their own wording; any other code gets the general text, and
    // the engine's message appended by compilePattern still tells what is wrong.
    switch (code) {
    case PCRE2_ERROR_END_BACKSLASH:
        return QStringLiteral("末尾多了一个反斜杠 \\");
    case PCRE2_ERROR_UNKNOWN_ESCAPE:
        return QStringLiteral("无法识别的转义符");
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
        return QStringLiteral("{n,m} 中的数字前大后小");
    case PCRE2_ERROR_QUANTIFIER_TOO_BIG:
        return QStringLiteral("重复次数过大");
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
        return QStringLiteral("缺少右方括号 ]");
    case PCRE2_ERROR_ESCAPE_INVALID_IN_CLASS:
        return QStringLiteral("方括号中的转义符无效");
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
        return QStringLiteral("字符范围前大后小");
    case PCRE2_ERROR_QUANTIFIER_INVALID:
        return QStringLiteral("重复符号 * + ? { 前面没有可重复的内容");
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
        return QStringLiteral("缺少右括号 )");
    case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
        return QStringLiteral("多了一个右括号 )");
    case PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH:
        return QStringLiteral("向后查找的长度不固定");
    default:
        return QStringLiteral("无法编译");
    }
}

QString searchErrorText(int rc)
{
    // The two private codes must be handled here, because pcreMessage knows only PCRE2's own
    // numbers. The depth, heap, allocation and JIT stack errors share one message, since to the
    // user they all mean that the match needs too much memory.
    switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT:
        return QStringLiteral("回溯次数超出限制，匹配已停止");
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_NOMEMORY:
    case PCRE2_ERROR_JIT_STACKLIMIT:
        return QStringLiteral("匹配所需内存超出限制，匹配已停止");
    case kErrorTimeBudget:
        return QStringLiteral("匹配耗时过长，已停止");
    case kErrorResultTooLong:
        return QStringLiteral("替换结果过长，替换已停止");
    default:
        return pcreMessage(rc);
    }
}

// What runs on one thread: its match data, match context (limits, JIT stack) and last error.
struct ThreadState {
    pcre2_match_context* matchContext = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    // The output of the latest pcre2_match on this thread. The next search overwrites it, so
    // findFrom copies the offsets out before it returns.
    pcre2_match_data* data = nullptr;
    // Pairs allocated in data, which may exceed what the current pattern needs; 0 when there is no
    // match data.
    quint32 dataPairs = 0;
    bool renewData = false;  // the interpreter may have left a large frame buffer in the data
    QString lastError;

    ThreadState()
    {
        matchContext = pcre2_match_context_create(nullptr);
        jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        // With a null callback PCRE2 takes the last argument as the stack itself. Two matches must
        // not run on one JIT stack at once, hence one per thread. Without a stack of its own, JIT
        // code uses its small default area on the machine stack.
        if (matchContext && jitStack)
            pcre2_jit_stack_assign(matchContext, nullptr, jitStack);
    }
    ~ThreadState()
    {
        // PCRE2's free functions accept null, so a state whose allocations failed, or which never
        // searched, is destroyed the same way.
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(matchContext);
    }
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;

    // Must succeed before each search: it makes sure data can hold `pairs` offset pairs and loads
    // the current limits into the context. False means out of memory.
    bool prepare(quint32 pairs)
    {
        if (!matchContext)
            return false;
        // Match data is reused between patterns and replaced only when it is missing, too small or
        // marked by runOnce. Freeing it also releases the interpreter's frame buffer, which would
        // otherwise stay with the thread.
        if (!data || dataPairs < pairs || renewData) {
            pcre2_match_data_free(data);
            // At least 16 pairs, so that switching among patterns with up to 15 capture groups
            // does not reallocate.
            dataPairs = std::max<quint32>(pairs, 16);
            data = pcre2_match_data_create(dataPairs, nullptr);
            renewData = false;
            if (!data) {
                // data is null here; dataPairs must agree, and the next call tries to allocate
                // again.
                dataPairs = 0;
                return false;
            }
        }
        // Set anew on each call, so a changed limit takes effect at the next search on every
        // thread.
        pcre2_set_match_limit(matchContext, g_matchLimit.load(std::memory_order_relaxed));
        pcre2_set_depth_limit(matchContext, g_depthLimit.load(std::memory_order_relaxed));
        pcre2_set_heap_limit(matchContext, g_heapLimitKiB.load(std::memory_order_relaxed));
        return true;
    }
};

ThreadState& threadState()
{
    thread_local ThreadState state;
    return state;
}

void setLastError(const QString& text) { threadState().lastError = text; }

// A compiled pattern; immutable once published, so any number of threads match with it at once.
struct Pattern {
    // Null when the pattern did not compile; error then holds the message, and the other fields
    // keep their defaults. Callers check code before they search.
    pcre2_code* code = nullptr;
    // Includes group 0, the whole match: "(a)(b)" gives 3.
    quint32 groupCount = 0;     // capture groups + 1
    bool windowed = true;       // start positions may be searched in windows (no \G, not anchored)
    bool crlfIsNewline = true;  // an empty match at CR LF steps over both
    QString error;

    Pattern() = default;
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
    ~Pattern() { pcre2_code_free(code); }
};
using PatternPtr = std::shared_ptr<const Pattern>;

// "\uHHHH" becomes "\x{HHHH}" (a surrogate pair written as two escapes becomes one code point);
// every other escape and \Q..\E quoting is copied as it is. origin maps each output unit back
// to the pattern position it came from, for error positions.
QString rewritePattern(const QString& pattern, bool* usesG, std::vector<qsizetype>* origin)
{
    const qsizetype n = pattern.size();
    const char16_t* p = reinterpret_cast<const char16_t*>(pattern.utf16());
    QString out;
    out.reserve(n + 8);
    origin->clear();
    origin->reserve(size_t(n) + 9);
    // Each unit written gets an entry in origin, so the two stay the same length until the end
    // marker is added. All units of a rewritten escape point at its backslash.
    auto emit = [&](QStringView text, qsizetype from) {
        out.append(text);
        origin->insert(origin->end(), size_t(text.size()), from);
    };
    auto hex4 = [&](qsizetype at, char16_t* value) {
        if (at + 6 > n || p[at] != u'\\' || p[at + 1] != u'u')
            return false;
        char16_t v = 0;
        for (qsizetype k = at + 2; k < at + 6; ++k) {
            const int d = plat::hexDigitValue(p[k]);
            if (d < 0)
                return false;
            v = char16_t(v * 16 + d);
        }
        *value = v;
        return true;
    };
    bool quoted = false;
    *usesG = false;
    qsizetype i = 0;
    while (i < n) {
        // An ordinary character, or a lone backslash at the very end, which is passed on so that
        // PCRE2 reports it.
        if (p[i] != u'\\' || i + 1 >= n) {
            emit(QStringView(p + i, 1), i);
            ++i;
            continue;
        }
        const char16_t c = p[i + 1];
        if (quoted) {
            if (c == u'E')
                quoted = false;
            // Inside \Q..\E a backslash is plain text unless E follows. Taking just one unit lets
            // the next one be looked at again: in "\Q\\E" the second backslash and the E are
            // recognised as the closing \E.
            const qsizetype take = c == u'E' ? 2 : 1;
            emit(QStringView(p + i, take), i);
            i += take;
            continue;
        }
        char16_t v;
        if (c == u'u' && hex4(i, &v)) {
            char32_t cp = v;
            qsizetype used = 6;
            char16_t low;
            if (isHigh(v) && hex4(i + 6, &low) && isLow(low)) {
                cp = 0x10000 + ((char32_t(v) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                used = 12;
            }
            emit(QStringLiteral("\\x{%1}").arg(quint32(cp), 0, 16), i);
            i += used;
            continue;
        }
        if (c == u'Q')
            quoted = true;
        // Reached only outside quoting. Escapes are consumed as pairs, so in "\\G" the first two
        // units go together and the G is not taken for \G.
        if (c == u'G')
            *usesG = true;
        emit(QStringView(p + i, 2), i);
        i += 2;
    }
    // An entry for the position just past the end, since PCRE2 may report an error there.
    origin->push_back(n);
    return out;
}

pcre2_compile_context* compileContext()
{
    // Built once, under the thread-safe initialisation of a local static, and only read
    // afterwards, so compiles on several threads can share it. If creation fails it is null, and
    // PCRE2 compiles with its default settings.
    static pcre2_compile_context* context = [] {
        pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
        if (c)
            pcre2_set_newline(c, PCRE2_NEWLINE_ANYCRLF);
        return c;
    }();
    return context;
}

// Never returns null: a pattern that fails to compile comes back as a Pattern with an error and no
// code, and is cached like any other, so the same mistake is not compiled again.
PatternPtr compilePattern(const QString& pattern, int flags)
{
    auto result = std::make_shared<Pattern>();
    bool usesG = false;
    std::vector<qsizetype> origin;
    const QString text = rewritePattern(pattern, &usesG, &origin);
    // MATCH_INVALID_UTF lets a subject with lone surrogates be searched instead of failing as a
    // whole. USE_OFFSET_LIMIT is required at compile time, or the windows that search sets through
    // pcre2_set_offset_limit would be refused.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_USE_OFFSET_LIMIT;
    if (flags & DeelxFlagMultiLine)
        options |= PCRE2_MULTILINE;
    if (flags & DeelxFlagIgnoreCase)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    result->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.utf16()), size_t(text.size()), options, &error,
                                 &offset, compileContext());
    if (!result->code) {
        const qsizetype at = offset < origin.size() ? origin[offset] : pattern.size();
        result->error = compileErrorText(error) + QStringLiteral("（位置 %1）：").arg(at) + pcreMessage(error);
        return result;
    }
    // Failure (no JIT on this machine, no executable memory) leaves the interpreter, which is
    // slower but matches the same.
    pcre2_jit_compile(result->code, PCRE2_JIT_COMPLETE);
    // Asked of the compiled code, not taken from the options passed in, because a pattern can
    // change its newline setting with a leading (*LF) and the like, and PCRE2 marks some patterns
    // as anchored by itself.
    uint32_t captures = 0, newline = 0, allOptions = 0;
    pcre2_pattern_info(result->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    pcre2_pattern_info(result->code, PCRE2_INFO_NEWLINE, &newline);
    pcre2_pattern_info(result->code, PCRE2_INFO_ALLOPTIONS, &allOptions);
    result->groupCount = captures + 1;
    result->crlfIsNewline =
        newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;
    // \G matches at the start offset given to pcre2_match, so with windows it would also match
    // where each new window begins. An anchored pattern is tried at one position only and gains
    // nothing from windows.
    result->windowed = !usesG && !(allOptions & PCRE2_ANCHORED);
    return result;
}

// Process-wide cache of compiled patterns: the filter tests every file with one pattern, the
// compare's workers share the sample pattern, the evaluator reuses its few patterns.
class PatternCache {
public:
    // Safe to hold the returned pointer for as long as needed: an entry dropped from the cache
    // lives on until its last user lets go.
    PatternPtr get(const QString& pattern, int flags)
    {
        // The flags lead the key as one character, so the same pattern with and without case
        // sensitivity has two entries and no pattern text can collide with a flag.
        const QString key = QChar(char16_t(u'0' + flags)) + pattern;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_entries.find(key);
            if (it != m_entries.end()) {
                it->lastUse = ++m_clock;
                return it->pattern;
            }
        }
        PatternPtr compiled = compilePattern(pattern, flags);  // outside the lock: may take a while
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end())  // another thread was faster; use its copy so code is shared
            return it->pattern;
        // Drops the entry unused for longest. The scan over all entries is short, and it runs only
        // when a new pattern is added to a full cache.
        if (m_entries.size() >= kCacheSize) {
            auto oldest = m_entries.begin();
            for (auto e = m_entries.begin(); e != m_entries.end(); ++e)
                if (e->lastUse < oldest->lastUse)
                    oldest = e;
            m_entries.erase(oldest);
        }
        m_entries.insert(key, Entry{compiled, ++m_clock});
        return compiled;
    }

private:
    struct Entry {
        PatternPtr pattern;
        // Value of m_clock at the last use; smaller means older.
        quint64 lastUse = 0;
    };
    // Guards m_entries and m_clock. The patterns need no lock because they do not change once
    // stored.
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    quint64 m_clock = 0;
};

PatternPtr lookupPattern(const QString& pattern, int flags)
{
    static PatternCache* cache = new PatternCache;  // lives to process exit; threads may still use it
    // Bits other than these two do not affect the compile; masking them keeps them from splitting
    // the cache.
    return cache->get(pattern, flags & (DeelxFlagMultiLine | DeelxFlagIgnoreCase));
}

// ts.prepare must have succeeded before this. Returns pcre2_match's own result: positive for a
// match, 0 for a match with too few pairs, negative for no match or an error.
int runOnce(const Pattern& p, PCRE2_SPTR s, size_t length, size_t start, uint32_t options, ThreadState& ts)
{
    int rc = pcre2_match(p.code, s, length, start, options, ts.data, ts.matchContext);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The interpreter keeps its backtracking frames on the heap, bounded by the heap limit.
        rc = pcre2_match(p.code, s, length, start, options | PCRE2_NO_JIT, ts.data, ts.matchContext);
        // After an interpreter run over more than 65536 units, the next prepare replaces the match
        // data, so a large frame buffer is not kept for the life of the thread.
        if (length > 65536)
            ts.renewData = true;
    }
    return rc;
}

// The time one call may take: a replace or a walk over all matches shares it between its
// searches, so many quick searches cannot add up to hours either.
struct Budget {
    quint32 began = 0;
    quint32 ms = 0;
    // Unsigned subtraction gives the elapsed time correctly even when the tick counter has wrapped
    // since `began`.
    bool spent() const { return quint32(plat::tickCount() - began) >= ms; }
};

Budget startBudget(const QString& subject)
{
    // One extra millisecond per 1000 units: with the default limit, 1,000,000 units get 3000 +
    // 1000 = 4000 ms. The cap keeps the conversion to 32 bits from cutting off high bits.
    return Budget{plat::tickCount(), g_timeBudgetMs.load(std::memory_order_relaxed) +
                                         quint32(std::min<qsizetype>(subject.size() / 1000, 1 << 30))};
}

// One search from start. Unanchored searches run in windows of start positions so that the
// time budget is checked now and then: the match limit counts per start position, and a
// pattern that stays just under it at every position would otherwise run for hours.
int search(const Pattern& p, const QString& subject, size_t start, uint32_t options, ThreadState& ts,
           const Budget& budget)
{
    const PCRE2_SPTR s = reinterpret_cast<PCRE2_SPTR>(subject.utf16());
    const size_t length = size_t(subject.size());
    if ((options & PCRE2_ANCHORED) || !p.windowed) {
        // The context is reused by all searches of the thread, so the limit left by an earlier
        // window has to be cleared.
        pcre2_set_offset_limit(ts.matchContext, PCRE2_UNSET);
        return runOnce(p, s, length, start, options, ts);
    }
    // Starts small, so that a pattern that is slow at each position meets its first time check
    // after 16 positions.
    size_t window = 16;
    size_t from = start;
    for (;;) {
        const quint32 windowBegan = plat::tickCount();
        // The last position at which a match may start; the match itself may run past it. When the
        // rest fits in one window the limit is lifted, and that run gives the final answer. In
        // 1000 units the first window covers starts 0 to 15, the next begins at 16.
        const size_t last = length - from > window ? from + window - 1 : PCRE2_UNSET;
        pcre2_set_offset_limit(ts.matchContext, last);
        // The whole subject is passed with a later start offset, not a cut-out piece, so
        // lookbehind, \b and ^ still see the text before the window.
        const int rc = runOnce(p, s, length, from, options, ts);
        // A match or an error ends the search even if the budget has run out meanwhile; time is
        // checked only after a window without a match.
        if (rc != PCRE2_ERROR_NOMATCH || last == PCRE2_UNSET)
            return rc;
        from = last + 1;
        if (from < length && isLow(s[from]) && isHigh(s[from - 1]))
            ++from;  // never start inside a surrogate pair
        const quint32 now = plat::tickCount();
        if (quint32(now - budget.began) >= budget.ms)
            return kErrorTimeBudget;
        const quint32 took = now - windowBegan;
        // Adapts the window to the pattern: under 8 ms it grows fourfold (16, 64, 256, up to
        // 2^26), over 40 ms it shrinks fourfold, down to one position. Time checks thus stay
        // frequent without slowing quick searches.
        if (took < 8)
            window = std::min<size_t>(window * 4, size_t(1) << 26);
        else if (took > 40)
            window = std::max<size_t>(window / 4, 1);
    }
}

// Finds the next match from `from`; after an empty match there, first a non-empty match at the
// same place, else the search moves on by one character (CR LF and surrogate pairs count as one).
// Returns > 0 with offsets filled (2 per group, -1 for a group that took no part), or a PCRE2
// code (PCRE2_ERROR_NOMATCH when there is none).
int findFrom(const Pattern& p, const QString& subject, size_t from, bool afterEmpty, std::vector<qsizetype>& offsets,
             const Budget& budget)
{
    if (budget.spent())
        return kErrorTimeBudget;
    ThreadState& ts = threadState();
    if (!ts.prepare(p.groupCount))
        return PCRE2_ERROR_NOMEMORY;
    const size_t length = size_t(subject.size());
    int rc;
    // Trace for "a*" on "baa": an empty match at 0; then nothing non-empty at 0, so the search
    // moves to 1 and finds 1..3; from 3 it finds an empty match at 3; the call after that is at
    // the end and returns no match. Without the step, a walk would stay at the first empty match
    // forever.
    if (afterEmpty) {
        rc = search(p, subject, from, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, ts, budget);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (from >= length)
                return rc;
            const char16_t* s = reinterpret_cast<const char16_t*>(subject.utf16());
            if (p.crlfIsNewline && s[from] == u'\r' && from + 1 < length && s[from + 1] == u'\n')
                from += 2;
            else if (isHigh(s[from]) && from + 1 < length && isLow(s[from + 1]))
                from += 2;
            else
                from += 1;
            rc = search(p, subject, from, 0, ts, budget);
        }
    } else {
        rc = search(p, subject, from, 0, ts, budget);
    }
    // offsets are untouched on this path, so after a miss or an error they may still hold the
    // previous match.
    if (rc < 0)
        return rc;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(ts.data);
    offsets.assign(size_t(p.groupCount) * 2, -1);
    // A positive result is the highest group that took part, plus one; groups beyond it keep -1.
    // Zero means that all pairs in the match data were filled.
    const quint32 filled = rc == 0 ? ts.dataPairs : quint32(rc);
    for (quint32 g = 0; g < std::min(filled, p.groupCount); ++g) {
        if (ov[2 * g] == PCRE2_UNSET)
            continue;
        offsets[2 * g] = qsizetype(ov[2 * g]);
        offsets[2 * g + 1] = qsizetype(ov[2 * g + 1]);
    }
    return rc == 0 ? 1 : rc;
}

}  // namespace

// State of one walk over matches. It holds its own copies of the subject and the pattern pointer,
// so neither a change to the caller's string nor a cache eviction disturbs a walk in progress.
struct DeelxMatchContext {
    QString subject;
    PatternPtr pattern;
    Budget budget;  // started by DeelxTool_Match, shared by the walk's DeelxTool_MatchNext calls
    // Two entries per group, start and end in UTF-16 units; meaningful only while matched is true.
    std::vector<qsizetype> offsets;
    bool matched = false;
};

// Owns its context, so the pointer from DeelxTool_Match is valid until the handle is destroyed,
// and another match on the same handle reuses it.
struct DeelxEngine {
    DeelxMatchContext context;
    int groupCount = 0;
};

DeelxHandle DeelxTool_Create() { return new DeelxEngine; }

void DeelxTool_Destory(DeelxHandle handle) { delete handle; }

namespace {
void findInContext(DeelxMatchContext& c, size_t from, bool afterEmpty)
{
    const int rc = findFrom(*c.pattern, c.subject, from, afterEmpty, c.offsets, c.budget);
    c.matched = rc > 0;
    // Finding no match is a normal outcome and leaves the last error empty; that is how a caller
    // tells it from a search that was stopped.
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH)
        setLastError(searchErrorText(rc));
}
}  // namespace

// Null means a null handle or a pattern that does not compile. A context is returned even when
// nothing matched or the search was stopped, so DeelxTool_IsMatch has to be asked.
DeelxContext DeelxTool_Match(DeelxHandle handle, const QString& subject, const QString& pattern, int flags)
{
    setLastError(QString());
    if (!handle)
        return nullptr;
    DeelxMatchContext& c = handle->context;
    c.matched = false;
    c.offsets.clear();
    c.subject = subject;
    c.pattern = lookupPattern(pattern, flags);
    if (!c.pattern->code) {
        handle->groupCount = 0;
        setLastError(c.pattern->error);
        return nullptr;
    }
    handle->groupCount = int(c.pattern->groupCount);
    c.budget = startBudget(subject);
    findInContext(c, 0, false);
    return &c;
}

int DeelxTool_IsMatch(DeelxContext context) { return context && context->matched ? 1 : 0; }

// False for a group out of range or one that took no part, with start and length left alone. A
// group that matched the empty string gives true with length 0, a difference that
// DeelxTool_GetGrounpText does not show.
bool DeelxTool_GetGroupSpan(DeelxContext context, int group, qsizetype* start, qsizetype* length)
{
    if (!context || !context->matched || group < 0 || size_t(group) * 2 >= context->offsets.size())
        return false;
    const qsizetype b = context->offsets[size_t(group) * 2];
    const qsizetype e = context->offsets[size_t(group) * 2 + 1];
    if (b < 0)
        return false;
    *start = b;
    *length = std::max<qsizetype>(e - b, 0);
    return true;
}

QString DeelxTool_GetGrounpText(DeelxContext context, int group)
{
    qsizetype start = 0, length = 0;
    if (!DeelxTool_GetGroupSpan(context, group, &start, &length))
        return {};
    return context->subject.mid(start, length);
}

QString DeelxTool_GetMatchText(DeelxContext context) { return DeelxTool_GetGrounpText(context, 0); }

void DeelxTool_MatchNext(DeelxContext context)
{
    // After the walk has ended matched stays false, so further calls do nothing and keep the last
    // error.
    if (!context || !context->matched)
        return;
    setLastError(QString());
    // Read before findInContext, which overwrites the offsets. An empty match sets afterEmpty, so
    // the walk still advances.
    const qsizetype begin = context->offsets[0];
    const qsizetype end = std::max(context->offsets[1], begin);
    findInContext(*context, size_t(end), end == begin);
}

// Counts group 0 as well, and is 0 before the first match and after a pattern that did not
// compile.
int DeelxTool_GetGroupCount(DeelxHandle handle) { return handle ? handle->groupCount : 0; }

namespace {

// One fragment of a replacement text.
struct Fragment {
    // Group inserts a captured group, with 0 as the whole match; Before and After insert the
    // subject's text on either side of the match.
    enum Kind { Literal, Group, Before, After } kind = Literal;
    QString text;
    int group = 0;
};

// Parsed once per replace, then expanded for each match. Whatever does not form a valid reference
// stays as literal text, so there is no error case, and each Group fragment has a number below
// p.groupCount.
std::vector<Fragment> parseReplacement(const QString& replacement, const Pattern& p)
{
    std::vector<Fragment> fragments;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            fragments.push_back(Fragment{Fragment::Literal, literal, 0});
        literal.clear();
    };
    auto push = [&](Fragment::Kind kind, int group) {
        // Pending literal text goes first, so the fragments keep the order of the replacement.
        flush();
        fragments.push_back(Fragment{kind, QString(), group});
    };
    const int groups = int(p.groupCount);
    const qsizetype n = replacement.size();
    auto digit = [&](qsizetype at) { return at < n && replacement[at] >= u'0' && replacement[at] <= u'9'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = replacement[i];
        if (c != u'$' || i + 1 >= n) {
            literal.append(c);
            ++i;
            continue;
        }
        const QChar d = replacement[i + 1];
        if (d == u'$') {
            literal.append(u'$');
            i += 2;
        } else if (d == u'&') {
            push(Fragment::Group, 0);
            i += 2;
        } else if (d == u'`') {
            push(Fragment::Before, 0);
            i += 2;
        } else if (d == u'\'') {
            push(Fragment::After, 0);
            i += 2;
        } else if (digit(i + 1)) {
            const int one = d.unicode() - u'0';
            const int two = digit(i + 2) ? one * 10 + (replacement[i + 2].unicode() - u'0') : -1;
            // Two digits win when that group exists, else one digit does. With 3 capture groups
            // (groups is 4), "$12" is group 1 followed by the text "2", and "$9" stays as it is
            // written.
            if (two >= 0 && two < groups) {
                push(Fragment::Group, two);
                i += 3;
            } else if (one < groups) {
                push(Fragment::Group, one);
                i += 2;
            } else {
                literal.append(c);
                ++i;
            }
        } else if (d == u'{') {
            const qsizetype close = replacement.indexOf(u'}', i + 2);
            int group = -1;
            // Excludes both a missing brace, where indexOf gives -1, and the empty "${}".
            if (close > i + 2) {
                const QString name = replacement.mid(i + 2, close - i - 2);
                bool isNumber = false;
                const int number = name.toInt(&isNumber);
                if (isNumber)
                    group = number >= 0 && number < groups ? number : -1;
                else
                    group = pcre2_substring_number_from_name(p.code, reinterpret_cast<PCRE2_SPTR>(name.utf16()));
            }
            // An unknown name gives a negative PCRE2 code and ends up here like a number out of
            // range. Only the "$" is then copied, and the text behind it is parsed as usual.
            if (group >= 0) {
                push(Fragment::Group, group);
                i = close + 1;
            } else {
                literal.append(c);
                ++i;
            }
        } else {
            literal.append(c);
            ++i;
        }
    }
    flush();
    return fragments;
}

// Appends the replacement of one match (offsets ov, whole match b..e) to target; false, with
// target cut back to where it was, when target would grow past maxSize.
bool appendExpansion(QString& target, qsizetype maxSize, const std::vector<Fragment>& fragments, const QString& subject,
                     const std::vector<qsizetype>& ov, qsizetype b, qsizetype e)
{
    const qsizetype before = target.size();
    auto append = [&](QStringView piece) {
        // Compares with the room left instead of adding the sizes, so the sum cannot overflow.
        // target must not be longer than maxSize on entry.
        if (piece.size() > maxSize - target.size())
            return false;
        target.append(piece);
        return true;
    };
    bool fits = true;
    for (const Fragment& fragment : fragments) {
        if (!fits)
            break;
        switch (fragment.kind) {
        case Fragment::Literal:
            fits = append(fragment.text);
            break;
        case Fragment::Group:
            // A group that took no part in the match inserts nothing.
            if (ov[2 * size_t(fragment.group)] >= 0)
                fits = append(
                    QStringView(subject).mid(ov[2 * size_t(fragment.group)],
                                             ov[2 * size_t(fragment.group) + 1] - ov[2 * size_t(fragment.group)]));
            break;
        case Fragment::Before:
            fits = append(QStringView(subject).left(b));
            break;
        case Fragment::After:
            fits = append(QStringView(subject).mid(e));
            break;
        }
    }
    if (!fits)
        target.truncate(before);
    return fits;
}

// The walk of a replace: every match from start on, at most count (-1: all), handed to
// onMatch(b, e, offsets) as long as it answers true (false: the result would grow too long).
// Returns 0, or the error code that stopped it.
template <typename OnMatch>
int walkMatches(const Pattern& p, const QString& subject, int start, int count, OnMatch&& onMatch)
{
    const qsizetype length = subject.size();
    const Budget budget = startBudget(subject);
    // Both offsets are UTF-16 units; a start outside the text is moved to its nearest end.
    qsizetype from = std::clamp<qsizetype>(start, 0, length);
    bool afterEmpty = false;
    std::vector<qsizetype> ov;
    // A count of 0 makes no search at all, and any negative count means no limit. One budget
    // serves the whole loop.
    for (int done = 0; count < 0 || done < count; ++done) {
        const int rc = findFrom(p, subject, size_t(from), afterEmpty, ov, budget);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0)
            return rc;
        const qsizetype b = ov[0], e = std::max(ov[1], ov[0]);
        if (!onMatch(b, e, ov))
            return kErrorResultTooLong;
        // The next search starts where this match ended, so matches come in ascending order.
        from = e;
        afterEmpty = b == e;
    }
    return 0;
}

qsizetype maxReplaceResult(const QString& subject)
{
    // For 1,000,000 units at the default limit: 64,000,000 + 33,554,432 = 97,554,432 units.
    return kReplaceGrowthFactor * subject.size() + qsizetype(g_replaceGrowthLimit.load(std::memory_order_relaxed));
}

}  // namespace

// The returned string belongs to the caller, who gives it back through DeelxTool_ReplaceEnd. Null
// means an error, with its text in DeelxTool_GetLastError; a replace without any match returns the
// subject's text.
QString* DeelxTool_ReplaceBegin(const QString& subject, const QString& pattern, const QString& replacement, int start,
                                int count, int flags)
{
    setLastError(QString());
    const PatternPtr p = lookupPattern(pattern, flags);
    if (!p->code) {
        setLastError(p->error);
        return nullptr;
    }
    const std::vector<Fragment> fragments = parseReplacement(replacement, *p);
    auto result = std::make_unique<QString>();
    const qsizetype length = subject.size();
    const qsizetype maxResult = maxReplaceResult(subject);
    // End of the part of the subject already dealt with. It begins at 0 and not at `start`, so
    // text before `start` is kept. With "a1b22", "\d+" and "<$&>": "a" and "<1>" are added, copied
    // becomes 2, then "b" and "<22>" follow.
    qsizetype copied = 0;
    bool replacedAny = false;
    const int rc =
        walkMatches(*p, subject, start, count, [&](qsizetype b, qsizetype e, const std::vector<qsizetype>& ov) {
            // Memory is reserved at the first match only, so a text without matches costs no
            // buffer; an eighth extra leaves room for moderate growth.
            if (!replacedAny)
                result->reserve(length + length / 8);
            replacedAny = true;
            const QStringView kept = QStringView(subject).mid(copied, b - copied);
            if (kept.size() > maxResult - result->size())
                return false;
            result->append(kept);
            if (!appendExpansion(*result, maxResult, fragments, subject, ov, b, e))
                return false;
            copied = e;
            return true;
        });
    if (rc != 0) {
        setLastError(searchErrorText(rc));
        // A stopped replace gives no partial text: the unique_ptr frees what was built so far.
        return nullptr;
    }
    if (!replacedAny)
        *result = subject;  // nothing replaced: share the subject's data
    else
        result->append(QStringView(subject).mid(copied));
    return result.release();
}

void DeelxTool_ReplaceEnd(QString* text) { delete text; }

QString DeelxTool_GetLastError() { return threadState().lastError; }

// result is assigned only on success, so the caller's text survives a failure.
bool deelxReplaceAll(const QString& subject, const QString& pattern, const QString& replacement, int flags,
                     QString& result)
{
    QString* replaced = DeelxTool_ReplaceBegin(subject, pattern, replacement, 0, -1, flags);
    if (!replaced)
        return false;
    result = std::move(*replaced);
    DeelxTool_ReplaceEnd(replaced);
    return true;
}

// Gives the single replacements in place of the finished text. Their positions refer to the
// unchanged subject, in ascending order. On failure the list is empty, because matches are
// gathered in `found` and handed over at the end.
bool deelxReplaceEach(const QString& subject, const QString& pattern, const QString& replacement, int flags,
                      std::vector<DeelxReplacement>& replacements)
{
    setLastError(QString());
    replacements.clear();
    const PatternPtr p = lookupPattern(pattern, flags);
    if (!p->code) {
        setLastError(p->error);
        return false;
    }
    const std::vector<Fragment> fragments = parseReplacement(replacement, *p);
    // The same growth limit as the replace that builds the whole text.
    const qsizetype maxResult = maxReplaceResult(subject);
    // resultSize is the length the full text would have so far, kept text and expansions together,
    // though that text is never built. It lets the limit stop this walk at the same match as in
    // DeelxTool_ReplaceBegin.
    qsizetype resultSize = 0, copied = 0;
    std::vector<DeelxReplacement> found;
    const int rc = walkMatches(*p, subject, 0, -1, [&](qsizetype b, qsizetype e, const std::vector<qsizetype>& ov) {
        if (b - copied > maxResult - resultSize)
            return false;
        resultSize += b - copied;
        DeelxReplacement one{b, e, QString()};
        if (!appendExpansion(one.text, maxResult - resultSize, fragments, subject, ov, b, e))
            return false;
        resultSize += one.text.size();
        copied = e;
        found.push_back(std::move(one));
        return true;
    });
    if (rc != 0) {
        setLastError(searchErrorText(rc));
        return false;
    }
    replacements = std::move(found);
    return true;
}

// False with an empty last error means nothing was found; false with a text means the search
// failed. start and end count only when the result is true, since a backward search writes them
// along the way.
bool deelxFind(const QString& subject, const QString& pattern, int flags, qsizetype from, bool backward,
               qsizetype* start, qsizetype* end)
{
    setLastError(QString());
    const PatternPtr p = lookupPattern(pattern, flags);
    if (!p->code) {
        setLastError(p->error);
        return false;
    }
    const qsizetype length = subject.size();
    from = std::clamp<qsizetype>(from, 0, length);
    const Budget budget = startBudget(subject);
    std::vector<qsizetype> ov;
    const auto failed = [](int rc) {
        if (rc != PCRE2_ERROR_NOMATCH)
            setLastError(searchErrorText(rc));
        return false;
    };
    if (!backward) {
        const int rc = findFrom(*p, subject, size_t(from), false, ov, budget);
        if (rc < 0)
            return failed(rc);
        *start = ov[0];
        *end = std::max(ov[1], ov[0]);
        return true;
    }
    // Backward search walks forward from the beginning and keeps the last match that ends at or
    // before `from`. For "ab" in "ab ab ab" with from 5 it passes 0..2, keeps 3..5 and stops at
    // 6..8. Its cost therefore grows with the distance from the start of the text.
    bool found = false;
    qsizetype at = 0;
    bool afterEmpty = false;
    for (;;) {
        const int rc = findFrom(*p, subject, size_t(at), afterEmpty, ov, budget);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0)
            return failed(rc);
        const qsizetype b = ov[0], e = std::max(ov[1], ov[0]);
        // Later matches cannot end earlier than this one, so the walk can stop.
        if (e > from)
            break;
        *start = b;
        *end = e;
        found = true;
        at = e;
        afterEmpty = b == e;
    }
    return found;
}

namespace plat {

// The values are read one by one, so a change made at the same moment may show up in some of them
// only.
DeelxLimits deelxLimits()
{
    DeelxLimits l;
    l.matchLimit = g_matchLimit.load();
    l.depthLimit = g_depthLimit.load();
    l.heapLimitKiB = g_heapLimitKiB.load();
    l.timeBudgetMs = g_timeBudgetMs.load();
    l.replaceGrowthLimit = g_replaceGrowthLimit.load();
    return l;
}

// A zero field restores that limit's default, so a default-valued limit can be requested without
// knowing its number. A walk already under way keeps its time budget but takes the new match,
// depth and heap limits at its next search.
void setDeelxLimitsForTesting(const DeelxLimits& limits)
{
    g_matchLimit = limits.matchLimit ? limits.matchLimit : kDefaultMatchLimit;
    g_depthLimit = limits.depthLimit ? limits.depthLimit : kDefaultDepthLimit;
    g_heapLimitKiB = limits.heapLimitKiB ? limits.heapLimitKiB : kDefaultHeapLimitKiB;
    g_timeBudgetMs = limits.timeBudgetMs ? limits.timeBudgetMs : kDefaultTimeBudgetMs;
    g_replaceGrowthLimit = limits.replaceGrowthLimit ? limits.replaceGrowthLimit : kDefaultReplaceGrowthLimit;
}

}  // namespace plat
