#pragma once
// The SVG drawing kit: an SVG document rendered at a size and encoded as an image file.
#include <QByteArray>

namespace plat::ui {

enum SvgFormat : int { SvgPng = 0, SvgBmp = 1, SvgTga = 2 };

// Renders the SVG source into a width x height picture and encodes it: format 1 as BMP, 2 as
// TGA, any other value as PNG. background 0 leaves the picture transparent; any other value is a
// 0x00BBGGRR colour painted under the drawing (-1: white). BMP has no transparency: a background
// of 0 is handed on as -1. Empty when the source is no SVG, the size is not positive or the
// picture would exceed 2^27 pixels, and when the document is not self-contained (isSelfContainedSvg).
QByteArray renderSvg(const QByteArray& source, int width, int height, qint32 background, int format);

// As renderSvg, for a document from elsewhere: empty also when it gives itself no size. Only the
// render process (svg_render_process.h) calls it: such a document may pass the check below and
// still take seconds and gigabytes to draw.
QByteArray renderDownloadedSvg(const QByteArray& source, int width, int height, qint32 background, int format);

// The largest SVG document the kit draws.
inline constexpr qsizetype kMaxSvgBytes = 256 * 1024;

// True when the document may be handed to the renderer: at most kMaxSvgBytes, well-formed XML
// without a document type (entities), style sheet instructions or external CSS, every href
// (xlink:href) and url() a reference inside the document ("#id"), except that an <image> takes only
// a "data:" PNG, JPEG, GIF or BMP picture of at most 1024 x 1024 pixels (the renderer opens any
// other reference of an <image>, "#id" too, as a file); and a bounded cost of drawing once every
// <use> is expanded the way the renderer expands it (no cycles; path segments, text, pictures and
// dashes counted). The renderer opens whatever a document names, files and devices alike, so this
// runs before anything parses it as SVG. The cost bound is an estimate: a document from elsewhere
// is drawn only by the render process.
bool isSelfContainedSvg(const QByteArray& source);

// Tests count the renders.
int svgRenderCount();

}  // namespace plat::ui
