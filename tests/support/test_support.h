#pragma once
// Shared helpers of the test programs: a temporary program folder and home, raw file writes for
// fixtures with odd names, scripted message-box answers and a settable clock.
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/fixture_paths.h"
#include "support/temp_folder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A temporary folder that serves as program folder (PELLIDOR_HOME), HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME for the lifetime of the object.
class TempHome {
public:
    TempHome()
    {
        for (const char* sub : {"home", "home/.local/share", "home/.cache", "program"}) {
            if (!plat::makeFolderChain(m_dir.file(QLatin1String(sub))))
                qFatal("test support: cannot make %s in %s", sub, qPrintable(m_dir.path()));
        }
        ::setenv("PELLIDOR_HOME", plat::pathToBytes(programFolder()).constData(), 1);
        ::setenv("HOME", plat::pathToBytes(file(QStringLiteral("home"))).constData(), 1);
        ::setenv("XDG_DATA_HOME", plat::pathToBytes(file(QStringLiteral("home/.local/share"))).constData(), 1);
        ::setenv("XDG_CACHE_HOME", plat::pathToBytes(file(QStringLiteral("home/.cache"))).constData(), 1);
    }
    ~TempHome() { plat::clearFailuresForTesting(); }
    QString path() const { return m_dir.path(); }
    QString programFolder() const { return file(QStringLiteral("program")); }
    // A path below the temporary folder.
    QString file(const QString& relative) const { return m_dir.file(relative); }

private:
    TempFolder m_dir;
};

// Whether this process may give a file to another user (uid 65534), as the tests of other users' files
// do: root may; an ordinary user, or root of a user namespace that maps no other user, may not.
inline bool canGiveFilesAway()
{
    TempFolder probe;
    return ::chown(QFile::encodeName(probe.path()).constData(), 65534, 65534) == 0;
}

// Writes raw bytes to a path given as bytes (fixtures with names that are not UTF-8).
inline bool writeRaw(const QByteArray& path, const QByteArray& data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return ::close(fd) == 0 && ok;
}
inline bool writeRaw(const QString& path, const QByteArray& data) { return writeRaw(plat::pathToBytes(path), data); }

inline QByteArray readRaw(const QString& path)
{
    QByteArray out;
    plat::readWholeFile(path, out);
    return out;
}

// Answers every message box with the given answers in turn (the last one repeats) and records
// what was asked.
class ScriptedMessageBoxes {
public:
    explicit ScriptedMessageBoxes(QList<int> answers = {plat::IdOk}) : m_answers(std::move(answers))
    {
        m_previous = plat::setMessageBoxHandler([this](const plat::MessageBoxRequest& r) {
            m_asked.append(r);
            const int i = std::min<qsizetype>(m_asked.size() - 1, m_answers.size() - 1);
            return i >= 0 ? m_answers[i] : plat::IdOk;
        });
    }
    ~ScriptedMessageBoxes() { plat::setMessageBoxHandler(std::move(m_previous)); }
    const QList<plat::MessageBoxRequest>& asked() const { return m_asked; }

private:
    QList<int> m_answers;
    QList<plat::MessageBoxRequest> m_asked;
    plat::MessageBoxHandler m_previous;
};

// A clock that only moves when the test moves it.
class ManualClock {
public:
    explicit ManualClock(quint32 start = 1000)
    {
        now() = start;
        plat::setTickSourceForTesting([] { return now().load(); });
    }
    ~ManualClock() { plat::setTickSourceForTesting(nullptr); }
    void advance(quint32 ms) { now() += ms; }
    quint32 value() const { return now().load(); }

private:
    static std::atomic<quint32>& now()
    {
        static std::atomic<quint32> value{0};
        return value;
    }
};

}  // namespace testsupport
