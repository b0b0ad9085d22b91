/*
 * Shows a folder tree whose roots are built on first showing and whose sub-folders are read from
 * disk only when needed. A node that may have children carries a placeholder child until
 * rg_ListSubfolders replaces it with the real ones, on expanding or on the way to a path. Nodes
 * store no path: rg_GetNodePath puts it together from the texts of the folder nodes and from
 * m_tables for the root they hang on. A node's user data means something different for each icon,
 * so it is valid only with the tables of the same build. Menu and keys both end in rg_RunCommand.
 */
#include "tree/dir_tree.h"

#include "controls/control_state_store.h"
#include "engine/dir_listing.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/wall_clock.h"
#include "tree/dir_tree_delete.h"
#include "tree/dir_tree_disk.h"
#include "tree/dir_tree_folders.h"
#include "util/path_commands.h"
#include "util/shell_commands.h"
#include "util/ui/icon_cache.h"

#include <QLineEdit>

using rg_Velmora_MingLingJi::rg_AddTrailingBackslash;
using rg_VelmoraMingLingJi_ChuangKouZuJian::TreeNodeRecords;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

using Menu = rg_VelmoraMuLuShuKuangCaiChanLei;

// Empty and relative texts fail the first test, so the disk is not asked about them. A file passes
// as well as a folder; callers that need a folder test for that themselves.
bool isExistingAbsolutePath(const QString& path) { return path.startsWith(QLatin1Char('/')) && plat::pathExists(path); }

namespace {

// Both icons mark an ordinary folder whose node text is its name on disk, which is what
// rg_GetNodePath builds on.
bool isFolderIcon(qint32 icon) { return icon == IconFolder || icon == IconFolderSelected; }
bool isVolumeIcon(qint32 icon) { return icon == IconRootVolume || icon == IconVolume; }

// The node icons in list order: resource, design width and height.
struct IconSpec {
    qint32 resource, width, height;
};
// The position in this table is the icon number that nodes carry, so an entry put in the middle
// would shift the icons after it and with them every decision made by icon.
constexpr IconSpec NodeIcons[] = {{534, 24, 24}, {535, 24, 24}, {536, 24, 22}, {537, 24, 24},
                                  {538, 24, 24}, {533, 24, 24}, {539, 24, 24}, {540, 24, 20},
                                  {541, 24, 24}, {542, 22, 24}, {543, 22, 24}, {544, 24, 24}};

}  // namespace

rg_VelmoraMuLuShuKuang1::rg_VelmoraMuLuShuKuang1(QWidget* parent) : plat::ui::Control(parent) {}

rg_VelmoraMuLuShuKuang1::~rg_VelmoraMuLuShuKuang1() { detachEvents(); }

bool rg_VelmoraMuLuShuKuang1::create(QWidget* parent, int x, int y, int w, int h, int id)
{
    // Width and height fall back separately: a width of 0 with a height of 300 gives 379 by 300.
    return createWindow(parent, x, y, w > 0 ? w : 379, h > 0 ? h : 514, id);
}

rg_Velmora_MingLingJi::rg_VelmoraPeiZhiLei& rg_VelmoraMuLuShuKuang1::store()
{
    return rg_Velmora_MingLingJi::rg_SharedControlStateStore;
}

// --- component ------------------------------------------------------------------------------------

void rg_VelmoraMuLuShuKuang1::onCreate()
{
    setAcceptsFocus(true);
    // Bound before the tree box is created, so events it raises while being made already find
    // their handlers.
    rg_BindEvents();
    rg_TreeBox.rg_RenameByClick = 1;
    rg_TreeBox.rg_HotTracking = 1;
    rg_TreeBox.rg_Lines = 1;
    rg_TreeBox.rg_FontSize = 12;
    rg_TreeBox.rg_FontFace = QStringLiteral("微软雅黑");
    // A starting rectangle only; onResized makes the tree box fill this control.
    rg_TreeBox.create(this, 8, 0, 344, 496, TreeBoxId);
    rg_TreeBox.setFocusPolicy(Qt::StrongFocus);
    rg_TreeBox.setShortRecords(true);
    rg_TreeBox.show();
}

