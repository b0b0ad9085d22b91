#include "platform/tree_walk.h"

#include "platform/dir_reader.h"
#include "platform/file_copy.h"
#include "platform/long_paths.h"
#include "platform/paths.h"

#include <QList>

#include <atomic>
#include <cerrno>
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

// A folder of the copy: the source folder and the target folder it was copied into.
struct FolderCopy::Node {
    QByteArray name;  // in the folder above; empty for the top
    EntryIdentity source;
    EntryIdentity target;
    bool made = false;  // the copy made the target folder
    mode_t mode = 0;    // the source folder's, which a made folder gets in the end
    // For a move: the files and links copied, and the folders below, in the order they were copied.
    struct Leaf {
        QByteArray name;
        CopyRecord record;
        bool made;  // under a free name (not over a file that was there)
    };
    std::vector<Leaf> leaves;
    std::vector<std::unique_ptr<Node>> folders;
};

struct FolderCopy::State {
    Options options;
    bool refused = false;
    bool failed = false;
    int firstError = 0;
    // The source folders entered: a tree that reaches one again (a bind mount) has no end.
    std::set<std::pair<quint64, quint64>> sourceFolders;
    // The folders that hold the source and the target, and the two folders themselves.
    HeldFolder sourceHolder, targetHolder, sourceTop, targetTop;
    QByteArray sourceName, targetName;
    QString sourcePath, targetPath;
    quint64 sourceDevice = 0;  // st_dev of the source folder
    Node root;

    void fail(int err)
    {
        if (!failed)
            firstError = err;
        failed = true;
    }
    bool stopped() const { return refused || failed; }

    void copyContents(Node& node, DirReader& from, int to, const QString& fromPath, const QString& toPath);
    void copyFolder(Node& node, int from, int to, const QByteArray& name, const QString& fromPath,
                    const QString& toPath);
    bool removeContents(const Node& node, int folder, const QString& path, std::vector<Kept>& kept);
    void takeBackContents(const Node& node, int folder, const QString& path);
    void finishModesBelow(const Node& node, int folder);
};

namespace {

// The times and mode a made folder gets from its source, once what it holds is copied.
void giveTimes(int made, const struct stat& source)
{
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(made, times);
}

// Makes the folder `name` in the open folder, the user's only, and opens it (readable). What is
// opened must be the folder just made: a folder of the user's, still empty.
int makeOwnFolder(int folder, const char* name, const QString& path)
{
    if (failureInjected(FsOp::MakeFolder, path))
        return -1;
    if (::mkdirat(folder, name, 0700) != 0)
        return -1;
    const int fd = openSubfolder(folder, name, true);
    struct stat st;
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || st.st_nlink > 2 || ::fchmod(fd, 0700) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err == 0 ? EPERM : err;
        return -1;
    }
    return fd;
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
        if (s.failed)
            m_failure = errorText(s.firstError);
        return s.refused ? End::Refused : s.failed ? End::Failed : End::Done;
    };
    s.sourceName = name;
    s.sourceHolder.reset(::fcntl(holder, F_DUPFD_CLOEXEC, 0));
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
    s.root.source = identityOf(st);
    s.sourceDevice = st.st_dev;
    s.root.mode = st.st_mode & 07777;
    if (s.root.source.device != expected.device || s.root.source.inode != expected.inode) {
        s.fail(ESTALE);  // not the folder that was examined
        return end();
    }
    s.sourceTop.reset(::fcntl(top.descriptor(), F_DUPFD_CLOEXEC, 0));

    s.targetName = targetName;
    s.targetHolder.reset(::fcntl(targetHolder, F_DUPFD_CLOEXEC, 0));
    if (!s.targetHolder.ok()) {
        s.fail(errno);
        return end();
    }
    // What was examined, or nothing: a link at the name is never followed.
    const auto targetChanged = [&] {
        s.refused = true;
        m_failure = QStringLiteral("目标文件夹在检查后被替换");
        return End::Refused;
    };
    if (examined.type == FileType::Directory) {
        s.targetTop.reset(openSubfolder(s.targetHolder.fd(), s.targetName.constData(), false));
        struct stat tst;
        if (!s.targetTop.ok()) {
            if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT)
                return targetChanged();
            s.fail(errno);
            return end();
        }
        if (::fstat(s.targetTop.fd(), &tst) != 0) {
            s.fail(errno);
            return end();
        }
        s.root.target = identityOf(tst);
        if (!s.root.target.sameFile(examined)) {
            s.targetTop.reset();
            return targetChanged();
        }
    } else if (examined.type != FileType::Missing) {
        return targetChanged();
    } else {
        s.targetTop.reset(makeOwnFolder(s.targetHolder.fd(), s.targetName.constData(), target));
        if (!s.targetTop.ok()) {
            if (errno == EEXIST)
                return targetChanged();
            s.fail(errno);
            return end();
        }
        s.root.made = true;
        struct stat tst;
        ::fstat(s.targetTop.fd(), &tst);
        s.root.target = identityOf(tst);
        transferStep(TransferStep::Copied, target);
    }
    if (s.root.target.sameFile(s.root.source)) {
        s.refused = true;  // onto itself
        return end();
    }
    s.copyContents(s.root, top, s.targetTop.fd(), source, target);
    if (s.root.made) {
        giveTimes(s.targetTop.fd(), st);
        if (!s.options.forMove)
            ::fchmod(s.targetTop.fd(), modeOfCopy(s.root.mode, CopyPurpose::Copy));
    }
    return end();
}

