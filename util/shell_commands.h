#pragma once
// Opening targets with their associated programs, the list of mounted drives, and a wait that
// keeps the windows answering. GUI thread only.
#include <QString>
#include <QStringList>

namespace rg_Velmora_MingLingJi {

// A target containing "://" is a web address: it is opened in the browser (http and https only)
// and the result is 1 whatever happens. Otherwise it is a path: 1 when its associated program was
// started; 0 when the path does not exist or nothing could open it, after putting the path on the
// clipboard and telling the user. Parameters have no place in opening a file with its associated
// program: they are accepted and not passed on.
qint32 rg_OpenWithShell(const QString& target, const QString& parameters = QString());

// Shows the file or folder selected in a new file manager window: the file manager is asked over
// D-Bus with the path's URI; when none answers, the parent folder is opened with its associated
// program instead. The result is rg_OpenWithShell's: 0, after telling the user and putting the
// path on the clipboard, for a path that does not exist or a folder that could not be opened.
qint32 rg_LocateInExplorer(const QString& path);

// The search-engine host whose long form ("www." + host) in an address is shortened to the host
// before the address is opened. Empty (the default) leaves every address unchanged.
void setSearchEngineHost(const QString& host);
QString searchEngineHost();
// The address with every "://www.<host>/" shortened to "://<host>/", left to right.
QString shortenSearchEngineHost(const QString& address);

// Mount points of the data file systems (plat::dataMountPoints), "/" first, then in the order the system lists them.
QStringList rg_GetLogicalDrives();

// Waits the given milliseconds in steps of 10 ms, processing pending events after each step,
// until the time is up or *stop (when given) becomes true. Zero or less returns at once.
void rg_DelayWithMessages(qint64 milliseconds, const bool* stop = nullptr);

}  // namespace rg_Velmora_MingLingJi