void rg_VelmoraMuLuShuKuang1::rg_BindEvents()
{
    using TreeBox = rg_VelmoraShuXingKuang;
    // The tree box's events are turned into this control's own or handled here. For the two rename
    // events the returned number is the answer: 0 lets the rename go on and 1 refuses it.
    rg_TreeBox.rg_FilesDropped.bind(this, [this](TreeBox* source, qint64, const QStringList& paths) {
        if (source == &rg_TreeBox)
            rg_FilesDropped.fire(this, rg_FilesDropped.extra(), paths);
    });
    rg_TreeBox.rg_RenameStarting.bind(
        this, [this](TreeBox*, qint64, qint32 node, QString&) { return rg_OnRenameStarting(node); });
    rg_TreeBox.rg_RenameCommitted.bind(this, [this](TreeBox*, qint64, qint32 node, const QString& o, const QString& n) {
        return rg_RenameNode(node, o, n);
    });
    rg_TreeBox.rg_CurrentNodeChanged.bind(
        this, [this](TreeBox*, qint64, qint32 node, qint32 cause, qint32) { rg_OnCurrentNodeChanged(node, cause); });
    rg_TreeBox.rg_NodeExpanding.bind(this, [this](TreeBox*, qint64, qint32 node) { return rg_OnExpand(node); });
    rg_TreeBox.rg_RightClicked.bind(this, [this](TreeBox*, qint64) { rg_OnRightClicked(); });
    rg_TreeBox.rg_KeyDown.bind(
        this, [this](TreeBox*, qint64, qint32 key, qint32 modifiers) { rg_OnKeyDown(key, modifiers); });
    rg_TreeBox.rg_CheckChanged.bind(
        this, [this](TreeBox*, qint64, qint32) { rg_CheckChanged.fire(this, rg_CheckChanged.extra()); });
    m_drop.rg_FilesDropped.bind(this, [this](rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei*, qint64, qint32 count,
                                             qint32 index, const QString& path,
                                             const QString&) { rg_TreeBox.rg_OnFileDropped(count, index, path); });
}

void rg_VelmoraMuLuShuKuang1::registerDropTarget()
{
    // Without a display surface nothing is registered, so drops work only after a call made once
    // the surface exists.
    if (rg_TreeBox.displaySurface())
        m_drop.rg_RegisterWindow(rg_TreeBox.displaySurface());
}

void rg_VelmoraMuLuShuKuang1::onResized(int width, int height) { rg_TreeBox.setRect(0, 0, width, height); }

void rg_VelmoraMuLuShuKuang1::onShown() { rg_OnCreated(); }

void rg_VelmoraMuLuShuKuang1::rg_OnCreated()
{
    // Showing can happen many times, but icons and roots are made once; a later showing keeps the
    // open nodes and the selection.
    if (rg_IconsLoaded)
        return;
    // Set before the work, so a call that arrives during it returns at once and does not add the
    // icons twice.
    rg_IconsLoaded = 1;
    rg_TreeBox.rg_AutoRedraw = 0;
    for (const IconSpec& icon : NodeIcons)
        rg_TreeBox.rg_AddIcon(
            rg_Velmora_MingLingJi::rg_RenderSvgResourceIcon(icon.resource, icon.width, icon.height, false));
    rg_TreeBox.rg_AutoRedraw = 1;
    rg_RebuildTree();
}

void rg_VelmoraMuLuShuKuang1::rg_RebuildTree()
{
    rg_TreeBox.rg_AutoRedraw = 0;
    // Nodes and m_listings go together: folder nodes hold positions in that list, and nodes kept
    // from before would point at other folders' identities.
    rg_TreeBox.clearNodes();
    m_listings.clear();
    rg_TreeBox.rg_Paint(-1);
    // Also given m_tables, which the nodes' user data refers to, so tables and nodes always come
    // from the same build.
    const std::vector<RootNode> nodes = buildRootNodes(store(), rg_TreeName, plat::unixSeconds(), m_tables);
    for (const RootNode& n : nodes)
        rg_TreeBox.rg_AddNode(n.text, n.icon, n.userData, quint8(n.expandState), n.level);
    rg_TreeBox.rg_AutoRedraw = 1;
    rg_TreeBox.rg_Paint(-1);
}

// --- paths ------------------------------------------------------------------------------------------

