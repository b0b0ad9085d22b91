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
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace rg_Velmora_MingLingJi {

namespace {

// The sub-folders of a listed folder that a walk enters: those without an exclusion keyword in
// their names, in listing order.
std::vector<QString> foldersToEnter(const FolderScan& scan, const QString& folder, const QString& exclusions)
{
    std::vector<QString> out;
    out.reserve(size_t(scan.folderCount()));
    for (qsizetype i = 0; i < scan.folderCount(); ++i) {
        const QStringView name = scan.folderName(i);
        if (!exclusions.isEmpty() && rg_MatchKeywords(name.toString(), exclusions, 0))
            continue;
        out.push_back(plat::joinPath(folder, name));
    }
    return out;
}

}  // namespace

// A folder as a worker read it: what the walk would learn on opening it, and its scan.
struct rg_VelmoraBianLiZiMuLuLei::Listing {
    bool opened = false;
    bool haveId = false;
    FolderId id{};
    bool pseudo = false;  // on a pseudo file system: not read
    FolderScan scan;
    std::vector<QString> enter;  // the sub-folders the walk enters, when it descends into this one
};

// Lists folders on a few worker threads in walk order, the nearest first, keeping at most
// kMaxListings of them asked for and not yet taken. A listed folder the walk descends into has its
// sub-folders asked for at once, so that deep trees of small folders keep the workers busy.
class rg_VelmoraBianLiZiMuLuLei::ListAhead {
public:
    struct Request {
        WalkKey key;
        QString folder;
        qint32 depth = 0;
        std::shared_ptr<const WalkRule> rule;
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

    // Asks for folders given in walk order; those beyond the bound are left to the caller.
    void request(std::vector<Request> folders)
    {
        {
            std::lock_guard lock(m_mutex);
            for (Request& r : folders)
                if (!add(std::move(r)))
                    break;
        }
        m_work.notify_all();
    }

    // The folder's listing when a worker has read it, left in place; null otherwise. Valid until
    // the walk takes a folder or drops a subtree (only the caller does either).
    const Listing* peek(const WalkKey& key, const QString& folder)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(key);
        return it != m_entries.end() && it->second.folder == folder ? it->second.listing.get() : nullptr;
    }

    // The folder's listing, waiting while a worker reads it; null when it was not asked for or no
    // worker has started on it yet (the caller reads it then). Every folder before it in walk
    // order is dropped: the walk has passed it.
    std::unique_ptr<Listing> take(const WalkKey& key, const QString& folder)
    {
        std::unique_lock lock(m_mutex);
        while (!m_entries.empty() && m_entries.begin()->first < key)
            erase(m_entries.begin());
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
        Entry& entry = it->second;  // stays in place: the workers only fill started entries in
        if (!entry.started || entry.folder != folder) {
            erase(it);
            return nullptr;
        }
        m_done.wait(lock, [&] { return entry.listing != nullptr; });
        std::unique_ptr<Listing> listing = std::move(entry.listing);
        m_entries.erase(it);
        return listing;
    }

    // Drops the folders below one the walk does not enter after all (reached again, or its walk
    // ended).
    void dropBelow(const WalkKey& key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.upper_bound(key);
        while (it != m_entries.end() && it->first.size() > key.size() &&
               std::equal(key.begin(), key.end(), it->first.begin()))
            it = erase(it);
    }

private:
    static constexpr int kMaxWorkers = 4;
    static constexpr qsizetype kMaxListings = 256;
    struct Entry {
        QString folder;
        quint64 ticket = 0;    // tells a worker whether the entry it read for is still there
        bool started = false;  // a worker reads it or has read it
        std::unique_ptr<Listing> listing;
        Request request;  // until started
    };
    using Entries = std::map<WalkKey, Entry>;

    // Under the lock. False when the bound leaves no room for it (nor for what follows it).
    bool add(Request&& r)
    {
        if (m_entries.count(r.key))
            return true;
        if (qsizetype(m_entries.size()) >= kMaxListings) {
            // A farther folder no worker has started on gives up its place.
            if (m_pending.empty() || !(r.key < *m_pending.rbegin()))
                return false;
            erase(m_entries.find(*m_pending.rbegin()));
        }
        WalkKey key = r.key;
        Entry entry;
        entry.folder = r.folder;
        entry.ticket = ++m_tickets;
        entry.request = std::move(r);
        m_pending.insert(key);
        m_entries.emplace(std::move(key), std::move(entry));
        return true;
    }
    // Under the lock. A worker reading the folder drops its listing when done.
    Entries::iterator erase(Entries::iterator it)
    {
        if (!it->second.started)
            m_pending.erase(it->first);
        return m_entries.erase(it);
    }

    void work()
    {
        for (;;) {
            Request r;
            quint64 ticket;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return m_quit || !m_pending.empty(); });
                if (m_quit)
                    return;
                const auto first = m_pending.begin();
                Entry& entry = m_entries.at(*first);
                m_pending.erase(first);
                entry.started = true;
                r = std::move(entry.request);
                ticket = entry.ticket;
            }
            auto listing = std::make_unique<Listing>();
            plat::DirReader reader;
            std::vector<Request> below;
            if (reader.open(r.folder)) {
                listing->opened = true;
                listing->haveId = reader.identity(listing->id.device, listing->id.inode);
                listing->pseudo = reader.onPseudoFileSystem();
                if (!listing->pseudo) {
                    listing->scan.read(reader, r.rule->patterns.get(), r.rule->readsFolders(r.depth), false);
                    if (r.rule->descends(r.depth)) {
                        listing->enter = foldersToEnter(listing->scan, r.folder, r.rule->exclusions);
                        below.reserve(listing->enter.size());
                        for (size_t i = 0; i < listing->enter.size(); ++i) {
                            WalkKey key = r.key;
                            key.push_back(quint32(i));
                            below.push_back({std::move(key), listing->enter[i], r.depth + 1, r.rule});
                        }
                    }
                }
            }
            {
                std::lock_guard lock(m_mutex);
                const auto it = m_entries.find(r.key);
                if (it == m_entries.end() || it->second.ticket != ticket)
                    continue;  // the walk has passed it
                it->second.listing = std::move(listing);
                for (Request& b : below)
                    if (!add(std::move(b)))
                        break;
            }
            m_done.notify_all();
            if (!below.empty())
                m_work.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::set<WalkKey> m_pending;  // asked for, not started; the first is taken first
    Entries m_entries;
    quint64 m_tickets = 0;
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

qint32 rg_VelmoraBianLiZiMuLuLei::fireFilesEventOf(rg_WenJianLuJingShuZuLei& files, const QString& folder,
                                                   std::optional<plat::FolderIdentity> identity)
{
    // A walk nested in the handler has events of its own.
    const std::optional<plat::FolderIdentity> outer = std::exchange(m_eventFolder, identity);
    const qint32 answer = rg_FireFilesEvent(files, folder);
    m_eventFolder = outer;
    return answer;
}

const std::shared_ptr<const rg_VelmoraBianLiZiMuLuLei::WalkRule>&
rg_VelmoraBianLiZiMuLuLei::ruleFor(const QString& exclusions, qint32 recurse, qint32 countsMode)
{
    if (!m_rule || m_rule->patterns != m_patterns || m_rule->exclusions != exclusions || m_rule->recurse != recurse ||
        m_rule->maxDepth != m_maxDepth || m_rule->countsMode != countsMode)
        m_rule = std::make_shared<const WalkRule>(WalkRule{m_patterns, exclusions, recurse, m_maxDepth, countsMode});
    return m_rule;
}

qint32 rg_VelmoraBianLiZiMuLuLei::rg_Walk(const QString& folder, const QString& wildcards, qint32 recurse,
                                          const QString& exclusions, qint32 depth, qint32 countsMode)
{
    const WalkKey key{++m_rootSerial};
    const qint32 result = walkFolder(folder, wildcards, recurse, exclusions, depth, countsMode, key);
    if (m_ahead)
        m_ahead->dropBelow(key);  // a walk nested in a handler leaves nothing behind
    return result;
}

qint32 rg_VelmoraBianLiZiMuLuLei::walkFolder(const QString& folder, const QString& wildcards, qint32 recurse,
                                             const QString& exclusions, qint32 depth, qint32 countsMode,
                                             const WalkKey& key)
{
    if (m_stopFlag)
        return 0;
    Run run(*this);
    while (qsizetype(m_scans.size()) <= run.level())
        m_scans.push_back(std::make_unique<FolderScan>());
    FolderScan& scan = *m_scans[size_t(run.level())];
    scan.clear();

    const NamePatterns& patterns = patternsFor(wildcards);
    const std::shared_ptr<const WalkRule> rule = ruleFor(exclusions, recurse, countsMode);
    const bool listFolders = rule->descends(depth);
    // Listed ahead by a worker, or read here.
    std::unique_ptr<Listing> ahead = m_ahead ? m_ahead->take(key, folder) : nullptr;
    std::optional<plat::FolderIdentity> identity;  // of the folder as it was listed
    if (ahead) {
        if (ahead->opened) {
            if (ahead->haveId && !m_visited.insert(ahead->id).second) {
                m_ahead->dropBelow(key);
                return 1;  // reached again through a bind mount: walked already
            }
            if (ahead->pseudo)
                return 1;
            if (ahead->haveId)
                identity = plat::FolderIdentity{ahead->id.device, ahead->id.inode};
        }
    } else {
        plat::DirReader reader;
        if (reader.open(folder)) {
            FolderId id{};
            const bool haveId = reader.identity(id.device, id.inode);
            if (haveId && !m_visited.insert(id).second)
                return 1;  // reached again through a bind mount: walked already
            if (reader.onPseudoFileSystem())
                return 1;
            if (haveId)
                identity = plat::FolderIdentity{id.device, id.inode};
            scan.read(reader, &patterns, rule->readsFolders(depth));
        }
        // A folder that cannot be read lists nothing; the walk goes on.
    }
    const FolderScan& listed = ahead ? ahead->scan : scan;

    // The sub-folders to enter are listed ahead while this folder's files are handled (most are
    // asked for already, by the worker that listed this folder).
    std::vector<QString> subfolders;
    if (listFolders) {
        subfolders = ahead ? std::move(ahead->enter) : foldersToEnter(listed, folder, exclusions);
        if (!subfolders.empty() && m_listAhead) {
            if (!m_ahead)
                m_ahead = std::make_unique<ListAhead>();
            std::vector<ListAhead::Request> requests;
            requests.reserve(subfolders.size());
            for (size_t i = 0; i < subfolders.size(); ++i) {
                WalkKey sub = key;
                sub.push_back(quint32(i));
                requests.push_back({std::move(sub), subfolders[i], depth + 1, rule});
            }
            m_ahead->request(std::move(requests));
        }
    }

    m_pending.push_back({&subfolders, 0, &key});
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
        fireFilesEventOf(m_files, shown, identity);
    }
    ahead.reset();
    plat::pumpIfDue();

    WalkKey subKey = key;
    subKey.push_back(0);
    for (size_t i = 0; i < subfolders.size(); ++i) {
        m_pending.back().next = i + 1;
        subKey.back() = quint32(i);
        if (!walkFolder(subfolders[i], wildcards, recurse, exclusions, depth + 1, countsMode, subKey))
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
    // Goes through folders in walk order, each with its whole subtree; false at the first folder
    // whose listing is not known yet (so neither is what follows it) or when enough is foreseen.
    const std::function<bool(const std::vector<QString>&, size_t, const WalkKey&)> foresee =
        [&](const std::vector<QString>& folders, size_t from, const WalkKey& parent) {
            WalkKey key = parent;
            key.push_back(0);
            for (size_t i = from; i < folders.size(); ++i) {
                const QString& sub = folders[i];
                key.back() = quint32(i);
                const Listing* listing = m_ahead->peek(key, sub);
                if (!listing)
                    return false;
                if (listing->opened) {
                    // Skipped by the walk as it skips them.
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
                if (files >= maxFiles)
                    return false;
                if (!listing->enter.empty() && !foresee(listing->enter, 0, key))
                    return false;
            }
            return true;
        };
    for (auto level = m_pending.rbegin(); level != m_pending.rend(); ++level)
        if (!foresee(*level->folders, level->next, *level->key))
            break;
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
        fireFilesEventOf(looseFiles, rg_GetParentPath(looseFiles.rg_GetPath(0)), std::nullopt);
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
        fireFilesEventOf(looseFiles, rg_GetParentPath(looseFiles.rg_GetPath(0)), std::nullopt);
    plat::pumpIfDue();
    for (qint32 i = 0; i < folders.count(); ++i)
        if (!rg_Walk(folders.rg_GetPath(i), wildcards, recurse, exclusions, 0, 0))
            return 0;
    return m_stopFlag ? 0 : 1;
}

}  // namespace rg_Velmora_MingLingJi
