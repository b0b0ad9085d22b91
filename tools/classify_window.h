#pragma once
// The file classify window: moves or copies files to new paths built from a path template with
// variables (parent folders, name parts, batch, keyword, sequence number, modification date), in
// batches, optionally in random order, or only lists the new paths in a dry run. The files come
// from a walk of a chosen folder or from the main window's result list. The main window embeds one
// object; its window is a top-level window owned by the main window, made on demand and hidden
// again when closed. GUI thread only.
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/label.h"
#include "engine/path_array.h"
#include "engine/traversal.h"
#include "engine/ui/file_drop.h"
#include "pickers/combo_box.h"
#include "platform/files.h"
#include "platform/ui/control.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace rg_Quorin_app {

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;

class rg_WenJianGuiLeiChuangKouLei : public plat::ui::Control {
public:
    // Client size in design pixels.
    static constexpr int DesignWidth = 949;
    static constexpr int DesignHeight = 365;
    // The object property that marks the buttons which insert their text into the template.
    static constexpr const char* InsertTagProperty = "objectTag";

    rg_WenJianGuiLeiChuangKouLei();
    ~rg_WenJianGuiLeiChuangKouLei() override;

    rg_VelmoraAnNiu1 rg_SequenceVarButton;
    rg_VelmoraBiaoQian2 rg_MoreOptionsLabel;
    rg_VelmoraZuGeKuang1 rg_SearchModeCombo;
    rg_VelmoraZuGeKuang1 rg_CountLimitCombo;
    rg_VelmoraAnNiu1 rg_BatchNamesButton;
    rg_VelmoraXuanZhongKuang1 rg_UseBatchNamesCheck;
    rg_VelmoraXuanZhongKuang1 rg_ShuffleCheck;
    rg_VelmoraAnNiu1 rg_KeywordsButton;
    rg_VelmoraZuGeKuang1 rg_BatchSizeCombo;
    rg_VelmoraAnNiu1 rg_ChooseSourceButton;
    rg_VelmoraZuGeKuang1 rg_SourceFolderCombo;
    rg_VelmoraZuGeKuang1 rg_SourceFilterCombo;
    rg_VelmoraZuGeKuang1 rg_SourceDepthCombo;
    rg_VelmoraXuanZhongKuang1 rg_UseSourceFolderCheck;
    rg_VelmoraAnNiu1 rg_UnderscoreButton;
    rg_VelmoraZuGeKuang1 rg_TemplateCombo;
    rg_VelmoraAnNiu1 rg_ChooseTargetButton;
    rg_VelmoraAnNiu1 rg_ParentSubSegmentVarButton;
    rg_VelmoraAnNiu1 rg_DayVarButton;
    rg_VelmoraAnNiu1 rg_MonthVarButton;
    rg_VelmoraAnNiu1 rg_YearVarButton;
    rg_VelmoraAnNiu1 rg_KeywordVarButton;
    rg_VelmoraAnNiu1 rg_ParentNameVarButton;
    rg_VelmoraAnNiu1 rg_ExtensionVarButton;
    rg_VelmoraAnNiu1 rg_MainNameVarButton;
    rg_VelmoraAnNiu1 rg_ParentSegmentVarButton;
    rg_VelmoraAnNiu1 rg_FileNameVarButton;
    rg_VelmoraAnNiu1 rg_ParentPathVarButton;
    rg_VelmoraAnNiu1 rg_BackslashButton;
    rg_VelmoraAnNiu1 rg_BatchVarButton;
    rg_VelmoraAnNiu1 rg_StartCopyButton;
    rg_VelmoraAnNiu1 rg_StartMoveButton;
    rg_VelmoraXuanZhongKuang1 rg_DryRunCheck;
    rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei rg_ClassifyWalk;
    qint32 rg_MoveMode = 0;
    qint32 rg_ProcessedCount = 0;
    qint32 rg_ClassifiedCount = 0;
    qint32 rg_BatchNumber = 0;
    QString rg_SourceFolder;
    QString rg_PathTemplate;
    QStringList rg_Keywords;
    QStringList rg_BatchNames;
    QString rg_NewPathListing;
    // Files of the last run whose [批次] had no name left ("批次名不足").
    qint32 rg_ShortOfNamesCount = 0;
    qint32 rg_BatchSize = 0;
    QStringList rg_TemplateVariables;
    qint32 rg_DryRun = 0;
    qint32 rg_CountLimit = 0;

