#pragma once
// What the real program takes from the desktop, installed once at start after the application
// object exists: the message boxes, the system clipboard and Qt's own texts in Chinese. Tests that
// answer message boxes or read the recorded clipboard themselves leave them out.

namespace plat {

void installDesktopServices();

// Loads Qt's Chinese translation (the texts of its file dialogs and of the edit boxes' context
// menus). False when it is not installed; Qt's English texts then stay.
bool installQtChineseTranslation();

}  // namespace plat
