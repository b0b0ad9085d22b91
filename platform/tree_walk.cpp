#include "platform/tree_walk.h"

#include "platform/dir_reader.h"
#include "platform/file_copy.h"
#include "platform/long_paths.h"
#include "platform/paths.h"

#include <QList>

#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace plat {

EntryIdentity identityOf(const struct stat& st)
{
    EntryIdentity id;
    id.type = fileTypeOfMode(st.st_mode);
    id.device = encodeDevice(major(st.st_dev), minor(st.st_dev));
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

EntryIdentity identityAt(int folder, const char* name, const QString& path)
{
    EntryIdentity id;
    if (!path.isEmpty() && failureInjected(FsOp::Stat, path)) {
        id.type = FileType::Unknown;
        return id;
    }
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            id.type = FileType::Unknown;
        return id;
    }
    return identityOf(st);
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    if (this != &other) {
        reset(other.m_fd);
        other.m_fd = -1;
    }
    return *this;
}

void HeldFolder::reset(int fd)
{
    if (m_fd >= 0) {
        const int err = errno;
        ::close(m_fd);
        errno = err;
    }
    m_fd = fd;
}

int openSubfolder(int folder, const char* name, bool readable)
{
    return ::openat(folder, name, (readable ? O_RDONLY | O_NONBLOCK : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openFolderAbove(int folder, const EntryIdentity& expected, bool readable, const QString& path)
{
    if (!path.isEmpty() && failureInjected(FsOp::Climb, path))
        return -1;
    // ".." is never a link; O_NOFOLLOW only keeps the flags those of every other open of a walk.
    const int fd =
        ::openat(folder, "..", (readable ? O_RDONLY | O_NONBLOCK : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !identityOf(st).sameFile(expected)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

int openFolderHolding(const QString& path, QByteArray& last)
{
    QByteArray bytes = pathToBytes(path);
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    const qsizetype slash = bytes.lastIndexOf('/');
    last = slash < 0 ? bytes : bytes.mid(slash + 1);
    if (last.isEmpty() || last == "." || last == "..") {
        errno = bytes.isEmpty() ? ENOENT : EINVAL;
        return -1;
    }
    QByteArray folder = slash < 0 ? QByteArrayLiteral(".") : bytes.left(slash);
    if (folder.isEmpty())
        folder = QByteArrayLiteral("/");
    return openPath(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool renameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, bool replaceExisting,
              const QString& from, const QString& to)
{
    if ((!from.isEmpty() && failureInjected(FsOp::Rename, from)) || failureInjected(FsOp::Rename, to))
        return false;
    if (replaceExisting)
        return ::renameat(fromFolder, fromName, toFolder, toName) == 0;
    if (::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // The file system cannot refuse replacement itself: check first.
    struct stat st;
    if (::fstatat(toFolder, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFolder, fromName, toFolder, toName) == 0;
}

FileSystemCheck fileSystemOf(int fd, quint64 device)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &sx) == 0) {
        const bool mountRoot =
            (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        const bool same = !mountRoot && makedev(sx.stx_dev_major, sx.stx_dev_minor) == device;
        return same ? FileSystemCheck::Same : FileSystemCheck::Other;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return FileSystemCheck::Unknown;
    return st.st_dev == device ? FileSystemCheck::Same : FileSystemCheck::Other;
}

Removal removeIfUnchanged(int folder, const char* name, const EntryIdentity& expected, const QString& path)
{
    transferStep(TransferStep::Removing, path);
    const EntryIdentity now = identityAt(folder, name, path);
    if (now.type == FileType::Unknown)
        return Removal::Unexamined;
    const bool isFolder = expected.type == FileType::Directory;
    if (!(isFolder ? now.sameFile(expected) && now.type == FileType::Directory : now.unchanged(expected)))
        return Removal::Changed;
    if (failureInjected(FsOp::Remove, path))
        return Removal::Failed;
    if (::unlinkat(folder, name, isFolder ? AT_REMOVEDIR : 0) != 0)
        return Removal::Failed;
    return Removal::Removed;
}

namespace {

std::atomic<bool> g_hookSet{false};
std::mutex g_hookMutex;
std::function<void(TransferStep, const QString&)>& transferHook()
{
    static std::function<void(TransferStep, const QString&)> hook;
    return hook;
}

// Whether a test asks for failures or watches the steps: the paths they are asked with are made
// then only.
bool pathsWantedForTesting() { return failuresForTesting() || g_hookSet.load(std::memory_order_relaxed); }

}  // namespace

void setTransferHookForTesting(std::function<void(TransferStep, const QString& path)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hookSet = bool(hook);
    transferHook() = std::move(hook);
}

void transferStep(TransferStep step, const QString& path)
{
    if (!g_hookSet.load(std::memory_order_relaxed))
        return;
    std::function<void(TransferStep, const QString&)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = transferHook();
    }
    if (hook)
        hook(step, path);
}

// ---- Copying a folder tree ----------------------------------------------------------------------

namespace {

const QString& targetReplacedReason()
{
    static const QString reason = QStringLiteral("目标文件夹在检查后被替换");
    return reason;
}

const QString& folderLostReason()
{
    static const QString reason = QStringLiteral("复制中的文件夹被移走或替换，没有继续");
    return reason;
}

const QString& intoItselfReason()
{
    static const QString reason = QStringLiteral("目标文件夹在源文件夹之内");
    return reason;
}

// A path grown and cut back as a walk goes down and up: one string for the whole walk, however
// deep, instead of one per level.
class WalkPath {
public:
    explicit WalkPath(const QString& top) : m_path(top) {}
    // Goes into `name`; returns the length to cut back to.
    qsizetype enter(const QByteArray& name)
    {
        const qsizetype at = m_path.size();
        if (!m_path.endsWith(u'/'))
            m_path.append(u'/');
        m_path.append(pathFromBytes(name));
        return at;
    }
    void leave(qsizetype at) { m_path.truncate(at); }
    const QString& path() const { return m_path; }
    QString with(const QByteArray& name) const { return joinPath(m_path, pathFromBytes(name)); }
    // The path of an entry for the failure switch and the test hook, made only while a test asks for
    // them: a path deep in a tree is long, and one made for every entry costs time that grows with
    // the square of the depth.
    QString forTesting(const QByteArray& name) const { return pathsWantedForTesting() ? with(name) : QString(); }
    // The same for the folder `at` levels up, cut back to the length enter() returned.
    QString aboveForTesting(qsizetype at) const { return failuresForTesting() ? m_path.left(at) : QString(); }

private:
    QString m_path;
};

int duplicate(int fd) { return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

enum class Within { No, Yes, Unknown };

// Whether the open folder is the folder `ancestor` or lies below it, climbing through "..". Unknown,
// errno set, where a folder on the way cannot be opened or examined.
Within liesWithin(int folder, const EntryIdentity& ancestor)
{
    HeldFolder at(duplicate(folder));
    struct stat st;
    if (!at.ok() || ::fstat(at.fd(), &st) != 0)
        return Within::Unknown;
    for (;;) {
        if (identityOf(st).sameFile(ancestor))
            return Within::Yes;
        HeldFolder up(::openat(at.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.ok() || ::fstat(up.fd(), &above) != 0)
            return Within::Unknown;
        if (above.st_dev == st.st_dev && above.st_ino == st.st_ino)
            return Within::No;  // the root
        at = std::move(up);
        st = above;
    }
}

}  // namespace

// A folder of the copy: the source folder and the target folder it was copied into. The folders
// are kept in one list and name their sub-folders by place, so that neither building nor dropping
// the record of a deep tree recurses.
struct FolderCopy::Node {
    QByteArray name;  // in the folder above; empty for the top
    EntryIdentity source;
    EntryIdentity target;
    bool made = false;  // the copy made the target folder
    mode_t mode = 0;    // the source folder's, from which a made folder gets its own in the end
    uid_t owner = 0;    // the source folder's: a move keeps setuid and setgid only with them
    gid_t group = 0;
    // For a move: the files and links copied, and the folders below, in the order they were copied.
    struct Leaf {
        QByteArray name;
        CopyRecord record;
        bool made;  // under a free name (not over a file that was there)
    };
    std::vector<Leaf> leaves;
    std::vector<size_t> folders;
};

struct FolderCopy::State {
    Options options;
    bool refused = false;
    bool failed = false;
    int firstError = 0;
    QString reason;  // said instead of the error's text
    // The source folders entered: a tree that reaches one again (a bind mount) has no end.
    std::set<std::pair<quint64, quint64>> sourceFolders;
    // The target folders, made or merged into: the walk of the source never enters one (a folder
    // copied into itself would otherwise copy its own copy again, level after level).
    std::set<std::pair<quint64, quint64>> targetFolders;
    int lostError = 0;  // why a walk over the recorded folders stopped on the way up
    // The folders that hold the source and the target, and the two folders themselves.
    HeldFolder sourceHolder, targetHolder, sourceTop, targetTop;
    QByteArray sourceName, targetName;
    QString sourcePath, targetPath;
    quint64 sourceDevice = 0;  // st_dev of the source folder
    std::deque<Node> nodes;    // the top first

    void fail(int err, const QString& why = QString())
    {
        if (!failed) {
            firstError = err;
            reason = why;
        }
        failed = true;
    }
    void refuse(const QString& why = QString())
    {
        if (!refused && !failed)
            reason = why;
        refused = true;
    }
    bool stopped() const { return refused || failed; }
    CopyPurpose purpose() const { return options.forMove ? CopyPurpose::Move : CopyPurpose::Copy; }

    // A level of the copy's walk: a source folder and its target folder, both closed while the
    // level lies more than kOpenWalkLevels above the folder being copied.
    struct CopyLevel {
        size_t node = 0;
        HeldFolder from, to;
        std::vector<QByteArray> folders;  // its sub-folders, copied one after another
        size_t next = 0;
        struct timespec times[2] = {};  // the source folder's, for a made folder
        qsizetype fromAt = 0, toAt = 0;
    };
    void copyTree(DirReader& top, const struct stat& topStat);
    void copyEntries(CopyLevel& level, DirReader& from, WalkPath& fromPath, WalkPath& toPath);
    bool enterFolder(std::vector<CopyLevel>& levels, const QByteArray& name, WalkPath& fromPath, WalkPath& toPath);
    void finishFolder(const CopyLevel& level);

    // A walk over the folders the copy recorded, on the source's side or the target's, each folder
    // after the one that holds it and left after all below it; folders above the last
    // kOpenWalkLevels are closed and reopened through "..". enter(node, holder, path) opens a
    // sub-folder (an invalid descriptor: not entered); files(node, folder, path) acts on its files
    // (false: not all went); leave(node, holder, own, path, all) acts on it once all below it is
    // done (false: it stays). False when a folder was lost on the way up, and nothing more was done.
    enum class Side { Source, Target };
    template <typename Enter, typename Files, typename Leave>
    bool walkRecorded(Side side, int top, const QString& topPath, bool readableMade, bool& all, Enter enter,
                      Files files, Leave leave);
};

namespace {

// Makes the folder `name` in the open folder, the user's only, and opens it (readable). What is
// opened must be the folder just made: a folder of the user's, still empty. A folder made that
// cannot be opened or is not as made goes again at once: nothing unrecorded stays behind.
int makeOwnFolder(int folder, const char* name, const QString& path)
{
    if (failureInjected(FsOp::MakeFolder, path))
        return -1;
    if (::mkdirat(folder, name, 0700) != 0)
        return -1;
    errno = 0;
    const EntryIdentity made = identityAt(folder, name, QString());
    const int fd = openSubfolder(folder, name, true);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && st.st_nlink <= 2 &&
        identityOf(st).sameFile(made) && ::fchmod(fd, 0700) == 0)
        return fd;
    const int err = errno == 0 ? EPERM : errno;
    if (fd >= 0)
        ::close(fd);
    if (made.type == FileType::Directory && identityAt(folder, name, QString()).sameFile(made))
        ::unlinkat(folder, name, AT_REMOVEDIR);
    errno = err;
    return -1;
}

}  // namespace

FolderCopy::FolderCopy(Options options) : m_state(std::make_unique<State>()) { m_state->options = options; }

FolderCopy::~FolderCopy() = default;

FolderCopy::End FolderCopy::copy(int holder, const QByteArray& name, const QString& source, const FileInfo& expected,
                                 int targetHolder, const QByteArray& targetName, const QString& target,
                                 const EntryIdentity& examined)
{
    State& s = *m_state;
    s.sourcePath = source;
    s.targetPath = target;
    const auto end = [&] {
        if (!s.reason.isEmpty())
            m_failure = s.reason;
        else if (s.failed && !s.refused)
            m_failure = errorText(s.firstError);
        return s.refused ? End::Refused : s.failed ? End::Failed : End::Done;
    };
    if (examined.type != FileType::Missing && examined.type != FileType::Directory) {
        s.refuse(QStringLiteral("目标已存在"));  // a folder never replaces a file, nor writes through a link
        return end();
    }
    s.sourceName = name;
    s.sourceHolder.reset(duplicate(holder));
    if (!s.sourceHolder.ok()) {
        s.fail(errno);
        return end();
    }
    DirReader top;
    if (!top.openAt(s.sourceHolder.fd(), s.sourceName.constData(), source)) {
        s.fail(errno);
        return end();
    }
    struct stat st;
    if (::fstat(top.descriptor(), &st) != 0) {
        s.fail(errno);
        return end();
    }
    Node& root = s.nodes.emplace_back();
    root.source = identityOf(st);
    s.sourceDevice = st.st_dev;
    root.mode = st.st_mode & 07777;
    root.owner = st.st_uid;
    root.group = st.st_gid;
    if (root.source.device != expected.device || root.source.inode != expected.inode) {
        s.fail(ESTALE);  // not the folder that was examined
        return end();
    }
    // A folder copied into itself would copy its own copy again: the folder that is to hold the
    // target must not be the source nor lie below it, as its ".." tell (what cannot be examined on the
    // way counts as lying below it).
    switch (liesWithin(targetHolder, root.source)) {
    case Within::No:
        break;
    case Within::Yes:
        s.refuse(intoItselfReason());
        return end();
    case Within::Unknown:
        s.fail(errno);
        return end();
    }
    s.sourceTop.reset(duplicate(top.descriptor()));

    s.targetName = targetName;
    s.targetHolder.reset(duplicate(targetHolder));
    if (!s.sourceTop.ok() || !s.targetHolder.ok()) {
        s.fail(errno);
        return end();
    }
    if (examined.type == FileType::Directory) {
        // A folder merged into: the one examined, never through a link, and only while it is it.
        s.targetTop.reset(openSubfolder(s.targetHolder.fd(), s.targetName.constData(), false));
        struct stat tst;
        if (!s.targetTop.ok() && errno != ELOOP && errno != ENOTDIR && errno != ENOENT) {
            s.fail(errno);
            return end();
        }
        if (!s.targetTop.ok() || ::fstat(s.targetTop.fd(), &tst) != 0 || !identityOf(tst).sameFile(examined)) {
            s.targetTop.reset();
            s.refuse(targetReplacedReason());
            return end();
        }
        root.target = identityOf(tst);
        s.targetFolders.insert({root.target.device, root.target.inode});
    } else {
        // The name was free: whatever took it since is not written into.
        s.targetTop.reset(makeOwnFolder(s.targetHolder.fd(), s.targetName.constData(), target));
        if (!s.targetTop.ok()) {
            if (errno == EEXIST)
                s.refuse(targetReplacedReason());
            else
                s.fail(errno);
            return end();
        }
        root.made = true;
        struct stat tst;
        ::fstat(s.targetTop.fd(), &tst);
        root.target = identityOf(tst);
        s.targetFolders.insert({root.target.device, root.target.inode});
        transferStep(TransferStep::Copied, target);
    }
    if (root.target.sameFile(root.source)) {
        s.refuse();  // onto itself
        return end();
    }
    s.copyTree(top, st);
    return end();
}

// Copies the tree below the top folders, level after level on a stack of its own.
void FolderCopy::State::copyTree(DirReader& top, const struct stat& topStat)
{
    WalkPath fromPath(sourcePath), toPath(targetPath);
    std::vector<CopyLevel> levels;
    {
        CopyLevel& level = levels.emplace_back();
        level.from.reset(duplicate(sourceTop.fd()));
        level.to.reset(duplicate(targetTop.fd()));
        level.times[0] = topStat.st_atim;
        level.times[1] = topStat.st_mtim;
        if (!level.from.ok() || !level.to.ok()) {
            fail(errno);
            return;
        }
        copyEntries(level, top, fromPath, toPath);
    }
    top.close();
    while (!levels.empty()) {
        if (stopped() && options.forMove)
            return;  // a move that failed takes back what it made: nothing more to make
        CopyLevel& level = levels.back();
        if (level.next < level.folders.size()) {
            const QByteArray name = level.folders[level.next++];
            if (enterFolder(levels, name, fromPath, toPath) && levels.size() > kOpenWalkLevels + 1) {
                // Far enough above: closed, and reopened through ".." on the way back up. The top
                // level stays open.
                CopyLevel& far = levels[levels.size() - 1 - kOpenWalkLevels];
                far.from.reset();
                far.to.reset();
            }
            continue;
        }
        if (levels.size() > 1) {
            // The level above is open again before this one closes: by "..", while it is the
            // folder it was.
            CopyLevel& above = levels[levels.size() - 2];
            const Node& node = nodes[above.node];
            if (!above.from.ok())
                above.from.reset(
                    openFolderAbove(level.from.fd(), node.source, false, fromPath.aboveForTesting(level.fromAt)));
            if (above.from.ok() && !above.to.ok())
                above.to.reset(
                    openFolderAbove(level.to.fd(), node.target, node.made, toPath.aboveForTesting(level.toAt)));
            if (!above.from.ok() || !above.to.ok()) {
                fail(errno, errno == ESTALE ? folderLostReason() : QString());
                return;  // where the walk would go on is unknown: nothing more is written
            }
        }
        finishFolder(level);
        fromPath.leave(level.fromAt);
        toPath.leave(level.toAt);
        levels.pop_back();
    }
}

// A made folder gets its source's times, and for a copy its mode, once what it holds is copied; a
// folder that was there keeps its own.
void FolderCopy::State::finishFolder(const CopyLevel& level)
{
    const Node& node = nodes[level.node];
    if (!node.made)
        return;
    ::futimens(level.to.fd(), level.times);
    if (!options.forMove)
        ::fchmod(level.to.fd(), modeOfCopy(node.mode, CopyPurpose::Copy));
}

// Reads the open source folder of the level and copies its files and links into the level's
// target; its sub-folders are left to the walk.
void FolderCopy::State::copyEntries(CopyLevel& level, DirReader& from, WalkPath& fromPath, WalkPath& toPath)
{
    quint64 device = 0, inode = 0;
    if (from.identity(device, inode) && !sourceFolders.insert({device, inode}).second) {
        refuse();  // the tree reaches itself again (a bind mount): it has no end
        return;
    }
    struct Child {
        QByteArray name;
        FileType type;
    };
    std::vector<Child> files;
    const char* name;
    qsizetype length;
    FileType type;
    while (from.next(name, length, type)) {
        if (type == FileType::Directory)
            level.folders.emplace_back(name, length);
        else
            files.push_back({QByteArray(name, length), type});
    }
    if (from.failed()) {
        fail(errno);  // not every entry was seen: the copy would be incomplete
        level.folders.clear();
        return;
    }
    const int source = from.descriptor();
    const int to = level.to.fd();
    Node& node = nodes[level.node];
    // Files first: a folder is entered once everything beside it is done.
    for (const Child& child : files) {
        if (stopped() && options.forMove)
            return;  // a move that failed takes back what it made: nothing more to make
        const QString fromEntry = fromPath.forTesting(child.name);
        const QString toEntry = toPath.forTesting(child.name);
        if (child.type != FileType::Regular && child.type != FileType::Symlink) {
            refuse();  // FIFOs, sockets and devices are not copied, so a move keeps them
            continue;
        }
        const EntryIdentity existing = identityAt(to, child.name.constData(), toEntry);
        if (existing.type == FileType::Unknown) {
            fail(errno);
            continue;
        }
        if (existing.exists() && (!options.replaceExisting || existing.type == FileType::Directory)) {
            refuse();
            continue;
        }
        CopyRecord record;
        bool ok;
        if (child.type == FileType::Regular) {
            // Not synced one by one: a move syncs the whole batch once before it deletes sources.
            const int fd =
                ::openat(source, child.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            ok = fd >= 0 && copyOpenFile(fd, to, child.name, fromEntry, toEntry,
                                         {.replaceExisting = options.replaceExisting, .purpose = purpose()}, &record);
            if (fd >= 0) {
                const int err = errno;
                ::close(fd);
                errno = err;
            }
        } else {
            ok = copyLinkAt(source, child.name, to, child.name, fromEntry, toEntry, options.replaceExisting, &record);
        }
        if (!ok) {
            fail(errno);
            continue;
        }
        if (options.forMove)
            node.leaves.push_back({child.name, record, !existing.exists()});
    }
}

// Goes into the sub-folder `name` of the last level: makes or opens its target, records it, copies
// its files and adds its level. False when it was not entered.
bool FolderCopy::State::enterFolder(std::vector<CopyLevel>& levels, const QByteArray& name, WalkPath& fromPath,
                                    WalkPath& toPath)
{
    const size_t parent = levels.back().node;
    const int from = levels.back().from.fd(), to = levels.back().to.fd();
    const QString fromEntry = fromPath.forTesting(name), toEntry = toPath.forTesting(name);
    const EntryIdentity existing = identityAt(to, name.constData(), toEntry);
    if (existing.type == FileType::Unknown) {
        fail(errno);
        return false;
    }
    if (existing.exists() && existing.type != FileType::Directory) {
        refuse();  // a folder never replaces a file or a link
        return false;
    }
    // A folder merged into its own parent may hold one of its own name, whose target is then a
    // folder of the source: writing there would overwrite what is being copied.
    if (existing.exists() && sourceFolders.count({existing.device, existing.inode})) {
        refuse();
        return false;
    }
    // Never through a link: a folder swapped for one since the listing fails here.
    DirReader reader;
    if (!reader.openAt(from, name.constData(), fromEntry)) {
        fail(errno);
        return false;
    }
    struct stat st;
    if (::fstat(reader.descriptor(), &st) != 0) {
        fail(errno);
        return false;
    }
    // A folder this copy made, or merges into, is never copied itself.
    if (targetFolders.count({identityOf(st).device, quint64(st.st_ino)})) {
        refuse(intoItselfReason());
        return false;
    }
    CopyLevel level;
    level.times[0] = st.st_atim;
    level.times[1] = st.st_mtim;
    level.from.reset(duplicate(reader.descriptor()));
    if (!level.from.ok()) {
        fail(errno);
        return false;
    }
    EntryIdentity target;
    if (existing.exists()) {
        // Merged into only while it is the folder just examined, and never through a link.
        level.to.reset(openSubfolder(to, name.constData(), false));
        struct stat tst;
        if (!level.to.ok() || ::fstat(level.to.fd(), &tst) != 0) {
            fail(errno);
            return false;
        }
        target = identityOf(tst);
        if (!target.sameFile(existing)) {
            refuse();
            return false;
        }
    } else {
        level.to.reset(makeOwnFolder(to, name.constData(), toEntry));
        if (!level.to.ok()) {
            fail(errno);
            return false;
        }
        struct stat tst;
        ::fstat(level.to.fd(), &tst);
        target = identityOf(tst);
    }
    // Recorded before its contents: a move that fails inside takes back what it made there too.
    targetFolders.insert({target.device, target.inode});
    level.node = nodes.size();
    Node& node = nodes.emplace_back();
    node.name = name;
    node.source = identityOf(st);
    node.mode = st.st_mode & 07777;
    node.owner = st.st_uid;
    node.group = st.st_gid;
    node.target = target;
    node.made = !existing.exists();
    nodes[parent].folders.push_back(level.node);
    if (node.made)
        transferStep(TransferStep::Copied, toEntry);
    level.fromAt = fromPath.enter(name);
    level.toAt = toPath.enter(name);
    copyEntries(level, reader, fromPath, toPath);
    levels.push_back(std::move(level));
    return true;
}

template <typename Enter, typename Files, typename Leave>
bool FolderCopy::State::walkRecorded(Side side, int top, const QString& topPath, bool readableMade, bool& all,
                                     Enter enter, Files files, Leave leave)
{
    struct Level {
        size_t node;
        HeldFolder fd;
        size_t next = 0;
        bool all = true;
        qsizetype pathAt = 0;
    };
    const auto identity = [&](const Node& node) -> const EntryIdentity& {
        return side == Side::Source ? node.source : node.target;
    };
    WalkPath path(topPath);
    std::vector<Level> levels;
    levels.push_back({0, HeldFolder(duplicate(top))});
    if (!levels.back().fd.ok())
        return false;
    levels.back().all = files(nodes[0], top, path.path());
    while (true) {
        Level& level = levels.back();
        const Node& node = nodes[level.node];
        if (level.next < node.folders.size()) {
            const size_t index = node.folders[level.next++];
            const Node& child = nodes[index];
            const qsizetype at = path.enter(child.name);
            bool entered = true;
            HeldFolder inner(enter(child, level.fd.fd(), path.path(), entered));
            if (!inner.ok()) {
                level.all = level.all && entered;
                path.leave(at);
                continue;
            }
            const int fd = inner.fd();
            levels.push_back({index, std::move(inner), 0, true, at});
            levels.back().all = files(child, fd, path.path());
            if (levels.size() > kOpenWalkLevels + 1)
                levels[levels.size() - 1 - kOpenWalkLevels].fd.reset();
            continue;
        }
        if (levels.size() == 1)
            break;
        Level& above = levels[levels.size() - 2];
        if (!above.fd.ok()) {
            const Node& up = nodes[above.node];
            above.fd.reset(openFolderAbove(level.fd.fd(), identity(up), readableMade && up.made,
                                           path.aboveForTesting(level.pathAt)));
            if (!above.fd.ok()) {
                lostError = errno;
                return false;  // where the walk would go on is unknown: it stops
            }
        }
        HeldFolder own = std::move(level.fd);
        const bool allBelow = level.all;
        const qsizetype at = level.pathAt;
        const size_t index = level.node;
        levels.pop_back();
        levels.back().all =
            leave(nodes[index], levels.back().fd.fd(), std::move(own), path.path(), allBelow) && levels.back().all;
        path.leave(at);
    }
    all = levels.back().all;
    return true;
}

std::vector<FolderCopy::Kept> FolderCopy::removeSources()
{
    State& s = *m_state;
    std::vector<Kept> kept;
    if (!s.sourceTop.ok() || !s.options.forMove)
        return kept;
    const auto keep = [&](const QString& entry, Removal removal, int err) {
        switch (removal) {
        case Removal::Removed:
            break;
        case Removal::Changed:
            kept.push_back({entry, Why::Changed, 0});
            break;
        case Removal::Unexamined:
            kept.push_back({entry, Why::Unexamined, err});
            break;
        case Removal::Failed:
            kept.push_back({entry, Why::NotRemoved, err});
            break;
        }
    };
    const auto enter = [&](const Node& child, int folder, const QString& entry, bool& entered) {
        entered = false;
        HeldFolder inner(openSubfolder(folder, child.name.constData(), false));
        if (!inner.ok()) {
            const int err = errno;
            // A link or a file in its place, or nothing: not the folder that was copied.
            keep(entry, err == ELOOP || err == ENOTDIR || err == ENOENT ? Removal::Changed : Removal::Unexamined, err);
            return HeldFolder();
        }
        struct stat st;
        if (::fstat(inner.fd(), &st) != 0) {
            keep(entry, Removal::Unexamined, errno);
            return HeldFolder();
        }
        if (!identityOf(st).sameFile(child.source)) {
            keep(entry, Removal::Changed, 0);
            return HeldFolder();
        }
        // What the copy entered on another file system (a mount point) is not deleted.
        const FileSystemCheck check = fileSystemOf(inner.fd(), s.sourceDevice);
        if (check != FileSystemCheck::Same) {
            kept.push_back({entry, check == FileSystemCheck::Other ? Why::OtherFileSystem : Why::Unexamined, errno});
            return HeldFolder();
        }
        return inner;
    };
    const bool paths = pathsWantedForTesting();
    const auto files = [&](const Node& node, int folder, const QString& path) {
        bool all = true;
        for (const Node::Leaf& leaf : node.leaves) {
            // Its path is made where it stays (or a test asks): one made for every entry would cost
            // time that grows with the square of the depth.
            const QString entry = paths ? joinPath(path, pathFromBytes(leaf.name)) : QString();
            const Removal removal = removeIfUnchanged(folder, leaf.name.constData(), leaf.record.source, entry);
            if (removal != Removal::Removed) {
                const int err = errno;
                keep(paths ? entry : joinPath(path, pathFromBytes(leaf.name)), removal, err);
                all = false;
            }
        }
        return all;
    };
    const auto leave = [&](const Node& child, int folder, HeldFolder own, const QString& entry, bool all) {
        if (!all)
            return false;
        own.reset();
        const Removal removal = removeIfUnchanged(folder, child.name.constData(), child.source, entry);
        keep(entry, removal, errno);
        return removal == Removal::Removed;
    };
    bool all = false;
    if (!s.walkRecorded(State::Side::Source, s.sourceTop.fd(), s.sourcePath, false, all, enter, files, leave)) {
        // The walk could not come back up: a folder moved away while its contents went, or one that
        // could not be opened again. What is left stays where it is now.
        kept.push_back({s.sourcePath, s.lostError == ESTALE ? Why::Changed : Why::NotRemoved, s.lostError});
        return kept;
    }
    if (!all)
        return kept;
    s.sourceTop.reset();
    const Removal removal =
        removeIfUnchanged(s.sourceHolder.fd(), s.sourceName.constData(), s.nodes[0].source, s.sourcePath);
    keep(s.sourcePath, removal, errno);
    return kept;
}

void FolderCopy::takeBack()
{
    State& s = *m_state;
    if (!s.options.forMove || !s.targetTop.ok())
        return;
    // Only a folder the copy wrote into, still that folder, is entered.
    const auto enter = [&](const Node& child, int folder, const QString&, bool& entered) {
        entered = false;
        HeldFolder inner(openSubfolder(folder, child.name.constData(), false));
        struct stat st;
        if (!inner.ok() || ::fstat(inner.fd(), &st) != 0 || !identityOf(st).sameFile(child.target))
            return HeldFolder();
        return inner;
    };
    const auto files = [&](const Node& node, int folder, const QString& path) {
        for (const Node::Leaf& leaf : node.leaves) {
            if (leaf.made)
                removeIfUnchanged(folder, leaf.name.constData(), leaf.record.made,
                                  joinPath(path, pathFromBytes(leaf.name)));
        }
        return true;
    };
    const auto leave = [&](const Node& child, int folder, HeldFolder own, const QString& entry, bool) {
        own.reset();
        if (child.made)
            removeIfUnchanged(folder, child.name.constData(), child.target, entry);
        return true;
    };
    bool all = false;
    if (!s.walkRecorded(State::Side::Target, s.targetTop.fd(), s.targetPath, false, all, enter, files, leave))
        return;
    if (s.nodes[0].made) {
        s.targetTop.reset();
        removeIfUnchanged(s.targetHolder.fd(), s.targetName.constData(), s.nodes[0].target, s.targetPath);
    }
}

QString FolderCopy::finishModes()
{
    State& s = *m_state;
    if (!s.options.forMove || !s.targetTop.ok())
        return QString();
    // Deepest first: a mode without search rights would keep the walk out of a folder that it
    // still has to visit.
    const auto enter = [&](const Node& child, int folder, const QString&, bool& entered) {
        entered = false;
        HeldFolder inner(openSubfolder(folder, child.name.constData(), child.made));
        struct stat st;
        if (!inner.ok() || ::fstat(inner.fd(), &st) != 0 || !identityOf(st).sameFile(child.target))
            return HeldFolder();
        return inner;
    };
    const auto files = [](const Node&, int, const QString&) { return true; };
    int failed = 0;
    // A made folder keeps setuid and setgid (a shared folder's setgid) only where it has the source's
    // owner and group, as mv keeps them.
    const auto giveMode = [&](const Node& node, int fd) {
        struct stat st;
        const bool same = ::fstat(fd, &st) == 0 && st.st_uid == node.owner && st.st_gid == node.group;
        if (::fchmod(fd, modeOfCopy(node.mode, CopyPurpose::Move, same)) != 0 && failed == 0)
            failed = errno;
    };
    const auto leave = [&](const Node& child, int, HeldFolder own, const QString&, bool) {
        if (child.made)
            giveMode(child, own.fd());
        return true;
    };
    bool all = false;
    if (!s.walkRecorded(State::Side::Target, s.targetTop.fd(), s.targetPath, true, all, enter, files, leave))
        return s.lostError == ESTALE ? QStringLiteral("移到的文件夹被移走或替换，其中的文件夹没有恢复原来的权限")
                                     : QStringLiteral("其中的文件夹没有恢复原来的权限：") + errorText(s.lostError);
    if (s.nodes[0].made)
        giveMode(s.nodes[0], s.targetTop.fd());  // held since it was made
    return failed == 0 ? QString() : QStringLiteral("文件夹没有恢复原来的权限：") + errorText(failed);
}

}  // namespace plat
