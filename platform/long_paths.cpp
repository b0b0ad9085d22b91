/*
 * Hands the kernel paths it would refuse whole, by opening their leading folders one after another
 * and leaving a short remainder for the final call. openPath and statxPath pass a short path on
 * unchanged; for a long one they keep a PathAt alive until that call has returned. Failures travel
 * in errno, which the cleanup preserves.
 */
#include "platform/long_paths.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// PATH_MAX counts the terminating NUL: with 4096, a path of 4095 bytes still goes whole.
bool isOverPathLimit(const QByteArray& path) { return path.size() >= PATH_MAX; }

PathAt::PathAt(const QByteArray& path) : m_dir(AT_FDCWD), m_name(path.constData())
{
    if (!isOverPathLimit(path))
        return;
    const char* p = path.constData();
    const qsizetype n = path.size();
    qsizetype at = 0;
    int dir = AT_FDCWD;
    while (n - at >= PATH_MAX) {
        // The last separator that leaves a piece the kernel takes.
        qsizetype cut = at + PATH_MAX - 1;
        while (cut > at && p[cut] != '/')
            --cut;
        if (cut == at) {
            errno = ENAMETOOLONG;  // no separator in reach: a name longer than any file system allows
            if (dir != AT_FDCWD)
                ::close(dir);
            m_dir = -1;
            return;
        }
        const QByteArray piece(p + at, cut - at);
        // O_PATH needs no read permission on the folder, so one that may only be searched still
        // serves as a step, as it would inside a whole path.
        const int next = ::openat(dir, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (dir != AT_FDCWD)
            ::close(dir);
        if (next < 0) {
            errno = error;
            m_dir = -1;
            return;
        }
        dir = next;
        at = cut + 1;
        // A rest that began with "/" would be absolute, and the *at calls would then ignore the
        // descriptor.
        while (at < n && p[at] == '/')
            ++at;
    }
    m_dir = m_owned = dir;
    m_name = at < n ? p + at : ".";  // a path that ends in "/" names the folder itself
}

PathAt::~PathAt()
{
    if (m_owned >= 0) {
        // openPath and statxPath destroy their PathAt after the final call, whose errno the close
        // must not replace.
        const int error = errno;
        ::close(m_owned);
        errno = error;
    }
}

bool splitAtLastName(const QByteArray& path, QByteArray& folder, QByteArray& name)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const qsizetype slash = path.lastIndexOf('/', end - 1);
    name = path.mid(slash + 1, end - slash - 1);
    if (name.isEmpty() || name == "." || name == "..") {
        folder = path.left(end);
        name.clear();
        return false;
    }
    // The separator stays on the folder part, so "/x" gives "/" and not an empty path.
    folder = slash < 0 ? QByteArray(".") : path.left(slash + 1);
    return true;
}

int openPath(const QByteArray& path, int flags, unsigned mode)
{
    if (!isOverPathLimit(path))
        return ::open(path.constData(), flags, mode_t(mode));
    const PathAt at(path);
    return at.ok() ? ::openat(at.dir(), at.name(), flags, mode_t(mode)) : -1;
}

int statxPath(const QByteArray& path, int flags, unsigned mask, struct statx* out)
{
    if (!isOverPathLimit(path))
        return ::statx(AT_FDCWD, path.constData(), flags, mask, out);
    const PathAt at(path);
    return at.ok() ? ::statx(at.dir(), at.name(), flags, mask, out) : -1;
}

}  // namespace plat
