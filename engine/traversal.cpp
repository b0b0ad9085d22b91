#include "engine/traversal.h"

#include "platform/clock.h"
#include "platform/dir_reader.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/walked_folder.h"
#include "util/keyword_match.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>

namespace rg_Velmora_MingLingJi {

namespace {

const WalkPosition kNoPosition;

}  // namespace

// A folder of a walk: made when the folder it is in was listed (or for a root), then listed once,
// by a worker or by the walk.
struct rg_VelmoraBianLiZiMuLuLei::Node {
    WalkPosition position;
    QString folder;
    qint32 depth = 0;
    std::shared_ptr<const WalkRule> rule;
    // The root as held (null: it could not be opened, rootError says why), and where the folder lies
    // below it; a folder below the root is opened only while it is the inode its listing named.
    std::shared_ptr<const plat::WalkRoot> root;
    int rootError = 0;
    QByteArray relative;
    std::optional<quint64> listedInode;
    // Waiting: not started; Listing: a worker reads it; Listed: a worker has read it; Claimed: the
    // walk reads it itself (no worker will); Dropped: not wanted any more. Under the list-ahead's
    // lock.
    enum class State { Waiting, Listing, Listed, Claimed, Dropped };
    State state = State::Waiting;
    // What reading it found: written by whoever reads it, read by the walk once it is its own.
    bool opened = false;
    bool unreadable = false;  // there, but it could not be opened
    bool haveId = false;
    FolderId id{};
    bool pseudo = false;  // on a pseudo file system: not read
    // The device of the folder it is in (that folder is on no pseudo file system), when known.
    std::optional<quint64> parentDevice;
    FolderScan scan;
    std::vector<std::shared_ptr<Node>> below;  // the sub-folders the walk enters, in order
    // Files mode, a folder with files: the folder as listed, in which they are read and acted on.
    std::shared_ptr<const plat::WalkedFolder> walked;
};

bool rg_VelmoraBianLiZiMuLuLei::openNode(plat::DirReader& reader, const Node& node, std::optional<FolderId>& id)
{
    id.reset();
    if (!node.root) {
        errno = node.rootError;
        return false;
    }
    // A folder that is now a link (ELOOP), or another folder than the one listed, is gone.
    const bool opened = node.relative.isEmpty() ? reader.openRoot(*node.root)
                                                : reader.openBeneath(*node.root, node.relative, node.folder);
    if (!opened) {
        if (errno == ELOOP)
            errno = ENOENT;
        return false;
    }
    FolderId found;
    if (reader.identity(found.device, found.inode))
        id = found;
    if (node.listedInode && !(id && id->inode == *node.listedInode) &&
        !plat::isListedFolder(reader.descriptor(), *node.listedInode)) {
        reader.close();
        id.reset();
        errno = ENOENT;
        return false;
    }
    return true;
}

void rg_VelmoraBianLiZiMuLuLei::listNode(Node& node, bool onWorker, const std::atomic<bool>* cancel)
{
    plat::DirReader reader;
    std::optional<FolderId> id;
    if (!openNode(reader, node, id)) {
        // A folder that cannot be read lists nothing; the walk goes on.
        node.unreadable = errno != ENOENT && errno != ENOTDIR;
        return;
    }
    node.opened = true;
    node.haveId = id.has_value();
    if (id)
        node.id = *id;
    // On the device of the folder it is in, it is on that folder's file system.
    node.pseudo = !(node.haveId && node.parentDevice == node.id.device) && reader.onPseudoFileSystem();
    if (node.pseudo)
        return;
    const WalkRule& rule = *node.rule;
    node.scan.read(reader, rule.patterns.get(), rule.readsFolders(node.depth), !onWorker, cancel);
    if (!rule.countsMode && node.scan.fileCount() > 0) {
        std::optional<plat::FolderIdentity> identity;
        if (node.haveId)
            identity = plat::FolderIdentity{node.id.device, node.id.inode};
        node.walked = std::make_shared<const plat::WalkedFolder>(node.root, node.relative,
                                                                 rg_RemoveTrailingBackslash(node.folder), identity);
    }
    if (!rule.descends(node.depth))
        return;
    // The sub-folders without an exclusion keyword in their names, in listing order.
    node.below.reserve(size_t(node.scan.folderCount()));
    for (qsizetype i = 0; i < node.scan.folderCount(); ++i) {
        const QStringView name = node.scan.folderName(i);
        if (!rule.exclusions.isEmpty() && rg_MatchKeywords(name.toString(), rule.exclusions, 0))
            continue;
        auto sub = std::make_shared<Node>();
        sub->position.reserve(node.position.size() + 1);
        sub->position = node.position;
        sub->position.push_back(quint32(node.below.size()));
        sub->folder = plat::joinPath(node.folder, name);
        sub->depth = node.depth + 1;
        sub->rule = node.rule;
        sub->root = node.root;
        sub->relative = node.relative;
        if (!sub->relative.isEmpty())
            sub->relative.append('/');
        sub->relative.append(plat::pathToBytes(name));
        sub->listedInode = node.scan.folderInode(i);
        if (node.haveId)
            sub->parentDevice = node.id.device;
        node.below.push_back(std::move(sub));
    }
}

void rg_VelmoraBianLiZiMuLuLei::tellListedAhead(const Node& node) const
{
    if (!folderListedAhead.isBound())
        return;
    FolderListedAhead ahead;
    ahead.position = node.position;
    ahead.folder = rg_RemoveTrailingBackslash(node.folder);
    ahead.walked = node.walked;
    const QString withSlash = rg_AddTrailingBackslash(node.folder);
    ahead.paths.reserve(node.scan.fileCount());
    for (qsizetype i = 0; i < node.scan.fileCount(); ++i) {
        const QStringView name = node.scan.fileName(i);
        QString path;
        path.reserve(withSlash.size() + name.size());
        path.append(withSlash).append(name);
        ahead.paths.append(std::move(path));
    }
    folderListedAhead.fire(ahead);
}

// Lists folders on worker threads (one per processor, at most eight), the nearest in walk order first. Workers list
// while fewer than kMaxListed folders they listed wait for the walk; every listed folder's sub-folders are queued at
// once, so that deep trees of small folders keep the workers busy. A folder no worker has started on when the walk
// reaches it is read by the walk itself.
class rg_VelmoraBianLiZiMuLuLei::ListAhead {
public:
    explicit ListAhead(const rg_VelmoraBianLiZiMuLuLei& walker) : m_walker(walker)
    {
        const int n = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxWorkers);
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    // Drops what is queued and waits for the folders being read (a large one is left early).
    ~ListAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_queue = {};
        }
        m_cancel.store(true);
        m_work.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    ListAhead(const ListAhead&) = delete;
    ListAhead& operator=(const ListAhead&) = delete;

