#pragma once
// Shared helpers of the test programs: a temporary program folder and home, raw file writes for
// fixtures with odd names, scripted message-box answers and a settable clock.
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// Removes a folder tree by the bytes of its names: QDir cannot remove names that are not UTF-8.
// Folders are made writable first, so a fixture's read-only folder goes too. True when the
// folder is gone.
inline bool removeTree(const QByteArray& folder)
{
    constexpr int flags = FTW_PHYS | FTW_MOUNT;
    ::nftw(
        folder.constData(),
        [](const char* path, const struct stat* st, int type, FTW*) {
            if (type == FTW_D || type == FTW_DNR)
                ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
            return 0;
        },
        32, flags);
    ::nftw(
        folder.constData(),
        [](const char* path, const struct stat*, int type, FTW*) {
            if (type == FTW_DP || type == FTW_DNR)
                ::rmdir(path);
            else
                ::unlink(path);
            return 0;
        },
        32, flags | FTW_DEPTH);
    struct stat st;
    return ::lstat(folder.constData(), &st) != 0 && errno == ENOENT;
}

// A temporary folder that serves as program folder (PELLIDOR_HOME), HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME for the lifetime of the object.
class TempHome {
public:
    TempHome()
    {
        QVERIFY2(m_dir.isValid(), "cannot create a temporary folder");
        m_path = m_dir.path();
        for (const char* sub : {"home", "home/.local/share", "home/.cache", "program"})
            plat::makeFolderChain(m_path + QLatin1Char('/') + QLatin1String(sub));
        ::setenv("PELLIDOR_HOME", (m_path + QStringLiteral("/program")).toUtf8().constData(), 1);
        ::setenv("HOME", (m_path + QStringLiteral("/home")).toUtf8().constData(), 1);
        ::setenv("XDG_DATA_HOME", (m_path + QStringLiteral("/home/.local/share")).toUtf8().constData(), 1);
        ::setenv("XDG_CACHE_HOME", (m_path + QStringLiteral("/home/.cache")).toUtf8().constData(), 1);
    }
    ~TempHome()
    {
        plat::clearFailuresForTesting();
        if (!removeTree(plat::pathToBytes(m_path)))
            qWarning("test support: cannot remove %s", qPrintable(m_path));
    }
    QString path() const { return m_path; }
    QString programFolder() const { return m_path + QStringLiteral("/program"); }
    // A path below the temporary folder.
    QString file(const QString& relative) const { return plat::joinPath(m_path, relative); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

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
