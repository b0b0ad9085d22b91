#pragma once
// Shared by the control tests: a shown host window, pixel probes of a control's grab, and mouse
// events sent straight to a control.
#include "platform/ui/colors.h"
#include "platform/ui/control.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace controlprobe {

// 0x00BBGGRR of a pixel of the control as it shows on screen.
inline qint32 pixelAt(QWidget& control, int x, int y)
{
    return plat::ui::fromQRgb(control.grab().toImage().pixel(x, y));
}

inline int countPixels(const QImage& image, const QRect& area, qint32 color)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += plat::ui::fromQRgb(image.pixel(x, y)) == color ? 1 : 0;
    return n;
}

inline void send(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
inline void press(QWidget& w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonPress, p, b, b);
}
inline void release(QWidget& w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
inline void doubleClick(QWidget& w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonDblClick, p, b, b);
}
inline void move(QWidget& w, QPoint p) { send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }

// Where the tests leave their pictures: beside the test programs, never in the sources.
inline QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace controlprobe
