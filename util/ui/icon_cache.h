#pragma once
// SVG icons rendered through a cache that survives the run in "velmora.svgs" in the program's
// folder: records of [u32 data length][i32 source hash, i32 width, i32 height, i32 format,
// i32 background only when not 0][image bytes], appended, never rewritten in place.
// GUI thread only.
#include <QByteArray>
#include <QImage>

#include <functional>

namespace rg_Velmora_MingLingJi {

// The image file (PNG for format 0, BMP 1, TGA 2) of the SVG rendered at width x height (times
// the scale factor unless unscaled), from the cache when it was rendered before. An empty source
// is first filled with the built-in icon resourceId. A source that cannot be rendered gives an
// empty image, cached like any other.
QByteArray rg_RenderSvgIconCached(qint32 resourceId, QByteArray& source, qint32 width, qint32 height, qint32 format,
                                  bool unscaled, qint32 background);
// The pixel size rg_RenderSvgIconCached renders width x height at.
QSize svgIconPixelSize(qint32 width, qint32 height, bool unscaled);
// A built-in icon as PNG, background 0.
QByteArray rg_RenderSvgResourceIcon(qint32 resourceId, qint32 width, qint32 height, bool unscaled);
// Called once when the main window closes: writes the cache file when something was added (or a
// damaged tail was dropped at load), then closes the shared input box if it is open.
void rg_SaveIconCacheAndCloseInputBox();

// The SVG bytes of a built-in icon (ids 500 to 547); empty for an unknown id.
QByteArray svgResourceBytes(qint32 resourceId);
// A built-in icon decoded, for drawing.
QImage resourceIconImage(qint32 resourceId, qint32 width, qint32 height, bool unscaled = false);

// The input box registers how its open window is closed at exit.
void setSharedInputBoxCloser(std::function<void()> closer);

// Where the cache lives.
QString iconCacheFilePath();
// Tests: forget the loaded cache, as at the start of a new run.
void resetIconCacheForTesting();

}  // namespace rg_Velmora_MingLingJi