    // Queues folders for the workers (the sub-folders of one the walk read itself).
    void queue(const std::vector<std::shared_ptr<Node>>& nodes)
    {
        int wake;
        {
            std::lock_guard lock(m_mutex);
            for (const std::shared_ptr<Node>& node : nodes)
                m_queue.push(node);
            wake = std::min(int(nodes.size()), m_sleeping);
        }
        for (int i = 0; i < wake; ++i)
            m_work.notify_one();
    }

    // True when a worker has read the node, waiting while one reads it; false when none has
    // started on it: the walk reads it itself then, and no worker will.
    bool await(Node& node)
    {
        std::unique_lock lock(m_mutex);
        if (node.state == Node::State::Waiting) {
            node.state = Node::State::Claimed;
            return false;
        }
        if (node.state == Node::State::Listing) {
            m_awaited = &node;
            m_done.wait(lock, [&] { return node.state != Node::State::Listing; });
            m_awaited = nullptr;
        }
        node.state = Node::State::Claimed;
        // Workers stopped by the bound are woken once a refill's worth of room was made, all at once:
        // one per folder taken would wake a worker for a single listing each time.
        const bool wake = m_listed-- == kMaxListed - kRefill + 1 && m_sleeping > 0;
        lock.unlock();
        if (wake)
            m_work.notify_all();
        return true;
    }

    // The walk does not enter the node's sub-folders after all (reached again through a bind
    // mount): their listings are not wanted.
    void dropBelow(Node& node)
    {
        bool wake;
        {
            std::lock_guard lock(m_mutex);
            const qsizetype before = m_listed;
            for (const std::shared_ptr<Node>& sub : node.below)
                drop(*sub);
            wake = m_listed < before && m_sleeping > 0;
        }
        if (wake)
            m_work.notify_all();
    }

private:
    static constexpr int kMaxWorkers = 8;
    // Folders listed ahead and not yet reached by the walk: what they hold stays in memory. Far
    // enough ahead that a folder of many thousand files (whose listing alone takes tens of
    // milliseconds) is listed before the walk comes to it, past the many small folders before it.
    static constexpr qsizetype kMaxListed = 4096;
    // Room made below the bound before the workers it stopped go on.
    static constexpr qsizetype kRefill = 64;

