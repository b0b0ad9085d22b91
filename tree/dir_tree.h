#pragma once
// The directory tree: a tree box filled with the folders of the machine (desktop, documents, the
// mounted volumes under "我的电脑", the folders under "系统夹" and the favourites). Sub-folders are
// listed when a node is expanded; a path is located by expanding the tree along it. A right-click
// menu and a few keys act on the current node. GUI thread only.
#include "config/config_store.h"
#include "engine/ui/file_drop.h"
#include "platform/event.h"
#include "platform/files.h"
#include "platform/ui/control.h"
#include "tree/dir_tree_menu.h"
#include "tree/dir_tree_roots.h"
#include "tree/tree_box.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

using rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraShuXingKuang;

// A path the tree and the folder-browse window take: absolute and present on disk (a file or a
// folder). Relative paths are refused: they would name a folder relative to wherever the program
// happens to run, not one the user saw.
bool isExistingAbsolutePath(const QString& path);

class rg_VelmoraMuLuShuKuang1 : public plat::ui::Control {
public:
    enum ChildId { TreeBoxId = 101 };

    explicit rg_VelmoraMuLuShuKuang1(QWidget* parent = nullptr);
    ~rg_VelmoraMuLuShuKuang1() override;

    // Creates the window at the design rectangle (379 x 514 when the size is 0).
    bool create(QWidget* parent, int x, int y, int w = 379, int h = 514, int id = 0);

    rg_VelmoraShuXingKuang rg_TreeBox;
    qint32 rg_IconsLoaded = 0;
    QString rg_TreeName = QStringLiteral("目录树");
    qint32 rg_CheckFollowsSelection = 1;
    qint32 rg_FolderChosenSuppressed = 0;
    rg_VelmoraMuLuShuKuangCaiChanLei rg_Menu;

    // Registers the tree box's visible surface for dropped files; the drops reach the tree box's
    // handler and come out as rg_FilesDropped.
    void registerDropTarget();
    rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei& dropObject() { return m_drop; }

    // The first showing's work: icons, then the roots. Later calls do nothing.
    void rg_OnCreated();
    void rg_RebuildTree();
    // A node's folder path with its trailing "/", a virtual root's own text, or empty (also for a
    // folder whose base has no path). Node -1: the current node.
    QString rg_GetNodePath(qint32 node) const;
    QString rg_GetCurrentPath() const;
    qint32 rg_FireNodeEvent(qint32 cause);

    // Listing and locating.
    qint32 rg_OnExpand(qint32 node);
    void rg_ListSubfolders(qint32 node);
    qint32 rg_LocatePath(const QString& path);
    void rg_GoToPath(const QString& path);

    // Commands.
    void rg_UpdateMenuStates();
    void rg_RunCommand(qint32 command);
    void rg_NewFolder();
    qint32 rg_OnKeyDown(qint32 key, qint32 modifiers);
    qint32 rg_OnRightClicked();
    qint32 rg_OnRenameStarting(qint32 node);
    qint32 rg_RenameNode(qint32 node, const QString& oldText, const QString& newText);

    // True when the node is a favourite (icon 3 under "收藏夹").
    bool isFavourite(qint32 node) const;
    // True when the node after it is its placeholder: its sub-folders were never listed.
    bool isNotYetListed(qint32 node) const;
    // Folders read from disk by listings so far (tests, benchmark).
    qint64 listingsRead() const { return m_listingsRead; }
    const RootTables& rootTables() const { return m_tables; }

    // Events (first arguments: the directory tree and the binding's extra value).
    plat::Event<void(rg_VelmoraMuLuShuKuang1*, qint64, const QStringList& paths)> rg_FilesDropped;
    plat::Event<void(rg_VelmoraMuLuShuKuang1*, qint64, qint32 cause)> rg_FolderChosen;
    plat::Event<void(rg_VelmoraMuLuShuKuang1*, qint64)> rg_RightClicked;
    plat::Event<void(rg_VelmoraMuLuShuKuang1*, qint64)> rg_CheckChanged;

protected:
    void onCreate() override;
    void onShown() override;
    void onResized(int width, int height) override;

private:
    void rg_BindEvents();
    void rg_OnCurrentNodeChanged(qint32 node, qint32 cause);
    rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& store();
    void deleteCurrent();
    void checkChildren();
    void addCurrentToFavourites();
    void goToClipboardPath();
    QString nodeBasePath(qint32 node) const;
    // A folder node as the listed entry it is: its path and the folder its listing read (what the
    // tree renames, trashes and makes folders in, it takes in that folder only).
    plat::ListedEntry listedEntryOf(qint32 node) const;
    // The key a folder node keeps (its data) for the folder it was listed in.
    qint64 keyOfListing(const std::optional<plat::FolderIdentity>& folder);

    RootTables m_tables;
    // The folders the listings read, by key - 1; a folder node's data is the key of its listing.
    std::vector<plat::FolderIdentity> m_listings;
    rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei m_drop;
    qint32 m_inListing = 0;  // current-node reports of the replacement wait for the adjusted index
    qint64 m_listingsRead = 0;
};

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
