#include "util/path_commands.h"

#include "platform/dir_reader.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"

#include <cerrno>
#include <climits>
#include <optional>
#include <set>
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

// An entry that could not be examined has no identity: it is the same as nothing.
bool sameEntry(const plat::FileInfo& a, const plat::FileInfo& b)
{
    return a.exists() && b.exists() && a.type != plat::FileType::Unknown && b.type != plat::FileType::Unknown &&
           a.device == b.device && a.inode == b.inode;
}

// The entry is still the one that was seen: same file, same size, same modification.
bool unchanged(const plat::FileInfo& now, const plat::FileInfo& seen)
{
    return sameEntry(now, seen) && now.type == seen.type && now.size == seen.size &&
           now.modificationTime == seen.modificationTime;
}

bool unchanged(const QString& path, const plat::FileInfo& seen) { return unchanged(plat::statPath(path, false), seen); }

// True when `path` or one of its existing ancestors is the folder `folder` (links followed).
bool isAtOrBelow(const QString& path, const plat::FileInfo& folder)
{
    for (QString p = path; !p.isEmpty(); p = rg_GetParentPath(p)) {
        if (sameEntry(plat::statPath(p), folder))
            return true;
    }
    return !path.startsWith(u'/') && sameEntry(plat::statPath(QStringLiteral(".")), folder);
}

bool makeParentFolder(const QString& path)
{
    const QString parent = rg_GetParentPath(path);
    return parent.isEmpty() || plat::makeFolderChain(parent);
}

struct TreeCopy {
    bool replace = false;
    bool recordForDelete = false;
    bool failed = false;
    bool refused = false;  // a name clash or an entry that cannot be copied: trying again cannot help
    QString firstFailure;  // the system's reason of the first entry that failed
    // Source entries copied, children before their folder, for deleting them after a move.
    std::vector<std::pair<QString, bool>> copied;
    // For a move, the entries it made at the target (not those it replaced), each folder before
    // what it holds, for taking them away again when the move fails.
    std::vector<std::pair<QString, bool>> made;
    std::set<std::pair<quint64, quint64>> foldersSeen;

    void fail()
    {
        if (!failed)
            firstFailure = plat::errorText(errno);
        failed = true;
    }

    void record(const QString& path, bool folder)
    {
        if (recordForDelete)
            copied.emplace_back(path, folder);
    }

    void recordMade(const QString& path, bool folder)
    {
        if (recordForDelete)
            made.emplace_back(path, folder);
    }

    // A move that failed before it deleted anything leaves the target as it was: its sources all
    // stay, and a second try finds the names free instead of its own leftovers (no "a (1)").
    void removeMade()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            it->second ? plat::removeEmptyFolder(it->first) : plat::removeFile(it->first);
        made.clear();
    }

    // Copies the contents of the folder `from` into the existing folder `to`.
    void copyContents(const QString& from, const QString& to)
    {
        struct Child {
            QString name;
            plat::FileType type;
        };
        std::vector<Child> children;
        {
            plat::DirReader reader;
            if (!reader.open(from)) {
                fail();
                return;
            }
            quint64 device = 0, inode = 0;
            if (reader.identity(device, inode) && !foldersSeen.insert({device, inode}).second) {
                refused = true;  // the tree reaches itself again (a bind mount): it has no end
                return;
            }
            const char* name;
            qsizetype length;
            plat::FileType type;
            while (reader.next(name, length, type))
                children.push_back({plat::pathFromBytes(name, length), type});
            if (reader.failed()) {
                fail();  // not every entry was seen: the copy would be incomplete
                return;
            }
        }
        for (const Child& child : children) {
            const QString source = plat::joinPath(from, child.name);
            const QString target = plat::joinPath(to, child.name);
            const plat::FileInfo existing = plat::statPath(target, false);
            switch (child.type) {
            case plat::FileType::Directory:
                if (existing.exists() && !existing.isDir()) {
                    refused = true;
                    continue;
                }
                // A folder merged into its own parent may hold one of its own name, whose target is
                // then a folder of the source: writing there would overwrite what is being copied.
                if (existing.exists() && foldersSeen.count({existing.device, existing.inode})) {
                    refused = true;
                    continue;
                }
                if (!existing.exists()) {
                    recordMade(target, true);  // first: one made whose check then failed goes too
                    if (!plat::makeFolderChain(target)) {
                        fail();
                        continue;
                    }
                }
                copyContents(source, target);
                if (!existing.exists())  // a folder that was there keeps its own mode and times
                    plat::copyFolderAttributes(source, target);
                record(source, true);
                break;
            case plat::FileType::Regular:
            case plat::FileType::Symlink: {
                if (existing.exists() && (!replace || existing.isDir())) {
                    refused = true;
                    continue;
                }
                // Not synced one by one: a move syncs the whole batch once before it deletes sources.
                const bool ok = child.type == plat::FileType::Regular
                                    ? plat::copyFile(source, target, {.replaceExisting = replace})
                                    : plat::copyLink(source, target, replace);
                if (!ok) {
                    fail();
                    continue;
                }
                if (!existing.exists())
                    recordMade(target, false);
                record(source, false);
                break;
            }
            default:  // FIFOs, sockets and devices are not copied, so a move keeps them
                refused = true;
                break;
            }
        }
    }
};

