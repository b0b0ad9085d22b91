// The filter run of the main window: the start button's press (start or stop), the four panels
// read into run settings, the walk, the tests of every file of a folder, the duplicate counting by
// digest or size, the rows of the result list, the move-to-parent tool's per-folder step, and the
// rows of files dropped onto the list.
#include "app/main_window.h"
#include "config/date_templates.h"
#include "engine/digest_read_ahead.h"
#include "engine/digests.h"
#include "engine/dir_listing.h"
#include "engine/encodings.h"
#include "engine/fast_finder.h"
#include "engine/html_strip.h"
#include "engine/text_read_ahead.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/deelx_tool.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/regex_object.h"
#include "platform/trash.h"
#include "platform/ui/input_state.h"
#include "platform/walked_folder.h"
#include "tree/folder_browse.h"
#include "util/number_format.h"
#include "util/path_commands.h"
#include "util/regex_commands.h"
#include "util/text_helpers.h"
#include "util/ui/title_hint.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace rg_Quorin_app {

using namespace rg_Velmora_MingLingJi;

namespace {

const QString kIdleCaption = QStringLiteral("开始筛选");
// 2^63: no upper bound of a length range (an int64 cannot hold it).
constexpr double kNoUpperBound = 9223372036854775808.0;

void showInformation(const QString& text)
{
    plat::messageBox(nullptr, text, QStringLiteral("信息:"), plat::MbOk | plat::MbIconInformation);
}

struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId&) const = default;
};

size_t qHash(const FileId& id, size_t seed = 0) { return ::qHash(id.inode * 31 + id.device, seed); }

// What the run learns of one file, each fact fetched once and only when asked for.
class FileFacts {
public:
    // folder: the folder the walk found it in, where it is statted (null: by its path).
    FileFacts(QString path, const plat::WalkedFolder* folder) : m_path(std::move(path)), m_folder(folder) {}
    // A file statted already.
    FileFacts(QString path, const plat::FileInfo& info) : m_path(std::move(path)), m_info(info), m_statted(true) {}
    const QString& path() const { return m_path; }
    const plat::FileInfo& info()
    {
        if (!m_statted) {
            m_info = plat::statPath(plat::FileRef(m_path, m_folder));
            // Listed as a file: one that is no longer a regular file is gone, not unreadable.
            if (m_info.type == plat::FileType::Directory || m_info.type == plat::FileType::Other)
                m_info.type = plat::FileType::Missing;
            m_statted = true;
        }
        return m_info;
    }
    bool found() { return info().exists() && !unexaminable(); }
    // There, but its stat failed (no permission on the folder's search, an I/O error).
    bool unexaminable() { return info().type == plat::FileType::Unknown; }
    // The size, -1 when the file is not found.
    qint64 size() { return found() ? info().size : -1; }
    // Time kind 1 creation, 3 last access, else last write, as a local OLE date.
    double time(qint32 kind)
    {
        if (!found())
            return MissingFileOleDate;
        const qint64 ms = kind == 1 ? info().creationTime : kind == 3 ? info().accessTime : info().modificationTime;
        return fileTimeToLocalOleDate(ms);
    }

private:
    QString m_path;
    const plat::WalkedFolder* m_folder = nullptr;
    plat::FileInfo m_info;
    bool m_statted = false;
};

// Files up to this size are digested whole at once; larger ones first by their first block.
constexpr qint64 kFirstBlockBytes = DigestReadAhead::kBlockBytes;
// Files of a folder whose larger files' digest jobs share one list; how far the sorting out of files
// runs ahead of the count; the fewest jobs handed to the workers at once while it runs.
constexpr qint32 kDigestChunkFiles = 4096;
constexpr qint32 kSortOutAhead = 256;
constexpr qsizetype kDigestSendBatch = 8;
// Rows handed to the list at once.
constexpr size_t kRowBatch = 512;

// A file whose whole digest waits until a second file with its first block comes, with that digest
// when it was taken ahead (kept small: a large tree has one per file of a repeated size).
struct WaitingFile {
    QString path;
    const plat::WalkedFolder* folder = nullptr;  // where it is read (the run keeps it)
    bool wholeKnown = false;
    plat::ReadStatus wholeStatus = plat::ReadStatus::Missing;
    Md5Digits whole{};
};

// A file larger than one block by its size and the digest of its first block.
struct BlockKey {
    qint64 size = 0;
    Md5Digits digits{};
    bool operator==(const BlockKey&) const = default;
};

size_t qHash(const BlockKey& key, size_t seed = 0)
{
    return qHashBits(key.digits.data(), key.digits.size(), seed ^ size_t(key.size));
}

// One file's digests for the duplicate count: taken ahead on a worker, else read here when asked.
struct FileDigests {
    QString path;
    const plat::WalkedFolder* folder = nullptr;  // where it is read (the run keeps it)
    bool blockKnown = false;
    plat::ReadStatus blockStatus = plat::ReadStatus::Missing;
    Md5Digits block{};
    bool wholeKnown = false;
    plat::ReadStatus wholeStatus = plat::ReadStatus::Missing;
    Md5Digits whole{};

    FileDigests() = default;
    FileDigests(QString p, const plat::WalkedFolder* f) : path(std::move(p)), folder(f) {}
    FileDigests(QString p, const plat::WalkedFolder* f, const DigestAheadResult& r)
        : path(std::move(p)), folder(f), blockKnown(true), blockStatus(r.blockStatus), block(r.block),
          wholeKnown(r.wholeKnown), wholeStatus(r.wholeStatus), whole(r.whole)
    {
    }
    explicit FileDigests(const WaitingFile& w)
        : path(w.path), folder(w.folder), wholeKnown(w.wholeKnown), wholeStatus(w.wholeStatus), whole(w.whole)
    {
    }
    WaitingFile waiting() const { return WaitingFile{path, folder, wholeKnown, wholeStatus, whole}; }
    // The MD5 digits of the first block.
    plat::ReadStatus firstBlock(Md5Digits& digits) const
    {
        if (blockKnown) {
            digits = block;
            return blockStatus;
        }
        QString hex;
        const plat::ReadStatus status = md5HexOfFileStart(plat::FileRef(path, folder), kFirstBlockBytes, hex);
        return status != plat::ReadStatus::Ok || md5Digits(hex, digits) ? status : plat::ReadStatus::Unreadable;
    }
    // The MD5 text of the whole file.
    plat::ReadStatus wholeFile(QString& hex) const
    {
        if (!wholeKnown)
            return md5HexOfFile(plat::FileRef(path, folder), hex);
        if (wholeStatus == plat::ReadStatus::Ok)
            hex = md5Text(whole);
        return wholeStatus;
    }
};

// Seconds of the day of a value; unset fields count as -1.
qint32 secondsOfDay(const rg_VelmoraRiJiShiJianLei& t) { return t.hour() * 3600 + t.minute() * 60 + t.second(); }

// Counting of one duplicate key (a digest or a size): whether the file is listed, and whether the
// first file of its group is listed too.
template <typename Key>
bool countDuplicate(QHash<Key, qint32>& counts, QHash<Key, QString>& firstPaths, const Key& key, const QString& path,
                    qint32 listMode, QString& firstToo)
{
    auto it = counts.find(key);
    if (it == counts.end()) {
        counts.insert(key, 1);
        if (listMode == 1)
            firstPaths.insert(key, path);
        return false;
    }
    const qint32 seen = it.value()++;
    if (listMode == 0)
        return seen == 1;
    if (listMode == 1 && seen == 1)
        firstToo = firstPaths.value(key);
    return true;
}

