#pragma once
// The record of one similarity compare run: the current anchor's compare data, which every task
// of that anchor reads, and what the run takes once from the queued files (sizes, names, the
// candidate index). Built and changed by the compare method on the GUI thread, only while no
// task of the previous anchor runs; tasks write only the anchor's listed flag and checksum, under
// the window's group and checksum locks.
#include "engine/fast_finder.h"
#include "engine/similarity.h"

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
    std::vector<qint64> sizes;  // content: bytes, -1 when missing; names: length without extension
    rg_Velmora_MingLingJi::CandidateIndex index;
    std::vector<char16_t> nameUnits;                    // names without extension, in the index's order
    std::vector<qint32> nameStarts;                     // by index position, one more than the files
    std::vector<quint64> nameSignatures;                // by index position
    std::unique_ptr<std::atomic<quint8>[]> groupedAt;   // the grouped set for the tasks, by index position
    std::unique_ptr<std::atomic<quint8>[]> unreadable;  // files the compare could not read

    // The current anchor's candidates: index positions [from, to) in batches of batchSize.
    qint32 from = 0;
    qint32 to = 0;
    qint32 anchorPosition = -1;
    qint32 batchSize = 1;
    // Files grouped by the current anchor's tasks (under the group lock), for the index.
    std::vector<qint32> newlyGrouped;

    // Set on the GUI thread when the compare is to stop; tasks read it.
    std::atomic<qint32> stop{0};
    std::atomic<qint64> pairsCompared{0};  // candidates handed to the pool, over all anchors
};

}  // namespace rg_Quorin_app
