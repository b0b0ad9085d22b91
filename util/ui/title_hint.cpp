/*
 * Holds one process-wide reference to the main window and builds its progress captions from a
 * title saved at the first hint. The window has to be registered before a hint can show, and an
 * empty hint brings the saved title back. The version text is put into captions separately and
 * works on whichever window is passed in.
 */
#include "util/ui/title_hint.h"

#include "config/ui_caches.h"
#include "platform/message_box.h"
#include "platform/numbers.h"

#include <QPointer>
#include <QWidget>

namespace rg_Velmora_MingLingJi {

namespace {
QPointer<QWidget>& mainWindow()
{
    // QPointer turns null when the window is destroyed, so a later hint takes the message box path
    // instead of touching a dead object.
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

void registerMainWindow(QWidget* window) { mainWindow() = window; }

QWidget* registeredMainWindow() { return mainWindow(); }

void rg_SetTitleHint(const QString& hint, const QString& waitSeconds)
{
    QWidget* window = mainWindow();
    if (!window) {
        plat::messageBox(nullptr, QStringLiteral("还没有设置主窗口指针，无法设置标题提示"), QStringLiteral("信息:"),
                         plat::MbOk | plat::MbIconInformation);
        return;
    }
    // Saved only while nothing is saved yet; otherwise a second hint would be appended to the
    // first one's caption.
    if (rg_SavedMainTitle.isEmpty())
        rg_SavedMainTitle = window->windowTitle();
    if (!hint.isEmpty()) {
        QString wait;
        if (plat::parseDouble(waitSeconds) > 0)
            wait = QStringLiteral("等待 ") + waitSeconds + QStringLiteral(" 秒后，");
        window->setWindowTitle(rg_SavedMainTitle + QStringLiteral(" - ") + wait + hint);
        return;
    }
    if (!rg_SavedMainTitle.isEmpty())
        window->setWindowTitle(rg_SavedMainTitle);
}

QString rg_GetWindowText(const QWidget* window) { return window ? window->windowTitle() : QString(); }

QString programVersionText() { return QStringLiteral("2.6.0.0"); }

void rg_FillCaptionVersion(QWidget* window)
{
    if (!window)
        return;
    QString caption = window->windowTitle();
    const QString placeholder = QStringLiteral("[版本名称]");
    if (!caption.contains(placeholder))
        return;
    caption.replace(placeholder, programVersionText());
    window->setWindowTitle(caption);
}

void resetTitleHintForTesting()
{
    rg_SavedMainTitle.clear();
    mainWindow() = nullptr;
}

}  // namespace rg_Velmora_MingLingJi