QString rg_VelmoraMuLuShuKuang1::nodeBasePath(qint32 node) const
{
    // The icon decides how the user data is read: a position for volumes and system folders, an id
    // for favourites, a key into m_listings for ordinary folders. Reading it without the icon
    // would mix these up.
    const qint32 icon = rg_TreeBox.rg_GetNodeIcon(node);
    const qint64 data = rg_TreeBox.rg_GetNodeData(node);
    switch (icon) {
    case IconDesktop:
        return m_tables.desktop;
    case IconDocuments:
        return m_tables.documents;
    case IconComputer:
    case IconSystemFolders:
    case IconFavouritesRoot:
        // These roots stand for no folder. Their text comes back in place of a path, and code that
        // touches the disk rejects it through isExistingAbsolutePath.
        return rg_TreeBox.rg_GetNodeText(node);
    case IconRootVolume:
    case IconVolume:
        // By the table the node's user data indexes, never by the text shown.
        return data >= 0 && data < qint64(m_tables.volumes.size()) ? volumeFolder(m_tables.volumes[size_t(data)])
                                                                   : QString();
    case IconListedFolder:
        // Favourites and system folders share one icon, so the parent node decides which table
        // applies. Favourites go by id because they can be added and deleted while the tree
        // stands; an id no longer in the table gives an empty path.
        if (isFavourite(node)) {
            const auto it = m_tables.favouritePaths.find(data);
            return it == m_tables.favouritePaths.end() ? QString() : it->second;
        }
        return data >= 0 && data < m_tables.systemFolderPaths.size() ? m_tables.systemFolderPaths[qsizetype(data)]
                                                                     : QString();
    default:
        return {};
    }
}

QString rg_VelmoraMuLuShuKuang1::rg_GetNodePath(qint32 node) const
{
    if (node == -1)
        node = rg_TreeBox.rg_GetCurrentNode();
    // Also catches the case where -1 was passed and no node is current.
    if (node < 0 || node >= rg_TreeBox.nodeCount())
        return {};
    QString relative;
    // Climbs to the first node that is not an ordinary folder and puts each name in front. For
    // "2024" in "photos" on a volume at /media/disk/ the text grows from "2024/" to
    // "photos/2024/", and the volume's path goes before it. The path of a folder node therefore
    // ends in a slash.
    while (node >= 0 && isFolderIcon(rg_TreeBox.rg_GetNodeIcon(node))) {
        relative.prepend(rg_TreeBox.rg_GetNodeText(node) + QLatin1Char('/'));
        node = rg_TreeBox.rg_GetParentNode(node);
    }
    const QString base = node >= 0 ? nodeBasePath(node) : QString();
    if (relative.isEmpty())
        return base;
    // A folder below a node without a folder path has no path either: a relative result would
    // name some other folder.
    if (!base.endsWith(QLatin1Char('/')))
        return {};
    return base + relative;
}

QString rg_VelmoraMuLuShuKuang1::rg_GetCurrentPath() const { return rg_GetNodePath(-1); }

plat::ListedEntry rg_VelmoraMuLuShuKuang1::listedEntryOf(qint32 node) const
{
    plat::ListedEntry entry{rg_GetNodePath(node), std::nullopt};
    const qint64 key = rg_TreeBox.rg_GetNodeData(node);
    // Keys count from 1, so key 1 is m_listings[0] and 0 means no known identity. Without one the
    // entry carries the path alone.
    if (isFolderIcon(rg_TreeBox.rg_GetNodeIcon(node)) && key >= 1 && key <= qint64(m_listings.size()))
        entry.folder = m_listings[size_t(key - 1)];
    return entry;
}

qint64 rg_VelmoraMuLuShuKuang1::keyOfListing(const std::optional<plat::FolderIdentity>& folder)
{
    if (!folder)
        return 0;  // not known: the node is reached only along a path without links
    // Compared with the last entry only, so listing A, A, B, A gives the keys 1, 1, 2, 3. Repeats
    // cost a little space, but entries are never moved or removed before a rebuild, which keeps
    // the keys in the nodes valid.
    if (m_listings.empty() || !(m_listings.back() == *folder))
        m_listings.push_back(*folder);
    return qint64(m_listings.size());
}

