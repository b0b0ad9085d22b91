/*
 * Shows a modal folder picker made of a directory tree, a path field and four buttons, and returns
 * the accepted path. rg_ShowAndGetPath creates the window on first use, clears the result and
 * waits in a nested event loop until closeWindow ends it; rg_BrowseForFolder wraps this in a
 * window that lives for one call. Choosing a folder in the tree fills the field, while pasting or
 * dropping sends a path to the tree. OK checks the field and stores it as the result; cancelling
 * leaves the result empty.
 */
#include "tree/folder_browse.h"

#include "platform/message_box.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "platform/ui/window_place.h"
#include "util/path_commands.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu {

using plat::ui::designToPixels;

rg_VelmoraLiuLanWenJianGaLei::rg_VelmoraLiuLanWenJianGaLei() : plat::ui::Control(nullptr)
{
    setWindowTitle(QStringLiteral("选择文件夹"));
}

// The events are detached in the destructor's body, while the tree and the buttons still exist as
// members.
rg_VelmoraLiuLanWenJianGaLei::~rg_VelmoraLiuLanWenJianGaLei() { detachEvents(); }

void rg_VelmoraLiuLanWenJianGaLei::onCreate()
{
    // Events first, then the children in their order.
    rg_DirectoryTree.rg_FolderChosen.bind(this,
                                          [this](rg_VelmoraMuLuShuKuang1*, qint64, qint32) { rg_OnFolderChosen(); });
    rg_DirectoryTree.rg_FilesDropped.bind(this,
                                          [this](rg_VelmoraMuLuShuKuang1* source, qint64, const QStringList& paths) {
                                              if (source == &rg_DirectoryTree)
                                                  rg_OnFilesDropped(paths);
                                          });
    for (rg_VelmoraAnNiu1* button : {&rg_OkButton, &rg_CancelButton, &rg_NewButton, &rg_PasteButton})
        button->rg_Clicked.bind(this, [this](rg_VelmoraAnNiu1* source, qint64) { rg_OnButtonClick(source); });

    rg_DirectoryTree.rg_TreeBox.rg_CheckBoxes = 0;
    rg_DirectoryTree.create(this, 7, 64, 544, 424, TreeId);
    rg_DirectoryTree.registerDropTarget();

    // The label and the edit are plain Qt children, which the window deletes as their parent. They
    // take pixels, so their design coordinates are converted by hand.
    m_prompt = new QLabel(this);
    m_prompt->setGeometry(designToPixels(7), designToPixels(6), designToPixels(544), designToPixels(58));
    m_prompt->setFont(plat::ui::fontFromDescription(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0")));
    // Plain text keeps a prompt containing "<" or "&" literal; Qt might otherwise detect it as
    // rich text.
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_prompt->setToolTip(QStringLiteral("选择文件夹后点击确定"));
    m_prompt->show();

    struct ButtonSpec {
        rg_VelmoraAnNiu1* button;
        int x, y, w, h, id, image, icon;
        const char* caption;
        const char* font;
    };
    const ButtonSpec buttons[] = {
        {&rg_OkButton, 263, 542, 136, 48, OkId, 28, 525, "确定", "微软雅黑, 15, 0, 0, 0, 0, 0"},
        {&rg_CancelButton, 415, 542, 136, 48, CancelId, 28, 526, "取消", "微软雅黑, 15, 0, 0, 0, 0, 0"},
        {&rg_NewButton, 7, 542, 136, 48, NewId, 32, 533, "新建", "微软雅黑, 15, 0, 0, 0, 0, 0"},
        {&rg_PasteButton, 519, 497, 32, 32, PasteId, 16, 522, "", "微软雅黑, 11, 0, 0, 0, 0, 0"},
    };
    for (const ButtonSpec& b : buttons) {
        b.button->rg_SetFontText(QString::fromUtf8(b.font));
        b.button->rg_SetCaption(QString::fromUtf8(b.caption));
        b.button->rg_SetImageSize(b.image);
        b.button->createWindow(this, b.x, b.y, b.w, b.h, b.id);
        b.button->rg_SetImageFromResource(b.icon);
    }
    rg_PasteButton.rg_SetTipText(QStringLiteral("可以直接粘贴文件夹地址，再点击确定"));

    m_edit = new QLineEdit(this);
    m_edit->setGeometry(designToPixels(7), designToPixels(497), designToPixels(513), designToPixels(32));
    m_edit->setFont(plat::ui::fontFromDescription(QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0")));
    m_edit->setToolTip(QStringLiteral("可以直接粘贴文件夹地址，再点击确定"));
    // The filter sees key presses before the edit does, which lets Enter and Escape act as the
    // window's buttons.
    m_edit->installEventFilter(this);
    m_edit->show();
}

bool rg_VelmoraLiuLanWenJianGaLei::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true consumes
        // the press, so the edit does not handle it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            rg_OnButtonClick(&rg_OkButton);
            return true;
        }
        if (key == Qt::Key_Escape) {
            rg_OnButtonClick(&rg_CancelButton);
            return true;
        }
    }
    return plat::ui::Control::eventFilter(watched, event);
}

bool rg_VelmoraLiuLanWenJianGaLei::onKeyDown(int virtualKey, int modifiers)
{
    // The window opens with the focus in the tree: the keys act there as in the path field. A
    // rename in the tree keeps its keys (its box takes them all).
    if (modifiers == 0 && virtualKey == plat::ui::VkReturn) {
        rg_OnButtonClick(&rg_OkButton);
        return true;
    }
    if (modifiers == 0 && virtualKey == plat::ui::VkEscape) {
        rg_OnButtonClick(&rg_CancelButton);
        return true;
    }
    return plat::ui::Control::onKeyDown(virtualKey, modifiers);
}

void rg_VelmoraLiuLanWenJianGaLei::onCreated()
{
    // The text keeps clear of the paste button beside the edit.
    m_edit->setTextMargins(0, 0, int(plat::ui::scaleFactor() * 6) + rg_PasteButton.width(), 0);
}

void rg_VelmoraLiuLanWenJianGaLei::onShown() { rg_LocateInitialPath(); }

void rg_VelmoraLiuLanWenJianGaLei::locateWithOneRebuild(const QString& path) { rg_DirectoryTree.rg_GoToPath(path); }

void rg_VelmoraLiuLanWenJianGaLei::rg_LocateInitialPath()
{
    // The tree's roots come first: its own first showing may not have run yet.
    rg_DirectoryTree.rg_OnCreated();
    // Clearing the path marks it as handled: rg_ShowAndGetPath compares it afterwards to learn
    // whether this method has already run for the current call.
    if (!rg_InitialPath.isEmpty()) {
        locateWithOneRebuild(rg_InitialPath);
        rg_InitialPath.clear();
    }
    // A size of 0 leaves the label's font alone, which is the 13 set in onCreate or the size from
    // an earlier call on the same window.
    if (rg_PromptFontSize != 0 && m_prompt)
        m_prompt->setFont(plat::ui::fontFromDescription(
            QStringLiteral("微软雅黑, ") + QString::number(rg_PromptFontSize) + QStringLiteral(", 0, 0, 0, 0, 0")));
}

void rg_VelmoraLiuLanWenJianGaLei::rg_OnFolderChosen()
{
    // The tree's events are bound before the edit is created, so a choice reported during creation
    // finds no edit yet.
    if (m_edit) {
        // The exact path is kept beside the field because its display form may differ; OK uses it
        // to get back from the shown text to the real folder.
        m_chosenPath = rg_DirectoryTree.rg_GetCurrentPath();
        m_edit->setText(plat::displayPath(m_chosenPath));
    }
}

void rg_VelmoraLiuLanWenJianGaLei::rg_OnFilesDropped(const QStringList& paths)
{
    // A dropped file shows the folder that holds it; a dropped folder shows its parent.
    if (!paths.isEmpty())
        locateWithOneRebuild(rg_Velmora_MingLingJi::rg_GetParentPath(paths.first()));
}

void rg_VelmoraLiuLanWenJianGaLei::rg_OnButtonClick(rg_VelmoraAnNiu1* button)
{
    if (button == &rg_PasteButton) {
        m_edit->setText(plat::clipboardText());
        // The path is read back from the edit, so the tree is sent what the field holds.
        locateWithOneRebuild(m_edit->text());
    } else if (button == &rg_OkButton) {
        QString text = m_edit->text();
        // The shown text names no file: the edit still showing the chosen folder means that folder.
        if (!m_chosenPath.isEmpty() && text == plat::displayPath(m_chosenPath))
            text = m_chosenPath;
        // An empty field is not an error: the window closes with an empty result, just as after
        // cancelling.
        if (!text.isEmpty() && !isExistingAbsolutePath(text)) {
            // A typed path that names nothing: the user is told, and the window stays so that
            // the path can be mended.
            rg_Result.clear();
            plat::messageBox(this, QStringLiteral("文件夹不存在：") + m_edit->text(), QStringLiteral("信息:"),
                             plat::MbOk | plat::MbIconInformation);
            m_edit->setFocus();
            return;
        }
        rg_Result = text;
        closeWindow();
    } else if (button == &rg_NewButton) {
        rg_DirectoryTree.rg_NewFolder();
    } else if (button == &rg_CancelButton) {
        closeWindow();
    }
}

void rg_VelmoraLiuLanWenJianGaLei::closeWindow()
{
    // Hiding comes first and works without a loop. If the window closes before the loop has
    // started, m_loop is null and the hidden state alone tells rg_ShowAndGetPath not to wait.
    hide();
    if (m_loop)
        m_loop->quit();
}

void rg_VelmoraLiuLanWenJianGaLei::closeEvent(QCloseEvent* event)
{
    // The title bar's close leaves the result as it is.
    event->ignore();
    closeWindow();
}

QString rg_VelmoraLiuLanWenJianGaLei::rg_ShowAndGetPath(const QString& prompt, const QString& initialPath,
                                                        qint32 promptFontSize)
{
    if (!hasWindow())
        createWindow(nullptr, 0, 0, 562, 606);
    // The label is made in onCreate, so the window has to be created before this line.
    m_prompt->setText(prompt);
    rg_Result.clear();
    rg_InitialPath = initialPath;
    rg_PromptFontSize = promptFontSize;
    // Qt applies a change of modality only when a window is next shown, so it is set before
    // show().
    setWindowModality(Qt::ApplicationModal);
    if (!isVisible())
        plat::ui::placeCentred(*this, nullptr);
    show();
    // If onShown ran during show(), rg_InitialPath is empty by now and differs from a non-empty
    // initialPath, so locating is not repeated. If the two are still equal, it has not run and is
    // done here.
    if (isVisible() && rg_InitialPath == initialPath && !initialPath.isEmpty())
        rg_LocateInitialPath();  // shown before: the notification came earlier or not at all
    plat::runModal({plat::ModalKind::Window, this, nullptr, QPoint()}, [this] {
        // A loop entered after the window was hidden would miss the quit() meant for it and keep
        // waiting.
        if (!isVisible() || QCoreApplication::closingDown())
            return 0;
        // Ends when the window closes, or when the application quits.
        QEventLoop loop;
        m_loop = &loop;
        plat::execUntilQuit(loop);
        // The loop lives on this stack frame, so the pointer is cleared before it goes; a later
        // closeWindow then finds null instead of a dead loop.
        m_loop = nullptr;
        return 0;
    });
    // When the application's quitting ends the loop, the window may still be visible.
    hide();
    return rg_Result;
}

QString rg_BrowseForFolder(const QString& prompt, const QString& initialPath, qint32 keep)
{
    QString result;
    {
        auto window = std::make_unique<rg_VelmoraLiuLanWenJianGaLei>();
        result = window->rg_ShowAndGetPath(prompt, initialPath, 0);
    }  // destroyed here, after its loop has returned
    // With the initial path "/a", cancelling returns "/a" when keep is non-zero and an empty
    // string when it is 0. Accepting an empty field has the same outcome.
    if (result.isEmpty() && keep != 0)
        return initialPath;
    return result;
}

}  // namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu
