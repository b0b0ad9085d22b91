/*
 * Builds file and web URIs as encoded bytes and hands them to GIO for opening or to the file
 * manager over D-Bus. The URI builders return an empty array on failure, and the two calls that
 * take URIs answer false to empty input, so a failed conversion can be passed straight on. The
 * replaceable launcher, the file manager call and the launch variables are shared by the whole
 * process under one mutex. Each is copied under the lock and used after its release, so a slow or
 * re-entrant call holds nobody up.
 */
#include "platform/shell_open.h"

#include "platform/error_text.h"
#include "platform/paths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

#include <gio/gio.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <unistd.h>

namespace plat {

namespace {

std::mutex g_mutex;
UriLauncher g_launcher;
FileManagerShower g_fileManager;
// A name with nullopt is removed from the launched program's environment; a name not in the map is
// inherited unchanged.
std::map<QByteArray, std::optional<QByteArray>> g_launchedVariables;

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
// A file manager that D-Bus has to start first may take a while to answer.
constexpr int kFileManagerTimeoutMs = 10000;

bool showItemsOverDBus(const QList<QByteArray>& uris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Without a file manager that offers the interface the call would only wait for its timeout.
    const bool running = bus.interface()->isServiceRegistered(kFileManagerService).value();
    // A service that is installed but not running passes too: the call below makes the bus start
    // it.
    if (!running && !bus.interface()->activatableServiceNames().value().contains(kFileManagerService))
        return false;
    QStringList texts;
    for (const QByteArray& uri : uris)
        texts.append(QString::fromLatin1(uri));  // percent-encoded: plain ASCII
    QDBusMessage call =
        QDBusMessage::createMethodCall(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                       kFileManagerService, QStringLiteral("ShowItems"));
    // ShowItems takes a string list and a startup id; the id has to be sent even when empty, or
    // the signature does not match.
    call << texts << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
    // A timeout or a D-Bus error comes back as an error message, so both give false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool launchWithGio(const QByteArray& uri, QString* error)
{
    std::map<QByteArray, std::optional<QByteArray>> variables;
    {
        std::lock_guard lock(g_mutex);
        variables = g_launchedVariables;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    // Changes only the context's environment; this process keeps its own values.
    for (const auto& [name, value] : variables) {
        if (value)
            g_app_launch_context_setenv(context, name.constData(), value->constData());
        else
            g_app_launch_context_unsetenv(context, name.constData());
    }
    GError* gerror = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri(uri.constData(), context, &gerror);
    g_object_unref(context);
    if (!ok) {
        if (error)
            *error = gioErrorText(gerror, GioAction::Open);
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    return true;
}

QByteArray workingFolderBytes()
{
    QByteArray buffer(4096, Qt::Uninitialized);
    // ERANGE means the buffer is too small, so it doubles (4096, 8192, ...); any other error ends
    // with an empty result.
    while (::getcwd(buffer.data(), size_t(buffer.size())) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    // Copies up to the terminating NUL, dropping the unused rest of the buffer.
    return QByteArray(buffer.constData());
}

}  // namespace

QByteArray fileUriFromPath(QStringView path)
{
    QByteArray bytes = pathToBytes(path);
    if (bytes.isEmpty())
        return {};
    // g_filename_to_uri accepts absolute paths only: "a.txt" in "/home/u" becomes "/home/u/a.txt",
    // while in "/" no second slash is added.
    if (!bytes.startsWith('/')) {
        QByteArray folder = workingFolderBytes();
        if (folder.isEmpty())
            return {};
        if (!folder.endsWith('/'))
            folder += '/';
        bytes.prepend(folder);
    }
    gchar* uri = g_filename_to_uri(bytes.constData(), nullptr, nullptr);
    if (!uri)
        return {};
    QByteArray result(uri);
    g_free(uri);
    return result;
}

QByteArray webUriFromAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme, such as "example.org", has an empty one and is refused
    // here.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url.toEncoded();
}

void setLaunchedProgramVariable(const QByteArray& name, const std::optional<QByteArray>& userValue)
{
    std::lock_guard lock(g_mutex);
    // A later call for the same name replaces the earlier value and affects only launches that
    // start afterwards.
    g_launchedVariables[name] = userValue;
}

bool launchUri(const QByteArray& uri, QString* error)
{
    UriLauncher launcher;
    {
        std::lock_guard lock(g_mutex);
        launcher = g_launcher;
    }
    if (uri.isEmpty()) {
        if (error)
            *error = QStringLiteral("地址为空");
        return false;
    }
    return launcher ? launcher(uri, error) : launchWithGio(uri, error);
}

bool showItemsInFileManager(const QList<QByteArray>& uris)
{
    FileManagerShower shower;
    {
        std::lock_guard lock(g_mutex);
        shower = g_fileManager;
    }
    if (uris.isEmpty())
        return false;
    return shower ? shower(uris) : showItemsOverDBus(uris);
}

FileManagerShower setFileManagerForTesting(FileManagerShower shower)
{
    std::lock_guard lock(g_mutex);
    // The previous function is handed back so that a test can restore it.
    FileManagerShower old = std::move(g_fileManager);
    g_fileManager = std::move(shower);
    return old;
}

UriLauncher setUriLauncherForTesting(UriLauncher launcher)
{
    std::lock_guard lock(g_mutex);
    UriLauncher old = std::move(g_launcher);
    g_launcher = std::move(launcher);
    return old;
}

}  // namespace plat
