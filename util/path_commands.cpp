#include "util/path_commands.h"

#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/held_folders.h"
#include "platform/long_paths.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/remove_tree.h"
#include "platform/tree_walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace rg_Velmora_MingLingJi {

QString rg_GetParentPath(const QString& path, bool /*useSlash*/, bool belowRoot)
{
    if (!belowRoot)
        return plat::parentPath(path);
    const qsizetype m = path.lastIndexOf(u'/');
    if (m < 0)
        return {};
    qsizetype rootEnd = -1;  // first position after the root marker
    const qsizetype scheme = path.indexOf(u"://");
    if (scheme >= 0)
        rootEnd = scheme + 3;
    else if (path.startsWith(u'/'))
        rootEnd = 1;
    if (rootEnd < 0)
        return path.left(m);
    if (m <= rootEnd)
        return {};
    return path.mid(rootEnd, m - rootEnd);
}

QString rg_GetParentFolderName(const QString& path) { return rg_GetFileName(rg_GetParentPath(path)); }

QString rg_GetFileName(const QString& path, bool /*useSlash*/)
{
    const qsizetype m = path.lastIndexOf(u'/');
    return m < 0 ? path : path.mid(m + 1);
}

QString rg_GetNameWithoutExtension(const QString& path)
{
    const QString name = rg_GetFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString shownName(const QString& path, bool withoutExtension)
{
    const QString name = plat::displayPath(rg_GetFileName(path));
    return withoutExtension ? rg_GetNameWithoutExtension(name) : name;
}

QString rg_GetExtension(const QString& path)
{
    const QString name = rg_GetFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

}  // namespace rg_Velmora_MingLingJi

// ---- Writing, copying and moving -------------------------------------------------------------

namespace rg_Velmora_MingLingJi {

namespace {

// Waiting: copied to another file system; the source is deleted when the batch finishes.
enum class Outcome { Done, Failed, Refused, Waiting };

// Why this thread's last transfer did not succeed, as the per-file failure texts say it.
thread_local QString t_transferFailure;

Outcome refused(const QString& why)
{
    t_transferFailure = why;
    return Outcome::Refused;
}

// A system call failed just before: its reason, read before anything else can change errno.
Outcome failed(const QString& before = QString())
{
    t_transferFailure = before + plat::errorText(errno);
    return Outcome::Failed;
}

const QString SourceGoneText = QStringLiteral("源文件不存在");
const QString OntoItselfText = QStringLiteral("目标就是源文件本身");
const QString TargetTakenText = QStringLiteral("目标已存在");
const QString IntoItselfText = QStringLiteral("目标文件夹在源文件夹之内");
const QString SpecialFileText = QStringLiteral("不是普通文件");
const QString FolderEntriesText = QStringLiteral("文件夹中有同名或无法复制的项目");
const QString SyncFailureText = QStringLiteral("无法写入磁盘：");
const QString SourceKeptText = QStringLiteral("无法删除源文件：");
const QString SourceChangedText = QStringLiteral("源文件在复制后被改动");
const QString SourceUnexaminedText = QStringLiteral("无法检查源文件：");
const QString TargetUnexaminedText = QStringLiteral("无法检查目标文件：");
const QString TargetChangedText = QStringLiteral("目标在检查后被改动");
const QString OtherFileSystemText = QStringLiteral("另一个文件系统的挂载点，没有删除其中的文件");
const QString MovedButText = QStringLiteral("已移到目标，但");
// How many kept entries of a folder move are named per reason.
constexpr qsizetype kKeptNamesShown = 20;

// An entry that could not be examined has no identity: it is the same as nothing.
bool sameEntry(const plat::FileInfo& a, const plat::FileInfo& b)
{
    return a.exists() && b.exists() && a.type != plat::FileType::Unknown && b.type != plat::FileType::Unknown &&
           a.device == b.device && a.inode == b.inode;
}

enum class Inside { No, Yes, Unknown };

// Whether `path` or one of its existing ancestors is the folder `folder` (links followed). Unknown
// (errno set) when one of them cannot be examined: it may be that folder.
Inside isAtOrBelow(const QString& path, const plat::FileInfo& folder)
{
    const auto look = [&](const QString& p) {
        const plat::FileInfo info = plat::statPath(p);
        return info.type == plat::FileType::Unknown ? Inside::Unknown
               : sameEntry(info, folder)            ? Inside::Yes
                                                    : Inside::No;
    };
    for (QString p = path; !p.isEmpty(); p = rg_GetParentPath(p)) {
        if (const Inside inside = look(p); inside != Inside::No)
            return inside;
    }
    return path.startsWith(u'/') ? Inside::No : look(QStringLiteral("."));
}

QString folderOfPath(const QString& path)
{
    const QString parent = rg_GetParentPath(path);
    return parent.isEmpty() ? QStringLiteral(".") : parent;
}

// The open folder's identity; none when it cannot be examined (nothing is then found there again).
plat::FolderIdentity folderIdentity(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? plat::identityOf(st).folder() : plat::FolderIdentity{};
}

// The folders a target the user named needs are made as the user would make them.
bool makeParentFolder(const QString& path)
{
    const QString parent = rg_GetParentPath(path);
    return parent.isEmpty() || plat::makeFolderChain(plat::UserPath(parent));
}

// What stays of a folder move's sources after the copy, each kept entry named by its path below
// the folder that held the moved one, grouped by why it stayed.
QString keptText(const std::vector<plat::FolderCopy::Kept>& kept, const QString& source)
{
    const QString base = plat::parentPath(source);
    const auto shown = [&](const QString& path) {
        QString relative = path;
        if (!base.isEmpty() && path.startsWith(base))
            relative = path.mid(base.size());
        while (relative.startsWith(u'/'))
            relative.remove(0, 1);
        return plat::shownInMessage(relative);
    };
    struct Group {
        QString heading;
        QStringList names;
    };
    std::vector<Group> groups;
    for (const plat::FolderCopy::Kept& k : kept) {
        QString heading;
        switch (k.why) {
        case plat::FolderCopy::Why::Changed:
            heading = SourceChangedText;
            break;
        case plat::FolderCopy::Why::Unexamined:
            heading = SourceUnexaminedText + plat::errorText(k.error);
            break;
        case plat::FolderCopy::Why::NotRemoved:
            heading = SourceKeptText + plat::errorText(k.error);
            break;
        case plat::FolderCopy::Why::OtherFileSystem:
            heading = OtherFileSystemText;
            break;
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.heading == heading; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{heading, {}});
        if (group->names.size() < kKeptNamesShown)
            group->names.append(shown(k.path));
        else if (group->names.size() == kKeptNamesShown)
            group->names.append(QStringLiteral("……"));
    }
    QStringList parts;
    for (const Group& g : groups)
        parts.append(g.heading + QStringLiteral("：") + g.names.join(QStringLiteral("、")));
    return parts.join(QStringLiteral("；"));
}

// The source of a transfer: its path, and the folder that holds it. A move holds that folder from
// the start, and so does a transfer told the folder its source was listed in: what is judged,
// renamed, copied and deleted is then the entry of that name in that folder, whatever happens to
// the path meanwhile. A copy takes the folder when it needs it (a folder or a link to copy); a file
// it copies is opened by its path. In a run over many rows (run) the folders are the run's held
// folders, taken for each row as they would be taken here.
struct HeldSource {
    HeldSource(const QString& path, plat::HeldFolders* run) : path(path), run(run) {}

    const QString& path;
    plat::HeldFolders* run = nullptr;
    plat::HeldFolder owned;  // a folder of the run's is not closed here
    int fd = -1;
    QByteArray name;

    bool ok() const { return fd >= 0; }
    void take(int opened)
    {
        owned.reset(opened);
        fd = opened;
    }
    bool hold()
    {
        if (fd < 0)
            take(plat::openFolderHolding(path, name));
        return fd >= 0;
    }
};

// The folder that holds the target as its path leads now: opened here, or one of the run's held
// folders (borrowed: not closed by this).
struct TargetFolder {
    plat::HeldFolder owned;
    int fd = -1;

    bool ok() const { return fd >= 0; }
    void open(plat::HeldFolders* run, const QString& target, QByteArray& name)
    {
        if (run) {
            fd = run->targetFolder(target, name);
        } else {
            owned.reset(plat::openFolderHolding(target, name));
            fd = owned.fd();
        }
    }
};

// Opens the folder that will hold the target (made with its parents when missing); `name`
// receives the target's name in it.
void openTargetFolder(TargetFolder& to, plat::HeldFolders* run, const QString& target, QByteArray& name)
{
    to.open(run, target, name);
    if (!to.ok() && errno == ENOENT && makeParentFolder(target))
        to.open(run, target, name);
}

// Renames the held source to the target in its folder, within one file system: never over an
// existing entry unless replace is set. errno says why not (EXDEV: another file system).
bool renameTo(HeldSource& source, int targetFolder, const QByteArray& targetName, const QString& target, bool replace)
{
    return source.hold() && plat::renameAt(source.fd, source.name.constData(), targetFolder, targetName.constData(),
                                           replace, source.path, target);
}

Outcome copyOrMoveFolder(HeldSource& held, const plat::FileInfo& src, const QString& target, bool move, bool replace)
{
    const QString& source = held.path;
    // A check that cannot examine refuses: a folder copied into itself would copy its copy again.
    switch (isAtOrBelow(target, src)) {
    case Inside::No:
        break;
    case Inside::Yes:
        return refused(IntoItselfText);
    case Inside::Unknown:
        failed(TargetUnexaminedText);
        return Outcome::Refused;
    }
    if (!held.hold())
        return failed();
    // The target as examined in the folder that holds it: a link there is never followed, and
    // what is written goes into what was examined, or nowhere.
    QByteArray targetName;
    TargetFolder to;
    openTargetFolder(to, nullptr, target, targetName);
    if (!to.ok())
        return failed();
    plat::EntryIdentity there = plat::identityAt(to.fd, targetName.constData(), target);
    if (there.type == plat::FileType::Unknown)
        return failed(TargetUnexaminedText);
    if (there.type == plat::FileType::Symlink) {
        // Replacing a link replaces the link itself, and only while it is the link examined.
        if (!replace)
            return refused(TargetTakenText);
        switch (plat::removeIfUnchanged(to.fd, targetName.constData(), there, target)) {
        case plat::Removal::Removed:
            there = {};
            break;
        case plat::Removal::Changed:
            return refused(TargetChangedText);
        case plat::Removal::Unexamined:
            return failed(TargetUnexaminedText);
        case plat::Removal::Failed:
            return failed();
        }
    }
    if (there.exists() && there.type != plat::FileType::Directory)
        return refused(TargetTakenText);  // a folder never replaces a file
    if (!there.exists() && move) {
        if (renameTo(held, to.fd, targetName, target, false))
            return Outcome::Done;
        if (errno == EEXIST)
            return refused(TargetChangedText);  // something took the free name meanwhile
        if (errno != EXDEV)
            return failed();
    }
    // Before anything is copied (see FileSystemSync); a folder made for the target is made on the
    // file system of the folder that holds it.
    std::optional<plat::FileSystemSync> sync;
    if (move)
        sync.emplace(there.exists() ? target : folderOfPath(target));
    plat::FolderCopy copy({.replaceExisting = replace, .forMove = move});
    const plat::FolderCopy::End end = copy.copy(held.fd, held.name, source, src, to.fd, targetName, target, there);
    if (end != plat::FolderCopy::End::Done) {
        // A move that failed before it deleted anything leaves the target as it was: its sources
        // all stay, and a second try finds the names free instead of its own leftovers (no "a (1)").
        copy.takeBack();
        if (end == plat::FolderCopy::End::Refused)
            return refused(copy.failure().isEmpty() ? FolderEntriesText : copy.failure());
        t_transferFailure = copy.failure();
        return Outcome::Failed;
    }
    if (!move)
        return Outcome::Done;
    // A source is deleted only once its copy is on disk: one sync of the target's file system
    // serves the whole batch. Where that fails, the copies go again and the sources stay.
    if (!sync->sync()) {
        failed(SyncFailureText);
        copy.takeBack();
        return Outcome::Failed;
    }
    // Only what was copied goes, and only while it is still what was copied: an entry changed or
    // added in the meantime stays with its folders, and the move names it.
    const std::vector<plat::FolderCopy::Kept> kept = copy.removeSources();
    // The folders made stay the user's only where their modes could not be given: told, not done.
    const QString modes = copy.finishModes();
    if (!kept.empty())
        return refused(keptText(kept, source) + (modes.isEmpty() ? QString() : QStringLiteral("；") + modes));
    return modes.isEmpty() ? Outcome::Done : refused(MovedButText + modes);
}

}  // namespace

struct MoveBatch::State {
    struct Pending {
        QString source;
        plat::EntryIdentity copied;  // the source as it was copied
        plat::FolderIdentity sourceFolder;
        QString copy;
        plat::EntryIdentity made;  // the copy
        plat::FolderIdentity copyFolder;
        size_t sync = 0;
    };
    std::vector<Pending> pending;
    std::vector<std::unique_ptr<plat::FileSystemSync>> syncs;
    std::vector<QString> syncFolders;
    qint64 bytes = 0;

    // The sync that serves copies into the folder, made before the first of them.
    size_t syncFor(const QString& folder)
    {
        for (size_t i = syncFolders.size(); i-- > 0;) {
            if (syncFolders[i] == folder)
                return i;
        }
        syncs.push_back(std::make_unique<plat::FileSystemSync>(folder));
        syncFolders.push_back(folder);
        return syncs.size() - 1;
    }
};

namespace {

Outcome copyOrMoveFile(HeldSource& held, const plat::FileInfo& src, const QString& target, const plat::FileInfo& tgt,
                       bool move, bool replace, MoveBatch::State* batch)
{
    const QString& source = held.path;
    const plat::FileInfo resolved = src.type == plat::FileType::Symlink ? plat::statPath(source) : src;
    if (tgt.exists()) {
        const plat::FileInfo tgtResolved = tgt.type == plat::FileType::Symlink ? plat::statPath(target) : tgt;
        if (sameEntry(resolved, tgtResolved))
            return refused(OntoItselfText);
        // A link there is replaced itself (a rename over it), whatever it leads to.
        if (!replace || tgt.isDir())
            return refused(TargetTakenText);
    }
    QByteArray targetName;
    TargetFolder to;
    openTargetFolder(to, held.run, target, targetName);
    if (!to.ok())
        return failed();
    if (move) {
        if (renameTo(held, to.fd, targetName, target, replace))
            return Outcome::Done;
        if (errno != EXDEV)
            return failed();
    }
    // A copy, or a move to another file system: copy (checked; for a move on disk), then delete the
    // source in its held folder, only while it is the file that was copied. The target's folder is
    // held too: what is taken back is what was made there. In a batch, a move to a free name leaves
    // the deletion to the batch's one sync; a replacement is synced at once, since it has already
    // taken the old target's place.
    const bool wait = move && batch && !replace;
    const size_t sync = wait ? batch->syncFor(folderOfPath(target)) : 0;
    plat::CopyRecord record;
    bool copied;
    if (src.type == plat::FileType::Regular || (src.type == plat::FileType::Symlink && !move && resolved.isFile())) {
        const int flags =
            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (src.type == plat::FileType::Regular ? O_NOFOLLOW : 0);
        const plat::HeldFolder file(held.ok() ? ::openat(held.fd, held.name.constData(), flags)
                                              : plat::openPath(plat::pathToBytes(source), flags));
        copied = file.ok() && plat::copyOpenFile(file.fd(), to.fd, targetName, source, target,
                                                 {.replaceExisting = replace,
                                                  .durable = move && !wait,
                                                  .purpose = move ? plat::CopyPurpose::Move : plat::CopyPurpose::Copy},
                                                 &record);
    } else if (src.type == plat::FileType::Symlink) {
        copied =
            held.hold() && plat::copyLinkAt(held.fd, held.name, to.fd, targetName, source, target, replace, &record);
        if (copied && move && !wait && !plat::syncFileSystemOf(folderOfPath(target))) {
            // The new link may not be on disk: the source stays, and a link made under a free name
            // goes again, so that trying once more finds the name free.
            const int err = errno;
            if (!replace)
                plat::removeIfUnchanged(to.fd, targetName.constData(), record.made, target);
            errno = err;
            copied = false;
        }
    } else
        return refused(SpecialFileText);  // FIFOs, sockets and devices are never read
    if (!copied) {
        failed();
        // A copy that got its name before a later step failed is not made again: a replacement has
        // taken the old target's place and stays, and whatever is there now (another program may
        // have saved over it) is not replaced a second time.
        return record.made.known() ? Outcome::Refused : Outcome::Failed;
    }
    if (wait) {
        batch->pending.push_back(
            {source, record.source, folderIdentity(held.fd), target, record.made, folderIdentity(to.fd), sync});
        batch->bytes += src.size;
        return Outcome::Waiting;
    }
    if (!move)
        return Outcome::Done;
    switch (plat::removeIfUnchanged(held.fd, held.name.constData(), record.source, source)) {
    case plat::Removal::Removed:
        return Outcome::Done;
    case plat::Removal::Changed:
        // Newer than its copy (or gone): it stays, and so does the copy.
        return refused(SourceChangedText);
    case plat::Removal::Unexamined:
        failed(SourceUnexaminedText);
        return Outcome::Refused;
    case plat::Removal::Failed:
        break;
    }
    // The move failed: the source stays as it was copied, and a copy made under a free name goes
    // again (while it is what was made: another program may have saved over it since), so a caller
    // that tries once more does not find its own leftover in the way.
    failed(SourceKeptText);
    if (!replace)
        plat::removeIfUnchanged(to.fd, targetName.constData(), record.made, target);
    return Outcome::Refused;
}

// Where a transfer's source is taken: where the user's path leads now, or in the folder a listing
// found it in (listed; without a known folder, along a path without links).
struct SourceSpec {
    const QString& path;
    bool listed = false;
    std::optional<plat::FolderIdentity> folder;
    plat::HeldFolders* run = nullptr;  // the folders held for a run over many rows
};

Outcome transfer(const SourceSpec& from, const QString& target, bool move, bool replaceExisting,
                 MoveBatch::State* batch)
{
    const QString& source = from.path;
    t_transferFailure.clear();
    if (source.isEmpty() || target.isEmpty())
        return refused(SourceGoneText);
    HeldSource held(source, from.run);
    if (move || from.listed) {
        QString notListed;
        if (from.listed && from.run)
            held.fd = from.run->sourceFolder(plat::ListedEntry{source, from.folder}, held.name, &notListed);
        else
            held.take(from.listed
                          ? plat::openHoldingFolder(plat::pathToBytes(source), from.folder, held.name, &notListed)
                          : plat::openFolderHolding(source, held.name));
        if (!held.ok()) {
            const int err = errno;
            if (from.listed && (err == ESTALE || err == ELOOP))
                return refused(notListed);  // not the folder it was listed in any more
            if (move) {
                // "/" and the like name no entry of a folder; the guard names what they lead to.
                const plat::RemovalGuardVerdict verdict = plat::checkRemovalGuard(source);
                if (verdict.guarded)
                    return refused(verdict.reason);
            }
            errno = err;
            return err == ENOENT || err == ENOTDIR ? refused(SourceGoneText) : failed(SourceUnexaminedText);
        }
    }
    if (move) {
        // A move takes its source away as a delete would: judged on the folder held and the entry in
        // it, which is what is renamed, or copied and deleted, below.
        const plat::RemovalGuardVerdict verdict = from.run && from.listed
                                                      ? from.run->checkRemovalGuard(held.fd, held.name, source)
                                                      : plat::checkRemovalGuard(held.fd, held.name, source);
        if (verdict.guarded)
            return refused(verdict.reason);
        // Within one file system a move to a free name is one rename that never replaces: the
        // kernel refuses an existing target (the entry itself or a hard link of it included) and a
        // folder moved into itself. Any failure (a clash, another file system, a missing folder) is
        // decided by the checked path below.
        QByteArray targetName;
        TargetFolder to;
        to.open(from.run, target, targetName);
        if (!replaceExisting && to.ok() && renameTo(held, to.fd, targetName, target, false))
            return Outcome::Done;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The entry held, where the source's folder is held: what acts below is that entry.
        const plat::FileInfo src = held.ok() ? plat::statAt(held.fd, held.name, source) : plat::statPath(source, false);
        if (!src.exists() || src.type == plat::FileType::Unknown)
            return refused(src.type == plat::FileType::Missing ? SourceGoneText
                                                               : SourceUnexaminedText + plat::lastErrorText());
        const plat::FileInfo tgt = plat::statPath(target, false);
        // Something may be there: it is neither written over nor taken for the source itself.
        if (tgt.type == plat::FileType::Unknown)
            return refused(TargetUnexaminedText + plat::lastErrorText());
        if (sameEntry(src, tgt))
            return refused(OntoItselfText);
        if (src.isDir()) {
            // A second attempt would clash with what the first one copied: folders get one.
            return copyOrMoveFolder(held, src, target, move, replaceExisting);
        }
        const Outcome outcome = copyOrMoveFile(held, src, target, tgt, move, replaceExisting, batch);
        if (outcome != Outcome::Failed)
            return outcome;
    }
    return Outcome::Failed;
}

}  // namespace

qint32 rg_WriteBytesToFile(const plat::OwnPath& path, const QByteArray& data)
{
    const QString parent = rg_GetParentPath(path.text());
    if (path.text().isEmpty() || (!parent.isEmpty() && !plat::makeFolderChain(plat::OwnPath(parent))))
        return 0;
    return plat::writeFileSafely(path, data) ? 1 : 0;
}

qint32 rg_CopyOrMovePath(const plat::UserPath& source, const plat::UserPath& target, bool move, bool replaceExisting)
{
    return transfer({source.text()}, target.text(), move, replaceExisting, nullptr) == Outcome::Done ? 1 : 0;
}

qint32 rg_CopyOrMovePath(const plat::ListedEntry& source, const plat::UserPath& target, bool move, bool replaceExisting,
                         plat::HeldFolders* held)
{
    return transfer({source.path, true, source.folder, held}, target.text(), move, replaceExisting, nullptr) ==
                   Outcome::Done
               ? 1
               : 0;
}

QString lastTransferFailure() { return t_transferFailure; }

MoveBatch::MoveBatch() : m_state(std::make_unique<State>()) {}

MoveBatch::~MoveBatch()
{
    if (!m_state->pending.empty())
        finish();
}

namespace {

MoveBatch::Step stepOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return MoveBatch::Step::Done;
    case Outcome::Waiting:
        return MoveBatch::Step::Waiting;
    default:
        return MoveBatch::Step::Failed;
    }
}

}  // namespace

