/*
 * Helps to decide whether an anchor text holds enough of another text's samples to reach a
 * percentage. collectSamples makes a ","-joined list, HitsNeeded turns the threshold into a hit
 * count, and the samples are searched in the anchor's finder. Size ranges, unit signatures, packed
 * bounds and hashed pairs and triples serve to rule texts out cheaply; such a test may let too
 * much through but must not reject a text that would reach the count. CandidateIndex counts
 * ungrouped texts by size, and HistoryCacheFile stores texts on disk.
 */
#include "engine/similarity.h"

#include "engine/digests.h"
#include "engine/html_strip.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/regex_object.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace rg_Velmora_MingLingJi {

qint32 similarityThreshold(QStringView text)
{
    const qint32 t = plat::parseInt32(text);
    return t >= 10 && t <= 100 ? t : -1;
}

// From half of a, rounded up, to its double: 7 gives 4 to 14. For positive sizes this is mutual: b
// lies in the range of a exactly when a lies in the range of b. The upper end is capped where
// doubling would overflow.
SizeRange comparableSizes(qint64 a)
{
    if (a <= 0)
        return {a, a};
    const qint64 high = a > std::numeric_limits<qint64>::max() / 2 ? std::numeric_limits<qint64>::max() : 2 * a;
    return {a / 2 + (a & 1), high};
}

HitsNeeded::HitsNeeded(qint32 threshold, qint32 tableSize) : m_threshold(threshold)
{
    m_table.resize(size_t(std::max(tableSize, 1)));
    for (qint32 n = 0; n < qint32(m_table.size()); ++n)
        m_table[size_t(n)] = compute(n);
}

// Finds the smallest number of hits whose share of n reaches the threshold. The integer estimate
// starts close and the loops settle it on the floating-point share: for 70 and n = 7 it starts at
// 3 and climbs to 5, as 4/7 is 57.1 and 5/7 is 71.4. Without samples the need is 1, which cannot
// be met.
qint32 HitsNeeded::compute(qint32 n) const
{
    if (n <= 0)
        return 1;
    // The share is monotone in the hits, so the first h that reaches the threshold is the need.
    qint32 h = qint32(qint64(m_threshold) * n / 100);
    h = std::clamp(h - 1, 0, n);
    while (h <= n && double(h) / double(n) * 100.0 < double(m_threshold))
        ++h;
    while (h > 0 && double(h - 1) / double(n) * 100.0 >= double(m_threshold))
        --h;
    return h;
}

UnitSignature unitSignature(QStringView text)
{
    UnitSignature signature;
    for (QChar c : text)
        addUnit(signature, c.unicode());
    return signature;
}

namespace {

// Collects the indexes whose signature has at most allowed bits that the anchor lacks: 0110
// against an anchor of 0011 has one. Inlining is forced so that the body is built with the
// instruction set of the function around it.
inline __attribute__((always_inline)) qint32 keepWithin(const UnitSignature* signatures, qint32 from, qint32 to,
                                                        const UnitSignature& anchor, qint32 allowed, qint32* out)
{
    const quint64 lackingLow = ~anchor.low;
    const quint64 lackingHigh = ~anchor.high;
    qint32 count = 0;
    for (qint32 q = from; q < to; ++q) {
        // Written before the test and overwritten by the next index when the test fails, which
        // spares a branch; out therefore needs room for to - from entries.
        out[count] = q;
        const qint32 misses = __builtin_popcountll(signatures[q].low & lackingLow) +
                              __builtin_popcountll(signatures[q].high & lackingHigh);
        count += misses <= allowed ? 1 : 0;
    }
    return count;
}

__attribute__((target("popcnt"))) qint32 keepWithinByInstruction(const UnitSignature* signatures, qint32 from,
                                                                 qint32 to, const UnitSignature& anchor, qint32 allowed,
                                                                 qint32* out)
{
    return keepWithin(signatures, from, to, anchor, allowed, out);
}

}  // namespace

// Built twice, once with the population-count instruction, chosen on the first call (not by a
// loader-resolved function: the sanitizers' runtimes are not ready when the loader runs those).
qint32 signaturesWithin(const UnitSignature* signatures, qint32 from, qint32 to, const UnitSignature& anchor,
                        qint32 allowed, qint32* out)
{
    static const bool instruction = __builtin_cpu_supports("popcnt");
    return instruction ? keepWithinByInstruction(signatures, from, to, anchor, allowed, out)
                       : keepWithin(signatures, from, to, anchor, allowed, out);
}

