#pragma once
// Removes a folder tree by its bytes, for fixtures whose names are not UTF-8: QTemporaryDir's own
// clean-up cannot remove those and would leave the folder behind.
#include <QByteArray>

#include <cstdio>
#include <ftw.h>

namespace testsupport {

inline bool removeTreeRaw(const QByteArray& path)
{
    return ::nftw(
               path.constData(),
               [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p) == 0 ? 0 : -1; }, 16,
               FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace testsupport
