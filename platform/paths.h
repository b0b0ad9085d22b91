#pragma once
// Lossless conversion between path texts (UTF-16) and file-system bytes.
// Valid UTF-8 decodes normally; every byte that does not decode becomes U+DC80 + byte
// (U+DC80..U+DCFF), which converts back to that very byte. Every access to a user's file
// goes through these, so names that are not valid UTF-8 still name the real file.
#include <QByteArray>
#include <QString>

namespace plat {

QString pathFromBytes(const char* bytes, qsizetype length);
inline QString pathFromBytes(const QByteArray& bytes) { return pathFromBytes(bytes.constData(), bytes.size()); }
// The same conversion appended to an existing text (listings decode many names into one buffer).
void appendPathFromBytes(QString& out, const char* bytes, qsizetype length);
// A path holding U+0000 names no file and converts to empty bytes.
QByteArray pathToBytes(QStringView path);
// The same into a buffer the caller keeps: its room is used again, so a loop over many paths
// allocates only for a path longer than any before.
void pathToBytes(QStringView path, QByteArray& out);

// The text a path or a name shows as, is copied as and is matched by the name tests. Each
// component (the text between two "/") that holds escaped bytes shows as its GBK reading when all
// its bytes decode as GBK (names written on Chinese Windows), else as its valid UTF-8 runs with
// U+FFFD for every other byte. A "/" or control character of a GBK reading shows as U+FFFD, so
// the text never looks like another path. A text without escaped bytes comes back as it is (a
// QString uncopied). The shown text names no file: it is never turned back into a path.
QString displayPath(QStringView path);
QString displayPath(const QString& path);

// A path as a message shows it beside a reason: its shown text, and where that is longer than a
// message can show (a file deep in a tree), its start and its end with "…" between.
QString shownInMessage(QStringView path);

// True when the text holds escaped bytes (it does not name its file as plain UTF-8).
bool hasEscapedBytes(QStringView path);

// The one join of a folder and a name: never doubles the separator ("/" + "b.txt" -> "/b.txt").
QString joinPath(QStringView folder, QStringView name);

// The folder a path lies in: "/a/b.txt" -> "/a", "/b.txt" -> "/"; empty for "/" (it has no parent)
// and for a text without a separator.
QString parentPath(QStringView path);

}  // namespace plat
