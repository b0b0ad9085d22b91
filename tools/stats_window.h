#pragma once
// The file statistics window: counts, for every folder of a tree, the matching files and the
// sub-folders it holds itself, lists the folders that reach two thresholds and adds every visited
// folder's own counts to each listed ancestor.
//
// The main window embeds the object; its window is a top-level window owned by the main window,
// made on demand and gone when the user closes it. The object and its controls' data live on, so a
// second opening shows the last run's rows again. Closing only hides the controls: they are
// destroyed with the object, and a run registers with the close mechanism of the main window, so
// that object is never destroyed under a running walk.
#include "controls/button.h"
#include "controls/super_list.h"
#include "engine/traversal.h"
#include "pickers/combo_box.h"
#include "platform/ui/control.h"

#include <QHash>
#include <QString>

namespace rg_Quorin_app {

using rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1;
using rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraChaoLieKuang1;
using rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraZuGeKuang1;

class rg_WenJianTongJiChuangKouLei : public plat::ui::Control {
public:
    // Client size in design pixels.
    static constexpr int DesignWidth = 945;
    static constexpr int DesignHeight = 599;

    rg_WenJianTongJiChuangKouLei();
    ~rg_WenJianTongJiChuangKouLei() override;

    rg_VelmoraAnNiu1 rg_CopyFoldersButton;
    rg_VelmoraAnNiu1 rg_CopyFolderCountsButton;
    rg_VelmoraChaoLieKuang1 rg_FolderCountList;
    rg_VelmoraZuGeKuang1 rg_MinFoldersCombo;
    rg_VelmoraZuGeKuang1 rg_MinFilesCombo;
    rg_VelmoraAnNiu1 rg_StartCountButton;
    rg_VelmoraZuGeKuang1 rg_CountFolderCombo;
    rg_VelmoraAnNiu1 rg_CountChooseButton;
    rg_VelmoraZuGeKuang1 rg_CountFilterCombo;
    rg_VelmoraZuGeKuang1 rg_CountDepthCombo;
    rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei rg_CountWalk;
    qint32 rg_MinFiles = 0;
    qint32 rg_MinFolders = 0;
    // Folder path -> row of rg_FolderCountList while a run adds rows; keys compare as exact texts.
    QHash<QString, qint32> rg_FolderRowMap;
    QString rg_CountRootFolder;

    // Makes the window (a top-level window owned by owner, which may be nullptr) and shows it; an
    // existing window is only shown and raised. False when it already existed.
    bool openWindow(QWidget* owner);
    // True from the press that starts a run until its walk has returned.
    bool isRunning() const { return m_running; }

    void rg_InitMembers();
    void rg_CreateChildren();
    void rg_BindEvents();
    qint32 rg_SetupResultList();
    // 0 loads the settings of section "文件统计", 1 saves them and writes the file.
    void rg_LoadOrSaveSettings(qint32 mode);

    // Handlers of the bindings.
    void rg_OnCreated();
    void rg_OnDestroyed();
    void rg_OnButtonClicked(rg_VelmoraAnNiu1* button);
    void rg_OnHeaderClicked(rg_VelmoraChaoLieKuang1* list, qint32 column);
    void rg_OnRowDoubleClicked(rg_VelmoraChaoLieKuang1* list, qint32 row);
    void rg_OnWalkCounts(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk, qint32 files, qint32 folders,
                         const QString& folder);

    // The work behind them.
    qint32 rg_HandleButtonClick(rg_VelmoraAnNiu1* button);
    void rg_CountFolder(const rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei* source, qint64 extra, qint32 files,
                        qint32 folders, const QString& folder);
    qint32 rg_OpenRowFolder(const rg_VelmoraChaoLieKuang1* source, qint64 extra, qint32 row);

protected:
    void onCreate() override;
    void onCreated() override;
    void onDestroy() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runCount();
    void copyRows(rg_VelmoraAnNiu1* button, bool withCounts);
    // Adds n to the number in a cell (an absent cell counts as 0).
    void addToCell(qint32 row, qint32 column, qint32 n);
    // The rows' model changes go without the list's own redraws; the page is drawn at most every
    // so often, and at the end of a run.
    void refreshList(bool force);
    // "文件夹 (双击打开) N 个文件夹" for the rows listed, with the folders that could not be read.
    QString folderColumnTitle(qint64 unreadable, qint64 hidden) const;
    void rebuildRowMap();

    bool m_running = false;
    quint32 m_lastRefresh = 0;
    bool m_refreshed = false;
};

}  // namespace rg_Quorin_app
