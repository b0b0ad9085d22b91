#pragma once

namespace plat {

// Installs the real dialog (QMessageBox) as the message-box handler. Called once at start-up.
void installQtMessageBox();

}  // namespace plat
