#pragma once
// The pieces of the similarity compare that need no window: the size gate, the index of queued
// files by size that finds an anchor's candidates without visiting the others, the hit counts a
// candidate needs, the two sampling measures (names against the anchor's character set, content
// samples against the anchor's finder), the sample collection, the group checksum and the history
// cache file.
#include "engine/fast_finder.h"
#include "platform/files.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <vector>

namespace rg_Velmora_MingLingJi {

// The threshold in percent of a "相似度" text ("80%" -> 80): its leading integer, or -1 when that
// lies outside 10..100 (no valid item; comparing at 0 % would join every file).
qint32 similarityThreshold(QStringView text);

// Two files are compared only when their sizes are equal or the larger is at most twice the
// smaller (larger - smaller <= smaller). A missing file (-1) passes only against another -1.
inline bool sizesComparable(qint64 a, qint64 b)
{
    if (a == b)
        return true;
    const qint64 smaller = a < b ? a : b;
    const qint64 larger = a < b ? b : a;
    // Against a negative size the difference always exceeds the smaller one.
    return smaller >= 0 && larger - smaller <= smaller;
}

// The sizes b with sizesComparable(a, b): [ceil(a / 2), 2a] for a > 0, exactly a otherwise.
struct SizeRange {
    qint64 low;
    qint64 high;
};
SizeRange comparableSizes(qint64 a);

// The least number of hits that reaches the threshold for a candidate of n samples, in the
// double arithmetic of the measure (hits / n * 100 >= threshold); n + 1 when none does, and 1
// for n = 0 (an empty candidate never matches). Since the share grows with the hits, "reached"
// is hits >= need and "can no longer be reached" is hits + samples left < need.
class HitsNeeded {
public:
    HitsNeeded() = default;
    HitsNeeded(qint32 threshold, qint32 tableSize);
    qint32 operator()(qint32 n) const { return n < qint32(m_table.size()) ? m_table[size_t(n)] : compute(n); }
    qint32 threshold() const { return m_threshold; }

private:
    qint32 compute(qint32 n) const;
    qint32 m_threshold = 0;
    std::vector<qint32> m_table;
};

// Each unit value falls in one of 128 buckets; a text's signature has the bits of its units'
// buckets. A candidate unit whose bucket the anchor's signature lacks is surely not in the anchor,
// so the buckets a candidate has and the anchor lacks are a lower bound of its misses.
struct UnitSignature {
    quint64 low = 0;   // buckets 0..63
    quint64 high = 0;  // buckets 64..127
};
inline void addUnit(UnitSignature& signature, char16_t unit)
{
    const quint32 bucket = (quint32(unit) * 2654435761u) >> 25;
    (bucket < 64 ? signature.low : signature.high) |= quint64(1) << (bucket & 63);
}
UnitSignature unitSignature(QStringView text);

// The number of set bits, without a library call: the build targets processors without a
// population-count instruction.
inline qint32 bitCount(quint64 x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return qint32((x * 0x0101010101010101ull) >> 56);
}

// The least misses of a candidate with the given signature against an anchor's signature.
inline qint32 certainMisses(const UnitSignature& candidate, const UnitSignature& anchor)
{
    return bitCount(candidate.low & ~anchor.low) + bitCount(candidate.high & ~anchor.high);
}

// The positions q in [from, to) whose signature leaves at most `allowed` certain misses against
// the anchor's signature, appended to out (which must have room for to - from); their number.
// Uses the processor's population count where it has one.
qint32 signaturesWithin(const UnitSignature* signatures, qint32 from, qint32 to, const UnitSignature& anchor,
                        qint32 allowed, qint32* out);

// The anchor's distinct UTF-16 units as a bit set over all 65536 values, and their signature.
// Rebuilding clears only the bits the previous anchor set.
class UnitSet {
public:
    UnitSet() : m_bits(65536 / 64, 0) {}
    void assign(QStringView text);
    const UnitSignature& signature() const { return m_signature; }
    bool contains(char16_t unit) const { return (m_bits[unit >> 6] >> (unit & 63)) & 1; }
    const quint64* words() const { return m_bits.data(); }

private:
    std::vector<quint64> m_bits;
    std::vector<char16_t> m_set;
    UnitSignature m_signature;
};

// Name measure: true when at least `need` of the candidate's units are in the anchor's set,
// stopping as soon as that is decided. A candidate without units never matches.
inline bool nameReaches(const UnitSet& anchor, const char16_t* units, qint32 n, qint32 need)
{
    // Counting misses only: the candidate reaches the threshold exactly when its misses stay within
    // n - need, and most candidates are decided by their first few misses.
    const qint32 allowed = n - need;
    if (n <= 0 || allowed < 0)
        return false;
    const quint64* bits = anchor.words();
    qint32 misses = 0;
    for (qint32 j = 0; j < n; ++j) {
        const char16_t u = units[j];
        misses += qint32(~(bits[u >> 6] >> (u & 63)) & 1);
        if (misses > allowed)
            return false;
    }
    return true;
}

// Content measure: the sample list (samples joined by ",") has n samples; sample j is the text up
// to the j-th ","; a list shorter than n gives empty samples, which are never found. True when at
// least `need` samples occur in the anchor's text. A set stop flag ends the sampling at once,
// without a match.
bool samplesReach(const rg_VelmoraKuaiSuXinZhaoWenBenLei& anchor, QStringView list, qint32 n, qint32 need,
                  const std::atomic<qint32>& stop);

// What rules a content pair out before the exact measure, for a candidate's sample list of n
// samples of which `need` must be found in the anchor's text, so that at most allowed = n - need
// may be missed. Each check below names samples that surely do not occur in the anchor's text;
// when they are more than `allowed` (counted with their repeats: a repeated sample is a miss as
// often as it is listed), the hits are at most n - misses < n - allowed = need, and need is the
// least number of hits that reaches the threshold (HitsNeeded: the share grows with the hits), so
// the exact measure rejects the pair too and ruling it out changes no group. (A list read back
// short from the cache only has more misses.)
// - length: a sample longer than the anchor's text is not in it. lengthCut is the length of the
//   (allowed + 1)-th longest sample (0 when n <= allowed): a text shorter than that leaves more
//   than `allowed` samples too long to be found.
// - characters: a sample that holds a unit the text lacks is not in it. A unit held by more than
//   `allowed` samples must therefore be in the text; requiredUnits are such units (the most
//   common first, at most kMaxRequiredUnits: any of them missing rules the pair out).
// - probes: the candidate's rarest distinct samples (fewest repeats, then longest), enough of them
//   to outnumber `allowed` by half, each kept as its length, its repeats and the hashes of its
//   unit, its pair or three of its triples, which the anchor's gram sets test without the sample
//   list (see AnchorGrams; testing fewer triples than a sample has only makes the test weaker).
struct SampleBounds {
    static constexpr qint32 kMaxRequiredUnits = 16;
    // A probe: a sample's length, its repeats, and the hashes it is tested by (its unit or its
    // pair given three times, or three of its triples: the first, one between and the last).
    struct Probe {
        quint32 hashes[3] = {};
        quint16 length = 0;  // a longer sample counts as 65535: a weaker length test, still sound
        quint16 repeats = 0;
    };
    qint32 allowed = -1;
    qint32 lengthCut = 0;
    std::vector<char16_t> requiredUnits;
    std::vector<Probe> probes;
};
SampleBounds sampleBounds(QStringView list, qint32 n, qint32 need);
// The bounds appended to out as 32-bit words, so that the candidates an anchor goes through lie
// one after another in memory: allowed, lengthCut, the counts of required units and of probes,
// the units two to a word, then each probe as its three hashes and its length and repeats.
void appendPackedBounds(const SampleBounds& bounds, std::vector<quint32>& out);

// The anchor's text seen by the pre-checks: its distinct units, and its two- and three-unit runs
// hashed into bit sets. A sample that is a substring of the text has all its units, pairs and
// triples in the text (and is no longer than it), so a missing bit proves the sample is not there;
// a set bit proves nothing (the exact finder decides).
class AnchorGrams {
public:
    AnchorGrams();
    void assign(QStringView text);
    qint32 textLength() const { return m_length; }
    const UnitSet& units() const { return m_units; }
    // False only when the sample surely does not occur in the text. An empty sample never does.
    bool mayContain(QStringView sample) const;
    // False only when the candidate surely cannot reach the threshold (see SampleBounds); packed
    // as appendPackedBounds writes them.
    bool mayReach(const quint32* packed) const;

