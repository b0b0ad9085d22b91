#pragma once
#include <QString>

namespace plat {

// Installs the application's clipboard (QGuiApplication::clipboard) as the clipboard setter.
// Called once at start-up, after the application object exists.
void installQtClipboard();

// The clipboard's text (empty when it holds none or there is no application). GUI thread only.
QString clipboardText();
// The text selected last in any program (what the middle button pastes), where the window system
// keeps such a selection; else empty.
QString selectionText();

}  // namespace plat