    struct Later {
        bool operator()(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) const
        {
            return a->position > b->position;
        }
    };

    // Under the lock.
    void drop(Node& node)
    {
        switch (node.state) {
        case Node::State::Waiting:
        case Node::State::Listing:  // its worker leaves it when done
            node.state = Node::State::Dropped;
            break;
        case Node::State::Listed:
            node.state = Node::State::Dropped;
            --m_listed;
            for (const std::shared_ptr<Node>& sub : node.below)
                drop(*sub);
            break;
        case Node::State::Claimed:
        case Node::State::Dropped:
            break;
        }
    }

    void work()
    {
        for (;;) {
            std::shared_ptr<Node> node;
            {
                std::unique_lock lock(m_mutex);
                for (;;) {
                    if (m_quit)
                        return;
                    while (!m_queue.empty() && m_queue.top()->state != Node::State::Waiting)
                        m_queue.pop();  // the walk read it itself, or does not want it
                    if (!m_queue.empty() && m_listed < kMaxListed)
                        break;
                    ++m_sleeping;
                    m_work.wait(lock);
                    --m_sleeping;
                }
                node = m_queue.top();
                m_queue.pop();
                node->state = Node::State::Listing;
            }
            listNode(*node, true, &m_cancel);
            // Told before the walk can take it: the files event at its position comes after.
            if (node->opened && !node->pseudo && !node->rule->countsMode && node->scan.fileCount() > 0 &&
                !m_cancel.load())
                m_walker.tellListedAhead(*node);
            int wake = 0;
            bool awaited = false;
            {
                std::lock_guard lock(m_mutex);
                if (node->state != Node::State::Listing)
                    continue;  // dropped while it was read
                node->state = Node::State::Listed;
                ++m_listed;
                for (const std::shared_ptr<Node>& sub : node->below)
                    m_queue.push(sub);
                // At the bound a woken worker would only go back to sleep.
                wake = m_listed < kMaxListed ? std::min(int(node->below.size()), m_sleeping) : 0;
                awaited = m_awaited == node.get();
            }
            if (awaited)
                m_done.notify_one();
            for (int i = 0; i < wake; ++i)
                m_work.notify_one();
        }
    }

    const rg_VelmoraBianLiZiMuLuLei& m_walker;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::priority_queue<std::shared_ptr<Node>, std::vector<std::shared_ptr<Node>>, Later> m_queue;
    qsizetype m_listed = 0;  // listed by a worker, not yet taken by the walk nor dropped
    int m_sleeping = 0;
    const Node* m_awaited = nullptr;
    bool m_quit = false;
    std::atomic<bool> m_cancel{false};
    std::vector<std::thread> m_threads;
};

rg_VelmoraBianLiZiMuLuLei::Run::Run(rg_VelmoraBianLiZiMuLuLei& walker) : m_walker(walker), m_level(walker.m_nesting)
{
    if (walker.m_nesting++ == 0) {
        walker.m_visited.clear();
        walker.m_unopenedFolders = 0;
        walker.m_unexaminedFiles = 0;
        walker.m_hiddenFolders = 0;
    }
}

rg_VelmoraBianLiZiMuLuLei::Run::~Run()
{
    if (--m_walker.m_nesting == 0) {
        m_walker.m_visited.clear();
        m_walker.m_ahead.reset();  // no worker outlives the walk
    }
}

rg_VelmoraBianLiZiMuLuLei::rg_VelmoraBianLiZiMuLuLei() : m_eventPosition(&kNoPosition) {}

rg_VelmoraBianLiZiMuLuLei::rg_VelmoraBianLiZiMuLuLei(const rg_VelmoraBianLiZiMuLuLei& other)
    : m_stopFlag(other.m_stopFlag), m_maxDepth(other.m_maxDepth), m_namesMode(other.m_namesMode),
      m_listAhead(other.m_listAhead), m_eventPosition(&kNoPosition)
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
    folderListedAhead.unbind();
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
                                                   std::optional<plat::FolderIdentity> identity,
                                                   const std::shared_ptr<const plat::WalkedFolder>& walked)
{
    // A walk nested in the handler has events of its own.
    const std::optional<plat::FolderIdentity> outer = std::exchange(m_eventFolder, identity);
    std::shared_ptr<const plat::WalkedFolder> outerWalked = std::exchange(m_eventWalked, walked);
    const qint32 answer = rg_FireFilesEvent(files, folder);
    m_eventFolder = outer;
    m_eventWalked = std::move(outerWalked);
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
    if (m_stopFlag)
        return 0;
    Run run(*this);
    patternsFor(wildcards);
    auto root = std::make_shared<Node>();
    root->position = {++m_rootSerial};
    root->folder = folder;
    root->root = plat::WalkRoot::open(folder);
    root->rootError = root->root ? 0 : errno;
    root->depth = depth;
    root->rule = ruleFor(exclusions, recurse, countsMode);
    return walkFolder(root);
}