    // The probe of a sample that is listed `repeats` times.
    static SampleBounds::Probe probeOf(QStringView sample, qint32 repeats);

private:
    // Full-width hashes; a table of 2^m_bits bits is indexed by their top bits, so the tables
    // grow with the text and stay small (in the processor's cache) for short ones.
    static quint32 pairHash(char16_t a, char16_t b) { return (quint32(a) << 16 | b) * 2654435761u; }
    static quint32 tripleHash(char16_t a, char16_t b, char16_t c)
    {
        const quint64 key = (quint64(a) << 32) | (quint64(b) << 16) | c;
        return quint32((key * 0x9E3779B97F4A7C15ull) >> 32);
    }
    bool test(const std::vector<quint64>& bits, quint32 hash) const
    {
        const quint32 h = hash >> (32 - m_bits);
        return (bits[h >> 6] >> (h & 63)) & 1;
    }
    void set(std::vector<quint64>& bits, quint32 hash)
    {
        const quint32 h = hash >> (32 - m_bits);
        bits[h >> 6] |= quint64(1) << (h & 63);
    }
    // The sample of that length and hashes may occur in the text.
    bool mayContainProbe(qint32 length, const quint32* hashes) const;
    qint32 m_length = 0;
    int m_bits = 15;
    UnitSet m_units;
    std::vector<quint64> m_pairs;
    std::vector<quint64> m_triples;
};

// The content measure with the pre-checks: the same answer as samplesReach over the anchor's
// finder, but samples the grams rule out count as misses without a search, and a candidate
// whose sure misses already exceed n - need is decided before any search.
bool samplesReachChecked(const rg_VelmoraKuaiSuXinZhaoWenBenLei& anchor, const AnchorGrams& grams, QStringView list,
                         qint32 n, qint32 need, const std::atomic<qint32>& stop);

// The samples of a stripped text: runs of two or more ideographs U+4E00..U+9FA5, or of three or
// more word characters, "-", "年", "月", "日" or ".", joined by ",", at most 1000, repeats skipped
// when dedup is set. Without any, the whole text trimmed is the one sample. count receives the
// number of samples.
QString collectSamples(const QString& strippedText, bool dedup, qint32& count);

// The "特征值" of a group: the text without HTML tags, without units up to U+0020 and without
// U+3000, as UTF-16LE bytes; the first 8 bytes of their MD5 read as a big-endian number with the
// top bit cleared.
qint64 textChecksum(QString text);

// Queued files ordered by (size, queue index), with a count of the files not yet grouped per
// range of that order, so an anchor's candidates are found in O(log n).
class CandidateIndex {
public:
    void build(const std::vector<qint64>& sizes);
    qint32 count() const { return qint32(m_order.size()); }
    // Queue index and size at each position of the order.
    const qint32* order() const { return m_order.data(); }
    const qint64* orderedSizes() const { return m_sizes.data(); }
    qint32 positionOf(qint32 queueIndex) const { return m_position[size_t(queueIndex)]; }
    // The positions [from, to) whose sizes are comparable with a.
    void comparableRange(qint64 a, qint32& from, qint32& to) const;
    // Takes a queued file out of the counts (once).
    void markGrouped(qint32 queueIndex);
    bool isGrouped(qint32 queueIndex) const { return m_grouped[size_t(queueIndex)] != 0; }
    // Files not grouped among the positions [from, to).
    qint32 ungroupedIn(qint32 from, qint32 to) const;

private:
    qint32 prefix(qint32 end) const;
    std::vector<qint32> m_order;
    std::vector<qint64> m_sizes;
    std::vector<qint32> m_position;
    std::vector<qint32> m_tree;  // Fenwick tree of 1 per ungrouped position
    std::vector<quint8> m_grouped;
};

// The history cache file: sample lists appended as UTF-16LE without byte-order mark, read back by
// byte offset and length. Created readable by the owner only, since it holds text of the user's
// files. Not thread-safe: the caller holds its cache lock.
class HistoryCacheFile {
public:
    HistoryCacheFile() = default;
    ~HistoryCacheFile();
    HistoryCacheFile(const HistoryCacheFile&) = delete;
    HistoryCacheFile& operator=(const HistoryCacheFile&) = delete;

    // Deletes the file at path and creates it empty. False when that fails.
    bool recreate(const plat::OwnPath& path);
    bool isOpen() const { return m_fd >= 0; }
    // Appends the text; its byte offset, or -1 when it could not be written whole (the file then
    // keeps its earlier content and its end).
    qint64 append(QStringView text);
    // Reads units UTF-16 units from the byte offset into out; false when that fails.
    bool read(qint64 offset, qint32 units, QString& out) const;
    void close();

private:
    int m_fd = -1;
    qint64 m_end = 0;
    QString m_path;
};

}  // namespace rg_Velmora_MingLingJi
