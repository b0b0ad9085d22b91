// The similarity compare of the queued files: names or text contents, anchor by anchor, with each
// anchor's candidates measured on the compare pool and their groups added straight to the list.
#include "app/main_window.h"
#include "app/similar_compare.h"
#include "config/date_templates.h"
#include "engine/encodings.h"
#include "engine/html_strip.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "util/date_time.h"
#include "util/number_format.h"
#include "util/path_commands.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace rg_Quorin_app {

using namespace rg_Velmora_MingLingJi;

namespace {

constexpr qint32 kCompareWorkers = 5;
// The progress caption is redrawn at most this often (ms): at thousands of anchors a second
// drawing every one would cost more than the compare.
constexpr quint32 kCaptionInterval = 50;

qint32 batchSizeFor(qint32 candidates, bool contentMode)
{
    // Enough batches that five workers share an anchor's work; a name pair costs nanoseconds, a
    // content pair a file read, so names go in far larger batches.
    if (contentMode)
        return std::clamp((candidates + 39) / 40, 1, 32);
    return std::clamp((candidates + 19) / 20, 512, 16384);
}

}  // namespace

qint64 rg_ZhuChuangKouLei::rg_GetTextChecksum(const QString& text) { return textChecksum(text); }

bool rg_ZhuChuangKouLei::compareStopped(const rg_DuoXianChengBiJiaoCanShu& record) const
{
    return record.stop.load(std::memory_order_relaxed) != 0 || m_compareStop.load(std::memory_order_relaxed) != 0;
}

