#include "platform/held_folders.h"

#include "platform/long_paths.h"
#include "platform/paths.h"
#include "platform/remove_tree.h"
#include "platform/tree_walk.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

// How many folders each table holds open: rows sorted by anything but their folder interleave a few
// folders at a time, and the descriptors held stay bounded however many folders a run meets.
constexpr size_t kSourceSlots = 16;
constexpr size_t kTargetSlots = 4;

}  // namespace

struct HeldFolders::Table {
    struct Slot {
        QByteArray folder;  // the folder part of the paths it serves, as the look-up takes it
        std::optional<FolderIdentity> listedIn;
        FolderIdentity identity;
        int fd = -1;
        HeldFolderFinding finding = HeldFolderFinding::Unjudged;
        quint64 used = 0;
    };

    explicit Table(size_t capacity) : capacity(capacity) {}
    ~Table()
    {
        for (const Slot& s : slots)
            ::close(s.fd);
        forgetScratch();
    }

    // A descriptor handed out for one call only (a path the kernel does not take whole).
    int keepForOneCall(int fd)
    {
        scratch = fd;
        return fd;
    }
    void forgetScratch()
    {
        if (scratch >= 0)
            ::close(scratch);
        scratch = -1;
    }

    // The slot of the folder part, when held and the path still leads to that folder (links followed,
    // as a look-up of the whole path follows them). A slot the path no longer leads to is let go.
    Slot* stillLeadingTo(const QByteArray& folder, const std::optional<FolderIdentity>& listedIn)
    {
        for (size_t i = 0; i < slots.size(); ++i) {
            Slot& s = slots[i];
            if (s.folder != folder || s.listedIn != listedIn)
                continue;
            struct stat st;
            if (::stat(folder.constData(), &st) == 0 && identityOf(st).folder() == s.identity) {
                s.used = ++clock;
                return &s;
            }
            ::close(s.fd);
            slots.erase(slots.begin() + qsizetype(i));
            return nullptr;
        }
        return nullptr;
    }

    // Holds the folder just opened for the folder part; -1 stays -1.
    int hold(int fd, const QByteArray& folder, const std::optional<FolderIdentity>& listedIn)
    {
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0)
            return fd < 0 ? fd : keepForOneCall(fd);
        if (slots.size() >= capacity) {
            auto oldest = slots.begin();
            for (auto it = slots.begin(); it != slots.end(); ++it) {
                if (it->used < oldest->used)
                    oldest = it;
            }
            ::close(oldest->fd);
            slots.erase(oldest);
        }
        slots.push_back({folder, listedIn, identityOf(st).folder(), fd, HeldFolderFinding::Unjudged, ++clock});
        return fd;
    }

    Slot* slotOf(int fd)
    {
        for (Slot& s : slots) {
            if (s.fd == fd)
                return &s;
        }
        return nullptr;
    }

    size_t capacity;
    std::vector<Slot> slots;
    quint64 clock = 0;
    int scratch = -1;
};

HeldFolders::HeldFolders()
    : m_sources(std::make_unique<Table>(kSourceSlots)), m_targets(std::make_unique<Table>(kTargetSlots))
{
}

HeldFolders::~HeldFolders() = default;

int HeldFolders::sourceFolder(const ListedEntry& entry, QByteArray& last, QString* error)
{
    Table& t = *m_sources;
    t.forgetScratch();
    const QByteArray path = pathToBytes(entry.path);
    QByteArray folder;
    if (!splitAtLastName(path, folder, last) || isOverPathLimit(folder))
        return t.keepForOneCall(openHoldingFolder(path, entry.folder, last, error));
    if (const Table::Slot* s = t.stillLeadingTo(folder, entry.folder))
        return s->fd;
    return t.hold(openHoldingFolder(path, entry.folder, last, error), folder, entry.folder);
}

int HeldFolders::targetFolder(const QString& path, QByteArray& last)
{
    Table& t = *m_targets;
    t.forgetScratch();
    const QByteArray bytes = pathToBytes(path);
    QByteArray folder;
    if (!splitAtLastName(bytes, folder, last) || isOverPathLimit(folder))
        return t.keepForOneCall(openFolderHolding(path, last));
    if (const Table::Slot* s = t.stillLeadingTo(folder, std::nullopt))
        return s->fd;
    return t.hold(openFolderHolding(path, last), folder, std::nullopt);
}

RemovalGuardVerdict HeldFolders::checkRemovalGuard(int folder, const QByteArray& entryName, const QString& knownAs)
{
    if (Table::Slot* s = m_sources->slotOf(folder))
        return plat::checkRemovalGuard(folder, entryName, knownAs, s->finding);
    return plat::checkRemovalGuard(folder, entryName, knownAs);
}

}  // namespace plat
