/*
 * Connects Qt's widget events to virtual hooks and keeps a back buffer that painting only copies
 * to the screen. createWindow() sets the window flag that fonts, timer ticks, Tab handling and the
 * resize, show and hide notifications test, so those stay silent before creation and after
 * destroyWindow(). Size changes from createWindow(), setRect() and Qt's resize events meet in
 * notifyResized(), which resizes the canvas before telling the control. Key and wheel handlers
 * accept or ignore the event by what the hooks return, while the mouse button handlers accept the
 * three buttons they know.
 */
#include "platform/ui/control.h"

#include "platform/ui/font_service.h"
#include "platform/ui/input_state.h"
#include "platform/ui/scale.h"

#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace plat::ui {

Control::Control(QWidget* parent) : QWidget(parent)
{
    // Qt erases nothing beneath this widget, so paintEvent() has to cover whatever it is asked
    // for, including parts the buffer does not reach.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, onMouseMove() would arrive only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // No window yet: nothing of it may show before createWindow().
    QWidget::hide();
}

Control::~Control()
{
    detachEvents();
    // The QTimer objects are children of this widget and are deleted by its QObject base, so they
    // are only stopped here.
    for (auto& [id, timer] : m_timers)
        timer->stop();
}

bool Control::createWindow(QWidget* parent, int x, int y, int w, int h, int id, Units units)
{
    if (m_hasWindow)
        return false;
    trackInputState();
    if (units == Units::Design) {
        x = designToPixels(x);
        y = designToPixels(y);
        w = designToPixels(w);
        h = designToPixels(h);
    }
    // setParent() hides a widget and resets its window flags, so it is skipped when the parent is
    // already right.
    if (parentWidget() != parent)
        setParent(parent);
    m_id = id;
    // Set before the hooks run, so that a setFontDescription() or setRect() inside onCreate()
    // already takes effect on font and canvas.
    m_hasWindow = true;
    setGeometry(x, y, std::max(0, w), std::max(0, h));
    m_canvas.resize(width(), height(), false, backgroundColor());
    applyFont();
    onCreate();
    onCreated();
    // m_notifiedSize is (-1, -1) before creation, which no real size equals, so even a 0 by 0
    // control gets its first onResized(), unless a hook above already caused it.
    notifyResized();
    if (parent)
        QWidget::show();
    return true;
}

void Control::destroyWindow()
{
    if (!m_hasWindow)
        return;
    // Runs while the window flag is still set and the timers still exist, so the control can use
    // both for its cleanup.
    onDestroy();
    for (auto& [id, timer] : m_timers)
        timer->stop();
    // Hiding comes before the flag is cleared: hideEvent() tests the flag, and a visible control
    // would otherwise miss its onHidden().
    QWidget::hide();
    m_hasWindow = false;
    // Forgetting the size makes a later createWindow() notify again even when the rectangle is the
    // same.
    m_notifiedSize = QSize(-1, -1);
}

bool Control::setRect(qint32 x, qint32 y, qint32 w, qint32 h)
{
    // Only -1 means "keep" for a size; any other negative value becomes 0. With a present width of
    // 80, w = -1 gives 80 and w = -5 gives 0.
    const QRect now = geometry();
    QRect next(x == KeepCoordinate ? now.x() : x, y == KeepCoordinate ? now.y() : y,
               w == KeepSize ? now.width() : std::max(0, w), h == KeepSize ? now.height() : std::max(0, h));
    if (next == now)
        return false;
    setGeometry(next);
    // A hidden widget gets its resize event only when shown: the control hears of it now.
    notifyResized();
    return true;
}

void Control::notifyResized()
{
    // setRect() and the resize event that follows it both end here; comparing with the last
    // notified size lets one change reach onResized() once.
    if (!m_hasWindow || size() == m_notifiedSize)
        return;
    // Recorded before the hook, so a nested call with the same size returns at once. The canvas
    // follows before onResized(), which can therefore draw at the new size.
    m_notifiedSize = size();
    m_canvas.resize(width(), height(), true, backgroundColor());
    onResized(width(), height());
}

qint32 Control::parentBackgroundColor() const
{
    QWidget* parent = parentWidget();
    if (!parent)
        return ButtonFaceColor;
    if (const auto* control = dynamic_cast<const Control*>(parent))
        return control->backgroundColor();
    return fromQColor(parent->palette().color(parent->backgroundRole()));
}

