#pragma once
// Saving a user's document (the editor's save and save-as) to the file it was read from or last
// saved to, or to a path the user picked: never through a link that was not there, never over a file
// that is not the one held. Written with the other safe writes in files.cpp.
#include "platform/files.h"
#include "platform/tree_walk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <span>

namespace plat {

// The file a document was read from or last saved to, as it was then: the path the user named, the
// folder that held that name, and the file the name led to (a link's target, where the path was a
// link the user chose) with its folder. A save goes to that file in that folder, and only while the
// name still leads there (writeDocument).
struct HeldDocument {
    QString path;  // as the user named it
    QString file;  // the file written: the path itself, or what its link led to
    FolderIdentity nameFolder;
    FolderIdentity fileFolder;
    // The entry at `file` as it was: a regular file, nothing (a free name, to be made), or a link
    // that led nowhere (written over itself).
    EntryIdentity entry;
    bool viaLink = false;  // the path was a link to `file`
    bool held = false;     // false: nothing could be examined
};
// What the path leads to now, for a document about to be read from it, or to be saved to it where
// the user just picked it. held is false when the path cannot be examined, its link cannot be
// resolved, or what it leads to is neither a regular file nor free.
HeldDocument holdDocument(const QString& path);

// How a document's save ended. Changed: the name now leads to another file than the one held, or
// through a link that was not there, or the file was moved away (or, for a free name, something
// took the name): nothing was written, and the user is asked. FolderChanged: the folder that held
// the name is not the folder it was: nothing was written, and nothing is written there.
enum class DocumentWrite { Written, Failed, Changed, FolderChanged };
// What the save replaces: the file held (and only while the name leads to it), or, once the user
// said so after Changed, whatever entry is at the name itself in the folder held (a link there is
// replaced, never written through; a folder or a special file there is not replaced).
enum class SaveOver { HeldFile, EntryAtName };

// A user's document: written beside its file (in the folder held) through a temporary file and a
// rename, keeping the file's mode (never setuid or setgid); a free name is made without replacing
// anything there. When the file has several hard links, or its folder is not writable, the old
// content is first copied to the per-user cache folder and the file, opened without following a
// link and only while it is the file held, is rewritten in place; the copy is removed unless a
// failed write left the file changed and the old content could not be written back, which is then
// shown to the user with the copy's path. A copy left behind by an earlier save (a crash) is named
// to the user at the next save of that file and kept, unless the file holds what that save was to
// write (it finished) or the copy's content again: such a copy is removed then, also after a
// restart. A failure leaves the old content. After the rename, as writeFileSafely. saved, when
// given and the write is done, receives the document as written (its new identity).
DocumentWrite writeDocument(const HeldDocument& document, std::span<const QByteArrayView> pieces, SaveOver over,
                            HeldDocument* saved = nullptr);
// A document saved to a path the user picked: held now and written as above. True when written;
// a name that changed between the look and the write is a failure (EEXIST or ESTALE).
bool writeDocument(const UserPath& path, const QByteArray& data);
bool writeDocument(const UserPath& path, std::span<const QByteArrayView> pieces);

}  // namespace plat
