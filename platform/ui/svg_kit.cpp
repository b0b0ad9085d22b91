#include "platform/ui/svg_kit.h"

#include "platform/ui/colors.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <vector>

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

// Bounds of a drawable document: nesting, elements written, elements drawn once every <use> is
// expanded (a few nested uses multiply into billions otherwise), and the pictures it carries.
constexpr int kMaxNesting = 64;
constexpr qint64 kMaxElements = 5000;
constexpr qint64 kMaxDrawnElements = 20000;
constexpr int kMaxPictureSide = 1024;

QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

// A style text or attribute names nothing outside the document: no @import, and every url() is a
// reference "#id".
bool stylesStayInside(QStringView text)
{
    if (text.contains(u"@import", Qt::CaseInsensitive))
        return false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(u"url(", from, Qt::CaseInsensitive);
        if (at < 0)
            return true;
        qsizetype i = at + 4;
        while (i < text.size() && (text[i].isSpace() || text[i] == u'"' || text[i] == u'\''))
            ++i;
        if (i >= text.size() || text[i] != u'#')
            return false;
        from = i;
    }
}

// "data:image/...;base64,..." holding a PNG, JPEG, GIF or BMP picture that decodes whole and is
// at most kMaxPictureSide on each side. Anything else would be taken by the renderer as a file
// name (it falls back to one when the data does not decode).
bool isSmallDataPicture(QStringView href)
{
    if (!href.startsWith(u"data:image/", Qt::CaseInsensitive))
        return false;
    const qsizetype comma = href.indexOf(u',');
    if (comma < 0 || !href.first(comma).endsWith(u";base64", Qt::CaseInsensitive))
        return false;
    QByteArray encoded;
    encoded.reserve(href.size() - comma);
    for (QChar c : href.sliced(comma + 1)) {
        if (c.unicode() > 0x7F)
            return false;
        if (!c.isSpace())
            encoded.append(char(c.unicode()));
    }
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QBuffer buffer(&decoded.decoded);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "bmp")
        return false;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return false;
    return !reader.read().isNull();
}

struct SvgElement {
    qsizetype parent = -1;
    std::vector<qsizetype> children;
    QString useTarget;  // the id a <use> draws
};

// Elements drawn by the element at index, every <use> expanded; more than kMaxDrawnElements (also
// for a <use> that draws itself) counts as kMaxDrawnElements + 1.
qint64 drawnElements(const std::vector<SvgElement>& elements, const QHash<QString, std::vector<qsizetype>>& ids,
                     qsizetype index, std::vector<qint64>& memo, std::vector<char>& active)
{
    constexpr qint64 tooMany = kMaxDrawnElements + 1;
    if (memo[size_t(index)] >= 0)
        return memo[size_t(index)];
    if (active[size_t(index)])
        return tooMany;
    active[size_t(index)] = 1;
    const SvgElement& element = elements[size_t(index)];
    qint64 total = 1;
    for (qsizetype child : element.children) {
        total = std::min(tooMany, total + drawnElements(elements, ids, child, memo, active));
        if (total == tooMany)
            break;
    }
    if (total < tooMany && !element.useTarget.isEmpty()) {
        qint64 drawn = 0;  // of the elements that carry the id, the renderer may take any
        for (qsizetype target : ids.value(element.useTarget))
            drawn = std::max(drawn, drawnElements(elements, ids, target, memo, active));
        total = std::min(tooMany, total + drawn);
    }
    active[size_t(index)] = 0;
    memo[size_t(index)] = total;
    return total;
}

}  // namespace

bool isSelfContainedSvg(const QByteArray& source)
{
    if (source.isEmpty() || source.size() > kMaxSvgBytes)
        return false;
    QXmlStreamReader xml(source);
    xml.setNamespaceProcessing(false);  // names are judged as written, prefix and all
    std::vector<SvgElement> elements;
    QHash<QString, std::vector<qsizetype>> ids;
    std::vector<qsizetype> open;  // the elements not yet closed
    bool inStyle = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:                    // entities, external or expanding
        case QXmlStreamReader::EntityReference:        //
        case QXmlStreamReader::ProcessingInstruction:  // <?xml-stylesheet?>
            return false;
        case QXmlStreamReader::StartElement: {
            if (qsizetype(open.size()) >= kMaxNesting || qsizetype(elements.size()) >= kMaxElements)
                return false;
            const QStringView name = localName(xml.qualifiedName());
            const bool isUse = name.compare(u"use", Qt::CaseInsensitive) == 0;
            const bool isImage = name.compare(u"image", Qt::CaseInsensitive) == 0;
            SvgElement element;
            element.parent = open.empty() ? -1 : open.back();
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                const QStringView attributeName = localName(attribute.qualifiedName());
                const QStringView value = attribute.value();
                if (!stylesStayInside(value))
                    return false;
                if (attributeName.compare(u"href", Qt::CaseInsensitive) == 0 ||
                    attributeName.compare(u"src", Qt::CaseInsensitive) == 0) {
                    const QStringView target = value.trimmed();
                    if (target.startsWith(u'#')) {
                        if (isUse)
                            element.useTarget = target.sliced(1).toString();
                    } else if (!isImage || !isSmallDataPicture(target)) {
                        return false;
                    }
                } else if (attributeName == u"id") {
                    ids[value.toString()].push_back(qsizetype(elements.size()));
                }
            }
            const qsizetype index = qsizetype(elements.size());
            if (element.parent >= 0)
                elements[size_t(element.parent)].children.push_back(index);
            elements.push_back(std::move(element));
            open.push_back(index);
            inStyle = name.compare(u"style", Qt::CaseInsensitive) == 0;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            inStyle = false;
            break;
        case QXmlStreamReader::Characters:
            if (inStyle && !stylesStayInside(xml.text()))
                return false;
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || elements.empty())
        return false;
    std::vector<qint64> memo(elements.size(), -1);
    std::vector<char> active(elements.size(), 0);
    return drawnElements(elements, ids, 0, memo, active) <= kMaxDrawnElements;
}

QByteArray renderSvg(const QByteArray& source, int width, int height, qint32 background, int format)
{
    ++g_renders;
    if (width <= 0 || height <= 0 || source.isEmpty())
        return QByteArray();
    // The encoders count bytes in int: a larger picture would overrun their buffers (and is far
    // beyond any icon).
    if (qint64(width) * height > (qint64(1) << 27))
        return QByteArray();
    // The renderer opens whatever the document names (files, devices): only what names nothing
    // outside itself reaches it.
    if (!isSelfContainedSvg(source))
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
