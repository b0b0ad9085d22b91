#pragma once
// Taking paths apart. Every subsystem splits paths only through these. "/" is the separator;
// file paths have the leading "/" as their root, addresses keep "://".
#include <QString>

namespace rg_Velmora_MingLingJi {

// The path without its last part: "/a/b.txt" -> "/a", "/b.txt" -> "/", "/" -> "" (no parent).
// belowRoot: the part between the root and the last separator ("/a/b/c.txt" -> "a/b";
// "http://host/a/b.html" -> "host/a"). useSlash is kept for callers; "/" is always the separator.
QString rg_GetParentPath(const QString& path, bool useSlash = false, bool belowRoot = false);
// The name of the folder that holds the path: "/a/b/c.txt" -> "b".
QString rg_GetParentFolderName(const QString& path);
// The text after the last separator; the whole path without one; empty when it ends with one.
QString rg_GetFileName(const QString& path, bool useSlash = false);
// The file name before its last dot: "a.b.c" -> "a.b", ".ini" -> "".
QString rg_GetNameWithoutExtension(const QString& path);
// The file name after its last dot, without the dot: "/a.b/c" -> "".
QString rg_GetExtension(const QString& path);

}  // namespace rg_Velmora_MingLingJi