// Lines of the keyword field: split at every CR and LF, trimmed, empty ones dropped.
QStringList keywordLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        QString line = text.mid(start, i - start);
        rg_TrimBlanks(line, 0);
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

using ListRow = rg_VelmoraChaoLieKuang1::Row;

// The row of a listed file: name, size, time, (digest,) text length, folder. fileTime -1: the
// file's time of the kind the time test uses, else its last write. A file whose stat failed (or
// that is gone) shows no size and no time; its row's value is -1, so a sort by size puts such
// rows together, as one by time does with their empty cells.
ListRow filterRow(FileFacts& file, double fileTime, qint32 timeIndex, const QString* digest, qint32 textLength)
{
    const bool found = file.found();
    if (fileTime == -1 && found)
        fileTime = file.time(timeIndex >= 1 && timeIndex <= 3 ? timeIndex : 2);
    const qint64 size = file.size();
    const QString lengthText = textLength >= 0 ? QString::number(textLength) : QString();
    const QString parent = rg_GetParentPath(file.path());
    const QString name = rg_GetFileName(file.path());
    const QString sizeText = found ? rg_FormatByteSize(size) : QString();
    const QString timeText = found ? rg_FormatDateTime(rg_TplDashDateTime, fileTime) : QString();
    if (digest) {
        const QStringView texts[] = {name, sizeText, timeText, *digest, lengthText, parent};
        return ListRow(0, size, texts, std::size(texts));
    }
    const QStringView texts[] = {name, sizeText, timeText, lengthText, parent};
    return ListRow(0, size, texts, std::size(texts));
}

}  // namespace

// The choices of the four panels that decide a run's tests.
struct FilterChoices {
    qint32 textIndex = 0;
    qint32 matchMode = 0;
    qint32 lengthIndex = 0;
    qint32 timeIndex = 0;
    qint32 compareIndex = 0;
    qint32 dupIndex = 0;
    bool ignoreCase = false;
    bool excludeHtml = false;
    bool excludeBlanks = false;

    bool patternMode() const { return matchMode >= 3 && matchMode <= 6; }
};

namespace {

// What the tests of a run read on the worker threads: copied from the panels when the run starts
// and never changed while it goes on.
struct FileTests : FilterChoices {
    QStringList keywords;
    qint32 matchAll = 0;
    qint32 matchNone = 0;
    QString pattern;
    int regexFlags = 0;
    double lengthMin = 0;
    double lengthMax = 0;
    rg_VelmoraRiJiShiJianLei startTime;
    rg_VelmoraRiJiShiJianLei endTime;
    // The read-ahead reads (and decodes) every file's text before the tests.
    bool textsReadAhead = false;

    // Rows of passed files are built on the workers unless a count decides them (or its digest
    // fills one of their cells).
    bool rowsOnWorkers() const { return dupIndex == 0 || dupIndex == 2; }
};

// What the tests made of one file.
struct FileVerdict : FileStepResult {
    bool passed = false;
    bool unreadable = false;  // its text was needed and could not be read
    plat::FileInfo info;      // of a passed file
    qint32 textLength = -1;
    double fileTime = -1;
    ListRow row;  // of a passed file whose row the workers build
};

// The stat of one file of a digest run with no test before the count, and its digests when it is
// small, taken on a worker.
struct StatStep : FileStepResult {
    QString path;
    DigestAheadResult result;
};

// The tests of one file, on a worker: text, length and time; a passed file gets its stat (and its
// row where no count decides it); null for a file that failed them. `read` holds the read-ahead's
// text when it reads texts.
std::unique_ptr<FileVerdict> testFileOnWorker(const FileTests& t, const plat::FileRef& walked, ReadAheadText& read)
{
    const QString& path = walked.path();
    // What was read is freed here, on the worker, once the tests are done: the caller takes only
    // the verdict.
    struct FreeRead {
        ReadAheadText& read;
        ~FreeRead()
        {
            read.text = QString();
            read.searched.reset();
        }
    } freeRead{read};
    // Most files fail: they cost no allocation (null), unless their text could not be read.
    bool unreadable = false;
    const auto failed = [&unreadable]() -> std::unique_ptr<FileVerdict> {
        if (!unreadable)
            return nullptr;
        auto verdict = std::make_unique<FileVerdict>();
        verdict->unreadable = true;
        return verdict;
    };
    // One engine handle per worker: the tests of one file run on one thread.
    thread_local plat::RegexObject regex;
    FileFacts file(path, walked.folder());
    qint32 textLength = -1;
    double fileTime = -1;
    QString text;
    bool haveText = false;
    bool aheadUsed = !t.textsReadAhead;
    // keywordsOnly: the caller only asks whether the keywords occur; `withoutKeyword` then may
    // come back true with no text (the file was read, none of the keywords is in its text), and
    // `inParts` set with no text (a large text, searched as it was decoded).
    bool withoutKeyword = false;
    const KeywordsInParts* inParts = nullptr;
    // The stat, for the tests of size and time: a file that cannot be examined passes none of them
    // and counts as unreadable (its size is not 0); one gone since it was listed fails them quietly.
    auto examined = [&] {
        if (file.found())
            return true;
        unreadable = unreadable || file.unexaminable();
        return false;
    };
    auto readText = [&](bool keywordsOnly) {
        if (haveText)
            return true;
        if (!aheadUsed) {
            aheadUsed = true;
            if (!read.readable()) {
                // Unreadable is not empty: it passes no content test. A file gone before it was
                // read fails it too, but is no read failure.
                unreadable = unreadable || read.status.unreadable();
                return false;
            }
            if (read.searched && keywordsOnly) {
                inParts = &*read.searched;
                return true;
            }
            if (!read.noKeyword || keywordsOnly) {
                withoutKeyword = read.noKeyword;
                haveText = !read.noKeyword;
                text = std::move(read.text);
                return true;
            }
            // Read but not decoded, and the text is needed: it is read here.
        }
        QString encoding;
        bool hasMark = false;
        TextStatus status;
        text = rg_ReadText(walked, encoding, hasMark, QString(), &status);
        if (!status.ok()) {
            unreadable = unreadable || status.unreadable();
            return false;
        }
        withoutKeyword = false;
        haveText = true;
        return true;
    };

    if (t.textIndex >= 1 && t.textIndex <= 3) {
        if (t.textIndex != 1 && !readText(true))
            return failed();
        bool passed;
        if (inParts) {
            // The read-ahead searched the text as it decoded it; the name is searched here.
            textLength = qint32(inParts->length());
            QString keyword;
            passed =
                inParts->answer(t.matchAll, keyword, t.textIndex == 3 ? shownName(path) : QString()) != t.matchNone;
        } else {
            QString searched;
            if (t.textIndex == 1) {
                searched = shownName(path);
            } else {
                if (withoutKeyword) {
                    // Only the any and all finder modes leave texts undecoded: with none of the
                    // keywords in the text the file fails, unless the name holds them (no keyword
                    // holds a line break, so none spans text and name).
                    if (t.textIndex == 2)
                        return failed();
                    QString keyword;
                    if (findKeywordsInText(QStringLiteral("\r\n") + shownName(path), t.keywords, t.ignoreCase,
                                           t.matchAll, keyword) == t.matchNone)
                        return failed();
                    // The name passes: the row shows the text's length, so the text is read now.
                    if (!readText(false))
                        return failed();
                }
                textLength = qint32(text.size());
                searched = t.textIndex == 2 ? text : text + QStringLiteral("\r\n") + shownName(path);
            }
            if (t.patternMode()) {
                const bool found = regex.findFirst(searched, t.pattern, t.regexFlags);
                // A search stopped by a limit decides nothing: the file passes neither way.
                if (!found && !DeelxTool_GetLastError().isEmpty())
                    passed = false;
                else
                    passed = found == (t.matchMode == 3 || t.matchMode == 5);
            } else {
                QString keyword;
                passed = findKeywordsInText(searched, t.keywords, t.ignoreCase, t.matchAll, keyword) != t.matchNone;
            }
        }
        if (!passed)
            return failed();
    }

    if (t.lengthIndex >= 1 && t.lengthIndex <= 3) {
        double value = 0;
        if (t.lengthIndex == 1) {
            if (!examined())
                return failed();
            value = double(file.size());
        } else if (t.lengthIndex == 2) {
            if (!readText(true))
                return failed();
            textLength = qint32(text.size());
            if (t.excludeHtml || t.excludeBlanks) {
                QString copy = text;
                if (t.excludeHtml)
                    rg_StripHtmlTags(copy, QString(), QString(), QString(), QString(), 0);
                if (t.excludeBlanks)
                    copy.removeIf([](QChar c) { return c.unicode() <= 32 || c.unicode() == 0x3000; });
                textLength = qint32(copy.size());
            }
            value = textLength;
        } else {
            value = double(shownName(path, true).size());
        }
        if (!(t.lengthMin <= value && value <= t.lengthMax))
            return failed();
    }

    if (t.timeIndex >= 1 && t.timeIndex <= 3) {
        if (!examined())
            return failed();
        fileTime = file.time(t.timeIndex);
        rg_VelmoraRiJiShiJianLei time;
        time.rg_SetFromOleDate(fileTime);
        bool passed = false;
        switch (t.compareIndex) {
        case 0:
            passed = time.rg_CompareAuto(t.startTime) >= 0 && time.rg_CompareAuto(t.endTime) <= 0;
            break;
        case 1:
            passed = time.rg_CompareDate(t.startTime) >= 0 && time.rg_CompareDate(t.endTime) <= 0;
            break;
        case 2:
            passed = secondsOfDay(time) >= secondsOfDay(t.startTime) && time.rg_Compare(t.endTime, 2) <= 0;
            break;
        default:
            break;
        }
        if (!passed)
            return failed();
    }

    auto verdict = std::make_unique<FileVerdict>();
    verdict->passed = true;
    verdict->info = file.info();
    verdict->textLength = textLength;
    verdict->fileTime = fileTime;
    if (t.rowsOnWorkers()) {
        verdict->row = filterRow(file, fileTime, t.timeIndex, nullptr, textLength);
        verdict->heldBytes = verdict->row.allocatedBytes();
    }
    return verdict;
}

}  // namespace

