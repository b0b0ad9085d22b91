// The banner's tool slots: the statistics and classify windows, and the move-to-parent tool, which
// moves (or with Ctrl held at the click copies) the matching files of every sub-folder of a chosen
// folder, at any depth, into that folder. The per-folder step lives with the filter run.
#include "app/main_window.h"
#include "app/result_run.h"
#include "engine/dir_listing.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/ui/input_state.h"
#include "tree/folder_browse.h"
#include "util/elapsed_time.h"
#include "util/ui/dpi_commands.h"
#include "util/ui/title_hint.h"

#include <QThread>

#include <atomic>

namespace rg_Quorin_app {

using namespace rg_Velmora_MingLingJi;

namespace {

const QString kIdleCaption = QStringLiteral("移到父目录");

// The captions of the tool's slot: its link shows the run state.
void setSlotCaption(rg_Velmora_GongNengChuangKou::rg_VelmoraPinPaiHengFuLei1& banner, const QString& text)
{
    rg_Velmora_GongNengChuangKou::rg_SetToolSlotCaption(banner.rg_ToolSlotLinks[2], text);
}

// Opens a tool window the first time (a top-level window owned by the main window, shown at its
// default place); afterwards brings the existing one to the front.
template <typename Window> void openOrRaise(Window& window, QWidget* owner, bool (Window::*open)(QWidget*))
{
    if (!window.hasWindow())
        (window.*open)(owner);
    else
        rg_BringWindowToFront(&window);
}

}  // namespace

void rg_ZhuChuangKouLei::rg_HandleToolButton(const QObject* source, qint32 slot)
{
    if (source != &rg_Banner)
        return;
    switch (slot) {
    case 0:
        openOrRaise(rg_StatisticsWindow, this, &rg_WenJianTongJiChuangKouLei::openWindow);
        break;
    case 1:
        openOrRaise(rg_ClassifyWindow, this, &rg_WenJianGuiLeiChuangKouLei::rg_CreateClassifyWindow);
        break;
    case 2:
        if (rg_MoveToParentState == 0)
            runMoveToParent();
        else
            requestMoveToParentStop();
        break;
    default:
        break;
    }
}

void rg_ZhuChuangKouLei::requestMoveToParentStop()
{
    rg_MoveToParentState = 2;
    rg_MoveToParentWalk.m_stopFlag = 1;
    // The close mechanism calls this on the GUI thread; a caption is only ever changed there.
    if (QThread::currentThread() == thread())
        setSlotCaption(rg_Banner, QStringLiteral("正在停止.."));
}

void rg_ZhuChuangKouLei::runMoveToParent()
{
    rg_MoveToParentState = 1;
    rg_MoveToParentCount = 0;
    rg_MoveToParentWalk.m_stopFlag = 0;
    // Registered until the run has returned: a close request stops it like a second click, and
    // the window goes once the walk has unwound.
    std::atomic<bool> closing{false};
    plat::ActiveRuns::Guard guard([this, &closing] {
        closing = true;
        requestMoveToParentStop();
    });

    // The key state is read twice: the second reading tells whether Ctrl is held now.
    plat::ui::asyncKeyState(plat::ui::VkControl);
    rg_MoveToParentCopyMode = plat::ui::asyncKeyState(plat::ui::VkControl) != 0 ? 1 : 0;
    const bool copy = rg_MoveToParentCopyMode != 0;
    const QString mode = copy ? QStringLiteral("复制") : QStringLiteral("移动");
    const QString other = copy ? QStringLiteral("移动") : QStringLiteral("复制");
    const QString negation = copy ? QStringLiteral("不要") : QString();
    const QString wildcards = rg_FilterCombo.rg_GetText();
    // Nothing is overwritten: a taken name becomes the first free "name (n).ext".
    const QString prompt = mode + QStringLiteral("所选文件夹下所有子目录中\"") + wildcards +
                           QStringLiteral("\"文件到该文件夹下。\r\n当前是") + mode + QStringLiteral("，如需") + other +
                           QStringLiteral("，请") + negation +
                           QStringLiteral("按下Ctrl键再打开本对话框。同名文件会自动改名。");

    QString answer;
    {
        rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei browse;
        answer = browse.rg_ShowAndGetPath(prompt, rg_MoveToParentFolder, 11);
    }  // the window goes once its loop has returned
    if (answer.isEmpty()) {
        rg_SetTitleHint(QStringLiteral("没有选择文件夹"));
        rg_MoveToParentState = 0;
        setSlotCaption(rg_Banner, kIdleCaption);
        return;
    }
    const QString folder = rg_AddTrailingBackslash(answer);
    rg_MoveToParentFolder = folder;
    if (rg_MoveToParentState == 1)
        setSlotCaption(rg_Banner, QStringLiteral("点击停止"));
    rg_SetTitleHint(QStringLiteral("开始") + mode + QStringLiteral(" >> ") + plat::displayPath(folder));
    rg_VelmoraShiJianCeLiangLei timer;
    const quint32 startTick = plat::tickCount();

    // The chosen folder is the walk's root: its visible sub-folders are opened beneath it, never
    // through a link, so no file from outside the chosen tree is ever moved into it.
    rg_MoveToParentWalk.m_maxDepth = 0;
    m_moveToParentFailures.clear();
    m_moveToParentFiles = 0;
    rg_MoveToParentWalk.rg_Walk(folder, wildcards, 1, QString(), 0, 0);

    const QString summary = mode + QStringLiteral("了 ") + QString::number(rg_MoveToParentCount) +
                            QStringLiteral(" 个文件！") + timer.rg_Lap(QString(), 1);
    // The title ends with the run's summary, as the result list's actions end, not with the last
    // folder's progress.
    rg_SetTitleHint(resultSummary(m_moveToParentFiles, mode, rg_MoveToParentCount, startTick));
    // A close request ended the run: the window goes without a box waiting for an answer. Files
    // that stayed where they were are named with their reasons.
    const QString failures =
        m_moveToParentFailures.isEmpty()
            ? QString()
            : QStringLiteral("\r\n\r\n") + failureListText(mode + QStringLiteral("失败："), m_moveToParentFailures);
    m_moveToParentFailures.clear();
    if (!closing)
        plat::messageBox(nullptr, summary + failures, QStringLiteral("信息:"), plat::MbOk | plat::MbIconInformation);
    setSlotCaption(rg_Banner, kIdleCaption);
    rg_MoveToParentState = 0;
}

}  // namespace rg_Quorin_app
