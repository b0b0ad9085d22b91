#pragma once
// Stats and digests files on worker threads ahead of the duplicate search, which takes the results
// by their position in the list it handed over. Every result is what the caller's own calls would
// give on its thread: plat::statPath for a stat job; for a digest job md5HexOfFileStart over the
// first block and, for files of at most kWholeAheadBytes, md5HexOfFile, each with its read status.
// A stat job may ask for the digests of a small file as well: they come in the same result.
#include "engine/digests.h"
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraXianChengChiLei;

struct DigestJob {
    QString path;
    // false: the file is only statted.
    bool digest = false;
    // Digest jobs: the size a stat just found (the read then takes one call), or -1.
    qint64 size = -1;
    // Stat jobs: a regular file of 1 to kWholeAheadBytes bytes is digested as a digest job with
    // the stat's size would digest it, in the same job (a small file costs little more to read
    // than to stat, and the caller needs no second round for it).
    bool digestIfSmall = false;
    // The folder a walk found the file in, where it is read (null: the path as it leads now).
    std::shared_ptr<const plat::WalkedFolder> folder;
};

struct DigestAheadResult {
    // Stat jobs: statPath(path).
    plat::FileInfo info;
    // Digest jobs, and stat jobs that digested a small file: the digests below are set.
    bool digested = false;
    // Digest jobs: the read of the first block, and its MD5 text (Ok only).
    plat::ReadStatus blockStatus = plat::ReadStatus::Missing;
    Md5Digits block{};
    // Digest jobs: whether the whole file was digested too (files of at most kWholeAheadBytes, and
    // files whose read failed), the status of that read and the MD5 text (Ok only).
    bool wholeKnown = false;
    plat::ReadStatus wholeStatus = plat::ReadStatus::Missing;
    Md5Digits whole{};
};

QString md5Text(const Md5Digits& digits);
// False when the text is not an MD5 text.
bool md5Digits(const QString& hex, Md5Digits& out);

class DigestReadAhead {
public:
    // Bytes of the first block, and the largest file whose whole digest is taken with it: one read
    // serves both, and a small file costs about as much to read whole as to read its start.
    static constexpr qint64 kBlockBytes = 4096;
    static constexpr qint64 kWholeAheadBytes = 64 * 1024;

    // workers: 0 one per processor; below 0 none, take() does every job itself.
    explicit DigestReadAhead(int workers = 0);
    // Abandons the list in progress and waits for the jobs that are running.
    ~DigestReadAhead();
    DigestReadAhead(const DigestReadAhead&) = delete;
    DigestReadAhead& operator=(const DigestReadAhead&) = delete;

    // Starts a new, empty current list with room for `capacity` jobs; the current list in
    // progress is abandoned.
    void startList(qsizetype capacity);
    // Appends a job to the current list and returns its index, or -1 when the list is full (or none
    // was started). Jobs go to the workers at send(), or when take() asks for one not sent yet.
    qsizetype add(DigestJob job);
    // Hands the jobs added since the last send to the workers, in batches, when there are at least
    // `atLeast` of them.
    void send(qsizetype atLeast = 1);
    // The result of job `index` of the current list, waiting for it when it is not done yet. Any
    // order; a result is handed out once (a second take, an index not added, or a take after stop()
    // gives a default result: info Missing, statuses Missing).
    DigestAheadResult take(qsizetype index);
    // Abandons the current list: the workers leave it at the next job.
    void stop();

    qint32 workerCount() const;

    // One job on the calling thread (what the workers do).
    static void runJob(const DigestJob& job, QByteArray& buffer, DigestAheadResult& out);

private:
    struct List;
    // Jobs [first, first + count) of a list, handed to one worker at a time.
    struct Batch {
        std::shared_ptr<List> list;
        qsizetype first = 0;
        qsizetype count = 0;
    };

    static std::shared_ptr<List> newList(qsizetype capacity);
    void sendFrom(const std::shared_ptr<List>& list);
    void runNextBatch();

    std::mutex m_mutex;  // the batch queues, and the wake-up of a waiting take()
    std::condition_variable m_ready;
    // The slot take() waits for (woken only by the worker that fills it).
    std::atomic<const void*> m_waitingFor{nullptr};
    // Batches not yet taken by a worker, in order. Every batch has one pool task that runs the
    // first batch waiting then.
    std::deque<Batch> m_batches;
    // Caller's side only.
    std::shared_ptr<List> m_list;
    qint32 m_workers = 0;
    QByteArray m_ownBuffer;                             // jobs on the caller's thread
    std::unique_ptr<rg_VelmoraXianChengChiLei> m_pool;  // destroyed first: joins the workers
};

}  // namespace rg_Velmora_MingLingJi