qint32 rg_VelmoraBianLiZiMuLuLei::walkFolder(const std::shared_ptr<Node>& nodeRef)
{
    if (m_stopFlag)
        return 0;
    Run run(*this);
    Node& node = *nodeRef;
    const WalkRule& rule = *node.rule;
    // Listed ahead by a worker, or read here.
    if (!(m_ahead && m_ahead->await(node))) {
        listNode(node, false, nullptr);
        if (m_listAhead && !node.below.empty()) {
            // Its sub-folders are listed ahead while its files are handled.
            if (!m_ahead)
                m_ahead = std::make_unique<ListAhead>(*this);
            m_ahead->queue(node.below);
        }
    }
    if (node.unreadable)
        ++m_unopenedFolders;
    if (node.opened) {
        if (node.haveId && !m_visited.insert(node.id).second) {
            if (m_ahead)
                m_ahead->dropBelow(node);
            return 1;  // reached again through a bind mount: walked already
        }
        if (node.pseudo)
            return 1;
    }

    m_hiddenFolders += node.scan.hiddenFolders();
    const QString shown = rg_RemoveTrailingBackslash(node.folder);
    if (rule.countsMode) {
        const qint32 files = qint32(node.scan.fileCount());
        const qint32 folders = qint32(node.scan.folderCount()) - unreadableBelow(node);
        if (files != 0 || folders != 0)
            rg_FolderCounted.fire(*this, files, folders, shown);
    } else {
        m_unexaminedFiles += node.scan.unexaminedLinks();
        const QString withSlash = rg_AddTrailingBackslash(node.folder);
        m_files.rg_Clear(0);
        m_files.setPrefix(m_namesMode ? withSlash : QString());
        node.scan.appendFiles(m_files, m_namesMode != 0, withSlash);
        // The folder as it was listed: a delete acts in it only while it is still that folder.
        std::optional<plat::FolderIdentity> identity;
        if (node.opened && node.haveId)
            identity = plat::FolderIdentity{node.id.device, node.id.inode};
        const WalkPosition* outer = std::exchange(m_eventPosition, &node.position);
        fireFilesEventOf(m_files, shown, identity, node.walked);
        m_eventPosition = outer;
    }
    node.scan = FolderScan();  // its names are not needed below it
    node.walked.reset();
    plat::pumpIfDue();

    std::vector<std::shared_ptr<Node>> below = std::move(node.below);
    for (std::shared_ptr<Node>& sub : below) {
        if (!walkFolder(sub))
            return 0;
        sub.reset();
    }
    return 1;
}

qint32 rg_VelmoraBianLiZiMuLuLei::unreadableBelow(const Node& node)
{
    // Tried as the walk will open them when it comes to them: one that cannot be opened then is
    // counted among the folders that could not be read, not as a sub-folder.
    qint32 count = 0;
    for (const std::shared_ptr<Node>& sub : node.below) {
        plat::DirReader probe;
        std::optional<FolderId> id;
        if (!openNode(probe, *sub, id) && errno != ENOENT && errno != ENOTDIR)
            ++count;
    }
    return count;
}

qint32 rg_VelmoraBianLiZiMuLuLei::rg_WalkFolders(rg_WenJianLuJingShuZuLei& looseFiles,
                                                 rg_WenJianLuJingShuZuLei& folders, const QString& wildcards,
                                                 qint32 /*unused*/, const QString& exclusions)
{
    if (m_stopFlag)
        return 0;
    Run run(*this);
    if (!looseFiles.isEmpty())
        fireFilesEventOf(looseFiles, plat::parentPath(looseFiles.rg_GetPath(0)), std::nullopt, nullptr);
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
        fireFilesEventOf(looseFiles, plat::parentPath(looseFiles.rg_GetPath(0)), std::nullopt, nullptr);
    plat::pumpIfDue();
    for (qint32 i = 0; i < folders.count(); ++i)
        if (!rg_Walk(folders.rg_GetPath(i), wildcards, recurse, exclusions, 0, 0))
            return 0;
    return m_stopFlag ? 0 : 1;
}

}  // namespace rg_Velmora_MingLingJi
