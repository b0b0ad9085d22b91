#pragma once
// A persistent back buffer with the drawing calls the controls are written against. Coordinates
// are device pixels; colours are 0x00BBGGRR (platform/ui/colors.h). The calls keep the pixel
// rules the controls' layouts assume:
// - a rectangle (l, t, r, b) covers the pixels l <= x < r, t <= y < b; a pen of width w lies
//   inside it;
// - a line from (x1, y1) to (x2, y2) leaves out its end point;
// - text is placed by the top-left corner of its cell, drawn on a transparent or an opaque
//   background;
// - pictures are copied plain, stretched, with one colour left out, or alpha-blended.
// Texts are drawn as written: "&" is never a mnemonic prefix.
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace plat::ui {

// No pen or no brush.
constexpr qint32 NoColor = qint32(0x80000000);

enum class PenStyle { Solid, Dotted, None };
enum class BackgroundMode { Transparent, Opaque };

// drawText() flags; the values of the original text-drawing call, so a control can pass them on.
enum TextFlag : int {
    TextLeft = 0x0,
    TextTop = 0x0,
    TextCenter = 0x1,
    TextRight = 0x2,
    TextVCenter = 0x4,  // single line only
    TextBottom = 0x8,   // single line only
    TextWordBreak = 0x10,
    TextSingleLine = 0x20,
    TextNoClip = 0x100,
    TextCalcRect = 0x400,  // measure only: nothing is drawn
    TextNoPrefix = 0x800,  // accepted; prefixes are never interpreted anyway
    TextEndEllipsis = 0x8000,
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, qint32 fill = 0x00FFFFFF);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    bool isNull() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    QImage& image() { return m_image; }

    // New size; the old picture stays at the top left when keep is set, the rest is fill.
    void resize(int width, int height, bool keep = true, qint32 fill = 0x00FFFFFF);

    // Drawing state, as a painter keeps it between calls.
    void setPen(qint32 color, int width = 1, PenStyle style = PenStyle::Solid);
    void setBrush(qint32 color);  // NoColor: hollow shapes
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    void setTextColor(qint32 color) { m_textColor = color; }
    void setBackgroundMode(BackgroundMode mode) { m_bkMode = mode; }
    void setBackgroundColor(qint32 color) { m_bkColor = color; }
    qint32 penColor() const { return m_penColor; }
    qint32 brushColor() const { return m_brushColor; }
    qint32 textColor() const { return m_textColor; }
    // Antialiasing of ellipses, rounded rectangles and polygons (off by default, as the
    // designs were drawn).
    void setAntialiased(bool on) { m_antialiased = on; }

    // Every later call draws only inside this rectangle.
    void setClip(int l, int t, int r, int b);
    void clearClip();

    // Pixels, for probes and small glyphs. pixel() is -1 outside the buffer.
    qint32 pixel(int x, int y) const;
    void setPixel(int x, int y, qint32 color);

    void clear(qint32 color);
    void fillRect(int l, int t, int r, int b, qint32 color);
    // A frame of the given width inside the rectangle.
    void frameRect(int l, int t, int r, int b, qint32 color, int width = 1);
    // Outline with the pen (inside the rectangle), interior with the brush.
    void rectangle(int l, int t, int r, int b);
    void roundRect(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight);
    void ellipse(int l, int t, int r, int b);
    void polygon(const QList<QPoint>& points);
    void polyline(const QList<QPoint>& points);
    // A line with the pen; the end point is not drawn.
    void line(int x1, int y1, int x2, int y2);
    void moveTo(int x, int y) { m_current = QPoint(x, y); }
    void lineTo(int x, int y);
    // A dotted frame, every other pixel, as a focus mark.
    void dottedFrame(int l, int t, int r, int b, qint32 color);

    // The size of a text as one line in the current font: (advance width, ascent + descent).
    QSize textExtent(const QString& text) const;
    int lineHeight() const;
    // One line placed by its top-left corner, in the text colour; in opaque mode its cell is
    // first filled with the background colour.
    void textOut(int x, int y, const QString& text);
    // Text inside a rectangle with TextFlag flags. Returns the height of the drawn text; with
    // TextCalcRect it only measures and returns the text's rectangle in *bounds.
    int drawText(int l, int t, int r, int b, const QString& text, int flags, QRect* bounds = nullptr);
    // The text cut at the right with "..." so that it fits the width (as TextEndEllipsis does).
    QString elideRight(const QString& text, int width) const;

    // Pictures. Width or height <= 0 means the picture's own size.
    void drawImage(int x, int y, const QImage& image, int w = 0, int h = 0);
    void drawImagePart(int x, int y, int w, int h, const QImage& image, const QRect& source);
    // Pixels equal to keyColor (0x00BBGGRR) are left out.
    void drawImageKeyed(int x, int y, const QImage& image, qint32 keyColor, int w = 0, int h = 0);
    // Blended by the picture's own alpha, times constantAlpha / 255.
    void drawImageAlpha(int x, int y, const QImage& image, int w = 0, int h = 0, int constantAlpha = 255);
    // Copies a part of this buffer onto another one (w or h <= 0: the rest of this buffer).
    void copyTo(Canvas& target, int x, int y, int w = 0, int h = 0, int sourceX = 0, int sourceY = 0) const;

private:
    void begin(QPainter& p) const;
    QRect clipped(QRect r) const;
    void plot(int x, int y, qint32 color);
    void penLine(int x1, int y1, int x2, int y2);
    void shape(int kind, int l, int t, int r, int b, int ew, int eh);

    QImage m_image;
    QFont m_font;
    qint32 m_penColor = 0;
    int m_penWidth = 1;
    PenStyle m_penStyle = PenStyle::Solid;
    qint32 m_brushColor = 0x00FFFFFF;
    qint32 m_textColor = 0;
    qint32 m_bkColor = 0x00FFFFFF;
    BackgroundMode m_bkMode = BackgroundMode::Transparent;
    bool m_antialiased = false;
    bool m_hasClip = false;
    QRect m_clip;
    QPoint m_current;
};

// Picture filters, for the pictures controls derive from their designs (hover and pressed looks).
// Each returns a 32-bit copy (ARGB32 when the source has alpha, else RGB32); alpha stays as it was.
enum class NeighbourFilter {
    Median,  // the median of the 3x3 neighbourhood, ordered as whole 0x00BBGGRR colour values
    Mean,    // the mean of the 3x3 neighbourhood, per channel
};
// The outermost rows and columns, which have no full neighbourhood, stay as they are.
QImage filteredByNeighbours(const QImage& source, NeighbourFilter filter);
// Adds amount (clamped to -255..255) to every colour channel, each clamped to 0..255.
QImage brightened(const QImage& source, int amount);

// Decodes PNG, BMP or TGA bytes (as the icon cache returns them) into a picture; null when the
// bytes are no picture.
QImage imageFromBytes(const QByteArray& bytes);

}  // namespace plat::ui
