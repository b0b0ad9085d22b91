#include "util/shell_commands.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/mounts.h"
#include "platform/paths.h"
#include "platform/shell_open.h"
#include "util/path_commands.h"

#include <mutex>

namespace rg_Velmora_MingLingJi {

namespace {
std::mutex g_hostMutex;
QString g_searchEngineHost;

void reportOpenFailure(const QString& target)
{
    const QString shown = plat::displayPath(target);
    plat::setClipboardText(shown);
    plat::messageBox(nullptr,
                     QStringLiteral("打开失败：") + shown + QStringLiteral("\r\n\r\n已将该地址复制，请手动到") +
                         QStringLiteral("文件管理器") + QStringLiteral("粘贴打开！"),
                     QStringLiteral("信息:"), plat::MbOk | plat::MbIconInformation);
}
}  // namespace

void setSearchEngineHost(const QString& host)
{
    std::lock_guard lock(g_hostMutex);
    g_searchEngineHost = host;
}

QString searchEngineHost()
{
    std::lock_guard lock(g_hostMutex);
    return g_searchEngineHost;
}

QString shortenSearchEngineHost(const QString& address)
{
    const QString host = searchEngineHost();
    if (host.isEmpty())
        return address;
    QString result = address;
    result.replace(QStringLiteral("://www.") + host + QLatin1Char('/'),
                   QStringLiteral("://") + host + QLatin1Char('/'));
    return result;
}

qint32 rg_OpenWithShell(const QString& target, const QString& parameters)
{
    Q_UNUSED(parameters);
    if (target.contains(QLatin1String("://"))) {
        // Addresses never report a failure; schemes other than http and https are not opened.
        const QByteArray uri = plat::webUriFromAddress(shortenSearchEngineHost(target));
        if (!uri.isEmpty())
            plat::launchUri(uri);
        return 1;
    }
    // A path that is not there fails before anything is launched.
    if (target.isEmpty() || !plat::statPath(target).exists()) {
        reportOpenFailure(target);
        return 0;
    }
    const QByteArray uri = plat::fileUriFromPath(target);
    if (uri.isEmpty() || !plat::launchUri(uri)) {
        reportOpenFailure(target);
        return 0;
    }
    return 1;
}

qint32 rg_LocateInExplorer(const QString& path)
{
    // A missing path is the open command's failure: its message, the clipboard, result 0.
    if (path.isEmpty() || !plat::statPath(path).exists())
        return rg_OpenWithShell(path);
    const QByteArray uri = plat::fileUriFromPath(path);
    if (!uri.isEmpty() && plat::showItemsInFileManager({uri}))
        return 1;
    // "/" has no parent: it is opened itself; a bare name lies in the working folder.
    const QString parent = rg_GetParentPath(path);
    if (!parent.isEmpty())
        return rg_OpenWithShell(parent);
    return rg_OpenWithShell(path.startsWith(u'/') ? path : QStringLiteral("."));
}

QStringList rg_GetLogicalDrives() { return plat::dataMountPoints(); }

void rg_DelayWithMessages(qint64 milliseconds, const bool* stop)
{
    if (milliseconds <= 0)
        return;
    const quint32 start = plat::tickCount();
    // The tick counter wraps: the elapsed time is taken modulo 2^32.
    while (qint64(quint32(plat::tickCount() - start)) < milliseconds && !(stop && *stop)) {
        plat::sleepMilliseconds(10);
        plat::processPendingEvents();
    }
}

}  // namespace rg_Velmora_MingLingJi
