#pragma once
// Opening files, folders and web addresses with the desktop's associated programs (GIO), and
// showing files selected in the file manager (D-Bus). Nothing goes through a shell command line.
// Tests replace the launcher and the file manager so that no program is started.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace plat {

// The file: URI of a path, built from its file-system bytes, so a name that is not UTF-8 still
// names its file. A relative path is taken from the working folder. Empty when no URI can be made.
QByteArray fileUriFromPath(QStringView path);

// The encoded URI of an http or https address; empty for any other scheme.
QByteArray webUriFromAddress(const QString& address);

// Starts the program associated with the URI. False, with a reason in *error, when nothing could
// be launched.
bool launchUri(const QByteArray& uri, QString* error = nullptr);

// A variable this program changed in its own environment for itself (Qt's scaling, which the
// program does itself): the programs it launches get it as the user had it, or without it
// (nullopt) when the user had none.
void setLaunchedProgramVariable(const QByteArray& name, const std::optional<QByteArray>& userValue);

using UriLauncher = std::function<bool(const QByteArray& uri, QString* error)>;
// Replaces the launcher and returns the previous one; an empty launcher restores GIO.
UriLauncher setUriLauncherForTesting(UriLauncher launcher);

// Asks the desktop's file manager to open windows with the items (file: URIs) selected, through
// org.freedesktop.FileManager1.ShowItems on the session bus. False when no file manager is there
// or it did not answer.
bool showItemsInFileManager(const QList<QByteArray>& uris);

using FileManagerShower = std::function<bool(const QList<QByteArray>& uris)>;
// Replaces the file manager call and returns the previous one; an empty one restores D-Bus.
FileManagerShower setFileManagerForTesting(FileManagerShower shower);

}  // namespace plat
