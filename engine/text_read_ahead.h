#pragma once
// Reads the texts of a folder's files (and of the folders that follow it) ahead on worker threads while the caller
// takes them one by one, in list order; a per-file step of the caller's may run on the workers too, after the read
// or instead of it. Every text is exactly what rg_ReadText(path, "") gives on the caller's thread
// (same detection, same decoding; a file that cannot be read is reported so, never as an empty text).
//
// Where the caller only asks whether plain keywords occur (the fast finder's test), a file whose
// bytes hold no byte form of any keyword in the charset the detection names for it is not decoded:
// it is reported as holding no keyword; and a large text is searched as it is decoded instead of
// being handed over whole. The byte forms cover every byte sequence that decodes to
// each keyword character in that charset (A-Z folded when case is ignored), so a skipped file's
// text could not have held a keyword.
#include "engine/encodings.h"
#include "engine/fast_finder.h"
#include "engine/traversal.h"
#include "platform/files.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraXianChengChiLei;
struct KeywordByteForms;

struct ReadAheadText;

// What the caller's own per-file step (TextReadAheadOptions::fileStep) made of a file on a worker.
struct FileStepResult {
    virtual ~FileStepResult() = default;
    // Bytes it holds until the caller takes it (counted with the texts held ahead).
    qint64 heldBytes = 0;
};

// The caller's per-file step, run on the worker once the file is read (whatever the status, and
// also for a file found to hold no keyword); with readTexts off it runs alone. It may take the
// text out of `read` (what it leaves there comes back with its result).
using FileStep = std::function<std::unique_ptr<FileStepResult>(const plat::FileRef& file, ReadAheadText& read)>;

struct TextReadAheadOptions {
    // Skip decoding files whose bytes hold none of the keywords. Off: every file is decoded.
    bool skipFilesWithoutKeywords = false;
    // The finder's keywords (an empty keyword is never found and is left out of the test).
    QStringList keywords;
    // The finder folds A-Z to a-z.
    bool ignoreCase = false;
    // The caller measures the text (its length): every file is decoded whatever it holds.
    bool needFullText = false;
    // Worker threads: 0 one per processor; below 0 none, every file is read by take() itself.
    int workers = 0;
    // Bytes of decoded text the workers may hold ahead of the caller, counted before each file is
    // decoded as twice its size (no charset gives more UTF-16 bytes than that): a tree of large
    // texts cannot fill memory with texts read ahead. The file the caller waits for is read
    // whatever the count.
    qint64 maxHeldBytes = qint64(64) * 1024 * 1024;
    // Off: no file is read here; the workers only run fileStep (which reads what it needs).
    bool readTexts = true;
    FileStep fileStep;
};

struct ReadAheadText {
    QString text;
    // What rg_ReadText reports for the file; the text is empty whenever !status.ok().
    TextStatus status;
    // The file was read but not decoded: its text holds none of the keywords (text is empty).
    bool noKeyword = false;
    // Where only the keywords are asked for, a text above kTextStreamAboveBytes was searched for
    // them as it was decoded, a part at a time, and never held whole; a text of plain ASCII bytes
    // or of strictly valid UTF-8 without a mark was searched as those bytes, never decoded: what it
    // holds and its length are here, and text is empty.
    std::optional<KeywordsInParts> searched;
    // The result of the caller's per-file step; null without one.
    std::unique_ptr<FileStepResult> step;
    bool readable() const { return status.ok(); }
};

class TextReadAhead {
public:
    explicit TextReadAhead(const TextReadAheadOptions& options);
    // Abandons the folder in progress and waits for the tasks that are running.
    ~TextReadAhead();
    TextReadAhead(const TextReadAhead&) = delete;
    TextReadAhead& operator=(const TextReadAhead&) = delete;

