#pragma once
// The record of one similarity compare run: what the run takes once from the queued files (sizes,
// names, the candidate index, the content samples' bounds) and each anchor's measured partners.
// Workers measure anchors ahead of the GUI thread, each anchor against every candidate not yet
// grouped; the GUI thread then takes the anchors in queue order and forms the groups, so they
// are those of a run anchor by anchor. The current-anchor members serve the pair-by-pair
// reference compare, which runs on the GUI thread.
#include "engine/fast_finder.h"
#include "engine/similarity.h"
#include "platform/files.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace rg_Quorin_app {

struct rg_DuoXianChengBiJiaoCanShu {
    // The anchor's compare data.
    rg_Velmora_MingLingJi::rg_VelmoraKuaiSuXinZhaoWenBenLei rg_AnchorFinder;  // content mode
    qint32 rg_Threshold = 0;
    qint32 rg_AnchorIndex = -1;
    QString rg_AnchorText;
    qint64 rg_AnchorSize = 0;
    qint32 rg_AnchorListed = 0;    // under the group lock
    qint64 rg_AnchorChecksum = 0;  // under the checksum lock
    QString rg_ProgressCaption;
    rg_Velmora_MingLingJi::UnitSet rg_AnchorCharacters;  // name mode
    qint32 rg_ContentMode = 0;

    // Options of the run.
    qint32 listMode = 1;  // "列出重复" index, read once per anchor on the GUI thread
    bool dedupSamples = false;
    qint32 cacheMode = 1;  // 0 file, 1 memory, -1 memory without reset
    rg_Velmora_MingLingJi::HitsNeeded need;

    // Taken once per run from the queued files.
    QStringList paths;
    // By queue index: the folder the walk found the file in, where it is read (null: by its path).
    std::vector<std::shared_ptr<const plat::WalkedFolder>> folders;
    plat::FileRef file(qint32 i) const { return plat::FileRef(paths.at(i), folders[size_t(i)]); }
    std::vector<qint64> sizes;  // content: bytes, -1 when missing; names: length without extension
    rg_Velmora_MingLingJi::CandidateIndex index;
    std::vector<char16_t> nameUnits;                                   // names without extension, in the index's order
    std::vector<qint32> nameStarts;                                    // by index position, one more than the files
    std::vector<rg_Velmora_MingLingJi::UnitSignature> nameSignatures;  // by index position
    std::unique_ptr<std::atomic<quint8>[]> groupedAt;   // the grouped set for the tasks, by index position
    std::unique_ptr<std::atomic<quint8>[]> unreadable;  // files the compare could not read

    // Files grouped by the current anchor (reference compare), for the index.
    std::vector<qint32> newlyGrouped;

    // Content mode: each file's sample list, taken once before the anchors are measured (only
    // files with a partner of comparable size); the cache tables then stay as they are, so tasks
    // read them without the cache lock (file mode reads the file under it).
    struct Samples {
        qint64 start = -1;  // in the cache file, or in the memory cache when inMemory
        qint32 length = 0;
        qint32 count = 0;
        bool inMemory = true;
        rg_Velmora_MingLingJi::SampleBounds bounds;
    };
    std::vector<Samples> samples;                    // by queue index
    std::unique_ptr<std::atomic<quint8>[]> sampled;  // by queue index, set once its samples are taken
    // The bounds of every sampled file packed in the index's order (what an anchor reads goes
    // one after another), and where each position's begin; -1 for a file without samples.
    std::vector<quint32> packedBounds;
    std::vector<qint64> boundsAt;

    // One anchor's measure: the candidates (queue indices, ascending) that reach the threshold
    // against it, not counting those grouped before it was measured, and its group checksum.
    struct AnchorResult {
        std::atomic<quint8> done{0};  // set (release) by the worker once the rest is written
        std::vector<qint32> partners;
        qint64 checksum = 0;
    };
    std::unique_ptr<AnchorResult[]> anchors;  // by queue index
    enum class Phase { Sampling, Anchors };
    std::atomic<Phase> phase{Phase::Sampling};
    std::atomic<qint32> nextToSample{0};
    std::atomic<qint32> nextAnchor{0};
    // Anchors below this may be measured: the GUI thread keeps it a window ahead of the anchor
    // it is grouping, so little is measured for anchors that will turn out grouped.
    std::atomic<qint32> anchorLimit{0};

    // Set on the GUI thread when the compare is to stop; tasks read it.
    std::atomic<qint32> stop{0};
    std::atomic<qint64> pairsCompared{0};  // candidates handed to the pool, over all anchors
};

}  // namespace rg_Quorin_app
