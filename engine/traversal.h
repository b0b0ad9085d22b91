#pragma once
// The common folder walker: depth-first, on the calling thread. For every folder it reports the
// files matching a wildcard list (or, in counts mode, how many files and sub-folders it has),
// then descends into the visible sub-folders up to a maximum depth, leaving out sub-folders whose
// names contain an exclusion keyword. A stop flag set by the owner ends the walk at the next folder.
//
// Links and loops: a root given by the caller is entered even when it is a link; inside the walk
// links to folders are not entered, a folder already walked in this run (same device and inode)
// is not walked again, and folders of pseudo file systems are never entered.
//
// With m_listAhead set, the folders a walk will enter are listed ahead on worker threads, the
// nearest in walk order first, as far as a bound on the listings held lets them run ahead: every
// listed folder's sub-folders are asked for at once, so that deep trees of small folders keep the
// workers busy. The walk takes each folder's listing as it reaches it and reports what listing it
// on the spot would (same folders, files and order) as long as the handlers leave the folders
// still to come alone; a folder whose listing no worker has started is read by the walk itself.
#include "engine/dir_listing.h"
#include "engine/path_array.h"
#include "platform/event.h"
#include "platform/files.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace plat {
class DirReader;
class WalkedFolder;
}  // namespace plat

namespace rg_Velmora_MingLingJi {

// Where a folder comes in a walk: the root's serial, then the index of each sub-folder entered on
// the way down. Compared as vectors, positions sort in the order the walk reports the folders.
using WalkPosition = std::vector<quint32>;

// A folder a worker listed ahead of the walk, as the walk's files event for it will report it.
struct FolderListedAhead {
    WalkPosition position;
    QString folder;                                    // as the event names it (no trailing "/")
    QStringList paths;                                 // its files' full paths, in the event's order
    std::shared_ptr<const plat::WalkedFolder> walked;  // the folder as listed, to read its files in
};

class rg_VelmoraBianLiZiMuLuLei {
public:
    rg_VelmoraBianLiZiMuLuLei();
    // Copies carry the stop flag, the maximum depth, the names mode and the list-ahead choice; not
    // the bindings.
    rg_VelmoraBianLiZiMuLuLei(const rg_VelmoraBianLiZiMuLuLei& other);
    rg_VelmoraBianLiZiMuLuLei& operator=(const rg_VelmoraBianLiZiMuLuLei& other);
    ~rg_VelmoraBianLiZiMuLuLei();
    bool operator==(const rg_VelmoraBianLiZiMuLuLei& other) const;

    // Non-zero: every walk call returns 0 at once. The owner clears it before a walk.
    qint32 m_stopFlag = 0;
    // Deepest sub-folder level to enter; 0 = no limit (1: the root and its direct sub-folders).
    qint32 m_maxDepth = 0;
    // 1: the file arrays hold names under the folder as prefix; 0: full paths.
    qint32 m_namesMode = 1;
    // The handlers change no folder the walk has still to reach (they only read): sub-folders are
    // listed ahead on worker threads. Off: each folder is listed when the walk reaches it.
    bool m_listAhead = false;

    // Counts mode, per folder with files or sub-folders: (walker, files, sub-folders, folder). A
    // sub-folder the walk enters and cannot open is no sub-folder here: unopenedFolders counts it.
    plat::Event<void(rg_VelmoraBianLiZiMuLuLei&, qint32, qint32, const QString&)> rg_FolderCounted;
    // Files mode, per folder (also without matching files): (walker, the folder's matching files,
    // folder without trailing "/"). The array is reused after the handler returns.
    plat::Event<qint32(rg_VelmoraBianLiZiMuLuLei&, rg_WenJianLuJingShuZuLei&, const QString&)> rg_FolderFilesListed;
    // Files mode with m_listAhead: fired on a listing worker for every folder with matching files
    // that a worker listed before the walk reached it; the files event at that position reports
    // the same folder and files, unless the walk leaves the folder out (reached again, stopped).
    // Bind it before the walk and change it only after the walk has returned (no worker outlives
    // the walk). Not carried by copies.
    plat::Event<void(const FolderListedAhead&)> folderListedAhead;

