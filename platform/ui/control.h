#pragma once
// The base of every custom-drawn control: a widget that owns a persistent back buffer, turns
// Qt's events into the notifications and input calls the controls are written against, and keeps
// the runtime's rules for creation, geometry, timers, tooltips and colours.
//
// Life of a control:
//   1. constructed without a window (a control can be a member of its owner; properties such as
//      its font description are only stored now);
//   2. createWindow(parent, design rectangle, id): the rectangle is scaled, the window exists,
//      onCreate() builds the children (binding their events first), then onCreated(), then
//      onResized() with the first size; the control is shown with its parent;
//   3. onShown() / onHidden() whenever it becomes visible or hidden, onResized() on every size
//      change;
//   4. drawing: paint into canvas() (on the GUI thread), then present(); paintEvent only copies
//      the buffer to the screen.
// A control that is a member of the window that parents it is destroyed with the window's
// members, before the window's QWidget base deletes its remaining children.
#include "platform/event.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QTimer;

namespace plat::ui {

class Control : public QWidget, public plat::EventReceiver {
public:
    enum class Units { Design, Pixels };
    // Geometry values that keep the present one.
    static constexpr qint32 KeepCoordinate = qint32(0x80000000);
    static constexpr qint32 KeepSize = -1;

    explicit Control(QWidget* parent = nullptr);
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // --- window ---------------------------------------------------------------------------
    // Creates the window as a child of parent (nullptr: a top-level window, left hidden) at the
    // rectangle, given in design pixels (scaled and rounded) or in pixels. False when the window
    // already exists.
    bool createWindow(QWidget* parent, int x, int y, int w, int h, int id = 0, Units units = Units::Design);
    // Hides the window and stops the timers; the object stays and can be created again.
    void destroyWindow();
    bool hasWindow() const { return m_hasWindow; }
    int controlId() const { return m_id; }

    // Moves and sizes in pixels. KeepCoordinate for x or y and KeepSize for w or h keep the
    // present value; an unchanged rectangle does nothing. True when something changed.
    bool setRect(qint32 x, qint32 y, qint32 w, qint32 h);

    // The free text every control carries for its window's use.
    QString tagText() const { return m_tagText; }
    void setTagText(const QString& text) { m_tagText = text; }

    // --- colours ----------------------------------------------------------------------------
    // The colour a child sees as "the parent's background" (0xFF000000) when this control is its
    // parent. Controls override it with their resolved background.
    virtual qint32 backgroundColor() const { return ButtonFaceColor; }
    // The background of the parent (its backgroundColor() when it is a control, else its
    // palette's window colour; the button face without parent).
    qint32 parentBackgroundColor() const;
    // A colour member resolved: -1 button face, -2 controlDefault, 0xFF000000 the parent's
    // background.
    qint32 resolveColor(qint32 code, qint32 controlDefault) const;

    // --- font ----------------------------------------------------------------------------------
    // Stored, and applied to the widget (and the canvas) when the window exists, at once or at
    // creation.
    void setFontDescription(const QString& description);
    QString fontDescription() const { return m_fontDescription; }
    int fontEscapement() const { return m_escapement; }

    // --- drawing ---------------------------------------------------------------------------
    // The back buffer, as large as the client area; keeps its picture between redraws.
    Canvas& canvas() { return m_canvas; }
    const Canvas& canvas() const { return m_canvas; }
    // Shows the buffer: schedules the copy (safe from any thread) / copies at once (GUI thread).
    void present();
    void presentNow();
    // Copies what the parent's back buffer holds under this control into this control's buffer
    // (for controls drawn transparently over their parent); the parent's background colour when
    // the parent is no control.
    void copyParentBackground();

    // --- tooltip ---------------------------------------------------------------------------
    // Always plain text: markup in the text shows as written. Colour 0x008000 unless set.
    void setTipText(const QString& text) { m_tipText = text; }
    QString tipText() const { return m_tipText; }
    void setTipColor(qint32 color) { m_tipColor = color; }
    qint32 tipColor() const { return m_tipColor; }
    // The rich text the tooltip shows for a plain text.
    static QString tooltipHtml(const QString& text, qint32 color);

