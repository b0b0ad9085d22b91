/*
 * Each setter stores its value and repaints the whole label, as showing and resizing do:
 * background first, border over it, then present.
 */
#include "platform/ui/static_label.h"

namespace plat::ui {

StaticLabel::StaticLabel(QWidget* parent) : Control(parent) {}

qint32 StaticLabel::backgroundColor() const { return resolveColor(m_backColor, ButtonFaceColor); }

void StaticLabel::setBackColor(qint32 color)
{
    m_backColor = color;
    redraw();
}

void StaticLabel::setBorder(Border border)
{
    m_border = border;
    redraw();
}

void StaticLabel::redraw()
{
    // A setter may run before the window exists; onShown draws the stored values later.
    if (!hasWindow() || width() <= 0 || height() <= 0)
        return;
    Canvas& c = canvas();
    c.clearClip();
    c.clear(backgroundColor());
    const int w = width(), h = height();
    if (m_border == Border::Plain) {
        c.frameRect(0, 0, w, h, 0x646464);
    } else if (m_border == Border::StaticEdge) {
        c.fillRect(0, 0, w, 1, 0xA0A0A0);
        c.fillRect(0, 0, 1, h, 0xA0A0A0);
        // At height 1 the white row would cover the grey one; starting at x = 1 keeps the
        // bottom-left pixel grey.
        if (h > 1)
            c.fillRect(1, h - 1, w, h, 0xFFFFFF);
        if (w > 1)
            c.fillRect(w - 1, 1, w, h, 0xFFFFFF);
    }
    present();
}

}  // namespace plat::ui