struct rg_ZhuChuangKouLei::FilterRun : FilterChoices {
    qint32 listMode = 2;
    // The keyword field's text and the pattern made of it: converted once per distinct text.
    QString patternSource;
    QString pattern;
    bool patternReady = false;
    // Files whose text, data or stat could not be read, and folders that could not be opened: the
    // end title counts them apart.
    qint64 unreadable = 0;
    qint64 unopenedFolders = 0;
    // Duplicate modes: every file once (hard links and links to files are one file), by the path it
    // was counted under, and per size its first file, whose digest waits until a second file of that
    // size comes (empty once taken).
    QHash<FileId, QString> identities;
    // A file counted under a link and then met under its own path is shown by the latter: deleting
    // a link frees nothing.
    QHash<QString, QString> shownAs;
    // Similarity modes: every file once in the compare's queue (a link and its file, hard links),
    // by its place there.
    QHash<FileId, qint32> queuedAt;
    // Duplicate modes: the paths the rows show (only their rows are looked for when a path is
    // shown by another).
    QSet<QString> rowPaths;
    // The start button was pressed (or files dropped on it) while the run went on.
    bool stoppedByUser = false;
    QHash<qint64, QString> firstOfSize;
    // Files larger than one block, by size and digest of their first block: the file whose whole
    // digest waits until a second file with that first block comes (empty path once taken), with
    // its whole digest when that was taken ahead.
    QHash<BlockKey, WaitingFile> firstOfBlock;
    // The folders of the walk with files, as it held them: their files are read and statted there
    // (a folder swapped for a link since leads nowhere). Kept for the run, its compare included.
    QHash<QString, std::shared_ptr<const plat::WalkedFolder>> walkedFolders;
    const std::shared_ptr<const plat::WalkedFolder>& walkedFolderOf(const QString& path) const
    {
        static const std::shared_ptr<const plat::WalkedFolder> none;
        const auto it = walkedFolders.constFind(rg_GetParentPath(path));
        return it == walkedFolders.constEnd() ? none : it.value();
    }
    // Digest runs with no test before the count: every file is statted, and a small one digested
    // with its stat, by the read-ahead's per-file step (`ahead`); the larger files whose digests the
    // count will ask for are digested ahead on the workers of digestAhead. Null in every other run.
    std::unique_ptr<DigestReadAhead> digestAhead;
    // The folder's files [chunkBegin, chunkEnd) share one list of digest jobs; those up to
    // `sortedOut` have their stat taken (their paths and stats below) and their digests asked for.
    // The count is at file `counting`.
    qint32 chunkBegin = 0;
    qint32 chunkEnd = 0;
    qint32 sortedOut = 0;
    qint32 counting = 0;
    QStringList chunkPaths;
    std::vector<plat::FileInfo> chunkInfo;
    // Digests taken with the stats, by position in the chunk (not yet asked for by the count).
    std::vector<FileDigests> chunkDigests;
    // Digests of small files that were the first of their size: the count asks for them when a
    // second file of that size comes, maybe in a later folder.
    QHash<QString, FileDigests> waitingDigests;
    // Larger files whose digests the list holds: the index of their job.
    QHash<QString, qsizetype> digestJobs;
    // Of the files sorted out in the chunk: their identities, and per size the first of them
    // (empty once its digests were asked for, or when they came with its stat).
    QSet<FileId> chunkIds;
    QHash<qint64, QString> firstInChunk;
    // Rows added since the list was last redrawn, and when that was (tick count).
    bool redrawDue = false;
    bool redrawn = false;
    quint32 lastRedraw = 0;
    // When the title last named the folder the run is in, and (similarity runs) when the start
    // button last showed the count of files queued for the compare.
    bool titled = false;
    quint32 lastTitle = 0;
    bool counted = false;
    quint32 lastCount = 0;
    // The tests of every file (and the texts they read, and the rows of the files that pass), or in
    // a digest run with no test before the count the stats and small files' digests, taken ahead
    // on worker threads in walk order, the folders ahead handed over as the walk's workers list them.
    std::unique_ptr<TextReadAhead> ahead;
    // Rows of the folder not yet handed to the list: they go in batches.
    std::vector<ListRow> pendingRows;

