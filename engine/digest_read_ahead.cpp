#include "engine/digest_read_ahead.h"

#include "engine/digests.h"
#include "engine/thread_pool.h"

#include <algorithm>
#include <thread>

namespace rg_Velmora_MingLingJi {

namespace {

constexpr qsizetype kMaxBatch = 16;

}  // namespace

QString md5Text(const Md5Digits& digits) { return QString::fromLatin1(digits.data(), qsizetype(digits.size())); }

bool md5Digits(const QString& hex, Md5Digits& out)
{
    if (hex.size() != qsizetype(out.size()))
        return false;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(hex[qsizetype(i)].unicode());
    return true;
}

struct DigestReadAhead::List {
    struct Slot {
        DigestJob job;  // written before the job is sent, then only read
        std::atomic<bool> ready{false};
        bool taken = false;  // caller's side
        DigestAheadResult result;
    };
    // Slots come in blocks, made as jobs are added: a list has room for many requests it will
    // mostly not get. A block is made before any of its jobs is sent, and never moves.
    static constexpr qsizetype kBlockSlots = 64;
    qsizetype capacity = 0;
    std::unique_ptr<std::unique_ptr<Slot[]>[]> blocks;
    std::atomic<bool> cancelled{false};
    // Caller's side: jobs in the list, and of them handed to the workers.
    qsizetype added = 0;
    qsizetype sent = 0;

