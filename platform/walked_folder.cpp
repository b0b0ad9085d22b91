#include "platform/walked_folder.h"

#include "platform/long_paths.h"
#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr quint64 kBeneath = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;

// Kernels before 5.6 (or a seccomp filter) do not know openat2: components are then opened one
// by one with O_NOFOLLOW, which holds the same.
std::atomic<bool> g_noOpenat2{false};

// relative: NUL-terminated, below PATH_MAX.
int openOneByOne(int base, const char* relative, int flags)
{
    int dir = base;
    const char* at = relative;
    for (;;) {
        const char* end = std::strchr(at, '/');
        const bool last = end == nullptr;
        const QByteArray name = last ? QByteArray(at) : QByteArray(at, end - at);
        const int fd = ::openat(dir, name.isEmpty() ? "." : name.constData(),
                                last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        if (dir != base)
            ::close(dir);
        if (fd < 0 || last) {
            errno = error;
            return fd;
        }
        dir = fd;
        at = end + 1;
    }
}

// relative: NUL-terminated, below PATH_MAX; empty names `base` itself.
int openPiece(int base, const char* relative, int flags)
{
    if (!g_noOpenat2.load(std::memory_order_relaxed)) {
        struct open_how how = {};
        how.flags = quint64(flags) | O_NOFOLLOW;
        how.resolve = kBeneath;
        const long fd = ::syscall(SYS_openat2, base, *relative ? relative : ".", &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return int(fd);
        if (errno == ENOSYS)
            g_noOpenat2.store(true, std::memory_order_relaxed);
    }
    return openOneByOne(base, relative, flags);
}

// Folders a walk held, by serial: opened once and shared by every thread that reads their files,
// so reading a folder's files costs one open of the folder, not one walk of the path per file. The
// table is small: it bounds the descriptors held, whatever the number of folders in flight.
//
// Taking and giving back a held folder is lock-free: the readers of one folder's files meet on it
// all at once, and a lock there put them to sleep in turn. A slot's word holds its serial, whether
// its folder is gone and its users; its descriptor changes only under the lock, while the word
// names no serial, so a reader that counted itself in sees the descriptor that belongs to it.
constexpr int kHeldSlots = 32;
constexpr quint64 kUsersMask = 0xffff;
constexpr quint64 kForgotten = quint64(1) << 16;
constexpr int kSerialShift = 17;
struct alignas(64) HeldSlot {
    std::atomic<quint64> word{0};  // serial << kSerialShift | kForgotten | users; 0: free or changing
    int fd = -1;
    std::atomic<quint64> used{0};
};
std::mutex g_heldMutex;  // for changing a slot's folder, never for taking or giving back
HeldSlot g_held[kHeldSlots];
std::atomic<quint64> g_heldClock{0};
std::atomic<quint64> g_nextSerial{1};

constexpr quint64 serialOf(quint64 word) { return word >> kSerialShift; }
constexpr quint64 usersOf(quint64 word) { return word & kUsersMask; }

// Counts the caller in as a user of the slot while it holds that serial's folder: its descriptor,
// or -1.
int tryTakeSlot(HeldSlot& s, quint64 serial)
{
    quint64 w = s.word.load(std::memory_order_acquire);
    while (serialOf(w) == serial && !(w & kForgotten) && usersOf(w) < kUsersMask) {
        if (s.word.compare_exchange_weak(w, w + 1, std::memory_order_acquire, std::memory_order_acquire)) {
            s.used.store(g_heldClock.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
            return s.fd;
        }
    }
    return -1;
}

// Under the lock, the slot unused: it is emptied (its descriptor closed) and marked changing.
// False when a user came meanwhile.
bool claimSlot(HeldSlot& s, quint64 expected)
{
    if (usersOf(expected) != 0 || !s.word.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        return false;
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    return true;
}

struct Held {
    int fd = -1;
    int slot = -1;  // -1: the caller's own descriptor, closed when given back
};

// A descriptor of the folder of that serial, opened by `open` when none is held; given back with
// giveBackHeld. `hint`: the slot it was last found in.
template <typename Open> Held takeHeld(quint64 serial, std::atomic<int>& hint, Open open)
{
    const int hinted = hint.load(std::memory_order_relaxed);
    if (hinted >= 0) {
        const int fd = tryTakeSlot(g_held[hinted], serial);
        if (fd >= 0)
            return {fd, hinted};
    }
    for (int i = 0; i < kHeldSlots; ++i) {
        const int fd = tryTakeSlot(g_held[i], serial);
        if (fd >= 0) {
            hint.store(i, std::memory_order_relaxed);
            return {fd, i};
        }
    }
    const int fd = open();
    if (fd < 0)
        return {};
    std::lock_guard lock(g_heldMutex);
    for (;;) {
        // Another thread may have put it in a slot meanwhile.
        for (int i = 0; i < kHeldSlots; ++i) {
            const int held = tryTakeSlot(g_held[i], serial);
            if (held >= 0) {
                ::close(fd);
                hint.store(i, std::memory_order_relaxed);
                return {held, i};
            }
        }
        int victim = -1;
        quint64 victimWord = 0;
        quint64 oldest = 0;
        for (int i = 0; i < kHeldSlots; ++i) {
            const quint64 w = g_held[i].word.load(std::memory_order_acquire);
            const quint64 used = g_held[i].used.load(std::memory_order_relaxed);
            if (usersOf(w) == 0 && (victim < 0 || used < oldest)) {
                victim = i;
                victimWord = w;
                oldest = used;
            }
        }
        if (victim < 0)
            return {fd, -1};  // every slot in use: this one is the caller's alone
        HeldSlot& s = g_held[victim];
        if (!claimSlot(s, victimWord))
            continue;  // a reader took it meanwhile: choose again
        s.fd = fd;
        s.used.store(g_heldClock.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
        s.word.store((serial << kSerialShift) | 1, std::memory_order_release);
        hint.store(victim, std::memory_order_relaxed);
        return {fd, victim};
    }
}

void giveBackHeld(quint64 serial, const Held& held)
{
    if (held.slot < 0) {
        ::close(held.fd);
        return;
    }
    HeldSlot& s = g_held[held.slot];
    const quint64 before = s.word.fetch_sub(1, std::memory_order_acq_rel);
    if (usersOf(before) == 1 && (before & kForgotten)) {
        // The last user of a folder that is gone closes it.
        std::lock_guard lock(g_heldMutex);
        claimSlot(s, (serial << kSerialShift) | kForgotten);
    }
}

void forgetHeld(quint64 serial)
{
    std::lock_guard lock(g_heldMutex);
    for (HeldSlot& s : g_held) {
        quint64 w = s.word.load(std::memory_order_acquire);
        while (serialOf(w) == serial && !(w & kForgotten)) {
            if (usersOf(w) == 0 ? claimSlot(s, w)
                                : s.word.compare_exchange_weak(w, w | kForgotten, std::memory_order_acq_rel))
                break;
            w = s.word.load(std::memory_order_acquire);
        }
    }
}

// Entries that lead nowhere in the walked tree: a link or another folder now in a folder's place.
int gone()
{
    errno = ENOENT;
    return -1;
}

}  // namespace

int openBeneath(int base, const QByteArray& relative, int flags)
{
    const char* p = relative.constData();
    const qsizetype n = relative.size();
    if (n < PATH_MAX)
        return openPiece(base, p, flags);
    // A deep folder: leading pieces below the limit, each ending at a separator, as folders.
    int dir = base;
    qsizetype at = 0;
    while (n - at >= PATH_MAX) {
        qsizetype cut = at + PATH_MAX - 1;
        while (cut > at && p[cut] != '/')
            --cut;
        if (cut == at) {
            if (dir != base)
                ::close(dir);
            errno = ENAMETOOLONG;
            return -1;
        }
        const int next = openPiece(dir, QByteArray(p + at, cut - at).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (dir != base)
            ::close(dir);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir = next;
        at = cut + 1;
    }
    const int fd = openPiece(dir, p + at, flags);
    const int error = errno;
    ::close(dir);
    errno = error;
    return fd;
}

bool isListedFolder(int fd, quint64 listed)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &sx) != 0)
        return false;
    if (sx.stx_ino == listed)
        return true;
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
    // The file systems whose listings name the inode a stat gives: there another inode is another
    // folder. Elsewhere the listing's number is no check.
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (quint64(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return false;
    default:
        return true;
    }
}

std::shared_ptr<const WalkRoot> WalkRoot::open(const QString& path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return nullptr;
    }
    const int fd = openPath(pathToBytes(path), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<const WalkRoot>(new WalkRoot(fd, path));
}

WalkRoot::~WalkRoot() { ::close(m_fd); }

WalkedFolder::WalkedFolder(std::shared_ptr<const WalkRoot> root, QByteArray relative, QString path,
                           std::optional<FolderIdentity> identity)
    : m_root(std::move(root)), m_relative(std::move(relative)), m_path(std::move(path)), m_identity(identity),
      m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed))
{
}

WalkedFolder::~WalkedFolder() { forgetHeld(m_serial); }

int WalkedFolder::openFolder() const
{
    const int fd = openBeneath(m_root->fd(), m_relative, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? gone() : -1;
    if (m_identity) {
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (encodeDevice(major(st.st_dev), minor(st.st_dev)) != m_identity->device || st.st_ino != m_identity->inode) {
            ::close(fd);
            return gone();
        }
    }
    return fd;
}

int WalkedFolder::openEntry(const char* name, int flags) const
{
    const Held folder = takeHeld(m_serial, m_slot, [this] { return openFolder(); });
    if (folder.fd < 0)
        return -1;
    const int fd = ::openat(folder.fd, name, flags);
    const int error = errno;
    giveBackHeld(m_serial, folder);
    errno = error;
    return fd;
}

int WalkedFolder::statEntry(const char* name, int atFlags, unsigned mask, struct statx* out) const
{
    const Held folder = takeHeld(m_serial, m_slot, [this] { return openFolder(); });
    if (folder.fd < 0)
        return -1;
    const int result = ::statx(folder.fd, name, atFlags | AT_NO_AUTOMOUNT, mask, out);
    const int error = errno;
    giveBackHeld(m_serial, folder);
    errno = error;
    return result;
}

namespace {

// The last component of a walked file's path as bytes, in a buffer kept per thread.
const char* nameBytesOf(const QString& path)
{
    thread_local QByteArray bytes;
    pathToBytes(QStringView(path).mid(path.lastIndexOf(u'/') + 1), bytes);
    return bytes.constData();
}

}  // namespace

int FileRef::open(int flags) const
{
    if (m_folder)
        return m_folder->openEntry(nameBytesOf(m_path), flags);
    thread_local QByteArray bytes;  // readers of many files convert every path without an allocation
    pathToBytes(m_path, bytes);
    return openPath(bytes, flags);
}

int FileRef::statx(int atFlags, unsigned mask, struct statx* out) const
{
    if (m_folder)
        return m_folder->statEntry(nameBytesOf(m_path), atFlags, mask, out);
    return statxPath(pathToBytes(m_path), atFlags, mask, out);
}

}  // namespace plat