    // Starts reading a folder's files (full paths, in the order they will be taken); the folder in
    // progress is abandoned. A folder handed ahead at the same walk position (without a position:
    // the first one ahead under the same name) with the same paths becomes the current one with what
    // was read of it. The folders ahead before it in the walk are abandoned; without a position,
    // all of them are when a folder with files comes that was not handed ahead.
    // walked: the folder as a walk listed it, in which its files are read (null: by their paths).
    void startFolder(const QStringList& paths, const QString& folder = QString(),
                     const WalkPosition& position = WalkPosition(),
                     const std::shared_ptr<const plat::WalkedFolder>& walked = nullptr);
    // The same for the files of a walk's event (each its prefix and entry): their paths are made
    // only when the folder was not handed ahead.
    void startFolder(const rg_WenJianLuJingShuZuLei& files, const QString& folder, const WalkPosition& position,
                     const std::shared_ptr<const plat::WalkedFolder>& walked);
    // From any thread: a folder with files that will be started later, at that position of the
    // walk. Its files are read once the current folder's are handed out, the folders ahead in walk
    // order, within the same bounds. A folder at or before the current one's position, one held
    // already and one handed after a stop (until the next start) are left out.
    void addFolderAhead(const WalkPosition& position, const QString& folder, const QStringList& paths,
                        const std::shared_ptr<const plat::WalkedFolder>& walked = nullptr);
    // True when a folder of that name was handed ahead and not started or abandoned since.
    bool holdsFolderAhead(const QString& folder);
    // The result of file `index` of the current folder, waiting for it when it is not read yet.
    // Indexes go up: a result that was passed over is dropped. An index out of range, or one taken
    // after stop(), gives an empty result with status Missing.
    ReadAheadText take(qsizetype index);
    // Abandons the current folder: the workers leave its files at the next file.
    void stop();

    // True when files without keywords are skipped (the options allow a provable test).
    bool skipsFilesWithoutKeywords() const;
    qint32 workerCount() const;
    // The most bytes the workers held ahead at once (counted as for maxHeldBytes).
    qint64 peakHeldBytes() const;

private:
    struct Folder;
    struct Incoming;

    std::shared_ptr<Folder> makeFolder(const QString& name, const QStringList& paths, const WalkPosition& position,
                                       bool ahead, const std::shared_ptr<const plat::WalkedFolder>& walked);
    void startFolder(const QString& name, const WalkPosition& position, qsizetype count,
                     const std::shared_ptr<const plat::WalkedFolder>& walked,
                     const std::function<bool(const Folder&)>& samePaths, const std::function<QStringList()>& paths);
    // Files handed to the workers and not yet passed by the caller (of its folder and those ahead).
    qsizetype filesAhead() const;
    // Under the lock: puts the folders handed ahead since the last call in walk order (or leaves
    // them out); the spent records join `spent`, for freeIncoming after the lock.
    void takeIncoming(Incoming*& spent);
    static void freeIncoming(Incoming* spent);
    // Under the lock: how many of the sleeping workers to wake for `wanted` new batches; the caller
    // wakes them after the lock.
    int sleepersToWake(int wanted) const;
    void wake(int count);
    // Files of one folder handed to a worker.
    struct Batch {
        std::shared_ptr<Folder> folder;
        qsizetype first = 0, count = 0;
    };
    using FolderMap = std::map<WalkPosition, std::shared_ptr<Folder>>;
    static constexpr int kMaxBatches = 8;
    // Under the lock: the next batches to read into `out` (at most kMaxBatches), the caller's folder
    // first, then the folders ahead in walk order, within the bounds; how many, 0 when there is none.
    // The entries of the folders ahead handed out whole move into `spent`.
    int nextBatches(Batch* out, FolderMap::node_type* spent);
    // A worker's task for the read-ahead's whole life: reads batches, asleep while there is none.
    void pull();
    void runBatch(Folder& folder, qsizetype first, qsizetype count);
    // Reads one file. room(bytes) is asked before a text is decoded, with the most bytes it can
    // take; false: the file is no longer wanted (nothing more is done, the result is left empty).
    bool readOne(const plat::FileRef& file, QByteArray& buffer, ReadAheadText& out,
                 const std::function<bool(qint64)>& room) const;
    // A file above kTextStreamAboveBytes without a mark whose text is plain ASCII, or strictly valid
    // UTF-8 that the detection names UTF-8, searched as its bytes in one pass (the small files' road):
    // true with out.searched set, or with out.status telling why the file could not be read; false
    // when the text is neither and must be decoded.
    bool searchLargeTextAsBytes(const plat::FileRef& file, ReadAheadText& out) const;
    // readOne (when texts are read), then the caller's step; false as readOne.
    bool readAndStep(const plat::FileRef& file, QByteArray& buffer, ReadAheadText& out,
                     const std::function<bool(qint64)>& room) const;
    // Counts the bytes for file `index`, waiting while the texts held ahead leave no room for them
    // (the caller's next file never waits); false when the file is no longer wanted.
    bool waitForRoom(Folder& folder, qsizetype index, qint64 bytes);
    void wakeRoomWaiters();