void UnitSet::assign(QStringView text)
{
    // Takes out just the bits of the previous text instead of clearing the whole table, so it must
    // run before m_set is emptied. Unit 65 sits in word 1, bit 1.
    for (char16_t u : m_set)
        m_bits[u >> 6] &= ~(quint64(1) << (u & 63));
    m_set.clear();
    m_signature = unitSignature(text);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!contains(u)) {
            m_bits[u >> 6] |= quint64(1) << (u & 63);
            m_set.push_back(u);
        }
    }
}

// Stops as soon as the outcome is fixed: at need hits, or at one miss more than n - need. With n =
// 10 and need = 7 the fourth miss ends it. An empty sample counts as a miss. A false after stop
// was set is no verdict.
bool samplesReach(const rg_VelmoraKuaiSuXinZhaoWenBenLei& anchor, QStringView list, qint32 n, qint32 need,
                  const std::atomic<qint32>& stop)
{
    if (n <= 0 || need > n)
        return false;
    qint32 hits = 0;
    qint32 missesLeft = n - need;
    qsizetype pos = 0;
    const qsizetype length = list.size();
    for (qint32 j = 0; j < n; ++j) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        QStringView sample;
        // A pos equal to length still gives a sample, the empty one behind a trailing ","; length
        // + 1 marks the list as used up.
        if (pos <= length) {
            qsizetype comma = list.indexOf(u',', pos);
            if (comma < 0)
                comma = length;
            sample = list.mid(pos, comma - pos);
            pos = comma + 1;
        }
        if (!sample.isEmpty() && anchor.rg_Find(sample, 0) != -1) {
            if (++hits >= need)
                return true;
        } else if (--missesLeft < 0) {
            return false;
        }
    }
    return false;
}

namespace {

// Sample j of a list (the text up to the j-th ","), from pos on; empty once the list is used up.
QStringView nextSample(QStringView list, qsizetype& pos)
{
    const qsizetype length = list.size();
    if (pos > length)
        return {};
    qsizetype comma = list.indexOf(u',', pos);
    if (comma < 0)
        comma = length;
    const QStringView sample = list.mid(pos, comma - pos);
    pos = comma + 1;
    return sample;
}

}  // namespace

// Derives from a list what a text must have to reach need: lacking it rules the text out, having
// it proves nothing. The bounds rest on allowed, the number of samples that may be missing. The
// result holds numbers and hashes, so it does not depend on the list afterwards.
SampleBounds sampleBounds(QStringView list, qint32 n, qint32 need)
{
    SampleBounds bounds;
    const qint32 allowed = n - need;
    if (n <= 0 || allowed < 0)
        return bounds;
    bounds.allowed = allowed;
    std::vector<qint32> lengths;
    lengths.reserve(size_t(n));
    // For each unit, the number of samples that hold it (counted once per sample); for each
    // distinct sample, its repeats and where it first stands.
    QHash<char16_t, qint32> holders;
    QHash<QStringView, std::pair<qint32, qint32>> distinct;
    std::vector<char16_t> seen;
    qsizetype pos = 0;
    for (qint32 j = 0; j < n; ++j) {
        const QStringView sample = nextSample(list, pos);
        lengths.push_back(qint32(sample.size()));
        auto it = distinct.find(sample);
        if (it == distinct.end())
            distinct.insert(sample, {1, j});
        else
            ++it->first;
        seen.assign(sample.utf16(), sample.utf16() + sample.size());
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        for (char16_t u : seen)
            ++holders[u];
    }
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    // At least one of the allowed + 1 longest samples has to be found, so the text must be as long
    // as the shortest of them. With lengths 9, 7, 3, 2 and one miss allowed the cut is 7: a text
    // of 6 units misses two.
    bounds.lengthCut = allowed < n ? lengths[size_t(allowed)] : 0;
    std::vector<std::pair<qint32, char16_t>> common;
    // A unit held by more than allowed samples is required, since without it too many samples
    // would be missing.
    for (auto it = holders.cbegin(); it != holders.cend(); ++it)
        if (it.value() > allowed)
            common.push_back({it.value(), it.key()});
    std::sort(common.begin(), common.end(), std::greater<>());
    for (size_t k = 0; k < common.size() && k < size_t(SampleBounds::kMaxRequiredUnits); ++k)
        bounds.requiredUnits.push_back(common[k].second);

    // Rare samples are the likeliest to be missing from an unrelated text.
    struct Entry {
        QStringView sample;
        qint32 repeats;
        qint32 first;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(distinct.size()));
    for (auto it = distinct.cbegin(); it != distinct.cend(); ++it)
        entries.push_back({it.key(), it->first, it->second});
    // The last tie-break, on the first place in the list, makes the order independent of the
    // hash's iteration order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.repeats != b.repeats)
            return a.repeats < b.repeats;
        if (a.sample.size() != b.sample.size())
            return a.sample.size() > b.sample.size();
        return a.first < b.first;
    });
    qint32 covered = 0;
    // Rejecting takes more than allowed misses, so probes are gathered beyond that to leave room
    // for some that do occur. For allowed = 10 they are added until they stand for at least 20
    // samples or the entries run out.
    for (size_t k = 0; k < entries.size() && covered <= allowed + allowed / 2 + 4; ++k) {
        covered += entries[k].repeats;
        bounds.probes.push_back(AnchorGrams::probeOf(entries[k].sample, entries[k].repeats));
    }
    return bounds;
}

