#pragma once
// The editor's hand-over files in "ini/" of the program folder: the running editor's window handle
// ("已活动的主窗口句柄.txt") and the paths another instance hands over to it ("传递文本.txt"), both
// UTF-16LE without a byte-order mark. GUI thread only.
#include <QString>

namespace rg_Velmora_MingLingJi {

// Writes the handle's decimal text (0 as "0") to "ini/已活动的主窗口句柄.txt", creating "ini" when
// needed. A failed write leaves the old file and is not reported.
void rg_RecordActiveWindowHandle(qint64 windowHandle);

// Code 35: brings the window (when not 0) to the front, reads "ini/传递文本.txt" into text (no file
// gives an empty text), deletes the file and returns 1; a file that cannot be read is kept and
// gives an empty text and 0. Code 1: only brings the window to the
// front, returns 0. Any other code does nothing and returns 0.
qint32 rg_TakePassedText(qint32 code, qint64 windowHandle, QString& text);

// Shows the window with the handle in its normal state and makes it the foreground window. The UI
// installs it; without one nothing is brought to the front.
using WindowRaiser = void (*)(qint64 windowHandle);
void setHandOverWindowRaiser(WindowRaiser raiser);

}  // namespace rg_Velmora_MingLingJi
