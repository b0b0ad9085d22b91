#include "engine/traversal.h"

#include "platform/clock.h"
#include "platform/dir_reader.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "util/keyword_match.h"
#include "util/path_commands.h"

#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace rg_Velmora_MingLingJi {

// A folder as a worker read it: what the walk would learn on opening it, and its scan.
struct rg_VelmoraBianLiZiMuLuLei::Listing {
    bool opened = false;
    bool haveId = false;
    FolderId id{};
    bool pseudo = false;  // on a pseudo file system: not read
    FolderScan scan;
};

// Lists folders on a few worker threads, the nearest first, keeping at most kMaxListings of them
// asked for and not yet taken.
class rg_VelmoraBianLiZiMuLuLei::ListAhead {
public:
    struct Request {
        QString folder;
        std::shared_ptr<const NamePatterns> patterns;
        bool folders = false;
    };

    ListAhead()
    {
        const int n = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMaxWorkers);
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    // Drops what is asked for and waits for the folders being read.
    ~ListAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_pending.clear();
        }
        m_work.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    ListAhead(const ListAhead&) = delete;
    ListAhead& operator=(const ListAhead&) = delete;

    // Asks for the folders in the order they will be taken, ahead of everything asked for before;
    // those beyond the bound are left to the caller.
    void request(std::vector<Request> folders)
    {
        {
            std::lock_guard lock(m_mutex);
            const qsizetype room = std::max<qsizetype>(0, kMaxListings - m_entries.size());
            if (qsizetype(folders.size()) > room)
                folders.resize(size_t(room));
            for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
                if (!m_entries.try_emplace(it->folder).second)
                    continue;
                m_pending.push_front(std::move(*it));
            }
        }
        m_work.notify_all();
    }

    // The folder's listing when a worker has read it, left in place; null otherwise. Valid until
    // the folder is taken (only the caller takes).
    const Listing* peek(const QString& folder)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(folder);
        return it != m_entries.end() ? it->second.listing.get() : nullptr;
    }

    // The folder's listing, waiting while a worker reads it; null when it was not asked for or no
    // worker has started on it yet (the caller reads it then).
    std::unique_ptr<Listing> take(const QString& folder)
    {
        std::unique_lock lock(m_mutex);
        const auto it = m_entries.find(folder);
        if (it == m_entries.end())
            return nullptr;
        Entry& entry = it->second;  // stays in place: the workers only fill entries in
        if (!entry.running && !entry.listing) {
            m_pending.erase(
                std::find_if(m_pending.begin(), m_pending.end(), [&](const Request& r) { return r.folder == folder; }));
            m_entries.erase(it);
            return nullptr;
        }
        m_done.wait(lock, [&] { return entry.listing != nullptr; });
        std::unique_ptr<Listing> listing = std::move(entry.listing);
        m_entries.erase(folder);
        return listing;
    }

private:
    static constexpr int kMaxWorkers = 4;
    static constexpr qsizetype kMaxListings = 256;
    struct Entry {
        bool running = false;
        std::unique_ptr<Listing> listing;
    };

    void work()
    {
        for (;;) {
            Request r;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return m_quit || !m_pending.empty(); });
                if (m_quit)
                    return;
                r = std::move(m_pending.front());
                m_pending.pop_front();
                m_entries.at(r.folder).running = true;
            }
            auto listing = std::make_unique<Listing>();
            plat::DirReader reader;
            if (reader.open(r.folder)) {
                listing->opened = true;
                listing->haveId = reader.identity(listing->id.device, listing->id.inode);
                listing->pseudo = reader.onPseudoFileSystem();
                if (!listing->pseudo)
                    listing->scan.read(reader, r.patterns.get(), r.folders, false);
            }
            {
                std::lock_guard lock(m_mutex);
                m_entries.at(r.folder).listing = std::move(listing);
            }
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Request> m_pending;  // the front is taken first
    std::unordered_map<QString, Entry> m_entries;
    std::vector<std::thread> m_threads;
    bool m_quit = false;
};

rg_VelmoraBianLiZiMuLuLei::Run::Run(rg_VelmoraBianLiZiMuLuLei& walker) : m_walker(walker), m_level(walker.m_nesting)
{
    if (walker.m_nesting++ == 0)
        walker.m_visited.clear();
}

rg_VelmoraBianLiZiMuLuLei::Run::~Run()
{
    if (--m_walker.m_nesting == 0) {
        m_walker.m_visited.clear();
        m_walker.m_ahead.reset();  // no worker outlives the walk
    }
}

rg_VelmoraBianLiZiMuLuLei::rg_VelmoraBianLiZiMuLuLei() = default;