    TextReadAheadOptions m_options;
    std::shared_ptr<const KeywordByteForms> m_forms;  // null: no file is skipped
    // With forms: every keyword's bytes in a plain ASCII text (folded when case is ignored) as the
    // one form of a list, an empty list for a keyword that is not plain ASCII; empty when a plain
    // ASCII text is not read as its bytes (the system charset reads some byte below 0x80 as another
    // character).
    std::vector<std::vector<QByteArray>> m_asciiKeywords;
    // With forms: every keyword's UTF-8 bytes (folded when case is ignored) as the one form of a
    // list (an empty list for an empty keyword), for strictly valid UTF-8 texts.
    std::vector<std::vector<QByteArray>> m_utf8Keywords;

    mutable std::mutex m_mutex;  // the folders and their hand-out, and the wake-up of a waiting take()
    std::condition_variable m_ready;
    // The slot take() waits for: only the worker that fills it wakes the caller.
    std::atomic<const void*> m_waitedSlot{nullptr};
    std::condition_variable m_room;  // texts were taken or dropped: room for more ahead
    std::atomic<int> m_roomWaiters{0};
    std::atomic<qint64> m_peakHeldBytes{0};
    std::atomic<qint64> m_heldBytes{0};  // of every folder, current or ahead; outlives them
    // The caller's folder: changed only by the caller, under the lock.
    std::shared_ptr<Folder> m_folder;
    // Under the lock: the folders handed ahead by position, and of them those with files not yet
    // handed to a worker; the position of the last folder started.
    FolderMap m_ahead;
    FolderMap m_open;
    WalkPosition m_passed;
    // Folders handed ahead and not yet put in walk order, newest first: the listing threads add to
    // it without the lock (one per folder would have them queue behind the workers for it).
    std::atomic<Incoming*> m_incoming{nullptr};
    // Odd from a stop to the next start: a hand-over stamped with another turn than the one in
    // force when it is put in order is left out (it came after a stop).
    std::atomic<quint32> m_turn{0};
    std::atomic<qsizetype> m_dispatchedAhead{0};  // files of the folders ahead handed to workers
    std::condition_variable m_work;               // batches to read, or the end
    std::atomic<int> m_sleepers{0};               // workers waiting for a batch; changed under the lock
    bool m_quit = false;
    std::atomic<bool> m_starved{false};  // a worker found work but no room for it
    qsizetype m_nextTake = 0;            // caller's side: the next index take() may return
    // Caller's side: the folders a start abandons and the map entries it takes out, freed after the
    // lock.
    std::vector<std::shared_ptr<Folder>> m_abandoned;
    std::vector<FolderMap::node_type> m_passedEntries;
    qint32 m_workers = 0;
    QByteArray m_ownBuffer;                             // reads on the caller's thread
    std::unique_ptr<rg_VelmoraXianChengChiLei> m_pool;  // destroyed first: joins the workers
};

namespace detail {
// True when the bytes hold one of the forms; fold: A-Z count as a-z in the bytes (the forms are
// folded already).
bool holdsAnyForm(QByteArrayView bytes, const std::vector<QByteArray>& forms, bool fold);
// Every run of one or two bytes (no zero byte) that the system charset decodes to exactly one
// code point, by code point; empty when the system charset is not one whose characters take at
// most two bytes.
const std::vector<std::pair<char32_t, QByteArray>>& systemCharsetRuns();
}  // namespace detail

}  // namespace rg_Velmora_MingLingJi