Outcome copyOrMoveFolder(const QString& source, const plat::FileInfo& src, const QString& target,
                         const plat::FileInfo& tgt, bool move, bool replace)
{
    if (isAtOrBelow(target, src))
        return refused(IntoItselfText);
    if (tgt.exists() && !plat::statPath(target).isDir())
        return refused(TargetTakenText);  // a folder never replaces a file
    if (!tgt.exists()) {
        if (!makeParentFolder(target))
            return failed();
        if (move) {
            if (plat::renameNoReplace(source, target))
                return Outcome::Done;
            if (plat::lastError() != EXDEV)
                return failed();
        }
        if (!plat::makeFolderChain(target))
            return failed();
    }
    std::optional<plat::FileSystemSync> sync;
    if (move)
        sync.emplace(target);  // before anything is copied: see FileSystemSync
    TreeCopy copy;
    copy.replace = replace;
    copy.recordForDelete = move;
    if (!tgt.exists())
        copy.recordMade(target, true);
    copy.copyContents(source, target);
    if (!tgt.exists())  // a folder merged into keeps its own mode and times
        plat::copyFolderAttributes(source, target);
    if (copy.refused || copy.failed)
        copy.removeMade();
    if (copy.refused)
        return refused(FolderEntriesText);
    if (copy.failed) {
        t_transferFailure = copy.firstFailure;
        return Outcome::Failed;
    }
    if (!move)
        return Outcome::Done;
    // A source is deleted only once its copy is on disk: one sync of the target's file system
    // serves the whole batch. Where that fails, the copies go again and the sources stay.
    if (!sync->sync()) {
        failed(SyncFailureText);
        copy.removeMade();
        return Outcome::Failed;
    }
    // Every entry was copied and checked: only those are deleted, so an entry that appeared in the
    // meantime keeps its folder (which then stays, and the move reports failure).
    QString kept;
    const auto remove = [&](bool ok) {
        if (!ok && kept.isEmpty())
            kept = SourceKeptText + plat::errorText(errno);
    };
    for (const auto& [path, folder] : copy.copied)
        remove(folder ? plat::removeEmptyFolder(path) : plat::removeFile(path));
    remove(plat::removeEmptyFolder(source));
    return kept.isEmpty() ? Outcome::Done : refused(kept);
}

QString folderOfPath(const QString& path)
{
    const QString parent = rg_GetParentPath(path);
    return parent.isEmpty() ? QStringLiteral(".") : parent;
}

}  // namespace

