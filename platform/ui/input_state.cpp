/*
 * Tells which keys and buttons are held, where the cursor is, and which virtual-key code a Qt key
 * event stands for. An event filter on the application object records presses and releases in one
 * shared table indexed by virtual-key code. isKeyHeld() makes sure the filter is there, then asks
 * the test overrides, then the live modifiers for Shift, Ctrl and Alt, and last the table. The
 * table and the cursor source are shared statics with no lock, so use them on the GUI thread.
 */
#include "platform/ui/input_state.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <array>

namespace plat::ui {

namespace {

// An empty function means the real cursor.
std::function<QPoint()>& cursorSource()
{
    static std::function<QPoint()> source;
    return source;
}

struct KeyTable {
    std::array<bool, 256> held{};
    std::array<qint8, 256> forced{};  // -1 none, 0 released, 1 held

    // Zero-initialising leaves 0, which means released, so every slot must become -1 before the
    // real state can count.
    KeyTable() { forced.fill(-1); }
};

KeyTable& keys()
{
    static KeyTable table;
    return table;
}

int buttonKey(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return VkLButton;
    case Qt::RightButton:
        return VkRButton;
    case Qt::MiddleButton:
        return VkMButton;
    default:
        return 0;
    }
}

class InputFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Only watches: the base class returns false, so the event goes on to its receiver. Seeing one
    // event again on its way to a parent widget does no harm, as it sets the same flag.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        KeyTable& table = keys();
        switch (event->type()) {
        // Qt delivers the second press of a double click as MouseButtonDblClick; without this case
        // the button would read as released during it.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (const int vk = buttonKey(static_cast<QMouseEvent*>(event)->button()))
                table.held[vk] = true;
            break;
        case QEvent::MouseButtonRelease:
            if (const int vk = buttonKey(static_cast<QMouseEvent*>(event)->button()))
                table.held[vk] = false;
            break;
        case QEvent::KeyPress:
            if (const int vk = virtualKeyOf(static_cast<QKeyEvent*>(event)); vk > 0 && vk < 256)
                table.held[vk] = true;
            break;
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeat can send releases while the key is still down; counting them would make
            // a held key flicker.
            if (!key->isAutoRepeat())
                if (const int vk = virtualKeyOf(key); vk > 0 && vk < 256)
                    table.held[vk] = false;
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Releases that happen elsewhere never reach us.
            table.held.fill(false);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int virtualKeyOf(const QKeyEvent* event) { return event ? virtualKeyOf(event->key(), event->modifiers()) : 0; }

// Letters, digits and F-keys are unbroken runs in both numberings, so an offset converts them: F5
// gives 0x70 + 4 = 0x74, keypad 7 gives 0x60 + 7 = 0x67. Other keys go through the switch, and 0
// means no code.
int virtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (modifiers & Qt::KeypadModifier) ? VkNumpad0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VkF1 + (key - Qt::Key_F1);
    // Both characters of a key share one code, paired as on a US keyboard. Shift+1 is pressed as
    // Exclam, but if Shift goes up first the release may arrive as 1; both use slot '1', so the
    // key does not stay held.
    switch (key) {
    case Qt::Key_Backspace:
        return VkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VkReturn;
    case Qt::Key_Shift:
        return VkShift;
    case Qt::Key_Control:
        return VkControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VkMenu;
    case Qt::Key_Pause:
        return VkPause;
    case Qt::Key_CapsLock:
        return VkCapital;
    case Qt::Key_Escape:
        return VkEscape;
    case Qt::Key_Space:
        return VkSpace;
    case Qt::Key_PageUp:
        return VkPrior;
    case Qt::Key_PageDown:
        return VkNext;
    case Qt::Key_End:
        return VkEnd;
    case Qt::Key_Home:
        return VkHome;
    case Qt::Key_Left:
        return VkLeft;
    case Qt::Key_Up:
        return VkUp;
    case Qt::Key_Right:
        return VkRight;
    case Qt::Key_Down:
        return VkDown;
    case Qt::Key_Insert:
        return VkInsert;
    case Qt::Key_Delete:
        return VkDelete;
    case Qt::Key_Menu:
        return 0x5D;
    // Shifted digits name the digit key.
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Asterisk:
        return (modifiers & Qt::KeypadModifier) ? int(VkMultiply) : int('8');
    case Qt::Key_Plus:
        return (modifiers & Qt::KeypadModifier) ? VkAdd : 0xBB;
    case Qt::Key_Minus:
        return (modifiers & Qt::KeypadModifier) ? VkSubtract : 0xBD;
    case Qt::Key_Slash:
        return (modifiers & Qt::KeypadModifier) ? VkDivide : 0xBF;
    case Qt::Key_Period:
        return (modifiers & Qt::KeypadModifier) ? VkDecimal : 0xBE;
    case Qt::Key_Equal:
        return 0xBB;
    case Qt::Key_Underscore:
        return 0xBD;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 0xBA;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 0xBC;
    case Qt::Key_Greater:
        return 0xBE;
    case Qt::Key_Question:
        return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 0xDE;
    default:
        return 0;
    }
}

int modifierWord(Qt::KeyboardModifiers modifiers)
{
    int word = 0;
    if (modifiers & Qt::ControlModifier)
        word |= ModCtrl;
    if (modifiers & Qt::AltModifier)
        word |= ModAlt;
    if (modifiers & Qt::ShiftModifier)
        word |= ModShift;
    return word;
}

int mouseKeyWord(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int word = 0;
    if (buttons & Qt::LeftButton)
        word |= MkLButton;
    if (buttons & Qt::RightButton)
        word |= MkRButton;
    if (buttons & Qt::MiddleButton)
        word |= MkMButton;
    if (modifiers & Qt::ShiftModifier)
        word |= MkShift;
    if (modifiers & Qt::ControlModifier)
        word |= MkControl;
    return word;
}

QPoint cursorPos()
{
    if (const auto& source = cursorSource())
        return source();
    return QCursor::pos();
}

void setCursorSourceForTesting(std::function<QPoint()> source) { cursorSource() = std::move(source); }

bool isKeyHeld(int vk)
{
    // Keeps vk inside the 256 slots; 0 is what virtualKeyOf() gives for no key.
    if (vk <= 0 || vk >= 256)
        return false;
    trackInputState();  // from the first question on, presses and releases are seen
    const KeyTable& table = keys();
    // A test override wins over both the modifiers and the table.
    if (table.forced[vk] >= 0)
        return table.forced[vk] == 1;
    Qt::KeyboardModifier modifier = Qt::NoModifier;
    // Left and right variants share one Qt modifier, so VkLShift also reads as held when the right
    // Shift is down.
    switch (vk) {
    case VkShift:
    case VkLShift:
    case VkRShift:
        modifier = Qt::ShiftModifier;
        break;
    case VkControl:
    case VkLControl:
    case VkRControl:
        modifier = Qt::ControlModifier;
        break;
    case VkMenu:
    case VkLMenu:
    case VkRMenu:
        modifier = Qt::AltModifier;
        break;
    default:
        break;
    }
    if (modifier != Qt::NoModifier) {
        // queryKeyboardModifiers() needs a GUI application object; without one no modifier counts
        // as held.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        return QGuiApplication::queryKeyboardModifiers() & modifier;
    }
    return table.held[vk];
}

// As qint16, 0x8000 is -32768: test the result for below zero or mask it, since comparing it with
// the int 0x8000 fails.
qint16 asyncKeyState(int vk) { return isKeyHeld(vk) ? qint16(0x8000) : qint16(0); }

void setKeyHeldForTesting(int vk, bool held)
{
    if (vk > 0 && vk < 256)
        keys().forced[vk] = held ? 1 : 0;
}

// Also empties the event table, so no recorded press leaks from one test into the next.
void clearHeldKeysForTesting()
{
    keys().forced.fill(-1);
    keys().held.fill(false);
}

void trackInputState()
{
    // The filter is a child of the application object and dies with it; the QPointer then turns
    // null, so a later application object gets its own filter.
    static QPointer<InputFilter> filter;
    QCoreApplication* app = QCoreApplication::instance();
    if (filter || !app)
        return;
    filter = new InputFilter(app);
    app->installEventFilter(filter);
}

}  // namespace plat::ui