AnchorGrams::AnchorGrams() = default;

void AnchorGrams::assign(QStringView text)
{
    m_length = qint32(text.size());
    m_units.assign(text);
    // About sixteen bits per unit of text keeps the tables sparse: few false "may contain".
    m_bits = 15;
    while (m_bits < 23 && (qint64(1) << m_bits) < qint64(m_length) * 16)
        ++m_bits;
    const size_t words = size_t(1) << (m_bits - 6);
    m_pairs.assign(words, 0);
    m_triples.assign(words, 0);
    const char16_t* t = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        set(m_pairs, pairHash(t[i], t[i + 1]));
        if (i + 2 < n)
            set(m_triples, tripleHash(t[i], t[i + 1], t[i + 2]));
    }
}

// Squeezes a sample into three hashes, to be tested without its text. Longer samples give their
// first, middle and last triple, for 10 units those at 0, 3 and 7; one or two units repeat a
// single value in the three slots. Capping length and repeats can only make the later tests
// milder, so it causes no false rejection.
SampleBounds::Probe AnchorGrams::probeOf(QStringView sample, qint32 repeats)
{
    SampleBounds::Probe probe;
    const qsizetype n = sample.size();
    probe.length = quint16(std::min<qsizetype>(n, 65535));
    probe.repeats = quint16(std::min(repeats, 65535));
    const char16_t* s = sample.utf16();
    if (n == 1) {
        probe.hashes[0] = probe.hashes[1] = probe.hashes[2] = s[0];
    } else if (n == 2) {
        probe.hashes[0] = probe.hashes[1] = probe.hashes[2] = pairHash(s[0], s[1]);
    } else if (n > 2) {
        const qsizetype last = n - 3;
        probe.hashes[0] = tripleHash(s[0], s[1], s[2]);
        probe.hashes[1] = tripleHash(s[last / 2], s[last / 2 + 1], s[last / 2 + 2]);
        probe.hashes[2] = tripleHash(s[last], s[last + 1], s[last + 2]);
    }
    return probe;
}

// False is certain, true is not: hashes may collide, or the triples may stand apart in the text.
// Length 0 counts as absent, in line with samplesReach, where an empty sample is a miss.
bool AnchorGrams::mayContainProbe(qint32 length, const quint32* hashes) const
{
    if (length == 0 || length > m_length)
        return false;
    if (length == 1)
        return m_units.contains(char16_t(hashes[0]));
    const std::vector<quint64>& bits = length == 2 ? m_pairs : m_triples;
    return test(bits, hashes[0]) && test(bits, hashes[1]) && test(bits, hashes[2]);
}

bool AnchorGrams::mayContain(QStringView sample) const
{
    const qsizetype n = sample.size();
    if (n == 0 || n > m_length)
        return false;
    const char16_t* s = sample.utf16();
    if (n == 1)
        return m_units.contains(s[0]);
    if (n == 2)
        return test(m_pairs, pairHash(s[0], s[1]));
    for (qsizetype i = 0; i + 2 < n; ++i)
        if (!test(m_triples, tripleHash(s[i], s[i + 1], s[i + 2])))
            return false;
    return true;
}

