#pragma once
// The SVG drawing kit: an SVG document rendered at a size and encoded as an image file.
#include <QByteArray>

namespace plat::ui {

enum SvgFormat : int { SvgPng = 0, SvgBmp = 1, SvgTga = 2 };

// Renders the SVG source into a width x height picture and encodes it: format 1 as BMP, 2 as
// TGA, any other value as PNG. background 0 leaves the picture transparent; any other value is a
// 0x00BBGGRR colour painted under the drawing (-1: white). BMP has no transparency: a background
// of 0 is handed on as -1. Empty when the source is no SVG, the size is not positive or the
// picture would exceed 2^27 pixels.
QByteArray renderSvg(const QByteArray& source, int width, int height, qint32 background, int format);

// Tests count the renders.
int svgRenderCount();

}  // namespace plat::ui
