#include "engine/similarity.h"

#include "engine/digests.h"
#include "engine/html_strip.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/regex_object.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace rg_Velmora_MingLingJi {

qint32 similarityThreshold(QStringView text)
{
    const qint32 t = plat::parseInt32(text);
    return t >= 10 && t <= 100 ? t : -1;
}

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

quint64 unitSignature(QStringView text)
{
    quint64 signature = 0;
    for (QChar c : text)
        signature |= unitBucketBit(c.unicode());
    return signature;
}

void UnitSet::assign(QStringView text)
{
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
    if (m_grouped[size_t(queueIndex)])
        return;
    m_grouped[size_t(queueIndex)] = 1;
    for (qint32 i = m_position[size_t(queueIndex)] + 1; i < qint32(m_tree.size()); i += i & -i)
        --m_tree[size_t(i)];
}

qint32 CandidateIndex::prefix(qint32 end) const
{
    qint32 sum = 0;
    for (qint32 i = end; i > 0; i -= i & -i)
        sum += m_tree[size_t(i)];
    return sum;
}

qint32 CandidateIndex::ungroupedIn(qint32 from, qint32 to) const { return to > from ? prefix(to) - prefix(from) : 0; }

HistoryCacheFile::~HistoryCacheFile() { close(); }

bool HistoryCacheFile::recreate(const QString& path)
{
    close();
    m_path = path;
    const QByteArray bytes = plat::pathToBytes(path);
    if (::unlink(bytes.constData()) != 0 && errno != ENOENT)
        return false;
    if (plat::failureInjected(plat::FsOp::Write, path))
        return false;
    // A name that reappeared in between (or a link planted there) is not written through.
    const int fd = ::open(bytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    m_fd = fd;
    m_end = 0;
    return true;
}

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
    m_fd = -1;
    m_end = 0;
}

}  // namespace rg_Velmora_MingLingJi