qint32 Control::resolveColor(qint32 code, qint32 controlDefault) const
{
    return resolveControlColor(code, controlDefault, parentBackgroundColor());
}

void Control::setFontDescription(const QString& description)
{
    m_fontDescription = description;
    if (m_hasWindow)
        applyFont();
}

void Control::applyFont()
{
    const AppliedFont applied = applyFontDescription(m_fontDescription);
    m_escapement = applied.escapement;
    setFont(applied.font);
    m_canvas.setFont(applied.font);
}

void Control::present()
{
    // QWidget::update() belongs to the GUI thread, so other threads only queue the request.
    if (QThread::currentThread() != thread()) {
        // Posted to this object: dropped with it if it is gone before the GUI thread gets there.
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
        return;
    }
    update();
}

void Control::presentNow()
{
    if (isVisible())
        repaint();
}

void Control::copyParentBackground()
{
    if (m_canvas.isNull())
        return;
    // Reads the parent's buffer as it stands at x(), y(), this control's place in its parent, so
    // the parent must have drawn first. Clearing beforehand gives the background colour to parts
    // the parent's buffer does not cover.
    if (const auto* parent = dynamic_cast<const Control*>(parentWidget()); parent && !parent->canvas().isNull()) {
        m_canvas.clear(parent->backgroundColor());
        parent->canvas().copyTo(m_canvas, 0, 0, width(), height(), x(), y());
        return;
    }
    m_canvas.clear(parentBackgroundColor());
}

QString Control::tooltipHtml(const QString& text, qint32 color)
{
    // Escaping comes first; done after the replacements it would turn the inserted <br> tags into
    // visible text.
    QString escaped = text.toHtmlEscaped();
    // The pair goes before the single characters, or "a\r\nb" would get two line breaks instead of
    // one.
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<p style=\"white-space:pre; color:%1\">%2</p>").arg(toQColor(color).name(), escaped);
}

void Control::setTimer(int id, int ms)
{
    // An unknown id creates a null entry that is filled below. A known id reuses its timer, so the
    // signal is connected once and a restart does not double the ticks.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, [this, id] {
            // A timer may be set before createWindow(); its ticks are dropped until the window
            // exists.
            if (m_hasWindow)
                onTimer(id);
        });
    }
    timer->start(std::max(10, ms));
}

void Control::clearTimer(int id)
{
    auto it = m_timers.find(id);
    // The stopped timer stays in the map for the next setTimer() with this id.
    if (it != m_timers.end())
        it->second->stop();
}

bool Control::isTimerRunning(int id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

// A running timer has an entry in the map, so at() cannot throw here.
int Control::timerInterval(int id) const { return isTimerRunning(id) ? m_timers.at(id)->interval() : 0; }

bool Control::fireTimerForTesting(int id)
{
    if (!isTimerRunning(id) || !m_hasWindow)
        return false;
    onTimer(id);
    return true;
}

void Control::setAcceptsFocus(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

void Control::setAcceptsTextInput(bool on) { setAttribute(Qt::WA_InputMethodEnabled, on); }

bool Control::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_tipText.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tooltipHtml(m_tipText, m_tipColor), this);
        return true;
    }
    case QEvent::KeyPress: {
        // Tab would move the focus before keyPressEvent sees it.
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports Shift+Tab as Key_Backtab; both reach the control as VkTab, and the modifier
        // word tells them apart.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_hasWindow) {
            if (onKeyDown(VkTab, modifierWord(key->modifiers())))
                return true;
            // Declined: Qt moves the focus, or (Ctrl+Tab, nothing else to focus) hands the key
            // to keyPressEvent, which must not deliver it a second time.
            m_tabDelivered = true;
            const bool result = QWidget::event(event);
            m_tabDelivered = false;
            return result;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void Control::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect area = event->rect();
    const QImage& buffer = m_canvas.image();
    if (!buffer.isNull()) {
        // One rectangle of the region at a time: over a region with holes (where opaque children
        // lie) Qt blends the image row by row and starts its image threads for that; within one
        // rectangle it copies rows.
        for (const QRect& r : event->region()) {
            p.setClipRect(r);
            p.drawImage(r.topLeft(), buffer, r);
        }
        p.setClipping(false);
    }
    // Whatever the buffer does not cover (a size change not yet drawn) shows the background.
    const QRegion rest = QRegion(area).subtracted(QRegion(buffer.rect()));
    for (const QRect& r : rest)
        p.fillRect(r, toQColor(backgroundColor()));
}

