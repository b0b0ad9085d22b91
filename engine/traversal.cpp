#include "engine/traversal.h"

#include "platform/clock.h"
#include "platform/dir_reader.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "util/keyword_match.h"
#include "util/path_commands.h"

#include <QSet>

namespace rg_Velmora_MingLingJi {

rg_VelmoraBianLiZiMuLuLei::Run::Run(rg_VelmoraBianLiZiMuLuLei& walker) : m_walker(walker), m_level(walker.m_nesting)
{
    if (walker.m_nesting++ == 0)
        walker.m_visited.clear();
}

rg_VelmoraBianLiZiMuLuLei::Run::~Run()
{
    if (--m_walker.m_nesting == 0)
        m_walker.m_visited.clear();
}

rg_VelmoraBianLiZiMuLuLei::rg_VelmoraBianLiZiMuLuLei(const rg_VelmoraBianLiZiMuLuLei& other)
    : m_stopFlag(other.m_stopFlag), m_maxDepth(other.m_maxDepth), m_namesMode(other.m_namesMode)
{
}

rg_VelmoraBianLiZiMuLuLei& rg_VelmoraBianLiZiMuLuLei::operator=(const rg_VelmoraBianLiZiMuLuLei& other)
{
    m_stopFlag = other.m_stopFlag;
    m_maxDepth = other.m_maxDepth;
    m_namesMode = other.m_namesMode;
    return *this;
}

rg_VelmoraBianLiZiMuLuLei::~rg_VelmoraBianLiZiMuLuLei()
{
    rg_FolderFilesListed.unbind();
    rg_FolderCounted.unbind();
}

bool rg_VelmoraBianLiZiMuLuLei::operator==(const rg_VelmoraBianLiZiMuLuLei& other) const
{
    return m_stopFlag == other.m_stopFlag && m_maxDepth == other.m_maxDepth && m_namesMode == other.m_namesMode;
}

const NamePatterns& rg_VelmoraBianLiZiMuLuLei::patternsFor(const QString& wildcards)
{
    if (!m_patternsReady || wildcards != m_patternText) {
        m_patterns = NamePatterns(wildcards);
        m_patternText = wildcards;
        m_patternsReady = true;
    }
    return m_patterns;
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
    {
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

    const QString shown = rg_RemoveTrailingBackslash(folder);
    const QString withSlash = rg_AddTrailingBackslash(folder);
    if (countsMode) {
        const qint32 files = qint32(scan.fileCount());
        const qint32 folders = qint32(scan.folderCount());
        if (files != 0 || folders != 0)
            rg_FolderCounted.fire(*this, files, folders, shown);
    } else {
        m_files.rg_Clear(0);
        m_files.setPrefix(m_namesMode ? withSlash : QString());
        scan.appendFiles(m_files, m_namesMode != 0, withSlash);
        rg_FireFilesEvent(m_files, shown);
    }
    plat::pumpIfDue();

    if (!listFolders)
        return 1;
    for (qsizetype i = 0; i < scan.folderCount(); ++i) {
        const QStringView name = scan.folderName(i);
        if (!exclusions.isEmpty() && rg_MatchKeywords(name.toString(), exclusions, 0))
            continue;
        if (!rg_Walk(plat::joinPath(folder, name), wildcards, recurse, exclusions, depth + 1, countsMode))
            return 0;
    }
    return 1;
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
