#pragma once
// The main window: the four filter panels, the start button, the result list with its operation
// buttons, the hidden name-clash panel, the brand banner, and the working state of a filter run.
#include "app/listed_folders.h"
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/label.h"
#include "controls/radio_group.h"
#include "controls/super_list.h"
#include "controls/tab_strip.h"
#include "engine/similarity.h"
#include "engine/thread_pool.h"
#include "engine/traversal.h"
#include "engine/ui/file_drop.h"
#include "pickers/combo_box.h"
#include "platform/event.h"
#include "platform/regex_object.h"
#include "platform/ui/control.h"
#include "platform/ui/static_label.h"
#include "tools/classify_window.h"
#include "tools/stats_window.h"
#include "util/date_time.h"
#include "web/brand_banner.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QEventLoop;

namespace rg_Quorin_app {

class rg_DuoBiaoQianJiShiBenZhuChuangKouLei;
struct rg_DuoXianChengBiJiaoCanShu;

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian;

class rg_ZhuChuangKouLei : public plat::ui::Control {
public:
    // Client size in design pixels.
    static constexpr int DesignWidth = 1280;
    static constexpr int DesignHeight = 720;

    rg_ZhuChuangKouLei();
    ~rg_ZhuChuangKouLei() override;

    // Receiver of every binding the window makes; detached first when the window goes.
    plat::EventReceiver rg_EventReceiver;