void Control::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    notifyResized();
}

void Control::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; they do not count as being shown. hideEvent() makes the same distinction.
    if (m_hasWindow && !event->spontaneous())
        onShown();
}

void Control::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_hasWindow && !event->spontaneous())
        onHidden();
}

void Control::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // buttons() holds the state after the event, so a press includes its own button in the key
    // word and a release does not.
    const int keys = mouseKeyWord(event->buttons(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton:
        onLButtonDown(pos.x(), pos.y(), keys);
        break;
    case Qt::RightButton:
        onRButtonDown(pos.x(), pos.y(), keys);
        break;
    case Qt::MiddleButton:
        onMButtonDown(pos.x(), pos.y(), keys);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void Control::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int keys = mouseKeyWord(event->buttons(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton:
        onLButtonUp(pos.x(), pos.y(), keys);
        break;
    case Qt::RightButton:
        onRButtonUp(pos.x(), pos.y(), keys);
        break;
    case Qt::MiddleButton:
        onMButtonUp(pos.x(), pos.y(), keys);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void Control::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int keys = mouseKeyWord(event->buttons(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton:
        onLButtonDblClk(pos.x(), pos.y(), keys);
        break;
    case Qt::RightButton:
        onRButtonDblClk(pos.x(), pos.y(), keys);
        break;
    case Qt::MiddleButton:
        // There is no separate hook for a middle double click, so it counts as another press.
        onMButtonDown(pos.x(), pos.y(), keys);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void Control::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    onMouseMove(pos.x(), pos.y(), mouseKeyWord(event->buttons(), event->modifiers()));
    event->accept();
}

void Control::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal scroll has no vertical delta and is left to others.
    if (delta == 0) {
        event->ignore();
        return;
    }
    m_wheelRemainder += delta;
    // Division truncates towards zero, so the remainder keeps its sign. Three deltas of 50 make
    // 150: one notch, 30 left over; -150 gives -1 notch and -30.
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches == 0) {
        event->accept();  // kept until it adds up to a notch
        return;
    }
    if (deliverWheel(notches, mouseKeyWord(event->buttons(), event->modifiers()), event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

bool Control::deliverWheel(int notches, int keys, QPoint pos)
{
    if (onMouseWheel(notches, keys, pos.x(), pos.y()))
        return true;
    // Not wanted here: the parent control gets it, as a window passes the wheel to its parent.
    if (auto* parent = dynamic_cast<Control*>(parentWidget()); parent && !isWindow())
        return parent->deliverWheel(notches, keys, pos + this->pos());
    return false;
}

void Control::keyPressEvent(QKeyEvent* event)
{
    const int vk = virtualKeyOf(event);
    // A key without a virtual code skips onKeyDown() but can still deliver its text below.
    bool handled = vk != 0 && !m_tabDelivered && onKeyDown(vk, modifierWord(event->modifiers()));
    // onChar() stands first in the expression so that it runs even when onKeyDown() has handled
    // the key; either one accepts the event.
    if (!event->text().isEmpty())
        handled = onChar(event->text()) || handled;
    if (handled)
        event->accept();
    else
        event->ignore();
}

void Control::keyReleaseEvent(QKeyEvent* event)
{
    const int vk = virtualKeyOf(event);
    // Auto-repeat sends release events while the key is still held; dropping them leaves one
    // onKeyUp() for several onKeyDown() calls.
    if (!event->isAutoRepeat() && vk != 0 && onKeyUp(vk, modifierWord(event->modifiers())))
        event->accept();
    else
        event->ignore();
}

void Control::inputMethodEvent(QInputMethodEvent* event)
{
    // Text still being composed is not passed on; onChar() sees only what the input method
    // commits.
    if (!event->commitString().isEmpty())
        onChar(event->commitString());
    event->accept();
}

void Control::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    onFocusIn();
}

void Control::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    onFocusOut();
}

void runOnThreadOf(QObject* context, std::function<void()> fn)
{
    if (!context)
        return;
    // On the same thread fn has finished when this returns; otherwise it has only been queued, so
    // callers must not count on its effects yet.
    if (QThread::currentThread() == context->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace plat::ui
