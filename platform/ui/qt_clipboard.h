#pragma once

namespace plat {

// Installs the application's clipboard (QGuiApplication::clipboard) as the clipboard setter.
// Called once at start-up, after the application object exists.
void installQtClipboard();

}  // namespace plat