    plat::ui::StaticLabel rg_NameClashPanel;
    rg_VelmoraAnNiu1 rg_NameClashCloseButton;
    rg_VelmoraBiaoQian2 rg_NameClashSourceLabel;
    rg_VelmoraXuanZhongKuang1 rg_NameClashDontAskCheck;
    rg_VelmoraBiaoQian2 rg_NameClashTargetLabel;
    rg_VelmoraBiaoQian2 rg_NameClashTitleLabel;
    rg_VelmoraAnNiu1 rg_OverwriteButton;
    rg_VelmoraAnNiu1 rg_AutoRenameButton;
    rg_VelmoraAnNiu1 rg_SkipButton;
    rg_VelmoraXuanZeGa6 rg_DuplicatePanel;
    rg_VelmoraXuanZhongKuang1 rg_SampleDedupCheck;
    rg_VelmoraZuGeKuang1 rg_CacheModeCombo;
    rg_VelmoraZuGeKuang1 rg_ListDuplicatesCombo;
    rg_VelmoraZuGeKuang1 rg_SimilarityCombo;
    rg_VelmoraXuanZhongKuang1 rg_DupContentOption;
    rg_VelmoraXuanZhongKuang1 rg_DupNameOption;
    rg_VelmoraXuanZhongKuang1 rg_DupSizeOption;
    rg_VelmoraXuanZhongKuang1 rg_DupDigestOption;
    rg_VelmoraXuanZhongKuang1 rg_DupOffOption;
    plat::ui::StaticLabel rg_DuplicateOptionBand;
    rg_VelmoraXuanZeGa6 rg_TimePanel;
    rg_VelmoraZuGeKuang1 rg_TimeCompareCombo;
    rg_VelmoraZuGeKuang1 rg_EndTimeCombo;
    rg_VelmoraZuGeKuang1 rg_StartTimeCombo;
    rg_VelmoraXuanZhongKuang1 rg_TimeAccessedOption;
    rg_VelmoraXuanZhongKuang1 rg_TimeModifiedOption;
    rg_VelmoraXuanZhongKuang1 rg_TimeCreatedOption;
    rg_VelmoraXuanZhongKuang1 rg_TimeOffOption;
    plat::ui::StaticLabel rg_TimeOptionBand;
    rg_VelmoraXuanZeGa6 rg_LengthPanel;
    rg_VelmoraXuanZhongKuang1 rg_ExcludeBlanksCheck;
    rg_VelmoraXuanZhongKuang1 rg_ExcludeHtmlTagsCheck;
    rg_VelmoraZuGeKuang1 rg_LengthCombo;
    rg_VelmoraZuGeKuang1 rg_UnitCombo;
    rg_VelmoraXuanZhongKuang1 rg_LengthNameOption;
    rg_VelmoraXuanZhongKuang1 rg_LengthTextOption;
    rg_VelmoraXuanZhongKuang1 rg_LengthSizeOption;
    rg_VelmoraXuanZhongKuang1 rg_LengthOffOption;
    plat::ui::StaticLabel rg_LengthOptionBand;
    rg_VelmoraXuanZeGa6 rg_TextPanel;
    rg_VelmoraXuanZhongKuang1 rg_TextBothOption;
    rg_VelmoraXuanZhongKuang1 rg_TextContentOption;
    rg_VelmoraXuanZhongKuang1 rg_TextNameOption;
    rg_VelmoraZuGeKuang1 rg_MatchModeCombo;
    rg_VelmoraAnNiu1 rg_PasteButton;
    rg_VelmoraZuGeKuang1 rg_KeywordCombo;
    rg_VelmoraXuanZhongKuang1 rg_TextOffOption;
    plat::ui::StaticLabel rg_TextOptionBand;
    rg_VelmoraAnNiu1 rg_ExportButton;
    rg_VelmoraAnNiu1 rg_CopyNamesButton;
    rg_VelmoraAnNiu1 rg_CopyPathsButton;
    rg_VelmoraAnNiu1 rg_ViewButton;
    rg_VelmoraAnNiu1 rg_LocateButton;
    rg_VelmoraAnNiu1 rg_OpenButton;
    rg_VelmoraAnNiu1 rg_CopyToButton;
    rg_VelmoraAnNiu1 rg_MoveToButton;
    rg_VelmoraAnNiu1 rg_DeleteButton;
    rg_VelmoraAnNiu1 rg_SelectAllButton;
    rg_VelmoraZuGeKuang1 rg_FilterCombo;
    rg_VelmoraAnNiu1 rg_StartButton;
    rg_VelmoraZuGeKuang1 rg_DepthCombo;
    rg_VelmoraChaoLieKuang1 rg_ResultList;
    rg_VelmoraBiaoQian2 rg_ResultTitleLabel;
    rg_Velmora_GongNengChuangKou::rg_VelmoraPinPaiHengFuLei1 rg_Banner;
    rg_VelmoraXuanZhongKuang1 rg_IgnoreCaseCheck;
    rg_VelmoraXuanZhongKuangChanXuanLei1 rg_TextOptionGroup;
    rg_VelmoraXuanZhongKuangChanXuanLei1 rg_LengthOptionGroup;
    rg_VelmoraXuanZhongKuangChanXuanLei1 rg_TimeOptionGroup;
    rg_VelmoraXuanZhongKuangChanXuanLei1 rg_DuplicateOptionGroup;
    std::array<qint32, 8> rg_ListIconIds{};
    qint32 rg_ClashAnswer = -1;
    qint32 rg_ClashDontAsk = 0;
    qint32 rg_ClashAbort = 0;
    // Stop requests: one per operation of the result rows (open, locate, copy names, copy paths,
    // export, view), so a nested operation neither clears nor answers the outer one's.
    std::array<std::atomic<qint32>, 6> rg_OperationStops{};
    std::atomic<qint32> rg_DeleteStop{0};
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* rg_EditorWindow = nullptr;  // the text editor, created on first use
    // Run state of a filter run.
    rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei rg_FilterWalk;
    QStringList rg_Keywords;
    qint32 rg_MatchAllKeywords = 0;
    qint32 rg_MatchNoKeyword = 0;
    double rg_LengthMin = 0;
    double rg_LengthMax = 0;
    // Parsed from the time panel; a run that parses nothing keeps them.
    rg_Velmora_MingLingJi::rg_VelmoraRiJiShiJianLei rg_StartTime;
    rg_Velmora_MingLingJi::rg_VelmoraRiJiShiJianLei rg_EndTime;
    QSet<qint32> rg_GroupedFiles;
    qint32 rg_MemoryCache = 1;
    // Workers of the similarity compare: newest task first, two integers per task.
    rg_Velmora_MingLingJi::rg_VelmoraXianChengChiLei rg_ComparePool;
    std::mutex rg_GroupMapLock;
    std::mutex rg_ChecksumLock;
    std::mutex rg_ListLock;
    QHash<qint32, qint64> rg_SampleOffsets;
    QHash<qint32, qint32> rg_SampleLengths;
    QHash<qint32, qint32> rg_SampleCounts;
    QString rg_SampleText;
    std::mutex rg_CacheLock;
    plat::RegexObject rg_Regex;
    QHash<QString, qint32> rg_DigestCounts;
    QHash<QString, QString> rg_DigestFirstPaths;
    QHash<qint64, qint32> rg_SizeCounts;
    QHash<qint64, QString> rg_SizeFirstPaths;
    QHash<qint64, qint32> rg_DupCountsByIndex;
    QHash<qint64, QString> rg_DupPathsByIndex;
    QList<qint64> rg_DupIndexList;
    QStringList rg_SimilarQueue;
    rg_WenJianGuiLeiChuangKouLei rg_ClassifyWindow;    // the embedded file classify window
    rg_WenJianTongJiChuangKouLei rg_StatisticsWindow;  // the embedded file statistics window
    qint32 rg_MoveToParentCopyMode = 0;
    rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei rg_MoveToParentWalk;
    QString rg_MoveToParentFolder;
    qint32 rg_MoveToParentState = 0;
    qint32 rg_MoveToParentCount = 0;

