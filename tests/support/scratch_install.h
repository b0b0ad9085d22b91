#pragma once
// The program as a user installs it: `cmake --install` of this build into a scratch prefix, commands
// run as another user (uid 65534) where this process may, and a listing of a folder tree that shows
// any change made in it. Needs only Qt Core (the desktop test uses it too).
#include "support/temp_folder.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

constexpr uid_t kOtherUser = 65534;

struct CommandRun {
    int exitCode = -1;  // -1 when it did not start, crashed or took too long
    QString output;     // standard output and error, merged
};

// The command line that runs `program` as kOtherUser (with no supplementary groups), or as this
// process's user when `asOtherUser` is false.
inline QStringList commandAs(bool asOtherUser, const QString& program)
{
    if (!asOtherUser)
        return {program};
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(kOtherUser),
            QStringLiteral("--regid=%1").arg(kOtherUser), QStringLiteral("--clear-groups"), program};
}

inline CommandRun runCommand(QStringList command, const QStringList& args,
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                             int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = command.takeFirst();
    process.start(program, command + args);
    CommandRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// Whether this process may start a program as kOtherUser: root may; an ordinary user, or root of a user
// namespace that maps no other user, may not.
inline bool canRunAsOtherUser()
{
    return ::geteuid() == 0 && runCommand(commandAs(true, QStringLiteral("true")), {}).exitCode == 0;
}

// `cmake --install` of this build into `prefix`, as the other user when asked.
inline CommandRun installInto(const QString& prefix, bool asOtherUser = false)
{
    return runCommand(
        commandAs(asOtherUser, QStringLiteral(PELLIDOR_CMAKE)),
        {QStringLiteral("--install"), QStringLiteral(PELLIDOR_BUILD_DIR), QStringLiteral("--prefix"), prefix});
}

// Gives a folder tree to the other user (links themselves, not what they lead to).
inline bool giveTreeAway(const QString& folder)
{
    static bool ok;
    ok = true;
    ::nftw(
        QFile::encodeName(folder).constData(),
        [](const char* path, const struct stat*, int, FTW*) {
            ok = ok && ::lchown(path, kOtherUser, kOtherUser) == 0;
            return ok ? 0 : 1;
        },
        32, FTW_PHYS | FTW_MOUNT);
    return ok;
}

// Every entry below `folder` (hidden ones too), one line each with its kind, mode, owner, size and
// modification and change times: two listings differ when anything in the tree was made, removed,
// written, renamed or had its mode or owner changed.
inline QStringList treeListing(const QString& folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            lines.append(path + QStringLiteral(" (gone)"));
            continue;
        }
        lines.append(QStringLiteral("%1 %2 %3 %4 %5.%6 %7.%8")
                         .arg(path.mid(folder.size()))
                         .arg(st.st_mode, 0, 8)
                         .arg(st.st_uid)
                         .arg(qint64(st.st_size))
                         .arg(qint64(st.st_mtim.tv_sec))
                         .arg(qint64(st.st_mtim.tv_nsec))
                         .arg(qint64(st.st_ctim.tv_sec))
                         .arg(qint64(st.st_ctim.tv_nsec)));
    }
    lines.sort();
    return lines;
}

}  // namespace testsupport