void rg_ZhuChuangKouLei::rg_RunDuplicateCompare()
{
    const qint32 n = qint32(rg_SimilarQueue.size());
    if (n == 0)
        return;
    const qint32 threshold = similarityThreshold(rg_SimilarityCombo.rg_GetText());
    if (threshold < 0) {
        plat::messageBox(nullptr, QStringLiteral("相似度必须设置！"), QStringLiteral("信息:"),
                         plat::MbOk | plat::MbIconInformation);
        return;
    }
    // A close asked while the walk ran stops this run at once (the guard sees the stop under way).
    m_compareStop.store(0);
    plat::ActiveRuns::Guard run(&m_compareStop);

    rg_DuoXianChengBiJiaoCanShu record;
    record.rg_Threshold = threshold;
    record.rg_ContentMode = rg_DuplicateOptionGroup.rg_GetCheckedIndex() == 4 ? 1 : 0;
    record.dedupSamples = rg_SampleDedupCheck.rg_Checked != 0;
    const bool content = record.rg_ContentMode != 0;

    rg_StartButton.rg_Centred = 0;
    rg_StartButton.rg_Redraw();

    const bool reference = m_referenceCompare;
    if (!reference)
        rg_ComparePool.setWantedWorkers(kCompareWorkers);

    const qint32 cacheIndex = rg_CacheModeCombo.rg_GetCurrentIndex();
    record.cacheMode = cacheIndex >= 0 && cacheIndex < rg_CacheModeCombo.rg_Items.size() ? cacheIndex : -1;
    {
        std::lock_guard lock(rg_CacheLock);
        rg_SampleOffsets.clear();
        rg_SampleLengths.clear();
        rg_SampleCounts.clear();
        m_samplesInMemory.clear();
        if (record.cacheMode == 0) {
            rg_MemoryCache = 0;
            // When the file cannot be made the samples stay in memory, so nothing reads an empty list.
            if (!rg_HistoryCacheFile.recreate(plat::joinPath(plat::programFolder(), u"历史缓存.txt")))
                rg_SampleText.clear();
        } else if (record.cacheMode == 1) {
            rg_MemoryCache = 1;
            rg_SampleText.clear();
            if (content)
                rg_SampleText.reserve(qsizetype(n) * 100);
        }
    }

    // Sizes and names, once per run.
    record.paths = rg_SimilarQueue;
    record.sizes.resize(size_t(n));
    record.groupedAt = std::make_unique<std::atomic<quint8>[]>(size_t(n));
    record.unreadable = std::make_unique<std::atomic<quint8>[]>(size_t(n));
    QStringList names;
    if (!content)
        names.reserve(n);
    qint32 longest = 0;
    for (qint32 i = 0; i < n; ++i) {
        if ((i & 255) == 0)
            plat::pumpIfDue();
        const QString& path = record.paths.at(i);
        if (content) {
            const plat::FileInfo info = plat::statPath(path);
            record.sizes[size_t(i)] = info.exists() && info.type != plat::FileType::Unknown ? info.size : -1;
            if (record.sizes[size_t(i)] < 0)
                record.unreadable[size_t(i)].store(1);
        } else {
            names.append(shownName(path, true));
            record.sizes[size_t(i)] = names.last().size();
            longest = std::max(longest, qint32(names.last().size()));
        }
    }
    record.index.build(record.sizes);
    if (!content) {
        record.nameStarts.resize(size_t(n) + 1);
        record.nameSignatures.resize(size_t(n));
        qint64 total = 0;
        for (const QString& name : std::as_const(names))
            total += name.size();
        record.nameUnits.resize(size_t(total));
        qint32 at = 0;
        for (qint32 p = 0; p < n; ++p) {
            record.nameStarts[size_t(p)] = at;
            const QString& name = names.at(record.index.order()[p]);
            std::memcpy(record.nameUnits.data() + at, name.utf16(), size_t(name.size()) * 2);
            record.nameSignatures[size_t(p)] = unitSignature(name);
            at += qint32(name.size());
        }
        record.nameStarts[size_t(n)] = at;
    }
    record.need = HitsNeeded(threshold, content ? 1001 : longest + 1);
    m_compareRecord.store(&record, std::memory_order_release);

    const auto checkStop = [this, &record] {
        if (rg_FilterWalk.m_stopFlag != 0 || m_compareStop.load() != 0)
            record.stop.store(1);
        return record.stop.load() != 0;
    };

    quint32 lastCaption = plat::tickCount() - kCaptionInterval;
    for (qint32 i = 0; i < n; ++i) {
        plat::pumpIfDue();
        if (checkStop())
            break;
        if (record.index.isGrouped(i))
            continue;
        qint32 from = 0;
        qint32 to = 0;
        record.index.comparableRange(record.sizes[size_t(i)], from, to);
        // An anchor that no other file could match is not read at all.
        if (!reference && record.index.ungroupedIn(from, to) <= 1)
            continue;

        record.rg_AnchorIndex = i;
        record.rg_ProgressCaption = QStringLiteral("文件队列(") + QString::number(n) + u':' + QString::number(i + 1) +
                                    QStringLiteral(") ") + shownName(record.paths.at(i), true);
        const quint32 now = plat::tickCount();
        if (quint32(now - lastCaption) >= kCaptionInterval) {
            lastCaption = now;
            rg_StartButton.rg_ProgressPercent = int(double(i + 1) / n * 100);
            rg_StartButton.rg_SetCaption(record.rg_ProgressCaption);
        }
        prepareAnchor(record, i);
        record.rg_AnchorChecksum = 0;
        record.rg_AnchorListed = 0;
        const qint32 listIndex = rg_ListDuplicatesCombo.rg_GetCurrentIndex();
        record.listMode = listIndex >= 0 && listIndex < rg_ListDuplicatesCombo.rg_Items.size() ? listIndex : -1;

        if (reference) {
            for (qint32 k = 0; k < n && !checkStop(); ++k) {
                bool skip = k == i;
                if (!skip) {
                    std::lock_guard lock(rg_GroupMapLock);
                    skip = rg_GroupedFiles.contains(k);
                }
                if (!skip)
                    rg_CompareQueuedFile(record, k);
            }
        } else {
            record.pairsCompared.fetch_add(record.index.ungroupedIn(from, to) - 1, std::memory_order_relaxed);
            record.from = from;
            record.to = to;
            record.anchorPosition = record.index.positionOf(i);
            record.batchSize = batchSizeFor(to - from, content);
            const qint32 batches = (to - from + record.batchSize - 1) / record.batchSize;
            std::vector<rg_Velmora_MingLingJi::rg_VelmoraXianChengChiLei::TaskRow> rows(static_cast<size_t>(batches));
            const qint64 address = qint64(reinterpret_cast<quintptr>(&record));
            for (qint32 b = 0; b < batches; ++b) {
                rows[size_t(b)].integer1 = address;
                rows[size_t(b)].integer2 = b;
            }
            rg_ComparePool.addTasks(std::move(rows));
            // The pool runs the rows on this thread itself when no worker could start.
            while (rg_ComparePool.waitStep(std::chrono::milliseconds(10))) {
                plat::pumpIfDue();
                checkStop();
            }
            plat::pumpIfDue();
        }

        // What this anchor grouped leaves the candidate counts.
        std::lock_guard lock(rg_GroupMapLock);
        for (qint32 k : record.newlyGrouped)
            record.index.markGrouped(k);
        record.newlyGrouped.clear();
    }

    rg_StartButton.rg_ProgressPercent = 100;
    rg_StartButton.rg_Redraw();
    if (!reference)
        rg_ComparePool.setWantedWorkers(0);
    // Every row has been handled (waitStep saw the pool idle, or none was added after a stop).
    while (rg_ComparePool.waitStep(std::chrono::milliseconds(10)))
        plat::pumpIfDue();
    m_compareRecord.store(nullptr, std::memory_order_release);
    {
        std::lock_guard lock(rg_CacheLock);
        rg_HistoryCacheFile.close();
        rg_SampleOffsets.clear();
        rg_SampleLengths.clear();
        rg_SampleCounts.clear();
        m_samplesInMemory.clear();
    }
    m_compareUnreadable = 0;
    for (qint32 i = 0; i < n; ++i)
        m_compareUnreadable += record.unreadable[size_t(i)].load() != 0 ? 1 : 0;
    m_comparePairs = record.pairsCompared.load();
    rg_StartButton.rg_ProgressPercent = 0;
    rg_StartButton.rg_Centred = 1;
    rg_StartButton.rg_Redraw();
}

