#pragma once
// The folder-browse window: a directory tree, a prompt, a path edit into which a path can also be
// pasted or typed, and the buttons "确定", "取消", "新建" and a paste button. It runs modally through
// the replaceable modal function and keeps nothing between uses. Only an absolute path that exists
// is ever returned; "确定" on a typed path that names nothing says so and keeps the window open.
// GUI thread only.
#include "controls/button.h"
#include "platform/ui/control.h"
#include "tree/dir_tree.h"

#include <QString>

class QEventLoop;
class QLabel;
class QLineEdit;

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

using rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1;

class rg_VelmoraLiuLanWenJianGaLei : public plat::ui::Control {
public:
    enum ChildId { TreeId = 101, PromptId = 102, OkId = 103, CancelId = 104, NewId = 105, PasteId = 106, EditId = 107 };

    rg_VelmoraLiuLanWenJianGaLei();
    ~rg_VelmoraLiuLanWenJianGaLei() override;

    rg_VelmoraMuLuShuKuang1 rg_DirectoryTree;
    rg_VelmoraAnNiu1 rg_OkButton;
    rg_VelmoraAnNiu1 rg_CancelButton;
    rg_VelmoraAnNiu1 rg_NewButton;
    rg_VelmoraAnNiu1 rg_PasteButton;
    QString rg_InitialPath;
    QString rg_Result;
    qint32 rg_PromptFontSize = 0;

    // Shows the window modally with the prompt and returns the path confirmed with "确定" (empty when
    // none was confirmed).
    QString rg_ShowAndGetPath(const QString& prompt, const QString& initialPath, qint32 promptFontSize);

    QLabel* promptLabel() const { return m_prompt; }
    QLineEdit* pathEdit() const { return m_edit; }

    // Handlers (public for tests).
    void rg_LocateInitialPath();
    void rg_OnFolderChosen();
    void rg_OnFilesDropped(const QStringList& paths);
    void rg_OnButtonClick(rg_VelmoraAnNiu1* button);

protected:
    void onCreate() override;
    void onCreated() override;
    void onShown() override;
    void closeEvent(QCloseEvent* event) override;
    // Return in the path edit acts as "确定", Escape as "取消".
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return and Escape that no child took (the tree, a button): 确定 and 取消.
    bool onKeyDown(int virtualKey, int modifiers) override;

private:
    // Locates the path; when that fails for a path that exists, rebuilds the tree and tries once more.
    void locateWithOneRebuild(const QString& path);
    void closeWindow();

    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    // The exact path of the chosen folder, whose shown text the edit holds until the user changes it.
    QString m_chosenPath;
    QEventLoop* m_loop = nullptr;
};

// Asks for a folder with a fresh window object, destroyed once its loop has returned. With keep
// set, an empty result gives the initial path back.
QString rg_BrowseForFolder(const QString& prompt, const QString& initialPath, qint32 keep);

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
