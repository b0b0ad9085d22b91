// The similarity compare of the queued files: names or text contents. The compare pool measures
// anchors ahead of the GUI thread (content: after taking every file's samples once); the GUI
// thread takes the measured anchors in queue order, forms their groups and adds the rows.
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
#include <thread>

namespace rg_Quorin_app {

using namespace rg_Velmora_MingLingJi;

namespace {

// One worker per processor, at least the five of old.
const qint32 kCompareWorkers = std::max(5, qint32(std::thread::hardware_concurrency()));
// The progress caption is redrawn at most this often (ms): at thousands of anchors a second
// drawing every one would cost more than the compare.
constexpr quint32 kCaptionInterval = 50;
// How far the measured anchors may run ahead of the grouped ones. An anchor measured ahead that a
// group then takes was measured for nothing; a small window keeps that waste small, a large one
// keeps the workers busy while the GUI thread groups.
constexpr qint32 kNameWindow = 4096;
constexpr qint32 kContentWindow = 96;
// Work one task row takes before it lets the pool (and, without workers, the GUI thread) move on.
constexpr qint32 kNameAnchorsPerTask = 32;
constexpr qint32 kFilesPerSamplingTask = 4;

// A queued file's text as the content compare measures it (HTML tags left out); a file that cannot
// be read is marked so, and its text is empty.
QString comparedText(rg_DuoXianChengBiJiaoCanShu& record, qint32 file)
{
    QString encoding;
    bool hasMark = false;
    TextStatus status;
    QString text = rg_ReadText(record.file(file), encoding, hasMark, QString(), &status);
    if (status.unreadable())  // a file gone before it was read is none
        record.unreadable[size_t(file)].store(1);
    rg_StripHtmlTags(text, QString(), QString(), QString(), QString(), 0);
    return text;
}

// Whether a file matched to an anchor gets a row, by the "列出重复" mode; a mode that records the
// group without rows counts the anchor as listed.
bool partnerListed(qint32 listMode, bool& anchorListed)
{
    switch (listMode) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        // The first file matched to an anchor stays unlisted.
        return anchorListed;
    default:
        anchorListed = true;
        return false;
    }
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
            if (!rg_HistoryCacheFile.recreate(plat::OwnPath(plat::joinPath(plat::programFolder(), u"历史缓存.txt"))))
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
    record.folders.resize(size_t(n));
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
        record.folders[size_t(i)] = walkedFolderOf(path);
        if (content) {
            const plat::FileInfo info = plat::statPath(record.file(i));
            // A file that is no longer a regular file is gone.
            record.sizes[size_t(i)] = info.isFile() ? info.size : -1;
            if (info.type == plat::FileType::Unknown)  // not one gone since it was listed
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
    record.anchors = std::make_unique<rg_DuoXianChengBiJiaoCanShu::AnchorResult[]>(size_t(n));
    record.samples.resize(content ? size_t(n) : 0);
    record.sampled = std::make_unique<std::atomic<quint8>[]>(size_t(n));
    m_compareRecord.store(&record, std::memory_order_release);

    const auto checkStop = [this, &record] {
        if (rg_FilterWalk.m_stopFlag != 0 || m_compareStop.load() != 0)
            record.stop.store(1);
        return record.stop.load() != 0;
    };

    if (reference)
        runReferenceCompare(record, checkStop);
    else
        runPooledCompare(record, checkStop);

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

void rg_ZhuChuangKouLei::showCompareProgress(const rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor,
                                             quint32& lastCaption)
{
    const quint32 now = plat::tickCount();
    if (quint32(now - lastCaption) < kCaptionInterval)
        return;
    lastCaption = now;
    const qint32 n = qint32(record.paths.size());
    rg_StartButton.rg_ProgressPercent = int(double(anchor + 1) / n * 100);
    rg_StartButton.rg_SetCaption(QStringLiteral("文件队列(") + QString::number(n) + u':' + QString::number(anchor + 1) +
                                 QStringLiteral(") ") + shownName(record.paths.at(anchor), true));
}

void rg_ZhuChuangKouLei::runReferenceCompare(rg_DuoXianChengBiJiaoCanShu& record,
                                             const std::function<bool()>& checkStop)
{
    const qint32 n = qint32(record.paths.size());
    quint32 lastCaption = plat::tickCount() - kCaptionInterval;
    for (qint32 i = 0; i < n; ++i) {
        plat::pumpIfDue();
        if (checkStop())
            break;
        if (record.index.isGrouped(i))
            continue;
        record.rg_AnchorIndex = i;
        showCompareProgress(record, i, lastCaption);
        prepareAnchor(record, i);
        record.rg_AnchorChecksum = 0;
        record.rg_AnchorListed = 0;
        const qint32 listIndex = rg_ListDuplicatesCombo.rg_GetCurrentIndex();
        record.listMode = listIndex >= 0 && listIndex < rg_ListDuplicatesCombo.rg_Items.size() ? listIndex : -1;
        for (qint32 k = 0; k < n && !checkStop(); ++k) {
            bool skip = k == i;
            if (!skip) {
                std::lock_guard lock(rg_GroupMapLock);
                skip = rg_GroupedFiles.contains(k);
            }
            if (!skip)
                rg_CompareQueuedFile(record, k);
        }
        std::lock_guard lock(rg_GroupMapLock);
        for (qint32 k : record.newlyGrouped)
            record.index.markGrouped(k);
        record.newlyGrouped.clear();
    }
}

void rg_ZhuChuangKouLei::runPooledCompare(rg_DuoXianChengBiJiaoCanShu& record, const std::function<bool()>& checkStop)
{
    const qint32 n = qint32(record.paths.size());
    const bool content = record.rg_ContentMode != 0;
    // Keeps a few rows per worker queued; each row takes its work when it runs. Without workers
    // the pool runs them on this thread in waitStep.
    qint64 serial = 0;
    const auto feed = [this, &record, &serial] {
        const qint64 wanted = 2 * std::max<qint64>(1, rg_ComparePool.startedWorkers());
        const qint64 pending = rg_ComparePool.pendingCount();
        if (pending >= wanted)
            return;
        std::vector<rg_Velmora_MingLingJi::rg_VelmoraXianChengChiLei::TaskRow> rows(size_t(wanted - pending));
        const qint64 address = qint64(reinterpret_cast<quintptr>(&record));
        for (auto& row : rows) {
            row.integer1 = address;
            row.integer2 = serial++;
        }
        rg_ComparePool.addTasks(std::move(rows));
    };

    if (content) {
        // Every file that has a partner of comparable size gives its samples once.
        record.phase.store(rg_DuoXianChengBiJiaoCanShu::Phase::Sampling);
        while (!checkStop() && record.nextToSample.load() < n) {
            feed();
            rg_ComparePool.waitStep(std::chrono::milliseconds(2));
            plat::pumpIfDue();
        }
        while (rg_ComparePool.waitStep(std::chrono::milliseconds(10))) {
            plat::pumpIfDue();
            checkStop();
        }
        if (checkStop())
            return;
        record.boundsAt.assign(size_t(n), -1);
        for (qint32 p = 0; p < n; ++p) {
            const qint32 k = record.index.order()[p];
            if (!record.sampled[size_t(k)].load(std::memory_order_acquire))
                continue;
            record.boundsAt[size_t(p)] = qint64(record.packedBounds.size());
            appendPackedBounds(record.samples[size_t(k)].bounds, record.packedBounds);
            record.samples[size_t(k)].bounds = SampleBounds();
        }
    }

    record.phase.store(rg_DuoXianChengBiJiaoCanShu::Phase::Anchors);
    const qint32 window = content ? kContentWindow : kNameWindow;
    quint32 lastCaption = plat::tickCount() - kCaptionInterval;
    qint32 grouped = 0;  // anchors below this have been grouped
    while (grouped < n && !checkStop()) {
        record.anchorLimit.store(std::min(n, grouped + window));
        if (record.nextAnchor.load() < record.anchorLimit.load())
            feed();
        const qint32 before = grouped;
        while (grouped < n && record.anchors[size_t(grouped)].done.load(std::memory_order_acquire) != 0) {
            groupAnchor(record, grouped);
            ++grouped;
            if ((grouped & 255) == 0 && checkStop())
                break;
        }
        if (grouped > before)
            showCompareProgress(record, grouped - 1, lastCaption);
        else
            rg_ComparePool.waitStep(std::chrono::milliseconds(1));
        plat::pumpIfDue();
    }
}

void rg_ZhuChuangKouLei::sampleNextFiles(rg_DuoXianChengBiJiaoCanShu& record)
{
    const qint32 n = qint32(record.paths.size());
    const qint32 first = record.nextToSample.fetch_add(kFilesPerSamplingTask);
    for (qint32 k = first; k < std::min(n, first + kFilesPerSamplingTask); ++k) {
        if (compareStopped(record))
            return;
        // A file no other could be compared with is never a candidate.
        qint32 from = 0;
        qint32 to = 0;
        record.index.comparableRange(record.sizes[size_t(k)], from, to);
        if (to - from <= 1)
            continue;
        QString built;
        qint32 count = 0;
        candidateSamples(record, k, built, count);
        rg_DuoXianChengBiJiaoCanShu::Samples& entry = record.samples[size_t(k)];
        entry.count = count;
        entry.bounds = sampleBounds(built, count, record.need(count));
        {
            std::lock_guard lock(rg_CacheLock);
            entry.start = rg_SampleOffsets.value(k, -1);
            entry.length = rg_SampleLengths.value(k);
            entry.inMemory = record.cacheMode != 0 || m_samplesInMemory.contains(k);
        }
        record.sampled[size_t(k)].store(1, std::memory_order_release);
    }
}

QStringView rg_ZhuChuangKouLei::cachedSamples(const rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate)
{
    const rg_DuoXianChengBiJiaoCanShu::Samples& entry = record.samples[size_t(candidate)];
    if (entry.inMemory) {
        // The memory cache no longer changes while anchors are measured.
        if (entry.start < 0 || entry.start + entry.length > rg_SampleText.size())
            return {};
        return QStringView(rg_SampleText.constData() + entry.start, entry.length);
    }
    thread_local QString fetched;
    std::lock_guard lock(rg_CacheLock);
    if (!rg_HistoryCacheFile.read(entry.start, entry.length, fetched))
        fetched.clear();
    return fetched;
}

void rg_ZhuChuangKouLei::measureNextAnchors(rg_DuoXianChengBiJiaoCanShu& record)
{
    const qint32 perTask = record.rg_ContentMode ? 1 : kNameAnchorsPerTask;
    for (qint32 done = 0; done < perTask; ++done) {
        if (compareStopped(record))
            return;
        qint32 anchor = record.nextAnchor.load();
        do {
            if (anchor >= record.anchorLimit.load())
                return;
        } while (!record.nextAnchor.compare_exchange_weak(anchor, anchor + 1));
        measureAnchor(record, anchor);
        record.anchors[size_t(anchor)].done.store(1, std::memory_order_release);
    }
}

void rg_ZhuChuangKouLei::measureAnchor(rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor)
{
    // Files grouped so far were grouped by earlier anchors (the GUI thread waits for this one
    // before it groups any later), so skipping them changes no group.
    const std::atomic<quint8>* grouped = record.groupedAt.get();
    const qint32 anchorPosition = record.index.positionOf(anchor);
    if (grouped[anchorPosition].load(std::memory_order_relaxed))
        return;
    qint32 from = 0;
    qint32 to = 0;
    record.index.comparableRange(record.sizes[size_t(anchor)], from, to);
    const qint32* order = record.index.order();
    rg_DuoXianChengBiJiaoCanShu::AnchorResult& result = record.anchors[size_t(anchor)];
    qint64 pairs = 0;

    if (record.rg_ContentMode) {
        const qint64* boundsAt = record.boundsAt.data();
        const auto open = [&](qint32 p) {
            return p != anchorPosition && boundsAt[p] >= 0 && !grouped[p].load(std::memory_order_relaxed);
        };
        qint32 p = from;
        while (p < to && !open(p))
            ++p;
        if (p == to)
            return;  // no candidate left: the anchor is not read
        const QString text = comparedText(record, anchor);
        thread_local rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
        thread_local AnchorGrams grams;
        finder.rg_BuildIndex(text, 0);
        grams.assign(text);
        for (; p < to; ++p) {
            if (compareStopped(record))
                break;
            if (!open(p))
                continue;
            const qint32 candidate = order[p];
            ++pairs;
            if (!grams.mayReach(record.packedBounds.data() + boundsAt[p]))
                continue;
            const rg_DuoXianChengBiJiaoCanShu::Samples& samples = record.samples[size_t(candidate)];
            if (samplesReachChecked(finder, grams, cachedSamples(record, candidate), samples.count,
                                    record.need(samples.count), record.stop) &&
                !compareStopped(record))
                result.partners.push_back(candidate);
        }
        if (!result.partners.empty())
            result.checksum = textChecksum(text);
        finder.rg_BuildIndex(QString(), 0);  // the text is not kept beyond the anchor
    } else {
        // A name pair costs a nanosecond or two. The index orders the names by length, so the
        // range goes through runs of one length, each with one number of misses allowed; most
        // candidates are ruled out by their signature alone (the buckets the anchor lacks are
        // misses for sure), and only the others are read unit by unit. The stop flags are looked
        // at once per run of at most 4096 names.
        const qint64* sizes = record.index.orderedSizes();
        const char16_t* units = record.nameUnits.data();
        const qint32* starts = record.nameStarts.data();
        const UnitSignature* signatures = record.nameSignatures.data();
        thread_local UnitSet characters;
        const QStringView name(units + starts[anchorPosition], starts[anchorPosition + 1] - starts[anchorPosition]);
        characters.assign(name);
        const UnitSignature anchorSignature = characters.signature();
        thread_local std::vector<qint32> within;
        within.resize(4096);
        for (qint32 p = from; p < to;) {
            if (compareStopped(record))
                break;
            const qint64 length = sizes[p];
            const qint32 end =
                qint32(std::min<qint64>(std::upper_bound(sizes + p, sizes + to, length) - sizes, qint64(p) + 4096));
            const qint32 need = record.need(qint32(length));
            const qint32 allowed = qint32(length) - need;
            pairs += end - p;
            if (length > 0 && allowed >= 0) {
                const qint32 kept = signaturesWithin(signatures, p, end, anchorSignature, allowed, within.data());
                for (qint32 k = 0; k < kept; ++k) {
                    const qint32 q = within[size_t(k)];
                    if (q == anchorPosition || grouped[q].load(std::memory_order_relaxed))
                        continue;
                    if (nameReaches(characters, units + starts[q], qint32(length), need))
                        result.partners.push_back(order[q]);
                }
            }
            p = end;
        }
        std::sort(result.partners.begin(), result.partners.end());
        if (!result.partners.empty())
            result.checksum = textChecksum(name.toString());
    }
    record.pairsCompared.fetch_add(pairs, std::memory_order_relaxed);
}

void rg_ZhuChuangKouLei::groupAnchor(rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor)
{
    rg_DuoXianChengBiJiaoCanShu::AnchorResult& result = record.anchors[size_t(anchor)];
    const std::vector<qint32> partners = std::exchange(result.partners, {});
    std::atomic<quint8>* grouped = record.groupedAt.get();
    if (partners.empty() || grouped[record.index.positionOf(anchor)].load(std::memory_order_relaxed))
        return;
    const qint32 listIndex = rg_ListDuplicatesCombo.rg_GetCurrentIndex();
    const qint32 listMode = listIndex >= 0 && listIndex < rg_ListDuplicatesCombo.rg_Items.size() ? listIndex : -1;
    bool anchorListed = false;
    bool any = false;
    for (const qint32 candidate : partners) {
        // Grouped by an anchor measured after this one was: that group came first.
        if (grouped[record.index.positionOf(candidate)].load(std::memory_order_relaxed))
            continue;
        {
            std::lock_guard group(rg_GroupMapLock);
            rg_GroupedFiles.insert(candidate);
            rg_GroupedFiles.insert(anchor);
        }
        grouped[record.index.positionOf(candidate)].store(1, std::memory_order_relaxed);
        grouped[record.index.positionOf(anchor)].store(1, std::memory_order_relaxed);
        any = true;
        const bool listed = partnerListed(listMode, anchorListed);
        std::lock_guard list(rg_ListLock);
        if (!anchorListed) {
            addCompareRow(record.file(anchor), result.checksum);
            anchorListed = true;
        }
        if (listed)
            addCompareRow(record.file(candidate), result.checksum);
    }
    if (!any)
        return;
    std::lock_guard list(rg_ListLock);
    rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名 (") + QString::number(rg_ResultList.rowCount()) + u')');
}

void rg_ZhuChuangKouLei::prepareAnchor(rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor)
{
    const QString& path = record.paths.at(anchor);
    record.rg_AnchorSize = record.sizes[size_t(anchor)];
    if (record.rg_ContentMode) {
        QString encoding;
        bool hasMark = false;
        TextStatus status;
        QString text = rg_ReadText(record.file(anchor), encoding, hasMark, QString(), &status);
        if (status.unreadable())
            record.unreadable[size_t(anchor)].store(1);
        rg_StripHtmlTags(text, QString(), QString(), QString(), QString(), 0);
        record.rg_AnchorText = text;
        record.rg_AnchorFinder.rg_BuildIndex(record.rg_AnchorText, 0);
    } else {
        record.rg_AnchorText = shownName(path, true);
        record.rg_AnchorCharacters.assign(record.rg_AnchorText);
    }
}

void rg_ZhuChuangKouLei::runCompareTask(qint64 record, qint64 serial)
{
    Q_UNUSED(serial)
    rg_DuoXianChengBiJiaoCanShu* current = m_compareRecord.load(std::memory_order_acquire);
    if (current == nullptr || qint64(reinterpret_cast<quintptr>(current)) != record)
        return;
    if (current->phase.load() == rg_DuoXianChengBiJiaoCanShu::Phase::Sampling)
        sampleNextFiles(*current);
    else
        measureNextAnchors(*current);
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
    const QString text = comparedText(record, candidate);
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
        bool anchorListed = record.rg_AnchorListed == 1;
        listed = partnerListed(record.listMode, anchorListed);
        record.rg_AnchorListed = anchorListed ? 1 : 0;
        if (record.rg_AnchorListed == 0) {
            const qint64 checksum = ensureAnchorChecksum(record);
            std::lock_guard list(rg_ListLock);
            addCompareRow(record.file(anchor), checksum);
            record.rg_AnchorListed = 1;
        }
    }
    const qint64 checksum = listed ? ensureAnchorChecksum(record) : 0;
    std::lock_guard list(rg_ListLock);
    if (listed)
        addCompareRow(record.file(candidate), checksum);
    rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名 (") + QString::number(rg_ResultList.rowCount()) + u')');
}

void rg_ZhuChuangKouLei::addCompareRow(const plat::FileRef& file, qint64 checksum)
{
    // A file whose stat failed (or that is gone) shows no size and no time, as the filter's rows.
    const QString& path = file.path();
    const plat::FileInfo info = plat::statPath(file);
    const bool known = info.exists() && info.type != plat::FileType::Unknown;
    const qint64 size = known ? info.size : -1;
    rg_ResultList.rg_AddRow(rg_GetFileName(path), 0, size, known ? rg_FormatByteSize(size) : QString(),
                            known ? rg_FormatDateTime(rg_TplDashDateTime, fileTimeToLocalOleDate(info.modificationTime))
                                  : QString(),
                            QString::number(checksum), QString(), rg_GetParentPath(path));
}

}  // namespace rg_Quorin_app