bool rg_VelmoraMuLuShuKuang1::isFavourite(qint32 node) const
{
    return rg_TreeBox.rg_GetNodeIcon(node) == IconListedFolder &&
           rg_TreeBox.rg_GetNodeIcon(rg_TreeBox.rg_GetParentNode(node)) == IconFavouritesRoot;
}

bool rg_VelmoraMuLuShuKuang1::isNotYetListed(qint32 node) const
{
    // The last node has nothing after it and so no placeholder.
    if (node < 0 || node + 1 >= rg_TreeBox.nodeCount())
        return false;
    // Nodes lie in one flat list with a first child directly after its parent. Icon, text and
    // level all have to fit: a real folder may bear the placeholder's text but not its icon, and a
    // placeholder at another level belongs to another node.
    return rg_TreeBox.rg_GetNodeIcon(node + 1) == -1 && rg_TreeBox.rg_GetNodeText(node + 1) == PlaceholderText &&
           rg_TreeBox.rg_GetNodeLevel(node + 1) == rg_TreeBox.rg_GetNodeLevel(node) + 1;
}

qint32 rg_VelmoraMuLuShuKuang1::rg_FireNodeEvent(qint32 cause)
{
    rg_FolderChosen.fire(this, rg_FolderChosen.extra(), cause);
    return 0;
}

void rg_VelmoraMuLuShuKuang1::rg_OnCurrentNodeChanged(qint32 node, qint32 cause)
{
    // Changes made while a subtree is being replaced are passing states with shifting indexes and
    // are not reported. A right click selects a node for the menu without loading its folder.
    if (m_inListing || node == -1 || cause == rg_VelmoraShuXingKuang::CauseRightClick)
        return;
    if (rg_CheckFollowsSelection == 1) {
        QList<qint32> checked;
        rg_TreeBox.rg_CollectCheckedNodes(checked, nullptr, nullptr, nullptr);
        // The single check mark moves with the selection, while a set of several made by the user
        // is left alone. With none checked the new node gets the mark, with one the mark moves,
        // with three nothing changes. The list is a snapshot, so its size is still 1 after the
        // mark was taken off.
        if (checked.size() == 1)
            rg_TreeBox.rg_SetCheckState(checked[0], 0, 0, nullptr, 1);
        if (checked.size() < 2)
            rg_TreeBox.rg_SetCheckState(node, 1, 0);
    }
    if (rg_FolderChosenSuppressed == 0)
        rg_FireNodeEvent(cause);
}

// --- listing and locating ---------------------------------------------------------------------------

qint32 rg_VelmoraMuLuShuKuang1::rg_OnExpand(qint32 node)
{
    if (node >= 0 && node < rg_TreeBox.nodeCount() && rg_TreeBox.rg_GetNodeExpandState(node) >= 2)
        return 0;
    if (isNotYetListed(node)) {
        // The listing can move the selection or report the current node again. Opening a branch
        // must not reach the owner as the choice of a folder, so the event is held back meanwhile.
        rg_FolderChosenSuppressed = 1;
        rg_ListSubfolders(node);
        rg_FolderChosenSuppressed = 0;
    }
    return 0;
}