struct MoveBatch::State {
    struct Pending {
        QString source;
        plat::FileInfo copied;  // the source as it was copied
        QString copy;
        plat::FileInfo made;  // the copy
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

Outcome copyOrMoveFile(const QString& source, const plat::FileInfo& src, const QString& target,
                       const plat::FileInfo& tgt, bool move, bool replace, MoveBatch::State* batch)
{
    const plat::FileInfo resolved = src.type == plat::FileType::Symlink ? plat::statPath(source) : src;
    if (tgt.exists()) {
        const plat::FileInfo tgtResolved = tgt.type == plat::FileType::Symlink ? plat::statPath(target) : tgt;
        if (sameEntry(resolved, tgtResolved))
            return refused(OntoItselfText);
        if (!replace || tgt.isDir() || tgtResolved.isDir())
            return refused(TargetTakenText);
    }
    if (!makeParentFolder(target))
        return failed();
    if (move) {
        if (replace ? plat::renameReplace(source, target) : plat::renameNoReplace(source, target))
            return Outcome::Done;
        if (plat::lastError() != EXDEV)
            return failed();
    }
    // A copy, or a move to another file system: copy (checked; for a move on disk), then delete the
    // source. In a batch, a move to a free name leaves the deletion to the batch's one sync; a
    // replacement is synced at once, since it has already taken the old target's place.
    const bool wait = move && batch && !replace;
    const size_t sync = wait ? batch->syncFor(folderOfPath(target)) : 0;
    bool copied;
    if (src.type == plat::FileType::Regular || (src.type == plat::FileType::Symlink && !move && resolved.isFile()))
        copied = plat::copyFile(source, target, {.replaceExisting = replace, .durable = move && !wait});
    else if (src.type == plat::FileType::Symlink) {
        copied = plat::copyLink(source, target, replace);
        if (copied && move && !wait && !plat::syncFileSystemOf(folderOfPath(target))) {
            // The new link may not be on disk: the source stays, and a link made under a free name
            // goes again, so that trying once more finds the name free.
            if (!replace)
                plat::removeFile(target);
            copied = false;
        }
    } else
        return refused(SpecialFileText);  // FIFOs, sockets and devices are never read
    if (!copied)
        return failed();
    const plat::FileInfo made = move ? plat::statPath(target, false) : plat::FileInfo();
    if (wait) {
        batch->pending.push_back({source, src, target, made, sync});
        batch->bytes += src.size;
        return Outcome::Waiting;
    }
    if (move && !plat::removeFile(source)) {
        // The move failed: the source stays, and a copy made under a free name goes again (unless
        // something else took its name since), so a caller that tries once more does not find its
        // own leftover in the way. A link's copy has times of its own: it is known by what was made.
        failed(SourceKeptText);
        if (!replace && sameEntry(plat::statPath(source, false), src) && unchanged(target, made))
            plat::removeFile(target);
        return Outcome::Refused;
    }
    return Outcome::Done;
}

Outcome transfer(const QString& source, const QString& target, bool move, bool replaceExisting, MoveBatch::State* batch)
{
    t_transferFailure.clear();
    if (source.isEmpty() || target.isEmpty())
        return refused(SourceGoneText);
    if (move && plat::isGuardedFromRemoval(source))
        return refused(plat::removalGuardReason());  // a move takes its source away as a delete would
    // Within one file system a move to a free name is one rename that never replaces: the kernel
    // refuses an existing target (the entry itself or a hard link of it included) and a folder
    // moved into itself. Any failure (a clash, another file system, a missing folder) is decided
    // by the checked path below.
    if (move && !replaceExisting && plat::renameNoReplace(source, target))
        return Outcome::Done;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const plat::FileInfo src = plat::statPath(source, false);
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
            return copyOrMoveFolder(source, src, target, tgt, move, replaceExisting);
        }
        const Outcome outcome = copyOrMoveFile(source, src, target, tgt, move, replaceExisting, batch);
        if (outcome != Outcome::Failed)
            return outcome;
    }
    return Outcome::Failed;
}

}  // namespace

qint32 rg_WriteBytesToFile(const QString& path, const QByteArray& data)
{
    if (path.isEmpty() || !makeParentFolder(path))
        return 0;
    return plat::writeFileSafely(path, data) ? 1 : 0;
}

qint32 rg_CopyOrMovePath(const QString& source, const QString& target, bool move, bool replaceExisting)
{
    return transfer(source, target, move, replaceExisting, nullptr) == Outcome::Done ? 1 : 0;
}

QString lastTransferFailure() { return t_transferFailure; }

MoveBatch::MoveBatch() : m_state(std::make_unique<State>()) {}

MoveBatch::~MoveBatch()
{
    if (!m_state->pending.empty())
        finish();
}

MoveBatch::Step MoveBatch::move(const QString& source, const QString& target, bool replaceExisting)
{
    switch (transfer(source, target, true, replaceExisting, m_state.get())) {
    case Outcome::Done:
        return Step::Done;
    case Outcome::Waiting:
        return Step::Waiting;
    default:
        return Step::Failed;
    }
}

qsizetype MoveBatch::waiting() const { return qsizetype(m_state->pending.size()); }

qint64 MoveBatch::waitingBytes() const { return m_state->bytes; }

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
            if (unchanged(p.copy, p.made))
                plat::removeFile(p.copy);
            finished(false, syncFailures[p.sync]);
            continue;
        }
        // A source that changed after it was copied (rewritten, replaced) is newer than its copy.
        const plat::FileInfo now = plat::statPath(p.source, false);
        if (now.type == plat::FileType::Unknown) {
            finished(false, SourceUnexaminedText + plat::lastErrorText());
        } else if (!unchanged(now, p.copied)) {
            finished(false, SourceChangedText);
        } else if (!plat::removeFile(p.source)) {
            finished(false, SourceKeptText + plat::lastErrorText());
            // The source stays as it was copied: its copy, made under a free name, goes again unless
            // something else has taken its name since, so a second try finds the name free.
            if (unchanged(p.copy, p.made))
                plat::removeFile(p.copy);
        } else {
            finished(true, QString());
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