    // Creates the window as a top-level window owned by owner (the main window), or brings an
    // existing one to the front. True when it was created now.
    bool rg_CreateClassifyWindow(QWidget* owner);

    void rg_InitMembers();
    void rg_BindEvents();
    void rg_CreateChildren();
    // 0 loads the settings of section "文件归类", 1 saves them and writes the file.
    void rg_LoadOrSaveSettings(qint32 mode);
    qint32 rg_ApplyOptionStates(rg_VelmoraXuanZhongKuang1* checkBox);
    qint32 rg_HandleRightClick(QObject* control);
    qint32 rg_SetFolderFromDrop(const QStringList& paths);
    qint32 rg_HandleButtonClick(rg_VelmoraAnNiu1* button);
    void rg_OnComboSelectionChanged(rg_VelmoraZuGeKuang1* combo);
    void rg_OnCreated();
    void rg_OnDestroyed();
    qint32 rg_OnWalkFiles(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk,
                          rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files, const QString& folder);
    // Classifies one list of files on the run members; acts only for rg_ClassifyWalk.
    qint32 rg_ClassifyFiles(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& source,
                            rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files, const QString& folder);

    // The value of one template variable for a file (empty for a name outside the table).
    QString variableValue(const QString& name, const QString& file) const;
    // The template with every bracketed name replaced by its value, in one pass from left to right:
    // a value is never scanned again, so a folder named like a variable stays as it is.
    QString expandTemplate(const QString& pathTemplate, const QString& file, const QString& keyword) const;

    // Every button and check box, in declaration order.
    QList<rg_VelmoraAnNiu1*> clickableControls();
    QList<rg_VelmoraZuGeKuang1*> comboBoxes();
    bool isRunning() const { return m_runningButton != nullptr; }

    // The paths of the result list when the result list is the source (tests, and a main window
    // that is not the owner); by default the owning main window's rg_GetResultPaths.
    using ResultPathsSource = std::function<void(rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei&)>;
    void setResultPathsSourceForTesting(ResultPathsSource source) { m_resultPaths = std::move(source); }

protected:
    void onCreate() override;
    void onCreated() override;
    void onDestroy() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startOrStop(rg_VelmoraAnNiu1* button);
    void runClassify(rg_VelmoraAnNiu1* button);
    void collectResultPaths(rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& paths);
    void insertIntoTemplate(const QString& text);
    // 1 classified (moved, copied, listed, or already at its place), 0 failed. used receives the
    // path the file went to.
    // The file is taken in the folder its walk or listing found it in; why it failed goes to failure.
    bool classifyOne(const plat::ListedEntry& file, const QString& newPath, QString& used, QString& failure);
    // The folder a result row's file was listed in, as collectResultPaths found it.
    std::optional<plat::FolderIdentity> resultFolderOf(const QString& file) const;
    QString keywordFor(const QString& file);
    // The summary's line about the files whose batch had no name left; empty when there were none.
    QString shortOfNamesNote() const;

    rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei m_drop;
    QStringList m_dropped;
    bool m_childrenMade = false;
    rg_VelmoraAnNiu1* m_runningButton = nullptr;
    bool m_closeAfterRun = false;
    // Read once when a run starts.
    bool m_shuffle = false;
    qint32 m_searchMode = 0;
    // While the walk's files of a folder are classified: that folder as the walk held it, where their
    // contents and times are read (null for the result list's files).
    const plat::WalkedFolder* m_walkedFolder = nullptr;
    ResultPathsSource m_resultPaths;
    // The folders the result rows were listed in, by folder text; the files a run could not
    // classify, each with its reason.
    QHash<QString, plat::FolderIdentity> m_resultFolders;
    QStringList m_failures;
};

}  // namespace rg_Quorin_app