MoveBatch::Step MoveBatch::move(const plat::UserPath& source, const plat::UserPath& target, bool replaceExisting)
{
    return stepOf(transfer({source.text()}, target.text(), true, replaceExisting, m_state.get()));
}

MoveBatch::Step MoveBatch::move(const plat::ListedEntry& source, const plat::UserPath& target, bool replaceExisting,
                                plat::HeldFolders* held)
{
    return stepOf(
        transfer({source.path, true, source.folder, held}, target.text(), true, replaceExisting, m_state.get()));
}

qsizetype MoveBatch::waiting() const { return qsizetype(m_state->pending.size()); }

qint64 MoveBatch::waitingBytes() const { return m_state->bytes; }

namespace {

// Removes a waiting move's copy, in the folder it was made in and while it is the file made.
void takeBackCopy(const MoveBatch::State::Pending& p)
{
    QByteArray last;
    const plat::HeldFolder folder(plat::openHoldingFolder(plat::pathToBytes(p.copy), p.copyFolder, last));
    if (folder.ok())
        plat::removeIfUnchanged(folder.fd(), last.constData(), p.made, p.copy);
}

}  // namespace

std::vector<bool> MoveBatch::finish(QStringList* failures)
{
    State& s = *m_state;
    // One sync per file system. The first sync made for a device was made before any copy that a
    // later one of the same device serves, so it sees their write-back errors too.
    std::vector<char> synced(s.syncs.size(), 0);
    std::vector<QString> syncFailures(s.syncs.size());
    for (size_t i = 0; i < s.syncs.size(); ++i) {
        size_t first = i;
        for (size_t j = 0; j < i; ++j) {
            if (s.syncs[j]->device() != 0 && s.syncs[j]->device() == s.syncs[i]->device()) {
                first = j;
                break;
            }
        }
        if (first < i) {
            synced[i] = synced[first];
            syncFailures[i] = syncFailures[first];
        } else if (!(synced[i] = char(s.syncs[i]->sync()))) {
            syncFailures[i] = SyncFailureText + plat::errorText(errno);
        }
    }
    std::vector<bool> done;
    done.reserve(s.pending.size());
    if (failures)
        failures->clear();
    const auto finished = [&](bool ok, const QString& why) {
        done.push_back(ok);
        if (failures)
            failures->append(ok ? QString() : why);
    };
    for (const State::Pending& p : s.pending) {
        if (!synced[p.sync]) {
            // The copy may not be on disk: the source stays, and the copy, made under a free name,
            // goes again unless something else has taken its name since.
            takeBackCopy(p);
            finished(false, syncFailures[p.sync]);
            continue;
        }
        // The source is deleted in the folder it was copied from, and only while it is the file
        // that was copied: one rewritten or replaced since is newer than its copy.
        QByteArray last;
        QString reason;
        const plat::HeldFolder folder(
            plat::openHoldingFolder(plat::pathToBytes(p.source), p.sourceFolder, last, &reason));
        if (!folder.ok()) {
            finished(false, errno == ESTALE || errno == ENOENT ? SourceChangedText : SourceUnexaminedText + reason);
            continue;
        }
        switch (plat::removeIfUnchanged(folder.fd(), last.constData(), p.copied, p.source)) {
        case plat::Removal::Removed:
            finished(true, QString());
            break;
        case plat::Removal::Changed:
            finished(false, SourceChangedText);
            break;
        case plat::Removal::Unexamined:
            finished(false, SourceUnexaminedText + plat::errorText(errno));
            break;
        case plat::Removal::Failed:
            finished(false, SourceKeptText + plat::errorText(errno));
            // The source stays as it was copied: its copy, made under a free name, goes again unless
            // something else has taken its name since, so a second try finds the name free.
            takeBackCopy(p);
            break;
        }
    }
    s.pending.clear();
    s.syncs.clear();
    s.syncFolders.clear();
    s.bytes = 0;
    return done;
}

