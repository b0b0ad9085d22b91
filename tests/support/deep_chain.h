#pragma once
// A chain of folders deeper than the longest path the kernel takes whole (PATH_MAX bytes), each
// holding one file: made and removed through descriptors, one folder relative to the one above it,
// since neither a full path nor the usual tree removal reaches its lower end.
#include "platform/paths.h"

#include <QByteArray>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class DeepChain {
public:
    // `depth` folders of 60-byte names below root; folder k (1-based) holds "f<k>.txt" with the
    // bytes contentOf(k).
    template <typename Content> DeepChain(const QString& root, int depth, Content contentOf) : m_root(root)
    {
        int dir = ::open(plat::pathToBytes(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_ok = dir >= 0;
        for (int k = 1; k <= depth && m_ok; ++k) {
            const QByteArray name = folderName(k);
            int next = -1;
            m_ok = ::mkdirat(dir, name.constData(), 0755) == 0 &&
                   (next = ::openat(dir, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) >= 0;
            ::close(dir);
            dir = next;
            if (!m_ok)
                break;
            m_made = k;
            const QByteArray bytes = contentOf(k);
            const int fd = ::openat(dir, fileName(k).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            m_ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (fd >= 0)
                ::close(fd);
        }
        if (dir >= 0)
            ::close(dir);
    }
    ~DeepChain() { remove(); }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    bool ok() const { return m_ok; }
    static QByteArray folderName(int k) { return QByteArray::number(k).rightJustified(3, '0') + QByteArray(57, 'd'); }
    static QByteArray fileName(int k) { return "f" + QByteArray::number(k) + ".txt"; }
    // The full path of folder k (1-based), and of its file.
    QString folder(int k) const
    {
        QString path = m_root;
        for (int i = 1; i <= k; ++i)
            path = plat::joinPath(path, QString::fromLatin1(folderName(i)));
        return path;
    }
    QString file(int k) const { return plat::joinPath(folder(k), QString::fromLatin1(fileName(k))); }

    // Removes the chain from its lower end up (also what a test added inside it). True when gone.
    bool remove()
    {
        std::vector<int> dirs{::open(plat::pathToBytes(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        for (int k = 1; k <= m_made && dirs.back() >= 0; ++k)
            dirs.push_back(::openat(dirs.back(), folderName(k).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        bool gone = true;
        for (int k = int(dirs.size()) - 1; k >= 1; --k) {
            if (dirs[size_t(k)] >= 0)
                emptyFiles(dirs[size_t(k)]);
            gone = ::unlinkat(dirs[size_t(k) - 1], folderName(k).constData(), AT_REMOVEDIR) == 0 && gone;
        }
        for (const int fd : dirs)
            if (fd >= 0)
                ::close(fd);
        m_made = 0;
        return gone;
    }

private:
    // Unlinks every entry of the folder but the chain's own next folder.
    static void emptyFiles(int dir)
    {
        const int listed = ::dup(dir);
        DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!d)
            return;
        std::vector<QByteArray> names;
        while (const struct dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != ".." && e->d_type != DT_DIR)
                names.push_back(name);
        }
        ::closedir(d);
        for (const QByteArray& name : names)
            ::unlinkat(dir, name.constData(), 0);
    }

    QString m_root;
    int m_made = 0;
    bool m_ok = false;
};

}  // namespace testsupport
