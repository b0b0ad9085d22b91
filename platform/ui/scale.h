#pragma once
// The program's one scale factor: design sizes are pixels at 96 DPI times this factor. Qt's own
// high-DPI scaling is switched off, so nothing scales twice.
#include <QtGlobal>

namespace plat::ui {

// Call before the QApplication is constructed: switches Qt's own high-DPI scaling off.
void disableQtScaling();

// max(1, logical DPI / 96) of the primary screen, taken once on first use (1.0 when there is no
// screen yet). A factor set by a test takes its place.
double scaleFactor();
// 0 (or less) returns to the screen's factor.
void setScaleFactorForTesting(double factor);

// Window design sizes: int(factor x v + 0.5), the rounding the windows use when they place their
// children.
int designToPixels(int v);

// The text DPI: 96 x factor.
double textDpi();

}  // namespace plat::ui
