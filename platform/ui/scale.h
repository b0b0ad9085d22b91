#pragma once
// The program's one scale factor: design sizes are pixels at 96 DPI times this factor. Qt's own
// high-DPI scaling is switched off, so nothing scales twice.
#include <QSize>
#include <QtGlobal>

namespace plat::ui {

// Call before the QApplication is constructed: switches Qt's own high-DPI scaling off.
void disableQtScaling();

// max(1, logical DPI / 96) of the primary screen, taken once on first use (1.0 when there is no
// screen yet), lowered by fitScaleToWorkArea where the windows would not fit. A factor set by a
// test takes its place.
double scaleFactor();

// The frame a window manager usually puts around a window, in design pixels: what is reckoned
// with before a window has been framed.
constexpr int UsualFrameEdge = 4;
constexpr int UsualTitleBar = 30;

// The largest factor, at most `factor`, at which a window of `designSize` with the usual frame
// fits into `workArea`: `factor` itself, else the largest step of 0.25 below it that fits, else 1.
double fittingScale(double factor, QSize designSize, QSize workArea);

// Lowers the screen's factor so that the program's largest window (`designSize`) fits the
// primary screen's work area: at 1.5 a 1280 x 720 window and its title bar are taller than a
// 1920 x 1080 screen. Call once after the application object exists, before any window is built.
void fitScaleToWorkArea(QSize designSize);
// 0 (or less) returns to the screen's factor.
void setScaleFactorForTesting(double factor);

// Window design sizes: int(factor x v + 0.5), the rounding the windows use when they place their
// children.
int designToPixels(int v);

// The text DPI: 96 x factor.
double textDpi();

}  // namespace plat::ui
