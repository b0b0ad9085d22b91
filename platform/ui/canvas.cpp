/*
 * Draws lines, shapes, texts and pictures into a QImage kept in memory, and decodes and filters
 * pictures for the controls. Some calls write scan lines directly and limit themselves through
 * clipped() or plot(); the others open a QPainter for the one call and prepare it with begin().
 * Because no painter outlives its call, pen, brush, font, text colours, clip and current point
 * live in the canvas and are applied anew each time. Direct writing relies on four-byte pixels,
 * the RGB32 format resize() creates. Colours arrive as 0x00BBGGRR and go through pixelOf() before
 * they reach the image.
 */
#include "platform/ui/canvas.h"

#include "platform/ui/colors.h"
#include "platform/ui/scale.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdlib>

// Only the TGA reader is needed, kept private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace plat::ui {

namespace {

// -1 is accepted as the button face, so a control may pass its colour member unresolved.
QRgb pixelOf(qint32 color)
{
    if (color == ColorButtonFace)
        color = ButtonFaceColor;
    // Red and blue trade places and the top byte becomes opaque: 0x00FF8000 (blue FF, green 80,
    // red 00) gives 0xFF0080FF. NoColor gets no special treatment here, so a caller that may hold
    // it has to test for it first, as fillRect() does.
    return 0xFF000000u | (QRgb(redOf(color)) << 16) | (QRgb(greenOf(color)) << 8) | QRgb(blueOf(color));
}

QColor qcolorOf(qint32 color) { return QColor::fromRgb(pixelOf(color)); }

// Gives a font sized in points a pixel size, so that measuring and drawing use the same whole
// number of pixels. A font with neither size counts as 9 points. With a textDpi() of 96, 10 points
// are 13.33 pixels, rounded to 13. A font that already has a pixel size comes back unchanged, so
// repeated calls do no harm.
QFont pixelSized(QFont font)
{
    if (font.pixelSize() <= 0) {
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
        font.setPixelSize(std::max(1, int(points * textDpi() / 72.0 + 0.5)));
    }
    return font;
}

}  // namespace

Canvas::Canvas(int width, int height, qint32 fill) { resize(width, height, false, fill); }

void Canvas::resize(int width, int height, bool keep, qint32 fill)
{
    // An empty size drops the picture even when keep is set. The image is then null, a state the
    // drawing calls test for or find to have no drawable area.
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        return;
    }
    // With keep set and the size unchanged, nothing is repainted and fill is not used. Without
    // keep, the same size still yields a freshly filled picture.
    if (keep && m_image.width() == width && m_image.height() == height)
        return;
    QImage next(width, height, QImage::Format_RGB32);
    next.fill(pixelOf(fill));
    if (keep && !m_image.isNull()) {
        // The clip is left out on purpose of this copy, as begin() is not called: the old picture
        // is carried over up to the new edges. The painter's block must end before next is moved,
        // since a painter may not outlive its hold on the image.
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m_image);
    }
    m_image = std::move(next);
}

void Canvas::setPen(qint32 color, int width, PenStyle style)
{
    m_penColor = color;
    m_penWidth = std::max(1, width);
    // A pen of NoColor becomes style None here, so the drawing methods need to test the style
    // alone.
    m_penStyle = color == NoColor ? PenStyle::None : style;
}

void Canvas::setBrush(qint32 color) { m_brushColor = color; }

// The readers of m_font still call pixelSized() themselves, because a canvas whose font was never
// set holds a default QFont that has not passed through here.
void Canvas::setFont(const QFont& font) { m_font = pixelSized(font); }