    // A test that can drop a file before the duplicate count.
    bool testsBeforeCount() const
    {
        return (textIndex >= 1 && textIndex <= 3) || (lengthIndex >= 1 && lengthIndex <= 3) ||
               (timeIndex >= 1 && timeIndex <= 3);
    }
    // The file's digests: those taken ahead, or none yet (read when asked).
    FileDigests digestsOf(const QString& path)
    {
        const plat::WalkedFolder* folder = walkedFolderOf(path).get();
        if (!digestAhead)
            return FileDigests(path, folder);
        const qsizetype k = counting - chunkBegin;
        if (counting >= chunkBegin && counting < sortedOut && chunkDigests[size_t(k)].blockKnown &&
            chunkPaths.at(k) == path)
            return std::exchange(chunkDigests[size_t(k)], FileDigests());
        if (const auto it = waitingDigests.find(path); it != waitingDigests.end()) {
            FileDigests d = std::move(it.value());
            waitingDigests.erase(it);
            return d;
        }
        if (const auto it = digestJobs.constFind(path); it != digestJobs.constEnd()) {
            FileDigests d(path, folder, digestAhead->take(it.value()));
            digestJobs.erase(it);
            return d;
        }
        return FileDigests(path, folder);
    }
    // Starts the list of digest jobs for the folder's files from `begin` on.
    void startDigestChunk(const rg_WenJianLuJingShuZuLei& files, qint32 begin)
    {
        chunkBegin = sortedOut = begin;
        chunkEnd = std::min(files.count(), begin + kDigestChunkFiles);
        const qint32 n = chunkEnd - chunkBegin;
        // Room for the digests of every larger file and of one earlier file per file.
        digestAhead->startList(2 * qsizetype(n));
        chunkPaths.clear();
        chunkPaths.reserve(n);
        chunkInfo.assign(size_t(n), plat::FileInfo());
        chunkDigests.assign(size_t(n), FileDigests());
        digestJobs.clear();
        chunkIds.clear();
        firstInChunk.clear();
    }
    // For the count at file `index`: takes the stats of the chunk's files up to kSortOutAhead
    // after it and asks for the larger files' digests the count will ask for, in the order it
    // asks. The count's own rules on the stat alone: no test comes before it in such a run, so
    // exactly the files the count digests are asked for (the first of a size once a second comes,
    // and every later one). The count has seen the files before the one it is at; the chunk's own
    // sets hold those sorted out after them. A small file's digests came with its stat: the first
    // of its size keeps them by path until a second comes.
    void sortOutFor(const rg_WenJianLuJingShuZuLei& files, qint32 index)
    {
        counting = index;
        const auto request = [&](const QString& path, qint64 size) {
            if (!digestJobs.contains(path)) {
                const qsizetype index = digestAhead->add(DigestJob{path, true, size, false, walkedFolderOf(path)});
                if (index >= 0)
                    digestJobs.insert(path, index);
            }
        };
        for (const qint32 until = std::min(index + kSortOutAhead, chunkEnd); sortedOut < until; ++sortedOut) {
            const qsizetype k = sortedOut - chunkBegin;
            ReadAheadText taken = ahead->take(sortedOut);
            const auto* step = static_cast<const StatStep*>(taken.step.get());
            chunkPaths.append(step ? step->path : files.rg_GetPath(sortedOut));  // none after a stop
            const DigestAheadResult result = step ? step->result : DigestAheadResult();
            plat::FileInfo& info = chunkInfo[size_t(k)];
            info = result.info;
            const bool found = info.exists() && info.type != plat::FileType::Unknown;
            if (!found || info.size < 1)
                continue;
            const QString& path = chunkPaths.at(k);
            if (result.digested) {
                const plat::WalkedFolder* folder = walkedFolderOf(path).get();
                if (firstOfSize.contains(info.size) || firstInChunk.contains(info.size)) {
                    chunkDigests[size_t(k)] = FileDigests(path, folder, result);
                } else {
                    firstInChunk.insert(info.size, QString());
                    waitingDigests.insert(path, FileDigests(path, folder, result));
                }
                continue;
            }
            const FileId id{info.device, info.inode};
            if (identities.contains(id) || chunkIds.contains(id))
                continue;
            chunkIds.insert(id);
            const auto before = firstOfSize.constFind(info.size);
            if (before != firstOfSize.constEnd()) {
                if (!before.value().isEmpty())
                    request(before.value(), info.size);
                request(path, info.size);
                continue;
            }
            const auto first = firstInChunk.find(info.size);
            if (first == firstInChunk.end()) {
                firstInChunk.insert(info.size, path);
                continue;
            }
            if (!first.value().isEmpty())
                request(std::exchange(first.value(), QString()), info.size);
            request(path, info.size);
        }
        digestAhead->send(kDigestSendBatch);
    }
    int regexFlags() const { return DeelxFlagMultiLine | (ignoreCase ? DeelxFlagIgnoreCase : 0); }
    const QString& patternFor(const QString& keywordText)
    {
        if (!patternReady || keywordText != patternSource) {
            patternSource = keywordText;
            pattern = matchMode <= 4 ? rg_WildcardToRegex(keywordText) : keywordText;
            patternReady = true;
        }
        return pattern;
    }
};

