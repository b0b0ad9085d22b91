#pragma once
#include <QString>

namespace plat {

// Where settings, "ini/", "导出/", caches and the icon cache live: $PELLIDOR_HOME when set;
// else programFolderBeside(the executable's folder). Read on every call, so tests can point it
// elsewhere.
QString programFolder();

// The executable's folder when the user owns it and may write to it, no group or other user may
// write to it (they could plant files or links the program then reads and writes through), it is
// not a system location (under /usr, /opt, /bin, /sbin, /etc) and not the "bin" folder of an install
// prefix; else the per-user application data folder. Every folder above it must be root's or the
// user's, and writable by no group or other user unless it is sticky (as /tmp: there they cannot
// rename or remove what is not theirs), or else another user could put a folder of theirs in its
// place.
QString programFolderBeside(const QString& executableFolder);

// Makes the program folder when it is missing, readable by the owner only (as every folder it
// makes for it); a folder that is there keeps its mode. True when it is there afterwards.
bool makeProgramFolder();

// The folder of the program's own files `name` ("ini", "导出", "预览") in the program folder, made
// when missing and held as makePrivateFolder holds it: never a link, the user's own, readable by the
// owner only. Its path, or empty when it cannot be had so.
QString privateProgramFolder(const QString& name);

// The per-user cache folder (backups of documents rewritten in place).
QString userCacheFolder();

}  // namespace plat
