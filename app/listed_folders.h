#pragma once
// The folders the result rows were listed in, by the folder text the rows hold: a delete acts in a
// row's folder only while that text still leads to the folder that was listed there
// (platform/remove_tree.h). A row whose folder is not known here is deleted only along a path
// without links.
#include "platform/files.h"

#include <QHash>
#include <QString>

#include <optional>

namespace rg_Quorin_app {

class ListedFolders {
public:
    void clear() { m_folders.clear(); }
    // The folder text as a listing found it. The first identity met stays: a later one under the
    // same text (the folder was swapped meanwhile) does not make the earlier rows' folder acceptable.
    void note(const QString& folder, const plat::FolderIdentity& identity)
    {
        if (!m_folders.contains(folder))
            m_folders.insert(folder, identity);
    }
    // The folder as it is found now (links followed), for rows listed without a walk (drops).
    void noteAsFoundNow(const QString& folder)
    {
        if (m_folders.contains(folder))
            return;
        const plat::FileInfo info = plat::statPath(folder);
        if (info.isDir())
            note(folder, {info.device, info.inode});
    }
    std::optional<plat::FolderIdentity> find(const QString& folder) const
    {
        const auto it = m_folders.constFind(folder);
        return it == m_folders.constEnd() ? std::nullopt : std::optional(it.value());
    }

private:
    QHash<QString, plat::FolderIdentity> m_folders;
};

}  // namespace rg_Quorin_app