// mayReach reads this layout, so the two must change together: four header words, the required
// units two to a word with the first in the low half, then four words per probe. Three units and
// two probes take 4 + 2 + 8 = 14 words.
void appendPackedBounds(const SampleBounds& bounds, std::vector<quint32>& out)
{
    out.push_back(quint32(bounds.allowed));
    out.push_back(quint32(bounds.lengthCut));
    out.push_back(quint32(bounds.requiredUnits.size()));
    out.push_back(quint32(bounds.probes.size()));
    for (size_t k = 0; k < bounds.requiredUnits.size(); k += 2)
        out.push_back(bounds.requiredUnits[k] |
                      (k + 1 < bounds.requiredUnits.size() ? quint32(bounds.requiredUnits[k + 1]) << 16 : 0));
    for (const SampleBounds::Probe& probe : bounds.probes) {
        out.insert(out.end(), probe.hashes, probe.hashes + 3);
        out.push_back(probe.length | quint32(probe.repeats) << 16);
    }
}

bool AnchorGrams::mayReach(const quint32* packed) const
{
    const qint32 allowed = qint32(packed[0]);
    if (allowed < 0)
        return true;  // nothing known of the candidate
    if (m_length < qint32(packed[1]))
        return false;
    const quint32 required = packed[2];
    const quint32 probes = packed[3];
    const quint32* at = packed + 4;
    for (quint32 k = 0; k < required; ++k)
        if (!m_units.contains(char16_t(at[k / 2] >> (16 * (k & 1)))))
            return false;
    at += (required + 1) / 2;
    qint32 misses = 0;
    for (quint32 k = 0; k < probes; ++k, at += 4) {
        if (!mayContainProbe(qint32(at[3] & 0xFFFF), at)) {
            // A probe stands for that many equal samples, and its absence misses them all.
            misses += qint32(at[3] >> 16);
            if (misses > allowed)
                return false;
        }
    }
    return true;
}

// Gives the answer of samplesReach, provided grams and anchor were built from the same text with
// the same case folding, but spends finder searches only on samples the tables cannot rule out.
// Misses from the first pass carry over into the second.
bool samplesReachChecked(const rg_VelmoraKuaiSuXinZhaoWenBenLei& anchor, const AnchorGrams& grams, QStringView list,
                         qint32 n, qint32 need, const std::atomic<qint32>& stop)
{
    if (n <= 0 || need > n)
        return false;
    const qint32 allowed = n - need;
    // First the sure misses, without a search; the samples that may be there wait for the finder.
    thread_local std::vector<QStringView> open;
    // An early return leaves views of an earlier list behind; the vector itself is kept per thread
    // to reuse its memory.
    open.clear();
    qint32 misses = 0;
    qsizetype pos = 0;
    for (qint32 j = 0; j < n; ++j) {
        const QStringView sample = nextSample(list, pos);
        if (grams.mayContain(sample)) {
            open.push_back(sample);
        } else if (++misses > allowed) {
            return false;
        }
    }
    qint32 hits = 0;
    for (const QStringView sample : open) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        if (anchor.rg_Find(sample, 0) != -1) {
            if (++hits >= need)
                return true;
        } else if (++misses > allowed) {
            return false;
        }
    }
    return false;
}

// Neither alternative of the pattern can match a ",", so splitting the joined list there gives
// back the matches. A text without a match is returned trimmed as a whole, with a count of 1 even
// when it is empty.
QString collectSamples(const QString& strippedText, bool dedup, qint32& count)
{
    static const QString pattern = QStringLiteral(u"([\\u4e00-\\u9fa5]{2,}|[\\w\\-年月日\\.]{3,})");
    QString list;
    count = plat::collectMatchesIntoText(strippedText, pattern, QStringLiteral(","), dedup, list);
    if (count == 0) {
        list = strippedText.trimmed();
        count = 1;
    }
    return list;
}

// Texts that differ just in tags and spacing get the same value: tags go first, then control
// characters, blanks and the ideographic space (0x3000) are left out. The first 16 hex digits of
// the MD5 make 64 bits, of which the top one is cleared so that the result is not negative.
qint64 textChecksum(QString text)
{
    rg_StripHtmlTags(text, QString(), QString(), QString(), QString(), 0);
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u == 0x3000)
            continue;
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    const QString hex = rg_GetMd5Hex(bytes);
    bool ok = false;
    const quint64 first = hex.left(16).toULongLong(&ok, 16);
    return qint64(first & 0x7FFFFFFFFFFFFFFFull);
}

