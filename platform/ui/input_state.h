#pragma once
// What the controls ask of the keyboard and the mouse outside their own events: the cursor's
// screen position, whether a mouse button or a key is held, and key events as virtual-key codes.
// Every source can be replaced by tests, so hover polls and held-button repeats run without a
// real mouse. Time comes from plat::tickCount() (platform/clock.h), which tests replace too.
#include <QPoint>
#include <QtGlobal>

#include <functional>

class QKeyEvent;

namespace plat::ui {

// Virtual-key codes the controls use by name; letters and digits are their ASCII capitals.
enum VirtualKey : int {
    VkLButton = 0x01,
    VkRButton = 0x02,
    VkMButton = 0x04,
    VkBack = 0x08,
    VkTab = 0x09,
    VkReturn = 0x0D,
    VkShift = 0x10,
    VkControl = 0x11,
    VkMenu = 0x12,  // Alt
    VkPause = 0x13,
    VkCapital = 0x14,
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkPrior = 0x21,  // Page Up
    VkNext = 0x22,   // Page Down
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkInsert = 0x2D,
    VkDelete = 0x2E,
    VkNumpad0 = 0x60,
    VkMultiply = 0x6A,
    VkAdd = 0x6B,
    VkSubtract = 0x6D,
    VkDecimal = 0x6E,
    VkDivide = 0x6F,
    VkF1 = 0x70,
    VkLShift = 0xA0,
    VkRShift = 0xA1,
    VkLControl = 0xA2,
    VkRControl = 0xA3,
    VkLMenu = 0xA4,
    VkRMenu = 0xA5,
};

// The modifier word that accompanies a key code in the controls' key events.
enum KeyModifier : int { ModCtrl = 0x2000, ModAlt = 0x4000, ModShift = 0x8000 };

// Button and modifier bits that accompany a mouse position (the mouse messages' key state).
enum MouseKey : int { MkLButton = 0x01, MkRButton = 0x02, MkShift = 0x04, MkControl = 0x08, MkMButton = 0x10 };

// The virtual-key code of a key event (0 when the key has none).
int virtualKeyOf(const QKeyEvent* event);
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
// Ctrl 0x2000 | Alt 0x4000 | Shift 0x8000.
int modifierWord(Qt::KeyboardModifiers modifiers);
int mouseKeyWord(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// The cursor position in screen coordinates.
QPoint cursorPos();
// nullptr restores QCursor::pos().
void setCursorSourceForTesting(std::function<QPoint()> source);

// Whether the key or mouse button (VkLButton, VkRButton, VkMButton) is held now. Shift, Ctrl and
// Alt come from the keyboard's modifiers; buttons and other keys from a table that an
// application-wide event filter keeps from press and release events.
bool isKeyHeld(int virtualKey);
// The key's state word: 0x8000 when held, else 0.
qint16 asyncKeyState(int virtualKey);
// Tests: a key or button held (or released) regardless of the real state, until cleared.
void setKeyHeldForTesting(int virtualKey, bool held);
void clearHeldKeysForTesting();

// Installs the event filter that keeps the table; called by every control, harmless to repeat.
// Needs an application object.
void trackInputState();

}  // namespace plat::ui