    // The one text editor: created on first use as a window owned by this one, shown when hidden.
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei* rg_GetTextEditorWindow();

    // Creates the top-level window at the design client size times the scale.
    bool rg_CreateMainWindow();

    void rg_InitMembers();
    void rg_Destroy();
    void rg_BindEvents();
    void rg_CreateChildren();
    void rg_InitOnShown();
    void rg_SetupResultList(rg_VelmoraChaoLieKuang1& list, const QString& firstTitle);
    void rg_RegisterOptionGroups();
    // 0 loads the settings of section "主界面", any other value saves them and writes the file.
    void rg_LoadOrSaveSettings(qint32 mode);
    // The option-group rules for the group that changed.
    qint32 rg_ApplyLengthType(rg_VelmoraXuanZhongKuangChanXuanLei1* group, qint32 index);
    void rg_OnResized();
    void rg_OnHeaderClicked(qint32 column);
    // True refuses the close.
    bool rg_OnClosing();
    static qint32 checkedIndex(const rg_VelmoraXuanZhongKuangChanXuanLei1& group);

    // Per-folder files of either traversal; the filter run tells the two apart.
    qint32 rg_OnWalkFiles(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk,
                          rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files, const QString& folder);
    virtual qint32 rg_FilterFolderFiles(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk,
                                        rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files, const QString& folder);
    // Runs on the compare pool's threads and touches no widget. While it runs, the window's close
    // waits for it.
    void rg_OnPoolTask(rg_Velmora_MingLingJi::rg_VelmoraXianChengChiLei* pool, qint64 queuedIndex, qint64 otherIndex);
    // One task of the pool: the compare record's address and a serial number; it samples the
    // next files or measures the next anchors, whichever the run's phase asks for.
    virtual void runCompareTask(qint64 record, qint64 serial);

    // The similarity compare of the queued files (main_window_similar.cpp).
    void rg_RunDuplicateCompare();
    void rg_CompareQueuedFile(rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate);
    qint64 rg_GetTextChecksum(const QString& text);
    rg_Velmora_MingLingJi::HistoryCacheFile rg_HistoryCacheFile;
    // Queued files the last compare could not read (for the final title).
    qint32 compareUnreadableCount() const { return m_compareUnreadable; }
    // Candidate pairs the last compare measured.
    qint64 comparePairCount() const { return m_comparePairs; }
    // On: every pair goes to rg_CompareQueuedFile on the calling thread, without the candidate
    // index and the pool, as a reference for the groups.
    void setReferenceCompareForTesting(bool on) { m_referenceCompare = on; }
    // Set when a close asked the pool's work to stop.
    bool compareStopRequested() const { return m_compareStop.load() != 0; }

    // Clicks on the name-clash panel's labels.
    void rg_OnLabelClicked(rg_VelmoraBiaoQian2* label);
    // The result rows' handlers: open a row's file, show it in the file manager, rename it.
    virtual void rg_OpenRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row);
    virtual void rg_LocateRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row);
    // 0 when the file took the new name; 1 keeps the old cell text.
    virtual qint32 rg_RenameRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row, qint32 column, const QString& oldText,
                                    const QString& newText);

    // The column that holds the rows' folders: 4 when the list has five columns, else 5.
    qint32 rg_FolderColumn() const;
    // Refills the array with the path of every row, in row order (no prefix).
    void rg_GetResultPaths(rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& paths);
    // The folder the rows of this folder text were listed in, when known.
    std::optional<plat::FolderIdentity> listedFolderOf(const QString& folder) const
    {
        return m_listedFolders.find(folder);
    }
    // The path of a row (folder cell joined with the name cell); empty for a row that does not exist.
    QString rg_GetRowPath(qint32 row) const;
    // A selected row as an operation finds it when it starts: the operation works on these, not
    // on row numbers read later, and finds the row again by its key.
    struct SelectedRow {
        QString path;
        QString name;
        quint64 key = 0;
        qint32 row = -1;
    };
    // The selected rows in selection order.
    std::vector<SelectedRow> takeSelectedRows() const;

    // Work behind the buttons and check boxes; mode 1 is a right click (the delete forwards it).
    void rg_RunResultOperation(QObject* control, qint32 mode);
    // One of the six operations on the selected rows, by index (open, locate, copy names, copy
    // paths, export, view).
    void rg_RunRowOperation(qint32 index);
    // To the trash, or permanently.
    void rg_RunDelete(bool permanent);
    // Move or copy the selected rows' files to a folder the user chooses.
    void rg_RunMoveOrCopy(bool move);
    // The name-clash panel's answers: 0 overwrite, 1 automatic rename, 2 skip; its close button.
    void rg_AnswerNameClash(qint32 answer);
    void rg_CloseNameClash();
    virtual void rg_StartFilter(const QStringList& paths);
    virtual void rg_AddDroppedFilesToList(const QStringList& paths);
    // A click on one of the banner's tool slots (source: the control that raised it): 0 the
    // statistics window, 1 the classify window, 2 starts or stops the move-to-parent tool.
    void rg_HandleToolButton(const QObject* source, qint32 slot);

    // Every button and check box of the click bindings, in declaration order.
    QList<rg_VelmoraAnNiu1*> clickableControls();

