#include "platform/ui/svg_kit.h"

#include "platform/ui/colors.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <atomic>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace plat::ui {

namespace {

std::atomic<int> g_renders{0};

void appendBytes(void* context, void* data, int size)
{
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(data), size);
}

}  // namespace

QByteArray renderSvg(const QByteArray& source, int width, int height, qint32 background, int format)
{
    ++g_renders;
    if (width <= 0 || height <= 0 || source.isEmpty())
        return QByteArray();
    // The encoders count bytes in int: a larger picture would overrun their buffers (and is far
    // beyond any icon).
    if (qint64(width) * height > (qint64(1) << 27))
        return QByteArray();
    QSvgRenderer renderer(source);
    if (!renderer.isValid())
        return QByteArray();
    if (format == SvgBmp && background == 0)
        background = -1;
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return QByteArray();  // no memory for it
    picture.fill(background == 0 ? QColor(Qt::transparent) : toQColor(background == -1 ? 0x00FFFFFF : background));
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        renderer.render(&p, QRectF(0, 0, width, height));
    }
    QByteArray out;
    if (format == SvgBmp) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        QByteArray packed;  // stb wants rows without padding
        packed.reserve(qsizetype(width) * height * 3);
        for (int y = 0; y < height; ++y)
            packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(width) * 3);
        stbi_write_bmp_to_func(appendBytes, &out, width, height, 3, packed.constData());
        return out;
    }
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (format == SvgTga)
        stbi_write_tga_to_func(appendBytes, &out, width, height, 4, rgba.constBits());
    else
        stbi_write_png_to_func(appendBytes, &out, width, height, 4, rgba.constBits(), int(rgba.bytesPerLine()));
    return out;
}

int svgRenderCount() { return g_renders.load(); }

}  // namespace plat::ui
