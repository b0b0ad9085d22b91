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
    qint64 id = 0;
    qsizetype capacity = 0;
    std::unique_ptr<Slot[]> slots;
    std::atomic<bool> cancelled{false};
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
    m_pool->rg_TaskWithTwoInts.bind(
        [this](rg_VelmoraXianChengChiLei*, qint64, qint64 listId, qint64 packed) { runBatch(listId, packed); });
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

void DigestReadAhead::stop()
{
    std::lock_guard lock(m_mutex);
    if (m_list)
        m_list->cancelled.store(true);
    m_list.reset();
}

void DigestReadAhead::startList(qsizetype capacity)
{
    stop();
    auto list = std::make_shared<List>();
    list->id = m_nextListId++;
    list->capacity = std::max<qsizetype>(capacity, 0);
    list->slots = std::make_unique<List::Slot[]>(size_t(list->capacity));
    m_added = 0;
    m_sent = 0;
    std::lock_guard lock(m_mutex);
    m_list = std::move(list);
}

qsizetype DigestReadAhead::add(DigestJob job)
{
    List* list = m_list.get();  // only the caller's thread changes m_list
    if (!list || m_added >= list->capacity)
        return -1;
    list->slots[m_added].job = std::move(job);
    return m_added++;
}

void DigestReadAhead::send(qsizetype atLeast)
{
    if (!m_pool || !m_list || m_added - m_sent < std::max<qsizetype>(atLeast, 1))
        return;
    // Batches small enough that every worker gets some of a short list, large enough that the
    // pool's lock and wake-up are paid once for many files.
    const qsizetype workers = m_workers;
    const qsizetype batch = std::clamp<qsizetype>((m_added - m_sent + 2 * workers - 1) / (2 * workers), 1, kMaxBatch);
    std::vector<rg_VelmoraXianChengChiLei::TaskRow> rows;
    for (; m_sent < m_added; m_sent += batch) {
        rg_VelmoraXianChengChiLei::TaskRow row;
        row.integer1 = m_list->id;
        row.integer2 = (qint64(m_sent) << 16) | qint64(std::min(batch, m_added - m_sent));
        rows.push_back(row);
    }
    m_sent = m_added;
    m_pool->addTasks(std::move(rows));
}

void DigestReadAhead::runBatch(qint64 listId, qint64 packed)
{
    std::shared_ptr<List> list;
    {
        std::lock_guard lock(m_mutex);
        if (m_list && m_list->id == listId)
            list = m_list;
    }
    if (!list)
        return;  // abandoned
    // One read buffer per worker, kept for every file it reads.
    thread_local QByteArray buffer;
    const qsizetype first = qsizetype(packed >> 16);
    const qsizetype end = first + qsizetype(packed & 0xFFFF);
    for (qsizetype i = first; i < end; ++i) {
        if (list->cancelled.load(std::memory_order_relaxed))
            return;
        List::Slot& slot = list->slots[i];
        runJob(slot.job, buffer, slot.result);
        slot.ready.store(true);
        if (m_waitingFor.load() == i) {
            std::lock_guard lock(m_mutex);
            m_ready.notify_all();
        }
    }
}

void DigestReadAhead::runJob(const DigestJob& job, QByteArray& buffer, DigestAheadResult& out)
{
    out = DigestAheadResult();
    if (!job.digest) {
        out.info = plat::statPath(job.path);
        return;
    }
    // A file known to be larger than kWholeAheadBytes is not opened twice.
    const plat::ReadStatus read = job.size > kWholeAheadBytes
                                      ? plat::ReadStatus::TooLarge
                                      : plat::readFileOfKnownSize(job.path, job.size, buffer, kWholeAheadBytes);
    if (read == plat::ReadStatus::Ok) {
        QString block;
        const QString whole = md5HexWithStart(buffer, kBlockBytes, block);
        const bool ok = md5Digits(whole, out.whole) && md5Digits(block, out.block);
        out.blockStatus = out.wholeStatus = ok ? plat::ReadStatus::Ok : plat::ReadStatus::Unreadable;
        out.wholeKnown = true;
    } else if (read == plat::ReadStatus::TooLarge) {
        // Larger files: the first block alone; the whole digest is taken where first blocks meet.
        QString block;
        out.blockStatus = md5HexOfFileStart(job.path, kBlockBytes, block);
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
    if (!list || index < 0 || index >= m_added || list->slots[index].taken)
        return {};
    List::Slot& slot = list->slots[index];
    slot.taken = true;
    DigestAheadResult result;
    if (!m_pool) {
        runJob(slot.job, m_ownBuffer, result);
        return result;
    }
    if (index >= m_sent)
        send();
    if (!slot.ready.load()) {
        std::unique_lock lock(m_mutex);
        m_waitingFor.store(index);
        m_ready.wait(lock, [&] { return slot.ready.load(); });
        m_waitingFor.store(-1);
    }
    result = std::move(slot.result);
    slot.result = DigestAheadResult();
    return result;
}

}  // namespace rg_Velmora_MingLingJi