    Slot& slot(qsizetype i) { return blocks[size_t(i / kBlockSlots)][size_t(i % kBlockSlots)]; }
    // Caller's side: the slot for the next job (the list has room for it).
    Slot& append()
    {
        std::unique_ptr<Slot[]>& block = blocks[size_t(added / kBlockSlots)];
        if (!block)
            block = std::make_unique<Slot[]>(size_t(kBlockSlots));
        return slot(added++);
    }
};

DigestReadAhead::DigestReadAhead(int workers)
{
    if (workers < 0)
        return;
    int wanted = workers;
    if (wanted == 0)
        wanted = std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
    m_pool = std::make_unique<rg_VelmoraXianChengChiLei>();
    m_pool->setColumnCount(2);
    m_pool->rg_TaskWithTwoInts.bind([this](rg_VelmoraXianChengChiLei*, qint64, qint64, qint64) { runNextBatch(); });
    m_pool->setWantedWorkers(wanted);
    m_workers = m_pool->startedWorkers();
    if (m_workers == 0)
        m_pool.reset();  // no thread could be started: take() does the jobs on the caller's thread
}

DigestReadAhead::~DigestReadAhead()
{
    stop();
    m_pool.reset();
}

qint32 DigestReadAhead::workerCount() const { return m_workers; }

std::shared_ptr<DigestReadAhead::List> DigestReadAhead::newList(qsizetype capacity)
{
    auto list = std::make_shared<List>();
    list->capacity = std::max<qsizetype>(capacity, 0);
    list->blocks = std::make_unique<std::unique_ptr<List::Slot[]>[]>(
        size_t((list->capacity + List::kBlockSlots - 1) / List::kBlockSlots));
    return list;
}

void DigestReadAhead::stop()
{
    if (m_list)
        m_list->cancelled.store(true);
    m_list.reset();
}

void DigestReadAhead::startList(qsizetype capacity)
{
    if (m_list)
        m_list->cancelled.store(true);
    m_list = newList(capacity);
}

qsizetype DigestReadAhead::add(DigestJob job)
{
    List* list = m_list.get();
    if (!list || list->added >= list->capacity)
        return -1;
    list->append().job = std::move(job);
    return list->added - 1;
}

void DigestReadAhead::send(qsizetype atLeast)
{
    if (m_pool && m_list && m_list->added - m_list->sent >= std::max<qsizetype>(atLeast, 1))
        sendFrom(m_list);
}

void DigestReadAhead::sendFrom(const std::shared_ptr<List>& list)
{
    // Batches small enough that every worker gets some of a short list, large enough that the
    // queue's lock is taken once for many files.
    const qsizetype workers = m_workers;
    const qsizetype left = list->added - list->sent;
    const qsizetype batch = std::clamp<qsizetype>((left + 2 * workers - 1) / (2 * workers), 1, kMaxBatch);
    qsizetype batches = 0;
    {
        std::lock_guard lock(m_mutex);
        for (; list->sent < list->added; list->sent += batch, ++batches)
            m_batches.push_back(Batch{list, list->sent, std::min(batch, list->added - list->sent)});
        list->sent = list->added;
    }
    // One task per batch: each runs whichever batch comes first when a worker gets to it.
    m_pool->addTasks(std::vector<rg_VelmoraXianChengChiLei::TaskRow>(size_t(batches)));
}

void DigestReadAhead::runNextBatch()
{
    Batch batch;
    {
        std::lock_guard lock(m_mutex);
        for (;;) {
            if (m_batches.empty())
                return;  // run by a task whose batch an earlier one took
            batch = std::move(m_batches.front());
            m_batches.pop_front();
            if (!batch.list->cancelled.load(std::memory_order_relaxed))
                break;
        }
    }
    // One read buffer per worker, kept for every file it reads.
    thread_local QByteArray buffer;
    List& list = *batch.list;
    for (qsizetype i = batch.first; i < batch.first + batch.count; ++i) {
        if (list.cancelled.load(std::memory_order_relaxed))
            return;
        List::Slot& slot = list.slot(i);
        runJob(slot.job, buffer, slot.result);
        slot.ready.store(true);
        if (m_waitingFor.load() == &slot) {
            // The waiter holds the lock from its look at `ready` until it sleeps: taking the lock
            // once orders this wake-up after that look; notifying after the unlock spares the
            // woken caller from blocking on the lock this thread still holds.
            {
                std::lock_guard lock(m_mutex);
            }
            m_ready.notify_one();
        }
    }
}

void DigestReadAhead::runJob(const DigestJob& job, QByteArray& buffer, DigestAheadResult& out)
{
    out = DigestAheadResult();
    const plat::FileRef file(job.path, job.folder);
    qint64 size = job.size;
    if (!job.digest) {
        out.info = plat::statPath(file);
        if (!job.digestIfSmall || out.info.type != plat::FileType::Regular || out.info.size < 1 ||
            out.info.size > kWholeAheadBytes)
            return;
        size = out.info.size;
    }
    out.digested = true;
    // A file known to be larger than kWholeAheadBytes is not opened twice.
    const plat::ReadStatus read = size > kWholeAheadBytes
                                      ? plat::ReadStatus::TooLarge
                                      : plat::readFileOfKnownSize(file, size, buffer, kWholeAheadBytes);
    if (read == plat::ReadStatus::Ok) {
        const bool ok = md5DigitsWithStart(buffer, kBlockBytes, out.whole, out.block);
        out.blockStatus = out.wholeStatus = ok ? plat::ReadStatus::Ok : plat::ReadStatus::Unreadable;
        out.wholeKnown = true;
    } else if (read == plat::ReadStatus::TooLarge) {
        // Larger files: the first block alone; the whole digest is taken where first blocks meet.
        QString block;
        out.blockStatus = md5HexOfFileStart(file, kBlockBytes, block);
        if (out.blockStatus == plat::ReadStatus::Ok && !md5Digits(block, out.block))
            out.blockStatus = plat::ReadStatus::Unreadable;
    } else {
        out.blockStatus = out.wholeStatus = read;
        out.wholeKnown = true;
    }
    buffer.resize(0);
    if (buffer.capacity() > 4 * kWholeAheadBytes)
        buffer = QByteArray();  // a file that grew while read left a large buffer behind
}

DigestAheadResult DigestReadAhead::take(qsizetype index)
{
    List* list = m_list.get();
    if (!list || index < 0 || index >= list->added || list->slot(index).taken)
        return {};
    List::Slot& slot = list->slot(index);
    slot.taken = true;
    if (!m_pool) {
        DigestAheadResult result;
        runJob(slot.job, m_ownBuffer, result);
        return result;
    }
    if (index >= list->sent)
        send();
    // A job about to finish is waited for without sleeping: a sleep and its wake-up cost both
    // threads more than the look.
    for (int i = 0; i < 64 && !slot.ready.load(); ++i)
        std::this_thread::yield();
    if (!slot.ready.load()) {
        std::unique_lock lock(m_mutex);
        m_waitingFor.store(&slot);
        m_ready.wait(lock, [&] { return slot.ready.load(); });
        m_waitingFor.store(nullptr);
    }
    return slot.result;
}

}  // namespace rg_Velmora_MingLingJi
