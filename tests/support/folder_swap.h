#pragma once
// Swaps a folder at the moment a walk opens a given folder (the first time only): the folder is
// renamed away and a link to another folder, or that other folder itself, put in its place. The
// hook runs on whichever thread opens the folder, so what it notes is atomic. Unhooked at the end.
#include "platform/dir_reader.h"
#include "platform/paths.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace testsupport {

class SwapWhenOpened {
public:
    enum class Put { Link, Folder };

    // When the walk opens `when`, `folder` is renamed to `away` and `other` takes its place as `put`.
    SwapWhenOpened(const QString& when, const QString& folder, const QString& away, const QString& other,
                   Put put = Put::Link)
    {
        plat::setFolderOpenHookForTesting([=, this](const QString& path) {
            if (path != when || m_swaps.fetch_add(1) != 0)
                return;
            const QByteArray at = plat::pathToBytes(folder);
            const QByteArray to = plat::pathToBytes(other);
            m_swappedWell = ::rename(at.constData(), plat::pathToBytes(away).constData()) == 0 &&
                            (put == Put::Link ? ::symlink(to.constData(), at.constData())
                                              : ::rename(to.constData(), at.constData())) == 0;
        });
    }
    ~SwapWhenOpened() { plat::setFolderOpenHookForTesting({}); }
    SwapWhenOpened(const SwapWhenOpened&) = delete;
    SwapWhenOpened& operator=(const SwapWhenOpened&) = delete;

    // How often the walk opened `when`, and whether the swap went through.
    int swaps() const { return m_swaps; }
    bool swappedWell() const { return m_swappedWell; }

private:
    std::atomic<int> m_swaps{0};
    std::atomic<bool> m_swappedWell{false};
};

}  // namespace testsupport