void rg_ZhuChuangKouLei::prepareAnchor(rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor)
{
    const QString& path = record.paths.at(anchor);
    record.rg_AnchorSize = record.sizes[size_t(anchor)];
    if (record.rg_ContentMode) {
        QString encoding;
        bool hasMark = false;
        TextStatus status;
        QString text = rg_ReadText(path, encoding, hasMark, QString(), &status);
        if (!status.ok())
            record.unreadable[size_t(anchor)].store(1);
        rg_StripHtmlTags(text, QString(), QString(), QString(), QString(), 0);
        record.rg_AnchorText = text;
        record.rg_AnchorFinder.rg_BuildIndex(record.rg_AnchorText, 0);
    } else {
        record.rg_AnchorText = shownName(path, true);
        record.rg_AnchorCharacters.assign(record.rg_AnchorText);
    }
}

void rg_ZhuChuangKouLei::runCompareTask(qint64 record, qint64 batch)
{
    rg_DuoXianChengBiJiaoCanShu* current = m_compareRecord.load(std::memory_order_acquire);
    if (current == nullptr || qint64(reinterpret_cast<quintptr>(current)) != record)
        return;
    runCompareBatch(*current, batch);
}

void rg_ZhuChuangKouLei::runCompareBatch(rg_DuoXianChengBiJiaoCanShu& record, qint64 batch)
{
    const qint64 first = record.from + batch * record.batchSize;
    const qint32 from = qint32(std::min<qint64>(first, record.to));
    const qint32 to = qint32(std::min<qint64>(first + record.batchSize, record.to));
    const qint32* order = record.index.order();
    const std::atomic<quint8>* grouped = record.groupedAt.get();
    const qint32 anchor = record.anchorPosition;
    if (record.rg_ContentMode) {
        for (qint32 p = from; p < to; ++p) {
            // After a stop the rest of the batch is dropped: its sampling would not run, so
            // nothing in it could match.
            if (compareStopped(record))
                break;
            if (p == anchor || grouped[p].load(std::memory_order_relaxed))
                continue;
            rg_CompareQueuedFile(record, order[p]);
        }
        return;
    }
    // A name pair costs a nanosecond or two. The index orders the names by length, so a batch
    // goes through runs of one length, each with one number of misses allowed; most candidates
    // are ruled out by their signature alone (the buckets the anchor lacks are misses for sure),
    // and only the others are read unit by unit. The stop flags are looked at once per run of at
    // most 4096 names.
    const qint64* sizes = record.index.orderedSizes();
    const char16_t* units = record.nameUnits.data();
    const qint32* starts = record.nameStarts.data();
    const quint64* signatures = record.nameSignatures.data();
    const quint64 anchorSignature = record.rg_AnchorCharacters.signature();
    for (qint32 p = from; p < to;) {
        if (compareStopped(record))
            break;
        const qint64 length = sizes[p];
        const qint32 end =
            qint32(std::min<qint64>(std::upper_bound(sizes + p, sizes + to, length) - sizes, qint64(p) + 4096));
        const qint32 need = record.need(qint32(length));
        const qint32 allowed = qint32(length) - need;
        if (length > 0 && allowed >= 0) {
            for (qint32 q = p; q < end; ++q) {
                if (certainMisses(signatures[q], anchorSignature) > allowed)
                    continue;
                if (q == anchor || grouped[q].load(std::memory_order_relaxed))
                    continue;
                if (nameReaches(record.rg_AnchorCharacters, units + starts[q], qint32(length), need))
                    recordMatch(record, order[q]);
            }
        }
        p = end;
    }
}

void rg_ZhuChuangKouLei::rg_CompareQueuedFile(rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate)
{
    if (!sizesComparable(record.rg_AnchorSize, record.sizes[size_t(candidate)]))
        return;
    bool match = false;
    if (record.rg_ContentMode) {
        QString built;
        qint32 count = 0;
        const QStringView list = candidateSamples(record, candidate, built, count);
        match = samplesReach(record.rg_AnchorFinder, list, count, record.need(count), record.stop) &&
                !compareStopped(record);
    } else {
        const qint32 p = record.index.positionOf(candidate);
        const qint32 length = qint32(record.sizes[size_t(candidate)]);
        match = !compareStopped(record) &&
                nameReaches(record.rg_AnchorCharacters, record.nameUnits.data() + record.nameStarts[size_t(p)], length,
                            record.need(length));
    }
    if (match)
        recordMatch(record, candidate);
}