    // --- timers ----------------------------------------------------------------------------
    // Starts or restarts timer id (onTimer(id) every ms milliseconds, at least 10).
    void setTimer(int id, int ms);
    void clearTimer(int id);
    bool isTimerRunning(int id) const;
    int timerInterval(int id) const;  // 0 when not running
    // Tests: one tick of a running timer now.
    bool fireTimerForTesting(int id);

    // --- input options -----------------------------------------------------------------------
    void setAcceptsFocus(bool on);
    // Receives committed input-method text (Chinese input) through onChar().
    void setAcceptsTextInput(bool on);

protected:
    // Notifications.
    virtual void onCreate() {}   // build the children here (after binding their events)
    virtual void onCreated() {}  // the children exist
    virtual void onShown() {}
    virtual void onHidden() {}
    virtual void onResized(int width, int height)
    {
        Q_UNUSED(width)
        Q_UNUSED(height)
    }
    virtual void onDestroy() {}
    virtual void onTimer(int id) { Q_UNUSED(id) }

    // Mouse, in client coordinates, with the MouseKey word (buttons held after the event, Shift,
    // Ctrl). A double click arrives as press, release, double-click, release; the double-click
    // handlers default to the press handlers (a control that defines double clicks overrides).
    virtual void onMouseMove(int x, int y, int keys)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(keys)
    }
    virtual void onLButtonDown(int x, int y, int keys)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(keys)
    }
    virtual void onLButtonUp(int x, int y, int keys)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(keys)
    }
    virtual void onLButtonDblClk(int x, int y, int keys) { onLButtonDown(x, y, keys); }
    virtual void onRButtonDown(int x, int y, int keys)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(keys)
    }
    virtual void onRButtonUp(int x, int y, int keys)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(keys)
    }
    virtual void onRButtonDblClk(int x, int y, int keys) { onRButtonDown(x, y, keys); }
    virtual void onMButtonDown(int x, int y, int keys)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(keys)
    }
    virtual void onMButtonUp(int x, int y, int keys)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
        Q_UNUSED(keys)
    }
    // Whole notches, positive away from the user (partial deltas are added up first). Return
    // true when consumed; otherwise the parent gets the wheel.
    virtual bool onMouseWheel(int notches, int keys, int x, int y)
    {
        Q_UNUSED(notches)
        Q_UNUSED(keys)
        Q_UNUSED(x)
        Q_UNUSED(y)
        return false;
    }
    // Virtual-key code with the modifier word (ModCtrl, ModAlt, ModShift). Return true when
    // handled; otherwise the parent gets the key. Tab reaches onKeyDown before focus moves.
    virtual bool onKeyDown(int virtualKey, int modifiers)
    {
        Q_UNUSED(virtualKey)
        Q_UNUSED(modifiers)
        return false;
    }
    virtual bool onKeyUp(int virtualKey, int modifiers)
    {
        Q_UNUSED(virtualKey)
        Q_UNUSED(modifiers)
        return false;
    }
    // Typed text (after onKeyDown of its key, and committed input-method text).
    virtual bool onChar(const QString& text)
    {
        Q_UNUSED(text)
        return false;
    }
    virtual void onFocusIn() {}
    virtual void onFocusOut() {}

    // Qt's side.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void notifyResized();
    void applyFont();
    bool deliverWheel(int notches, int keys, QPoint pos);

    Canvas m_canvas;
    bool m_hasWindow = false;
    int m_id = 0;
    QSize m_notifiedSize{-1, -1};
    QString m_tagText;
    QString m_fontDescription;
    int m_escapement = 0;
    QString m_tipText;
    qint32 m_tipColor = 0x008000;
    int m_wheelRemainder = 0;
    bool m_tabDelivered = false;  // a declined Tab is on its way through Qt's own handling
    std::map<int, QTimer*> m_timers;
};

// Runs fn on the thread of context (the GUI thread for widgets): at once when called there,
// else queued. Nothing runs when context is gone by then.
void runOnThreadOf(QObject* context, std::function<void()> fn);

}  // namespace plat::ui
