/*
 * Draws a caption as an underlined link and opens its address on a full left click. Changes of
 * caption, colour, hover and visited state end in redraw(), which repaints the whole control and
 * presents it. A press sets m_pressed, the release checks it and opens the address, and a
 * successful launch marks the link visited.
 */
#include "platform/ui/hyperlink.h"

#include "platform/shell_open.h"

#include <QPointer>

namespace plat::ui {

Hyperlink::Hyperlink(QWidget* parent) : Control(parent) { setCursor(Qt::PointingHandCursor); }

qint32 Hyperlink::backgroundColor() const { return resolveColor(m_backColor, ButtonFaceColor); }

void Hyperlink::setCaption(const QString& caption)
{
    m_caption = caption;
    redraw();
}

void Hyperlink::setLinkColor(qint32 color)
{
    m_linkColor = color;
    redraw();
}

void Hyperlink::setVisitedColor(qint32 color)
{
    m_visitedColor = color;
    redraw();
}

void Hyperlink::setHoverColor(qint32 color)
{
    m_hoverColor = color;
    redraw();
}

void Hyperlink::setBackColor(qint32 color)
{
    m_backColor = color;
    redraw();
}

void Hyperlink::setVisited(bool on)
{
    m_visited = on;
    redraw();
}

qint32 Hyperlink::currentTextColor() const
{
    // Hover wins over visited; the mask drops the top byte and leaves the 0x00BBGGRR colour.
    const qint32 c = m_hovered ? m_hoverColor : m_visited ? m_visitedColor : m_linkColor;
    return c & 0x00FFFFFF;
}

bool Hyperlink::openAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    const QByteArray uri = plat::webUriFromAddress(address);
    return !uri.isEmpty() && plat::launchUri(uri);
}

void Hyperlink::redraw()
{
    // Setters may run before the control has a window or a size; their values are kept, and
    // onShown() or onResized() draws them later.
    if (!hasWindow() || width() <= 0 || height() <= 0)
        return;
    Canvas& c = canvas();
    c.clearClip();
    c.clear(backgroundColor());
    QFont f = c.font();
    f.setUnderline(true);
    c.setFont(f);
    c.setTextColor(currentTextColor());
    c.setBackgroundMode(BackgroundMode::Transparent);
    c.drawText(0, 0, width(), height(), m_caption, TextCenter | TextTop | TextSingleLine | TextEndEllipsis);
    present();
}

void Hyperlink::onLButtonDown(int x, int y, int)
{
    // A handler may delete this control, so the member is touched only if the guard still points
    // to it.
    QPointer<Hyperlink> self(this);
    leftButtonDown.fire(this, leftButtonDown.extra(), x, y);
    if (self)
        m_pressed = true;
}

void Hyperlink::onLButtonUp(int x, int y, int)
{
    // A click needs a press that began here and a release inside the control.
    const bool click = m_pressed && rect().contains(x, y);
    m_pressed = false;
    if (!click || m_address.isEmpty())
        return;
    if (openAddress(m_address))
        setVisited(true);
}

void Hyperlink::onRButtonDown(int x, int y, int) { rightButtonDown.fire(this, rightButtonDown.extra(), x, y); }

void Hyperlink::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    redraw();
    Control::enterEvent(event);
}

void Hyperlink::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    redraw();
    Control::leaveEvent(event);
}

}  // namespace plat::ui