void FolderCopy::State::copyContents(Node& node, DirReader& from, int to, const QString& fromPath,
                                     const QString& toPath)
{
    quint64 device = 0, inode = 0;
    if (from.identity(device, inode) && !sourceFolders.insert({device, inode}).second) {
        refused = true;  // the tree reaches itself again (a bind mount): it has no end
        return;
    }
    struct Child {
        QByteArray name;
        FileType type;
    };
    std::vector<Child> files, folders;
    const char* name;
    qsizetype length;
    FileType type;
    while (from.next(name, length, type))
        (type == FileType::Directory ? folders : files).push_back({QByteArray(name, length), type});
    if (from.failed()) {
        fail(errno);  // not every entry was seen: the copy would be incomplete
        return;
    }
    const int source = from.descriptor();
    // Files first: a folder is entered once everything beside it is done.
    for (const Child& child : files) {
        if (stopped() && options.forMove)
            return;  // a move that failed takes back what it made: nothing more to make
        const QString fromEntry = joinPath(fromPath, pathFromBytes(child.name));
        const QString toEntry = joinPath(toPath, pathFromBytes(child.name));
        if (child.type != FileType::Regular && child.type != FileType::Symlink) {
            refused = true;  // FIFOs, sockets and devices are not copied, so a move keeps them
            continue;
        }
        const EntryIdentity existing = identityAt(to, child.name.constData(), toEntry);
        if (existing.type == FileType::Unknown) {
            fail(errno);
            continue;
        }
        if (existing.exists() && (!options.replaceExisting || existing.type == FileType::Directory)) {
            refused = true;
            continue;
        }
        CopyRecord record;
        bool ok;
        if (child.type == FileType::Regular) {
            // Not synced one by one: a move syncs the whole batch once before it deletes sources.
            const int fd =
                ::openat(source, child.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            ok = fd >= 0 && copyOpenFile(fd, to, child.name, fromEntry, toEntry,
                                         {.replaceExisting = options.replaceExisting,
                                          .purpose = options.forMove ? CopyPurpose::Move : CopyPurpose::Copy},
                                         &record);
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
    for (const Child& child : folders) {
        if (stopped() && options.forMove)
            return;
        copyFolder(node, source, to, child.name, joinPath(fromPath, pathFromBytes(child.name)),
                   joinPath(toPath, pathFromBytes(child.name)));
    }
}

void FolderCopy::State::copyFolder(Node& parent, int from, int to, const QByteArray& name, const QString& fromPath,
                                   const QString& toPath)
{
    const EntryIdentity existing = identityAt(to, name.constData(), toPath);
    if (existing.type == FileType::Unknown) {
        fail(errno);
        return;
    }
    if (existing.exists() && existing.type != FileType::Directory) {
        refused = true;  // a folder never replaces a file or a link
        return;
    }
    // A folder merged into its own parent may hold one of its own name, whose target is then a
    // folder of the source: writing there would overwrite what is being copied.
    if (existing.exists() && sourceFolders.count({existing.device, existing.inode})) {
        refused = true;
        return;
    }
    // Never through a link: a folder swapped for one since the listing fails here.
    DirReader reader;
    if (!reader.openAt(from, name.constData(), fromPath)) {
        fail(errno);
        return;
    }
    struct stat st;
    if (::fstat(reader.descriptor(), &st) != 0) {
        fail(errno);
        return;
    }
    auto node = std::make_unique<Node>();
    node->name = name;
    node->source = identityOf(st);
    node->mode = st.st_mode & 07777;
    HeldFolder target;
    if (existing.exists()) {
        target.reset(openSubfolder(to, name.constData(), false));
        struct stat tst;
        if (!target.ok() || ::fstat(target.fd(), &tst) != 0) {
            fail(errno);
            return;
        }
        node->target = identityOf(tst);
    } else {
        target.reset(makeOwnFolder(to, name.constData(), toPath));
        if (!target.ok()) {
            fail(errno);
            return;
        }
        node->made = true;
        struct stat tst;
        ::fstat(target.fd(), &tst);
        node->target = identityOf(tst);
        transferStep(TransferStep::Copied, toPath);
    }
    Node& child = *node;
    // Recorded before its contents: a move that fails inside takes back what it made there too.
    parent.folders.push_back(std::move(node));
    copyContents(child, reader, target.fd(), fromPath, toPath);
    if (child.made) {  // a folder that was there keeps its own mode and times
        giveTimes(target.fd(), st);
        if (!options.forMove)
            ::fchmod(target.fd(), modeOfCopy(child.mode, CopyPurpose::Copy));
    }
}

std::vector<FolderCopy::Kept> FolderCopy::removeSources()
{
    State& s = *m_state;
    std::vector<Kept> kept;
    if (!s.sourceTop.ok() || !s.options.forMove)
        return kept;
    if (!s.removeContents(s.root, s.sourceTop.fd(), s.sourcePath, kept))
        return kept;
    s.sourceTop.reset();
    switch (removeIfUnchanged(s.sourceHolder.fd(), s.sourceName.constData(), s.root.source, s.sourcePath)) {
    case Removal::Removed:
        break;
    case Removal::Changed:
        kept.push_back({s.sourcePath, Why::Changed, 0});
        break;
    case Removal::Unexamined:
        kept.push_back({s.sourcePath, Why::Unexamined, errno});
        break;
    case Removal::Failed:
        kept.push_back({s.sourcePath, Why::NotRemoved, errno});
        break;
    }
    return kept;
}

// Removes what was copied out of the open source folder; true when all of it went.
bool FolderCopy::State::removeContents(const Node& node, int folder, const QString& path, std::vector<Kept>& kept)
{
    bool all = true;
    const auto keep = [&](const QString& entry, Removal removal) {
        all = false;
        const int err = errno;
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
    for (const Node::Leaf& leaf : node.leaves) {
        const QString entry = joinPath(path, pathFromBytes(leaf.name));
        const Removal removal = removeIfUnchanged(folder, leaf.name.constData(), leaf.record.source, entry);
        if (removal != Removal::Removed)
            keep(entry, removal);
    }
    for (const std::unique_ptr<Node>& child : node.folders) {
        const QString entry = joinPath(path, pathFromBytes(child->name));
        HeldFolder inner(openSubfolder(folder, child->name.constData(), false));
        if (!inner.ok()) {
            const int err = errno;
            // A link or a file in its place, or nothing: not the folder that was copied.
            keep(entry, err == ELOOP || err == ENOTDIR || err == ENOENT ? Removal::Changed : Removal::Unexamined);
            continue;
        }
        struct stat st;
        if (::fstat(inner.fd(), &st) != 0) {
            keep(entry, Removal::Unexamined);
            continue;
        }
        if (!identityOf(st).sameFile(child->source)) {
            keep(entry, Removal::Changed);
            continue;
        }
        // What the copy entered on another file system (a mount point) is not deleted.
        const FileSystemCheck check = fileSystemOf(inner.fd(), sourceDevice);
        if (check != FileSystemCheck::Same) {
            all = false;
            kept.push_back({entry, check == FileSystemCheck::Other ? Why::OtherFileSystem : Why::Unexamined, errno});
            continue;
        }
        if (!removeContents(*child, inner.fd(), entry, kept)) {
            all = false;
            continue;
        }
        inner.reset();
        const Removal removal = removeIfUnchanged(folder, child->name.constData(), child->source, entry);
        if (removal != Removal::Removed)
            keep(entry, removal);
    }
    return all;
}

void FolderCopy::takeBack()
{
    State& s = *m_state;
    if (!s.options.forMove || !s.targetTop.ok())
        return;
    s.takeBackContents(s.root, s.targetTop.fd(), s.targetPath);
    if (s.root.made) {
        s.targetTop.reset();
        removeIfUnchanged(s.targetHolder.fd(), s.targetName.constData(), s.root.target, s.targetPath);
    }
}

// Removes from the open target folder what the copy made there, while it is what was made.
void FolderCopy::State::takeBackContents(const Node& node, int folder, const QString& path)
{
    for (const Node::Leaf& leaf : node.leaves) {
        if (leaf.made)
            removeIfUnchanged(folder, leaf.name.constData(), leaf.record.made,
                              joinPath(path, pathFromBytes(leaf.name)));
    }
    for (const std::unique_ptr<Node>& child : node.folders) {
        const QString entry = joinPath(path, pathFromBytes(child->name));
        HeldFolder inner(openSubfolder(folder, child->name.constData(), false));
        struct stat st;
        if (!inner.ok() || ::fstat(inner.fd(), &st) != 0 || !identityOf(st).sameFile(child->target))
            continue;  // not the folder the copy wrote into: nothing of it is touched
        takeBackContents(*child, inner.fd(), entry);
        inner.reset();
        if (child->made)
            removeIfUnchanged(folder, child->name.constData(), child->target, entry);
    }
}

void FolderCopy::finishModes()
{
    State& s = *m_state;
    if (!s.options.forMove || !s.targetTop.ok())
        return;
    s.finishModesBelow(s.root, s.targetTop.fd());
    if (s.root.made)
        ::fchmod(s.targetTop.fd(), modeOfCopy(s.root.mode, CopyPurpose::Move));  // held since it was made
}

// Gives the folders made below the open folder their source's mode, deepest first (a mode
// without search rights would keep the walk out of a folder that it still has to visit).
void FolderCopy::State::finishModesBelow(const Node& node, int folder)
{
    for (const std::unique_ptr<Node>& child : node.folders) {
        const HeldFolder inner(openSubfolder(folder, child->name.constData(), child->made));
        struct stat st;
        if (!inner.ok() || ::fstat(inner.fd(), &st) != 0 || !identityOf(st).sameFile(child->target))
            continue;
        finishModesBelow(*child, inner.fd());
        if (child->made)
            ::fchmod(inner.fd(), modeOfCopy(child->mode, CopyPurpose::Move));
    }
}

}  // namespace plat
