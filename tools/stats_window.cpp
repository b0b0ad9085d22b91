/*
 * Counts files and sub-folders for each folder of a chosen tree and lists them in a window that
 * can be closed and reopened. The start button leads to runCount, which reads the inputs and stays
 * inside the walk until it ends; the walk hands its numbers for a folder to rg_CountFolder, which
 * adds a row and passes the counts up to listed ancestors. The list's cells are the only store of
 * the sums, and rg_FolderRowMap finds the row of a path while a run lasts. Stopping goes through
 * the walk's stop flag, set by a second press, by closing this window or by closing the main
 * window.
 */
#include "tools/stats_window.h"

#include "app/window_building.h"
#include "controls/control_state_store.h"
#include "engine/dir_listing.h"
#include "platform/active_runs.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/ui/window_place.h"
#include "tree/folder_browse.h"
#include "util/path_commands.h"
#include "util/shell_commands.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include <utility>

namespace rg_Quorin_app {

namespace {

// Doubles as state: runCount starts a run only while the start button shows exactly this text, so
// the button has to be given this constant and no other wording when idle.
const QString kIdleCaption = QStringLiteral("开始统计");
const QString kRunningCaption = QStringLiteral("正在统计");
const QString kCopiedCaption = QStringLiteral("已复制");
// The list's page is drawn at most this often while a run adds rows.
constexpr quint32 kRefreshMilliseconds = 100;

// Model changes of the list without its own redraws (and the event pumps they make): the run
// draws the page itself, and no user input can reorder the rows between a row's index being
// handed out and its use.
class QuietList {
public:
    // The exchange reads the old setting and turns redraws off in one step. Guards may nest: an
    // inner one finds 0 and puts 0 back, and only the outermost restores the real setting.
    explicit QuietList(rg_VelmoraChaoLieKuang1& list) : m_list(list), m_previous(list.rg_AutoRedraw.exchange(0)) {}
    ~QuietList() { m_list.rg_AutoRedraw.store(m_previous); }
    QuietList(const QuietList&) = delete;
    QuietList& operator=(const QuietList&) = delete;

private:
    // Held by reference, so the list has to outlive the guard.
    rg_VelmoraChaoLieKuang1& m_list;
    qint32 m_previous;
};

}  // namespace

rg_WenJianTongJiChuangKouLei::rg_WenJianTongJiChuangKouLei() { rg_InitMembers(); }

// The window is destroyed in this body and not left to the base class: virtual calls still reach
// this class's onDestroy here, and the combo boxes that rg_OnDestroyed saves are still alive.
rg_WenJianTongJiChuangKouLei::~rg_WenJianTongJiChuangKouLei()
{
    detachEvents();
    // Going with its owner while still open: the destroyed step runs as for a close.
    if (hasWindow())
        destroyWindow();
}

void rg_WenJianTongJiChuangKouLei::rg_InitMembers()
{
    rg_CountWalk.m_stopFlag = 0;
    rg_CountWalk.m_maxDepth = 0;
    rg_CountWalk.m_namesMode = 1;
    // The walk knows nothing of this window; this binding is its only way back, and it is called
    // from within rg_Walk while runCount is still on the stack.
    rg_CountWalk.rg_FolderCounted.bind(
        this, [this](rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk, qint32 files, qint32 folders,
                     const QString& folder) { rg_OnWalkCounts(walk, files, folders, folder); });
    setWindowTitle(QStringLiteral("文件统计 - 统计指定文件夹下有多少个文件和目录"));
    // Escape closes the window as its close button does, whichever child has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Going through close() leads to closeEvent, so the stop flag and the saving of settings are
    // not bypassed. The shortcut is a child of this widget and is deleted with it.
    QObject::connect(escape, &QShortcut::activated, this, [this] { close(); });
}

bool rg_WenJianTongJiChuangKouLei::openWindow(QWidget* owner)
{
    if (hasWindow()) {
        show();
        raise();
        activateWindow();
        return false;
    }
    // Qt::Window keeps this a top-level window although it has a parent. setParent also hides the
    // widget, so the show() at the end is needed at every opening.
    setParent(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
    createWindow(owner, 0, 0, DesignWidth, DesignHeight, 0);
    // Fixes the size that createWindow arrived at. Placing comes after this and before show(), so
    // the window is centred by its final size and does not jump on screen.
    setFixedSize(size());
    plat::ui::placeCentred(*this, owner);
    show();
    return true;
}

void rg_WenJianTongJiChuangKouLei::onCreate() { rg_CreateChildren(); }

// Columns and settings go into the controls that rg_CreateChildren makes, so this step depends on
// that one.
void rg_WenJianTongJiChuangKouLei::onCreated() { rg_OnCreated(); }

void rg_WenJianTongJiChuangKouLei::onDestroy() { rg_OnDestroyed(); }

void rg_WenJianTongJiChuangKouLei::closeEvent(QCloseEvent* event)
{
    // Only the window goes: the controls stay with the object, so a walk under way unwinds over
    // live widgets after it saw the stop flag.
    event->accept();
    destroyWindow();
}

void rg_WenJianTongJiChuangKouLei::rg_BindEvents()
{
    // One handler serves the four buttons, and rg_HandleButtonClick tells them apart by address. A
    // new button needs a binding here and a branch there.
    auto clicked = [this](rg_VelmoraAnNiu1* source, qint64) { rg_OnButtonClicked(source); };
    rg_CopyFoldersButton.rg_Clicked.bind(this, clicked, 0);
    rg_CopyFolderCountsButton.rg_Clicked.bind(this, clicked, 0);
    rg_FolderCountList.rg_HeaderClicked.bind(
        this, [this](rg_VelmoraChaoLieKuang1* list, qint64, qint32 column) { rg_OnHeaderClicked(list, column); }, 0);
    rg_FolderCountList.rg_RowDoubleClicked.bind(
        this, [this](rg_VelmoraChaoLieKuang1* list, qint64, qint32 row, qint32) { rg_OnRowDoubleClicked(list, row); },
        0);
    rg_StartCountButton.rg_Clicked.bind(this, clicked, 0);
    rg_CountChooseButton.rg_Clicked.bind(this, clicked, 0);
}

void rg_WenJianTongJiChuangKouLei::rg_CreateChildren()
{
    // Runs at every opening, ahead of the check below, while the controls themselves are built
    // once.
    rg_BindEvents();
    // A second opening finds the controls made by the first: they kept their data.
    if (rg_StartCountButton.hasWindow())
        return;
    QWidget* form = this;
    makeButton(rg_CopyFoldersButton, form, 558, 561, 157, 27, 101, QStringLiteral("复制统计结果文件夹"), 0xB41B3D);
    makeButton(rg_CopyFolderCountsButton, form, 713, 561, 219, 27, 102, QStringLiteral("复制统计结果文件夹及数量"),
               0xB41B3D);
    rg_FolderCountList.setObjectName(QStringLiteral("103"));
    rg_FolderCountList.rg_ClickClearsSelection = 1;
    rg_FolderCountList.createWindow(form, 9, 120, 922, 431, 103);
    rg_FolderCountList.rg_EnableMultiSelect();
    rg_FolderCountList.rg_LayoutAndRedraw(0, 0);
    makeCombo(rg_MinFoldersCombo, form, 233, 561, 213, 27, 104,
              {.caption = QStringLiteral("本层目录数大于"),
               .items = QStringLiteral("不限\r\n10\r\n50\r\n100\r\n500\r\n1000\r\n5000"),
               .tip = QStringLiteral("只列出本层目录数大于指定值的文件夹，开始统计前设置"),
               .editable = true});
    rg_MinFoldersCombo.rg_SetCurrentIndex(0);
    makeCombo(rg_MinFilesCombo, form, 9, 561, 213, 27, 105,
              {.caption = QStringLiteral("本层文件数大于"),
               .items = QStringLiteral("不限\r\n100\r\n500\r\n1000\r\n5000\r\n10000\r\n50000"),
               .tip = QStringLiteral("只列出本层文件数量大于指定值的文件夹，开始统计前设置"),
               .editable = true});
    rg_MinFilesCombo.rg_SetCurrentIndex(0);
    makeButton(rg_StartCountButton, form, 9, 55, 922, 53, 106, kIdleCaption, 0x008000, {},
               QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0"));
    makeCombo(rg_CountFolderCombo, form, 9, 13, 483, 27, 107,
              {.caption = QStringLiteral("统计文件夹"), .editable = true, .noDropButton = true});
    makeButton(rg_CountChooseButton, form, 491, 13, 48, 27, 108, QStringLiteral("选择"), 0x004386);
    // The first line sets another field separator, so "|" stays inside the items.
    makeCombo(rg_CountFilterCombo, form, 717, 13, 215, 27, 109,
              {.caption = QStringLiteral("过滤器"),
               .items = QStringLiteral(
                   "{参数分隔符}其它分隔符\r\n*.*\r\n*.txt\r\n*.htm|*.html\r\n*.htm|*.html|*.txt\r\n*.ini\r\n*."
                   "css\r\n*.js\r\n*.php\r\n*.jsp\r\n*.do\r\n*.cpp\r\n*.c\r\n*.h\r\n*.py"),
               .editable = true});
    rg_CountFilterCombo.rg_SetCurrentIndex(0);
    // Not editable, unlike the other combo boxes, because runCount uses both the index and the
    // text of the chosen item. The item for the folder alone has to stay first: index 0 means no
    // recursion, and every later one means recursion.
    makeCombo(rg_CountDepthCombo, form, 549, 13, 159, 27, 110,
              {.caption = QStringLiteral("读取"),
               .items = QStringLiteral(
                   "仅该文件夹\r\n所有子文件夹\r\n1层子文件夹\r\n2层子文件夹\r\n3层子文件夹\r\n4层子文件夹\r\n5层"
                   "子文件夹\r\n6层子文件夹\r\n7层子文件夹\r\n8层子文件夹\r\n9层子文件夹\r\n10层子文件夹\r\n50"
                   "层子文件夹\r\n100层子文件夹")});
    // Starts on the second item, all sub-folders; the settings loaded afterwards may change that.
    rg_CountDepthCombo.rg_SetCurrentIndex(1);
}

qint32 rg_WenJianTongJiChuangKouLei::rg_SetupResultList()
{
    // A second opening finds the columns in place and must not add them again. Their order is
    // relied on by number elsewhere: 0 is the path, 1 and 2 the folder's own files and folders, 3
    // and 4 the sums from below. The widths add up to 900 of the list's 922.
    if (rg_FolderCountList.columnCount() == 0) {
        rg_FolderCountList.rg_InsertColumn(-1, QStringLiteral("文件夹 (双击打开)"), 500);
        rg_FolderCountList.rg_InsertColumn(-1, QStringLiteral("本层文件数"), 100);
        rg_FolderCountList.rg_InsertColumn(-1, QStringLiteral("本层目录数"), 100);
        rg_FolderCountList.rg_InsertColumn(-1, QStringLiteral("子层文件数"), 100);
        rg_FolderCountList.rg_InsertColumn(-1, QStringLiteral("子层目录数"), 100);
    }
    rg_LoadOrSaveSettings(0);
    return 0;
}

void rg_WenJianTongJiChuangKouLei::rg_LoadOrSaveSettings(qint32 mode)
{
    auto& store = rg_Velmora_MingLingJi::rg_SharedControlStateStore;
    // The store is shared by the whole program, so section and mode are set anew here before the
    // first sync; otherwise the values would be read from or written to whatever section was used
    // last.
    store.setCurrentSection(QStringLiteral("文件统计"));
    store.rg_ModeFlag = mode;
    // The last argument is 0 for the one box that cannot be edited and 1 for the four that can.
    store.rg_SyncComboBox(rg_CountDepthCombo, QString(), 0);
    store.rg_SyncComboBox(rg_CountFilterCombo, QString(), 1);
    store.rg_SyncComboBox(rg_CountFolderCombo, QString(), 1);
    store.rg_SyncComboBox(rg_MinFilesCombo, QString(), 1);
    store.rg_SyncComboBox(rg_MinFoldersCombo, QString(), 1);
    if (mode == 1)
        store.rg_SaveToFile();
}

void rg_WenJianTongJiChuangKouLei::rg_OnCreated() { rg_SetupResultList(); }

void rg_WenJianTongJiChuangKouLei::rg_OnDestroyed()
{
    // Set first so that a walk under way ends soon. Without a walk it does no harm, as runCount
    // sets the flag back to 0 before it starts one.
    rg_CountWalk.m_stopFlag = 1;
    rg_LoadOrSaveSettings(1);
}

void rg_WenJianTongJiChuangKouLei::rg_OnButtonClicked(rg_VelmoraAnNiu1* button) { rg_HandleButtonClick(button); }

void rg_WenJianTongJiChuangKouLei::rg_OnHeaderClicked(rg_VelmoraChaoLieKuang1* list, qint32 column)
{
    if (list != &rg_FolderCountList)
        return;
    // Column 0 holds paths and the others hold numbers, hence the two sort kinds.
    rg_FolderCountList.rg_Sort(column == 0 ? 0 : 1, column);
    // Sorting during a run moves the rows under the folder map: it follows them.
    if (m_running)
        rebuildRowMap();
}

void rg_WenJianTongJiChuangKouLei::rg_OnRowDoubleClicked(rg_VelmoraChaoLieKuang1* list, qint32 row)
{
    rg_OpenRowFolder(list, 0, row);
}

void rg_WenJianTongJiChuangKouLei::rg_OnWalkCounts(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk, qint32 files,
                                                   qint32 folders, const QString& folder)
{
    rg_CountFolder(&walk, 0, files, folders, folder);
}

qint32 rg_WenJianTongJiChuangKouLei::rg_HandleButtonClick(rg_VelmoraAnNiu1* button)
{
    // While a run is on, this branch is reached from inside the walk, and runCount then only asks
    // for the stop.
    if (button == &rg_StartCountButton) {
        runCount();
    } else if (button == &rg_CopyFoldersButton) {
        copyRows(button, false);
    } else if (button == &rg_CopyFolderCountsButton) {
        copyRows(button, true);
    } else if (button == &rg_CountChooseButton) {
        const QString chosen = rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_BrowseForFolder(
            QStringLiteral("选择要统计的文件夹："), rg_CountFolderCombo.rg_GetText(), 1);
        rg_CountFolderCombo.rg_SetText(chosen);
    }
    return 0;
}

void rg_WenJianTongJiChuangKouLei::runCount()
{
    // A press during a run enters this method a second time, above the first call on the stack. It
    // sets the flag and returns at once; the first call finishes after its walk has returned and
    // restores the caption.
    if (rg_StartCountButton.rg_GetCaption() != kIdleCaption) {
        rg_CountWalk.m_stopFlag = 1;
        return;
    }
    // The length of this text later ends the climb through the ancestors in rg_CountFolder, so it
    // must not change while the walk runs.
    rg_CountRootFolder = rg_Velmora_MingLingJi::rg_RemoveTrailingBackslash(rg_CountFolderCombo.rg_GetText());
    if (rg_CountRootFolder.isEmpty() || !plat::pathExists(rg_CountRootFolder)) {
        plat::messageBox(nullptr, QStringLiteral("先选择一个要统计的文件夹"), QStringLiteral("信息:"),
                         plat::MbOk | plat::MbIconInformation);
        return;
    }
    rg_CountWalk.m_stopFlag = 0;
    // The thresholds are copied once, so edits in the boxes during a run count only for the next
    // one. A value of 0 switches its threshold off.
    rg_MinFiles = plat::parseInt32(rg_MinFilesCombo.rg_GetText());
    rg_MinFolders = plat::parseInt32(rg_MinFoldersCombo.rg_GetText());
    // The depth limit comes from the text of the chosen item, but whether to go into sub-folders
    // at all comes from its index.
    rg_CountWalk.m_maxDepth = plat::parseInt32(rg_CountDepthCombo.rg_GetText());
    const qint32 recurse = rg_CountDepthCombo.rg_GetCurrentIndex() >= 1 ? 1 : 0;

    // A close of the main window meanwhile stops the walk and waits for it to return.
    plat::ActiveRuns::Guard registered([this] { rg_CountWalk.m_stopFlag = 1; });
    // Tells rg_OnHeaderClicked that the row map is in use. The registration above lasts until this
    // method returns, so it also covers the work on the controls after the walk.
    m_running = true;
    // Lets the first folder be drawn at once, without waiting out the interval since the drawing
    // of an earlier run.
    m_refreshed = false;
    rg_StartCountButton.rg_SetCaption(kRunningCaption);
    {
        QuietList quiet(rg_FolderCountList);
        // The rows go before the title is set, because folderColumnTitle takes its number from the
        // row count and has to find 0.
        rg_FolderCountList.rg_ClearRows();
        // The header counts this run's folders from here on.
        rg_FolderCountList.rg_SetColumnTitle(0, folderColumnTitle(0, 0));
    }
    // Row numbers of an earlier list would send sums to the wrong rows.
    rg_FolderRowMap.clear();
    // Returns only when the tree is done or the stop flag was seen; all calls of rg_CountFolder
    // for this run happen inside it.
    rg_CountWalk.rg_Walk(rg_CountRootFolder, rg_CountFilterCombo.rg_GetText(), recurse, QString(), 0, 1);
    rg_FolderRowMap.clear();
    m_running = false;
    rg_StartCountButton.rg_SetCaption(kIdleCaption);
    // Forced, since the last rows may have come within the interval and been left undrawn: a row
    // added 40 ms after the last drawing shows up only here.
    refreshList(true);
}

QString rg_WenJianTongJiChuangKouLei::folderColumnTitle(qint64 unreadable, qint64 hidden) const
{
    // The number is that of the rows listed, not of the folders visited: folders below a threshold
    // are not in it. With 3 rows and 2 unreadable folders the title reads "文件夹 (双击打开) 3 个文件夹，2
    // 个文件夹无法读取".
    QString title = QStringLiteral("文件夹 (双击打开) ") + QString::number(rg_FolderCountList.rowCount()) +
                    QStringLiteral(" 个文件夹");
    // As the filter's title says it: what is below such a folder is missing from the sums.
    if (unreadable > 0)
        title += QStringLiteral("，") + QString::number(unreadable) + QStringLiteral(" 个文件夹无法读取");
    // Hidden folders are passed over on purpose; the sums say so rather than look complete.
    if (hidden > 0)
        title += QStringLiteral("，") + QString::number(hidden) + QStringLiteral(" 个隐藏文件夹未统计");
    return title;
}

void rg_WenJianTongJiChuangKouLei::rg_CountFolder(const rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei* source,
                                                  qint64 extra, qint32 files, qint32 folders, const QString& folder)
{
    Q_UNUSED(extra)
    if (source != &rg_CountWalk)
        return;
    {
        // Ends before refreshList is called, so the layout and drawing there run with the list's
        // own setting restored.
        QuietList quiet(rg_FolderCountList);
        // Both thresholds have to be met. With rg_MinFiles at 100 and rg_MinFolders at 0, a folder
        // of 100 files is listed and one of 99 is not. A folder that fails gets no row, but its
        // counts still go to its ancestors below.
        if ((rg_MinFiles == 0 || files >= rg_MinFiles) && (rg_MinFolders == 0 || folders >= rg_MinFolders)) {
            const qint32 row =
                rg_FolderCountList.rg_AddRow(folder, -1, 0, QString::number(files), QString::number(folders));
            // An ancestor receives sums only if its row is in the map by the time a descendant is
            // reported, so the sums depend on a folder being reported before what lies below it.
            rg_FolderRowMap.insert(folder, row);
        }
        // Every listed proper ancestor up to the root receives the folder's own counts; unlisted
        // ones are passed over.
        const qsizetype rootLength = rg_CountRootFolder.size();
        QString ancestor = folder;
        // The length is tested before the parent is taken, so the root itself is still looked up,
        // and the root's own report adds nothing to itself. For root /d and folder /d/a/b the rows
        // of /d/a and /d are tried. An unlisted ancestor does not end the loop, as the next turn
        // climbs on from it.
        while (ancestor.size() > rootLength) {
            ancestor = rg_Velmora_MingLingJi::rg_GetParentPath(ancestor);
            const auto it = rg_FolderRowMap.constFind(ancestor);
            if (it == rg_FolderRowMap.cend())
                continue;
            addToCell(*it, 3, files);
            addToCell(*it, 4, folders);
        }
    }
    refreshList(false);
}

void rg_WenJianTongJiChuangKouLei::addToCell(qint32 row, qint32 column, qint32 n)
{
    // The cell text is the running total: "120" plus 30 becomes "150". The sum has 64 bits because
    // many 32-bit counts added together can pass the 32-bit limit.
    const qint64 sum = plat::parseInt64(rg_FolderCountList.rg_GetCellText(row, column)) + n;
    rg_FolderCountList.rg_SetCellText(row, column, QString::number(sum));
}

void rg_WenJianTongJiChuangKouLei::refreshList(bool force)
{
    const quint32 now = plat::tickCount();
    // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 20 it
    // gives 26, not a huge or negative gap. m_refreshed covers the first drawing of a run, when
    // m_lastRefresh means nothing yet.
    if (!force && m_refreshed && quint32(now - m_lastRefresh) < kRefreshMilliseconds)
        return;
    m_refreshed = true;
    m_lastRefresh = now;
    // The header follows the rows (and the folders the walk so far could not read).
    const QString title = folderColumnTitle(rg_CountWalk.unopenedFolders(), rg_CountWalk.hiddenFolders());
    // The layout is redone only for a changed title; a folder that gets no row usually leaves it
    // as it was.
    if (title != rg_FolderCountList.rg_GetColumnTitle(0)) {
        {
            QuietList quiet(rg_FolderCountList);
            rg_FolderCountList.rg_SetColumnTitle(0, title);
        }
        rg_FolderCountList.rg_LayoutAndRedraw(1, 1);
    }
    // Drawn at once: a queued drawing would pump events in the middle of the run's bookkeeping.
    rg_FolderCountList.rg_DrawRows(-1, -1, 0, 0, 0, 1);
}

void rg_WenJianTongJiChuangKouLei::rebuildRowMap()
{
    // Keys are read back from column 0, so that cell has to keep the exact path the walk reported.
    // Were it shortened for display, the ancestor lookups would miss after a sort.
    rg_FolderRowMap.clear();
    const qint32 n = rg_FolderCountList.rowCount();
    for (qint32 row = 0; row < n; ++row)
        rg_FolderRowMap.insert(rg_FolderCountList.rg_GetCellText(row, 0), row);
}

void rg_WenJianTongJiChuangKouLei::copyRows(rg_VelmoraAnNiu1* button, bool withCounts)
{
    const qint32 n = rg_FolderCountList.rowCount();
    QString text;
    // Only a guess of 20 characters a row to save reallocations; longer text still fits.
    text.reserve(qsizetype(n) * 20);
    for (qint32 row = 0; row < n; ++row) {
        // Written before every row but the first, so the text does not end in a line break.
        if (row > 0)
            text += QLatin1String("\r\n");
        text += plat::displayPath(rg_FolderCountList.rg_GetCellText(row, 0));
        if (withCounts) {
            // Rows come in the order shown, and a line with counts looks like "/d/a,12,3,40,5". A
            // sum that never received anything is copied as its cell stands.
            for (qint32 column = 1; column <= 4; ++column) {
                text += QLatin1Char(',');
                text += rg_FolderCountList.rg_GetCellText(row, column);
            }
        }
    }
    plat::setClipboardText(text);
    // Kept in a local because two buttons with different captions share this method. If the button
    // is pressed again during the delay, the inner call puts the "copied" text back and the outer
    // call, ending last, restores the real caption.
    const QString caption = button->rg_GetCaption();
    button->rg_SetCaption(kCopiedCaption);
    rg_Velmora_MingLingJi::rg_DelayWithMessages(500);
    button->rg_SetCaption(caption);
}

qint32 rg_WenJianTongJiChuangKouLei::rg_OpenRowFolder(const rg_VelmoraChaoLieKuang1* source, qint64 extra, qint32 row)
{
    Q_UNUSED(extra)
    if (source != &rg_FolderCountList)
        return 0;
    // Takes the path from the cell and not from the row map, which is empty once a run is over.
    const QString folder = rg_FolderCountList.rg_GetCellText(row, 0);
    if (!folder.isEmpty())
        rg_Velmora_MingLingJi::rg_OpenWithShell(folder);
    return 0;
}

}  // namespace rg_Quorin_app
