#pragma once
#include <QString>

namespace plat {

// Where settings, "ini/", "导出/", caches and the icon cache live: $PELLIDOR_HOME when set;
// else the executable's folder when it is writable and not a system location; else the
// per-user application data folder. Read on every call, so tests can point it elsewhere.
QString programFolder();

// The per-user cache folder (backups of documents rewritten in place).
QString userCacheFolder();

}  // namespace plat
