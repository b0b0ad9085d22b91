#pragma once
// Turning user input into texts: asking for a text in the shared input box, and turning files and
// folders dropped on a text field into a list of paths, with one question about folders per drop.
// GUI thread only; nothing is kept between calls.
#include "engine/path_array.h"

#include <QString>

#include <optional>

class QWidget;

namespace rg_Velmora_MingLingJi {

// Shows the text in the shared input box with the information text and the title. A result that
// holds a value asks for input: on "确定" it receives the confirmed text. An empty result shows
// the text only. 1 when confirmed, else 0 (also at once when an input box is open already).
qint32 rg_AskText(const QString& text, const QString& information, const QString& title,
                  std::optional<QString>& result);

// Appends the dropped paths to result, one per line (CR LF): files as they are; when folders are
// among them the user is asked once, in a box owned by owner, whether to take the folders' files,
// their files with those of all sub-folders, or to leave the folders out. wildcards selects the
// files listed ("*.*" every name). Ctrl held while dropping gives the names without folder and
// extension. The title hint shown while sub-folders are read is cleared at the end.
void rg_DroppedPathsToText(QString& result, const rg_WenJianLuJingShuZuLei& paths, const QString& wildcards,
                           QWidget* owner);

// The expansion itself. answer 0 asks at the first folder and keeps the answer: 1 the folders'
// own files, 2 with every sub-folder depth-first, 3 folders left out. Links to folders found inside
// a folder are not entered, a folder is never read twice (same device and inode), folders on
// pseudo file systems are not read, a path dropped twice counts once, and a folder that cannot be
// read adds nothing.
void rg_ExpandDroppedPaths(qint32& answer, const rg_WenJianLuJingShuZuLei& paths, QString& result,
                           const QString& wildcards, QWidget* owner, bool namesOnly);

// The question asked about folders in a drop.
QString droppedFoldersQuestion();

}  // namespace rg_Velmora_MingLingJi