void rg_ZhuChuangKouLei::rg_StartFilter(const QStringList& paths)
{
    if (rg_StartButton.rg_GetCaption() != kIdleCaption) {
        // A run is under way (or stopping): this press, or a drop, asks it to stop.
        rg_StartButton.rg_SetCaption(QStringLiteral("停止中"));
        rg_FilterWalk.m_stopFlag = 1;
        if (m_filterRun)
            m_filterRun->stoppedByUser = true;
        return;
    }
    // Registered until this call returns: a close request stops the run, and the window closes
    // only after the walk and the loops inside it have unwound.
    std::atomic<qint32> closing{0};
    plat::ActiveRuns::Guard guard([this, &closing] {
        closing = 1;
        rg_FilterWalk.m_stopFlag = 1;
    });
    // The panels are checked before the folder is asked for: a setting that cannot work is told
    // before the user has chosen anything.
    rg_StartButton.rg_SetCaption(QStringLiteral("准备数据中.."));
    auto run = std::make_shared<FilterRun>();
    QString folder;
    const bool panelsValid = readFilterPanels(*run);
    if (panelsValid && !closing) {
        rg_StartButton.rg_SetCaption(QStringLiteral("正在选择要筛选的文件夹.."));
        if (paths.isEmpty())
            folder = rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_BrowseForFolder(
                QStringLiteral("选择要筛选的文件夹："), rg_StartButton.tagText(), 0);
    }
    if (panelsValid && (!paths.isEmpty() || !folder.isEmpty()) && !closing) {
        rg_StartButton.rg_SetCaption(QStringLiteral("准备数据中.."));
        rg_FilterWalk.m_stopFlag = 0;
        if (run->dupIndex == 1 && !run->testsBeforeCount()) {
            run->digestAhead = std::make_unique<DigestReadAhead>();
            TextReadAheadOptions options;
            options.readTexts = false;
            options.fileStep = [](const plat::FileRef& file, ReadAheadText&) -> std::unique_ptr<FileStepResult> {
                auto step = std::make_unique<StatStep>();
                step->path = file.path();
                const DigestJob job{file.path(), false, -1, true,
                                    file.folder() ? file.folder()->shared_from_this() : nullptr};
                thread_local QByteArray buffer;  // one per worker
                DigestReadAhead::runJob(job, buffer, step->result);
                return step;
            };
            run->ahead = std::make_unique<TextReadAhead>(options);
        } else {
            auto tests = std::make_shared<FileTests>();
            static_cast<FilterChoices&>(*tests) = *run;
            tests->keywords = rg_Keywords;
            tests->matchAll = rg_MatchAllKeywords;
            tests->matchNone = rg_MatchNoKeyword;
            if (run->textIndex > 0 && run->patternMode())
                tests->pattern = run->patternFor(rg_KeywordCombo.rg_GetText());
            tests->regexFlags = run->regexFlags();
            tests->lengthMin = rg_LengthMin;
            tests->lengthMax = rg_LengthMax;
            tests->startTime = rg_StartTime;
            tests->endTime = rg_EndTime;
            // Every file's text is read (a text test, or the text length without a name test
            // before it): the read-ahead reads it before the tests. Files without any keyword are
            // left undecoded only where such a file fails the test whatever its text: the any and
            // all finder modes (the negated one lists it with its text length).
            const bool textTest = run->textIndex == 2 || run->textIndex == 3;
            tests->textsReadAhead = textTest || (run->lengthIndex == 2 && run->textIndex != 1);
            TextReadAheadOptions options;
            options.readTexts = tests->textsReadAhead;
            options.skipFilesWithoutKeywords = textTest && !run->patternMode() && run->matchMode != 2;
            options.keywords = rg_Keywords;
            options.ignoreCase = run->ignoreCase;
            options.needFullText = run->lengthIndex == 2;
            options.fileStep = [tests](const plat::FileRef& file,
                                       ReadAheadText& read) -> std::unique_ptr<FileStepResult> {
                return testFileOnWorker(*tests, file, read);
            };
            run->ahead = std::make_unique<TextReadAhead>(options);
        }
        rg_StartButton.setTagText(paths.isEmpty() ? folder : QString());
        rg_StartButton.rg_SetCaption(QStringLiteral("正在筛选中.."));
        rg_FilterWalk.m_maxDepth = plat::parseInt32(rg_DepthCombo.rg_GetText());
        // The run only reads the tree: folders are listed ahead while earlier ones are tested, and
        // their files handed to the read-ahead as soon as they are listed.
        rg_FilterWalk.m_listAhead = true;
        if (TextReadAhead* ahead = run->ahead.get())
            rg_FilterWalk.folderListedAhead.bind([ahead](const FolderListedAhead& folder) {
                ahead->addFolderAhead(folder.position, folder.folder, folder.paths, folder.walked);
            });
        rg_ResultList.rg_ClearRows();
        m_listedFolders.clear();
        rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名"));
        const qint32 columns = rg_ResultList.columnCount();
        if (run->dupIndex == 1 || run->dupIndex == 3 || run->dupIndex == 4) {
            const QString title = run->dupIndex == 1 ? QStringLiteral("MD5") : QStringLiteral("特征值");
            if (columns == 5)
                rg_ResultList.rg_InsertColumn(3, title, 200, 5);
            else
                rg_ResultList.rg_SetColumnTitle(3, title);
        } else if (columns != 5 && columns > 3 && rg_ResultList.rowCount() == 0) {
            rg_ResultList.removeColumn(3);
        }

        const quint32 started = plat::tickCount();
        run->lastRedraw = started;  // the first rows show within 200 ms
        m_filterRun = run;
        const QString wildcards = rg_FilterCombo.rg_GetText();
        const qint32 recurse = rg_DepthCombo.rg_GetCurrentIndex() >= 1 ? 1 : 0;
        if (!paths.isEmpty())
            rg_FilterWalk.rg_WalkDroppedPaths(paths, wildcards, recurse, QString());
        else
            rg_FilterWalk.rg_Walk(folder, wildcards, recurse, QString(), 0, 0);
        rg_FilterWalk.folderListedAhead.unbind();  // the walk's workers have ended
        run->unopenedFolders = rg_FilterWalk.unopenedFolders();
        const qint64 hiddenFolders = rg_FilterWalk.hiddenFolders();
        // Links the walk could not follow to what they lead to may be files: they were passed over.
        run->unreadable += rg_FilterWalk.unexaminedFiles();
        if (run->redrawDue)
            redrawFilterRows(*run);
        if ((run->dupIndex == 3 || run->dupIndex == 4) && !rg_SimilarQueue.isEmpty() && !closing) {
            // A stop during the walk ended the listing; what was listed is still compared.
            rg_FilterWalk.m_stopFlag = 0;
            rg_RunDuplicateCompare();
            // Queued files are first read by the compare: those it could not read count too.
            run->unreadable += compareUnreadableCount();
        }
        // A run the user stopped says so: its rows are only those found so far.
        QString summary =
            (run->stoppedByUser ? QStringLiteral("筛选已停止。耗时 ") : QStringLiteral("筛选结束。耗时 ")) +
            rg_FormatDuration(qint64(quint32(plat::tickCount() - started)));
        if (run->unreadable > 0)
            summary += QStringLiteral("，") + QString::number(run->unreadable) + QStringLiteral(" 个文件无法读取");
        if (run->unopenedFolders > 0)
            summary +=
                QStringLiteral("，") + QString::number(run->unopenedFolders) + QStringLiteral(" 个文件夹无法读取");
        if (hiddenFolders > 0)
            summary += QStringLiteral("，") + QString::number(hiddenFolders) + QStringLiteral(" 个隐藏文件夹未读取");
        rg_SetTitleHint(summary);

        run->ahead.reset();  // joins its workers
        run->digestAhead.reset();
        m_filterRun.reset();
        rg_DigestCounts.clear();
        rg_DigestFirstPaths.clear();
        rg_SizeFirstPaths.clear();
        rg_SizeCounts.clear();
        rg_DupCountsByIndex.clear();
        rg_DupPathsByIndex.clear();
        rg_DupIndexList.clear();
        rg_SimilarQueue.clear();
        rg_GroupedFiles.clear();
    }
    rg_StartButton.rg_SetCaption(kIdleCaption);
}