void rg_VelmoraMuLuShuKuang1::rg_ListSubfolders(qint32 node)
{
    if (node < 0 || node >= rg_TreeBox.nodeCount())
        return;
    const QString path = rg_GetNodePath(node);
    if (!isExistingAbsolutePath(path))
        return;
    // Turned off only after the early returns, which would otherwise leave the tree without
    // redraws.
    rg_TreeBox.rg_AutoRedraw = 0;
    ++m_listingsRead;
    // Taken before the disk is read, to tell afterwards whether node still names the same entry.
    const qint64 version = rg_TreeBox.version();
    std::optional<plat::FolderIdentity> listedIn;
    const std::vector<ListedFolder> folders = listTreeSubfolders(path, &listedIn);
    const qint64 key = keyOfListing(listedIn);
    const qint32 level = rg_TreeBox.rg_GetNodeLevel(node);
    TreeNodeRecords block;
    // At most two records a folder: its own and a placeholder. Three folders of which one has
    // sub-folders make four records.
    block.reserve(folders.size() * 2);
    for (const ListedFolder& f : folders) {
        rg_TreeBox.rg_BuildNodeRecord(block, f.name, IconFolder, IconFolderSelected, level + 1);
        // Set before the placeholder is added, as back() would then be the placeholder. All
        // folders of one listing share the key of the folder they were read in.
        block.back().data = key;
        if (f.hasSubfolders)
            rg_TreeBox.rg_BuildNodeRecord(block, PlaceholderText, -1, -1, level + 2);
    }
    // Counted now because the block is moved away below.
    const qint32 count = qint32(block.size());
    // The listing pumps events: when the tree changed meanwhile, the index may name another node,
    // and the node keeps its placeholder instead.
    if (rg_TreeBox.version() == version) {
        const qint32 current = rg_TreeBox.rg_GetCurrentNode();
        // Keeps rg_OnCurrentNodeChanged quiet while indexes are in flux; the outcome is reported
        // once afterwards.
        m_inListing = 1;
        const qint32 replaced = rg_TreeBox.rg_ReplaceSubtree(node, 2, std::move(block));
        m_inListing = 0;
        // For node 5 with 3 old descendants and 4 new records, a current node 12 becomes 12 + 4 -
        // 3 = 13, while a current node 7 was among the replaced ones and the selection goes to 5.
        if (current > node) {
            // The current node moves with the nodes after the listed ones; one that was among the
            // replaced descendants is gone, and the listed node takes its place.
            const qint32 moved = current > node + replaced ? current + count - replaced : node;
            rg_TreeBox.rg_SelectNode(moved);
        } else if (replaced >= 1 && current >= 0) {
            // A current node at or before the listed one keeps its index, so nothing is selected
            // anew and the notice held back by m_inListing is given here.
            rg_OnCurrentNodeChanged(current, rg_VelmoraShuXingKuang::CauseProgram);
        }
    }
    rg_TreeBox.rg_AutoRedraw = 1;
    rg_TreeBox.rg_Paint(-1);
}

qint32 rg_VelmoraMuLuShuKuang1::rg_LocatePath(const QString& pathIn)
{
    const QString path = pathIn.trimmed();
    if (!isExistingAbsolutePath(path))
        return -1;
    // Splits the path into the root it belongs to and the rest below it; only that root's branch
    // is searched.
    const LocateBase where = locateBase(path, m_tables);
    qint32 base = -1;
    const qint32 n = rg_TreeBox.nodeCount();
    for (qint32 i = 0; i < n && base < 0; ++i) {
        const qint32 icon = rg_TreeBox.rg_GetNodeIcon(i);
        const qint32 level = rg_TreeBox.rg_GetNodeLevel(i);
        // Desktop and documents are looked for at level 0 and volumes one level down, where the
        // user data has to match the position in the volume table, as shown names may repeat.
        if ((where.kind == LocateBase::Desktop && level == 0 && icon == IconDesktop) ||
            (where.kind == LocateBase::Documents && level == 0 && icon == IconDocuments) ||
            (where.kind == LocateBase::Volume && level == 1 && isVolumeIcon(icon) &&
             rg_TreeBox.rg_GetNodeData(i) == where.volume))
            base = i;
    }
    if (base < 0)
        return -1;
    auto select = [this](qint32 node) {
        rg_TreeBox.rg_SelectNode(node);
        if (rg_TreeBox.displaySurface())
            rg_TreeBox.displaySurface()->setFocus(Qt::OtherFocusReason);
        return node;
    };
    if (where.relative.isEmpty())
        return select(base);
    // Names are compared exactly as they are on disk: blanks are part of a Linux name.
    const QStringList names = where.relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The children have to be real nodes before names can be compared with them.
    if (isNotYetListed(base))
        rg_ListSubfolders(base);
    // The rest held nothing but slashes.
    if (names.isEmpty())
        return -1;
    // With the base at index 4 and level 1, the search starts at index 5 and level 2. If the first
    // name is found at index 8, the next name is looked for from index 9 at level 3, and so on
    // down.
    qint32 candidate = base + 1;
    qint32 expected = rg_TreeBox.rg_GetNodeLevel(base) + 1;
    for (qsizetype k = 0; k < names.size(); ++k) {
        // Anything but a node exactly one level deeper means this folder has no children in the
        // tree.
        if (candidate >= rg_TreeBox.nodeCount() || rg_TreeBox.rg_GetNodeLevel(candidate) != expected)
            return -1;
        // The icon is tested too, so a placeholder left by a listing that was given up never
        // matches.
        while (rg_TreeBox.rg_GetNodeText(candidate) != names[k] ||
               !isFolderIcon(rg_TreeBox.rg_GetNodeIcon(candidate))) {
            candidate = rg_TreeBox.rg_GetNextSibling(candidate);
            if (candidate <= 0)
                return -1;
        }
        if (k == names.size() - 1)
            return select(candidate);
        // Reads one level at a time, so only folders along the path are listed.
        if (isNotYetListed(candidate))
            rg_ListSubfolders(candidate);
        ++candidate;
        ++expected;
    }
    return -1;
}