rg_VelmoraBianLiZiMuLuLei::rg_VelmoraBianLiZiMuLuLei(const rg_VelmoraBianLiZiMuLuLei& other)
    : m_stopFlag(other.m_stopFlag), m_maxDepth(other.m_maxDepth), m_namesMode(other.m_namesMode),
      m_listAhead(other.m_listAhead)
{
}

rg_VelmoraBianLiZiMuLuLei& rg_VelmoraBianLiZiMuLuLei::operator=(const rg_VelmoraBianLiZiMuLuLei& other)
{
    m_stopFlag = other.m_stopFlag;
    m_maxDepth = other.m_maxDepth;
    m_namesMode = other.m_namesMode;
    m_listAhead = other.m_listAhead;
    return *this;
}

rg_VelmoraBianLiZiMuLuLei::~rg_VelmoraBianLiZiMuLuLei()
{
    rg_FolderFilesListed.unbind();
    rg_FolderCounted.unbind();
}

bool rg_VelmoraBianLiZiMuLuLei::operator==(const rg_VelmoraBianLiZiMuLuLei& other) const
{
    return m_stopFlag == other.m_stopFlag && m_maxDepth == other.m_maxDepth && m_namesMode == other.m_namesMode &&
           m_listAhead == other.m_listAhead;
}

const NamePatterns& rg_VelmoraBianLiZiMuLuLei::patternsFor(const QString& wildcards)
{
    if (!m_patterns || wildcards != m_patternText) {
        m_patterns = std::make_shared<const NamePatterns>(wildcards);
        m_patternText = wildcards;
    }
    return *m_patterns;
}

qint32 rg_VelmoraBianLiZiMuLuLei::rg_FireFilesEvent(rg_WenJianLuJingShuZuLei& files, const QString& folder)
{
    return rg_FolderFilesListed.fireOr(0, *this, files, folder);
}

qint32 rg_VelmoraBianLiZiMuLuLei::rg_Walk(const QString& folder, const QString& wildcards, qint32 recurse,
                                          const QString& exclusions, qint32 depth, qint32 countsMode)
{
    if (m_stopFlag)
        return 0;
    Run run(*this);
    while (qsizetype(m_scans.size()) <= run.level())
        m_scans.push_back(std::make_unique<FolderScan>());
    FolderScan& scan = *m_scans[size_t(run.level())];
    scan.clear();

    const bool listFolders = recurse && (m_maxDepth == 0 || m_maxDepth >= depth + 1);
    const NamePatterns& patterns = patternsFor(wildcards);
    // Listed ahead by a worker, or read here.
    std::unique_ptr<Listing> ahead = m_ahead ? m_ahead->take(folder) : nullptr;
    if (ahead) {
        if (ahead->opened) {
            if (ahead->haveId && !m_visited.insert(ahead->id).second)
                return 1;  // reached again through a bind mount: walked already
            if (ahead->pseudo)
                return 1;
        }
    } else {
        plat::DirReader reader;
        if (reader.open(folder)) {
            FolderId id{};
            if (reader.identity(id.device, id.inode) && !m_visited.insert(id).second)
                return 1;  // reached again through a bind mount: walked already
            if (reader.onPseudoFileSystem())
                return 1;
            scan.read(reader, &patterns, listFolders || countsMode);
        }
        // A folder that cannot be read lists nothing; the walk goes on.
    }
    const FolderScan& listed = ahead ? ahead->scan : scan;

    // The sub-folders to enter are listed ahead while this folder's files are handled.
    std::vector<QString> subfolders;
    if (listFolders) {
        for (qsizetype i = 0; i < listed.folderCount(); ++i) {
            const QStringView name = listed.folderName(i);
            if (!exclusions.isEmpty() && rg_MatchKeywords(name.toString(), exclusions, 0))
                continue;
            subfolders.push_back(plat::joinPath(folder, name));
        }
        if (!subfolders.empty() && m_listAhead) {
            if (!m_ahead)
                m_ahead = std::make_unique<ListAhead>();
            const bool childListsFolders = recurse && (m_maxDepth == 0 || m_maxDepth >= depth + 2);
            std::vector<ListAhead::Request> requests;
            requests.reserve(subfolders.size());
            for (const QString& sub : subfolders)
                requests.push_back({sub, m_patterns, childListsFolders || countsMode != 0});
            m_ahead->request(std::move(requests));
        }
    }

    m_pending.push_back({&subfolders, 0});
    struct PopPending {
        std::vector<Pending>& pending;
        ~PopPending() { pending.pop_back(); }
    } popPending{m_pending};

    const QString shown = rg_RemoveTrailingBackslash(folder);
    const QString withSlash = rg_AddTrailingBackslash(folder);
    if (countsMode) {
        const qint32 files = qint32(listed.fileCount());
        const qint32 folders = qint32(listed.folderCount());
        if (files != 0 || folders != 0)
            rg_FolderCounted.fire(*this, files, folders, shown);
    } else {
        m_files.rg_Clear(0);
        m_files.setPrefix(m_namesMode ? withSlash : QString());
        listed.appendFiles(m_files, m_namesMode != 0, withSlash);
        rg_FireFilesEvent(m_files, shown);
    }
    ahead.reset();
    plat::pumpIfDue();

    for (size_t i = 0; i < subfolders.size(); ++i) {
        m_pending.back().next = i + 1;
        if (!rg_Walk(subfolders[i], wildcards, recurse, exclusions, depth + 1, countsMode))
            return 0;
    }
    return 1;
}

