#pragma once
#include <QString>

namespace plat {

// Installs the application's clipboard (QGuiApplication::clipboard) as the clipboard setter.
// Called once at start-up, after the application object exists.
void installQtClipboard();

// The clipboard's text (empty when it holds none or there is no application). GUI thread only.
QString clipboardText();

}  // namespace plat