void rg_VelmoraMuLuShuKuang1::rg_GoToPath(const QString& path)
{
    // An existing path that is not found may be newer than the listing it belongs in, so the tree
    // is rebuilt and searched once more. There is no third try, and a path that does not exist
    // leaves the tree untouched.
    if (rg_LocatePath(path) == -1 && isExistingAbsolutePath(path.trimmed())) {
        rg_RebuildTree();
        rg_LocatePath(path);
    }
}

// --- menu, commands and keys --------------------------------------------------------------------------

void rg_VelmoraMuLuShuKuang1::rg_UpdateMenuStates()
{
    const qint32 node = rg_TreeBox.rg_GetCurrentNode();
    // With no current node the menu gets icon -1.
    rg_Menu.applyNodeStates(node >= 0 ? rg_TreeBox.rg_GetNodeIcon(node) : -1, node >= 0 && isFavourite(node));
}

qint32 rg_VelmoraMuLuShuKuang1::rg_OnRightClicked()
{
    // Done before the menu opens, since what it offers depends on the node just clicked.
    rg_UpdateMenuStates();
    const int chosen = rg_Menu.popup(0, this);
    // Fired after the menu has closed and before the command runs, whether or not something was
    // chosen.
    rg_RightClicked.fire(this, rg_RightClicked.extra());
    if (chosen != 0)
        rg_RunCommand(chosen);
    return 0;
}

qint32 rg_VelmoraMuLuShuKuang1::rg_OnKeyDown(qint32 key, qint32 modifiers)
{
    const qint32 command = Menu::commandForKey(key, modifiers);
    if (command == 0)
        return 0;
    // Keys need a current node, even for commands that could do without one. An index below 0 is
    // set to plain -1.
    if (rg_TreeBox.rg_GetCurrentNode() < 0) {
        rg_TreeBox.rg_CurrentNode = -1;
        return 0;
    }
    // A key obeys the same rules as the menu, and the states may stem from another node if the
    // menu was last opened there.
    rg_UpdateMenuStates();
    if (!rg_Menu.isItemDisabled(command))
        rg_RunCommand(command);
    return 0;
}

void rg_VelmoraMuLuShuKuang1::rg_RunCommand(qint32 command)
{
    const qint32 current = rg_TreeBox.rg_GetCurrentNode();
    switch (command) {
    case Menu::Load:
        rg_FireNodeEvent(0);
        break;
    case Menu::Open:
        rg_Velmora_MingLingJi::rg_OpenWithShell(rg_GetCurrentPath());
        break;
    case Menu::Rename:
        if (current >= 0)
            rg_TreeBox.rg_BeginRename(current, -1);
        break;
    case Menu::Delete:
        deleteCurrent();
        break;
    case Menu::CopyName:
        if (current >= 0)
            plat::setClipboardText(plat::displayPath(rg_TreeBox.rg_GetNodeText(current)));
        break;
    case Menu::CopyPath:
        if (current >= 0)
            plat::setClipboardText(plat::displayPath(rg_GetCurrentPath()));
        break;
    case Menu::CheckChildren:
        checkChildren();
        break;
    case Menu::RefreshChildren:
        // Works on a node already listed as well: the old children are replaced by a fresh
        // reading. With no current node the call returns at once.
        rg_ListSubfolders(current);
        break;
    case Menu::AddFavourite:
        addCurrentToFavourites();
        break;
    case Menu::NewFolder:
        rg_NewFolder();
        break;
    case Menu::RebuildTree: {
        // Read first, because the rebuild drops the nodes it is put together from. An empty path
        // just leaves the new tree at its roots.
        const QString path = rg_GetCurrentPath();
        rg_RebuildTree();
        rg_GoToPath(path);
        break;
    }
    case Menu::GoToClipboardPath:
        goToClipboardPath();
        break;
    default:
        break;
    }
}

