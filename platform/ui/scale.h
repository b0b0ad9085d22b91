#pragma once
// The program's one scale factor: design sizes are pixels at 96 DPI times this factor. Qt's own
// high-DPI scaling is switched off, so nothing scales twice.
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace plat::ui {

// Call before the QApplication is constructed: switches Qt's own high-DPI scaling off and takes
// over the factors the user gave Qt (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS): they are removed
// from the environment, so Qt draws every pixel once and crisp, and scaleFactor() applies them
// instead. Programs the user opens from this one get those variables as the user set them.
void disableQtScaling();

// The primary screen's factor in QT_SCREEN_SCALE_FACTORS: "1.5;2" gives the factors by the
// screens' order, "HDMI-1=1.5;DP-1=2" by their names (Qt's two forms); 0 when none applies.
double screenFactorFromList(const QString& factors, const QString& screenName, int screenIndex);

// The primary screen's factor: its factor in QT_SCREEN_SCALE_FACTORS when the user gave one (it
// stands in for the DPI's, as in Qt), else max(1, logical DPI / 96); times QT_SCALE_FACTOR; at
// least 1. Taken once on first use (1.0 when there is no screen yet), lowered by
// fitScaleToWorkArea where the windows would not fit. A factor set by a test takes its place.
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

// Gives the application's font its pixel size at the text DPI, so the windows Qt draws for the
// program (message boxes) follow the program's scale. Call after fitScaleToWorkArea.
void scaleApplicationFont();

}  // namespace plat::ui