// Orders the texts by size, so that a size range becomes one run of positions. m_order leads from
// position to queue index and m_position back; equal sizes keep queue order.
void CandidateIndex::build(const std::vector<qint64>& sizes)
{
    const qint32 n = qint32(sizes.size());
    m_order.resize(size_t(n));
    for (qint32 i = 0; i < n; ++i)
        m_order[size_t(i)] = i;
    std::sort(m_order.begin(), m_order.end(), [&sizes](qint32 a, qint32 b) {
        return sizes[size_t(a)] != sizes[size_t(b)] ? sizes[size_t(a)] < sizes[size_t(b)] : a < b;
    });
    m_sizes.resize(size_t(n));
    m_position.resize(size_t(n));
    for (qint32 p = 0; p < n; ++p) {
        m_sizes[size_t(p)] = sizes[size_t(m_order[size_t(p)])];
        m_position[size_t(m_order[size_t(p)])] = p;
    }
    // Fenwick tree of all ones: node i covers (i - lowbit(i), i].
    m_tree.assign(size_t(n) + 1, 0);
    // With ones everywhere a node holds the number of entries it covers: node 6 covers 5 and 6 and
    // holds 2.
    for (qint32 i = 1; i <= n; ++i)
        m_tree[size_t(i)] = i & -i;
    m_grouped.assign(size_t(n), 0);
}

void CandidateIndex::comparableRange(qint64 a, qint32& from, qint32& to) const
{
    const SizeRange range = comparableSizes(a);
    from = qint32(std::lower_bound(m_sizes.begin(), m_sizes.end(), range.low) - m_sizes.begin());
    to = qint32(std::upper_bound(m_sizes.begin(), m_sizes.end(), range.high) - m_sizes.begin());
}

void CandidateIndex::markGrouped(qint32 queueIndex)
{
    // A second decrement for the same text would make the counts too low.
    if (m_grouped[size_t(queueIndex)])
        return;
    m_grouped[size_t(queueIndex)] = 1;
    // Tree nodes count from 1. With 8 entries, position 4 lowers nodes 5, 6 and 8, the ones that
    // cover it.
    for (qint32 i = m_position[size_t(queueIndex)] + 1; i < qint32(m_tree.size()); i += i & -i)
        --m_tree[size_t(i)];
}

// Counts the ungrouped texts at positions below end; for end = 6 it adds nodes 6 and 4.
qint32 CandidateIndex::prefix(qint32 end) const
{
    qint32 sum = 0;
    for (qint32 i = end; i > 0; i -= i & -i)
        sum += m_tree[size_t(i)];
    return sum;
}

qint32 CandidateIndex::ungroupedIn(qint32 from, qint32 to) const { return to > from ? prefix(to) - prefix(from) : 0; }

HistoryCacheFile::~HistoryCacheFile() { close(); }

// Starts an empty file under path. After a failure the object is left closed, so append and read
// refuse until a later recreate succeeds.
bool HistoryCacheFile::recreate(const plat::OwnPath& path)
{
    close();
    m_path = path.text();
    if (!plat::removeFile(path) && plat::lastError() != ENOENT)
        return false;
    // A name that reappeared in between (or a link planted there) is not written through.
    const int fd = plat::createOwnFile(path);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_end = 0;
    return true;
}

// Returns the byte offset at which the text begins, for use with read, or -1. m_end moves once the
// whole text is written: after 5 units from offset 0 the next text starts at 10.
qint64 HistoryCacheFile::append(QStringView text)
{
    if (m_fd < 0 || plat::failureInjected(plat::FsOp::Write, m_path))
        return -1;
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the cache holds UTF-16LE");
    const char* data = reinterpret_cast<const char*>(text.utf16());
    const qsizetype size = text.size() * 2;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(m_end + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Whatever part was written lies past the end we keep; the next append overwrites it.
            return -1;
        }
        done += n;
    }
    const qint64 offset = m_end;
    m_end += size;
    return offset;
}

// offset counts bytes, while units counts UTF-16 units of two bytes. A file that ends early fails
// the read and empties out; a call refused at the start leaves out as it was.
bool HistoryCacheFile::read(qint64 offset, qint32 units, QString& out) const
{
    if (m_fd < 0 || offset < 0 || units < 0 || plat::failureInjected(plat::FsOp::Read, m_path))
        return false;
    out.resize(units);
    char* data = reinterpret_cast<char*>(out.data());
    const qsizetype size = qsizetype(units) * 2;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            out.clear();
            return false;
        }
        done += n;
    }
    return true;
}

void HistoryCacheFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second call harmless, such as the destructor's, which could otherwise close a
    // descriptor number that has been reused elsewhere.
    m_fd = -1;
    m_end = 0;
}

}  // namespace rg_Velmora_MingLingJi