void rg_VelmoraMuLuShuKuang1::deleteCurrent()
{
    const qint32 current = rg_TreeBox.rg_GetCurrentNode();
    if (current < 0)
        return;
    const qint32 icon = rg_TreeBox.rg_GetNodeIcon(current);
    if (isFolderIcon(icon)) {
        // Path and identity are taken before the question is asked, so the answer applies to this
        // folder even if the selection moves meanwhile.
        const plat::ListedEntry folder = listedEntryOf(current);
        if (folder.path.isEmpty() || !deleteFolderToTrash(this, folder))
            return;
    } else if (isFavourite(current)) {
        const qint64 id = rg_TreeBox.rg_GetNodeData(current);
        if (!deleteFavourite(this, store(), rg_TreeName, id, rg_TreeBox.rg_GetNodeText(current), rg_GetCurrentPath()))
            return;
        // Keeps the table in step with the store, so the id no longer leads to a path.
        m_tables.favouritePaths.erase(id);
    } else {
        // Volumes, system folders and the fixed roots cannot be deleted.
        return;
    }
    // The message box pumped events: remove the node only when it is still the one asked about.
    if (rg_TreeBox.rg_GetCurrentNode() == current)
        rg_TreeBox.rg_ReplaceSubtree(current, 0, {});
}

void rg_VelmoraMuLuShuKuang1::checkChildren()
{
    const qint32 current = rg_TreeBox.rg_GetCurrentNode();
    QList<qint32> children;
    rg_TreeBox.rg_CollectChildren(-1, children, nullptr, current);
    if (children.isEmpty())
        return;
    // Holding Ctrl turns the command round and takes the marks off.
    const quint8 state = plat::ui::isKeyHeld(plat::ui::VkControl) ? 0 : 1;
    for (qint32 child : children)
        rg_TreeBox.rg_SetCheckState(child, state, 0, nullptr, 1);
    // One painting after all marks are set.
    rg_TreeBox.rg_Paint(-1);
}

void rg_VelmoraMuLuShuKuang1::addCurrentToFavourites()
{
    const qint32 root = rg_TreeBox.rg_FindFavouritesRoot();
    const qint32 current = rg_TreeBox.rg_GetCurrentNode();
    if (root < 0 || current < 0)
        return;
    const QString path = rg_GetCurrentPath();
    const QString name = rg_TreeBox.rg_GetNodeText(current);
    const qint64 id = addFavourite(store(), rg_TreeName, name, path);
    // An id of 0 means the store took nothing, so the tree stays as it is.
    if (id == 0)
        return;
    // Entered before the node is made, so its path can be resolved as soon as it exists.
    m_tables.favouritePaths[id] = path;
    const qint32 node = rg_TreeBox.rg_InsertChildNode(root, name, IconListedFolder, -1, id, nullptr, 1);
    if (node < 0)
        return;
    // Makes the new favourite expandable; its sub-folders are read on first expanding.
    if (hasTreeSubfolder(path))
        rg_TreeBox.rg_InsertChildNode(node, PlaceholderText, -1, -1, 0, nullptr, 1);
    rg_TreeBox.rg_EnsureVisible(node);
}

void rg_VelmoraMuLuShuKuang1::goToClipboardPath()
{
    const QString text = plat::clipboardText();
    if (!isExistingAbsolutePath(text)) {
        plat::messageBox(this, QStringLiteral("剪贴板中的路径不存在：") + text, QStringLiteral("信息:"),
                         plat::MbOk | plat::MbIconInformation);
        return;
    }
    // A path to a file leads to the folder that holds it, as files have no nodes.
    if (plat::statPath(text).isDir())
        rg_GoToPath(text);
    else
        rg_GoToPath(rg_Velmora_MingLingJi::rg_GetParentPath(text));
}

