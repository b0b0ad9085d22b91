#pragma once
// The multi-tab text editor's window: a tab strip along the top with one tab per document, the
// current document's edit box below it and a seven-part status bar at the bottom. The window owns
// the documents and the tab menu and receives every event of its children that the editor
// reacts to. One instance per process, created by the main window on first use; closing the
// embedded editor only hides it. GUI thread only.
#include "controls/tab_strip.h"
#include "editor/document.h"
#include "editor/editor_menu.h"
#include "editor/expression_evaluator.h"
#include "editor/find_panel.h"
#include "editor/hotkey.h"
#include "editor/status_bar.h"
#include "platform/event.h"
#include "util/path_commands.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPrinter;

namespace rg_Velmora_MingLingJi {
class rg_VelmoraWenJianTuoFangLei;
}

namespace rg_Quorin_app {

class rg_DuoBiaoQianJiShiBenZhuChuangKouLei : public QWidget, public plat::EventReceiver {
public:
    using Box = rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraHuoHuaBianJiKuang1;
    using TabStrip = rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraXuanZeGa6;

    static constexpr int DesignWidth = 1200;
    static constexpr int DesignHeight = 720;
    static constexpr int StatusParts = 7;

    rg_DuoBiaoQianJiShiBenZhuChuangKouLei();
    ~rg_DuoBiaoQianJiShiBenZhuChuangKouLei() override;
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei(const rg_DuoBiaoQianJiShiBenZhuChuangKouLei&) = delete;
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei& operator=(const rg_DuoBiaoQianJiShiBenZhuChuangKouLei&) = delete;

    // --- members ------------------------------------------------------------------------------
    // Its window is made by the find commands when first needed.
    rg_ChaZhaoTiHuanMianBanLei rg_FindPanel{this};
    TabStrip rg_TabStrip;
    EditorStatusBar* rg_StatusBar = nullptr;  // child of the window, made with the children
    qint32 rg_CurrentIndex = -1;
    std::vector<rg_JiShiBenWenDang*> rg_Documents;  // owned, one per tab, in tab order
    QStringList rg_StartupPaths;
    std::array<qint32, 4> rg_TabIconIds{505, 506, 507, 508};
    qint32 rg_Embedded = 0;
    QStringList rg_RecentFiles;
    QMap<qint32, QString> rg_RecentMenuMap;
    rg_YouJiBiaoQianCaiChanLei rg_TabMenu;
    rg_JiShiBenWenDang* rg_RememberedDocument = nullptr;
    rg_Velmora_MingLingJi::rg_VelmoraShuZhiBiaoDaShiYunSuanLei rg_Evaluator;
    rg_Velmora_MingLingJi::rg_VelmoraReJianLei rg_Hotkeys;
    // Made on the first print.
    std::unique_ptr<QPrinter> rg_Printer;

    // --- window ---------------------------------------------------------------------------------
    // Creates the window with the client size in pixels, owned by owner (nullptr: standalone),
    // then its children, then runs the first show. False when the window exists already.
    bool rg_CreateWindow(QWidget* owner, int clientWidth, int clientHeight);
    bool hasWindow() const { return m_created; }
    // The end of the window: "0" goes into the hand-over file and the window hides.
    void rg_DestroyWindow();
    void rg_CreateChildren();
    void rg_BindEvents();
    qint32 rg_ArrangeLayout();
    void rg_FitEditBox(Box* box);
    // Non-zero refuses the close.
    qint32 rg_OnCloseQuery();
    // A status field's label, and its whole text (the label shows less, or hides, when the bar is narrow).
    QLabel* statusPart(int index) const { return rg_StatusBar->fieldLabel(index); }
    QString statusText(int index) const { return rg_StatusBar->fieldText(index); }

    // --- tabs and documents ---------------------------------------------------------------------
    qint32 rg_AddDocument(QString& path, qint32 deferLayout, qint32 mayReuse);
    qint32 rg_GetTabIcon(const QString& path) const;
    void rg_ActivateTab(qint32 index, qint32 updateStrip);
    void rg_UpdateTabCaption(const QString& path, qint32 loadState);
    void rg_OpenFiles(const QStringList& paths);
    // 1 closed, 0 closed after No, -1 Cancel (or a save that did not succeed): nothing closed.
    qint32 rg_CloseDocument(qint32 index, qint32 keepCurrent, qint32 deferLayout, qint32 withCancel,
                            qint32 layoutBeforePrompt);
    // 1 when a Cancel aborted (only with abortOnCancel).
    qint32 rg_CloseAllDocuments(qint32 abortOnCancel);
    void rg_RememberCurrentDocument();
    void rg_UpdateAfterClose();
    // nullptr while no document is current.
    rg_JiShiBenWenDang* rg_GetCurrentDocument() const;
    Box* rg_GetCurrentEditBox() const;
    qint32 indexOfDocument(const rg_JiShiBenWenDang* document) const;