std::vector<std::pair<QString, QStringList>>
rg_VelmoraBianLiZiMuLuLei::rg_FilesAhead(qsizetype maxFiles, const std::function<bool(const QString&)>& needPaths)
{
    std::vector<std::pair<QString, QStringList>> out;
    if (!m_ahead)
        return out;
    std::unordered_set<FolderId, FolderIdHash> seen;
    qsizetype files = 0;
    rg_WenJianLuJingShuZuLei list;
    for (auto level = m_pending.rbegin(); level != m_pending.rend(); ++level) {
        for (size_t i = level->next; i < level->folders->size(); ++i) {
            const QString& sub = (*level->folders)[i];
            const Listing* listing = m_ahead->peek(sub);
            if (!listing)
                return out;  // not known yet, and so neither is what follows it
            if (listing->opened) {
                // Skipped by the walk as rg_Walk skips them.
                if (listing->haveId && (m_visited.count(listing->id) || !seen.insert(listing->id).second))
                    continue;
                if (listing->pseudo)
                    continue;
            }
            if (listing->scan.fileCount() > 0) {
                const QString shown = rg_RemoveTrailingBackslash(sub);
                QStringList paths;
                if (needPaths(shown)) {
                    const QString withSlash = rg_AddTrailingBackslash(sub);
                    list.rg_Clear(0);
                    list.setPrefix(m_namesMode ? withSlash : QString());
                    listing->scan.appendFiles(list, m_namesMode != 0, withSlash);
                    paths.reserve(list.count());
                    for (qint32 k = 0; k < list.count(); ++k)
                        paths.append(list.rg_GetPath(k));
                }
                files += listing->scan.fileCount();
                out.emplace_back(shown, std::move(paths));
            }
            // Its own sub-folders come next, and they are listed only when the walk enters it.
            if (listing->scan.folderCount() > 0 || files >= maxFiles)
                return out;
        }
    }
    return out;
}

qint32 rg_VelmoraBianLiZiMuLuLei::rg_WalkFolders(rg_WenJianLuJingShuZuLei& looseFiles,
                                                 rg_WenJianLuJingShuZuLei& folders, const QString& wildcards,
                                                 qint32 /*unused*/, const QString& exclusions)
{
    if (m_stopFlag)
        return 0;
    Run run(*this);
    if (!looseFiles.isEmpty())
        rg_FireFilesEvent(looseFiles, rg_GetParentPath(looseFiles.rg_GetPath(0)));
    plat::pumpIfDue();
    for (qint32 i = 0; i < folders.count(); ++i)
        if (!rg_Walk(folders.rg_GetPath(i), wildcards, 1, exclusions, 0, 0))
            return 0;
    return m_stopFlag ? 0 : 1;
}

qint32 rg_VelmoraBianLiZiMuLuLei::rg_WalkDroppedPaths(const QStringList& paths, const QString& wildcards,
                                                      qint32 recurse, const QString& exclusions)
{
    if (m_stopFlag)
        return 0;
    Run run(*this);
    rg_WenJianLuJingShuZuLei looseFiles;
    rg_WenJianLuJingShuZuLei folders;
    QSet<QString> given;
    for (const QString& raw : paths) {
        const QString path = rg_RemoveTrailingBackslash(raw);
        if (path.isEmpty() || given.contains(path))
            continue;
        given.insert(path);
        const plat::FileInfo info = plat::statPath(path);
        if (info.isFile())
            looseFiles.rg_AddPath(path);
        else if (info.isDir() || info.type == plat::FileType::Missing || info.type == plat::FileType::Unknown)
            folders.rg_AddPath(path);  // one that cannot be read is walked, and lists nothing
        // FIFOs, sockets and devices are never files.
    }
    if (!looseFiles.isEmpty())
        rg_FireFilesEvent(looseFiles, rg_GetParentPath(looseFiles.rg_GetPath(0)));
    plat::pumpIfDue();
    for (qint32 i = 0; i < folders.count(); ++i)
        if (!rg_Walk(folders.rg_GetPath(i), wildcards, recurse, exclusions, 0, 0))
            return 0;
    return m_stopFlag ? 0 : 1;
}

}  // namespace rg_Velmora_MingLingJi
