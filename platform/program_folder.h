#pragma once
#include <QString>

namespace plat {

// Where settings, "ini/", "导出/", caches and the icon cache live: $PELLIDOR_HOME when set;
// else programFolderBeside(the executable's folder). Read on every call, so tests can point it
// elsewhere.
QString programFolder();

// The executable's folder when the user owns it and may write to it, no group or other user may
// write to it (they could plant files or links the program then reads and writes through), and it
// is not a system location (under /usr, /opt, /bin, /sbin, /etc); else the per-user application
// data folder.
QString programFolderBeside(const QString& executableFolder);

// The per-user cache folder (backups of documents rewritten in place).
QString userCacheFolder();

}  // namespace plat
