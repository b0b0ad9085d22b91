#pragma once
// Paths of PATH_MAX bytes or more, which the kernel refuses whole (ENAMETOOLONG): a deep tree
// holds them although every name in it is short. They are reached a piece at a time: each leading
// piece, shorter than PATH_MAX and ending at a separator, is opened as a folder relative to the one
// before, and the last piece is named relative to the last of them. Shorter paths take one call as
// they are.
#include <QByteArray>

struct statx;

namespace plat {

// True when a path of these bytes cannot be given to the kernel whole.
bool isOverPathLimit(const QByteArray& path);

// A path as a folder descriptor and a name relative to it; the descriptor is closed with it.
class PathAt {
public:
    // path: the bytes of a path; they must outlive this object.
    explicit PathAt(const QByteArray& path);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    // False when a leading folder could not be opened (errno says why).
    bool ok() const { return m_dir != -1; }
    int dir() const { return m_dir; }  // AT_FDCWD for a path shorter than PATH_MAX
    const char* name() const { return m_name; }

private:
    int m_dir;
    int m_owned = -1;
    const char* m_name;
};

// The folder part and the last name of a path, as a call that takes the path whole resolves it:
// "a/b/" is "a/" and "b", the folder part of "b" is ".". False when the path names no entry of a
// folder (empty, slashes only, or ending in "." or ".."): folder then receives the path without its
// trailing slashes, the folder it leads to.
bool splitAtLastName(const QByteArray& path, QByteArray& folder, QByteArray& name);

// open(2) and statx(2) on such paths as on any other (flags as theirs; -1 and errno on failure).
int openPath(const QByteArray& path, int flags, unsigned mode = 0);
int statxPath(const QByteArray& path, int flags, unsigned mask, struct statx* out);

}  // namespace plat
