#pragma once
// Putting text on the clipboard. The clipboard belongs to the GUI library, which the engine does
// not link: the UI library installs the real setter (installQtClipboard in platform/ui); until then
// the text is only remembered, which is also what tests read back.
#include <QString>

#include <functional>

namespace plat {

using ClipboardSetter = std::function<void(const QString& text)>;

// GUI thread only, like the clipboard itself.
void setClipboardText(const QString& text);

// Replaces the setter and returns the previous one; an empty setter restores the recorder.
ClipboardSetter setClipboardSetter(ClipboardSetter setter);

// The last text the recorder received (empty when none, or when a real setter is installed).
QString recordedClipboardText();
void clearRecordedClipboardText();

}  // namespace plat
