#pragma once
// Stats and digests files on worker threads ahead of the duplicate search, which takes the results
// by their position in the list it handed over. Every result is what the caller's own calls would
// give on its thread: plat::statPath for a stat job; for a digest job md5HexOfFileStart over the
// first block and, for files of at most kWholeAheadBytes, md5HexOfFile, each with its read status.
#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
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
};

// An MD5 text as md5HexOfFile gives it, held without an allocation of its own (a worker makes it;
// the caller's thread takes it).
using Md5Digits = std::array<char, 32>;

struct DigestAheadResult {
    // Stat jobs: statPath(path).
    plat::FileInfo info;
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

    // Starts a new, empty list with room for `capacity` jobs; a list still in progress is abandoned.
    void startList(qsizetype capacity);
    // Appends a job to the list and returns its index, or -1 when the list is full (or none was
    // started). Jobs go to the workers at send(), or when take() asks for one not sent yet.
    qsizetype add(DigestJob job);
    // Hands the jobs added since the last send to the workers, in batches, when there are at least
    // `atLeast` of them.
    void send(qsizetype atLeast = 1);
    // The result of job `index`, waiting for it when it is not done yet. Any order; a result is
    // handed out once (a second take, an index not added, or a take after stop() gives a default
    // result: info Missing, statuses Missing).
    DigestAheadResult take(qsizetype index);
    // Abandons the current list: the workers leave it at the next job.
    void stop();

    qint32 workerCount() const;

    // One job on the calling thread (what the workers do).
    static void runJob(const DigestJob& job, QByteArray& buffer, DigestAheadResult& out);

private:
    struct List;

    void runBatch(qint64 listId, qint64 packed);

    std::mutex m_mutex;  // m_list, and the wake-up of a waiting take()
    std::condition_variable m_ready;
    std::atomic<qsizetype> m_waitingFor{-1};  // the job take() waits for (woken only by that one)
    std::shared_ptr<List> m_list;
    qint64 m_nextListId = 1;
    qsizetype m_added = 0;  // caller's side: jobs in the list
    qsizetype m_sent = 0;   // caller's side: jobs handed to the workers
    qint32 m_workers = 0;
    QByteArray m_ownBuffer;                             // jobs on the caller's thread
    std::unique_ptr<rg_VelmoraXianChengChiLei> m_pool;  // destroyed first: joins the workers
};

}  // namespace rg_Velmora_MingLingJi