    // --- loading, saving, status bar -------------------------------------------------------------
    // 1 done, 0 failed.
    qint32 rg_LoadDocument(rg_JiShiBenWenDang* document, const QString& encoding, qint32 forced, qint32 quiet);
    // 1 saved or nothing to save, 0 not written, 2 the user cancelled.
    qint32 rg_SaveDocument(rg_JiShiBenWenDang* document, qint32 saveAs, qint32 deferLayout,
                           const QString& targetFolder);
    void rg_UpdateStatusBar(rg_JiShiBenWenDang* document, qint32 timingsOnly);
    // Why the last save of this window wrote nothing (the system's reason); empty after a success.
    QString lastSaveError() const { return m_lastSaveError; }
    // The encoding as the status bar names it.
    QString encodingDisplayName(const rg_JiShiBenWenDang* document) const;

    // --- first show and window messages ---------------------------------------------------------
    qint32 rg_InitOnFirstShow();
    // Message 1991 (code 35 or 1): the hand-over of files by another process.
    qint32 rg_HandleWindowMessage(qint32 message, qint64 wParam, qint64 lParam);

    // --- menus, commands, keys, settings ---------------------------------------------------------
    // Every command of the two menus and the shortcuts arrives here by id.
    qint32 rg_ExecuteMenuCommand(QObject* source, qint32 unused, qint32 id);
    void rg_UpdateMenuCaptions();
    // A key that went up in an edit box (code, modifier word); non-zero = handled.
    qint32 rg_HandleHotkey(qint32 key, qint32 modifiers);
    // The command id a shortcut runs; 0 for none (Esc included).
    static qint32 hotkeyCommandOf(qint32 key, qint32 modifiers);
    // 0 loads, 1 saves.
    void rg_LoadOrSaveSettings(qint32 mode);
    // Right click on a tab (index) or the empty strip (-1).
    qint32 rg_ShowPopupMenu(QObject* source, qint32 index);
    // Sees every command id before it runs; true keeps the command from running (tests).
    std::function<bool(qint32 id)> commandFilterForTesting;
    // The name in the folder, or the first "name (n).ext" there, that neither an entry of the folder
    // nor an open document has.
    rg_Velmora_MingLingJi::FreeName freeTargetPath(const QString& folder, const QString& name) const;
    // The find and replace panel's commands (find, replace, panel, next, previous).
    void runFindCommand(qint32 id);
    // The panel's window exists and is not hidden.
    bool findPanelVisible() const;
    // The editor's home page ("记事本主页地址" of the banner's settings); empty when none is set.
    static QString homePageAddress();
    // Keeps the window above others or not; a shown window is shown again with the new flag.
    void applyTopmost(bool on);
    // The recent files as the saved value holds them: the 30 newest distinct existing ones.
    QStringList recentFilesToKeep() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The owner of the editor's prompts: the editor itself, so that they open above it; the main
    // window only while the editor is hidden.
    QWidget* promptOwner();
    void removeDocumentAt(qint32 index, qint32 deferLayout);
    // The close prompt of one document (rg_CloseDocument's step 2): -1 Cancel (or a save that did
    // not succeed), 0 No, 1 saved or nothing to ask.
    qint32 askToSave(qint32 index, qint32 deferLayout, qint32 withCancel, qint32 layoutBeforePrompt);
    // The embedded close: every modified document is asked about, the last tab first, before any
    // closes; true when the user cancelled (the current document is then shown again).
    bool askAboutEveryDocument();
    // Closes every document without a prompt and leaves one new page.
    void closeEveryDocument();
    qint32 finishLoad(rg_JiShiBenWenDang* document, qint32 quiet);
    void updateEncodingMarks(const rg_JiShiBenWenDang* document);
    qint32 onTabDoubleClicked(qint32 index);
    // "保存失败：" + path, the one message of every save that wrote nothing.
    void showSaveFailure(const QString& path);

    std::unique_ptr<rg_Velmora_MingLingJi::rg_VelmoraWenJianTuoFangLei> m_drop;
    QStringList m_dropped;
    bool m_created = false;
    QString m_lastSaveError;
};

}  // namespace rg_Quorin_app