namespace {

// Missing: free. Taken: something is there. Otherwise why the name cannot be examined.
FreeNameEnd probeName(const QString& path, const FreeNameProbe& probe, bool& taken)
{
    taken = true;
    // Under a folder that does not exist the system answers any name as missing, also one too long
    // to be made.
    if (plat::pathToBytes(rg_GetFileName(path)).size() > NAME_MAX)
        return FreeNameEnd::NameTooLong;
    const plat::FileInfo info = plat::statPath(path, false);
    if (info.type == plat::FileType::Unknown)
        return plat::lastError() == ENAMETOOLONG ? FreeNameEnd::NameTooLong : FreeNameEnd::Unexaminable;
    taken = info.exists() || (probe.alsoTaken && probe.alsoTaken(path));
    return FreeNameEnd::Found;
}

}  // namespace

FreeName freeNameBeside(const QString& path, const FreeNameProbe& probe)
{
    bool taken;
    if (const FreeNameEnd end = probeName(path, probe, taken); end != FreeNameEnd::Found)
        return {QString(), end};
    if (!taken)
        return {path, FreeNameEnd::Found};
    const QString folder = rg_GetParentPath(path);
    const QString name = rg_GetFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (qint32 n = 1; n <= 100000; ++n) {
        if (probe.keepGoing && !probe.keepGoing())
            return {QString(), FreeNameEnd::Stopped};
        const QString candidate =
            plat::joinPath(folder, stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension);
        if (const FreeNameEnd end = probeName(candidate, probe, taken); end != FreeNameEnd::Found)
            return {QString(), end};
        if (!taken)
            return {candidate, FreeNameEnd::Found};
    }
    return {QString(), FreeNameEnd::NoneFree};
}

QString freeNameFailureText(FreeNameEnd end)
{
    switch (end) {
    case FreeNameEnd::NameTooLong:
        return QStringLiteral("自动改名后的文件名太长");
    case FreeNameEnd::Unexaminable:
        return QStringLiteral("无法检查目标文件夹");
    case FreeNameEnd::NoneFree:
        return QStringLiteral("找不到可用的新文件名");
    case FreeNameEnd::Stopped:
        return QStringLiteral("已停止");
    case FreeNameEnd::Found:
        break;
    }
    return QString();
}

}  // namespace rg_Velmora_MingLingJi