protected:
    void onCreate() override;
    void onCreated() override;
    void onResized(int width, int height) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Settings and counters of the filter run under way (main_window_filter.cpp).
    struct FilterRun;
    std::shared_ptr<FilterRun> m_filterRun;
    // The folders the result rows were listed in (by a run's walk, or when dropped on the list).
    ListedFolders m_listedFolders;
    // The files the move-to-parent run could not move or copy, each with its reason.
    QStringList m_moveToParentFailures;
    // The matching files the move-to-parent run listed in the folders it walked.
    qint64 m_moveToParentFiles = 0;
    // Learns, while the user sets up the first run, which bytes the system charset decodes to which
    // character (the content filter's keyword forms need it); joined when the window goes.
    std::thread m_charsetWarmUp;
    // The folder of a file the run under way found, as its walk held it (null: none, or no run).
    std::shared_ptr<const plat::WalkedFolder> walkedFolderOf(const QString& path) const;
    // Reads and checks the four panels into the run; false when a message failed the validation.
    bool readFilterPanels(FilterRun& run);
    qint32 filterFolder(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk,
                        rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files, const QString& folder);
    qint32 moveFilesToParent(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk,
                             rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files);
    // Redraws the result list and its row count after rows were added.
    void redrawFilterRows(FilterRun& run);
    // The move-to-parent tool (main_window_slots.cpp): a run from the folder question to the
    // summary, and the stop request of a second click or a close.
    void runMoveToParent();
    void requestMoveToParentStop();
    // Dropped files for the start button and the result list, collected per drop.
    rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei m_startDrop;
    rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei m_listDrop;
    QStringList m_startDropped;
    QStringList m_listDropped;
    std::atomic<qint32> m_compareStop{0};
    // The button of the move or copy under way (one at a time), and the wait of its name-clash
    // prompt while the panel shows.
    rg_VelmoraAnNiu1* m_moveRunButton = nullptr;
    QEventLoop* m_clashLoop = nullptr;
    // Asks the panel; the answer is in rg_ClashAnswer, or rg_ClashAbort is set.
    void promptNameClash(const QString& source, const QString& target, const QString& name);
    void requestClashAbort();
    // The similarity compare's state besides its record (main_window_similar.cpp).
    void runReferenceCompare(rg_DuoXianChengBiJiaoCanShu& record, const std::function<bool()>& checkStop);
    void runPooledCompare(rg_DuoXianChengBiJiaoCanShu& record, const std::function<bool()>& checkStop);
    void showCompareProgress(const rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor, quint32& lastCaption);
    void sampleNextFiles(rg_DuoXianChengBiJiaoCanShu& record);
    void measureNextAnchors(rg_DuoXianChengBiJiaoCanShu& record);
    void measureAnchor(rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor);
    void groupAnchor(rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor);
    QStringView cachedSamples(const rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate);
    bool compareStopped(const rg_DuoXianChengBiJiaoCanShu& record) const;
    void prepareAnchor(rg_DuoXianChengBiJiaoCanShu& record, qint32 anchor);
    QStringView candidateSamples(rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate, QString& built, qint32& count);
    void recordMatch(rg_DuoXianChengBiJiaoCanShu& record, qint32 candidate);
    qint64 ensureAnchorChecksum(rg_DuoXianChengBiJiaoCanShu& record);
    void addCompareRow(const plat::FileRef& file, qint64 checksum);
    std::atomic<rg_DuoXianChengBiJiaoCanShu*> m_compareRecord{nullptr};
    QSet<qint32> m_samplesInMemory;  // under the cache lock: lists the history cache file could not take
    qint32 m_compareUnreadable = 0;
    qint64 m_comparePairs = 0;
    bool m_referenceCompare = false;
    bool m_destroyed = false;
    bool m_closed = false;  // settings saved and the cache written: a second close does it no more
};

}  // namespace rg_Quorin_app
