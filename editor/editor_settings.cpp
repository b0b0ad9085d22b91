// The editor's settings (seven option marks, the window's place, the recent files) and its two
// pop-up menus, the second of which lists the recent files.
#include "controls/control_state_store.h"
#include "editor/editor_window.h"
#include "engine/ui/file_drop.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell_open.h"

#include <QPointer>
#include <QSet>

namespace rg_Quorin_app {

using rg_Velmora_MingLingJi::rg_SharedControlStateStore;

namespace {

constexpr qint32 MaxRecentFiles = 30;
constexpr qint32 FirstRecentItem = 60000;
constexpr qint32 FirstExtraRecentItem = 60101;
const QString RecentKey = QStringLiteral("最近打开文件");

bool fileExists(const QString& path) { return !path.isEmpty() && plat::statPath(path).exists(); }

// A menu caption shows the path as every name is shown, "&" doubled so that it shows as it is.
QString menuCaption(const QString& path)
{
    return plat::displayPath(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A path as the settings keep it: as it is, or, when its name holds bytes that are not UTF-8, as
// the file: URI of its bytes, which is plain text that any program reads back to those bytes.
QString savedPathText(const QString& path)
{
    if (!plat::hasEscapedBytes(path))
        return path;
    return QString::fromLatin1(plat::fileUriFromPath(path));
}

// The path a saved text names. Older settings hold such a path as its escaped text itself.
QString pathOfSavedText(const QString& text)
{
    if (!text.startsWith(QLatin1String("file:")))
        return text;
    return rg_Velmora_MingLingJi::localPathsFromUriList(text.toUtf8()).value(0);
}

}  // namespace

void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::applyTopmost(bool on)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show();
}

QStringList rg_DuoBiaoQianJiShiBenZhuChuangKouLei::recentFilesToKeep() const
{
    QStringList kept;
    QSet<QString> seen;
    for (qsizetype i = rg_RecentFiles.size() - 1; i >= 0 && kept.size() < MaxRecentFiles; --i) {
        const QString& path = rg_RecentFiles[i];
        if (seen.contains(path))
            continue;
        seen.insert(path);
        // "|" separates the saved paths: such a path would come back as two.
        if (!path.contains(QLatin1Char('|')) && fileExists(path))
            kept.prepend(path);
    }
    return kept;
}

void rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_LoadOrSaveSettings(qint32 mode)
{
    using Menu = rg_YouJiBiaoQianCaiChanLei;
    auto& store = rg_SharedControlStateStore;
    store.rg_ModeFlag = mode;
    store.setCurrentSection(rg_Embedded ? QStringLiteral("主界面_多标签记事本") : QStringLiteral("主界面"));
    store.rg_SyncMenuChecks(20034, QString(), rg_TabMenu);
    if (mode == 0)
        applyTopmost(rg_TabMenu.isItemChecked(20034));
    store.rg_SyncMenuChecks(Menu::EvaluateOnEnter, QString(), rg_TabMenu);
    store.rg_SyncMenuChecks(Menu::EvaluateOnEquals, QString(), rg_TabMenu);
    const bool onEnter = rg_TabMenu.isItemChecked(Menu::EvaluateOnEnter);
    rg_TabMenu.setItemDisabled(Menu::NoNewLineAfterEvaluation, !onEnter);
    rg_TabMenu.setItemDisabled(Menu::CtrlEnterDoesNotEvaluate, !onEnter);
    store.rg_SyncMenuChecks(Menu::NoNewLineAfterEvaluation, QString(), rg_TabMenu);
    store.rg_SyncMenuChecks(Menu::CtrlEnterDoesNotEvaluate, QString(), rg_TabMenu);
    store.rg_SyncMenuChecks(Menu::AskOnClose, QString(), rg_TabMenu);
    store.rg_SyncMenuChecks(Menu::SaveOnReopen, QString(), rg_TabMenu);
    if (!rg_Embedded)
        store.rg_SyncMenuChecks(Menu::FileAssociation, QString(), rg_TabMenu);
    store.rg_SyncWindowPosition(*this, QStringLiteral("主窗口"));
    if (mode == 0) {
        rg_RecentFiles.clear();
        for (const QString& piece : store.rg_GetText(RecentKey, QString()).split(QLatin1Char('|'))) {
            const QString path = pathOfSavedText(piece.trimmed());
            if (!path.isEmpty())
                rg_RecentFiles << path;
        }
        return;
    }
    QStringList saved = recentFilesToKeep();
    for (QString& path : saved)
        path = savedPathText(path);
    store.rg_SetText(RecentKey, saved.join(QLatin1Char('|')));
    store.rg_SaveToFile();
}

qint32 rg_DuoBiaoQianJiShiBenZhuChuangKouLei::rg_ShowPopupMenu(QObject* source, qint32 index)
{
    if (source != &rg_TabStrip)
        return 0;
    const QPointer<rg_DuoBiaoQianJiShiBenZhuChuangKouLei> self(this);
    qint32 top = 0;
    if (index >= 0) {
        rg_ActivateTab(index, 0);
        if (!self)
            return 0;
    } else {
        top = 1;
        for (qint32 id = FirstExtraRecentItem; id < FirstExtraRecentItem + MaxRecentFiles - 1; ++id) {
            if (!rg_TabMenu.deleteItem(id))
                break;
        }
        QSet<QString> seen;
        qint32 shown = 0;
        for (qsizetype i = rg_RecentFiles.size() - 1; i >= 0 && shown < MaxRecentFiles; --i) {
            const QString path = rg_RecentFiles[i];
            if (seen.contains(path))
                continue;
            seen.insert(path);
            if (!fileExists(path))
                continue;
            if (shown == 0) {
                rg_TabMenu.setItemCaption(FirstRecentItem, menuCaption(path));
                rg_TabMenu.setItemDisabled(FirstRecentItem, false);
                rg_RecentMenuMap[FirstRecentItem] = path;
            } else {
                const qint32 id = FirstExtraRecentItem + shown - 1;
                rg_TabMenu.appendItem(FirstRecentItem, id, menuCaption(path), QString());
                rg_RecentMenuMap[id] = path;
            }
            ++shown;
        }
        if (shown == 0) {
            rg_TabMenu.setItemCaption(FirstRecentItem, QStringLiteral("无"));
            rg_TabMenu.setItemDisabled(FirstRecentItem, true);
        }
    }
    if (top == 1)
        rg_TabMenu.setItemDisabled(60003, homePageAddress().isEmpty());
    const qint32 chosen = rg_TabMenu.popup(top, this);
    // The choice arrives as the window's menu command, after the strip has finished its click.
    if (chosen != 0) {
        QMetaObject::invokeMethod(
            this,
            [self, chosen] {
                if (self)
                    self->rg_ExecuteMenuCommand(self.data(), 0, chosen);
            },
            Qt::QueuedConnection);
    }
    return 0;
}

}  // namespace rg_Quorin_app