QStringView rg_ZhuChuangKouLei::candidateSamples(rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate, QString& built,
                                                 qint32& count)
{
    // A list fetched again is copied into this thread's buffer, which keeps its capacity.
    thread_local QString fetched;
    {
        std::lock_guard lock(rg_CacheLock);
        const auto at = rg_SampleOffsets.constFind(candidate);
        if (at != rg_SampleOffsets.constEnd()) {
            const qint64 start = at.value();
            const qint32 length = rg_SampleLengths.value(candidate);
            count = rg_SampleCounts.value(candidate);
            if (record.cacheMode == 0 && !m_samplesInMemory.contains(candidate)) {
                if (!rg_HistoryCacheFile.read(start, length, fetched))
                    fetched.clear();
            } else {
                fetched.resize(length);
                std::memcpy(fetched.data(), rg_SampleText.constData() + start, size_t(length) * 2);
            }
            return fetched;
        }
    }
    // Built outside the cache lock: no other task works on this candidate meanwhile (one task per
    // candidate and anchor, and anchors follow one another).
    QString encoding;
    bool hasMark = false;
    TextStatus status;
    QString text = rg_ReadText(record.paths.at(candidate), encoding, hasMark, QString(), &status);
    if (!status.ok())
        record.unreadable[size_t(candidate)].store(1);
    rg_StripHtmlTags(text, QString(), QString(), QString(), QString(), 0);
    built = collectSamples(text, record.dedupSamples, count);

    std::lock_guard lock(rg_CacheLock);
    qint64 start = -1;
    if (record.cacheMode == 0)
        start = rg_HistoryCacheFile.append(built);
    if (start < 0) {
        start = rg_SampleText.size();
        rg_SampleText += built;
        if (record.cacheMode == 0)
            m_samplesInMemory.insert(candidate);
    }
    rg_SampleOffsets.insert(candidate, start);
    rg_SampleLengths.insert(candidate, qint32(built.size()));
    rg_SampleCounts.insert(candidate, count);
    return built;
}

qint64 rg_ZhuChuangKouLei::ensureAnchorChecksum(rg_DuoXianChengBiJiaoCanShu& record)
{
    std::lock_guard lock(rg_ChecksumLock);
    if (record.rg_AnchorChecksum == 0)
        record.rg_AnchorChecksum = rg_GetTextChecksum(record.rg_AnchorText);
    return record.rg_AnchorChecksum;
}

void rg_ZhuChuangKouLei::recordMatch(rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate)
{
    const qint32 anchor = record.rg_AnchorIndex;
    bool listed = false;
    {
        std::lock_guard group(rg_GroupMapLock);
        rg_GroupedFiles.insert(candidate);
        rg_GroupedFiles.insert(anchor);
        record.groupedAt[size_t(record.index.positionOf(candidate))].store(1, std::memory_order_relaxed);
        record.groupedAt[size_t(record.index.positionOf(anchor))].store(1, std::memory_order_relaxed);
        record.newlyGrouped.push_back(candidate);
        record.newlyGrouped.push_back(anchor);
        switch (record.listMode) {
        case 0:
            break;
        case 1:
            listed = true;
            break;
        case 2:
            // The first file matched to an anchor stays unlisted.
            listed = record.rg_AnchorListed == 1;
            break;
        default:
            record.rg_AnchorListed = 1;  // the group is recorded without rows
            break;
        }
        if (record.rg_AnchorListed == 0) {
            const qint64 checksum = ensureAnchorChecksum(record);
            std::lock_guard list(rg_ListLock);
            addCompareRow(record.paths.at(anchor), checksum);
            record.rg_AnchorListed = 1;
        }
    }
    const qint64 checksum = listed ? ensureAnchorChecksum(record) : 0;
    std::lock_guard list(rg_ListLock);
    if (listed)
        addCompareRow(record.paths.at(candidate), checksum);
    rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名 (") + QString::number(rg_ResultList.rowCount()) + u')');
}

void rg_ZhuChuangKouLei::addCompareRow(const QString& path, qint64 checksum)
{
    const plat::FileInfo info = plat::statPath(path);
    const bool known = info.exists() && info.type != plat::FileType::Unknown;
    const qint64 size = known ? info.size : -1;
    const double time = known ? fileTimeToLocalOleDate(info.modificationTime) : MissingFileOleDate;
    rg_ResultList.rg_AddRow(rg_GetFileName(path), 0, size, rg_FormatByteSize(size),
                            rg_FormatDateTime(rg_TplDashDateTime, time), QString::number(checksum), QString(),
                            rg_GetParentPath(path));
}

}  // namespace rg_Quorin_app