void Canvas::setClip(int l, int t, int r, int b)
{
    // An inverted or empty rectangle becomes an empty clip with m_hasClip still set: it shuts out
    // drawing instead of lifting the clip.
    m_hasClip = true;
    m_clip = QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

void Canvas::clearClip() { m_hasClip = false; }

// The part of a rectangle that direct writing may touch: inside the image, so that scan line
// access stays within bounds, and inside the clip if one is set.
QRect Canvas::clipped(QRect r) const
{
    r = r.intersected(m_image.rect());
    if (m_hasClip)
        r = r.intersected(m_clip);
    return r;
}

// Sets up a painter with the canvas's clip and plain edges. Callers that want antialiased shapes
// or a narrower clip must set them after this call, or it would undo them.
void Canvas::begin(QPainter& p) const
{
    if (m_hasClip)
        p.setClipRect(m_clip);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

qint32 Canvas::pixel(int x, int y) const
{
    // The -1 for a point outside is also the value pixelOf() reads as the button face, so test the
    // result before drawing with it.
    if (!m_image.valid(x, y))
        return -1;
    return fromQRgb(m_image.pixel(x, y));
}

void Canvas::setPixel(int x, int y, qint32 color) { plot(x, y, color); }

void Canvas::plot(int x, int y, qint32 color)
{
    // valid() is false for every point of a null image, so this test also covers a canvas without
    // a picture.
    if (!m_image.valid(x, y) || (m_hasClip && !m_clip.contains(x, y)))
        return;
    reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = pixelOf(color);
}

void Canvas::clear(qint32 color)
{
    // Goes through fillRect(), so a clip in force limits the clearing too, and NoColor clears
    // nothing.
    if (!m_image.isNull())
        fillRect(0, 0, width(), height(), color);
}

void Canvas::fillRect(int l, int t, int r, int b, qint32 color)
{
    if (r <= l || b <= t || color == NoColor)
        return;
    const QRect area = clipped(QRect(l, t, r - l, b - t));
    if (area.isEmpty())
        return;
    const QRgb value = pixelOf(color);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        // QRect::right() is the last pixel inside, while std::fill wants one past the end. For l =
        // 2 and r = 5, left is 2 and right is 4, and pixels 2, 3 and 4 are filled.
        std::fill(row + area.left(), row + area.right() + 1, value);
    }
}

void Canvas::frameRect(int l, int t, int r, int b, qint32 color, int width)
{
    if (r <= l || b <= t)
        return;
    const int w = std::max(1, width);
    // Four opaque bands that overlap at the corners. The min and max keep a frame thicker than the
    // rectangle inside it: with t = 0, b = 3 and w = 5, the top and the bottom band both cover
    // rows 0 to 2.
    fillRect(l, t, r, std::min(b, t + w), color);
    fillRect(l, std::max(t, b - w), r, b, color);
    fillRect(l, t, std::min(r, l + w), b, color);
    fillRect(std::max(l, r - w), t, r, b, color);
}

void Canvas::dottedFrame(int l, int t, int r, int b, qint32 color)
{
    if (r <= l || b <= t)
        return;
    // One pixel on, one off, continued around the corners.
    int n = 0;
    // n runs on through all four sides, and each later side starts one pixel past the corner
    // already counted. For a 3 x 3 frame the counts 0, 2, 4 and 6 fall on the four corners and the
    // pixels between stay untouched.
    for (int x = l; x < r; ++x, ++n)
        if (!(n & 1))
            plot(x, t, color);
    for (int y = t + 1; y < b; ++y, ++n)
        if (!(n & 1))
            plot(r - 1, y, color);
    for (int x = r - 2; x >= l; --x, ++n)
        if (!(n & 1))
            plot(x, b - 1, color);
    for (int y = b - 2; y > t; --y, ++n)
        if (!(n & 1))
            plot(l, y, color);
}

void Canvas::rectangle(int l, int t, int r, int b)
{
    if (r <= l || b <= t)
        return;
    if (m_penStyle == PenStyle::None) {
        fillRect(l, t, r, b, m_brushColor);
        return;
    }
    // A dotted pen is one pixel wide here whatever width was set.
    const int w = m_penStyle == PenStyle::Dotted ? 1 : m_penWidth;
    // The interior starts inside the pen, so the gaps of a dotted outline show what was there
    // before, not the brush. If the pen leaves no interior, the edges cross and fillRect() draws
    // nothing.
    if (m_brushColor != NoColor)
        fillRect(l + w, t + w, r - w, b - w, m_brushColor);
    if (m_penStyle == PenStyle::Dotted)
        dottedFrame(l, t, r, b, m_penColor);
    else
        frameRect(l, t, r, b, m_penColor, w);
}

// Common body of roundRect() (kind 0) and ellipse() (any other kind). ew and eh matter only for
// kind 0.
void Canvas::shape(int kind, int l, int t, int r, int b, int ew, int eh)
{
    if (r <= l || b <= t || m_image.isNull())
        return;
    QPainter p(&m_image);
    begin(p);
    p.setRenderHint(QPainter::Antialiasing, m_antialiased);
    const bool hasPen = m_penStyle != PenStyle::None;
    const int w = hasPen ? m_penWidth : 0;
    if (hasPen) {
        QPen pen(qcolorOf(m_penColor));
        pen.setWidth(w);
        pen.setStyle(m_penStyle == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(m_brushColor == NoColor ? QBrush(Qt::NoBrush) : QBrush(qcolorOf(m_brushColor)));
    // The pen's centre line runs w / 2 inside the bounds, so the whole pen stays inside.
    const double inset = hasPen ? w / 2.0 : 0.0;
    // With l = 0, r = 10 and a pen of 4, the centre line runs from 2 to 8 and the pen covers 0 to
    // 10.
    QRectF box(l + inset, t + inset, r - l - 2 * inset, b - t - 2 * inset);
    // For l = 0 and r = 10 the box is 9 wide, so the outline falls on columns 0 and 9, the first
    // and last inside the rectangle.
    if (!m_antialiased && hasPen && w == 1)
        box = QRectF(l, t, r - l - 1, b - t - 1);  // aliased 1-pixel pens cover the pixel right of and below the line
    // The caller gives the full width and height of the corner ellipse, the painter wants radii:
    // 10 becomes 5.
    if (kind == 0)
        p.drawRoundedRect(box, ew / 2.0, eh / 2.0);
    else
        p.drawEllipse(box);
}

void Canvas::roundRect(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight)
{
    shape(0, l, t, r, b, ellipseWidth, ellipseHeight);
}

void Canvas::ellipse(int l, int t, int r, int b) { shape(1, l, t, r, b, 0, 0); }

// The painter closes the outline from the last point to the first. The pen is centred on the
// points, so a wide one reaches outside them, unlike in shape(). The current point stays as it
// was.
void Canvas::polygon(const QList<QPoint>& points)
{
    if (points.size() < 2 || m_image.isNull())
        return;
    QPainter p(&m_image);
    begin(p);
    p.setRenderHint(QPainter::Antialiasing, m_antialiased);
    if (m_penStyle != PenStyle::None) {
        QPen pen(qcolorOf(m_penColor));
        pen.setWidth(m_penWidth);
        pen.setStyle(m_penStyle == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(m_brushColor == NoColor ? QBrush(Qt::NoBrush) : QBrush(qcolorOf(m_brushColor)));
    p.drawPolygon(points.constData(), int(points.size()), Qt::OddEvenFill);
}

void Canvas::polyline(const QList<QPoint>& points)
{
    // Each segment leaves out its end point, which the next one draws as its start, so the last
    // point of the list stays undrawn. A dotted pattern starts afresh with each segment.
    for (qsizetype i = 1; i < points.size(); ++i)
        line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
    // line() has already done this for two or more points; a list of one point draws nothing but
    // still moves the current point.
    if (!points.isEmpty())
        m_current = points.last();
}

void Canvas::penLine(int x1, int y1, int x2, int y2)
{
    // The drawable area, the pixel value and the pixel rows once per line, not per point: a list's
    // grid is thousands of points.
    const QRect area = clipped(m_image.rect());
    if (area.isEmpty())
        return;
    const QRgb value = pixelOf(m_penColor);
    // bits() detaches the image, so a QImage copied from image() earlier keeps its own picture.
    uchar* const bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    // Bresenham from the start point up to, not including, the end point.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    // dy is held negative, so err weighs both directions at once. From (0,0) to (3,1), dx = 3, dy
    // = -1 and err starts at 2; the loop draws (0,0), (1,0) and (2,1) and stops on reaching (3,1).
    int err = dx + dy;
    int x = x1, y = y1, n = 0;
    while (x != x2 || y != y2) {
        // n counts steps outside the area as well, so the dots of a line keep their places
        // whatever the clip is.
        if ((m_penStyle != PenStyle::Dotted || !(n & 1)) && area.contains(x, y))
            reinterpret_cast<QRgb*>(bits + y * stride)[x] = value;
        ++n;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::line(int x1, int y1, int x2, int y2)
{
    // Set before any return, so that a following lineTo() continues from here even if no pen is
    // set.
    m_current = QPoint(x2, y2);
    if (m_penStyle == PenStyle::None || m_image.isNull())
        return;
    if (m_penWidth <= 1 || m_penStyle == PenStyle::Dotted) {
        penLine(x1, y1, x2, y2);
        return;
    }
    // Wide pens: horizontal and vertical lines as exact bands, others through the painter.
    const int w = m_penWidth, half = w / 2;
    if (y1 == y2) {
        // The start is drawn and the end left out in both directions. From x = 2 to 5 this covers
        // 2, 3 and 4; from 5 to 2 it covers 3, 4 and 5, hence the + 1 on both edges. An even width
        // puts the extra row above the line: for 4, rows y - 2 to y + 1.
        if (x2 > x1)
            fillRect(x1, y1 - half, x2, y1 - half + w, m_penColor);
        else
            fillRect(x2 + 1, y1 - half, x1 + 1, y1 - half + w, m_penColor);
        return;
    }
    if (x1 == x2) {
        if (y2 > y1)
            fillRect(x1 - half, y1, x1 - half + w, y2, m_penColor);
        else
            fillRect(x1 - half, y2 + 1, x1 - half + w, y1 + 1, m_penColor);
        return;
    }
    QPainter p(&m_image);
    begin(p);
    QPen pen(qcolorOf(m_penColor));
    pen.setWidth(w);
    // The painter's default square cap would lengthen the line by half the pen width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(x1, y1, x2, y2);
}

void Canvas::lineTo(int x, int y) { line(m_current.x(), m_current.y(), x, y); }

QSize Canvas::textExtent(const QString& text) const
{
    const QFontMetrics fm(pixelSized(m_font));
    return QSize(fm.horizontalAdvance(text), fm.height());
}

int Canvas::lineHeight() const { return QFontMetrics(pixelSized(m_font)).height(); }

void Canvas::textOut(int x, int y, const QString& text)
{
    if (m_image.isNull())
        return;
    const QFont font = pixelSized(m_font);
    const QFontMetrics fm(font);
    // Done before the painter opens, because fillRect() writes the scan lines itself.
    if (m_bkMode == BackgroundMode::Opaque)
        fillRect(x, y, x + fm.horizontalAdvance(text), y + fm.height(), m_bkColor);
    QPainter p(&m_image);
    begin(p);
    p.setFont(font);
    p.setPen(qcolorOf(m_textColor));
    // The painter places text by its baseline, so the ascent turns the cell's top into that.
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

QString Canvas::elideRight(const QString& text, int width) const
{
    const QFontMetrics fm(pixelSized(m_font));
    if (fm.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    // Negative when not even the dots fit. No head is then accepted and the result is the bare
    // "...", which is wider than asked for.
    const int room = width - fm.horizontalAdvance(dots);
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {  // the longest head that fits
        // Rounded up so that lo = mid always makes progress: with lo = 0 and hi = 1, rounding down
        // would give 0 again and never end.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A cut between the two halves of a surrogate pair would leave half a character, so the first
    // half goes too.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate())
        --lo;
    return text.left(lo) + dots;
}

// Finds the text's box first and draws second, so that measuring and drawing agree. A single line
// is placed by hand; several lines are laid out by Qt with the same flags for both steps.
int Canvas::drawText(int l, int t, int r, int b, const QString& text, int flags, QRect* bounds)
{
    const QFont font = pixelSized(m_font);
    const QFontMetrics fm(font);
    const int W = r - l, H = b - t;
    QRect box;
    QString shown = text;
    int qtFlags = 0;
    if (flags & TextSingleLine) {
        // The pair is replaced first, or a Windows line end would become two spaces.
        shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
        shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (flags & TextEndEllipsis)
            shown = elideRight(shown, W);
        const int w = fm.horizontalAdvance(shown), h = fm.height();
        int x = l, y = t;
        if (flags & TextCenter)
            x = l + (W - w) / 2;
        else if (flags & TextRight)
            x = r - w;
        if (flags & TextVCenter)
            y = t + (H - h) / 2;
        else if (flags & TextBottom)
            y = b - h;
        box = QRect(x, y, w, h);
        qtFlags = Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop;
    } else {
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Each line is cut by itself. With word wrap the ellipsis flag has no effect.
        if ((flags & TextEndEllipsis) && !(flags & TextWordBreak)) {
            QStringList lines = shown.split(QLatin1Char('\n'));
            for (QString& line : lines)
                line = elideRight(line, W);
            shown = lines.join(QLatin1Char('\n'));
        }
        qtFlags = Qt::AlignTop | ((flags & TextCenter)  ? Qt::AlignHCenter
                                  : (flags & TextRight) ? Qt::AlignRight
                                                        : Qt::AlignLeft);
        if (flags & TextWordBreak)
            qtFlags |= Qt::TextWordWrap;
        // The height of 1 << 20 leaves room for any usual text, so the real rectangle's height has
        // no say in the measuring.
        const QRect measured = fm.boundingRect(QRect(l, t, std::max(0, W), 1 << 20), qtFlags, shown);
        box = QRect(measured.left(), t, measured.width(), measured.height());
    }
    // Filled in before the returns below, so the caller gets the box even if nothing is drawn.
    if (bounds)
        *bounds = box;
    if ((flags & TextCalcRect) || m_image.isNull())
        return box.height();
    // An empty or inverted rectangle covers no pixel (Qt would clip to it normalised).
    if (!(flags & TextNoClip) && (W <= 0 || H <= 0))
        return box.height();
    QPainter p(&m_image);
    begin(p);
    // setClipRect() replaces the clip begin() set, so the canvas's own clip has to be intersected
    // in again.
    if (!(flags & TextNoClip))
        p.setClipRect(m_hasClip ? m_clip.intersected(QRect(l, t, W, H)) : QRect(l, t, W, H));
    if (m_bkMode == BackgroundMode::Opaque)
        p.fillRect(box, qcolorOf(m_bkColor));
    p.setFont(font);
    p.setPen(qcolorOf(m_textColor));
    // Qt's own clipping to the box is turned off, as glyphs may reach past their measured width;
    // the painter's clip set above is the limit.
    p.drawText(box, qtFlags | Qt::TextDontClip, shown);
    return box.height();
}

void Canvas::drawImage(int x, int y, const QImage& image, int w, int h)
{
    if (image.isNull() || m_image.isNull())
        return;
    drawImagePart(x, y, w, h, image, image.rect());
}

namespace {

// A width or height of 0 or less draws the picture at its own size.
void useSizeWhereUnset(int& w, int& h, QSize size)
{
    if (w <= 0)
        w = size.width();
    if (h <= 0)
        h = size.height();
}

}  // namespace

void Canvas::drawImagePart(int x, int y, int w, int h, const QImage& image, const QRect& source)
{
    if (image.isNull() || m_image.isNull())
        return;
    // Measured by the source part, not by the picture: an unset size draws that part unscaled.
    useSizeWhereUnset(w, h, source.size());
    QPainter p(&m_image);
    begin(p);
    // The pixels replace what was there instead of being blended over it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(x, y, w, h), image, source);
}

void Canvas::drawImageKeyed(int x, int y, const QImage& image, qint32 keyColor, int w, int h)
{
    if (image.isNull() || m_image.isNull())
        return;
    useSizeWhereUnset(w, h, image.size());
    // Fast scaling repeats or drops whole pixels. Smooth scaling would mix the key colour into its
    // neighbours and leave a fringe that no longer matches the key.
    QImage source =
        image.size() == QSize(w, h) ? image : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    source = source.convertToFormat(QImage::Format_RGB32);
    const QRgb key = pixelOf(keyColor) & 0x00FFFFFF;
    const QRect area = clipped(QRect(x, y, w, h));
    for (int ty = area.top(); ty <= area.bottom(); ++ty) {
        // area lies inside the rectangle at (x, y) and source has exactly its size, so the
        // differences are valid indexes. With y = -3, the first visible row 0 reads source row 3.
        const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(ty - y));
        QRgb* to = reinterpret_cast<QRgb*>(m_image.scanLine(ty));
        for (int tx = area.left(); tx <= area.right(); ++tx) {
            const QRgb v = from[tx - x];
            if ((v & 0x00FFFFFF) != key)
                to[tx] = v | 0xFF000000u;
        }
    }
}

void Canvas::drawImageAlpha(int x, int y, const QImage& image, int w, int h, int constantAlpha)
{
    if (image.isNull() || m_image.isNull())
        return;
    useSizeWhereUnset(w, h, image.size());
    QPainter p(&m_image);
    begin(p);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The constant is a second factor on the picture's own alpha: 128 gives about half strength, 0
    // draws nothing visible.
    p.setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
    p.drawImage(QRect(x, y, w, h), image);
}

void Canvas::copyTo(Canvas& target, int x, int y, int w, int h, int sourceX, int sourceY) const
{
    if (m_image.isNull() || target.m_image.isNull())
        return;
    if (w <= 0)
        w = width() - sourceX;
    if (h <= 0)
        h = height() - sourceY;
    QPainter p(&target.m_image);
    // The target's clip applies; this canvas's clip plays no part in what is read.
    target.begin(p);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), m_image, QRect(sourceX, sourceY, w, h));
}

QImage imageFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QImage image = QImage::fromData(bytes);
    if (!image.isNull())
        return image;
    // TGA has no reader in every Qt installation.
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, which the row length w * 4
    // and the RGBA format below depend on.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.constData()), int(bytes.size()), &w,
                                          &h, &channels, 4);
    if (!data)
        return QImage();
    // This QImage only borrows the decoder's memory, so the deep copy must be made before that is
    // freed.
    image = QImage(data, w, h, w * 4, QImage::Format_RGBA8888).copy();
    stbi_image_free(data);
    return image;
}

namespace {

// Both formats take four bytes a pixel, which the row casts in the filters need. ARGB32 is not
// premultiplied, so a colour channel can be changed without regard to alpha.
QImage as32Bit(const QImage& source)
{
    return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace

QImage filteredByNeighbours(const QImage& image, NeighbourFilter filter)
{
    const QImage source = as32Bit(image);
    // Shares its pixels with source until the first scanLine() detaches it. Reading from source
    // and writing to out keeps pixels already filtered out of their neighbours' results.
    QImage out = source;
    const int w = source.width(), h = source.height();
    // Starts and ends one pixel inside, so the 3x3 block never leaves the picture. A picture under
    // 3 pixels wide or high comes back unfiltered.
    for (int y = 1; y + 1 < h; ++y) {
        QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 1; x + 1 < w; ++x) {
            std::array<QRgb, 9> n;
            int k = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const QRgb* row = reinterpret_cast<const QRgb*>(source.constScanLine(y + dy));
                for (int dx = -1; dx <= 1; ++dx)
                    n[size_t(k++)] = row[x + dx];
            }
            const QRgb alpha = to[x] & 0xFF000000u;
            if (filter == NeighbourFilter::Median) {
                std::array<qint32, 9> colours;
                for (size_t i = 0; i < 9; ++i)
                    colours[i] = fromQRgb(n[i]);
                // Index 4 is the middle of nine. The result is one of the nine colours as it
                // stood, not a mixture; blue, in the highest byte, decides the order first.
                std::nth_element(colours.begin(), colours.begin() + 4, colours.end());
                to[x] = alpha | (toQRgb(colours[4]) & 0x00FFFFFFu);
            } else {
                int r = 0, g = 0, b = 0;
                for (QRgb v : n) {
                    r += qRed(v);
                    g += qGreen(v);
                    b += qBlue(v);
                }
                // The division drops the remainder: a sum of 1000 gives 111.
                to[x] = alpha | (QRgb(r / 9) << 16) | (QRgb(g / 9) << 8) | QRgb(b / 9);
            }
        }
    }
    return out;
}

QImage brightened(const QImage& image, int amount)
{
    QImage out = as32Bit(image);
    // Limiting the amount first keeps v + add from overflowing. With 40, a channel of 100 becomes
    // 140 and one of 230 stops at 255.
    const int add = std::clamp(amount, -255, 255);
    const auto channel = [add](int v) { return std::clamp(v + add, 0, 255); };
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb v = row[x];
            row[x] = qRgba(channel(qRed(v)), channel(qGreen(v)), channel(qBlue(v)), qAlpha(v));
        }
    }
    return out;
}

}  // namespace plat::ui
