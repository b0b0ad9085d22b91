#pragma once
// Tests name their fixtures and the files they act on by path, as a user who typed each path would:
// these forms hand the path on as the program's own callers say what it is (a path the user gave, a
// file of the program's own, an entry reached along a path without links). The program itself has
// no path-only forms.
#include "engine/encodings.h"
#include "platform/document_write.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/remove_tree.h"
#include "platform/trash.h"
#include "util/path_commands.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <span>

namespace plat {

inline bool makeFolderChain(const QString& path, NewFolders access = NewFolders::Open)
{
    return access == NewFolders::Open ? makeFolderChain(UserPath(path)) : makeFolderChain(OwnPath(path), access);
}
inline bool makePrivateFolder(const QString& path) { return makePrivateFolder(OwnPath(path)); }
inline bool writeFileSafely(const QString& path, const QByteArray& data, bool privateFile = false)
{
    return writeFileSafely(OwnPath(path), data, privateFile);
}
inline bool writeDocument(const QString& path, const QByteArray& data) { return writeDocument(UserPath(path), data); }
inline bool writeDocument(const QString& path, std::span<const QByteArrayView> pieces)
{
    return writeDocument(UserPath(path), pieces);
}
inline bool removeFile(const QString& path) { return removeFile(OwnPath(path)); }
inline bool removeEmptyFolder(const QString& path) { return removeEmptyFolder(UserPath(path)); }
inline bool renameNoReplace(const QString& from, const QString& to)
{
    return renameNoReplace(OwnPath(from), OwnPath(to));
}
inline bool moveToTrash(const QString& path, QString* error = nullptr) { return moveToTrash(UserPath(path), error); }
inline bool moveListedToTrash(const QString& path, std::optional<FolderIdentity> listedIn, QString* error = nullptr)
{
    return moveToTrash(ListedEntry{path, listedIn}, error);
}
inline bool removePathTree(const QString& path, QString* error = nullptr,
                           std::optional<FolderIdentity> listedIn = std::nullopt)
{
    return removePathTree(ListedEntry{path, listedIn}, error);
}

}  // namespace plat

namespace rg_Velmora_MingLingJi {

inline qint32 rg_CopyOrMovePath(const QString& source, const QString& target, bool move, bool replaceExisting = false)
{
    return rg_CopyOrMovePath(plat::UserPath(source), plat::UserPath(target), move, replaceExisting);
}
inline qint32 rg_CopyOrMovePath(const plat::ListedEntry& source, const QString& target, bool move,
                                bool replaceExisting = false)
{
    return rg_CopyOrMovePath(source, plat::UserPath(target), move, replaceExisting);
}
inline qint32 rg_WriteBytesToFile(const QString& path, const QByteArray& data)
{
    return rg_WriteBytesToFile(plat::OwnPath(path), data);
}
inline bool rg_WriteTextInEncoding(const QString& text, const QString& path, QString& encoding, bool writeMark,
                                   const QString& defaultCharset = {}, bool* lossy = nullptr)
{
    return rg_WriteTextInEncoding(text, plat::UserPath(path), encoding, writeMark, defaultCharset, lossy);
}

}  // namespace rg_Velmora_MingLingJi

namespace testsupport {

// An entry as a listing of its folder hands it out now: its path and the folder that holds it.
inline plat::ListedEntry listed(const QString& path)
{
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const plat::FileInfo info = plat::statPath(plat::parentPath(folder));
    plat::ListedEntry entry{path, std::nullopt};
    if (info.isDir())
        entry.folder = plat::FolderIdentity{info.device, info.inode};
    return entry;
}

}  // namespace testsupport