bool rg_ZhuChuangKouLei::readFilterPanels(FilterRun& run)
{
    bool valid = true;
    auto fail = [&valid](const QString& text) {
        showInformation(text);
        valid = false;
    };

    // Text panel.
    run.textIndex = rg_TextOptionGroup.rg_GetCheckedIndex();
    run.matchMode = rg_MatchModeCombo.rg_GetCurrentIndex();
    run.ignoreCase = rg_IgnoreCaseCheck.rg_Checked != 0;
    if (run.textIndex > 0) {
        if (!run.patternMode()) {
            rg_Keywords = keywordLines(rg_KeywordCombo.rg_GetText());
            rg_MatchAllKeywords = run.matchMode == 1 ? 1 : 0;
            rg_MatchNoKeyword = run.matchMode == 2 ? 1 : 0;
        } else {
            // A pattern that does not compile would pass every file in a negated mode.
            const QString& pattern = run.patternFor(rg_KeywordCombo.rg_GetText());
            if (!DeelxTool_Match(rg_Regex.handle(), QString(), pattern, run.regexFlags()))
                fail(QStringLiteral("正则表达式有误：") + DeelxTool_GetLastError());
        }
    }

    // Length panel.
    run.lengthIndex = rg_LengthOptionGroup.rg_GetCheckedIndex();
    run.excludeHtml = rg_ExcludeHtmlTagsCheck.rg_Checked != 0;
    run.excludeBlanks = rg_ExcludeBlanksCheck.rg_Checked != 0;
    if (run.lengthIndex > 0) {
        const QString t = rg_LengthCombo.rg_GetText();
        auto without = [&t](QChar c) { return QString(t).remove(c); };
        if (t.contains(QLatin1Char('-'))) {
            QStringList parts;
            for (QString part : t.split(QLatin1Char('-'))) {
                rg_TrimBlanks(part, 0);
                if (!part.isEmpty())
                    parts.append(part);
            }
            if (parts.size() == 2) {
                rg_LengthMin = plat::parseDouble(parts[0]);
                rg_LengthMax = plat::parseDouble(parts[1]);
            } else {
                fail(QStringLiteral("长度筛选的范围设置错误，出现多个-符号：") + t);
            }
        } else if (t.contains(QLatin1Char('='))) {
            rg_LengthMin = rg_LengthMax = plat::parseDouble(without(QLatin1Char('=')));
        } else if (t.contains(QLatin1Char('>'))) {
            rg_LengthMin = plat::parseDouble(without(QLatin1Char('>')));
            rg_LengthMax = kNoUpperBound;
        } else if (t.contains(QLatin1Char('<'))) {
            rg_LengthMin = 0;
            rg_LengthMax = plat::parseDouble(without(QLatin1Char('<')));
        } else {
            qint32 band = 10;
            double value = 0;
            const qsizetype percent = t.indexOf(QLatin1Char('%'));
            if (percent < 0) {
                value = plat::parseDouble(t);
            } else {
                band = plat::parseInt32(QStringView(t).left(percent));
                value = plat::parseDouble(QStringView(t).mid(percent + 1));
            }
            if (band < 1 || band > 100) {
                fail(QStringLiteral("长度筛选的约等百分比设置有误，百分之为%1到%100：") + t);
            } else {
                const double half = value / 100 * band * 0.5;
                rg_LengthMin = value - half;
                rg_LengthMax = value + half;
            }
        }
        const qint32 unit = rg_UnitCombo.rg_GetCurrentIndex();
        if (run.lengthIndex == 1 && unit > 0) {
            const double scale = std::pow(1024.0, unit);
            rg_LengthMin *= scale;
            if (rg_LengthMax != kNoUpperBound)
                rg_LengthMax *= scale;
        } else if (run.lengthIndex == 2 || run.lengthIndex == 3) {
            rg_LengthMin = std::trunc(rg_LengthMin);
            rg_LengthMax = std::trunc(rg_LengthMax) == rg_LengthMax ? rg_LengthMax : std::trunc(rg_LengthMax + 1);
        }
    }

    // Time panel.
    run.timeIndex = rg_TimeOptionGroup.rg_GetCheckedIndex();
    run.compareIndex = rg_TimeCompareCombo.rg_GetCurrentIndex();
    if (run.timeIndex > 0) {
        // A text that no template reads, or that names no real moment (day 00, the 30th of
        // February), is an error: neither the previous run's bound nor another range.
        bool parsed = true;
        const QString startText = rg_StartTimeCombo.rg_GetText();
        if (!rg_StartTime.rg_SetFromText(startText) || !rg_StartTime.isCalendarValid()) {
            fail(QStringLiteral("开始时间格式无法识别：") + startText);
            parsed = false;
        }
        const QString endText = rg_EndTimeCombo.rg_GetText();
        if (!rg_EndTime.rg_SetFromText(endText) || !rg_EndTime.isCalendarValid()) {
            fail(QStringLiteral("结束时间格式无法识别：") + endText);
            parsed = false;
        }
        if (parsed) {
            switch (run.compareIndex) {
            case 0: {
                const qint32 code = rg_StartTime.year() == -1 ? 2 : rg_StartTime.hour() == -1 ? 1 : 0;
                if (rg_StartTime.rg_Compare(rg_EndTime, code) == 1)
                    fail(QStringLiteral("开始时间不能大于结束时间！"));
                break;
            }
            case 1:
                if (rg_StartTime.rg_CompareDate(rg_EndTime) == 1)
                    fail(QStringLiteral("开始年月日不能大于结束年月日！"));
                break;
            case 2:
                if (rg_StartTime.rg_CompareTime(rg_EndTime) == 1)
                    fail(QStringLiteral("开始时分秒不能大于结束时分秒！"));
                break;
            default:
                fail(QStringLiteral("时间筛选的比较选项必须设置！"));
                break;
            }
        }
    }
    static const QStringList timeTitles = {QStringLiteral("文件时间"), QStringLiteral("创建时间"),
                                           QStringLiteral("修改时间"), QStringLiteral("访问时间")};
    if (run.timeIndex >= 0 && run.timeIndex < timeTitles.size() &&
        rg_ResultList.rg_GetColumnTitle(2) != timeTitles[run.timeIndex])
        rg_ResultList.rg_SetColumnTitle(2, timeTitles[run.timeIndex]);

    // Duplicate panel.
    run.dupIndex = rg_DuplicateOptionGroup.rg_GetCheckedIndex();
    run.listMode = rg_ListDuplicatesCombo.rg_GetCurrentIndex();
    if (run.dupIndex == 3 || run.dupIndex == 4) {
        const qint32 similarity = plat::parseInt32(rg_SimilarityCombo.rg_GetText());
        if (similarity < 10 || similarity > 100)
            fail(QStringLiteral("相似度必须设置！"));
    }
    return valid;
}

qint32 rg_ZhuChuangKouLei::rg_FilterFolderFiles(rg_VelmoraBianLiZiMuLuLei& walk, rg_WenJianLuJingShuZuLei& files,
                                                const QString& folder)
{
    if (&walk == &rg_FilterWalk)
        return filterFolder(walk, files, folder);
    if (&walk == &rg_MoveToParentWalk)
        return moveFilesToParent(walk, files);
    return 0;
}

