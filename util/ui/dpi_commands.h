#pragma once
// Scaling control metrics, and small window commands.
#include <QtGlobal>

class QAction;
class QWidget;

namespace rg_Velmora_MingLingJi {

// n times the scale factor (at least 1.0), truncated towards zero: 5 at 1.25 is 6, -3 at 1.5 is
// -4.
qint32 rg_ScaleByDpi(qint32 n);
// The factor rg_ScaleByDpi uses (the text estimate and the icon cache use it too).
double libraryScaleFactor();

struct WindowRectangle {
    qint32 left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowRectangle&) const = default;
};

// The window's outer rectangle (with its frame) or its client rectangle, in screen coordinates;
// relative to the parent's rectangle of the same kind when asked and the window has a parent.
WindowRectangle rg_GetWindowRectangle(const QWidget* window, bool outer, bool relativeToParent);

// Brings a visible window to the front without activating it and without changing whether it
// stays on top; a minimised window is restored first. An invisible window is left alone.
void rg_BringWindowToFront(QWidget* window);

// Menu items are found by the id given with setMenuItemId among the actions of the window.
void setMenuItemId(QAction* action, qint32 id);
// Flips the item's check mark; returns the state after the change (false when there is no such
// item).
bool rg_ToggleMenuItemCheck(qint32 menuItemId, QWidget* window);

// Whether the key (virtual-key code; 1, 2, 4 the mouse buttons) is held now.
bool rg_IsKeyDown(qint32 virtualKey);

}  // namespace rg_Velmora_MingLingJi