    // Walks one folder (depth 0 for a root). 1 when the walk below it completed, 0 when stopped.
    qint32 rg_Walk(const QString& folder, const QString& wildcards, qint32 recurse, const QString& exclusions,
                   qint32 depth, qint32 countsMode);
    // Reports the loose files in one event (under the folder of the first), then walks each folder
    // fully. 1, or 0 when stopped.
    qint32 rg_WalkFolders(rg_WenJianLuJingShuZuLei& looseFiles, rg_WenJianLuJingShuZuLei& folders,
                          const QString& wildcards, qint32 unused, const QString& exclusions);
    // Dropped paths: files (regular files only, not matched against the wildcards) are reported in
    // one event, folders walked in order; a path given twice counts once. 1, or 0 when stopped.
    qint32 rg_WalkDroppedPaths(const QStringList& paths, const QString& wildcards, qint32 recurse,
                               const QString& exclusions);
    // During a files event: the reported folder's position (empty for the loose files reported
    // before the folders of a walk over several paths).
    const WalkPosition& eventPosition() const { return *m_eventPosition; }
    // Folders of the last walk that exist but could not be opened (no permission, an I/O error);
    // a folder that vanished before it was read is not counted.
    qint64 unopenedFolders() const { return m_unopenedFolders; }
    // Files mode: links of the last walk whose names the wildcards take and whose targets could not
    // be examined (a folder without search permission on the way, an I/O error). Such a link may
    // lead to a file; it is not reported. Dangling links and links that loop are not counted.
    qint64 unexaminedFiles() const { return m_unexaminedFiles; }
    // Sub-folders of the last walk passed over for their names starting with "." (hidden): in files
    // mode those the walk would have entered, in counts mode those of every folder counted.
    qint64 hiddenFolders() const { return m_hiddenFolders; }
    // Fires the file-list event; the handler's answer, 0 when nothing handled it.
    qint32 rg_FireFilesEvent(rg_WenJianLuJingShuZuLei& files, const QString& folder);
    // While a files event is handled: the folder whose files it lists, as the walk opened it (links
    // followed); none for the loose files of dropped paths, and outside an event.
    std::optional<plat::FolderIdentity> listedFolderIdentity() const { return m_eventFolder; }
    // While a files event is handled: the folder as the walk holds it, in which its files are read
    // (plat::FileRef) so that a folder swapped for a link since leads nowhere; null for loose files.
    const std::shared_ptr<const plat::WalkedFolder>& walkedFolder() const { return m_eventWalked; }

private:
    struct FolderId {
        quint64 device;
        quint64 inode;
        bool operator==(const FolderId&) const = default;
    };
    struct FolderIdHash {
        size_t operator()(const FolderId& id) const { return std::hash<quint64>()(id.inode * 31 + id.device); }
    };
    // One walk call, or one walk over several roots: nested walks share the folders visited.
    class Run {
    public:
        explicit Run(rg_VelmoraBianLiZiMuLuLei& walker);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        qsizetype level() const { return m_level; }

    private:
        rg_VelmoraBianLiZiMuLuLei& m_walker;
        qsizetype m_level;
    };

    const NamePatterns& patternsFor(const QString& wildcards);

    class ListAhead;
    struct Node;
    // What one walk call decides by; shared with the listing workers.
    struct WalkRule {
        std::shared_ptr<const NamePatterns> patterns;
        QString exclusions;
        qint32 recurse;
        qint32 maxDepth;
        qint32 countsMode;
        // The walk enters the sub-folders of a folder at this depth.
        bool descends(qint32 depth) const { return recurse && (maxDepth == 0 || maxDepth >= depth + 1); }
        bool readsFolders(qint32 depth) const { return descends(depth) || countsMode != 0; }
    };
    // Reads a folder into its node (on the walk's thread, or on a worker's, which a set cancel
    // flag stops early), with the sub-folders the walk enters as nodes of their own.
    static void listNode(Node& node, bool onWorker, const std::atomic<bool>* cancel);
    // Opens a node's folder for reading: the root as held, a folder below it beneath the root and
    // only while it is the folder its listing named. A folder swapped since fails with ENOENT.
    // id: the folder opened, when it could be examined.
    static bool openNode(plat::DirReader& reader, const Node& node, std::optional<FolderId>& id);
    // The hook's view of a folder a worker listed.
    void tellListedAhead(const Node& node) const;
    qint32 walkFolder(const std::shared_ptr<Node>& node);
    // The sub-folders of a listed folder that the walk will enter and cannot open.
    static qint32 unreadableBelow(const Node& node);
    const std::shared_ptr<const WalkRule>& ruleFor(const QString& exclusions, qint32 recurse, qint32 countsMode);

    qsizetype m_nesting = 0;
    std::unordered_set<FolderId, FolderIdHash> m_visited;
    std::unique_ptr<ListAhead> m_ahead;  // started at the first folder with sub-folders
    rg_WenJianLuJingShuZuLei m_files;    // the file list handed to the event
    QString m_patternText;
    std::shared_ptr<const NamePatterns> m_patterns;     // shared with the listing workers
    std::shared_ptr<const WalkRule> m_rule;             // the last one made, reused while it fits
    std::optional<plat::FolderIdentity> m_eventFolder;  // of the files event being handled
    std::shared_ptr<const plat::WalkedFolder> m_eventWalked;
    // Fires the files event of a folder of that identity (none: loose files).
    qint32 fireFilesEventOf(rg_WenJianLuJingShuZuLei& files, const QString& folder,
                            std::optional<plat::FolderIdentity> identity,
                            const std::shared_ptr<const plat::WalkedFolder>& walked);
    quint32 m_rootSerial = 0;
    const WalkPosition* m_eventPosition;
    qint64 m_unopenedFolders = 0;
    qint64 m_unexaminedFiles = 0;
    qint64 m_hiddenFolders = 0;
};

}  // namespace rg_Velmora_MingLingJi