qint32 rg_ZhuChuangKouLei::filterFolder(rg_VelmoraBianLiZiMuLuLei& walk, rg_WenJianLuJingShuZuLei& files,
                                        const QString& folder)
{
    const std::shared_ptr<FilterRun> keep = m_filterRun;
    if (!keep)
        return 0;  // no run under way
    FilterRun& run = *keep;
    // The folder in the title: the first one at once, then at most every 100 ms (a tree of many
    // small folders would spend its time retitling the window).
    const quint32 now = plat::tickCount();
    if (!run.titled || quint32(now - run.lastTitle) >= 100) {
        rg_SetTitleHint(QStringLiteral("正在筛选文件夹 >> ") + plat::displayPath(folder));
        run.titled = true;
        run.lastTitle = now;
    }
    if (files.count() == 0)
        return 0;
    // The folder the rows name, as the walk listed it: a delete acts in it only while it is still
    // that folder. Noted at its first file that passed the tests (only such files become rows, or the
    // first of a duplicate group that a later row brings along). Loose files of dropped paths come
    // without one: their folders as they are now.
    const std::optional<plat::FolderIdentity> listed = walk.listedFolderIdentity();
    bool folderNoted = false;
    auto noteFolderOf = [&](const QString& path) {
        if (!listed) {
            m_listedFolders.noteAsFoundNow(rg_GetParentPath(path));
        } else if (!folderNoted) {
            m_listedFolders.note(rg_GetParentPath(path), *listed);
            folderNoted = true;
        }
    };
    rg_ResultList.rg_AutoRedraw = 0;
    const qint32 rowsBefore = rg_ResultList.rowCount();
    const bool similarity = run.dupIndex == 3 || run.dupIndex == 4;

    // The rows found so far go to the list at once (the count keeps a title of thousands).
    auto flushRows = [&] {
        if (run.pendingRows.empty())
            return;
        const qint32 before = rg_ResultList.rowCount();
        rg_ResultList.appendRowRecords(run.pendingRows);
        const qint32 rows = rg_ResultList.rowCount();
        if (rows / 3000 != before / 3000)
            rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名 (") + QString::number(rows) + QLatin1Char(')'));
    };

    // Whether a listed file's entry is a link, looked at in its folder as the walk held it.
    auto isLink = [&run](const QString& path) {
        return plat::statPath(plat::FileRef(path, run.walkedFolderOf(path)), false).type == plat::FileType::Symlink;
    };
    // A file counted under `counted` met again under `path`: when the former is a link and the latter
    // is not, the file is shown by the latter, in the rows it has already and in those to come.
    auto preferPathThatIsNoLink = [&](const QString& counted, const QString& path) {
        if (!isLink(counted) || isLink(path))
            return false;
        run.shownAs.insert(counted, path);
        if (!run.rowPaths.remove(counted))
            return true;  // no row shows it: only the rows to come change
        run.rowPaths.insert(path);
        flushRows();  // its rows may still wait for the list
        const QString linkName = rg_GetFileName(counted);
        const QString linkFolder = rg_GetParentPath(counted);
        const qint32 folderColumn = rg_FolderColumn();
        std::vector<qint32> rows;
        rg_ResultList.visitRows([&](qint32 row, const rg_VelmoraChaoLieKuang1::Row& data) {
            if (rg_VelmoraChaoLieKuang1::rg_GetCellTextOfBuffer(data, 0) == linkName &&
                rg_VelmoraChaoLieKuang1::rg_GetCellTextOfBuffer(data, folderColumn) == linkFolder)
                rows.push_back(row);
        });
        for (const qint32 row : rows) {
            rg_ResultList.rg_SetCellText(row, 0, rg_GetFileName(path));
            rg_ResultList.rg_SetCellText(row, folderColumn, rg_GetParentPath(path));
        }
        if (!rows.empty())
            run.redrawDue = true;
        return true;
    };

    // A file that passed the tests: the duplicate count (in walk order), then its rows or its place
    // in the compare's queue. `row` is the row the workers built for it, if any.
    auto countAndList = [&](FileFacts& file, double fileTime, qint32 textLength, ListRow&& row) {
        // A file whose stat failed counts as unreadable: its size is unknown, not 0. Every duplicate
        // run leaves it out: not knowing which file it is, a compare could pair it with another path
        // of itself. A run without one lists it by its name.
        if (file.unexaminable()) {
            ++run.unreadable;
            if (run.dupIndex != 0)
                return;
        }
        noteFolderOf(file.path());
        QString digest;
        QString firstToo;
        if (run.dupIndex == 1 || run.dupIndex == 2) {
            const qint64 size = file.size();
            if (size < 1)
                return;  // empty files are never counted
            const FileId id{file.info().device, file.info().inode};
            if (const auto counted = run.identities.find(id); counted != run.identities.end()) {
                // Another path of a file already counted.
                if (preferPathThatIsNoLink(counted.value(), file.path()))
                    counted.value() = file.path();
                return;
            }
            run.identities.insert(id, file.path());
            if (run.dupIndex == 1) {
                // Whole digests are taken only where they can meet: a file whose size, or whose
                // first block among the files of its size, is new cannot have a digest seen
                // before. Its digest waits until a second file of its kind comes; the rows and their
                // order stay those of digesting every file. A file gone before it was read is no read
                // failure.
                auto countWhole = [&](const FileDigests& d, QString& hex, QString& firstToo) {
                    if (const plat::ReadStatus status = d.wholeFile(hex); status != plat::ReadStatus::Ok) {
                        run.unreadable += plat::isReadFailure(status) ? 1 : 0;
                        return false;
                    }
                    return countDuplicate(rg_DigestCounts, rg_DigestFirstPaths, hex, d.path, run.listMode, firstToo);
                };
                auto first = run.firstOfSize.find(size);
                if (first == run.firstOfSize.end()) {
                    run.firstOfSize.insert(size, file.path());
                    return;
                }
                const QString waiting = std::exchange(first.value(), QString());
                if (size > kFirstBlockBytes) {
                    QHash<BlockKey, WaitingFile>& blocks = run.firstOfBlock;
                    BlockKey key;
                    key.size = size;
                    if (!waiting.isEmpty()) {
                        const FileDigests w = run.digestsOf(waiting);
                        if (const plat::ReadStatus status = w.firstBlock(key.digits); status == plat::ReadStatus::Ok)
                            blocks.insert(key, w.waiting());
                        else
                            run.unreadable += plat::isReadFailure(status) ? 1 : 0;
                    }
                    const FileDigests own = run.digestsOf(file.path());
                    if (const plat::ReadStatus status = own.firstBlock(key.digits); status != plat::ReadStatus::Ok) {
                        run.unreadable += plat::isReadFailure(status) ? 1 : 0;
                        return;
                    }
                    auto sameBlock = blocks.find(key);
                    if (sameBlock == blocks.end()) {
                        blocks.insert(key, own.waiting());
                        return;
                    }
                    const WaitingFile blockWaiting = std::exchange(sameBlock.value(), WaitingFile());
                    if (!blockWaiting.path.isEmpty()) {
                        QString hex, unused;
                        countWhole(FileDigests(blockWaiting), hex, unused);
                    }
                    if (!countWhole(own, digest, firstToo))
                        return;
                } else {
                    if (!waiting.isEmpty()) {
                        QString hex, unused;
                        countWhole(run.digestsOf(waiting), hex, unused);
                    }
                    if (!countWhole(run.digestsOf(file.path()), digest, firstToo))
                        return;
                }
            } else if (!countDuplicate(rg_SizeCounts, rg_SizeFirstPaths, size, file.path(), run.listMode, firstToo)) {
                return;
            }
        }

        if (similarity) {
            // One file is never similar to itself: its other paths are not queued, and a file queued
            // under a link is compared, and shown, under its own path once that comes.
            if (file.found()) {
                const FileId id{file.info().device, file.info().inode};
                if (const auto queued = run.queuedAt.constFind(id); queued != run.queuedAt.constEnd()) {
                    QString& shown = rg_SimilarQueue[queued.value()];
                    if (isLink(shown) && !isLink(file.path()))
                        shown = file.path();
                    return;
                }
                run.queuedAt.insert(id, qint32(rg_SimilarQueue.size()));
            }
            rg_SimilarQueue.append(file.path());
            return;
        }
        const QString* digestCell = run.dupIndex == 1 ? &digest : nullptr;
        run.pendingRows.push_back(row.isNull() ? filterRow(file, fileTime, run.timeIndex, digestCell, textLength)
                                               : std::move(row));
        if (run.dupIndex == 1 || run.dupIndex == 2)
            run.rowPaths.insert(file.path());
        if (!firstToo.isEmpty()) {
            const QString firstPath = run.shownAs.value(firstToo, firstToo);
            FileFacts first(firstPath, run.walkedFolderOf(firstPath).get());
            run.pendingRows.push_back(filterRow(first, -1, run.timeIndex, digestCell, -1));
            run.rowPaths.insert(first.path());
        }
        if (run.pendingRows.size() >= kRowBatch)
            flushRows();
    };

    // The files of the folders after this one were handed to the read-ahead as the walk's workers
    // listed them: the workers do not idle at the folder's end.
    if (const std::shared_ptr<const plat::WalkedFolder>& walked = walk.walkedFolder())
        run.walkedFolders.insert(folder, walked);
    if (run.ahead)
        run.ahead->startFolder(files, folder, walk.eventPosition(), walk.walkedFolder());
    run.chunkBegin = run.chunkEnd = run.sortedOut = 0;
    for (qint32 i = 0; i < files.count(); ++i) {
        plat::pumpIfDue();  // a stop press arrives here
        if (!run.digestAhead) {
            ReadAheadText result = run.ahead->take(i);
            auto* verdict = static_cast<FileVerdict*>(result.step.get());
            if (verdict) {
                if (verdict->unreadable)
                    ++run.unreadable;
                if (verdict->passed) {
                    FileFacts file(files.rg_GetPath(i), verdict->info);
                    countAndList(file, verdict->fileTime, verdict->textLength, std::move(verdict->row));
                }
            }
        } else {
            // A digest run with no test before the count: the stats and small files' digests come
            // from the read-ahead's step, larger files' digests from the lists of digest jobs.
            if (i == run.chunkEnd)
                run.startDigestChunk(files, i);
            run.sortOutFor(files, i);
            const qsizetype k = i - run.chunkBegin;
            FileFacts file(run.chunkPaths.at(k), run.chunkInfo[size_t(k)]);
            countAndList(file, -1, -1, ListRow());
        }
        // A large folder shows its rows as they come, at most every 200 ms.
        if (!run.pendingRows.empty() && quint32(plat::tickCount() - run.lastRedraw) >= 200) {
            flushRows();
            redrawFilterRows(run);
        }
        if (walk.m_stopFlag) {
            if (run.ahead)
                run.ahead->stop();
            if (run.digestAhead)
                run.digestAhead->stop();
            break;
        }
    }
    flushRows();

    rg_ResultList.rg_AutoRedraw = 1;
    if (similarity) {
        // The count of queued files, at most every 100 ms as the title.
        if (!run.counted || quint32(plat::tickCount() - run.lastCount) >= 100) {
            rg_StartButton.rg_SetCaption(QStringLiteral("文件列举中 (") + QString::number(rg_SimilarQueue.size()) +
                                         QLatin1Char(')'));
            run.counted = true;
            run.lastCount = plat::tickCount();
        }
    } else {
        if (rg_ResultList.rowCount() != rowsBefore)
            run.redrawDue = true;
        // A tree of many small folders would spend its time redrawing the whole list after every
        // folder: the list follows at most every 200 ms, and once more when the walk has ended.
        if (run.redrawDue && (!run.redrawn || quint32(plat::tickCount() - run.lastRedraw) >= 200))
            redrawFilterRows(run);
    }
    return 0;
}

std::shared_ptr<const plat::WalkedFolder> rg_ZhuChuangKouLei::walkedFolderOf(const QString& path) const
{
    return m_filterRun ? m_filterRun->walkedFolderOf(path) : nullptr;
}

void rg_ZhuChuangKouLei::redrawFilterRows(FilterRun& run)
{
    rg_ResultList.rg_LayoutAndRedraw(0, 1);
    rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名 (") + QString::number(rg_ResultList.rowCount()) +
                                           QLatin1Char(')'));
    run.redrawDue = false;
    run.redrawn = true;
    run.lastRedraw = plat::tickCount();
}

namespace {

// Moves or copies a file into the folder under its own name, or under the first free
// "name (n).ext" when that name is taken: nothing is overwritten. A file that already is its own
// target stays; so does one whose target cannot be examined. True when the file was moved or copied.
bool placeInFolder(const plat::ListedEntry& entry, const QString& folder, bool copy,
                   const std::function<bool()>& keepGoing, QString& failure)
{
    const QString& source = entry.path;
    const QString target = plat::joinPath(folder, rg_GetFileName(source));
    const plat::FileInfo from = plat::statPath(source, false);
    const plat::FileInfo at = plat::statPath(target, false);
    if (!from.exists() || at.type == plat::FileType::Unknown ||
        (at.exists() && at.device == from.device && at.inode == from.inode))
        return false;
    if (!plat::makeFolderChain(plat::UserPath(folder)))
        return false;
    // A name taken by another between the choice and the move is chosen again; a failure that left
    // the name free, or holding what looks like this file's own copy, is the file's failure: it is
    // not copied a second time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const FreeName free = freeNameBeside(target, {.keepGoing = keepGoing});
        if (free.path.isEmpty())
            return false;
        if (rg_CopyOrMovePath(entry, plat::UserPath(free.path), !copy, false))
            return true;
        failure = lastTransferFailure();
        const plat::FileInfo now = plat::statPath(free.path, false);
        if (!now.exists() ||
            (now.type == from.type && now.size == from.size && now.modificationTime == from.modificationTime))
            return false;
    }
    return false;
}

}  // namespace

