#pragma once
// The folders a run over many listed entries (the result list's moves and copies) acts in, each
// opened once and held for all the entries of that folder, instead of once per entry.
//
// A folder is held by its identity (device and inode): while its descriptor is open no other folder
// can have them. Before each entry the folder part of the entry's path is looked up again (one
// stat), and the held folder serves only while the path still leads to it; anything else (the
// folder swapped for a link or another folder, gone, unexaminable) takes the road of a first entry,
// openHoldingFolder (platform/remove_tree.h) or openFolderHolding (platform/tree_walk.h), with their
// refusals and errors. So each entry is still taken in the folder it was listed in, checked at the
// moment it is taken, at the price of one look-up. A folder whose listing is not known is held as
// its first entry reached it, along a path without links; a later entry takes it while its path
// leads to that very folder.
#include "platform/files.h"
#include "platform/removal_guard.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace plat {

class HeldFolders {
public:
    HeldFolders();
    ~HeldFolders();
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    // The folder that holds the listed entry, as openHoldingFolder opens it (with the folder it was
    // listed in, or along a path without links), and the entry's last component in `last`. The
    // descriptor belongs to this object: it stays open until the next call of sourceFolder or the
    // end of this object. -1 with errno set (and error the reason) as openHoldingFolder fails.
    int sourceFolder(const ListedEntry& entry, QByteArray& last, QString* error = nullptr);
    // The folder that holds the last component of a path the user named, where its folder part
    // leads now, as openFolderHolding opens it. The descriptor stays open until the next call of
    // targetFolder or the end of this object.
    int targetFolder(const QString& path, QByteArray& last);

    // checkRemovalGuard (platform/removal_guard.h) of an entry of a folder that sourceFolder gave:
    // the folder itself is judged once while it is held, the entry every time.
    RemovalGuardVerdict checkRemovalGuard(int folder, const QByteArray& entryName, const QString& knownAs);

    struct Table;

private:
    std::unique_ptr<Table> m_sources;
    std::unique_ptr<Table> m_targets;
};

}  // namespace plat
