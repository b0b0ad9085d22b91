#pragma once
// Where the program's own windows and dialogs appear: centred on the window they belong to (or on
// the screen when they belong to none) and wholly inside the screen's work area, title bar
// included, so a user can always see and move them. GUI thread only.
class QWidget;

namespace plat::ui {

// Moves the top-level `window` over the centre of `owner` (nullptr: the active window, else the
// screen), then shifts it until its frame lies inside the work area; a window larger than the work
// area starts at its top-left corner. Works before the first show (the window manager's frame is
// then estimated) and after it.
void placeCentred(QWidget& window, const QWidget* owner);

// Shows `window` as it was before it was minimised, puts it above the others and gives it the
// keyboard focus.
void bringToFront(QWidget& window);

}  // namespace plat::ui