qint32 rg_ZhuChuangKouLei::moveFilesToParent(rg_VelmoraBianLiZiMuLuLei& walk, rg_WenJianLuJingShuZuLei& files)
{
    // The chosen folder's own files are where they are to go.
    if (walk.eventPosition().size() == 1)
        return 0;
    const qint32 n = files.count();
    m_moveToParentFiles += n;
    const bool copy = rg_MoveToParentCopyMode != 0;
    const QString word = copy ? QStringLiteral("复制 ") : QStringLiteral("移动 ");
    // Each file is taken in the folder the walk found it in.
    const std::optional<plat::FolderIdentity> walked = walk.listedFolderIdentity();
    for (qint32 i = 0; i < n && rg_MoveToParentState != 2; ++i) {
        plat::pumpIfDue();
        const QString source = files.rg_GetPath(i);
        const plat::ListedEntry entry{source, walked};
        QString failure;
        if (placeInFolder(
                entry, rg_MoveToParentFolder, copy,
                [this] {
                    plat::pumpIfDue();
                    return rg_MoveToParentState != 2;
                },
                failure))
            ++rg_MoveToParentCount;
        else if (!failure.isEmpty())
            m_moveToParentFailures.append(plat::trashFailureLine(source, failure));
        rg_SetTitleHint(QStringLiteral("(") + QString::number(n) + QLatin1Char(':') + QString::number(i + 1) +
                        QStringLiteral(") 已") + word + QString::number(rg_MoveToParentCount) +
                        QStringLiteral(" 个文件..") + shownName(source));
    }
    return 0;
}

void rg_ZhuChuangKouLei::rg_AddDroppedFilesToList(const QStringList& paths)
{
    plat::ui::asyncKeyState(plat::ui::VkControl);
    if (plat::ui::asyncKeyState(plat::ui::VkControl) == 0) {
        rg_ResultList.rg_ClearRows();
        m_listedFolders.clear();
        rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名"));
    }
    // Column 3 of a digest or similarity run stays empty, so every cell stands under its title.
    const bool extraColumn = rg_ResultList.columnCount() > 5;
    for (const QString& dropped : paths) {
        const QString path = rg_RemoveTrailingBackslash(dropped);
        const plat::FileInfo info = plat::statPath(path);
        const bool found = info.exists() && info.type != plat::FileType::Unknown;
        const bool folder = !found || info.isDir();
        const qint64 size = folder ? -1 : info.size;
        double time = found ? fileTimeToLocalOleDate(info.modificationTime) : MissingFileOleDate;
        if (time < 1)
            time = currentLocalOleDate();
        rg_VelmoraRiJiShiJianLei value;
        value.rg_SetFromOleDate(time);
        const QString timeText = value.rg_Format(rg_TplDashDateTime);
        const QString sizeText = folder ? QString() : rg_FormatByteSize(size);
        const QString name = rg_GetFileName(path);
        const QString parent = rg_GetParentPath(path);
        m_listedFolders.noteAsFoundNow(parent);
        if (extraColumn)
            rg_ResultList.rg_AddRow(name, folder ? 1 : 0, size, sizeText, timeText, QString(), QString(), parent);
        else
            rg_ResultList.rg_AddRow(name, folder ? 1 : 0, size, sizeText, timeText, QString(), parent);
    }
    rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名 (") + QString::number(rg_ResultList.rowCount()) +
                                           QLatin1Char(')'));
}

}  // namespace rg_Quorin_app