void rg_VelmoraMuLuShuKuang1::rg_NewFolder()
{
    const QString base = rg_GetCurrentPath();
    // Roots that only have a label end here, as does a folder that has gone from disk.
    if (!isExistingAbsolutePath(base) || !plat::statPath(base).isDir())
        return;
    const qint32 current = rg_TreeBox.rg_GetCurrentNode();
    if (current < 0)
        return;
    // A folder node's folder is taken in the folder it was listed in; a root's (a volume, the desktop,
    // a favourite) is where the path of the node the user picked leads now.
    plat::FolderIdentity madeIn;
    const QString made = isFolderIcon(rg_TreeBox.rg_GetNodeIcon(current))
                             ? createNewFolder(this, listedEntryOf(current), madeIn)
                             : createNewFolder(this, plat::UserPath(base), madeIn);
    // An empty result means no folder was made. If the selection moved while the user was being
    // asked, the new node would end up under another folder, so the tree is left alone.
    if (made.isEmpty() || rg_TreeBox.rg_GetCurrentNode() != current)
        return;
    // A node still holding its placeholder is read in full, which brings in the new folder too;
    // adding one node beside the placeholder would hide the siblings that were never read.
    if (isNotYetListed(current)) {
        rg_ListSubfolders(current);
        rg_GoToPath(made);
    } else {
        // Cuts the parent off: with base /d the prefix "/d/" has 3 characters, and "/d/new" leaves
        // "new".
        const QString name = made.mid(rg_AddTrailingBackslash(base).size());
        rg_TreeBox.rg_SelectNode(
            rg_TreeBox.rg_InsertChildNode(current, name, IconFolder, IconFolderSelected, keyOfListing(madeIn)));
    }
    // Lets the user replace the given name at once. It starts on the current node, whichever of
    // the two ways above selected it.
    if (rg_TreeBox.rg_GetCurrentNode() >= 0)
        rg_TreeBox.rg_BeginRename(rg_TreeBox.rg_GetCurrentNode(), -1);
}

// --- renaming -----------------------------------------------------------------------------------------

qint32 rg_VelmoraMuLuShuKuang1::rg_OnRenameStarting(qint32 node)
{
    // Answers 0 to allow editing and 1 to refuse it. rg_RenameNode makes the same choice by icon,
    // so a kind of node allowed here needs a branch there.
    const qint32 icon = rg_TreeBox.rg_GetNodeIcon(node);
    if (isFolderIcon(icon))
        return 0;
    if (icon == IconListedFolder && isFavourite(node))
        return 0;
    // Volume labels are not renamed here; roots and system folders have fixed names.
    return 1;
}

qint32 rg_VelmoraMuLuShuKuang1::rg_RenameNode(qint32 node, const QString& oldText, const QString& newText)
{
    // An emptied or unchanged name is refused before disk or store is touched.
    const bool changed = !newText.isEmpty() && newText != oldText;
    const qint32 icon = rg_TreeBox.rg_GetNodeIcon(node);
    if (isFolderIcon(icon)) {
        if (!changed)
            return 1;
        // The node still shows the old name at this point, so the path built from it is the one on
        // disk.
        const plat::ListedEntry folder = listedEntryOf(node);
        QString why;
        // The answer 0, which lets the node take the new text, is given only after the disk has
        // followed; tree and disk would otherwise disagree, and paths built from the text would
        // lead nowhere.
        if (!folder.path.isEmpty() && renameFolderOnDisk(folder, newText, &why))
            return 0;
        // The rename box has closed: the user is told why the name stayed.
        if (!why.isEmpty())
            plat::messageBox(this, QStringLiteral("重命名失败：") + plat::trashFailureLine(folder.path, why),
                             QStringLiteral("信息:"), plat::MbOk | plat::MbIconInformation);
        return 1;
    }
    if (icon == IconListedFolder && isFavourite(node)) {
        if (!changed)
            return 1;
        // Changes the favourite's name in the store; its path in m_tables stays, as it is found by
        // id and not by name.
        return renameFavourite(store(), rg_TreeName, rg_TreeBox.rg_GetNodeData(node), newText) ? 0 : 1;
    }
    return 1;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
