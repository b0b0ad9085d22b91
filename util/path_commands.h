#pragma once
// Taking paths apart, writing a byte block to a file and copying or moving files and folders.
// Every subsystem splits paths only through these. "/" is the separator; file paths have the
// leading "/" as their root, addresses keep "://".
#include "platform/files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rg_Velmora_MingLingJi {

// The path without its last part: "/a/b.txt" -> "/a", "/b.txt" -> "/", "/" -> "" (no parent).
// belowRoot: the part between the root and the last separator ("/a/b/c.txt" -> "a/b";
// "http://host/a/b.html" -> "host/a"). useSlash is kept for callers; "/" is always the separator.
QString rg_GetParentPath(const QString& path, bool useSlash = false, bool belowRoot = false);
// The name of the folder that holds the path: "/a/b/c.txt" -> "b".
QString rg_GetParentFolderName(const QString& path);
// The text after the last separator; the whole path without one; empty when it ends with one.
QString rg_GetFileName(const QString& path, bool useSlash = false);
// The file name before its last dot: "a.b.c" -> "a.b", ".ini" -> "".
QString rg_GetNameWithoutExtension(const QString& path);
// The file name after its last dot, without the dot: "/a.b/c" -> "".
QString rg_GetExtension(const QString& path);
// The file name as it shows and as the name tests match it (plat::displayPath of the name); with
// withoutExtension, the part of that before its last dot.
QString shownName(const QString& path, bool withoutExtension = false);

}  // namespace rg_Velmora_MingLingJi

namespace rg_Velmora_MingLingJi {

// Writes a byte block to a file of the program's own, creating its missing folders. The block goes
// to a temporary file beside the target, which replaces the old file only once it is complete: a
// failed write keeps the old content (platform/files.h writeFileSafely: never through a link at its
// place, nor over another user's file). 1 written, 0 failed (also for an empty path).
qint32 rg_WriteBytesToFile(const plat::OwnPath& path, const QByteArray& data);

// Copies or moves one file or folder to the full new path `target` (not the folder that receives
// it). An existing target is replaced only when replaceExisting is set, and then atomically; a
// folder is merged into an existing folder under the same rule for each file. A move deletes the
// source only after its copy succeeded and was checked. A file is never copied or moved onto
// itself, nor a folder into itself. 1 done, 0 failed or refused; nothing is shown. The folder that
// holds the source is held from the start, and everything acts on the entry in it. A link at the
// target's name is never written through: replaceExisting replaces the link itself. The target is
// a path the user named (a folder chosen, and a name). This form takes a source path the user typed
// or chose, where it leads now.
qint32 rg_CopyOrMovePath(const plat::UserPath& source, const plat::UserPath& target, bool move,
                         bool replaceExisting = false);
// The same for an entry a listing or walk found (a result row, a file a tool's walk reached): taken
// in the folder it was found in, and refused, as a delete of it would be, when its folder changed.
// held: the folders of a run over many rows (platform/held_folders.h), which takes each row's folder
// and the target's as they would be taken here, opening each once for all its rows.
qint32 rg_CopyOrMovePath(const plat::ListedEntry& source, const plat::UserPath& target, bool move,
                         bool replaceExisting = false, plat::HeldFolders* held = nullptr);
// Why the last rg_CopyOrMovePath or MoveBatch::move of this thread that did not succeed failed, as
// the per-file failure texts say it: the system's reason, or why the program refused.
QString lastTransferFailure();

// Moves of many files made durable together. move() works as rg_CopyOrMovePath(source, target,
// true, replaceExisting), except that a move to a free name on another file system copies the file
// and leaves its source in place, Waiting: finish() then syncs the target's file system once for
// the whole batch and only after that deletes the sources. A source is deleted only when its copy
// was synced without error and the source is still the file that was copied; when the sync fails,
// no source of the batch is deleted and the batch's copies are removed again. Nothing that is
// waiting is lost when the program ends first: the source and its copy both stay.
class MoveBatch {
public:
    enum class Step { Done, Waiting, Failed };

    MoveBatch();
    ~MoveBatch();  // finishes what still waits
    MoveBatch(const MoveBatch&) = delete;
    MoveBatch& operator=(const MoveBatch&) = delete;

    Step move(const plat::UserPath& source, const plat::UserPath& target, bool replaceExisting = false);
    Step move(const plat::ListedEntry& source, const plat::UserPath& target, bool replaceExisting = false,
              plat::HeldFolders* held = nullptr);
    // How many moves wait, and the bytes their copies hold.
    qsizetype waiting() const;
    qint64 waitingBytes() const;
    // Completes the waiting moves: for each, in the order they were made, true when its source was
    // deleted (the move is done), and in failures why it was not (empty for a done one). Nothing
    // waits afterwards.
    std::vector<bool> finish(QStringList* failures = nullptr);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// How a search for a free name ended.
enum class FreeNameEnd {
    Found,
    NameTooLong,   // the numbered name is longer than the file system allows
    Unexaminable,  // a name could not be examined (an unreadable folder, an I/O error)
    NoneFree,      // every number up to 100000 is taken
    Stopped        // keepGoing said no
};
struct FreeName {
    QString path;  // empty unless found
    FreeNameEnd end = FreeNameEnd::Found;
};
struct FreeNameProbe {
    // Names taken elsewhere than on disk (the editor's open documents).
    std::function<bool(const QString&)> alsoTaken;
    // Asked before each numbered name; false ends the search (a stop request). It may pump events.
    std::function<bool()> keepGoing;
};

// The path itself when nothing is there; else the first free "name (n).ext" beside it, n = 1, 2, ...
// ("name (n)" without an extension; a name that starts with its only dot has none). The name a
// copy gets where the user gave no answer to a clash ("自动改名"). The search ends at the first
// name that cannot be examined, since a longer or later one fares no better, and after n = 100000.
FreeName freeNameBeside(const QString& path, const FreeNameProbe& probe = {});
// Why a search found nothing, as the per-file failure texts say it.
QString freeNameFailureText(FreeNameEnd end);

}  // namespace rg_Velmora_MingLingJi
